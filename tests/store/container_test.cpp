#include "store/container.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include "big_streams.h"
#include "fixture_book.h"
#include "store/container_format.h"
#include "store/container_writer.h"
#include "store/stream.h"

namespace {

using namespace eb;
using namespace eb::container;
using eb::testsupport::TempDir;
using eb::testsupport::WriteNativeFile;

class ContainerTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the container is closed while its file still
    // exists, and the next test starts with nothing mounted.
    void TearDown() override { CloseContainer(); }

    std::string Put(const std::string& bytes, const std::string& name = "interface.dat") {
        std::string p = (dir_.Path() / name).string();
        WriteNativeFile(p, bytes);
        return p;
    }
    void MountBytes(const std::string& bytes) { OpenContainer(Put(bytes)); }
    void MountWriter(const TContainerWriter& w, const WriterOptions& o = {}) { MountBytes(w.Build(o)); }
    // A failed lookup and a failed read give different marker texts, so a table of plain strings
    // can tell them apart. A non-zero read result counts as unreadable, be it -1 or -2.
    std::string Read(const std::string& path) {
        int e = FindContainerEntry(path);
        if (e < 0) return "<missing>";
        TMemoryStream s;
        if (ReadContainerEntry(e, s) != 0) return "<unreadable>";
        return s.Bytes();
    }

    TempDir dir_;
};

// A small book: files at the root, in folders, Cyrillic names, a dot-name.
TContainerWriter SmallBook() {
    TContainerWriter w;
    w.AddFile("run/Struct.txt", "title=x\r\n");
    w.AddFile("run/pages/index.htm", std::string(2000, 'a'));
    w.AddFile("run/pages/ch01/p001.htm", "<p>one</p>");
    w.AddFile("\xE3\xEB\xE0\xE2\xE0\\\xF2\xE5\xEA\xF1\xF2.htm", "cyr");  // глава\текст.htm
    w.AddFile("yo\xB8.txt", "yo");  // ё keeps its case in stored names
    w.AddFile(".hidden/inside.txt", "h");
    w.AddFile("run/.dotfile", "d");
    w.AddFile("top.txt", "top");
    return w;
}

// Paths are brought to one form and then matched folder by folder. With the base d:\,
// "D:/RUN/STRUCT.TXT" loses its prefix, then RUN is looked up in the root and STRUCT.TXT inside
// it. One leading separator is tolerated; an empty component elsewhere matches no name.
TEST_F(ContainerTest, LookupNormalisesAndWalksFromTheRoot) {
    MountWriter(SmallBook());
    SetContainerBase("d:\\");
    struct Case {
        std::string path;
        std::string expect;
    } cases[] = {
        {"RUN\\STRUCT.TXT", "title=x\r\n"},
        {"run\\struct.txt", "title=x\r\n"},
        {"run/Struct.txt", "title=x\r\n"},
        {"\\run\\struct.txt", "title=x\r\n"},
        {"d:\\run\\struct.txt", "title=x\r\n"},          // the base folder is stripped
        {"D:/RUN/STRUCT.TXT", "title=x\r\n"},
        {"run\\pages\\ch01\\p001.htm", "<p>one</p>"},
        {"\xE3\xEB\xE0\xE2\xE0\\\xF2\xE5\xEA\xF1\xF2.HTM", "cyr"},  // lower-case Cyrillic
        {"\xC3\xCB\xC0\xC2\xC0\\\xD2\xC5\xCA\xD1\xD2.htm", "cyr"},  // upper-case Cyrillic
        {"YO\xB8.TXT", "yo"},
        {"YO\xA8.TXT", "<missing>"},        // Ё is not folded onto ё
        {".hidden\\inside.txt", "h"},       // dot-names are found by exact lookup
        {"run\\pages", "<missing>"},        // a folder is not a file
        {"run\\pages\\", "<missing>"},      // trailing separator: empty last name
        {"run\\\\struct.txt", "<missing>"}, // doubled separator: empty component
        {"run\\struct.txt\\x", "<missing>"},// a file used as a folder
        {"pages\\index.htm", "<missing>"},
        {"", "<missing>"},
        {"\\\\run\\struct.txt", "<missing>"},
        {"e:\\run\\struct.txt", "<missing>"},  // another drive is not the base
        {"run\\struct.txt ", "<missing>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.path), c.expect) << c.path;
}

TEST_F(ContainerTest, BaseFolderIsNormalisedEmptiedOnMountAndOnlyAPrefix) {
    MountWriter(SmallBook());
    SetContainerBase("/media/cdrom/");
    EXPECT_EQ(Read("/MEDIA/cdrom/run/struct.txt"), "title=x\r\n");
    EXPECT_EQ(Read("run/struct.txt"), "title=x\r\n");
    EXPECT_EQ(Read("/media/cd/run/struct.txt"), "<missing>");
    MountWriter(SmallBook());  // a new mount empties the base
    EXPECT_EQ(Read("/media/cdrom/run/struct.txt"), "<missing>");
}

TEST_F(ContainerTest, OverlongPathsComponentsAndBasesNeverResolve) {
    TContainerWriter w;
    std::string deep;
    // A path just inside the limit, made of 63-byte names.
    while (deep.size() + 64 + 8 <= kMaxPath) deep += std::string(63, 'D') + "\\";
    w.AddFile(deep + "F.TXT", "deep");
    w.AddFile("A.TXT", "a");
    MountWriter(w);
    ASSERT_LE((deep + "F.TXT").size(), kMaxPath);
    EXPECT_EQ(Read(deep + "f.txt"), "deep");
    EXPECT_EQ(Read("\\" + std::string(kMaxPath, 'x')), "<missing>");
    EXPECT_EQ(Read(std::string(kMaxComponent + 1, 'A')), "<missing>");
    // Prefix stripping would bring this under the limit, but the path itself is too long.
    SetContainerBase(std::string(600, 'B'));
    EXPECT_EQ(Read(std::string(600, 'B') + "\\" + std::string(500, 'C')), "<missing>");
    EXPECT_EQ(Read("a.txt"), "a");
    // An overlong base is not ignored: even a short path that needs no stripping fails until
    // another base is set.
    SetContainerBase(std::string(kMaxPath + 1, 'B'));
    EXPECT_EQ(Read("a.txt"), "<missing>");
    SetContainerBase("");
    EXPECT_EQ(Read("a.txt"), "a");
}

// Directory written by hand: names as given, kinds and indexes as given.
std::string RawContainer(RawDirectory d, const std::string& data, bool compress = false, Masks m = {}) {
    return AssembleContainer(EncodeDirectory(d), data, compress, m);
}

TEST_F(ContainerTest, FirstEqualNameDecidesTheWalk) {
    // Root: file X, folder X (holds A), file Y, file Y (second never seen), folder Z, folder Z.
    RawDirectory d;
    // A folder is a start and a count in the entry table: folder 0 owns entries 0 to 5, and
    // folders 1, 2 and 3 own A, B and C in turn.
    d.folders = {{0, 6}, {6, 1}, {7, 1}, {8, 1}};
    // For a file the numbers are data offset, stored size and full size; for a folder the first is
    // an index into the folder table. The one-byte files pick their letters from "xyzabc", so the
    // first Y reads "y" at offset 1 and its double would read "z".
    d.entries = {
        {"X", 0, 1, 1, kKindFile},   {"X", 1, 0, 0, kKindFolder}, {"Y", 1, 1, 1, kKindFile},
        {"Y", 2, 1, 1, kKindFile},   {"Z", 2, 0, 0, kKindFolder}, {"Z", 3, 0, 0, kKindFolder},
        {"A", 3, 1, 1, kKindFile},   {"B", 4, 1, 1, kKindFile},   {"C", 5, 1, 1, kKindFile},
    };
    MountBytes(RawContainer(d, "xyzabc"));
    EXPECT_EQ(Read("x"), "x");
    EXPECT_EQ(Read("x\\a"), "<missing>");  // the subfolder exists, but the file X comes first
    EXPECT_EQ(Read("y"), "y");
    EXPECT_EQ(Read("z\\b"), "b");
    EXPECT_EQ(Read("z\\c"), "<missing>");  // the second folder Z is never entered
    EXPECT_EQ(Read("z"), "<missing>");
}

TEST_F(ContainerTest, RawAndCompressedEntriesReadWhole) {
    std::string big;
    for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + "\r\n";
    std::string random;
    unsigned x = 12345;
    // A linear congruential sequence whose top bytes are too irregular to compress; the fixed seed
    // gives the same data on every run.
    for (int i = 0; i < 3000; ++i) random += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    TContainerWriter w;
    w.AddFile("big.txt", big);
    w.AddFile("random.bin", random);
    w.AddFile("empty.txt", "");
    MountWriter(w);
    EXPECT_EQ(Read("big.txt"), big);
    EXPECT_EQ(Read("random.bin"), random);
    EXPECT_EQ(Read("empty.txt"), "");
    auto files = ContainerFiles(true);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_LT(files[0].stored, files[0].full);   // text packs smaller: stored compressed
    EXPECT_EQ(files[1].stored, files[1].full);   // noise does not: stored raw
    TMemoryStream s("old");
    // A stream already in use, moved to position 2, shows that a successful read rewinds it.
    s.Seek(2);
    ASSERT_EQ(ReadContainerEntry(files[0].entry, s), 0);
    EXPECT_EQ(s.Position(), 0u);
}

TEST_F(ContainerTest, CorruptOrLyingEntriesAreUnreadableNotFatal) {
    std::string text(4000, 'q');
    std::string z = Deflate(text);
    std::string zMore = Deflate(text + "more");
    RawDirectory d;
    d.folders = {{0, 7}};
    std::uint32_t n = static_cast<std::uint32_t>(z.size());
    std::string data = z;                                  // 0: good
    std::string bad = z;
    bad[n / 2] ^= 0x55;
    data += bad;                                           // 1: flipped bits
    data += z.substr(0, n / 2);                            // 2: cut short
    data += zMore;                                         // 3: yields more than recorded
    std::uint32_t o = 0;
    d.entries = {
        {"GOOD", o, n, 4000, kKindFile},
        {"FLIPPED", o + n, n, 4000, kKindFile},
        {"CUT", o + 2 * n, n / 2, 4000, kKindFile},
        {"MORE", o + 2 * n + n / 2, static_cast<std::uint32_t>(zMore.size()), 4000, kKindFile},
        {"BEYOND", o, 0xFFFFFF00u, 0xFFFFFF00u, kKindFile},     // extends past the file
        {"HUGE", o, n, 0xFFFFFFF0u, kKindFile},                 // claims 4 GB unpacked
        {"ODDKIND", o, n, 4000, 7},
    };
    MountBytes(RawContainer(d, data));
    EXPECT_EQ(Read("good"), text);
    for (const char* p : {"flipped", "cut", "more", "beyond", "huge"}) EXPECT_EQ(Read(p), "<unreadable>") << p;
    EXPECT_EQ(Read("oddkind"), "<missing>");
    // The check verify makes finds the same damage, and also a stream that gives less than recorded.
    EXPECT_EQ(CheckContainerEntry(FindContainerEntry("good")), 0);
    for (const char* p : {"flipped", "cut", "more", "beyond", "huge"}) EXPECT_EQ(CheckContainerEntry(FindContainerEntry(p)), -1) << p;
    EXPECT_EQ(CheckContainerEntry(static_cast<int>(d.entries.size()) - 1), -1);  // not a file
    for (int e : {-1, 1 << 30}) EXPECT_EQ(CheckContainerEntry(e), -1);
    RawDirectory shortOne;
    shortOne.folders = {{0, 2}};
    shortOne.entries = {{"SHORT", 0, n, 4001, kKindFile}, {"RAW", 0, n, n, kKindFile}};
    MountBytes(RawContainer(shortOne, z));
    EXPECT_EQ(CheckContainerEntry(FindContainerEntry("short")), -1);
    EXPECT_EQ(CheckContainerEntry(FindContainerEntry("raw")), 0);  // stored as is: nothing to unpack
    MountBytes(RawContainer(d, data));
    TMemoryStream s("keep");
    EXPECT_EQ(ReadContainerEntry(FindContainerEntry("flipped"), s), -1);
    EXPECT_EQ(s.Bytes(), "keep");
    EXPECT_EQ(ReadContainerEntry(-1, s), -1);
    EXPECT_EQ(ReadContainerEntry(7, s), -1);
    EXPECT_EQ(ReadContainerEntry(1 << 30, s), -1);
}

// Entries read one after another come through a read-ahead of the data area. A container mounted
// afterwards (the same file name, the same layout, other bytes) is read afresh, on this thread
// and on another; so is one after an unmount.
TEST_F(ContainerTest, ReadAheadNeverOutlivesItsMount) {
    auto page = [](char c, int i) { return std::string(3000 + i, c) + std::to_string(i); };
    auto book = [&](char c) {
        TContainerWriter w;
        for (int i = 0; i < 40; ++i) w.AddFile("p" + std::to_string(i) + ".htm", page(c, i));
        return w;
    };
    auto readAll = [&](char c) {
        for (int i = 0; i < 40; ++i) EXPECT_EQ(Read("p" + std::to_string(i) + ".htm"), page(c, i)) << c << i;
    };
    for (char c : {'a', 'b', 'c'}) {
        MountWriter(book(c));
        readAll(c);
        std::thread other([&] { readAll(c); });
        other.join();
        for (int i = 39; i >= 0; i -= 3) EXPECT_EQ(CheckContainerEntry(FindContainerEntry("p" + std::to_string(i) + ".htm")), 0);
    }
    CloseContainer();
    EXPECT_EQ(Read("p0.htm"), "<missing>");
}

TEST_F(ContainerTest, ListingIsDepthFirstWithoutDotNames) {
    MountWriter(SmallBook());
    TDynamicStringArray want = {
        "RUN\\STRUCT.TXT",
        "RUN\\PAGES\\INDEX.HTM",
        "RUN\\PAGES\\CH01\\P001.HTM",
        "\xC3\xCB\xC0\xC2\xC0\\\xD2\xC5\xCA\xD1\xD2.HTM",
        "YO\xB8.TXT",
        "TOP.TXT",
    };
    EXPECT_EQ(ListContainerFiles(), want);
    auto all = ContainerFiles(true);
    // The two extra are .hidden\inside.txt and run\.dotfile, which the plain listing leaves out;
    // the true argument asks for them as well.
    EXPECT_EQ(all.size(), want.size() + 2);
    for (const auto& f : ListContainerFiles()) EXPECT_GE(FindContainerEntry(f), 0) << f;
}

TEST_F(ContainerTest, ListingSurvivesCyclesAndStopsAtThePathLimit) {
    // Folder 1 holds itself and the root; folder 2 is entered twice.
    RawDirectory d;
    // Folder 0 holds A, B and C, folder 1 holds SELF, UP and F.TXT, and folder 2 holds G.TXT. The
    // listing goes into a folder once, so G.TXT appears under B, reached first, and not under C.
    d.folders = {{0, 3}, {3, 3}, {6, 1}};
    d.entries = {
        {"A", 1, 0, 0, kKindFolder}, {"B", 2, 0, 0, kKindFolder}, {"C", 2, 0, 0, kKindFolder},
        {"SELF", 1, 0, 0, kKindFolder}, {"UP", 0, 0, 0, kKindFolder}, {"F.TXT", 0, 1, 1, kKindFile},
        {"G.TXT", 0, 1, 1, kKindFile},
    };
    MountBytes(RawContainer(d, "f"));
    EXPECT_EQ(ListContainerFiles(), (TDynamicStringArray{"A\\F.TXT", "B\\G.TXT"}));
    // Lookups through a cycle are bounded by the path itself.
    EXPECT_EQ(Read("a\\self\\self\\up\\a\\f.txt"), "f");
    EXPECT_EQ(Read("c\\g.txt"), "f");

    // A chain of folders deeper than the listing buffer: files past the limit are left out.
    RawDirectory deep;
    const int levels = 40;
    std::string name(40, 'N');
    for (int i = 0; i < levels; ++i) {
        // Folder i starts at entry 2i: first the link to folder i + 1, then a file F.
        deep.folders.push_back({2 * i, 2});
        deep.entries.push_back({name, static_cast<std::uint32_t>(i + 1), 0, 0, kKindFolder});
        deep.entries.push_back({"F", 0, 1, 1, kKindFile});
    }
    // The last link points here; without this empty folder it would lead outside the table.
    deep.folders.push_back({2 * levels, 0});
    MountBytes(RawContainer(deep, "x"));
    auto list = ListContainerFiles();
    ASSERT_FALSE(list.empty());
    EXPECT_LT(list.size(), static_cast<std::size_t>(levels));
    for (const auto& p : list) EXPECT_LE(p.size(), kMaxPath);
    // The file in folder i has i names of 40 characters plus a separator before it, so its path is
    // 41 * i + 1 long. It fits while i <= (kMaxPath - 1) / 41, and the + 1 counts the file at the
    // root, where i is 0.
    EXPECT_EQ(list.size(), (kMaxPath - 1) / (name.size() + 1) + 1);
}

TEST_F(ContainerTest, DirectoryRawOrCompressedWithOurOrOtherMasks) {
    TContainerWriter w = SmallBook();
    struct Case {
        bool compress;
        Masks masks;
    } cases[] = {
        {true, {}},
        {false, {}},
        {true, {0x12345678u, 0x9ABCDEF0u}},
        {false, {0x12345678u, 0x9ABCDEF0u}},
        {true, {0, 0}},
        {false, {0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    // The mount is given a path and no masks, so the reader has to cope with whatever the two
    // header words hold. Masks of zero leave the words plain, and all ones invert them.
    for (const auto& c : cases) {
        WriterOptions o;
        o.compressDirectory = c.compress;
        o.masks = c.masks;
        std::string bytes = w.Build(o);
        ASSERT_NO_THROW(MountBytes(bytes)) << c.compress << " " << c.masks.a;
        EXPECT_EQ(Read("run/pages/ch01/p001.htm"), "<p>one</p>");
        EXPECT_EQ(Read("run/pages/index.htm"), std::string(2000, 'a'));
        EXPECT_EQ(ListContainerFiles().size(), 6u);
    }
}

TEST_F(ContainerTest, UnmountedOrFailedMountMeansNothingResolves) {
    CloseContainer();
    EXPECT_FALSE(ContainerMounted());
    EXPECT_EQ(FindContainerEntry("run\\struct.txt"), -1);
    TMemoryStream s;
    EXPECT_EQ(ReadContainerEntry(0, s), -1);
    EXPECT_TRUE(ListContainerFiles().empty());

    MountWriter(SmallBook());
    ASSERT_TRUE(ContainerMounted());
    // A failed mount does not fall back on the container mounted before it: that one is gone as
    // well.
    EXPECT_THROW(OpenContainer((dir_.Path() / "absent.dat").string()), EContentError);
    EXPECT_FALSE(ContainerMounted());
    EXPECT_EQ(FindContainerEntry("run\\struct.txt"), -1);

    MountWriter(SmallBook());
    EXPECT_THROW(OpenContainer(dir_.Path().string()), EContentError);  // a folder
    EXPECT_FALSE(ContainerMounted());

    // A second mount replaces the first completely.
    TContainerWriter other;
    other.AddFile("only.txt", "o");
    MountWriter(SmallBook());
    MountWriter(other);
    EXPECT_EQ(Read("only.txt"), "o");
    EXPECT_EQ(Read("run/struct.txt"), "<missing>");
}

// Writes the low byte first: 0x12345678 becomes the bytes 78 56 34 12. The narrowing to char keeps
// the lowest byte of the shifted value.
std::string Le(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
}

TEST_F(ContainerTest, HostileDirectoriesFailToMount) {
    // A directory begins with four words, 16 bytes: folder count, entry count, a zero and the
    // index of the root folder.
    auto dirHead = [](std::int32_t f, std::int32_t e, std::int32_t root) {
        return Le(static_cast<std::uint32_t>(f)) + Le(static_cast<std::uint32_t>(e)) + Le(0) +
               Le(static_cast<std::uint32_t>(root));
    };
    // A and B are stored XORed with their masks. B is the length of the directory block; A is 0
    // for a raw block and otherwise what unpacking adds to B.
    auto withHeader = [](const std::string& dir, std::uint32_t a, std::uint32_t b) {
        return Le(a ^ kMaskA) + Le(b ^ kMaskB) + dir;
    };
    // A 64-byte name field and four words make 80 bytes.
    std::string entry = std::string(64, '\0') + Le(0) + Le(0) + Le(0) + Le(kKindFile);
    // B adds up from the parts: 16 + 8 = 24 with one folder, 16 + 8 + 80 = 104 with an entry, 16 +
    // 16 + 80 = 112 with two folders. Keeping these lengths true lets the fault named in the row
    // be the reason for the failure.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"header only", withHeader("", 0, 0)},
        {"no folder", withHeader(dirHead(0, 0, 0), 0, 16)},
        {"negative entry count", withHeader(dirHead(1, -1, 0) + Le(0) + Le(0), 0, 24)},
        {"root beyond the folders", withHeader(dirHead(1, 0, 1) + Le(0) + Le(0), 0, 24)},
        {"negative root", withHeader(dirHead(1, 0, -1) + Le(0) + Le(0), 0, 24)},
        {"folder range beyond the entries", withHeader(dirHead(1, 1, 0) + Le(0) + Le(2) + entry, 0, 104)},
        {"negative folder start", withHeader(dirHead(1, 1, 0) + Le(0xFFFFFFFFu) + Le(1) + entry, 0, 104)},
        {"overlapping folders", withHeader(dirHead(2, 1, 0) + Le(0) + Le(1) + Le(0) + Le(1) + entry, 0, 112)},
        {"tables beyond the directory", withHeader(dirHead(1, 1000000, 0) + Le(0) + Le(0), 0, 24)},
        {"huge counts", withHeader(dirHead(0x7FFFFFFF, 0x7FFFFFFF, 0), 0, 16)},
        {"claims a gigantic unpacked directory", withHeader(Deflate(dirHead(0, 0, 0)), 0x7FFFFFF0u, 0)},
        {"compressed block of garbage", withHeader(std::string(64, '\x77'), 100, 64)},
    };
    for (auto& c : cases) {
        // Fix up B of the compressed case now that its length is known.
        if (std::string(c.what) == "claims a gigantic unpacked directory") {
            std::string z = c.bytes.substr(8);
            c.bytes = withHeader(z, 0x7FFFFFF0u, static_cast<std::uint32_t>(z.size()));
        }
        EXPECT_THROW(MountBytes(c.bytes), EContentError) << c.what;
        EXPECT_FALSE(ContainerMounted()) << c.what;
    }
}

using eb::testsupport::PeakResidentKiB;

// A zlib stream of n zero bytes made in chunks, so the test itself never holds n bytes.
std::string DeflateZeros(std::uint64_t n) {
    return eb::testsupport::DeflateInPieces(n, [](std::uint64_t) { return '\0'; });
}

TEST_F(ContainerTest, DirectoryBombsFailAtOnceWithTheirReason) {
    auto dirHead = [](std::int32_t f, std::int32_t e) { return Le(std::uint32_t(f)) + Le(std::uint32_t(e)) + Le(0) + Le(0); };
    auto withHeader = [](const std::string& dir, std::uint32_t a, std::uint32_t b) {
        return Le(a ^ kMaskA) + Le(b ^ kMaskB) + dir;
    };
    // Fifty million folders declared in a file of a few bytes; a directory that would unpack to
    // a quarter of a gigabyte.
    const std::string bigDir = DeflateZeros(std::uint64_t(1) << 28);
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
        TMountFailure why;
    } cases[] = {
        {"folder count beyond the entries", withHeader(dirHead(50'000'000, 1) + std::string(200, '\0'), 0, 216),
         "more folders than entries", TMountFailure::FoldersExceedEntries},
        {"huge directory", withHeader(bigDir, (1u << 28) - std::uint32_t(bigDir.size()), std::uint32_t(bigDir.size())),
         "directory too large", TMountFailure::DirectoryTooLarge},
        {"no directory at all", withHeader("", 0, 0), "corrupt container", TMountFailure::Corrupt},
    };
    const long before = PeakResidentKiB();
    for (const Case& c : cases) {
        try {
            MountBytes(c.bytes);
            ADD_FAILURE() << c.what << ": mounted";
        } catch (const EContainerUnreadable& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
            EXPECT_EQ(e.Why(), c.why) << c.what;  // what the reader's message is made from
        }
        EXPECT_FALSE(ContainerMounted()) << c.what;
    }
    EXPECT_LT(PeakResidentKiB() - before, 64 * 1024) << "KiB more at the peak";
}

TEST_F(ContainerTest, HugeEntriesAreStreamedNeverReadWhole) {
    // 300 MiB of zeros in a few hundred KiB: past the whole-read cap, fine for streaming.
    const std::uint64_t full = 300ull << 20;
    const std::string z = DeflateZeros(full);
    RawDirectory d;
    d.folders = {{0, 2}};
    d.entries = {{"BIG.BIN", 0, std::uint32_t(z.size()), std::uint32_t(full), kKindFile},
                 {"CUT.BIN", 0, std::uint32_t(z.size() / 2), std::uint32_t(full), kKindFile}};
    MountBytes(RawContainer(d, z));
    const long before = PeakResidentKiB();
    const int big = FindContainerEntry("big.bin");
    TMemoryStream whole;
    EXPECT_EQ(ReadContainerEntry(big, whole), -2);
    try {
        TComprStream s("BIG.BIN");
        ADD_FAILURE() << "read whole";
    } catch (const EContentError& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    std::uint64_t got = 0;
    std::size_t largest = 0;
    EXPECT_EQ(StreamContainerEntry(big, [&](std::string_view c) {
                  got += c.size();
                  largest = std::max(largest, c.size());
                  return c.find_first_not_of('\0') == std::string_view::npos;
              }),
              0);
    EXPECT_EQ(got, full);
    EXPECT_LE(largest, 64u << 10);
    // A stream cut short is corrupt, and a sink that says stop stops the read.
    EXPECT_EQ(StreamContainerEntry(FindContainerEntry("cut.bin"), [](std::string_view) { return true; }), -1);
    // Verify's check streams them as well.
    EXPECT_EQ(CheckContainerEntry(big), 0);
    EXPECT_EQ(CheckContainerEntry(FindContainerEntry("cut.bin")), -1);
    int calls = 0;
    EXPECT_EQ(StreamContainerEntry(big, [&](std::string_view) { return ++calls < 3; }), -2);
    EXPECT_EQ(calls, 3);
    EXPECT_LT(PeakResidentKiB() - before, 32 * 1024) << "KiB more at the peak";
}

TEST_F(ContainerTest, OnlyRegularFilesAreOpened) {
    const std::string fifo = (dir_.Path() / "interface.dat").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nobody writes to the FIFO: a blocking open would never come back.
    EXPECT_THROW(OpenContainer(fifo), EContentError);
    EXPECT_THROW(OpenContainer(dir_.Path().string()), EContentError);
    EXPECT_THROW(TComprStream s(fifo), EContentError);
    EXPECT_THROW(TComprStream s(dir_.Path().string()), EContentError);
}

TEST_F(ContainerTest, BadFolderIndexOnlyBreaksThatFolder) {
    RawDirectory d;
    d.folders = {{0, 3}};
    // Index 99 lies beyond the one-folder table, and 0xFFFFFFFF is -1 when read as signed. Unlike
    // a bad range in the folder table, such a link does not stop the mount.
    d.entries = {{"BROKEN", 99, 0, 0, kKindFolder}, {"NEG", 0xFFFFFFFFu, 0, 0, kKindFolder}, {"OK.TXT", 0, 2, 2, kKindFile}};
    MountBytes(RawContainer(d, "ok"));
    EXPECT_EQ(Read("broken\\x"), "<missing>");
    EXPECT_EQ(Read("neg\\x"), "<missing>");
    EXPECT_EQ(Read("ok.txt"), "ok");
    EXPECT_EQ(ListContainerFiles(), TDynamicStringArray{"OK.TXT"});
}

TEST_F(ContainerTest, NormalisationRules) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a/b\\c", "A\\B\\C"},
        {"\xE0\xEF\xFF", "\xC0\xCF\xDF"},   // а п я
        {"\xB8\xB3\xBF", "\xB8\xB3\xBF"},   // ё і ї stay lower case
        {"123 ~!@", "123 ~!@"},
        {std::string("x\0y", 3), std::string("X\0Y", 3)},
    };
    // c is a copy, since the path is changed in place. Small Latin letters and the bytes 0xE0 to
    // 0xFF drop by 0x20, as 0xEF to 0xCF; ё, і and ї lie outside that range and stay.
    for (auto c : cases) {
        NormalizeContainerPath(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

}  // namespace
