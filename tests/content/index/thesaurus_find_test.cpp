// TMakeTesaurusFind: the thesaurus lookup over tezaurus.idx.
#include <gtest/gtest.h>

#include "content/index/MakeTesaurusFindUsingIndex.h"
#include "index_test_util.h"
#include "store/container.h"

namespace eb {
namespace {

using test::CrLfLines;
using test::MessageRecorder;
using test::TempDir;
using test::U;
using test::W;

// One row of the lookup table. The lines are written out as the index, the word is looked up in
// it, and the target is the exact path expected. A null target means that the lookup must return
// false and leave the caller's string alone.
struct ThesaurusCase {
    const char* name;
    std::vector<std::string> lines;  // UTF-8, joined with CR LF, the last one unended
    const char* word;                // UTF-8
    const char* target;              // nullptr: not found
};

TEST(ThesaurusFind, LookupTable) {
    // The order counts: "солн" stands before "солнце", so a search that stops at the first match
    // answers "солнце" with sun.htm and never reaches sun2.htm.
    const std::vector<std::string> book = {
        "начало~tez\\start.htm",
        "солн~tez\\sun.htm#top",
        "солнце~tez\\sun2.htm",
        "  Луна  ~  tez\\moon.htm  ",
        "~tez\\orphan.htm",
        "пусто~",
        "пусто2~   ",
        "просто строка",
        "МАРС~tez\\mars.htm#a",
    };
    // A key matches when the word contains it, whatever the case, and not the other way round:
    // "СОЛНЕЧНЫЙ" contains "солн", while "сол" finds nothing although a key begins with it. The
    // empty word is a case of its own and takes the first line that has both a key and a target.
    const std::vector<ThesaurusCase> cases = {
        {"empty word gives the start page", book, "", "tez\\start.htm"},
        {"the start entry answers its own key", book, "НАЧАЛО", "tez\\start.htm"},
        {"first match wins over an exact later key", book, "солнце", "tez\\sun.htm#top"},
        {"a key inside a longer word, other case", book, "СОЛНЕЧНЫЙ", "tez\\sun.htm#top"},
        {"key and target trimmed", book, "луна", "tez\\moon.htm"},
        {"word contains the key", book, "лунатик", "tez\\moon.htm"},
        {"upper-case key, last line without line end", book, "марсианин", "tez\\mars.htm#a"},
        {"a line without key is no entry", book, "orphan", nullptr},
        {"a line without target is no entry", book, "пусто", nullptr},
        {"blank target is no entry", book, "пусто2", nullptr},
        {"a line without separator is no entry", book, "просто строка", nullptr},
        {"a word that holds no key", book, "юпитер", nullptr},
        {"a key longer than the word", book, "сол", nullptr},
        {"empty word skips lines without both pieces", {"просто", "~x.htm", "a~", "b~first.htm", "c~second.htm"}, "",
         "first.htm"},
        {"empty word, no entry at all", {"просто", "~~", ""}, "", nullptr},
        {"more pieces: the second is the target", {"a~b.htm~c.htm"}, "a", "b.htm"},
        {"empty file", {}, "", nullptr},
    };
    CloseContainer();
    MessageRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("tezaurus.idx", CrLfLines(W(c.lines), false));
        TMakeTesaurusFind f;
        f.SetIndexFolder(dir.folder());
        // A marker value, to show that a failed lookup does not touch its output argument.
        std::string target = "unchanged";
        bool found = f.FindTarget(W(c.word), target);
        EXPECT_EQ(found, c.target != nullptr);
        if (c.target) EXPECT_EQ(U(target), c.target);
        else EXPECT_EQ(target, "unchanged");
    }
    // Checked once after the loop, so it covers the found and the failed lookups alike.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ThesaurusFind, NoIndexFileIsFalseWithoutBox) {
    CloseContainer();
    TempDir dir;
    MessageRecorder boxes;
    TMakeTesaurusFind f;
    f.SetIndexFolder(dir.folder());
    std::string target;
    EXPECT_FALSE(f.FindTarget("", target));
    EXPECT_FALSE(f.FindTarget(W("солнце"), target));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ThesaurusFind, FolderWithoutTrailingSeparator) {
    CloseContainer();
    TempDir dir;
    dir.Write("tezaurus.idx", "a~x.htm\r\n");
    TMakeTesaurusFind f;
    f.SetIndexFolder(dir.path().string());
    // The folder is handed back just as it was given; the missing separator matters only when the
    // index path is built.
    EXPECT_EQ(f.IndexFolder(), dir.path().string());
    std::string target;
    EXPECT_TRUE(f.FindTarget("A", target));
    EXPECT_EQ(target, "x.htm");
}

}  // namespace
}  // namespace eb
