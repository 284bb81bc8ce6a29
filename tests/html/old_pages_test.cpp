// Real pages of the years the books were written, from Debian's documentation packages (see
// old_pages/README), laid out beside the geometry a current browser gives them.
#include <gtest/gtest.h>

#include <litehtml.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "html/htmlengine.h"
#include "html_test_util.h"

namespace eb::html {
namespace {


// The folder's files as the content store would give them, the page under d:\run\.
test::Rendered OldPage(const std::string& name, int width = 800) {
    const auto files = test::FolderFiles(EB_OLD_PAGES_DIR, "d:\\run\\");
    TViewSettings pane;
    pane.DefFontSize = 8;  // Arial 8 pt, 11 px
    const std::string page = DecodePage(files->at("d:\\run\\" + name));
    return test::Render(page, width, pane, test::MemorySource(files), "d:\\run\\" + name);
}

std::vector<QRect> All(const test::Rendered& r, const char* selector) {
    std::vector<QRect> out;
    for (auto& el : r.doc->Doc()->root()->select_all(selector)) out.push_back(ElementRect(el));
    return out;
}

TEST(OldPages, AnHtml32ManualWithTables) {
    // xfig's internationalization page: no table width rule of its own, tables of 90 % with
    // headers, preformatted examples, lists, pictures. The browser's geometry at 800 px:
    auto r = OldPage("xfig-i18n.html");
    const std::vector<int> browserH2 = {411, 563, 870, 1061, 1729, 2616, 2841};
    const std::vector<QRect> h2 = All(r, "h2");
    ASSERT_EQ(h2.size(), browserH2.size());
    for (std::size_t i = 0; i < h2.size(); ++i) EXPECT_NEAR(h2[i].top(), browserH2[i], browserH2[i] / 25) << "heading " << i;
    const std::vector<QRect> tables = All(r, "table");
    ASSERT_EQ(tables.size(), 2u);
    for (const QRect& t : tables) {
        EXPECT_NEAR(t.left(), 47, 2);
        EXPECT_NEAR(t.width(), 706, 2);
    }
    const std::vector<QRect> th = All(r, "th");
    ASSERT_EQ(th.size(), 6u);
    const int browserTh[] = {259, 240, 196, 334, 140, 221};
    for (std::size_t i = 0; i < th.size(); ++i) EXPECT_NEAR(th[i].width(), browserTh[i], 10) << "header cell " << i;
}

TEST(OldPages, ALayoutOfNestedTables) {
    // libxml2's help page: a banner table of logos beside a framed title, then a menu column of
    // 200 px beside the text column, each a nest of tables.
    auto r = OldPage("libxml2-help.html");
    const std::vector<QRect> t = All(r, "table");
    ASSERT_EQ(t.size(), 11u);
    const QRect title = t[1], menu = t[5], text = t[8];
    EXPECT_NEAR(title.left(), 349, 12);
    EXPECT_NEAR(title.width(), 423, 12);
    EXPECT_NEAR(menu.width(), 200, 2);
    EXPECT_NEAR(text.left(), 210, 4);
    EXPECT_NEAR(text.width(), 584, 6);
    ASSERT_TRUE(r.El("h1"));
    EXPECT_NEAR(r.Rect("h1").top(), 66, 10);
}

}  // namespace
}  // namespace eb::html
