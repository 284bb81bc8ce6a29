// Form controls sized, placed and drawn as browsers' default controls at the page's font size:
// tiny pages beside the geometry headless Chromium gives them with the pane's defaults (Arial
// 11 px, 800 px wide; the numbers in the cases are Chromium's).
#include <gtest/gtest.h>

#include "html/htmlengine.h"
#include "html_test_util.h"

namespace eb::html {
namespace {

using test::Pane;
using test::Render;

struct Box {
    const char* selector;
    double x, y, w, h;
};

void ExpectBoxes(const test::Rendered& r, std::initializer_list<Box> boxes) {
    for (const Box& b : boxes) {
        const QRect got = r.Rect(b.selector);
        EXPECT_NEAR(got.x(), b.x, 1) << b.selector;
        EXPECT_NEAR(got.y(), b.y, 1) << b.selector;
        EXPECT_NEAR(got.width(), b.w, 1) << b.selector;
        EXPECT_NEAR(got.height(), b.h, 1) << b.selector;
    }
}

TEST(FormControls, SizedAndLinedUpAsBrowsersDoAtThePanesFont) {
    // Buttons and fields are 16 px high on a 16 px line (their text on its baseline), a check box
    // takes a 19 px line and a radio 18, a drop-down list 14.
    auto r = Render("<div id=d1><input id=go type=submit value=\"Go\"><br><input id=se type=submit value=\"Search\"> text<br>"
                    "<input id=fi value=\"field\"><br><input id=cb type=checkbox> check<br><input id=rb type=radio> radio<br>"
                    "<select id=sl><option>One<option>Two hundred</select> sel<br>end</div>",
                    800, Pane());
    ExpectBoxes(r, {{"#go", 8, 8, 27.13, 16},
                    {"#se", 8, 24, 42.39, 16},
                    {"#fi", 8, 40, 113, 16},
                    {"#cb", 12, 59, 13, 13},
                    {"#rb", 13, 78, 13, 13},
                    {"#sl", 8, 93, 71, 14},
                    {"#d1", 8, 8, 784, 111}});
    ASSERT_TRUE(r.Run("text") && r.Run("check") && r.Run("end"));
    EXPECT_NEAR(r.Run("text")->rect.y(), 25, 1);  // on the button's baseline
    EXPECT_NEAR(r.Run("check")->rect.y(), 62, 1);
    EXPECT_NEAR(r.Run("end")->rect.y(), 107, 1);
}

TEST(FormControls, WidthsFollowTheirSizeColumnsAndOptions) {
    auto r = Render("<div id=d2><input id=f30 size=30 value=x><input id=se2 type=submit value=\"Search\"></div>"
                    "<div>Alone: <input id=f5 type=text size=5></div>"
                    "<p><select id=sl2><option>One</select><select id=sl3><option>mmmmmmmmmm</select><input id=f1 size=1>"
                    "<input id=f2 size=2><input id=f50 size=50><textarea id=ta></textarea><textarea id=ta2 cols=10 rows=3></textarea>",
                    800, Pane());
    ExpectBoxes(r, {{"#f30", 8, 8, 163, 16}, {"#se2", 171, 8, 42.39, 16}, {"#d2", 8, 8, 784, 16}, {"#f5", 42.25, 24, 38, 16}});
    struct Width {
        const char* selector;
        double w, h;
    };
    for (const Width& w : {Width{"#sl2", 38, 14}, Width{"#sl3", 92, 14}, Width{"#f1", 18, 16}, Width{"#f2", 23, 16}, Width{"#f50", 263, 16},
                           Width{"#ta", 122, 26}, Width{"#ta2", 72, 36}}) {
        EXPECT_NEAR(r.Rect(w.selector).width(), w.w, 1) << w.selector;
        EXPECT_NEAR(r.Rect(w.selector).height(), w.h, 1) << w.selector;
    }
}

TEST(FormControls, ASearchBoxAndItsButtonShareTheLine) {
    // A 40-character box and its button fit 260 px (the box is 213 px wide, the button 42).
    auto r = Render("<div style='width:260px'><input id=q size=40><input id=go type=submit value=Search></div>", 800, Pane());
    EXPECT_EQ(r.Rect("#go").top(), r.Rect("#q").top());
    EXPECT_NEAR(r.Rect("#q").width(), 213, 1);
}

TEST(FormControls, TheirTextIsThePagesSmallerControlFont) {
    // 8.33 px text: "Search" is 26.4 px wide inside its button, drawn there in black.
    auto r = Render("<body bgcolor=#00ff00><input id=go type=submit value=Search>", 800, Pane());
    const QRect b = r.Rect("#go");
    int left = b.right(), right = b.left(), top = b.bottom(), bottom = b.top();
    for (int y = b.top() + 2; y < b.bottom() - 1; ++y)
        for (int x = b.left() + 2; x < b.right() - 1; ++x)
            if (qGray(r.image.pixel(x, y)) < 100) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_NEAR(right - left + 1, 26, 2);   // the ink of "Search" (12 px text would be 38)
    EXPECT_NEAR(bottom - top + 1, 6, 1);    // cap height of 8.33 px Arial
}

TEST(FormControls, ControlsWithoutWidgetsAreDrawnAsBrowsersDrawThem) {
    // The printed page and `bookpack render` have no widgets: the document draws the controls.
    auto r = Render("<body bgcolor=#00ff00><input type=submit value=Send id=b> <input type=checkbox checked id=c>"
                    " <input type=radio checked id=r> <input id=t value=text> <select id=s><option>One</select>",
                    600, Pane());
    const QRect b = r.Rect("#b"), c = r.Rect("#c"), rd = r.Rect("#r"), t = r.Rect("#t"), s = r.Rect("#s");
    ASSERT_TRUE(b.isValid() && c.isValid() && rd.isValid() && t.isValid() && s.isValid());
    EXPECT_EQ(r.At(b.left() + 3, b.center().y()), QColor(239, 239, 239));  // a light grey button face
    EXPECT_TRUE(test::HasColor(r.image, QRect(b.left(), b.center().y(), 1, 1), QColor(118, 118, 118), 20));  // its edge
    EXPECT_TRUE(test::HasColor(r.image, b.adjusted(3, 3, -3, -3), Qt::black, 300));  // its caption, dark
    EXPECT_EQ(r.At(t.left() + 2, t.center().y()), QColor(Qt::white));  // an edit box stays white
    // A checked box is blue with a white tick; a checked radio a blue dot in a white ring.
    EXPECT_EQ(r.At(c.left() + 3, c.top() + 3), QColor(0, 117, 255));
    EXPECT_TRUE(test::HasColor(r.image, c.adjusted(3, 3, -3, -3), Qt::white, 30));
    EXPECT_EQ(r.At(rd.left(), rd.top()), QColor(0, 255, 0));  // outside the circle
    EXPECT_EQ(r.At(rd.center().x(), rd.center().y()), QColor(0, 117, 255));
    // A drop-down list shows its arrow by its right edge, apart from its text.
    EXPECT_TRUE(test::HasColor(r.image, QRect(s.right() - 12, s.top() + 3, 8, s.height() - 6), Qt::black, 60));
    EXPECT_FALSE(test::HasColor(r.image, QRect(s.right() - 20, s.top() + 2, 6, s.height() - 4), Qt::black, 100));
}

}  // namespace
}  // namespace eb::html
