// A hit control on its own, with a recording handler: what keys and accessible actions hand on.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "skin/HitControl.h"

namespace eb {
namespace {

// Drives three hit controls inside a real, active window and checks what each passes on to its
// handler, to the keyboard focus and to accessibility clients. All three share one recorder, which
// turns every pointer call into a line of text, so a test compares kind, order and coordinates at
// once. A key that a control does not take travels up to the window, whose own list shows that
// outcome. Gaining focus can itself log a move, so the tests that count presses clear the log
// after setting the focus.
struct Recorder : IHitHandler {
    std::vector<std::string> log;
    void HandlePointerMove(const QPoint& p, const QPoint&) override { log.push_back("move " + Pt(p)); }
    void HandlePointerPress(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint& p, const QPoint&) override {
        log.push_back("press " + Pt(p));
    }
    void HandlePointerRelease(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint& p) override { log.push_back("release " + Pt(p)); }
    static std::string Pt(const QPoint& p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }
};

// The window around the controls: keys nobody took arrive here.
struct Window : QWidget {
    // In order of arrival. No test clears it, so comparing the whole vector also proves that no
    // earlier key slipped past a control.
    std::vector<int> keys;
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

class HitControlTest : public ::testing::Test {
protected:
    // The window has to be active before a test runs, because focus changes and focusWidget()
    // depend on it; the assertion stops the test otherwise.
    void SetUp() override {
        window_.resize(200, 100);
        a_ = new THitControl(&window_, &rec_);
        b_ = new THitControl(&window_, &rec_);
        c_ = new THitControl(&window_, &rec_);
        a_->setGeometry(10, 10, 20, 10);
        b_->setGeometry(40, 10, 20, 10);
        c_->setGeometry(70, 10, 20, 10);
        window_.show();
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }
    Window window_;
    Recorder rec_;
    // Children of window_, which deletes them; the fixture must not.
    THitControl *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

TEST_F(HitControlTest, SpaceAndEnterAreAPressAndAReleaseAtTheCentreInWindowCoordinates) {
    a_->Describe(THitControl::TKind::Button, "A");
    a_->setFocus(Qt::TabFocusReason);
    rec_.log.clear();
    QTest::keyClick(a_, Qt::Key_Space);
    QTest::keyClick(a_, Qt::Key_Return);
    // a_ covers x 10 to 29 and y 10 to 19 in the window, so its integer centre is (10+29)/2 = 19
    // and (10+19)/2 = 14.
    EXPECT_EQ(rec_.log, (std::vector<std::string>{"press 19,14", "release 19,14", "press 19,14", "release 19,14"}));
    // With a modifier it is no press: the window has the key.
    QTest::keyClick(a_, Qt::Key_Space, Qt::ControlModifier);
    // Still the four entries of the two plain keys.
    EXPECT_EQ(rec_.log.size(), 4u);
    ASSERT_FALSE(window_.keys.empty());
    EXPECT_EQ(window_.keys.back(), Qt::Key_Space);
}

TEST_F(HitControlTest, WhereEnterIsTheWindowsOwnKeyOnlySpacePresses) {
    a_->Describe(THitControl::TKind::Button, "A");
    a_->SetEnterPresses(false);
    a_->setFocus(Qt::TabFocusReason);
    rec_.log.clear();
    QTest::keyClick(a_, Qt::Key_Return);
    EXPECT_TRUE(rec_.log.empty());
    EXPECT_EQ(window_.keys, std::vector<int>{Qt::Key_Return});
    QTest::keyClick(a_, Qt::Key_Space);
    EXPECT_EQ(rec_.log.size(), 2u);
}

TEST_F(HitControlTest, ArrowsMoveAmongTheVisibleMembersOfOneGroupOnly) {
    bool on = false;
    // The last argument is the group: a_ and c_ share 1, while b_, placed between them, has 2 and
    // must be skipped.
    a_->Describe(THitControl::TKind::Radio, "A", [&] { return on; }, 1);
    b_->Describe(THitControl::TKind::Radio, "B", [&] { return on; }, 2);
    c_->Describe(THitControl::TKind::Radio, "C", [&] { return on; }, 1);
    a_->setFocus(Qt::TabFocusReason);
    QTest::keyClick(a_, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), c_);  // b is of another group
    QTest::keyClick(c_, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), a_);  // round
    QTest::keyClick(a_, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), c_);
    c_->hide();
    // c_ had the focus when it was hidden, so the focus is set explicitly rather than left
    // wherever Qt moves it.
    a_->setFocus(Qt::TabFocusReason);
    QTest::keyClick(a_, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), a_);  // alone in its group now: the window has the key
    EXPECT_EQ(window_.keys, std::vector<int>{Qt::Key_Left});
    // A button has no group.
    b_->Describe(THitControl::TKind::Button, "B", {}, 2);
    // The group 2 passed with the Button kind is dropped.
    EXPECT_EQ(b_->Group(), -1);
}

TEST_F(HitControlTest, ASwitchNamedByItsStatesCaptionsIsRenamedWhenItTurns) {
    bool on = false;
    a_->Describe(THitControl::TKind::Toggle, QString::fromUtf8("Регистр: нет"), [&] { return on; }, -1,
                 QString::fromUtf8("Регистр: да"));
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(a_);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8("Регистр: нет"));
    EXPECT_FALSE(i->state().checked);
    on = true;
    // The control reads the flag through its callback and cannot notice the assignment, so it has
    // to be told.
    a_->NotifyState();
    EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8("Регистр: да"));
    EXPECT_TRUE(i->state().checked);
    // The toggle action is a press at the centre, as a click.
    rec_.log.clear();
    i->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(rec_.log, (std::vector<std::string>{"press 19,14", "release 19,14"}));
}

TEST_F(HitControlTest, TheFocusMarkShowsOnlyOnceTheKeyboardMovedTheFocus) {
    a_->Describe(THitControl::TKind::Button, "A");
    // Samples the leftmost pixel column of a_, halfway down, where the mark would be drawn.
    auto edge = [&] { return window_.grab().toImage().pixelColor(10, 14); };
    const QColor before = edge();
    a_->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(edge(), before);
    EXPECT_TRUE(std::none_of(rec_.log.begin(), rec_.log.end(), [](const std::string& s) { return s.rfind("move", 0) == 0; }));
    // a_ already has the focus, and setting it again would bring no new focus event, so it goes to
    // b_ first.
    b_->setFocus(Qt::TabFocusReason);
    a_->setFocus(Qt::TabFocusReason);
    EXPECT_NE(edge(), before);
    // Only the last entry is compared, since b_ may have logged its own move before.
    EXPECT_EQ(rec_.log.back(), "move 19,14");  // pointed at, as the pointer would
}

}  // namespace
}  // namespace eb
