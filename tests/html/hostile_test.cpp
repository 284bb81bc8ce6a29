// Hostile pages: they must come back laid out, without a crash, and with their nesting bounded.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sys/resource.h>

#include "html/htmlengine.h"
#include "html_test_util.h"

namespace eb::html {
namespace {

using test::Render;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Finds the most elements with this tag on one path down from the root, so two tables side by side
// give 1 and one inside the other gives 2. The pending elements sit in a vector, so a very deep
// tree does not become deep recursion here.
int MaxNesting(const std::shared_ptr<litehtml::element>& root, const char* tag) {
    int best = 0;
    std::vector<std::pair<std::shared_ptr<litehtml::element>, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [el, depth] = stack.back();
        stack.pop_back();
        const bool match = el->get_tagName() && std::string(el->get_tagName()) == tag;
        const int d = depth + (match ? 1 : 0);
        best = std::max(best, d);
        for (std::size_t i = 0; i < el->get_children_count(); ++i) stack.push_back({el->get_child(static_cast<int>(i)), d});
    }
    return best;
}

// The same walk as MaxNesting, but each level counts whatever its tag; the root itself is 0.
int MaxDepth(const std::shared_ptr<litehtml::element>& root) {
    int best = 0;
    std::vector<std::pair<std::shared_ptr<litehtml::element>, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [el, depth] = stack.back();
        stack.pop_back();
        best = std::max(best, depth);
        for (std::size_t i = 0; i < el->get_children_count(); ++i) stack.push_back({el->get_child(static_cast<int>(i)), depth + 1});
    }
    return best;
}

TEST(HostilePages, SpansOfZeroAndBelowAreClamped) {
    // The spans are read back as attributes of the built tree, where 0 and -5 must have become 1
    // and 99999999 must have become 1000.
    auto r = Render("<table border=1><tr><td id=a colspan=0 rowspan=0>a</td><td id=b colspan=-5>b</td><td id=c rowspan=99999999>c</td></tr>"
                    "<tr><td colspan=abc>d</td></tr></table>");
    EXPECT_STREQ(r.El("#a")->get_attr("colspan"), "1");
    EXPECT_STREQ(r.El("#a")->get_attr("rowspan"), "1");
    EXPECT_STREQ(r.El("#b")->get_attr("colspan"), "1");
    EXPECT_STREQ(r.El("#c")->get_attr("rowspan"), "1000");
    ASSERT_TRUE(r.Run("a") && r.Run("d"));
}

TEST(HostilePages, DeepNestedTablesAreFlattenedPastTheBound) {
    for (int depth : {kMaxTableDepth, 16, 400}) {
        auto r = Render(Repeat("<table><tr><td>", depth) + "deepest" + Repeat("</td></tr></table>", depth));
        // Equality with the smaller of the two numbers checks both sides: a page at the bound
        // keeps all its tables, and a deeper one comes down to the bound and no further.
        EXPECT_EQ(MaxNesting(r.doc->Doc()->root(), "table"), std::min(depth, kMaxTableDepth)) << depth;
        EXPECT_NE(r.Run("deepest"), nullptr) << depth;
    }
}

TEST(HostilePages, ThousandsOfUnclosedTagsAreBounded) {
    const std::string pages[] = {"<p>" + Repeat("<font color=red>word ", 3000), Repeat("<b><i><u>w ", 1500),
                                 Repeat("<div><span><ul><li>t", 800), Repeat("<x-unknown>", 2000) + "text"};
    for (const auto& page : pages) {
        auto r = Render(page);
        EXPECT_LE(MaxDepth(r.doc->Doc()->root()), kMaxElementDepth + 4);
        // A page cut down to nothing would meet the depth limit too, so some text has to remain.
        EXPECT_FALSE(r.doc->Runs().empty());
    }
}

TEST(HostilePages, APagePastTheBoundsIsToldNotBuilt) {
    rusage before{};
    // ru_maxrss is the highest memory use of the process so far and never falls, so this reading
    // must come before Render; the difference is how far the page raised the peak. Linux counts in
    // KiB, which makes the limit 256 MiB.
    getrusage(RUSAGE_SELF, &before);
    // A few kilobytes packed, millions of tags unpacked.
    auto r = Render(Repeat("<b>", 1'200'000) + "end");
    // This word is not in the input, so finding it shows that the engine put a notice there, and
    // the missing "end" shows that the page's own text was not laid out.
    EXPECT_NE(r.Run("\xD1\x81\xD0\xBB\xD0\xB8\xD1\x88\xD0\xBA\xD0\xBE\xD0\xBC"), nullptr);  // "слишком"
    EXPECT_EQ(r.Run("end"), nullptr);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "KiB more at the peak";
    // Just inside the bounds a page is built as usual.
    auto ok = Render(Repeat("<b>x</b>", 1000) + "end");
    EXPECT_NE(ok.Run("end"), nullptr);
}

TEST(HostilePages, MalformedMediaQueriesDropThePageStylesNotThePage) {
    const std::string pages[] = {
        "<style>p { color: #ff0000 } @media( { p { color: blue } }</style><p>shown</p>",
        "<style media=\"(\">p { color: #ff0000 }</style><p>shown</p>",
        "<style>@media screen and ( { p { color: #ff0000 } }</style><p>shown</p>",
    };
    // The query is broken in an @media rule after a good rule, in a media attribute, and in an
    // @media rule around the only style. The paragraph's text must show; its colour is not
    // compared.
    for (const auto& page : pages) {
        auto r = Render(page);
        ASSERT_TRUE(r.doc->Loaded()) << page;
        EXPECT_NE(r.Run("shown"), nullptr) << page;
    }
}

TEST(HostilePages, OrdinaryPagesAreLeftAlone) {
    const std::string page = "<table><tr><td><b><i>x</i></b></td></tr></table>";
    EXPECT_EQ(BoundPage(page), page);
}

// Old pages leave <font> open inside blocks they do close; each block ends the font, so the
// page does not nest and keeps every colour, the last block's too.
struct SloppyCase {
    const char* name;
    const char* before;  // the whole page around the blocks
    const char* open;    // a block up to its unclosed font
    const char* close;   // the block's end
    const char* after;
};

TEST(HostilePages, FontsLeftOpenInsideClosedBlocksKeepTheirColours) {
    const SloppyCase cases[] = {
        {"paragraphs", "<body>", "<p>", "</p>", "</body>"},
        {"table rows", "<table>", "<tr><td>", "</td></tr>", "</table>"},
        {"tables", "", "<table><tr><td>", "</table>", ""},
        {"list items", "<ul>", "<li>", "</li>", "</ul>"},
        {"divisions with bold", "", "<div><b>", "</div>", ""},
    };
    for (const auto& c : cases) {
        std::string page = c.before;
        for (int i = 1; i <= 100; ++i) {
            // Just enough for the hash sign, six digits and the ending zero: 100 + i runs from 101
            // to 200, which takes two hex digits, as in #000065 for the first font.
            char colour[8];
            std::snprintf(colour, sizeof colour, "#0000%02x", 100 + i);  // every font differs
            page += std::string(c.open) + "<font color=" + (i == 100 ? "#ff0000" : colour) + ">w" + std::to_string(i) + c.close;
        }
        page += c.after;
        // A hundred fonts have no end tag, yet the text must come back unchanged: a count that
        // ignored the blocks ending them would overstate the depth.
        EXPECT_EQ(BoundPage(page), page) << c.name;
        auto r = Render(page);
        const TTextRun* last = r.Run("w100");
        ASSERT_NE(last, nullptr) << c.name;
        EXPECT_TRUE(test::HasColor(r.image, last->rect, QColor(255, 0, 0), 60)) << c.name;
        EXPECT_FALSE(test::HasColor(r.image, r.Run("w99")->rect, QColor(255, 0, 0), 60)) << c.name;
    }
}

TEST(HostilePages, ThousandsOfBlocksWithFontsLeftOpenAreBounded) {
    // Each block's font differs, so the parser rebuilds every earlier one inside the next block.
    std::string page;
    // The HTML parsing rules reopen at most three identical formatting elements, so fonts of one
    // colour would not pile up. The numbers 100000 to 100399 serve as six-digit colours, no two
    // alike.
    for (int i = 0; i < 400; ++i) page += "<p><font color=#" + std::to_string(100000 + i) + ">w";
    page += "<p>end";
    // Shows that this page does need bounding; without it the depth check below could pass on a
    // page left as it was.
    EXPECT_NE(BoundPage(page), page);
    auto r = Render(page);
    EXPECT_LE(MaxDepth(r.doc->Doc()->root()), kMaxElementDepth + 4);
    EXPECT_NE(r.Run("end"), nullptr);
}

// Taking these end tags at face value would make the nesting look shallower than the tree the
// parser builds.
TEST(HostilePages, EndTagsOfFormattingBehindTablesAreBounded) {
    // Each </font> meets a table between it and its font: the parser keeps the font open.
    const std::string pages[] = {Repeat("<font color=red><table></font><b>", 300) + "x</body>",
                                 Repeat("<a href=#><table><tr><td></a><a href=#>", 200) + "x</body>"};
    for (const auto& page : pages) {
        auto r = Render(page);
        EXPECT_LE(MaxDepth(r.doc->Doc()->root()), kMaxElementDepth + 4);
        EXPECT_FALSE(r.doc->Runs().empty());
    }
}

TEST(HostilePages, RandomBytesNeverCrash) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(2000 + round * 500, '\0');
        for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
        // Odd rounds keep only the length of the random bytes and fill it with pieces of tags,
        // which pure noise seldom forms.
        if (round % 2) {  // markup-rich noise
            // The 14 in the loop below must match the length of this list. The random letter after
            // each piece can complete it, as when "</" becomes "</b" or "&#" becomes "&#x".
            static const char* bits[] = {"<table>", "<td colspan=0>", "<font size=+9>", "</", "<!--", "<style>", "<img src=",
                                         "<a href=#", "<br clear=", "\"", ">", "<select><option>", "<frameset cols=", "&#"};
            std::string s;
            while (s.size() < bytes.size()) s += bits[rng() % 14] + std::string(1, static_cast<char>('a' + rng() % 26));
            bytes = s;
        }
        auto r = Render(DecodePage(bytes), 300);
        EXPECT_GE(r.doc->Height(), 0);
    }
}

}  // namespace
}  // namespace eb::html
