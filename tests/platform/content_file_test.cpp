// Packed files written out for libraries that open files by name: in chunks (the peak resident
// size stays far below the entry's size), byte for byte, private, and gone with their owner.
#include "platform/content_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include "fixture_book.h"
#include "platform/runtime_folder.h"
#include "store/container.h"
#include "store/container_format.h"
#include "store/container_writer.h"
#include "big_streams.h"

using namespace eb;
using namespace eb::container;

namespace {

using eb::testsupport::PeakResidentKiB;

// A noisy block whose length divides no chunk size, repeated: an entry that packs small but in
// which a lost, doubled or shifted chunk shows.
const std::string& Block() {
    static const std::string block = [] {
        std::mt19937 rng(7);
        std::string b(20011, '\0');
        for (char& c : b) c = static_cast<char>(rng());
        return b;
    }();
    return block;
}

char PatternAt(std::uint64_t i) { return Block()[i % Block().size()]; }

// The pattern's first n bytes deflated in pieces, so the test never holds n bytes itself.
std::string DeflatePattern(std::uint64_t n) { return eb::testsupport::DeflateInPieces(n, PatternAt); }

class ContentFileTest : public ::testing::Test {
protected:
    // A temporary folder of the test's own, so that no other test's files are counted.
    void SetUp() override {
        oldTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString(dir_.Path().string()));
    }
    void TearDown() override {
        CloseContainer();
        // An unset variable stays unset: an empty one makes the next temporary folder fail.
        if (oldTmp_.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", oldTmp_);
    }
    void Mount(const std::string& bytes) {
        const auto file = dir_.Path() / "interface.dat";
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        OpenContainer(file.string());
    }
    testsupport::TempDir dir_;
    QByteArray oldTmp_;
};

TEST_F(ContentFileTest, LargePackedEntryWrittenOutInChunksByteForByte) {
    const std::uint64_t full = 200ull << 20;  // far past anything a chunked copy may hold
    const std::string z = DeflatePattern(full);
    RawDirectory d;
    d.folders = {{0, 1}};
    d.entries = {{"SONG.WAV", 0, std::uint32_t(z.size()), std::uint32_t(full), kKindFile}};
    Mount(AssembleContainer(EncodeDirectory(d), z, false));

    const long before = PeakResidentKiB();
    QString error;
    std::unique_ptr<TContentFile> f = TContentFile::Unpack("song.wav", &error);
    ASSERT_TRUE(f) << error.toStdString();
    EXPECT_LT(PeakResidentKiB() - before, 48 * 1024) << "KiB more at the peak";

    const QString path = f->NativePath();
    const QFileInfo info(path);
    EXPECT_EQ(info.absolutePath(), QFileInfo(PrivateTempFolder()).absoluteFilePath());
    EXPECT_TRUE(path.endsWith(".wav")) << path.toStdString();
    EXPECT_EQ(info.fileName().indexOf("SONG", 0, Qt::CaseInsensitive), -1) << "the book's name is no part of ours";
    struct stat st {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), full);

    std::ifstream in(path.toStdString(), std::ios::binary);
    std::string chunk(1 << 16, '\0');
    std::uint64_t at = 0, firstWrong = full;
    while (in && firstWrong == full) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::uint64_t>(in.gcount());
        for (std::uint64_t k = 0; k < got; ++k)
            if (chunk[k] != PatternAt(at + k)) {
                firstWrong = at + k;
                break;
            }
        at += got;
    }
    EXPECT_EQ(firstWrong, full) << "first differing byte";
    EXPECT_EQ(at, full);

    f.reset();
    EXPECT_FALSE(QFileInfo::exists(path)) << "the copy goes with its owner";
}

TEST_F(ContentFileTest, EachCopyFreshAndNothingForWhatIsNotPacked) {
    TContainerWriter w;
    w.AddFile("run\\clips\\car.avi", std::string(100000, 'c'));
    w.AddFile("run\\sounds\\click", "no extension");
    Mount(w.Build());

    auto a = TContentFile::Unpack("RUN\\CLIPS\\CAR.AVI");
    auto b = TContentFile::Unpack("run/clips/car.avi");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->NativePath(), b->NativePath()) << "a name nobody can guess and plant beforehand";
    EXPECT_EQ(QFileInfo(a->NativePath()).size(), 100000);
    auto c = TContentFile::Unpack("run\\sounds\\click");
    ASSERT_TRUE(c);
    EXPECT_EQ(QFileInfo(c->NativePath()).suffix(), QString());

    QString error;
    EXPECT_FALSE(TContentFile::Unpack("run\\sounds\\none.wav", &error));
    EXPECT_FALSE(error.isEmpty());
    // A corrupt entry leaves no half file behind.
    RawDirectory d;
    d.folders = {{0, 1}};
    const std::string z = DeflatePattern(1 << 20);
    d.entries = {{"CUT.WAV", 0, std::uint32_t(z.size() / 2), std::uint32_t(1 << 20), kKindFile}};
    CloseContainer();
    Mount(AssembleContainer(EncodeDirectory(d), z, false));
    const auto listed = [] { return QDir(PrivateTempFolder()).entryList(QDir::Files).size(); };
    const auto was = listed();
    EXPECT_FALSE(TContentFile::Unpack("cut.wav", &error));
    EXPECT_EQ(listed(), was);
}

}  // namespace
