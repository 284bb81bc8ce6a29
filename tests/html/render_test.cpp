// Headless rendering of whole pages, as bookpack render does it.
#include <gtest/gtest.h>

#include "fixture_book.h"
#include "html/htmlrender.h"
#include "html/htmlviewer.h"
#include "store/container.h"

namespace eb::html {
namespace {

TEST(RenderPage, WholePageHeightFromTheContainer) {
    std::string tall = "<body bgcolor=#00ff00><p>top</p><div style=\"height:3000px\"></div><p>bottom</p></body>";
    testsupport::FixtureBook book{
        {"run/pages/tall.htm", tall},
        {"run/pages/set.htm", "<frameset cols=\"50%,*\"><frame src=tall.htm><frame src=tall.htm></frameset>"},
    };
    book.Pack(true);
    book.Mount();
    const QImage img = RenderPage("d:\\run\\pages\\tall.htm", 320);
    EXPECT_EQ(img.width(), 320);
    EXPECT_GT(img.height(), 3000);
    EXPECT_EQ(img.pixelColor(160, img.height() - 2), QColor(0, 255, 0));
    const QImage set = RenderPage("d:\\run\\pages\\set.htm", 400, PaneDefaults(), StoreContentSource(), 300);
    EXPECT_EQ(set.size(), QSize(400, 300));
    EXPECT_EQ(set.pixelColor(100, 150), QColor(0, 255, 0));
    EXPECT_EQ(set.pixelColor(300, 150), QColor(0, 255, 0));
    EXPECT_THROW(RenderPage("d:\\run\\pages\\none.htm", 300), ELoadError);
    CloseContainer();
}

TEST(RenderPage, PaneDefaultsAreThePaneSettings) {
    const TViewSettings s = PaneDefaults();
    EXPECT_EQ(s.DefFontName, "Arial");
    EXPECT_EQ(s.DefFontSize, 8);
    EXPECT_EQ(s.DefHotSpotColor, QColor(0x66, 0x33, 0x00));
    EXPECT_EQ(s.DefBackground, QColor(255, 255, 255));
}

}  // namespace
}  // namespace eb::html
