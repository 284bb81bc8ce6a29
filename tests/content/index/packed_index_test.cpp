// The indexes inside a packed book: written by bookpack, packed, found through the container.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "content/index/MakeFindUsingIndex.h"
#include "content/index/MakeTesaurusFindUsingIndex.h"
#include "fixture_book.h"
#include "index_test_util.h"
#include "store/bookpath.h"
#include "run_program.h"
#include "store/container.h"
#include "store/container_writer.h"

namespace eb {
namespace {

using test::CrLfLines;
using test::MessageRecorder;
using test::U;
using test::W;

// Exit code of bookpack with these arguments (no shell in between).
int bookpack(const std::vector<std::string>& args) {
    return testsupport::RunProgramCode(BOOKPACK_EXE, args);
}

class PackedIndexTest : public ::testing::Test {
protected:
    // The open container is process-wide state. Closing it here also covers a test that an ASSERT
    // ended early.
    void TearDown() override { CloseContainer(); }
};

TEST_F(PackedIndexTest, PackedIndexesAreFoundWithoutPlainFiles) {
    // The page sources mix Windows-1251 and UTF-8, as a real book may. The thesaurus list lies
    // next to the run folder, not in it.
    testsupport::FixtureBook book({
        {"run/start.htm", W("<title>Начало</title>Солнечная система")},
        {"run/pages/sun.htm", W("<title>Солнце</title>Солнце — звезда")},
        {"run/pages/moon.htm", "<meta charset=utf-8><title>Луна</title>Луна светит"},
        {"run/tez/sun.htm", W("~ Солнце")},
        {"run/tez/index.htm", W("Тезаурус")},
        {"list.txt", "Тезаурус~tez\\index.htm\nСолнце~tez\\sun.htm#s\n"},
    });
    const std::string run = book.ProgramFolder().string();
    // Both indexes have to be written before Pack, which can only take in files that are already
    // in the program folder.
    ASSERT_EQ(bookpack({"index", run, run}), 0);
    ASSERT_EQ(bookpack({"thesaurus", book.Native("list.txt").string(), run}), 0);
    // Pack is told to remove the plain files, yet the four index files are still on disk
    // afterwards and are deleted by hand below. Since remove returns false for a file that isn't
    // there, that loop also proves that bookpack wrote each of them.
    book.Pack(/*removePlainFiles=*/true);
    for (const char* name : {"keywords.idx", "index.idx", "files.idx", "tezaurus.idx"})
        ASSERT_TRUE(std::filesystem::remove(book.ProgramFolder() / name)) << name;  // only the container has them
    book.Mount();

    // The shell hands over its program folder in book form.
    const std::string folder = bookpath::ToBookPath(book.ProgramFolder(), true);
    // The book form ends in a backslash, which SetIndexFolder has to cope with.
    ASSERT_EQ(folder.back(), '\\');
    MessageRecorder boxes;
    TMakeFind find;
    find.SetIndexFolder(folder);
    // Names come back relative to the program folder, with backslashes, although the fixture gives
    // them with "/" and a leading "run/". "СОЛНЦЕ" also finds the thesaurus page, because pages
    // under tez are indexed like the others.
    const std::vector<std::pair<std::string, std::vector<std::string>>> words = {
        {"солнечная", {"start.htm"}},
        {"СОЛНЦЕ", {"pages\\sun.htm", "tez\\sun.htm"}},
        {"луна", {"pages\\moon.htm"}},
        {"звезда", {"pages\\sun.htm"}},
        {"тезаурус", {"tez\\index.htm"}},
        {"марс", {}},
    };
    for (const auto& [word, files] : words) {
        SCOPED_TRACE(word);
        TFindResults r;
        EXPECT_EQ(find.FindWord(W(word), r, false), !files.empty());
        EXPECT_EQ(r.fileNames, files);
    }

    TMakeTesaurusFind tez;
    tez.SetIndexFolder(folder);
    std::string target;
    ASSERT_TRUE(tez.FindTarget("", target));
    EXPECT_EQ(target, "tez\\index.htm");
    // The asked word may be longer than the key: "солнцем" contains "Солнце" when case is ignored.
    // The "#s" of the target comes back untouched.
    ASSERT_TRUE(tez.FindTarget(W("солнцем"), target));
    EXPECT_EQ(target, "tez\\sun.htm#s");
    EXPECT_TRUE(boxes.boxes.empty());
}

// Mounts a container whose run\ folder holds the given files; a file mapped to nullopt is a
// compressed entry cut short, listed but unreadable. Returns the program folder in book form.
std::string MountRaw(const testsupport::TempDir& dir, const std::map<std::string, std::optional<std::string>>& files) {
    using namespace container;
    // The unreadable entry is the first half of a valid compressed stream whose directory record
    // still promises the full 3000 bytes, so the directory loads normally and the failure comes
    // only when the entry is read.
    const std::string text(3000, 'q');
    const std::string z = Deflate(text);
    const std::string cut = z.substr(0, z.size() / 2);
    RawDirectory d;
    // Each pair is the first entry and the number of entries of a folder. The root holds entry 0,
    // which is RUN, and RUN holds the files from entry 1 on; with four files its pair is {1, 4}.
    d.folders = {{0, 1}, {1, static_cast<std::int32_t>(files.size())}};
    d.entries = {{"RUN", 1, 0, 0, kKindFolder}};
    std::string data;
    for (const auto& [name, bytes] : files) {
        // The offset must be taken before the bytes are appended. It counts from the start of the
        // data block, so the first file is at 0.
        const std::uint32_t at = static_cast<std::uint32_t>(data.size());
        const std::string& stored = bytes ? *bytes : cut;
        // For a readable file the stored and the full size are equal, as its bytes go in
        // uncompressed. For a cut one they differ.
        const std::uint32_t full = static_cast<std::uint32_t>(bytes ? bytes->size() : text.size());
        d.entries.push_back({name, at, static_cast<std::uint32_t>(stored.size()), full, kKindFile});
        data += stored;
    }
    const auto dat = dir.Path() / "run" / "interface.dat";
    std::filesystem::create_directories(dat.parent_path());
    testsupport::WriteNativeFile(dat, AssembleContainer(EncodeDirectory(d), data, false));
    bookpath::SetVirtualRoot(dir.Path());
    OpenContainer(dat.string());
    // The base is the folder above run, matching the container's own tree, which begins with RUN.
    // The returned folder then leads to the entries inside it.
    SetContainerBase(bookpath::ToBookPath(dir.Path(), true));
    return bookpath::ToBookPath(dir.Path() / "run", true);
}

const std::map<std::string, std::optional<std::string>> kGoodIndex = {
    {"KEYWORDS.IDX", "a\r\nb\r\n"},
    {"INDEX.IDX", "1\r\n1\r\n"},
    {"FILES.IDX", "a.htm#:#A\r\n"},
    {"TEZAURUS.IDX", "a~a.htm\r\n"},
};

// An index file the container lists but cannot read: the warning names it and nothing is found.
TEST_F(PackedIndexTest, UnreadableEntriesShowAWarningNamingTheFile) {
    for (const auto& [broken, unused] : kGoodIndex) {
        SCOPED_TRACE(broken);
        // A copy for each round, so that exactly one file is broken at a time.
        auto files = kGoodIndex;
        files[broken] = std::nullopt;
        testsupport::TempDir dir;
        const std::string folder = MountRaw(dir, files);

        MessageRecorder boxes;
        std::string lower = broken;
        // The entries are stored in upper case, but the warning names the file in lower case. The
        // cast to unsigned char is needed because tolower is undefined for negative values.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The thesaurus has a finder of its own. Its broken file must not disturb the word lookup,
        // which still finds "A" through the keyword "a" and adds no second box.
        if (broken == "TEZAURUS.IDX") {
            TMakeTesaurusFind tez;
            tez.SetIndexFolder(folder);
            std::string target;
            EXPECT_FALSE(tez.FindTarget("a", target));
            TMakeFind find;  // the word index is intact
            find.SetIndexFolder(folder);
            TFindResults r;
            EXPECT_TRUE(find.FindWord("A", r, false));
        } else {
            TMakeFind find;
            find.SetIndexFolder(folder);
            TFindResults r;
            EXPECT_FALSE(find.FindWord("A", r, false));
            EXPECT_TRUE(r.fileNames.empty());
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].kind, TIndexMessageKind::Warning);
        EXPECT_EQ(U(boxes.boxes[0].text), "Индексный файл не найден (" + lower + ")");
        // Closed before the temporary folder goes out of scope, since interface.dat lies in it and
        // the next round mounts another container.
        CloseContainer();
    }
}

// A missing file is noticed before any file is opened: unreadable companions give no warning.
TEST_F(PackedIndexTest, MissingFileTestedBeforeAnyOpen) {
    for (const char* missing : {"KEYWORDS.IDX", "INDEX.IDX", "FILES.IDX"}) {
        SCOPED_TRACE(missing);
        std::map<std::string, std::optional<std::string>> files;
        // The two files that are present are both unreadable. Opening either one before checking
        // for the third would give a Warning box, so the single Plain box shows that the check
        // comes first.
        for (const char* name : {"KEYWORDS.IDX", "INDEX.IDX", "FILES.IDX"})
            if (std::string(name) != missing) files[name] = std::nullopt;
        testsupport::TempDir dir;
        const std::string folder = MountRaw(dir, files);
        MessageRecorder boxes;
        TMakeFind find;
        find.SetIndexFolder(folder);
        TFindResults r;
        EXPECT_FALSE(find.FindWord("a", r, false));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].kind, TIndexMessageKind::Plain);
        CloseContainer();
    }
}

}  // namespace
}  // namespace eb
