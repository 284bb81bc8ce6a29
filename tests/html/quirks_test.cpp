// Old pages laid out as the browsers of their day laid them out (quirks mode): tiny pages, each
// showing one quirk by geometry or by pixels.
#include <gtest/gtest.h>

#include <QFontInfo>

#include "html/htmlengine.h"
#include "html_test_util.h"
#include "picture_bytes.h"

namespace eb::html {
namespace {

using test::HasColor;
using test::Render;

// The pane's own defaults: Arial 8 pt (11 px).
inline TViewSettings Pane() {
    TViewSettings s;
    s.DefFontSize = 8;
    return s;
}

int Px(const test::Rendered& r, const char* word) {
    const TTextRun* run = r.Run(word);
    return run ? run->font.pixelSize() : -1;
}

TEST(QuirksTables, TablesStartTheirTextAfresh) {
    // The common sheet of old Russian pages: sizes compound down to 5 px unless the table resets.
    auto r = Render("<style>body {font-size: 70%} td {font-size: 80%}</style>"
                    "<body>body<center><strong>bold<i>it<table width=400 id=t><tr><td id=c>cell</td></tr></table></i></strong></center>",
                    600, Pane());
    ASSERT_TRUE(r.Run("cell") && r.Run("body"));
    EXPECT_EQ(Px(r, "body"), 8);  // 7.7 rounded, not cut to 7
    EXPECT_EQ(Px(r, "cell"), 9);  // 80% of the 11 px a table starts from
    const QFont cell = r.Run("cell")->font;
    EXPECT_LT(cell.weight(), QFont::DemiBold);  // the unclosed <strong> stays outside
    EXPECT_FALSE(cell.italic());
    EXPECT_NEAR(r.Run("cell")->rect.left(), r.Rect("#c").left() + 1, 2);  // left, not centred by <center>
    EXPECT_NEAR(r.Rect("#t").center().x(), 300, 3);                       // the table itself is centred
}

TEST(QuirksTables, CentringReachesTablesThroughWrappers) {
    for (const char* page : {"<center><font size=2><table id=t width=200><tr><td>x</td></tr></table></font></center>",
                             "<center><form><table id=t width=200><tr><td>x</td></tr></table></form></center>",
                             "<div align=center><b><table id=t width=200><tr><td>x</td></tr></table></b></div>",
                             "<table width=600><tr><td align=center><font><table id=t width=200><tr><td>x</td></tr></table></font></td></tr></table>"}) {
        auto r = Render(page, 616);
        EXPECT_NEAR(r.Rect("#t").center().x(), 308, 4) << page;
    }
    // A table nested in a cell of a centred table is not centred by the outer <center>.
    auto r = Render("<center><table width=400><tr><td><table id=t width=100><tr><td>x</td></tr></table></td></tr></table></center>", 616);
    EXPECT_LT(r.Rect("#t").left(), 120);
}

TEST(QuirksSpace, DefaultMarginsGoAtTheEdgesOfBodyAndCells) {
    struct Case {
        const char* page;
        const char* word;
        int top;
    };
    const Case cases[] = {
        {"<body><p>first</p>", "first", 8},
        {"<body><h2>head</h2>", "head", 8},
        {"<body><P><H2>soup</H2>", "soup", 8},  // the empty paragraph before the heading takes nothing
        {"<body><div><ul><li>item</ul></div>", "item", 8},
        {"<body style='margin:0'><table cellspacing=0 cellpadding=0><tr><td><p>cell</p></td></tr></table>", "cell", 0},
    };
    for (const Case& c : cases) {
        auto r = Render(c.page, 600, Pane());
        ASSERT_TRUE(r.Run(c.word)) << c.page;
        EXPECT_EQ(r.Run(c.word)->rect.top(), c.top) << c.page;
    }
    // Nor at the bottom of a cell: the cell is as tall as its text.
    auto cell = Render("<table cellspacing=0 cellpadding=0><tr><td id=c><p>a</p><p>b</p></td></tr></table>", 600, Pane());
    ASSERT_TRUE(cell.Run("a") && cell.Run("b"));
    EXPECT_EQ(cell.Rect("#c").bottom() + 1, cell.Run("b")->rect.bottom() + 1);
    // A margin the page sets itself stays (collapsed with the body's).
    auto own = Render("<style>p {margin-top: 30px}</style><body><p>own</p>", 600, Pane());
    ASSERT_TRUE(own.Run("own"));
    EXPECT_EQ(own.Run("own")->rect.top(), 30);
}

TEST(QuirksSpace, AFirstMarginCollapsedThroughWrappersCountsOnce) {
    for (const char* page : {"<!DOCTYPE html><body><p>T</p>", "<!DOCTYPE html><body><div><p>T</p></div>",
                             "<!DOCTYPE html><body><div><center><div><p>T</p></div></center></div>"}) {
        auto r = Render(page, 600, Pane());
        ASSERT_TRUE(r.Run("T")) << page;
        EXPECT_EQ(r.Run("T")->rect.top(), 11) << page;
    }
    // In quirks mode a wrapped default margin still goes at the top of a cell.
    auto cell = Render("<table cellspacing=0 cellpadding=0><tr><td><div><div><h3>T</h3></div></div></td></tr></table>", 600, Pane());
    ASSERT_TRUE(cell.Run("T"));
    EXPECT_EQ(cell.Run("T")->rect.top(), 8);
}

TEST(QuirksSpace, EmptyParagraphsOfTagSoupCollapse) {
    // "<P>" before a heading and a stray "</p>" leave empty paragraphs: no room of their own.
    auto clean = Render("<body>top<h2>head</h2>end", 600, Pane());
    auto soup = Render("<body>top<p><h2>head</h2></p>end", 600, Pane());
    ASSERT_TRUE(clean.Run("head") && soup.Run("head") && clean.Run("end") && soup.Run("end"));
    EXPECT_EQ(soup.Run("head")->rect.top(), clean.Run("head")->rect.top());
    EXPECT_EQ(soup.Run("end")->rect.top(), clean.Run("end")->rect.top());
    // Between lines of text an empty paragraph still parts them by one gap, not two.
    auto lines = Render("<body>one<p></p>two", 600, Pane());
    auto para = Render("<body>one<p>two</p>", 600, Pane());
    ASSERT_TRUE(lines.Run("two") && para.Run("two"));
    EXPECT_EQ(lines.Run("two")->rect.top(), para.Run("two")->rect.top());
}

TEST(QuirksRules, RulesAreThinGreyInsetLinesWithTheirAttributes) {
    auto r = Render("<body style='margin:0'><hr id=plain><hr id=wide size=6 width=50% align=left>"
                    "<hr id=flat noshade size=4 width=100><hr id=red color=red size=3>",
                    400, Pane());
    const QRect plain = r.Rect("#plain");
    EXPECT_EQ(plain.height(), 2);
    EXPECT_EQ(plain.width(), 400);
    const QColor top = r.At(200, plain.top()), bottom = r.At(200, plain.bottom());
    EXPECT_TRUE(top.red() > 40 && top.red() < 200) << top.name().toStdString();  // grey, not black
    EXPECT_GT(bottom.red(), top.red());                                          // inset: lit from below
    const QRect wide = r.Rect("#wide");
    EXPECT_EQ(wide.height(), 6);
    EXPECT_NEAR(wide.width(), 201, 1);  // half the width, its frame outside
    EXPECT_EQ(wide.left(), 0);
    const QRect flat = r.Rect("#flat");
    EXPECT_EQ(flat.height(), 4);
    EXPECT_EQ(flat.width(), 100);
    EXPECT_NEAR(flat.center().x(), 200, 2);
    EXPECT_TRUE(HasColor(r.image, r.Rect("#red"), Qt::red));
    // The margins of a rule collapse with those of the paragraphs around it.
    auto gap = Render("<body style='margin:0'><p>a</p><hr><p>b</p>", 400, Pane());
    ASSERT_TRUE(gap.Run("a") && gap.Run("b"));
    EXPECT_EQ(gap.Run("b")->rect.top() - gap.Run("a")->rect.bottom() - 1, 11 + 2 + 11);
}

TEST(QuirksFonts, LegacySizesAndSmallAndBig) {
    auto r = Render("<font size=1>one</font> <font size=-2>minus</font> <font size=2>two</font> <font size=4>four</font>"
                    " <font size=7>seven</font> <small>small</small> <big>big</big> <small><small>tiny</small></small>",
                    600, Pane());
    EXPECT_EQ(Px(r, "one"), 9);
    EXPECT_EQ(Px(r, "minus"), 9);
    EXPECT_EQ(Px(r, "two"), 9);
    EXPECT_EQ(Px(r, "four"), 13);
    EXPECT_EQ(Px(r, "seven"), 34);
    EXPECT_EQ(Px(r, "small"), 9);
    EXPECT_EQ(Px(r, "big"), 13);
    EXPECT_EQ(Px(r, "tiny"), 8);  // 11 / 1.2 / 1.2, compounded unrounded
}

}  // namespace
}  // namespace eb::html

namespace eb::html {
namespace {

}  // namespace
}  // namespace eb::html

namespace eb::html {
namespace {

TEST(QuirksMode, ChosenByTheDoctypeAsBrowsersChooseIt) {
    struct Case {
        const char* page;
        bool quirks;
    };
    const Case cases[] = {
        {"<html><body>x", true},
        {"<!-- old --><HTML>", true},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", true},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" \"http://www.w3.org/TR/REC-html40/loose.dtd\">", true},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", true},
        {"\xEF\xBB\xBF<!doctype html public '-//W3C//DTD HTML 4.01 Transitional//EN' 'http://www.w3.org/TR/html4/loose.dtd'>", false},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"x.dtd\">", false},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">", false},
        {"<!DOCTYPE html>", false},
        {"<!DOCTYPE svg>", true},
    };
    for (const Case& c : cases) EXPECT_EQ(QuirksMode(c.page), c.quirks) << c.page;
    // A page with a modern doctype keeps the standard layout: tables inherit, margins stay.
    auto r = test::Render("<!DOCTYPE html><style>body {font-size: 70%} td {font-size: 80%}</style>"
                          "<body><table><tr><td>cell</td></tr></table>",
                          600, Pane());
    ASSERT_TRUE(r.Run("cell"));
    EXPECT_EQ(r.Run("cell")->font.pixelSize(), 6);  // 80% of 70% of 11, rounded
    auto first = test::Render("<!DOCTYPE html><body><h1>first</h1>", 600, Pane());
    ASSERT_TRUE(first.Run("first"));
    EXPECT_EQ(first.Run("first")->rect.top(), 15);  // .67em of 22 px
}

}  // namespace
}  // namespace eb::html

namespace eb::html {
namespace {

// Pictures of these sizes in memory, named "wxh.png" beside the page.
test::Rendered WithPictures(const std::string& page, int width, std::initializer_list<std::pair<int, int>> sizes, bool pane = true) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    for (auto [w, h] : sizes)
        (*files)["d:\\run\\" + std::to_string(w) + "x" + std::to_string(h) + ".png"] = testsupport::SolidPicture("PNG", Qt::red, w, h);
    return test::Render(page, width, pane ? Pane() : TViewSettings{}, test::MemorySource(files));
}

TEST(QuirksFloats, ARightPictureThatDoesNotFitBesideTheLineGoesBelowIt) {
    // 300 px of picture on the line leave no room for a 400 px float: it goes below the line,
    // and the line keeps its picture and its text where they were.
    auto r = WithPictures("<body style='margin:0'><p style='margin:0'><img id=a src=300x40.png> <img id=f src=400x30.png align=right>after</p>",
                          600, {{300, 40}, {400, 30}});
    const QRect a = r.Rect("#a"), f = r.Rect("#f");
    ASSERT_TRUE(r.Run("after"));
    EXPECT_EQ(a.top(), 0);
    EXPECT_GT(r.Run("after")->rect.left(), a.right());
    EXPECT_LT(r.Run("after")->rect.top(), a.bottom());
    EXPECT_GE(f.top(), a.bottom());
    EXPECT_EQ(f.right(), 599);
    // Where it fits, it stays on the line, at its right end.
    auto fits = WithPictures("<body style='margin:0'><p style='margin:0'><img id=a src=40x40.png> words <img id=f src=60x30.png align=right> more</p>",
                             600, {{40, 40}, {60, 30}});
    EXPECT_EQ(fits.Rect("#f").top(), 0);
    EXPECT_EQ(fits.Rect("#f").right(), 599);
    EXPECT_EQ(fits.Rect("#a").top(), 0);
    // A float at the end of a paragraph goes below its last line too.
    auto last = WithPictures("<body style='margin:0'><p style='margin:0' id=p><img id=a src=300x40.png><img id=f src=400x30.png align=right></p>",
                             600, {{300, 40}, {400, 30}});
    EXPECT_EQ(last.Rect("#a").top(), 0);
    EXPECT_GE(last.Rect("#f").top(), last.Rect("#a").bottom());
    auto link = WithPictures("<body style='margin:0'><p style='margin:0'><img id=a src=300x40.png><img id=f src=400x30.png align=right><a href=x>end</a></p>",
                             600, {{300, 40}, {400, 30}});
    EXPECT_EQ(link.Rect("#a").top(), 0);
    EXPECT_GE(link.Rect("#f").top(), link.Rect("#a").bottom());
    // A break after a picture and a float ends that line only: no empty line follows.
    auto br = WithPictures("<body style='margin:0'><div><img id=a src=100x80.png><img src=200x30.png align=right><br>two</div>", 600,
                           {{100, 80}, {200, 30}});
    ASSERT_TRUE(br.Run("two"));
    EXPECT_LT(br.Run("two")->rect.top(), br.Rect("#a").bottom() + 8);
}

TEST(QuirksLines, ALineOfSmallTextOrPicturesIsNotHeldToTheBlocksLineHeight) {
    auto r = WithPictures("<body style='font-size:20px;margin:0'>"
                          "<div id=small><font size=1>small</font></div>"
                          "<div id=edges>\n<font size=1>small with white space around</font>\n</div>"
                          "<div id=pic><img src=40x40.png></div>"
                          "<div id=mixed>big <font size=1>small</font></div>"
                          "<div id=spaced><font size=1>a</font> <font size=1>b</font></div>",
                          600, {{40, 40}});
    EXPECT_LE(r.Rect("#small").height(), 12);
    EXPECT_LE(r.Rect("#edges").height(), 12);
    EXPECT_EQ(r.Rect("#pic").height(), 40);     // no room below the picture for the block's descenders
    EXPECT_GE(r.Rect("#mixed").height(), 22);   // text of the block itself brings its line height back
    EXPECT_GE(r.Rect("#spaced").height(), 22);  // so does a space of its own between the small words
    // A picture in a cell sits on the line's baseline, not in the middle of the cell's text.
    auto cell = WithPictures("<table><tr><td><img id=i src=40x40.png> cell</td></tr></table>", 600, {{40, 40}});
    ASSERT_TRUE(cell.Run("cell"));
    const QRect text = cell.Run("cell")->rect;
    EXPECT_GT(cell.Rect("#i").bottom(), text.center().y());
    EXPECT_LE(cell.Rect("#i").bottom(), text.bottom());
    // Pages with a modern doctype keep the strut.
    auto standard = WithPictures("<!DOCTYPE html><body style='font-size:20px;margin:0'><div id=small><font size=1>small</font></div>"
                                 "<div id=pic><img src=40x40.png></div>",
                                 600, {{40, 40}});
    EXPECT_GE(standard.Rect("#small").height(), 22);
    EXPECT_GT(standard.Rect("#pic").height(), 40);
}

TEST(QuirksLines, NumberedListsKeepTheirNumbers) {
    // The markers of the first and second items differ ("1." and "2."), whatever the layer wraps.
    auto r = test::Render("<body style='margin:0'><ol style='margin:0'><li id=a>one<li id=b>two</ol>", 400, Pane());
    const QRect a = r.Rect("#a"), b = r.Rect("#b");
    ASSERT_GT(a.left(), 20);
    const QImage first = r.image.copy(0, a.top(), a.left(), a.height());
    const QImage second = r.image.copy(0, b.top(), b.left(), a.height());
    EXPECT_TRUE(HasColor(first, first.rect(), Qt::black, 200));
    EXPECT_NE(first, second);
}

TEST(QuirksPre, ANewlineAfterAStartTagInsidePreIsALine) {
    // Browsers drop only the newline right after <pre>; one after <pre><b> begins an empty line.
    auto r = test::Render("<body style='margin:0'><pre id=p style='margin:0'><b>\nbold</b>\nnext</pre>"
                          "<pre id=q style='margin:0'>\nplain</pre><pre id=t style='margin:0'>\n\ntwo</pre>",
                          600, Pane());
    ASSERT_TRUE(r.Run("bold") && r.Run("next") && r.Run("plain") && r.Run("two"));
    const int line = r.Run("next")->rect.top() - r.Run("bold")->rect.top();
    EXPECT_GT(line, 8);
    EXPECT_EQ(r.Run("bold")->rect.top() - r.Rect("#p").top(), line);
    EXPECT_EQ(r.Run("plain")->rect.top(), r.Rect("#q").top());
    EXPECT_EQ(r.Run("two")->rect.top() - r.Rect("#t").top(), line);
}

// Widths of the cells #c0, #c1, ... of a rendered table.
std::vector<int> CellWidths(const test::Rendered& r, int n) {
    std::vector<int> w;
    for (int i = 0; i < n; ++i) w.push_back(r.Rect(("#c" + std::to_string(i)).c_str()).width());
    return w;
}

TEST(QuirksTables, ColumnsSplitTheTableAsBrowsersSplitIt) {
    // The widths browsers give (measured beside a current browser, Arial 11 px), each within a few
    // pixels: text widths differ by fractions of a pixel per letter.
    struct Case {
        const char* row;
        const char* width;
        std::vector<int> expected;
        int tolerance;
    };
    const Case cases[] = {
        // Room beyond every column's widest content goes by that content, not all to the last column.
        {"<td id=c0>a</td><td id=c1>bb</td><td id=c2>ccc</td>", "600", {105, 211, 284}, 9},
        {"<td id=c0>short</td><td id=c1>a longer cell with several words</td>", "600", {83, 517}, 4},
        // A fixed column keeps its width; the auto ones share the rest by their content.
        {"<td id=c0 width=100>fixed</td><td id=c1>auto a</td><td id=c2>auto bb more</td>", "600", {100, 160, 340}, 4},
        // A percentage column takes its share of the table.
        {"<td id=c0 width=30%>pct</td><td id=c1>auto</td><td id=c2>auto more words</td>", "600", {180, 87, 333}, 4},
        {"<td id=c0 width=20%>p</td><td id=c1 width=30%>q</td>", "600", {240, 360}, 1},
        // Fixed columns of a wider table grow by their widths, and a fixed width is not a minimum
        // for content wider than it.
        {"<td id=c0 width=100>x</td><td id=c1 width=200>y</td>", "600", {200, 400}, 1},
        {"<td id=c0 width=100>one two three four five six seven eight nine ten eleven twelve</td><td id=c1 width=100>b</td>", "400",
         {200, 200}, 1},
    };
    for (const Case& c : cases) {
        const std::string page = std::string("<body style='margin:0'><table cellspacing=0 cellpadding=0 width=") + c.width + "><tr>" + c.row +
                                 "</tr></table>";
        auto r = test::Render(page, 800, Pane());
        const std::vector<int> got = CellWidths(r, static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << c.row << " column " << i;
    }
    // An auto table whose text wants more than the room: the short column stays near its
    // narrowest, since the long one's widest content is far beyond the room.
    std::string words;
    for (int i = 0; i < 120; ++i) words += "word" + std::to_string(i) + " ";
    auto wide = test::Render("<body style='margin:0'><table cellspacing=0 cellpadding=0><tr><td id=c0>" + words +
                                 "</td><td id=c1>short text here and some</td></tr></table>",
                             800, Pane());
    EXPECT_NEAR(wide.Rect("#c1").width(), 41, 6);
    EXPECT_EQ(wide.Rect("#c0").width() + wide.Rect("#c1").width(), 800);
    // A percentage column widens an auto table until it gets its share.
    auto half = test::Render("<body style='margin:0'><table cellspacing=0 cellpadding=0><tr><td id=c0 width=50%>half</td><td id=c1>rest of it</td></tr></table>",
                             800, Pane());
    EXPECT_NEAR(half.Rect("#c0").width(), half.Rect("#c1").width(), 1);
    EXPECT_LT(half.Rect("#c0").width(), 60);
    // A spanning cell wider than its columns widens them by their own content.
    auto span = test::Render("<body style='margin:0'><table cellspacing=0 cellpadding=0 width=600><tr><td id=c0>one</td><td id=c1>two two</td></tr>"
                             "<tr><td colspan=2>a wide spanning heading cell</td></tr></table>",
                             800, Pane());
    EXPECT_NEAR(span.Rect("#c0").width(), 198, 6);
    // Borders, padding and spacing stay as the engine lays them out.
    auto framed = test::Render("<body style='margin:0'><table id=t border=1 cellspacing=2 cellpadding=3 width=600><tr><td id=c0>a</td><td id=c1>bb</td></tr></table>",
                               800, Pane());
    EXPECT_EQ(framed.Rect("#t").width(), 600);
    EXPECT_EQ(framed.Rect("#c1").left() - framed.Rect("#c0").right() - 1, 2);
    EXPECT_NEAR(framed.Rect("#c0").width(), 243, 3);  // the frames and padding count in the cells' content
    EXPECT_NEAR(framed.Rect("#c1").width(), 349, 3);
    // A cell's width is that of its content: its padding comes on top.
    auto padded = test::Render("<body style='margin:0'><table cellpadding=10 cellspacing=0 width=600><tr><td id=c0 width=100>x</td><td id=c1>yy</td>"
                               "<td id=c2 width=100>z</td></tr></table>",
                               800, Pane());
    EXPECT_EQ(CellWidths(padded, 3), (std::vector<int>{120, 360, 120}));
}

}  // namespace
}  // namespace eb::html
