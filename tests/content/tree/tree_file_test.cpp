// The contents-tree file: levels from leading tabs, the parent rule with its quirks, the fields,
// and files that are not what an author meant to write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/tree/TreeFile.h"

namespace eb {
namespace {

// "caption:level:parent" per entry.
std::vector<std::string> Shape(const std::vector<RTreeEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.caption + ":" + std::to_string(e.level) + ":" + std::to_string(e.parent));
    return out;
}

TEST(TreeFileTest, TheParentRuleAndItsQuirks) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> shape;
    };
    const std::vector<Case> cases = {
        {"levels one step at a time", {"a;A", "\tb;B", "\t\tc;C", "\td;D", "e;E"}, {"A:0:-1", "B:1:0", "C:2:1", "D:1:0", "E:0:-1"}},
        // Three tabs after a level-0 line: a child of that line, one level down only.
        {"deep tabs after a level-0 line", {"a;A", "\t\t\tb;B", "\t\t\tc;C", "\t\t\td;D", "\t\t\te;E"},
         // The next line compares its tabs with the level of the item before (not its tabs): the
         // deep lines nest one under another until their tab count is reached.
         {"A:0:-1", "B:1:0", "C:2:1", "D:3:2", "E:3:2"}},
        {"a level-1 line after a level-3 line", {"a;A", "\tb;B", "\t\tc;C", "\t\t\td;D", "\te;E"},
         {"A:0:-1", "B:1:0", "C:2:1", "D:3:2", "E:1:0"}},
        {"the nearest preceding ancestor", {"a;A", "b;B", "\tc;C", "\t\td;D", "\t\t\tx;X", "\t\te;E"},
         {"A:0:-1", "B:0:-1", "C:1:1", "D:2:2", "X:3:3", "E:2:2"}},
        {"a tabbed first line is at the top", {"\t\ta;A", "\t\tb;B", "c;C"}, {"A:0:-1", "B:1:0", "C:0:-1"}},
        {"empty lines are skipped", {"", "a;A", "", "", "\tb;B", ""}, {"A:0:-1", "B:1:0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shape(ParseTreeLines(c.lines)), c.shape);
    }
}

TEST(TreeFileTest, FieldsAreCutAtSemicolonsAndTrimmed) {
    const auto e = ParseTreeLines({"\t\t engine\\oil.htm \t; Oil change ;extra;more", "nocaption.htm", ";Only caption",
                                   "a.htm;", "\t \t", ";;"});
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].page, "engine\\oil.htm");
    EXPECT_EQ(e[0].caption, "Oil change");
    EXPECT_EQ(e[1].page, "nocaption.htm");
    EXPECT_EQ(e[1].caption, "");
    EXPECT_EQ(e[2].page, "");
    EXPECT_EQ(e[2].caption, "Only caption");
    EXPECT_EQ(e[3].caption, "");
    // A line of blanks is not empty: an entry with nothing in it.
    EXPECT_EQ(e[4].page, "");
    EXPECT_EQ(e[5].caption, "");
}

TEST(TreeFileTest, LinesEndAtCarriageReturnsOnly) {
    // Line feeds are dropped: a file without carriage returns is one line.
    TMemoryStream lf(std::string("a.htm;A\n\tb.htm;B\nc.htm;C\n"));
    const auto one = ReadTreeStream(lf);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].page, "a.htm");
    EXPECT_EQ(one[0].caption, "A\tb.htm");
    TMemoryStream crlf(std::string("a.htm;A\r\n\tb.htm;B\r\n\r\nc.htm;C"));
    EXPECT_EQ(Shape(ReadTreeStream(crlf)), (std::vector<std::string>{"A:0:-1", "B:1:0", "C:0:-1"}));
    TMemoryStream empty;
    EXPECT_TRUE(ReadTreeStream(empty).empty());
}

TEST(TreeFileTest, AHundredThousandLinesOfClimbingAndFallingLevelsParseInOnePass) {
    // Under one top entry: many siblings, then alternately a deeper line and one back to level 1.
    // Each step back finds its ancestor at once (a walk back over the siblings would take hours).
    std::vector<std::string> lines = {"top.htm;Top"};
    for (int i = 0; i < 50000; ++i) lines.push_back("\tp" + std::to_string(i) + ".htm;S");
    for (int i = 0; i < 50000; ++i) lines.push_back(i % 2 ? "\tq.htm;Q" : "\t\t\t\t\t\t\t\t\t\tr.htm;R");
    const auto e = ParseTreeLines(lines);
    ASSERT_EQ(e.size(), 100001u);
    EXPECT_EQ(e[50000].level, 1);
    EXPECT_EQ(e[50001].level, 2);  // child of the sibling before it
    EXPECT_EQ(e[50001].parent, 50000);
    EXPECT_EQ(e[50002].level, 1);
    EXPECT_EQ(e[50002].parent, 0);
    EXPECT_EQ(e.back().parent, 0);
}

}  // namespace
}  // namespace eb
