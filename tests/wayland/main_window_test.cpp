// The demo's main window as a Wayland client on weston headless: it opens shaped (the desktop shows
// through its cut corners), its popup opens at its spot over it, the About box is its transient
// child and ends its fade on its own face, it minimises through the compositor, and while it
// closes what has left its region shows the desktop.
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>

#include "content/popup/PopupWin.h"
#include "dialogs/AboutBox.h"
#include "owners/Owners.h"
#include "platform/display_server.h"
#include "shell_fixture.h"
#include "weston.h"

namespace eb::test {
namespace {

namespace fs = std::filesystem;

// Where the demo's skin puts its controls (the description's vx, vy plus a few pixels inside).
const QPoint kPlanets(420, 422);  // «Планеты»: the chapters' popup
const QPoint kAbout(590, 422);    // «О книге»
const QPoint kMinimize(735, 13);
const QPoint kClose(765, 13);

// The desktop as the test saw it before the window opened: a few levels off may remain of
// weston's fade-in of its screen at the start, which creeps in by single levels at its end.
bool AsTheDesktop(QRgb seen, QRgb desktop) {
    const int tol = 3;
    return std::abs(qRed(seen) - qRed(desktop)) <= tol && std::abs(qGreen(seen) - qGreen(desktop)) <= tol &&
           std::abs(qBlue(seen) - qBlue(desktop)) <= tol;
}

class WaylandMainWindow : public OwnersTest {
protected:
    void SetUp() override {
        OwnersTest::SetUp();
        if (!TheWeston()) GTEST_SKIP() << "no Wayland compositor: " << WestonSkipReason().toStdString();
        ASSERT_TRUE(OnWayland());
        // The desktop once it stands still: weston's shell draws its background after the start
        // and fades the screen in.
        const QPoint middle(512, 384);
        QImage last;
        bool still = false;
        for (int attempt = 0; attempt < 100 && !still; ++attempt) {
            desktop_ = TheWeston()->Screenshot();
            still = !desktop_.isNull() && qGray(desktop_.pixel(middle)) > 0 && desktop_ == last;
            last = desktop_;
            if (!still) QTest::qWait(50);
        }
        ASSERT_TRUE(still) << "the desktop never stood still";
    }
    std::unique_ptr<TMainForm> OpenDemo() {
        RStartup st;
        st.programFolder = fs::path(EB_DEMO_BOOK) / "run";
        auto f = std::make_unique<TMainForm>(st, Services());
        f->OnApplicationEnd = [this] { ++appEnds_; };
        EXPECT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->isVisible(); }));
        ticks_.RunUntilIdle();  // the opening animation of the window's outline, to its end
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return f;
    }
    // The cover on the screen: its face inside its outline (the status line's text included),
    // the desktop outside it.
    QPoint CoverIn(TMainForm& f, QImage* shot) {
        QPoint at;
        *shot = ShotShowing([&f] { return f.grab().toImage(); }, f.mask(), &at);
        if (at.x() < 0) KeepShot(*shot, QStringLiteral("cover-missing"));
        return at;
    }
    QImage desktop_;  // the screen before the window opened
};

TEST_F(WaylandMainWindow, OpensShapedWithItsPopupAndAboutBoxOverIt) {
    auto f = OpenDemo();
    ASSERT_FALSE(f->mask().isEmpty());
    QImage shot;
    const QPoint cover = CoverIn(*f, &shot);
    ASSERT_GE(cover.x(), 0) << "the cover is not on the screen";
    ASSERT_FALSE(f->mask().contains(QPoint(1, 1)));
    KeepShot(shot, QStringLiteral("cover"));

    // «Планеты»: the popup opens where the program put it, counted from the window.
    ClickSkin(*f, kPlanets);
    ticks_.RunUntilIdle();
    TPopupWindow* popup = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TPopupWindow*>(w); p && p->isVisible()) popup = p;
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_EQ(popup->windowHandle()->transientParent(), f->windowHandle());
    QPoint at;
    shot = ShotShowing(popup->grab().toImage(), popup->mask(), &at);
    ASSERT_GE(at.x(), 0) << "the popup is not on the screen";
    EXPECT_EQ(at - cover, popup->mapToGlobal(QPoint(0, 0)) - f->mapToGlobal(QPoint(0, 0)));
    KeepShot(shot, QStringLiteral("cover-popup"));
    Owners().popups->HideAllPopups();

    // «О книге»: the About box, a child of the window, fades in to its own face.
    ClickSkin(*f, kAbout);
    auto* box = dynamic_cast<TAboutBox*>(Owners().about);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowHandle()->transientParent(), f->windowHandle());
    ticks_.RunUntilIdle();
    ASSERT_FALSE(box->Fade().Running());
    const QImage face = box->grab().toImage();
    EXPECT_EQ(face.convertToFormat(QImage::Format_RGB32), box->Face().convertToFormat(QImage::Format_RGB32));
    shot = ShotShowing(face, box->mask(), &at);
    EXPECT_GE(at.x(), 0) << "the About box is not on the screen whole";
    KeepShot(shot, QStringLiteral("cover-about"));
    QTest::keyClick(box, Qt::Key_Escape);
    ticks_.RunUntilIdle();
    EXPECT_FALSE(box->isVisible());

    // The close button: the window's region shrinks, and what has left it shows the desktop.
    ClickSkin(*f, kClose);
    const QRegion outline = f->WindowRegion();
    for (int i = 0; i < 2000 && appEnds_ == 0 && f->WindowRegion().boundingRect().width() > f->width() / 2; ++i)
        ticks_.AdvanceAll(1);
    ASSERT_EQ(appEnds_, 0);
    const QRegion left = outline - f->WindowRegion();
    ASSERT_FALSE(left.isEmpty());
    const QPoint gone = left.begin()->center();
    QPoint shown(-1, -1);
    for (const QRect& r : f->WindowRegion()) shown = r.center();
    ASSERT_GE(shown.x(), 0);
    const QImage still = f->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Both the part gone and the part still shown, in one picture: a screenshot taken while the
    // compositor is between two frames of the region's change may show either half-way.
    bool cleared = false;
    for (int attempt = 0; attempt < 40; ++attempt) {
        QApplication::processEvents();
        shot = TheWeston()->Screenshot();
        cleared = AsTheDesktop(shot.pixel(cover + gone), desktop_.pixel(cover + gone));
        if (cleared && shot.pixel(cover + shown) == still.pixel(shown)) break;
        QTest::qWait(50);
    }
    EXPECT_TRUE(cleared) << "the part that left the region still shows the window";
    EXPECT_EQ(shot.pixel(cover + shown), still.pixel(shown)) << "the region left shows the window's face";
    KeepShot(shot, QStringLiteral("cover-closing"));
    ticks_.RunUntilIdle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return appEnds_ > 0; }));
}

// The cut corners show the desktop, not the window's rectangle, and the status line's text is
// on the screen. When the compositor's first configure came only after the opening had run, the
// window painted itself whole and its face went over the corners and over the status line's
// band (a clip that Qt's raster engine left unapplied); that happened in one start of three or more.
TEST_F(WaylandMainWindow, TheCutCornersShowTheDesktopAndTheStatusLineItsText) {
    auto f = OpenDemo();
    ASSERT_FALSE(f->mask().contains(QPoint(1, 1)));
    QImage shot;
    ASSERT_GE(CoverIn(*f, &shot).x(), 0) << "the cover is not on the screen";
    const QImage face = f->grab().toImage();
    const QSize size = f->size();
    const QPoint corners[] = {{1, 1}, {size.width() - 2, 1}, {1, size.height() - 2}, {size.width() - 2, size.height() - 2}};
    for (const QPoint& c : corners) ASSERT_FALSE(f->mask().contains(c)) << c.x() << "," << c.y();
    QPoint cover(-1, -1);
    bool desktop = false;
    for (int attempt = 0; attempt < 40 && !desktop; ++attempt) {
        shot = TheWeston()->StillShot();
        ASSERT_FALSE(shot.isNull());
        cover = FindPicture(shot, face, f->mask());
        desktop = cover.x() >= 0;
        for (const QPoint& c : corners) desktop = desktop && AsTheDesktop(shot.pixel(cover + c), desktop_.pixel(cover + c));
        if (!desktop) QTest::qWait(50);
    }
    KeepShot(shot, QStringLiteral("cover-corners"));
    ASSERT_GE(cover.x(), 0) << "the face inside the outline (with the status line's text) is not on the screen";
    for (const QPoint& c : corners)
        EXPECT_TRUE(AsTheDesktop(shot.pixel(cover + c), desktop_.pixel(cover + c)))
            << "corner " << c.x() << "," << c.y() << ": " << std::hex << shot.pixel(cover + c) << " where the desktop was "
            << desktop_.pixel(cover + c);
}

TEST_F(WaylandMainWindow, MinimisesThroughTheCompositor) {
    auto f = OpenDemo();
    QImage shot;
    ASSERT_GE(CoverIn(*f, &shot).x(), 0);
    ClickSkin(*f, kMinimize);
    ticks_.RunUntilIdle();
    // The compositor takes the window off the screen (it tells its clients nothing of it: Qt's
    // idea of the window's state is no witness here).
    const QImage cover = f->grab().toImage();
    bool gone = false;
    for (int attempt = 0; attempt < 40 && !gone; ++attempt) {
        QApplication::processEvents();
        gone = FindPicture(TheWeston()->Screenshot(), cover, f->mask()).x() < 0;
        if (!gone) QTest::qWait(50);
    }
    EXPECT_TRUE(gone) << "the minimised window is still on the screen";
}

}  // namespace
}  // namespace eb::test
