// Book pictures are read by the reader of their format alone: asking the other image plugins
// would load each of them into the program. A process of its own, so that nothing has loaded a
// plugin before.
#include "platform/qimage_bytes.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "support/picture_bytes.h"

namespace eb {
namespace {

bool PluginLoaded(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains(QByteArray("imageformats/libq") + name + ".so");
}

// Writing a picture asks every plugin, so the pictures are written by a child process.
std::map<std::string, std::string> WrittenElsewhere(const QImage& img, const std::vector<const char*>& formats) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (const char* f : formats) {
            const std::string bytes = testsupport::EncodePicture(img, f);
            const std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
            if (write(fds[1], &n, sizeof n) != sizeof n || write(fds[1], bytes.data(), n) != static_cast<ssize_t>(n)) _exit(1);
        }
        _exit(0);
    }
    close(fds[1]);
    std::map<std::string, std::string> out;
    for (const char* f : formats) {
        std::uint32_t n = 0;
        if (read(fds[0], &n, sizeof n) != sizeof n) break;
        std::string bytes(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = read(fds[0], bytes.data() + got, n - got);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        if (got == n) out[f] = bytes;
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

TEST(ImageReaders, EachPictureLoadsOnlyTheReaderOfItsFormat) {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    auto bytes = WrittenElsewhere(img, {"PNG", "BMP", "JPEG", "ICO"});
    ASSERT_EQ(bytes.size(), 4u);
    for (const auto& [format, b] : bytes) ASSERT_FALSE(b.empty()) << format;
    ASSERT_FALSE(PluginLoaded("jpeg") || PluginLoaded("gif") || PluginLoaded("ico"));

    // Qt reads these itself: no plugin at all.
    for (const char* f : {"PNG", "BMP"}) {
        EXPECT_EQ(ImageFromBytes(bytes[f]).convertToFormat(QImage::Format_RGB32), img) << f;
        EXPECT_FALSE(PluginLoaded("jpeg") || PluginLoaded("gif") || PluginLoaded("ico")) << f;
    }
    const QImage jpeg = ImageFromBytes(bytes["JPEG"]);
    EXPECT_EQ(jpeg.size(), img.size());
    EXPECT_TRUE(PluginLoaded("jpeg"));
    EXPECT_FALSE(PluginLoaded("gif") || PluginLoaded("ico"));
    EXPECT_EQ(ImageFromBytes(bytes["ICO"]).convertToFormat(QImage::Format_RGB32), img);
    EXPECT_TRUE(PluginLoaded("ico"));
    EXPECT_FALSE(PluginLoaded("gif"));
}

}  // namespace
}  // namespace eb
