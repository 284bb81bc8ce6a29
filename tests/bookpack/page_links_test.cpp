/*
 * Checks the link scanner and the link classifier with tables of literal inputs, without touching
 * the disk. The first test runs ExtractPageLinks over small pieces of HTML and compares each link,
 * in page order, with the tag, attribute, value, target and line expected. The second passes
 * single link strings to ClassifyPageLink and compares the kind and the file part. Rows share no
 * state, so a new case is just another row, and its name or link text identifies it when it fails.
 */
#include "content/index/PageLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eb::index::ClassifyPageLink;
using eb::index::ExtractPageLinks;
using eb::index::TLinkKind;

struct LinkCase {
    const char* name;
    std::string html;
    // tag, attribute, value, target, line of each link in order
    std::vector<std::tuple<std::string, std::string, std::string, std::string, std::size_t>> links;
};

TEST(PageLinks, ExtractsTheAttributesThatNameFiles) {
    // Expected tags and attributes are lower case even where the page has <A HREF>, and a missing
    // target is an empty string. Lines count from 1 and refer to the value, not to the tag: in
    // "<a\r\nhref=\r\n\"x.htm\">" each CR LF pair counts once, which gives 3. Skipped comments and
    // scripts still count their line breaks. The bytes D1 84 are one UTF-8 letter, which is the
    // single byte F4 in Windows-1251.
    const LinkCase cases[] = {
        {"quoting forms", "<A HREF=\"a.htm\">a</A><a href='b.htm'>b</a><a href=c.htm>c</a>",
         {{"a", "href", "a.htm", "", 1}, {"a", "href", "b.htm", "", 1}, {"a", "href", "c.htm", "", 1}}},
        {"every tag that names a file",
         "<img src=p.gif>\n<frame src=f.htm><iframe src=i.htm>\n<link rel=stylesheet href=s.css>"
         "<body background=bg.jpg><td background=t.jpg><area href=m.htm><embed src=e.wav>",
         {{"img", "src", "p.gif", "", 1},
          {"frame", "src", "f.htm", "", 2},
          {"iframe", "src", "i.htm", "", 2},
          {"link", "href", "s.css", "", 3},
          {"body", "background", "bg.jpg", "", 3},
          {"td", "background", "t.jpg", "", 3},
          {"area", "href", "m.htm", "", 3},
          {"embed", "src", "e.wav", "", 3}}},
        {"attributes that name no file are left out", "<a name=top><div src=x.htm><img alt=a.gif><p href=y.htm>", {}},
        {"target is kept, before or after href",
         "<a target=\"_blank\" href=\"big.jpg\">x</a><a href=p.htm target=main>",
         {{"a", "href", "big.jpg", "_blank", 1}, {"a", "href", "p.htm", "main", 1}}},
        {"comments, scripts and styles are not markup",
         "<!-- <a href=c.htm> -->\n<script>document.write('<a href=\"s.htm\">')</script>"
         "<STYLE>a { background: url(x.gif) }</STYLE>\n<a href=real.htm>",
         {{"a", "href", "real.htm", "", 3}}},
        {"line of the value when the tag spans lines", "<a\r\nhref=\r\n\"x.htm\">", {{"a", "href", "x.htm", "", 3}}},
        {"CR-only lines are counted", "<p>\r<p>\r<a href=x.htm>", {{"a", "href", "x.htm", "", 3}}},
        {"references resolved and blanks trimmed", "<a href=\" a&amp;b.htm \"><a href=\"&#x63;.htm\">",
         {{"a", "href", "a&b.htm", "", 1}, {"a", "href", "c.htm", "", 1}}},
        {"a UTF-8 page's values become Windows-1251",
         "<meta charset=\"utf-8\"><a href=\"\xD1\x84.htm\">",
         {{"a", "href", "\xF4.htm", "", 1}}},
        {"an unterminated value runs to the end", "<a href=\"x.htm", {{"a", "href", "x.htm", "", 1}}},
    };
    for (const LinkCase& c : cases) {
        const auto got = ExtractPageLinks(c.html);
        // Must stop the test on a mismatch, because the loop below indexes c.links by the position
        // in got and would run past its end if more links came back than expected.
        ASSERT_EQ(got.size(), c.links.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto& [tag, attr, value, target, line] = c.links[i];
            EXPECT_EQ(got[i].tag, tag) << c.name;
            EXPECT_EQ(got[i].attribute, attr) << c.name;
            EXPECT_EQ(got[i].value, value) << c.name;
            EXPECT_EQ(got[i].target, target) << c.name;
            EXPECT_EQ(got[i].line, line) << c.name << " " << value;
        }
    }
}

TEST(PageLinks, ClassifiesLinksAsThePaneHandlesThem) {
    // The file part stays empty for kinds that name no file. Where there is one, the fragment is
    // cut off, so "page.htm#part" gives "page.htm". "%20" becomes a blank, but the percent sign in
    // "100%.htm" stays because no two hex digits follow it. The drive letter in "d:\\run\\x.exe"
    // must not be taken for a scheme such as "mailto:".
    struct Case {
        const char* link;
        TLinkKind kind;
        const char* file;
    } cases[] = {
        {"", TLinkKind::Empty, ""},
        {"  ", TLinkKind::Empty, ""},
        {"#top", TLinkKind::Anchor, ""},
        {"http://example.org/a.htm", TLinkKind::External, ""},
        {"HTTP://EXAMPLE.ORG", TLinkKind::External, ""},
        {"mailto:a@b.c", TLinkKind::External, ""},
        {"https://example.org/", TLinkKind::External, ""},
        {"javascript:void(0)", TLinkKind::External, ""},
        {"copylist:serial", TLinkKind::CopyList, ""},
        {"copy:files\\t.txt", TLinkKind::Copy, "files\\t.txt"},
        {"printhtml:p.htm", TLinkKind::PrintHtml, "p.htm"},
        {"PrintHtml:p.htm#x", TLinkKind::PrintHtml, "p.htm"},
        {"page.htm#part", TLinkKind::File, "page.htm"},
        {"a%20b.htm", TLinkKind::File, "a b.htm"},
        {"100%.htm", TLinkKind::File, "100%.htm"},
        {"d:\\run\\x.exe", TLinkKind::File, "d:\\run\\x.exe"},
        {"file:///d:/run/x.htm", TLinkKind::File, "d:/run/x.htm"},
        {"file:x.htm", TLinkKind::File, "x.htm"},
        {"../up.rar", TLinkKind::File, "../up.rar"},
    };
    for (const Case& c : cases) {
        const auto t = ClassifyPageLink(c.link);
        EXPECT_EQ(t.kind, c.kind) << c.link;
        EXPECT_EQ(t.file, c.file) << c.link;
    }
}

}  // namespace
