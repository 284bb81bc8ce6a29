// How old pages' lines are set, as a current browser sets them at the pane's defaults (Arial 11 px,
// body margin 8 px, quirks mode): justified text, lines that must not break (<nobr>, one word run
// across elements), positioned boxes at their place in the flow, hidden borders of collapsed tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "html/htmlengine.h"
#include "html_test_util.h"

namespace eb::html {
namespace {

using test::Pane;
using test::Render;

// The lines of the runs within [left, right): top -> (leftmost, rightmost) edge of their words.
std::map<int, std::pair<int, int>> Lines(const test::Rendered& r, int top, int bottom) {
    std::map<int, std::pair<int, int>> lines;
    for (const TTextRun& run : r.doc->Runs()) {
        if (run.rect.top() < top || run.rect.top() >= bottom || run.text.trimmed().isEmpty()) continue;
        auto [it, fresh] = lines.try_emplace(run.rect.top(), run.rect.left(), run.rect.right() + 1);
        if (!fresh) it->second = {std::min(it->second.first, run.rect.left()), std::max(it->second.second, run.rect.right() + 1)};
    }
    return lines;
}

const char* const kLorem =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.";

TEST(PageLines, JustifiedLinesReachBothEdges) {
    // The browser: every line but the last ends at the block's right edge (308), from the body's
    // text-align as from the block's own; beside a float a line runs from the float (108).
    struct Case {
        std::string page;
        int left;
    };
    const std::string text = kLorem;
    const Case cases[] = {
        {"<body style='text-align:justify'><div id=b style='width:300px'>" + text + "</div>", 8},
        {"<body><p id=b style='width:300px;text-align:justify'>" + text + "</p>", 8},
        {"<body><div id=b align=justify style='width:300px'><div style='float:left;width:100px;height:60px'></div>" + text + "</div>",
         108},
    };
    for (const Case& c : cases) {
        auto r = Render(c.page, 600, Pane());
        const QRect b = r.Rect("#b");
        const auto lines = Lines(r, b.top(), b.bottom() + 1);
        ASSERT_GE(lines.size(), 3u) << c.page;
        int k = 0;
        for (const auto& [top, edges] : lines) {
            const bool last = ++k == static_cast<int>(lines.size());
            EXPECT_NEAR(edges.first, c.left, 1) << "line at " << top << " of " << c.page;
            if (last) EXPECT_LT(edges.second, 290) << "the last line stays flush left: " << c.page;
            else EXPECT_NEAR(edges.second, 308, 1) << "line at " << top << " of " << c.page;
        }
    }
    // Left-aligned text keeps its ragged edge.
    auto ragged = Render(std::string("<body><div id=b style='width:300px'>") + kLorem + "</div>", 600, Pane());
    const auto lines = Lines(ragged, 0, 1000);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.second.second < 300; }));
}

TEST(PageLines, NobrHoldsItsLineInCellsAndBlocks) {
    // The browser: the menu stays one line and widens its column (table 286 px, cell 217 px);
    // a <nobr> wider than its block runs past it, the text after it breaks as usual.
    auto r = Render(
        "<body><table id=t border=1 width=200><tr><td id=m><nobr>Home | About | Downloads | Documentation</nobr></td>"
        "<td>Lorem ipsum dolor sit amet consectetur</td></tr></table>"
        "<table><tr><td id=n width=60><nobr>A long menu entry here</nobr></td><td>x</td></tr></table>"
        "<div id=d style='width:100px'><nobr>no break in this line of text</nobr> then</div>",
        600, Pane());
    EXPECT_NEAR(r.Rect("#t").width(), 286, 4);
    EXPECT_NEAR(r.Rect("#m").width(), 217, 4);
    EXPECT_EQ(r.Run("Home")->rect.top(), r.Run("Documentation")->rect.top());
    EXPECT_NEAR(r.Rect("#n").width(), 117, 4);
    EXPECT_EQ(r.Run("A")->rect.top(), r.Run("here")->rect.top());
    EXPECT_EQ(r.Run("no")->rect.top(), r.Run("text")->rect.top());
    EXPECT_GT(r.Run("text")->rect.right(), r.Rect("#d").right());
    EXPECT_GT(r.Run("then")->rect.top(), r.Run("text")->rect.top());
    // white-space: nowrap on an inline element does the same.
    auto span = Render("<body><div style='width:100px'><span style='white-space:nowrap'>no break in this line</span> x</div>", 600,
                       Pane());
    EXPECT_EQ(span.Run("no")->rect.top(), span.Run("line")->rect.top());
}

TEST(PageLines, AWordRunningAcrossElementsDoesNotBreak) {
    // "`<b>cmd.gri</b>'," is one word to the browser: at 60 px it goes to the next line whole.
    struct Case {
        const char* page;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"<body><div style='width:60px'>called `<b>cmd.gri</b>', type</div>", "`", "',"},
        {"<body><div style='width:76px'>file called `<font color=\"#82140F\"><samp>cmd.gri</samp></font>', type</div>", "`", "',"},
        {"<body><div style='width:60px'>aaaa(<b>bbbb</b>)</div>", "aaaa(", ")"},
    };
    for (const Case& c : cases) {
        auto r = Render(c.page, 600, Pane());
        ASSERT_TRUE(r.Run(c.first) && r.Run(c.last)) << c.page;
        EXPECT_EQ(r.Run(c.first)->rect.top(), r.Run(c.last)->rect.top()) << c.page;
    }
    auto glued = Render(cases[0].page, 600, Pane());
    EXPECT_GT(glued.Run("`")->rect.top(), glued.Run("called")->rect.top());
    EXPECT_EQ(glued.Run("`")->rect.left(), glued.Run("called")->rect.left());
    // Where a space or a picture stands between, the line still breaks there; so it does
    // between the ideographs of one text.
    auto spaced = Render("<body><div style='width:40px'>aaaa <b>bbbb</b> cccc</div>", 600, Pane());
    EXPECT_GT(spaced.Run("bbbb")->rect.top(), spaced.Run("aaaa")->rect.top());
    auto picture = Render("<body><div style='width:60px'>aaaa<img width=40 height=10>bbbb</div>", 600, Pane());
    EXPECT_GT(picture.Run("bbbb")->rect.top(), picture.Run("aaaa")->rect.top());
    auto ideographs = Render("<body><div style='width:30px'>\u4e00\u4e01\u4e02\u4e03\u4e04\u4e05<b>\u4e06\u4e07</b></div>", 600, Pane());
    EXPECT_GT(ideographs.Run("\u4e07")->rect.top(), ideographs.Run("\u4e00")->rect.top());
}

TEST(PageLines, APositionedBoxWithoutOffsetsStaysAtItsPlace) {
    // The browser puts a box without left or top where it would stand in the flow: inside its
    // margin once (the engine added margin, border and padding twice).
    auto r = Render(
        "<body><div style='position:relative; width:300px; height:100px'><p>text</p>"
        "<div id=a style='position:absolute; margin:10px; padding:5px; border:2px solid'>absolute</div><p>more</p></div>"
        "<div id=b style='position:absolute; top:150px; margin-left:20px; padding:8px'>body abs</div>"
        "<div id=c style='position:absolute; left:30px; top:200px; margin:10px; padding:5px'>left</div>",
        600, Pane());
    EXPECT_EQ(r.Rect("#a").topLeft(), QPoint(18, 41));
    EXPECT_EQ(r.Rect("#b").topLeft(), QPoint(28, 150));
    EXPECT_EQ(r.Rect("#c").topLeft(), QPoint(40, 210));
}

TEST(PageLines, AHiddenBorderWinsInACollapsedTable) {
    // border=1 with "border-collapse: collapse; border: hidden": the browser draws the lines
    // between the cells only (table 17 x 29 px).
    auto r = Render(
        "<body><table id=t border=1 style='border-collapse:collapse; border:hidden'><tr><td id=e>e</td><td>f</td></tr>"
        "<tr><td>g</td><td id=h>h</td></tr></table>",
        300, Pane());
    const QRect t = r.Rect("#t");
    EXPECT_NEAR(t.width(), 17, 1);
    EXPECT_NEAR(t.height(), 29, 1);
    auto dark = [&](int x, int y) { return r.At(x, y).lightness() < 200; };
    const QRect e = r.Rect("#e");
    const int midY = e.top() + e.height() / 2;
    EXPECT_FALSE(dark(t.left(), midY)) << "no frame on the left";
    EXPECT_FALSE(dark(t.left() + 2, t.top())) << "nor on top";
    EXPECT_FALSE(dark(t.right(), r.Rect("#h").top() + 4)) << "nor on the right";
    bool inner = false;
    for (int x = e.right() - 1; x <= e.right() + 2; ++x) inner = inner || dark(x, midY);
    EXPECT_TRUE(inner) << "the line between the cells stays";
    // A hidden cell border takes its neighbour's with it.
    auto cell = Render(
        "<body><table border=1 cellspacing=0 style='border-collapse:collapse'><tr><td id=e style='border:hidden'>e</td>"
        "<td id=f>f</td></tr></table>",
        300, Pane());
    const QRect f = cell.Rect("#f");
    bool line = false;
    for (int x = f.left() - 1; x <= f.left() + 1; ++x) line = line || cell.At(x, f.top() + f.height() / 2).lightness() < 200;
    EXPECT_FALSE(line);
    // Separate borders are not touched: the cells of border=1 keep theirs.
    auto separate = Render("<body><table id=t border=1 style='border:hidden'><tr><td id=c>c</td></tr></table>", 300, Pane());
    const QRect c = separate.Rect("#c");
    EXPECT_TRUE(separate.At(c.left(), c.top() + c.height() / 2).lightness() < 200);
}

}  // namespace
}  // namespace eb::html
