// Words keep the glyphs they were shaped into for the next time they are drawn: the kept glyphs
// must draw the pixels that shaping the word again draws, for every kind of text, on a first draw
// and on the draws after it, moved by any offset.
#include <gtest/gtest.h>

#include <QPainter>

#include "html/htmlcontainer.h"
#include "html/htmlengine.h"

#include "html_test_util.h"

namespace eb::html {
namespace {

// One sample page. The name serves only to label failure messages; html is a std::string because
// several pages are joined from repeated pieces when the list is built.
struct TGlyphPage {
    const char* name;
    std::string html;
};

// Appends s to an empty string n times, so Repeat(3, "ab") gives "ababab"; n of zero or less gives
// an empty string.
std::string Repeat(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<TGlyphPage>& Pages() {
    static const std::vector<TGlyphPage> pages = {
        {"faces and styles",
         "<html><body bgcolor=#ffffee><h2>Chapter one</h2>" +
             Repeat(3, "<p><font face=Arial size=2>Text with <b>bold</b>, <i>italic</i>, <b><i>both</i></b> and "
                       "<a href=next.htm>a link</a>.</font> <font face=\"Times New Roman\" size=4>Serif</font> "
                       "<tt>mono</tt> <font size=1>tiny</font> <small>small</small> <big>big</big></p>") +
             "</body></html>"},
        {"decorations",
         "<html><body><p><u>underlined words</u> <s>struck out</s> <strike>struck</strike> "
         "<span style=\"text-decoration: overline\">over the line</span> <i><u>italic underlined</u></i> "
         "<a href=a.htm><b>bold link</b></a> <span style=\"text-decoration: underline line-through\">both</span></p>"
         "<p>H<sub>2</sub>O and x<sup>2</sup></p></body></html>"},
        {"other scripts",
         "<html><head><meta charset=utf-8></head><body><p>Солнечная система: Меркурий, Венера, Земля, <b>Марс</b>.</p>"
         "<p>Ελληνικά γράμματα, <u>עברית מימין לשמאל</u>, العربية, 日本語の文字, emoji \xF0\x9F\x98\x80, "
         "ﬁ ligature ffi, a&#769;ccent, &#x2192; arrows &#x2014; dashes &nbsp; spaces</p></body></html>"},
        {"sizes and colours",
         "<html><body><p style=\"font-size:9px\">nine pixels</p><p style=\"font-size:40px; color:#c03\">forty pixels</p>"
         "<p style=\"font-size:120px\">Big</p><p style=\"letter-spacing:3px; word-spacing:6px\">spaced out text</p>"
         "<p style=\"color:rgba(0,0,255,0.5)\">half blue</p><p style=\"text-transform:uppercase\">upper case</p></body></html>"},
        {"kept white space",
         "<html><body><pre>\tTabbed\tcolumns\t1\n  two  spaces\n</pre>"
         "<p style=\"white-space:pre\">kept   blanks\tand a tab</p>"
         "<table border=1>" + Repeat(6, "<tr><td>cell 1.1 text</td><td nowrap>cell 1.2 text</td></tr>") +
             "</table></body></html>"},
    };
    return pages;
}

// The differing pixels: how many, and the box around them ("" when none).
std::string Differences(const QImage& a, const QImage& b) {
    // Must come before the loops: they take their bounds from a alone and would read outside a
    // smaller b.
    if (a.size() != b.size()) return "sizes differ";
    int n = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++n;
                // Uniting with the null rectangle gives just the new pixel, so the box starts at
                // the first difference. Differences at (2,3) and (5,3) end as "2 pixels in 4x1 at
                // 2,3".
                box |= QRect(x, y, 1, 1);
            }
    // The empty result lets the tests compare with "", so a failure prints where the pictures
    // differ.
    if (!n) return {};
    return std::to_string(n) + " pixels in " + std::to_string(box.width()) + "x" + std::to_string(box.height()) + " at " +
           std::to_string(box.x()) + "," + std::to_string(box.y());
}

QImage DrawAt(THtmlDocument& doc, int width, QPoint offset, QImage::Format format) {
    // The extra 40 pixels leave room for the largest shifts the test uses, 13 across and 21 down.
    // A page 5000 high is cut to 4000 and gives a picture 4040 high.
    QImage img(width + 40, std::max(1, std::min(doc.Height(), 4000)) + 40, format);
    // A new QImage holds undefined pixels; without the fill, places the page leaves unpainted
    // could differ between two equal draws.
    img.fill(doc.Background());
    QPainter p(&img);
    doc.Draw(&p, QRect(0, 0, width, doc.Height()), offset);
    return img;
}

TEST(KeptGlyphs, DrawTheSamePixelsAsShapingAgain) {
    const int width = 640;
    for (const auto& page : Pages()) {
        THtmlDocument doc(TViewSettings{}, test::MemorySource(std::make_shared<std::map<std::string, std::string>>()));
        doc.Load(page.html, "d:\\run\\page.htm");
        // Laid out once per page, so all the draws below work from the same layout and differ only
        // in switch, offset and format.
        doc.Render(width);
        ASSERT_GT(doc.Height(), 0) << page.name;
        for (QPoint offset : {QPoint(0, 0), QPoint(13, -7), QPoint(-3, 21)}) {
            for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
                // The switch is static, not part of doc, so it is set explicitly before each group
                // of draws. Off gives the reference picture.
                TDocContainer::SetKeptGlyphs(false);
                const QImage plain = DrawAt(doc, width, offset, format);
                TDocContainer::SetKeptGlyphs(true);
                // Two draws with the switch on: the second can use what the first one kept. Both
                // are compared with the reference of the same offset and format.
                const QImage first = DrawAt(doc, width, offset, format);
                const QImage again = DrawAt(doc, width, offset, format);
                EXPECT_EQ(Differences(first, plain), "") << page.name << " first draw at " << offset.x() << "," << offset.y();
                EXPECT_EQ(Differences(again, plain), "") << page.name << " drawn again at " << offset.x() << "," << offset.y();
            }
        }
    }
}

// The viewer draws a long page band by band, each band its own picture.
TEST(KeptGlyphs, BandsOfALongPageAsDrawnWhole) {
    const std::string page = "<html><body>" +
                             Repeat(120, "<p><font face=Arial size=2>Text of the chapter with <b>bold</b> and "
                                         "<a href=next.htm>a link</a> and a few more words.</font></p>") +
                             "</body></html>";
    const int width = 640;
    THtmlDocument doc(TViewSettings{}, test::MemorySource(std::make_shared<std::map<std::string, std::string>>()));
    doc.SetViewHeight(480);
    doc.Load(page, "d:\\run\\page.htm");
    doc.Render(width);
    ASSERT_GT(doc.Height(), 3 * 480);
    // Centres the 480 pixel screen on the page: a height of 3000 gives 1260. The check above keeps
    // the screen inside the page, as top is then at least 480.
    const int top = doc.Height() / 2 - 240;
    auto screen = [&] {
        QImage img(width, 480, QImage::Format_RGB32);
        QPainter p(&img);
        // Comes before each Paint so that a picture does not reuse bands drawn earlier, perhaps
        // under the other switch setting.
        doc.DropBands();
        // The rectangle is in page coordinates; the offset of -top brings page row top to row 0 of
        // the picture.
        doc.Paint(&p, QRect(0, top, width, 480), QPoint(0, -top));
        return img;
    };
    TDocContainer::SetKeptGlyphs(false);
    // The reference goes through Paint as well, so the switch is the only thing that differs
    // between the pictures.
    const QImage plain = screen();
    TDocContainer::SetKeptGlyphs(true);
    EXPECT_EQ(Differences(screen(), plain), "");
    EXPECT_EQ(Differences(screen(), plain), "");
}

}  // namespace
}  // namespace eb::html
