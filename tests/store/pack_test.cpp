/*
 * Packs small book folders, or feeds the container writer and directory encoder by hand, then
 * opens the result and compares names, bytes, stored sizes and error texts with what went in.
 * FixtureBook supplies the folders, and Tree turns an unpacked folder into a map that can be
 * compared in one step. The open container is state shared by the whole process, so lookups after
 * OpenContainer or Mount take no handle and the fixture closes it after each test. A test
 * therefore has to pack first, open second and look up last.
 */
#include <gtest/gtest.h>

#include <map>

#include "fixture_book.h"
#include "store/container.h"
#include "store/container_writer.h"
#include "store/stream.h"

namespace {

namespace fs = std::filesystem;
using namespace eb;
using namespace eb::container;
using eb::testsupport::FixtureBook;
using eb::testsupport::ReadNativeFile;
using eb::testsupport::TempDir;

// Comparing whole maps catches surplus files as well as missing or changed ones. Empty folders
// leave no trace in the result.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = ReadNativeFile(e.path());
    return out;
}

// Repeatable bytes that deflate cannot shrink: the same seed gives the same string, so expected
// contents are generated again instead of kept. Only the top byte of each state is used because
// the low bits of such a generator repeat after short cycles. The unsigned arithmetic wraps by
// definition.
std::string Noise(std::size_t n, unsigned seed) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    return s;
}

class PackTest : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT leaves the test early, so the next test never starts with
    // this container still open.
    void TearDown() override { CloseContainer(); }
};

TEST_F(PackTest, PackThenUnpackGivesBackEveryFileByteForByte) {
    FixtureBook book({
        {"run/Struct.txt", "title=book\r\nvx=1\r\n"},
        {"run/pages/index.htm", std::string(3000, 'x')},
        {"run/pages/noise.bin", Noise(4096, 7)},
        {"run/empty.txt", ""},
        {"run/.hidden", "dot"},
        {"\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0/\xD1\x91\xD0\xB6.txt", "cyr"},  // Глава/ёж.txt
        {"Resource/deep/er/still/f.dat", Noise(100, 3)},
    });
    fs::path out = book.Pack();
    CloseContainer();
    OpenContainer(out.string());
    TempDir back;
    std::size_t written = 0;
    auto problems = UnpackMounted(back.Path(), &written);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(written, 7u);
    // Names come back normalised; contents byte for byte. The container itself is not packed.
    std::map<std::string, std::string> want = {
        {"RUN/STRUCT.TXT", "title=book\r\nvx=1\r\n"},
        {"RUN/PAGES/INDEX.HTM", std::string(3000, 'x')},
        {"RUN/PAGES/NOISE.BIN", Noise(4096, 7)},
        {"RUN/EMPTY.TXT", ""},
        {"RUN/.HIDDEN", "dot"},
        {"\xD0\x93\xD0\x9B\xD0\x90\xD0\x92\xD0\x90/\xD1\x91\xD0\x96.TXT", "cyr"},  // ГЛАВА/ёЖ.TXT
        {"RESOURCE/DEEP/ER/STILL/F.DAT", Noise(100, 3)},
    };
    // Name folding differs from UpperCase1251 here: ж becomes Ж, but ё keeps its small form in the
    // stored name.
    EXPECT_EQ(Tree(back.Path()), want);
}

TEST_F(PackTest, FilesAreCompressedOnlyWhenSmaller) {
    FixtureBook book({{"a.txt", std::string(5000, 'a')}, {"n.bin", Noise(5000, 1)}, {"tiny", "x"}});
    book.Pack();
    book.Mount();
    std::map<std::string, ContainerFileInfo> info;
    for (const auto& f : ContainerFiles(true)) info[f.path] = f;
    // Checked before the lookups below, because operator[] would create an entry for a missing
    // name, which could then pass the less-than check.
    ASSERT_EQ(info.size(), 3u);
    EXPECT_LT(info["A.TXT"].stored, 100u);
    // A stored size equal to the input size means the bytes went in as they were. The one-byte
    // file behaves the same, since a zlib header and checksum alone would be longer than it.
    EXPECT_EQ(info["N.BIN"].stored, 5000u);
    EXPECT_EQ(info["TINY"].stored, 1u);
    EXPECT_EQ(TComprStream("n.bin").Bytes(), Noise(5000, 1));
}

TEST_F(PackTest, RepackingSkipsTheOldContainer) {
    FixtureBook book({{"run/a.txt", "a"}});
    book.Pack();
    book.Write("run/b.txt", "b");
    // The first container now lies in run/ among the files to pack, and this call replaces it. The
    // list below must hold the two text files and no INTERFACE.DAT.
    book.Pack();
    book.Mount();
    EXPECT_EQ(ListContainerFiles(), (TDynamicStringArray{"RUN\\A.TXT", "RUN\\B.TXT"}));
}

TEST_F(PackTest, NamesThatCannotBeStoredAreRefused) {
    struct Case {
        const char* what;
        std::string path;
        const char* message;
    } cases[] = {
        {"no Windows-1251 form", "run/\xE4\xB8\xAD.htm", "no Windows-1251 form"},
        {"not UTF-8 at all", "run/\xFF\xFE.htm", "no Windows-1251 form"},
        {"backslash", "run/a\\b.htm", "backslash"},
        {"too long", "run/" + std::string(65, 'n'), "longer than 64"},
        {"same after normalisation", "run/Same.htm", "differ only in case"},
    };
    for (const auto& c : cases) {
        FixtureBook book({{"run/ok.htm", "ok"}});
        // Written directly and not through book.Write, which turns a backslash into a folder
        // separator and would make the backslash case an ordinary nested file.
        testsupport::WriteNativeFile(book.Root() / c.path, "x");
        // Needs a file system that tells case apart; elsewhere this would overwrite Same.htm and
        // there would be no clash.
        if (std::string(c.what) == "same after normalisation") testsupport::WriteNativeFile(book.Root() / "run/SAME.htm", "y");
        fs::path out = book.Root() / "out.dat";
        try {
            PackFolder(book.Root(), out);
            ADD_FAILURE() << c.what << ": packed";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
        // A refused pack must leave no output behind, not even a partial container.
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
    EXPECT_THROW(PackFolder("/nonexistent/folder", "/tmp/never.dat"), std::runtime_error);
}

TEST_F(PackTest, WriterRejectsClashesAndBadComponents) {
    TContainerWriter w;
    w.AddFile("run/a.htm", "a");
    EXPECT_THROW(w.AddFile("RUN/A.HTM", "again"), std::invalid_argument);
    // A name already used for a file cannot serve as a folder, and the next line checks the
    // reverse: run became a folder when run/a.htm was added.
    EXPECT_THROW(w.AddFile("run/a.htm/inner", "x"), std::invalid_argument);
    EXPECT_THROW(w.AddFile("run", "file over folder"), std::invalid_argument);
    EXPECT_THROW(w.AddFile("run//b.htm", "x"), std::invalid_argument);
    EXPECT_THROW(w.AddFile("run/", "x"), std::invalid_argument);
    EXPECT_THROW(w.AddFile(std::string(65, 'a'), "x"), std::invalid_argument);
    w.AddFile(std::string(64, 'a'), "64");  // exactly 64 bytes: stored without terminator
    // The refused calls must leave nothing in the writer, so only run/a.htm and the 64-byte name
    // count.
    EXPECT_EQ(w.FileCount(), 2u);
    TempDir d;
    w.WriteFile(d.Path() / "c.dat");
    OpenContainer((d.Path() / "c.dat").string());
    TMemoryStream s;
    ASSERT_EQ(ReadContainerEntry(FindContainerEntry(std::string(64, 'a')), s), 0);
    EXPECT_EQ(s.Bytes(), "64");
}

TEST_F(PackTest, UnpackRefusesNamesThatLeaveTheFolder) {
    RawDirectory d;
    // Each pair is a first entry and a count: folder 0 owns entries 0 to 3, folder 1 owns entry 4.
    // The ".." entry points to folder 1, so ESCAPED would land beside the target if that name were
    // followed.
    d.folders = {{0, 4}, {4, 1}};
    d.entries = {{"..", 1, 0, 0, kKindFolder}, {"A/B", 0, 1, 1, kKindFile}, {".", 0, 1, 1, kKindFile},
                 {"OK", 0, 1, 1, kKindFile}, {"ESCAPED", 0, 1, 1, kKindFile}};
    TempDir src;
    testsupport::WriteNativeFile(src.Path() / "x.dat", AssembleContainer(EncodeDirectory(d), "k", false));
    OpenContainer((src.Path() / "x.dat").string());
    TempDir parent;
    fs::path target = parent.Path() / "into";
    std::size_t written = 0;
    auto problems = UnpackMounted(target, &written);
    // The three are "..", "A/B" and ".". ESCAPED gets no report of its own because its folder is
    // already skipped, which leaves OK as the single file written.
    EXPECT_EQ(problems.size(), 3u);
    EXPECT_EQ(written, 1u);
    // Looks at the parent and not just the target, so a file written one level too high would show
    // up.
    EXPECT_EQ(Tree(parent.Path()), (std::map<std::string, std::string>{{"into/OK", "k"}}));
}

}  // namespace

namespace {

TEST_F(PackTest, ProgressCoversBothPhasesAndLinksAreNotFollowed) {
    FixtureBook book({{"run/a.txt", "a"}, {"run/b.txt", "b"}, {"other/c.txt", "c"}});
    // Following this link would pack other/c.txt a second time under run/loop.
    fs::create_directory_symlink(book.Root() / "other", book.Root() / "run/loop");
    fs::create_symlink(book.Root() / "other/c.txt", book.Root() / "run/c-link.txt");
    TempDir outside;
    testsupport::WriteNativeFile(outside.Path() / "secret.txt", "private");
    fs::create_symlink(outside.Path() / "secret.txt", book.Root() / "run/secret.txt");
    std::vector<std::string> calls;
    auto stats = PackFolder(book.Root(), book.Root() / "x.dat", {},
                            [&](const char* phase, std::size_t done, std::size_t total) {
                                calls.push_back(std::string(phase) + " " + std::to_string(done) + "/" +
                                                std::to_string(total));
                            });
    // Each phase counts from 1 again over the same total. The four are a.txt, b.txt, c.txt and
    // c-link.txt; skipped links are left out of the total, not just passed over.
    EXPECT_EQ(calls, (std::vector<std::string>{"reading 1/4", "reading 2/4", "reading 3/4", "reading 4/4",
                                               "packing 1/4", "packing 2/4", "packing 3/4", "packing 4/4"}));
    // The link inside the book is packed; the one to a file outside it is not.
    ASSERT_EQ(stats.warnings.size(), 2u);
    EXPECT_NE(stats.warnings[0].find("folder link not followed"), std::string::npos);
    EXPECT_NE(stats.warnings[1].find("outside the book not followed"), std::string::npos);
    OpenContainer((book.Root() / "x.dat").string());
    EXPECT_EQ(ListContainerFiles(),
              (TDynamicStringArray{"OTHER\\C.TXT", "RUN\\A.TXT", "RUN\\B.TXT", "RUN\\C-LINK.TXT"}));
}

}  // namespace
