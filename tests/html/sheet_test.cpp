// The master sheet cut to the tags of the page: the engine tries every selector on every element,
// so the ones for elements a page has none of go, and the page must look exactly as before.
#include <gtest/gtest.h>

#include "html_test_util.h"

namespace eb::html {
namespace {

using test::Render;

bool Keeps(const std::string& sheet, const char* selector) { return sheet.find(selector) != std::string::npos; }

TEST(SheetForTags, KeepsTheSelectorsWhoseSubjectThePageHas) {
    const TTagNames tags = {"p", "ul", "table", "a"};
    const std::string css =
        "p, h1 { margin: 1em 0; }\n"
        "ul ul, ol ol { margin-top: 0; }\n"
        "center > table, div[align=center] > table { margin-left: auto; }\n"
        "td[nowrap], th[nowrap] { white-space: nowrap; }\n"
        "a[title=\"x, y\"] , b { color: red; }\n"
        ":link, *, .note, #top, [href] { text-decoration: underline; }\n"
        "/* h2 { color: blue; } */ H1 , UL { font-weight: bold; }\n";
    const std::string out = SheetForTags(css, tags);
    for (const char* kept : {"p", "ul ul", "center > table", "div[align=center] > table", "a[title=\"x, y\"]", ":link", "*", ".note",
                             "#top", "[href]", "UL"})
        EXPECT_TRUE(Keeps(out, kept)) << kept;
    for (const char* gone : {"h1", "ol ol", "td[nowrap]", "th[nowrap]", "b {", "h2", "H1"}) EXPECT_FALSE(Keeps(out, gone)) << gone;
    // A rule left with no selector goes whole; the declarations of the others stay as written.
    EXPECT_FALSE(Keeps(out, "white-space"));
    EXPECT_TRUE(Keeps(out, "{ margin: 1em 0; }"));
    EXPECT_TRUE(Keeps(out, "{ margin-left: auto; }"));
    // What the filter does not read is left alone.
    for (const char* odd : {"@media print { p { color: red } }\nb { x: y }", "p { color: red", "b { x: y } trailing"})
        EXPECT_EQ(SheetForTags(odd, tags), odd) << odd;
}

TEST(SheetForTags, ThePageSeesTheTagsTheParserAdds) {
    std::optional<TTagNames> tags;
    const std::string page = "<TABLE><Td>x</td></table><image src=a.gif><p>y</P><!-- <h3> -->";
    EXPECT_EQ(BoundPage(page, tags), page);
    ASSERT_TRUE(tags);
    for (const char* t : {"table", "td", "p", "image", "h3", "html", "head", "body", "tbody", "tr", "img"}) EXPECT_TRUE(tags->count(t)) << t;
    EXPECT_FALSE(tags->count("ul"));
    // A rewritten page may hold elements its text does not name: no set, the whole sheet.
    std::string deep;
    for (int i = 0; i < 400; ++i) deep += "<div>";
    BoundPage(deep, tags);
    EXPECT_FALSE(tags);
}

// Every tag the master sheet names, in a comment: the page then gets the whole sheet.
constexpr const char* kAllTags =
    "<!-- <html><head><script><style><title><meta><link><base><noscript><noembed><noframes><param><option><optgroup><frameset>"
    "<frame><area><map><body><address><blockquote><center><div><dd><dl><dt><fieldset><form><h1><h2><h3><h4><h5><h6><hr><menu>"
    "<dir><ol><p><pre><ul><listing><xmp><plaintext><nav><section><article><header><footer><main><figure><figcaption><li><table>"
    "<caption><thead><tbody><tfoot><colgroup><col><tr><td><th><b><strong><i><cite><em><var><dfn><tt><code><kbd><samp><big>"
    "<small><sub><sup><s><strike><del><u><ins><nobr><br><img><select><input><textarea><button><a><span><font><label> -->";

TEST(SheetForTags, PagesLookAsWithTheWholeSheet) {
    const char* pages[] = {
        // Table parts the parser adds: no <tbody>, no <tr>, a bare <col>.
        "<body bgcolor=#ffffee><table border=1 cellpadding=4 width=300><col width=100><td bgcolor=#ff0000>one<td>two</table>",
        "<table><tr><th>head<td nowrap>a rather long cell that does not wrap at all</table>",
        // <image> is built as <img>; nested lists and aligned tables.
        "<p>x <image src=missing.gif alt=\"no picture\" width=40 height=30> y</p><ul><li>one<ul><li>two<ol><li>three</ol></ul></ul>",
        "<center><table border=2><tr><td>centred</td></tr></table></center><div align=right><table><tr><td>right</table></div>",
        "<h2>Title</h2><p><font face=Arial size=2>Text with <b>bold</b>, <i>italic</i> and <a href=next.htm>a link</a>.</font></p>"
        "<pre>pre  text</pre><hr><blockquote>quoted</blockquote><p><small>small</small> <big>big</big> <sub>sub</sub></p>",
        "<form><input type=text size=10><input type=hidden value=x><select><option>o</select></form><br clear=all><p>after</p>",
    };
    for (const char* page : pages) {
        auto cut = Render(page);
        auto whole = Render(std::string(page) + kAllTags);
        EXPECT_EQ(cut.image.size(), whole.image.size()) << page;
        EXPECT_TRUE(cut.image == whole.image) << page;
        ASSERT_EQ(cut.doc->Runs().size(), whole.doc->Runs().size()) << page;
        for (std::size_t i = 0; i < cut.doc->Runs().size(); ++i) EXPECT_EQ(cut.doc->Runs()[i].rect, whole.doc->Runs()[i].rect) << page;
    }
}

// The cells' default padding comes with the attribute styles: style sheets and inline styles still
// beat it, cellpadding replaces it, and it survives the restyling under the pointer.
TEST(SheetForTags, CellPaddingKeepsItsPlaceInTheCascade) {
    struct Case {
        const char* page;
        int left, top;
    } cases[] = {
        {"<table><tr><td id=a>x</td></tr></table>", 1, 1},
        {"<table cellpadding=5><tr><td id=a>x</td></tr></table>", 5, 5},
        {"<style>td { padding: 7px }</style><table cellpadding=5><tr><td id=a>x</td></tr></table>", 7, 7},
        {"<style>td { padding-left: 7px }</style><table><tr><td id=a>x</td></tr></table>", 7, 1},
        {"<table><tr><td id=a style=\"padding-top: 3px\">x</td></tr></table>", 1, 3},
        {"<table><tr><th id=a>x</th></tr></table>", 1, 1},
    };
    for (const auto& c : cases) {
        auto r = Render(c.page);
        ASSERT_TRUE(r.El("#a")) << c.page;
        EXPECT_EQ(r.El("#a")->padding_left(), c.left) << c.page;
        EXPECT_EQ(r.El("#a")->padding_top(), c.top) << c.page;
    }
    auto r = Render("<style>td:hover { color: #ff0000 }</style><table><tr><td id=a>hover</td></tr></table>");
    const QRect a = r.Rect("#a");
    r.doc->MouseMove(a.center().x(), a.center().y());
    r.doc->Render(600);
    EXPECT_EQ(r.El("#a")->padding_left(), 1);
    r.doc->MouseLeave();
    r.doc->Render(600);
    EXPECT_EQ(r.El("#a")->padding_left(), 1);
}

}  // namespace
}  // namespace eb::html
