// Colours and weights old pages hand down, as a current browser draws them at the pane's defaults:
// the text colour a table starts from, the colour of borders given by attributes, bold by number.
#include <gtest/gtest.h>

#include "html/htmlengine.h"
#include "html_test_util.h"
#include "picture_bytes.h"

namespace eb::html {
namespace {

using test::HasColor;
using test::Pane;
using test::Render;

bool Reddish(const QColor& c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; }

TEST(QuirksInherit, AFontColourAroundATableStaysOutsideIt) {
    struct Case {
        const char* page;
        QColor cell;  // the colour the cell's text takes
    };
    const Case cases[] = {
        {"<body><font color=red><table><tr><td>cell</td></tr></table></font>", Qt::black},
        {"<body style='color:#008000'><font color=red><table><tr><td>cell</td></tr></table></font>", QColor(0, 128, 0)},
        {"<body text=#008000><div style='color:blue'><font color=red><div><table><tr><td>cell</td></tr></table></div></font></div>",
         QColor(0, 128, 0)},
        // The page's own sheet still colours its tables.
        {"<style>table {color: blue}</style><body><font color=red><table><tr><td>cell</td></tr></table></font>", Qt::blue},
    };
    for (const Case& c : cases) {
        auto r = Render(c.page, 400, Pane());
        ASSERT_TRUE(r.Run("cell")) << c.page;
        const QRect text = r.Run("cell")->rect;
        EXPECT_TRUE(HasColor(r.image, text, c.cell, 60)) << c.page;
        EXPECT_FALSE(HasColor(r.image, text, Qt::red, 60)) << c.page;
    }
    // A page with a doctype of today keeps the colour going into the table.
    auto std = Render("<!DOCTYPE html><body><font color=red><table><tr><td>cell</td></tr></table></font>", 400, Pane());
    ASSERT_TRUE(std.Run("cell"));
    EXPECT_TRUE(HasColor(std.image, std.Run("cell")->rect, Qt::red, 60));
}

TEST(QuirksInherit, AttributeBordersTakeTheTextColour) {
    // A raised table border in the text colour: lit at the top left, shaded at the bottom right.
    auto red = Render("<body style='color:#c00000'><table border=1 id=t><tr><td>x</td></tr></table>", 300, Pane());
    const QRect t = red.Rect("#t");
    EXPECT_TRUE(Reddish(red.At(t.left(), t.top()))) << red.At(t.left(), t.top()).name().toStdString();
    const QColor shade = red.At(t.right(), t.bottom());
    EXPECT_TRUE(shade.red() > 70 && shade.red() < 150 && shade.green() < 40) << shade.name().toStdString();
    // Black text gives the usual grey one.
    auto black = Render("<body><table border=1 id=t><tr><td>x</td></tr></table>", 300, Pane());
    const QColor lit = black.At(black.Rect("#t").left(), black.Rect("#t").top());
    EXPECT_TRUE(lit.red() > 120 && lit.red() < 200 && lit.red() == lit.blue()) << lit.name().toStdString();
    // A linked picture's border is in the link colour.
    auto files = std::make_shared<std::map<std::string, std::string>>();
    (*files)["d:\\run\\p.png"] = testsupport::SolidPicture("PNG", Qt::white, 20, 20);
    auto link = Render("<body><a href=x.htm><img id=i src=p.png width=20 height=20 border=1></a>", 300, Pane(), test::MemorySource(files));
    const QRect i = link.Rect("#i");
    const QColor edge = link.At(i.left(), i.top() + 10);  // the picture itself is white
    EXPECT_TRUE(edge.blue() > 150 && edge.red() < 80) << edge.name().toStdString();
}

TEST(QuirksInherit, NumericWeightsAreBold) {
    auto r = Render("<body><span style='font-weight:600'>semi</span> <span style='font-weight:700'>bold</span> "
                    "<span style='font-weight:400'>plain</span>",
                    400, Pane());
    ASSERT_TRUE(r.Run("semi") && r.Run("bold") && r.Run("plain"));
    EXPECT_GE(r.Run("semi")->font.weight(), QFont::DemiBold);
    EXPECT_GE(r.Run("bold")->font.weight(), QFont::Bold);
    EXPECT_EQ(r.Run("plain")->font.weight(), QFont::Normal);
}

}  // namespace
}  // namespace eb::html
