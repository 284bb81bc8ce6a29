// A song or clip that lives only in the container reaches the media framework as a file of its
// own on disk, whole, for as long as the player holds it open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <fstream>

#include "fixture_book.h"
#include "media/MPlayer.h"
#include "store/container.h"
#include "store/container_writer.h"

namespace eb {
namespace {

// A device that only notes what it was given to open, and what that file held at the time.
class OpeningDevice final : public MediaDevice {
public:
    QString opened;
    QByteArray bytes;
    // The file is read during the call itself, since the player may remove its copy after closing.
    // The path is noted before the read, so it is set even when the open fails.
    int Open(const QString& nativeFile) override {
        opened = nativeFile;
        QFile f(nativeFile);
        if (!f.open(QIODevice::ReadOnly)) return kMediaErrFileNotFound;
        bytes = f.readAll();
        open_ = true;
        return 0;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    int Play(qint64, qint64, bool) override { return 0; }
    int Pause() override { return 0; }
    int Resume(bool) override { return 0; }
    int Stop() override { return 0; }
    int Seek(qint64) override { return 0; }
    qint64 Position() const override { return 0; }
    qint64 Length() const override { return 1000; }
    TMediaMode Mode() const override { return TMediaMode::kStopped; }
    void SetVolume(double) override {}
    double Volume() const override { return 1; }
    bool HasVideo() const override { return false; }
    QSize NaturalSize() const override { return {}; }
    void SetDisplay(QWidget*) override {}
    QWidget* Display() const override { return nullptr; }
    int FramesShown() const override { return 0; }

private:
    bool open_ = false;
};

TEST(PackedMedia, PlayedFromAFileOfItsOwnThatGoesWithTheClose) {
    testsupport::TempDir dir;
    // The usual temporary file calls on Unix look at TMPDIR, so it is set before the player opens
    // anything.
    qputenv("TMPDIR", QByteArray::fromStdString(dir.Path().string()));
    std::string song;
    // The pattern repeats every 251 bytes, a prime, so it never lines up with blocks of a power of
    // two, and a block lost or doubled on the way changes the comparison. Byte 35 is 245, byte 36
    // is 252 % 251 = 1.
    for (int i = 0; i < 300000; ++i) song += static_cast<char>(i * 7 % 251);
    container::TContainerWriter w;
    w.AddFile("run\\music\\song1.wav", song);
    const auto file = dir.Path() / "interface.dat";
    const std::string packed = w.Build();
    std::ofstream(file, std::ios::binary).write(packed.data(), static_cast<std::streamsize>(packed.size()));
    OpenContainer(file.string());
    SetContainerBase("d:\\");

    auto device = std::make_unique<OpeningDevice>();
    // Taken before the move, because the player owns the device from then on. The reference dies
    // with the player, which is why the last path is kept in a string outside the block.
    OpeningDevice& d = *device;
    QString last;
    {
        TMPlayer player(std::move(device));
        player.FileName = "d:\\run\\music\\song1.wav";
        player.Open();
        EXPECT_TRUE(d.opened.endsWith(".wav")) << d.opened.toStdString();
        EXPECT_TRUE(d.bytes == QByteArray::fromStdString(song)) << d.bytes.size() << " bytes handed over";
        EXPECT_TRUE(QFileInfo::exists(d.opened));
        // Copied, because the next successful open overwrites the device's note of the path.
        const QString first = d.opened;
        player.Close();
        EXPECT_FALSE(QFileInfo::exists(first)) << "closed: the copy is gone";

        player.Open();
        EXPECT_TRUE(QFileInfo::exists(d.opened));
        const QString second = d.opened;
        // No such entry exists in the container, so the open throws. The copy from the open before
        // it must be gone all the same, although Close was not called in between.
        player.FileName = "d:\\run\\music\\none.wav";
        EXPECT_THROW(player.Open(), EMCIDeviceError);
        EXPECT_FALSE(QFileInfo::exists(second)) << "another file opened: the last copy is gone";
        player.FileName = "d:\\run\\music\\song1.wav";
        player.Open();
        last = d.opened;
        EXPECT_TRUE(QFileInfo::exists(last));
    }
    EXPECT_FALSE(QFileInfo::exists(last)) << "the player went with the copy open: the copy went with it";
    CloseContainer();
    qunsetenv("TMPDIR");
}

}  // namespace
}  // namespace eb
