// The engine on in-memory pages: attribute translation, style fixes, fonts, pictures, charsets.
#include <gtest/gtest.h>
#include "support/case_names.h"

#include <QFontInfo>

#include "html/htmlengine.h"
#include "html_test_util.h"
#include "picture_bytes.h"

namespace eb::html {
namespace {

using test::HasColor;
using test::MemorySource;
using test::Render;

// The tests run small pages through Render and judge the document by its boxes, its text runs with
// their fonts, and the colours in the drawn image. Pictures and style sheets come from an
// in-memory map of full paths to bytes, so src=p.png on a page in d:\run is looked up as
// d:\run\p.png. Tests that change something after the first drawing, such as the pointer's place,
// draw the document again into an image of their own, because the one from Render shows the
// earlier state. A few check helpers for charsets and page kinds, and the last compares clipped
// with full drawing band by band.
std::string Png(QColor c, int w = 20, int h = 10) { return testsupport::SolidPicture("PNG", c, w, h); }

TEST(EngineTables, CellBackgroundsAndCellpadding) {
    auto r = Render(
        "<table cellpadding=10 cellspacing=0 bgcolor=#ff0000><tr><td id=a bgcolor=#0000ff>cell</td><td id=b>other</td></tr></table>");
    const QRect a = r.Rect("#a"), b = r.Rect("#b");
    ASSERT_GT(a.width(), 20);
    // The sampled square lies 2 to 4 px inside the cell, within the 10 px padding, where no text
    // can cover the background.
    EXPECT_TRUE(HasColor(r.image, QRect(a.left() + 2, a.top() + 2, 3, 3), QColor(0, 0, 255)));
    EXPECT_TRUE(HasColor(r.image, QRect(b.left() + 2, b.top() + 2, 3, 3), QColor(255, 0, 0)));  // the table's own background
    const TTextRun* cell = r.Run("cell");
    ASSERT_NE(cell, nullptr);
    // Without a cell border the text starts exactly one padding from the cell's edge.
    EXPECT_EQ(cell->rect.left() - a.left(), 10);
    EXPECT_EQ(cell->rect.top() - a.top(), 10);
}

// One way for a cell's background picture to paint nothing; whatever the reason, the cell's own
// colour has to show.
struct CellPictureCase {
    const char* name;
    const char* background;  // the cell's background picture
    bool viewImages;
};

// The picture's bytes contain zeros, so the string is built with an explicit length; a plain C
// string would end at the first of them.
TEST(EngineTables, CellColourLiesUnderItsBackgroundPicture) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    // A one-pixel GIF whose only pixel is transparent.
    (*files)["d:\\run\\clear.gif"] = std::string(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00"
        "\x02\x02\x44\x01\x00;",
        43);
    const CellPictureCase cases[] = {
        {"missing picture", "missing.gif", true},
        {"transparent picture", "clear.gif", true},
        {"pictures not shown", "clear.gif", false},
    };
    for (const auto& c : cases) {
        TViewSettings s;
        s.ViewImages = c.viewImages;
        auto r = Render(std::string("<table cellpadding=10 cellspacing=0><tr><td id=a bgcolor=#ff0000 background=") + c.background +
                            ">cell</td></tr></table>",
                        300, s, MemorySource(files));
        const QRect a = r.Rect("#a");
        ASSERT_GT(a.width(), 20) << c.name;
        // Three pixels in is still padding, so the pixel shows only background.
        EXPECT_EQ(r.At(a.left() + 3, a.top() + 3), QColor(255, 0, 0)) << c.name;
    }
}

TEST(EngineTables, BorderAttributeDrawsCellFrames) {
    auto r = Render("<table border=3 cellspacing=4><tr><td id=a>x</td></tr></table>");
    auto table = r.El("table");
    EXPECT_EQ(table->border_left(), 3);
    // The border attribute's width goes to the table's frame alone; any width above zero gives
    // each cell a frame of 1 px.
    EXPECT_EQ(r.El("#a")->border_left(), 1);
    EXPECT_EQ(r.El("#a")->padding_left(), 1);  // the default cell padding
}

TEST(EngineFonts, FontFaceSizeAndColour) {
    auto r = Render("<p><font face=\"Courier New\" size=+2 color=#ff00ff>Mag</font> <font size=1>tiny</font> "
                    "<font size=7>huge</font> plain</p>");
    const TTextRun* mag = r.Run("Mag");
    const TTextRun* tiny = r.Run("tiny");
    const TTextRun* huge = r.Run("huge");
    const TTextRun* plain = r.Run("plain");
    ASSERT_TRUE(mag && tiny && huge && plain);
    // Plain text is HTML size 3, the base for relative sizes: +2 makes size 5, which is 24 px,
    // while sizes 1 and 7 are absolute and give 10 and 48 px.
    const int base = plain->font.pixelSize();
    EXPECT_EQ(base, 16);  // 12 pt at 96 dpi
    EXPECT_EQ(mag->font.pixelSize(), 24);
    EXPECT_EQ(tiny->font.pixelSize(), 10);
    EXPECT_EQ(huge->font.pixelSize(), 48);
    EXPECT_TRUE(QFontInfo(mag->font).fixedPitch());
    EXPECT_FALSE(QFontInfo(plain->font).fixedPitch());
    EXPECT_TRUE(HasColor(r.image, mag->rect, QColor(255, 0, 255)));
}

TEST(EngineFonts, BasefontSetsTheBaseOfRelativeSizes) {
    auto r = Render("<body><basefont size=5 face=\"Times New Roman\"><p>base <font size=-1>less</font></p></body>");
    ASSERT_TRUE(r.Run("base") && r.Run("less"));
    EXPECT_EQ(r.Run("base")->font.pixelSize(), 24);
    // The base is 5 here, so -1 leads to size 4; counted from the usual base of 3 it would be size
    // 2 and smaller than plain text.
    EXPECT_EQ(r.Run("less")->font.pixelSize(), 18);  // size 4
    // QFontInfo names the family really used, so equality means that the run already carries a
    // family found on the system and not just the requested name.
    EXPECT_EQ(r.Run("base")->font.family(), QFontInfo(r.Run("base")->font).family());
}

TEST(EngineFonts, DefaultsFollowTheSettingsAndMissingFacesFallBackByFamily) {
    TViewSettings s;
    s.DefFontName = "Courier New Cyr";  // not installed anywhere: a monospace face by its name
    s.DefFontSize = 9;
    s.DefFontColor = QColor(0, 128, 0);
    s.DefBackground = QColor(255, 255, 0);
    auto r = Render("<p>word</p>", 400, s);
    const TTextRun* w = r.Run("word");
    ASSERT_NE(w, nullptr);
    // 9 pt at 96 dpi is 9 * 96 / 72 = 12 px.
    EXPECT_EQ(w->font.pixelSize(), 12);
    EXPECT_TRUE(QFontInfo(w->font).fixedPitch());
    EXPECT_EQ(r.doc->Background(), QColor(255, 255, 0));
    EXPECT_TRUE(HasColor(r.image, w->rect, QColor(0, 128, 0)));
    // A pixel in the page's margin, clear of the text, shows that the background fills the page
    // and not only the paragraph.
    EXPECT_EQ(r.image.pixelColor(2, 2), QColor(255, 255, 0));
}

TEST(EngineFonts, AMissingCoreFaceKeepsItsLookBeforeTheNextFace) {
    // "courier, sans-serif" (an old manual's code style): the browser draws a typewriter face,
    // the engine went on to the sans-serif one where no face named Courier is installed.
    auto r = Render("<style>code {font-family: courier, sans-serif} i {font-family: times, sans-serif}</style>"
                    "<p><code>mono</code> <i>roman</i> <b style='font-family: nonesuch, serif'>named</b></p>");
    ASSERT_TRUE(r.Run("mono") && r.Run("roman") && r.Run("named"));
    EXPECT_TRUE(QFontInfo(r.Run("mono")->font).fixedPitch());
    EXPECT_FALSE(QFontInfo(r.Run("roman")->font).fixedPitch());
    // The bold word's unknown face falls through to serif. If "times" were skipped as well, the
    // italic word would end at sans-serif and the families would differ.
    EXPECT_EQ(r.Run("roman")->font.family(), r.Run("named")->font.family());  // a serif face either way
}

TEST(EngineBody, BodyAttributes) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    (*files)["d:\\run\\tile.png"] = Png(QColor(0, 200, 0), 8, 8);
    // The background colour is written without its #, as old pages do, and must still be read as a
    // colour.
    auto r = Render("<body bgcolor=00ff00 text=#0000ff link=#ff0000 topmargin=0 leftmargin=0><p style=\"margin:0\">text <a href=x.htm>go</a></p>"
                    "<div id=t style=\"height:30px\"></div></body>",
                    300, {}, MemorySource(files));
    EXPECT_EQ(r.doc->Background(), QColor(0, 255, 0));
    ASSERT_TRUE(r.Run("text") && r.Run("go"));
    // With both margins at 0 and the paragraph's own margin removed, the first word starts in the
    // page's corner.
    EXPECT_EQ(r.Run("text")->rect.left(), 0);
    EXPECT_EQ(r.Run("text")->rect.top(), 0);
    EXPECT_TRUE(HasColor(r.image, r.Run("text")->rect, QColor(0, 0, 255)));
    EXPECT_TRUE(HasColor(r.image, r.Run("go")->rect, QColor(255, 0, 0)));

    auto tiled = Render("<body background=\"tile.png\"><p>x</p></body>", 300, {}, MemorySource(files));
    // The tile is 8 px wide, so column 150 is green only if the picture repeats across the page.
    EXPECT_EQ(tiled.image.pixelColor(150, 5), QColor(0, 200, 0));
}

TEST(EngineLinks, HotSpotAndVisitedColours) {
    TViewSettings s;
    s.DefHotSpotColor = QColor(0, 0, 255);
    s.DefVisitedColor = QColor(255, 0, 0);
    THtmlDocument doc(s, MemorySource(std::make_shared<std::map<std::string, std::string>>()));
    // The callback is asked with the resolved address, not with the href as written: seen.htm on a
    // page in d:\run arrives as d:\run\seen.htm.
    doc.isVisited = [](const std::string& e) { return e == "d:\\run\\seen.htm"; };
    doc.Load("<p><a href=new.htm>fresh</a> <a href=seen.htm>old</a></p>", "d:\\run\\page.htm");
    doc.Render(400);
    QImage img(400, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    doc.Draw(&p, QRect(0, 0, 400, 100), {});
    // The painter is ended before the image is read, so that all drawing has reached it.
    p.end();
    const TTextRun *fresh = nullptr, *old = nullptr;
    for (auto& run : doc.Runs()) {
        if (run.text == "fresh") fresh = &run;
        if (run.text == "old") old = &run;
    }
    ASSERT_TRUE(fresh && old);
    EXPECT_TRUE(HasColor(img, fresh->rect, QColor(0, 0, 255), 10));
    EXPECT_FALSE(HasColor(img, fresh->rect, QColor(255, 0, 0), 10));
    EXPECT_TRUE(HasColor(img, old->rect, QColor(255, 0, 0), 10));
}

TEST(EngineLinks, OverLinkColourUnderThePointer) {
    TViewSettings s;
    s.DefHotSpotColor = QColor(0, 0, 255);
    s.DefOverLinkColor = QColor(255, 0, 0);
    // Both settings are tried on the same page: with the option off, the link under the pointer
    // must keep its ordinary colour.
    for (bool active : {true, false}) {
        s.OverLinksActive = active;
        auto r = Render("<p><a href=x.htm>over</a> <a href=y.htm>away</a></p>", 400, s);
        const TTextRun* over = r.Run("over");
        ASSERT_NE(over, nullptr);
        // The pointer goes to the middle of the first link's text. The second link is the control
        // and must stay blue in both rounds.
        r.doc->MouseMove(over->rect.center().x(), over->rect.center().y());
        QImage img(400, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        r.doc->Draw(&p, QRect(0, 0, 400, 100), {});
        p.end();
        EXPECT_EQ(HasColor(img, over->rect, QColor(255, 0, 0), 10), active);
        EXPECT_FALSE(HasColor(img, r.Run("away")->rect, QColor(255, 0, 0), 10));
        EXPECT_TRUE(HasColor(img, r.Run("away")->rect, QColor(0, 0, 255), 10));
    }
}

TEST(EngineStyles, CommentWrappedStyleBlockKeepsItsFirstRule) {
    // The comment opener stands directly before the h1 selector, so the first rule is the one that
    // could be lost with it; the p rule shows that the rest of the sheet is read too.
    auto r = Render("<html><head><style><!--\nh1 { color: #00ff00 }\np { color: #ff0000 }\n--></style></head>"
                    "<body><h1>Head</h1><p>para</p></body></html>");
    ASSERT_TRUE(r.Run("Head") && r.Run("para"));
    EXPECT_TRUE(HasColor(r.image, r.Run("Head")->rect, QColor(0, 255, 0)));
    EXPECT_TRUE(HasColor(r.image, r.Run("para")->rect, QColor(255, 0, 0)));
}

TEST(EngineStyles, ScreenMediaRulesApply) {
    // The print rule comes last and would win by order if its medium were not taken into account.
    auto r = Render("<style>@media screen { p { color: #ff0000 } } @media print { p { color: #0000ff } }</style><p>media</p>");
    ASSERT_TRUE(r.Run("media"));
    EXPECT_TRUE(HasColor(r.image, r.Run("media")->rect, QColor(255, 0, 0)));
    EXPECT_FALSE(HasColor(r.image, r.Run("media")->rect, QColor(0, 0, 255)));
}

TEST(EngineStyles, AuthorSheetsBeatAttributes) {
    // Both the class rule and the bgcolor attribute colour the cell. Attributes rank below the
    // author's sheets, so green must win over blue.
    auto r = Render("<style>td.x { background-color: #00ff00 }</style><table><tr><td id=a class=x bgcolor=#0000ff>cell</td></tr></table>");
    const QRect a = r.Rect("#a");
    EXPECT_TRUE(HasColor(r.image, QRect(a.left() + 1, a.top() + 1, 2, 2), QColor(0, 255, 0)));
}

// Hovering works the styles out anew, and whatever came from attributes, such as colour and
// padding, has to survive that.
TEST(EngineStyles, HoverKeepsAttributeStyles) {
    auto r = Render("<style>td:hover { color: #ff0000 }</style><table cellpadding=6><tr><td id=a bgcolor=#0000ff>"
                    "<font color=#00ff00>hover</font></td></tr></table>");
    const QRect a = r.Rect("#a");
    // Taken before the pointer moves, to be compared with the padding after the styles have
    // changed.
    const int padBefore = r.El("#a")->padding_left();
    r.doc->MouseMove(a.center().x(), a.center().y());
    // Laid out again first, so that the drawing below uses the hover styles.
    r.doc->Render(600);
    QImage img(600, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    r.doc->Draw(&p, QRect(0, 0, 600, 200), {});
    p.end();
    EXPECT_TRUE(HasColor(img, QRect(a.left() + 1, a.top() + 1, 2, 2), QColor(0, 0, 255)));
    EXPECT_EQ(r.El("#a")->padding_left(), padBefore);
    ASSERT_NE(r.Run("hover"), nullptr);
    // The font element's own colour beats the red its cell takes on hover, because an inherited
    // value yields to one set on the element itself.
    EXPECT_TRUE(HasColor(img, r.Run("hover")->rect, QColor(0, 255, 0)));
}

// One attribute on a page, the element it sits on, and the CSS property with the exact text it has
// to become.
struct AttrCase {
    const char* name;
    const char* page;
    const char* selector;
    const char* property;
    const char* expected;
};

class AttributeStyleTest : public ::testing::TestWithParam<AttrCase> {};

TEST_P(AttributeStyleTest, TranslatesToStyle) {
    const AttrCase& c = GetParam();
    auto r = Render(c.page);
    auto el = r.El(c.selector);
    ASSERT_TRUE(el) << c.name;
    // The second argument turns inheritance off, so the value must have been set on this very
    // element and not on a parent.
    const char* v = el->get_style_property(c.property, false);
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_STREQ(v, c.expected) << c.name;
}

// Values are matched in any case and come out in CSS spelling, so SQUARE becomes square. The type
// of a numbered list is the exception: there A and i differ by case, as upper-alpha and
// lower-roman. GoogleTest accepts only letters, digits and underscores in test names, so CaseName
// makes one from the free text and the index.
INSTANTIATE_TEST_SUITE_P(
    Attributes, AttributeStyleTest,
    ::testing::Values(AttrCase{"upper-case align", "<p ALIGN=CENTER>x</p>", "p", "text-align", "center"},
                      AttrCase{"cell valign", "<table><tr><td VALIGN=Top>x</td></tr></table>", "td", "vertical-align", "top"},
                      AttrCase{"cell nowrap", "<table><tr><td nowrap>x</td></tr></table>", "td", "white-space", "nowrap"},
                      AttrCase{"cell height", "<table><tr><td height=40>x</td></tr></table>", "td", "height", "40px"},
                      AttrCase{"ol type", "<ol type=A><li>x</li></ol>", "ol", "list-style-type", "upper-alpha"},
                      AttrCase{"ol roman", "<ol type=i><li>x</li></ol>", "ol", "list-style-type", "lower-roman"},
                      AttrCase{"ul type any case", "<ul type=SQUARE><li>x</li></ul>", "ul", "list-style-type", "square"},
                      AttrCase{"br clear", "<p>a<br clear=ALL>b</p>", "br", "clear", "both"},
                      AttrCase{"img hspace", "<img hspace=7>", "img", "margin-left", "7px"},
                      AttrCase{"img vspace", "<img vspace=3>", "img", "margin-top", "3px"},
                      AttrCase{"img border", "<img border=2>", "img", "border-left-width", "2px"},
                      AttrCase{"hr width", "<hr width=50%>", "hr", "width", "50%"},
                      AttrCase{"hr noshade", "<hr size=6 noshade>", "hr", "height", "6px"},
                      AttrCase{"table center", "<table align=center><tr><td>x</td></tr></table>", "table", "margin-left", "auto"}),
    [](const ::testing::TestParamInfo<AttrCase>& i) { return testsupport::CaseName(i.param.name, i.index); });

TEST(EngineTables, CellspacingSetsTheGapBetweenCells) {
    for (int spacing : {0, 7}) {
        auto r = Render("<table cellspacing=" + std::to_string(spacing) + "><tr><td id=a>x</td><td id=b>y</td></tr></table>");
        // QRect::right() is the last pixel inside the box, hence the extra 1: a cell ending at
        // pixel 20 and the next starting at 28 are 28 - 20 - 1 = 7 px apart.
        EXPECT_EQ(r.Rect("#b").left() - r.Rect("#a").right() - 1, spacing);
    }
}

TEST(EngineLayout, LineBreaks) {
    auto r = Render("<p>a<br>b<br><br>c</p>");
    ASSERT_TRUE(r.Run("a") && r.Run("b") && r.Run("c"));
    // The distance from a to b is the height of one line and serves as the measure for the empty
    // one below, so the test does not depend on the font's exact line height.
    const int line = r.Run("b")->rect.top() - r.Run("a")->rect.top();
    EXPECT_GT(line, 10);
    EXPECT_EQ(r.Run("c")->rect.top() - r.Run("b")->rect.top(), 2 * line);  // the second break is an empty line
}

TEST(EngineLayout, TablesInsideCentredBlocksAreCentred) {
    for (const char* page : {"<center><table id=t width=200><tr><td>x</td></tr></table></center>",
                             "<div ALIGN=CENTER><table id=t width=200><tr><td>x</td></tr></table></div>"}) {
        auto r = Render(page, 600);
        const QRect t = r.Rect("#t");
        // The middle of a 600 px page is 300; a 200 px table belongs at about 200 to 400, with a
        // few pixels allowed for rounding.
        EXPECT_NEAR(t.center().x(), 300, 3) << page;
    }
    auto left = Render("<div><table id=t width=200><tr><td>x</td></tr></table></div>", 600);
    // In a plain block the same table stays at the left, behind the page's default margin of 8 px.
    EXPECT_EQ(left.Rect("#t").left(), 8);
}

TEST(EngineLayout, NowrapCellKeepsOneLine) {
    auto r = Render("<table width=60><tr><td nowrap>one two three four five</td></tr></table>");
    ASSERT_TRUE(r.Run("one") && r.Run("five"));
    // The five words do not fit the 60 px asked for, so equal tops mean that nowrap won over the
    // table's width.
    EXPECT_EQ(r.Run("one")->rect.top(), r.Run("five")->rect.top());
}

TEST(EngineLayout, BreakClearGoesBelowFloats) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    (*files)["d:\\run\\p.png"] = Png(Qt::red, 50, 100);
    auto r = Render("<img src=p.png align=left>left<br clear=all>below", 600, {}, MemorySource(files));
    ASSERT_TRUE(r.Run("below"));
    // The picture is 100 px high and floats at the left. Without the clear the text would go on
    // beside it, well above 100.
    EXPECT_GE(r.Run("below")->rect.top(), 100);
}

TEST(EnginePictures, PicturesComeThroughTheSourceAndSetTheLastSize) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    (*files)["d:\\run\\pics\\red.png"] = Png(QColor(255, 0, 0), 33, 17);
    auto r = Render("<p><img id=i src=\"pics/red.png\" alt=\"Red box\"> <img id=m src=missing.gif alt=gone></p>", 300, {}, MemorySource(files));
    const QRect i = r.Rect("#i");
    EXPECT_EQ(i.width(), 33);
    EXPECT_EQ(i.height(), 17);
    // PNG keeps colours exactly, so the pixel can be compared without an allowance.
    EXPECT_EQ(r.image.pixelColor(i.center()), QColor(255, 0, 0));
    // The missing picture comes second and must not replace the size of the one that loaded.
    // LastPictureSize() takes no document, so it is read before another page is rendered.
    EXPECT_EQ(LastPictureSize(), QSize(33, 17));
}

TEST(EnginePictures, EveryPictureFormatOfTheBooks) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    // All pictures are made 12 by 8 px, so one size check serves every format; the GIF is
    // stretched to that size by its attributes.
    auto encoded = [](const char* format) { return testsupport::SolidPicture(format, QColor(255, 0, 0), 12, 8); };
    (*files)["d:\\run\\a.bmp"] = encoded("BMP");
    (*files)["d:\\run\\a.jpg"] = encoded("JPEG");
    (*files)["d:\\run\\a.png"] = encoded("PNG");
    // A one-pixel red GIF (Qt reads GIF but does not write it).
    (*files)["d:\\run\\a.gif"] = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35);
    auto r = Render("<img id=b src=a.bmp><img id=j src=a.jpg><img id=p src=a.png><img id=g src=a.gif width=12 height=8>", 300, {}, MemorySource(files));
    for (const char* id : {"#b", "#j", "#p", "#g"}) {
        const QRect rect = r.Rect(id);
        EXPECT_EQ(rect.size(), QSize(12, 8)) << id;
        // JPEG does not keep a colour exactly, so the match has some allowance.
        EXPECT_TRUE(HasColor(r.image, QRect(rect.center(), QSize(1, 1)), QColor(255, 0, 0), 30)) << id;
    }
}

TEST(EnginePictures, MissingPictureShowsItsAlternativeText) {
    auto r = Render("<p><img id=m src=missing.gif alt=\"Lost picture\"><img id=n src=missing.gif></p>");
    const QRect box = r.Rect("#m");
    EXPECT_GT(box.width(), 40);
    EXPECT_GT(box.height(), 8);
    // The area is drawn in from the box's edges, so that its frame cannot pass for the dark pixels
    // of the text.
    EXPECT_TRUE(HasColor(r.image, box.adjusted(3, 2, -3, -2), Qt::black, 120));
    // Without an alternative text a missing picture takes no width at all.
    EXPECT_EQ(r.Rect("#n").width(), 0);
}

TEST(EnginePictures, ViewImagesOffLoadsNone) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    int reads = 0;
    (*files)["d:\\run\\red.png"] = Png(QColor(255, 0, 0));
    TContentSource src = MemorySource(files);
    // The original reader is copied before src.read is replaced; a wrapper calling src.read itself
    // would call itself without end.
    auto inner = src.read;
    src.read = [&reads, inner](const std::string& p) {
        ++reads;
        return inner(p);
    };
    TViewSettings s;
    s.ViewImages = false;
    auto r = Render("<img src=red.png>", 300, s, src);
    // The picture exists in the source, so a count of zero means that it was never asked for, not
    // that it was missing.
    EXPECT_EQ(reads, 0);
}

TEST(EngineStyles, LinkedStyleSheetComesThroughTheSource) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    (*files)["d:\\run\\css\\site.css"] = "p { color: #ff0000 }";
    // The rel value is in capitals and the href uses a forward slash, while the source's key has
    // backslashes; both must still lead to the sheet.
    auto r = Render("<link rel=STYLESHEET href=\"css/site.css\"><p>styled</p>", 300, {}, MemorySource(files));
    ASSERT_TRUE(r.Run("styled"));
    EXPECT_TRUE(HasColor(r.image, r.Run("styled")->rect, QColor(255, 0, 0)));
}

// A page's raw bytes and the UTF-8 text they must decode to.
struct CharsetCase {
    const char* name;
    std::string bytes;
    const char* expected;  // UTF-8
};

TEST(EngineCharsets, DecodesByDeclarationElseWindows1251) {
    // A page without a charset, or with an unknown one, is read as Windows-1251, where byte CF is
    // П. A byte order mark decides for UTF-8 by itself and is taken off, while a meta tag stays in
    // the text. In these literals a hex escape runs on while hex digits follow, so each is
    // followed by another escape or by a character such as <.
    const CharsetCase cases[] = {
        {"none declared", "<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>", "<p>Привет</p>"},
        {"koi8-r", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"><p>\xf0\xd2\xc9</p>",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"><p>При</p>"},
        {"utf-8", "<meta charset=\"utf-8\"><p>\xd0\x9f</p>", "<meta charset=\"utf-8\"><p>П</p>"},
        {"bom", "\xEF\xBB\xBF<p>\xd0\x9f</p>", "<p>П</p>"},
        {"unknown name", "<meta charset=nonsense-9><p>\xcf</p>", "<meta charset=nonsense-9><p>П</p>"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodePage(c.bytes), c.expected) << c.name;
}

TEST(EnginePages, PicturesAndTextFilesBecomePages) {
    // The kind comes from the extension in any case, and a fragment after the name, as in
    // page.html#x, does not hide it.
    EXPECT_EQ(PageKindOf("d:\\a\\PIC.JPG"), TPageKind::Picture);
    EXPECT_EQ(PageKindOf("d:\\a\\readme.diz"), TPageKind::Text);
    EXPECT_EQ(PageKindOf("d:\\a\\page.html#x"), TPageKind::Html);
    auto files = std::make_shared<std::map<std::string, std::string>>();
    (*files)["d:\\run\\big.png"] = Png(QColor(0, 0, 255), 40, 30);
    auto pic = Render(PictureAsPage("d:\\run\\big.png"), 300, {}, MemorySource(files), "d:\\run\\big.png");
    EXPECT_EQ(pic.image.pixelColor(20, 15), QColor(0, 0, 255));
    // The page is the picture's size: a window sized to the picture needs no scroll bar.
    EXPECT_EQ(pic.Rect("img"), QRect(0, 0, 40, 30));
    // Laid out at 300 px the page is still only as high as its picture, so no margin or line gap
    // is added below.
    EXPECT_EQ(pic.doc->Render(300), 30);
    auto text = Render(TextAsPage("line <one>\r\n  \xcf\xf0\xe8"), 300);
    // The run exists only if the angle brackets were escaped; otherwise <one> would be taken for a
    // tag and vanish from the text.
    ASSERT_NE(text.Run("<one>"), nullptr);
    EXPECT_TRUE(QFontInfo(text.Run("<one>")->font).fixedPitch());
}

}  // namespace
}  // namespace eb::html

namespace eb::html {
namespace {

// A clipped draw (what the kept bands are drawn with) paints exactly what a full draw paints
// inside the clip, on pages where drawing reaches past the boxes: positioned boxes, floats,
// tables in tables, cells across rows and columns, captions, numbered lists, line heights below
// the font size, clipped overflow, lines that cross the band edges.
TEST(EngineClippedDraw, PaintsWhatTheFullDrawPaintsInsideTheClip) {
    // Rows 3, 10, 17 and so on hold a bordered table of their own, so row heights differ and band
    // edges cut them at different places.
    std::string rows;
    for (int i = 0; i < 60; ++i)
        rows += "<tr bgcolor=#" + std::string(i % 2 ? "ddeeff" : "ffffff") + "><td>row " + std::to_string(i) + "</td><td>" +
                (i % 7 == 3 ? "<table border=1><tr><td bgcolor=#ffcc00>inner " + std::to_string(i) + "</td></tr></table>"
                            : std::string("text")) +
                "</td></tr>";
    std::string items;
    for (int i = 0; i < 40; ++i) items += "<li>item " + std::to_string(i) + "</li>";
    const std::vector<std::string> pages = {
        "<body bgcolor=#ffffee><table border=1 cellpadding=4 width=100%>" + rows + "</table></body>",
        "<body><ol>" + items + "</ol><ul>" + items + "</ul></body>",
        "<body><table border=1 cellspacing=2><caption>The caption</caption>" + [] {
            std::string s;
            for (int i = 0; i < 50; ++i) {
                s += "<tr>";
                // Each sixth row starts a cell that reaches down six rows, so a band may show part
                // of a cell whose own row lies wholly above it. The one from row 48 is asked to
                // span past the last row, 49.
                if (i % 6 == 0) s += "<td rowspan=6 bgcolor=#99ff99>spans six rows from " + std::to_string(i) + "</td>";
                // The wide cells cross columns while the tall ones cross rows, and in some rows
                // the two meet.
                s += i % 4 == 1 ? "<td colspan=2 bgcolor=#ff9999>wide " + std::to_string(i) + "</td>"
                                : "<td>a" + std::to_string(i) + "</td><td><big>b</big></td>";
                s += "</tr>";
            }
            return s;
        }() + "</table></body>",
        "<body><div style=\"position:relative\"><p>anchor</p><div style=\"position:absolute; top:900px; left:20px; "
        "background:#ff0000; width:100px; height:60px\">far away</div></div>" +
            std::string(30, ' ') + [] {
                std::string s;
                // The paragraphs fill the flow around the absolutely placed box, which is drawn
                // 900 px below the start of the block that contains it in the markup.
                for (int i = 0; i < 40; ++i) s += "<p>paragraph " + std::to_string(i) + "</p>";
                return s;
            }() + "</body>",
        "<body><div style=\"float:left; width:80px; height:700px; background:#00ff00\">float</div>" + [] {
            std::string s;
            // Letters of 30 px on lines of 6 px reach far out of their line boxes, so a line lying
            // just outside a band still paints into it.
            for (int i = 0; i < 40; ++i)
                s += "<p style=\"line-height:6px; font-size:30px\">tight " + std::to_string(i) + "</p>";
            return s;
        }() + "<div style=\"height:80px; overflow:hidden; background:#ccccff\"><p>clipped</p><p>away</p><p>gone</p>"
              "<p>more</p><p>still</p></div><p style=\"margin-top:-40px\">pulled up</p></body>",
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page.substr(0, 60));
        THtmlDocument doc(TViewSettings{}, MemorySource(std::make_shared<std::map<std::string, std::string>>()));
        doc.Load(page, "d:\\run\\clip.htm");
        const int width = 500, height = doc.Render(width);
        // A page shorter than this would be covered by a few bands and prove little about their
        // edges.
        ASSERT_GT(height, 600);
        // Bands are 131 px high but start every 97 px: 0 to 130, then 97 to 227. They overlap by
        // 34 px, and their edges fall at ever different places in the rows and lines.
        for (int top = 0; top < height; top += 97) {
            const QRect band(0, top, width, 131);
            // Draws one band into a fresh image by either method. The band is given in page
            // coordinates, and the offset of -top brings its first row to row 0 of the image.
            auto draw = [&](bool clipped) {
                QImage img(band.size(), QImage::Format_RGB32);
                // A new QImage holds undefined pixels, so both images need the same fill or places
                // left unpainted could differ.
                img.fill(Qt::white);
                QPainter p(&img);
                if (clipped) doc.DrawClipped(&p, band, QPoint(0, -top));
                else doc.Draw(&p, band, QPoint(0, -top));
                return img;
            };
            // QImage compares pixel by pixel, so a single stray or missing dot in the band fails
            // the test.
            EXPECT_EQ(draw(true), draw(false)) << "band at " << top;
        }
    }
}

}  // namespace
}  // namespace eb::html
