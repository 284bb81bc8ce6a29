// The XHTML writer of the EPUB export on single fragments: markup the XHTML content model does
// not allow, written as what it means.
#include <gtest/gtest.h>
#include "support/case_names.h"

#include <QString>
#include <QXmlStreamReader>

#include <ostream>
#include <string>

#include "epub/Xhtml.h"

namespace {

using eb::epub::RRefOut;
using eb::epub::TRefKind;

// Links keep their value; pictures get "p/" before theirs.
std::string Convert(const std::string& html) {
    // The converter hands each reference to this callback with its kind. The prefix on pictures
    // makes it visible in the output which kind was passed: a.gif comes out as p/a.gif, while the
    // link "#2 b" is unchanged.
    const auto map = [](TRefKind kind, const std::string& v) {
        if (kind == TRefKind::Picture) return RRefOut{RRefOut::TWay::Keep, "p/" + v};
        return RRefOut{RRefOut::TWay::Keep, v};
    };
    return eb::epub::ToXhtml(html, map, {});
}

// Cuts out what stands between the body tags, without the line breaks at either end. It looks for
// the '>' after "<body" because the start tag may carry attributes. Both tags must be present.
std::string Body(const std::string& xhtml) {
    const auto b = xhtml.find("<body");
    const auto open = xhtml.find('>', b) + 1;
    std::string body = xhtml.substr(open, xhtml.find("</body>") - open);
    while (!body.empty() && body.front() == '\n') body.erase(0, 1);
    while (!body.empty() && body.back() == '\n') body.pop_back();
    return body;
}

struct Case {
    const char* html;
    const char* body;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// otherwise a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.html; }

class XhtmlCases : public ::testing::TestWithParam<Case> {};

// The whole document is parsed for well-formedness, but only the body is compared, and exactly:
// the order of attributes and of style declarations counts.
TEST_P(XhtmlCases, WritesWellFormedXhtml) {
    const std::string xhtml = Convert(GetParam().html);
    QXmlStreamReader x(QString::fromStdString(xhtml));
    while (!x.atEnd()) x.readNext();
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString() << "\n" << xhtml;
    EXPECT_EQ(Body(xhtml), GetParam().body);
}

// Some results follow from rules of XHTML. An id must be unique, so the second anchor named x
// loses its own. An id cannot start with a digit or hold a space, so "2 b" becomes a2_b. A width
// of 50% moves to the style, while the plain height of 20 stays an attribute. A cell outside a
// table loses its tag but keeps its text.
INSTANTIATE_TEST_SUITE_P(
    Markup, XhtmlCases,
    ::testing::Values(
        // <font> inside a paragraph is a span; around blocks it is a div.
        Case{"<p><font size=2 color=00ff00 face='Times New Roman, serif'>a</font></p>",
             "<p><span style=\"font-family:'Times New Roman',serif;font-size:small;color:#00ff00;\">a</span></p>"},
        Case{"<font size=+2><p>a</p></font>", "<div style=\"font-size:x-large;\"><p>a</p></div>"},
        Case{"<center>a</center>", "<div class=\"eb-center\">a</div>"},
        // Without a doctype a table stays inside the open paragraph; the paragraph becomes a block.
        Case{"<p>a<table><tr><td>b</td></tr></table>", "<div class=\"eb-p\">a<table><tbody><tr><td>b</td></tr></tbody></table></div>"},
        Case{"<b><div>a</div></b>", "<div style=\"font-weight:bold;\"><div>a</div></div>"},
        Case{"<li>a</li>", "<div>a</div>"},
        Case{"<ul>a<li>b</li></ul>", "<ul><li class=\"eb-bare\">a</li><li>b</li></ul>"},
        Case{"<a name=x></a><a name=x></a><a name='2 b' href='#2 b'>c</a>",
             "<a id=\"x\"></a><a></a><a id=\"a2_b\" href=\"#2 b\">c</a>"},
        Case{"<img src=a.gif width=50% height=20 border=0>",
             "<img style=\"border:0px solid;width:50%;\" src=\"p/a.gif\" alt=\"\" height=\"20\"/>"},
        Case{"<br clear=all><hr size=2 noshade>", "<br style=\"clear:both;\"/><hr style=\"height:2px;\"/>"},
        Case{"<table bgcolor=red onclick='x()'><tr valign=top><td nowrap colspan=2>a</td></tr></table>",
             "<table style=\"background-color:red;\"><tbody><tr style=\"vertical-align:top;\"><td "
             "style=\"white-space:nowrap;\" colspan=\"2\">a</td></tr></tbody></table>"},
        Case{"<td>outside</td><script>x<y</script>a &amp; b < c", "outsidea &amp; b &lt; c"},
        Case{"<input type=checkbox checked name=c><select name=s><option selected>o</select>",
             "<input type=\"checkbox\" name=\"c\" checked=\"checked\"/><select name=\"s\"><option "
             "selected=\"selected\">o</option></select>"},
        Case{"<p style='background: url(b.jpg)'>a</p>", "<p style=\"background: url(&quot;p/b.jpg&quot;)\">a</p>"}),
    [](const ::testing::TestParamInfo<Case>& i) { return eb::testsupport::CaseName(i.param.html, i.index, true); });

TEST(XhtmlHead, StyleSheetsTitleAndLanguage) {
    // Covers the ways a reference can be answered here: a style sheet gets a new path, the archive
    // becomes a note and everything else is kept.
    const auto map = [](TRefKind kind, const std::string& v) {
        if (kind == TRefKind::StyleSheet) return RRefOut{RRefOut::TWay::Keep, "css/" + v};
        if (kind == TRefKind::Link && v == "a.rar") return RRefOut{RRefOut::TWay::Note, "архив"};
        return RRefOut{RRefOut::TWay::Keep, v};
    };
    eb::epub::RXhtmlOptions options;
    options.styleSheets = {"own.css"};
    const std::string x = eb::epub::ToXhtml(
        "<html lang=en><head><title> A  page </title><link rel=stylesheet href=s.css><style>p{}</style></head>"
        "<body link=blue><a href=a.rar>get</a><style>b{}</style></body></html>",
        map, options);
    EXPECT_NE(x.find("lang=\"en\" xml:lang=\"en\""), std::string::npos) << x;
    EXPECT_NE(x.find("<title>A page</title>"), std::string::npos) << x;
    // The sheet from the options is linked before the page's own, so at equal weight the page's
    // rules win. If own.css were missing, find would give npos, the largest value, and the
    // comparison would fail.
    EXPECT_LT(x.find("href=\"own.css\""), x.find("href=\"css/s.css\"")) << x;
    // The style element in the body joins the one from the head, in document order, and the body's
    // link colour follows as a rule.
    EXPECT_NE(x.find("p { }\nb { }\na:link { color: blue; }"), std::string::npos) << x;
    EXPECT_NE(x.find("<span class=\"eb-kept\">get</span><span class=\"eb-note\"> [архив]</span>"), std::string::npos) << x;
}

TEST(XhtmlScan, FindsFramesReferencesAndIds) {
    const eb::epub::RPageScan s = eb::epub::ScanPage(
        "<html><frameset rows=50,*><frame src=top.htm><frameset cols=1,2><frame src=a.htm><frame src=b.htm></frameset>"
        "</frameset></html>");
    EXPECT_TRUE(s.frameSet);
    // Nested frame sets are flattened in document order, so the first element is the frame that
    // opens first.
    EXPECT_EQ(s.frames, (std::vector<std::string>{"top.htm", "a.htm", "b.htm"}));

    const eb::epub::RPageScan p = eb::epub::ScanPage(
        "<style>@import 'x.css'; body{background:url(bg.gif)}</style><a name=n href=p.htm>a</a>"
        "<img id=i src=q.jpg><td background=t.png><embed src=s.wav><script id=hidden></script>");
    std::vector<std::string> refs;
    // The kind is written as its number, so reordering the enumerators of TRefKind changes the
    // expected strings.
    for (const auto& r : p.refs) refs.push_back(std::to_string(int(r.kind)) + ":" + r.value);
    // t.png is absent because its td stands outside a table and the parser drops the tag along
    // with its background.
    EXPECT_EQ(refs, (std::vector<std::string>{"2:x.css", "1:bg.gif", "0:p.htm", "1:q.jpg", "4:s.wav"}));
    // An anchor's name counts as an id just like a real id attribute; the id of the script element
    // is not reported.
    EXPECT_EQ(p.ids, (std::set<std::string>{"n", "i"}));
}

TEST(XhtmlCss, KeepsWhatParsersTake) {
    // Contents of style attributes. A declaration that cannot be parsed is dropped alone and the
    // rest are rejoined with "; ". In "1x: y; a:b:c" the name 1x starts with a digit and goes,
    // while only the first colon of the other splits name from value. A semicolon inside quotes
    // does not split.
    struct {
        const char* in;
        const char* out;
    } declarations[] = {
        {"color:red;;", "color: red"},
        {"font-size:12pt; {", "font-size: 12pt"},
        {"'unclosed", ""},
        {"background:url('x.gif)", ""},
        {"width: expression(document.body.clientWidth); height: 2px", "height: 2px"},
        {"}", ""},
        {"font-family: 'A; B', serif; -moz-x: 1 /* c */", "font-family: 'A; B', serif; -moz-x: 1"},
        {"1x: y; a:b:c", "a: b:c"},
    };
    for (const auto& d : declarations) EXPECT_EQ(eb::epub::CleanDeclarations(d.in), d.out) << d.in;
    // Whole sheets. Blocks left open at the end are closed, a stray brace is dropped, and a rule
    // with a bad selector ("p < q") or an unclosed string goes without taking its neighbours
    // along. @charset and the unknown @foo are left out, while nested @media blocks keep their
    // nesting.
    struct {
        const char* in;
        const char* out;
    } sheets[] = {
        {"p { color: red ", "p { color: red }\n"},
        {".a{color:red}} @media print { x ", ".a { color: red }\n@media print {\n}\n"},
        {"<!-- b { font-weight: bold } -->", "b { font-weight: bold }\n"},
        {"@charset \"x\"; @import 'a.css' print; @font-face { src: url(f.ttf) } @foo { x } @page :first { margin: 1cm }",
         "@import 'a.css' print;\n@font-face { src: url(f.ttf) }\n@page :first { margin: 1cm }\n"},
        {"p, h1 > b:hover, [x=\"1\"] { a: b } p < q { c: d } td { e: 'open }", "p, h1 > b:hover, [x=\"1\"] { a: b }\n"},
        {"@media screen { @media print { p { a: b } } }", "@media screen {\n@media print {\np { a: b }\n}\n}\n"},
    };
    for (const auto& s : sheets) EXPECT_EQ(eb::epub::CleanStyleSheet(s.in), s.out) << s.in;
}

TEST(XhtmlCss, RewritesUrlsAndImports) {
    const std::string css = "@import \"a.css\" screen;\n/* url(c.gif) */ p { background: url( 'b.gif' ) } q{x:url(none.gif)}";
    // The callback gets the address without quotes or padding, plus whether it came from an
    // @import. An empty answer turns the whole url() into none. Text outside the addresses is
    // copied as it stands, so the one in the comment is not touched and the spacing remains.
    const std::string out = eb::epub::RewriteCssUrls(css, [](const std::string& url, bool import) -> std::string {
        if (url == "none.gif") return {};
        return (import ? "I/" : "U/") + url;
    });
    EXPECT_EQ(out, "@import url(\"I/a.css\") screen;\n/* url(c.gif) */ p { background: url(\"U/b.gif\") } q{x:none}");
}

}  // namespace
