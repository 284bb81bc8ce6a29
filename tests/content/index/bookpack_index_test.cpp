// bookpack index and bookpack thesaurus, run as the authors run them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "content/index/MakeFindUsingIndex.h"
#include "content/index/MakeTesaurusFindUsingIndex.h"
#include "index_test_util.h"
#include "run_program.h"
#include "store/container.h"

namespace eb {
namespace {

using test::TempDir;
using test::U;
using test::W;

// Exit code of bookpack with these arguments (no shell in between).
int bookpack(const std::vector<std::string>& args) {
    // The tests tell three outcomes apart by this code: 0 when the index was written, 1 when the
    // input cannot be used, and 2 when an argument is missing.
    return testsupport::RunProgramCode(BOOKPACK_EXE, args);
}

TEST(BookpackIndex, PagesOfAFolderTreeAreFoundWordByWord) {
    // Closes whatever container an earlier test left mounted, so that the lookup further down
    // reads the index files from disk.
    CloseContainer();
    TempDir book;
    book.Write("run/index.htm", W("<title>Оглавление</title>Солнечная система"));
    book.Write("run/pages/ch1.HTM", W("<title>Солнце</title><p>Солнце — звезда"));
    // Unlike the pages passed through W, this one is written as UTF-8 and declares its charset.
    // Its words are still found by the same W-encoded queries, so the indexer has to honour the
    // declaration.
    book.Write("run/pages/deep/ch2.html", "<meta charset=utf-8><title>Луна</title>Луна и Солнце");
    book.Write("run/notes.txt", W("система Марс"));  // not a page
    const std::string run = (book.path() / "run").string();
    ASSERT_EQ(bookpack({"index", run, run}), 0);

    TMakeFind f;
    // The trailing slash is deliberate: SetIndexFolder drops one separator, so both spellings of
    // the folder must work.
    f.SetIndexFolder(run + "/");
    struct Case {
        const char* word;
        std::vector<std::string> files;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"солнечная", {"index.htm"}, {"Оглавление"}},
        {"СИСТЕМА", {"index.htm"}, {"Оглавление"}},
        {"солнце", {"pages\\ch1.HTM", "pages\\deep\\ch2.html"}, {"Солнце", "Луна"}},
        {"звезда", {"pages\\ch1.HTM"}, {"Солнце"}},
        {"луна", {"pages\\deep\\ch2.html"}, {"Луна"}},
        {"марс", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TFindResults r;
        // FindWord's result must agree with the expected list. "марс" has an empty list because it
        // occurs only in notes.txt, which the indexer passes over.
        EXPECT_EQ(f.FindWord(W(c.word), r, false), !c.files.empty());
        EXPECT_EQ(r.fileNames, c.files);
        EXPECT_EQ(U(r.titles), c.titles);
    }
}

// Names in files.idx are relative to the folder that holds the index when the pages lie in it,
// and relative to the pages folder otherwise.
TEST(BookpackIndex, NamesRelativeToTheProgramFolder) {
    CloseContainer();
    struct Case {
        const char* pages;
        const char* out;
        const char* name;
    };
    // With pages in run/pages and the index in run, the index folder encloses the page, so the
    // name is pages\ch1.htm. With the index in elsewhere it does not, and the name shrinks to
    // ch1.htm. In the last row run/pages does not enclose run, so the name is again counted from
    // run.
    const std::vector<Case> cases = {
        {"run", "run", "pages\\ch1.htm"},
        {"run/pages", "run", "pages\\ch1.htm"},
        {"run/pages/", "run/", "pages\\ch1.htm"},
        {"run/pages", "elsewhere", "ch1.htm"},
        {"run", "run/pages", "pages\\ch1.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pages) + " -> " + c.out);
        // A fresh folder for each row keeps an index written by an earlier row from answering for
        // this one.
        TempDir book;
        book.Write("run/pages/ch1.htm", W("Меркурий"));
        const std::string out = (book.path() / c.out).string();
        // The folder elsewhere is not made by the test, so the program has to create its output
        // folder itself.
        ASSERT_EQ(bookpack({"index", (book.path() / c.pages).string(), out}), 0);
        TMakeFind f;
        f.SetIndexFolder(out);
        TFindResults r;
        ASSERT_TRUE(f.FindWord(W("меркурий"), r, false));
        EXPECT_EQ(r.fileNames, std::vector<std::string>{c.name});
    }
}

TEST(BookpackIndex, BadArguments) {
    TempDir dir;
    EXPECT_EQ(bookpack({"index"}), 2);
    EXPECT_EQ(bookpack({"index", dir.path().string()}), 2);
    EXPECT_EQ(bookpack({"index", (dir.path() / "absent").string(), dir.path().string()}), 1);
    // The output folder existed in the failing run, so the missing keywords.idx shows that nothing
    // was written before the pages folder was refused.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "keywords.idx"));
}

TEST(BookpackThesaurus, ListToIndexFoundByTheLookup) {
    CloseContainer();
    TempDir book;
    book.Write("run/tez/index.htm", "x");
    book.Write("run/tez/Sun.htm", "x");
    book.Write("list.txt", "# тезаурус\nТезаурус ~ tez\\index.htm\nСолнце ~ tez\\sun.htm#top\nЛуна ~ tez\\moon.htm\n");
    const std::string run = (book.path() / "run").string();
    ASSERT_EQ(bookpack({"thesaurus", (book.path() / "list.txt").string(), run}), 0);  // a missing page only warns
    ASSERT_TRUE(std::filesystem::exists(book.path() / "run" / "tezaurus.idx"));

    TMakeTesaurusFind f;
    f.SetIndexFolder(run);
    // The empty word gives the first entry's page. The #top anchor is kept in the target, and ЛУНА
    // is found although the list has another case and its page does not exist.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "tez\\index.htm"},
        {"солнце", "tez\\sun.htm#top"},
        {"ЛУНА", "tez\\moon.htm"},
    };
    for (const auto& [word, target] : cases) {
        std::string got;
        EXPECT_TRUE(f.FindTarget(W(word), got)) << word;
        EXPECT_EQ(got, target) << word;
    }
}

TEST(BookpackThesaurus, OutputFileOrFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sub/t.idx", "sub/t.idx"},             // named *.idx: the file itself
        {"sub/T.IDX", "sub/T.IDX"},
        {"new/run", "new/run/tezaurus.idx"},    // anything else: a folder, created
        {".", "tezaurus.idx"},
    };
    for (const auto& [out, written] : cases) {
        SCOPED_TRACE(out);
        TempDir dir;
        dir.Write("list.txt", "a~x.htm\n");
        ASSERT_EQ(bookpack({"thesaurus", (dir.path() / "list.txt").string(), (dir.path() / out).string()}), 0);
        // The list ended its line with LF and the index ends it with CR LF: the entries are
        // written anew, not copied byte for byte.
        EXPECT_EQ(dir.Read(written), "a~x.htm\r\n");
    }
}

TEST(BookpackThesaurus, FaultyListWritesNothing) {
    TempDir dir;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a line without separator", "a~x.htm\nbroken\n"},
        {"no entries", "# nothing\n\n"},
    };
    for (const auto& [name, list] : cases) {
        SCOPED_TRACE(name);
        // The first list starts with a valid entry, yet no index may appear: one broken line
        // rejects the whole list.
        dir.Write("list.txt", list);
        EXPECT_EQ(bookpack({"thesaurus", (dir.path() / "list.txt").string(), dir.path().string()}), 1);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "tezaurus.idx"));
    }
    EXPECT_EQ(bookpack({"thesaurus", (dir.path() / "absent.txt").string(), dir.path().string()}), 1);
    // A FIFO (nobody ever writes to it) or a folder in the list's place is refused at once.
    const std::filesystem::path fifo = dir.path() / "list.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(bookpack({"thesaurus", fifo.string(), dir.path().string()}), 1);
    EXPECT_EQ(bookpack({"thesaurus", dir.path().string(), dir.path().string()}), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tezaurus.idx"));
    EXPECT_EQ(bookpack({"thesaurus", "only-one"}), 2);
}

}  // namespace
}  // namespace eb
