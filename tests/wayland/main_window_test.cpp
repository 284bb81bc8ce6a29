// The demo's main window as a Wayland client on weston headless: it opens shaped (the desktop shows
// through its cut corners), its popup opens at its spot over it, the About box is its transient
// child and ends its fade on its own face, it minimises through the compositor, and while it
// closes what has left its region shows the desktop.
#include <QApplication>
#include <QFileDialog>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>

#include "content/popup/PopupWin.h"
#include "dialogs/AboutBox.h"
#include "dialogs/FormOptions.h"
#include "content/pane/HtmlFrame.h"
#include "html/frameviewer.h"
#include "html/htmlviewer.h"
#include "print/PreviewForm.h"
#include "store/text1251.h"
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


// ---- every control of the cover and of the reading screen ----

// The demo's controls clicked on weston as a reader clicks them (the description's vx, vy plus a
// few pixels): each does what the reader suite sees it do on X11, and the windows it opens are on
// the screen, as children of the main window, popups at their spot counted from it.
class WaylandControls : public WaylandMainWindow {
protected:
    static std::string Shown(TMainForm& f) {
        const std::string file = LowerCase1251(f.HtmlPane()->CurrentFile());
        const auto sep = file.find_last_of("\\/");
        return sep == std::string::npos ? file : file.substr(sep + 1);
    }
    static TPopupWindow* ShownPopup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TPopupWindow*>(w); p && p->isVisible()) return p;
        return nullptr;
    }
    static QTreeWidget* VisibleTree(TMainForm& f) {
        for (QTreeWidget* t : f.findChildren<QTreeWidget*>())
            if (t->isVisible()) return t;
        return nullptr;
    }
    // The window on the screen whole (inside its mask), and where.
    static QPoint OnScreen(QWidget& w) {
        QPoint at;
        const QImage shot = ShotShowing([&w] { return w.grab().toImage(); }, w.mask(), &at);
        return at;
    }
    // A popup opened by a control: the main window's child, on the screen at the spot the
    // program gave it counted from the window.
    void ExpectPopupAtItsSpot(TMainForm& f, const char* name) {
        TPopupWindow* popup = ShownPopup();
        ASSERT_NE(popup, nullptr) << "no popup";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        EXPECT_EQ(popup->windowHandle()->transientParent(), f.windowHandle());
        // On the reading screen a popup slides in (for a tenth of a second): its mask reveals it.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return popup->mask().isEmpty() || popup->mask().boundingRect().height() == popup->height(); }))
            << "the popup never ended its slide";
        QPoint at;
        const QImage shot = ShotShowing(popup->grab().toImage(), popup->mask(), &at);
        EXPECT_GE(at.x(), 0) << "the popup is not on the screen";
        const QPoint spot = popup->mapToGlobal(QPoint(0, 0)) - f.mapToGlobal(QPoint(0, 0));
        if (at.x() >= 0) {
            EXPECT_EQ(at - windowAt_, spot) << "on the screen at " << (at - windowAt_).x() << "," << (at - windowAt_).y()
                                            << " of the window, put at " << spot.x() << "," << spot.y();
        }
        KeepShot(shot, QLatin1String(name));
        Owners().popups->HideAllPopups();
    }
    // For a control that opens a window with a loop of its own: once a visible top-level window
    // that find picks is exposed, check runs on it and close ends it. Returns whether it came.
    std::shared_ptr<bool> Answer(std::function<QWidget*()> find, std::function<void(QWidget&)> check,
                                 std::function<void(QWidget&)> close) {
        auto came = std::make_shared<bool>(false);
        auto step = std::make_shared<std::function<void()>>();
        auto tries = std::make_shared<int>(0);
        *step = [=] {
            QWidget* w = find();
            if (!w || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed()) {
                if (++*tries < 400) {
                    QTimer::singleShot(10, *step);
                    return;
                }
                // Never came (or never shown): whatever window runs a loop is ended, so the test goes on.
                if (QWidget* m = QApplication::activeModalWidget()) m->close();
                *step = nullptr;
                return;
            }
            *came = true;
            check(*w);
            close(*w);
            *step = nullptr;
        };
        QTimer::singleShot(0, *step);
        return came;
    }
    template <class T>
    static QWidget* TopLevel() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) return t;
        return nullptr;
    }
    // A child window of the main window, on the screen whole.
    void ExpectChildOnScreen(TMainForm& f, QWidget& w, const char* name) {
        EXPECT_EQ(w.windowHandle()->transientParent(), f.windowHandle()) << name;
        QPoint at;
        const QImage shot = ShotShowing([&w] { return w.grab().toImage(); }, w.mask(), &at);
        EXPECT_GE(at.x(), 0) << name << " is not on the screen whole";
        KeepShot(shot, QLatin1String(name));
    }
    // The main window opened, on the screen: where it lies there (it stays there).
    std::unique_ptr<TMainForm> OpenOnScreen() {
        media_->Add("song1.wav", {60000, false, 0, {}});  // the book's background music
        auto f = OpenDemo();
        f->CreateSkinnedDialog();  // as the program's start makes it after the window
        QImage shot;
        windowAt_ = CoverIn(*f, &shot);
        EXPECT_GE(windowAt_.x(), 0) << "the cover is not on the screen";
        return f;
    }
    // A click on the tree's row of that caption, its chapter opened first.
    static void ClickTreeItem(QTreeWidget& tree, const QString& caption) {
        const auto found = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
        QTreeWidgetItem* item = found.front();
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
        QApplication::processEvents();
    }
    void Click(TMainForm& f, QPoint p) {
        ClickSkin(f, p);
        ticks_.RunUntilIdle();
        QApplication::processEvents();
    }
    QPoint windowAt_{-1, -1};
};

TEST_F(WaylandControls, EveryControlOfTheCoverDoesItsWork) {
    auto f = OpenOnScreen();
    ASSERT_GE(windowAt_.x(), 0);
    QImage shot;
    {
        SCOPED_TRACE("«Планеты»: the chapters' popup at its spot");
        Click(*f, kPlanets);
        ExpectPopupAtItsSpot(*f, "cover-planets-popup");
    }
    {
        SCOPED_TRACE("«О книге»: the About box over the window");
        Click(*f, kAbout);
        auto* box = dynamic_cast<TAboutBox*>(Owners().about);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        ExpectChildOnScreen(*f, *box, "cover-about-box");
        QTest::keyClick(box, Qt::Key_Escape);
        ticks_.RunUntilIdle();
        EXPECT_FALSE(box->isVisible());
    }
    {
        SCOPED_TRACE("«Справка»: a copy of the program for the help");
        const std::size_t before = shell_.StartedPrograms().size();
        Click(*f, QPoint(80, 466));
        ASSERT_EQ(shell_.StartedPrograms().size(), before + 1);
        EXPECT_TRUE(shell_.StartedPrograms().back().self);
    }
    {
        SCOPED_TRACE("«Тезаурус»: a copy of the program for the thesaurus");
        const std::size_t before = shell_.StartedPrograms().size();
        Click(*f, QPoint(420, 466));
        ASSERT_EQ(shell_.StartedPrograms().size(), before + 1);
        EXPECT_TRUE(shell_.StartedPrograms().back().self);
        EXPECT_TRUE(shell_.StartedPrograms().back().arguments.contains(QStringLiteral("/t")));
    }
    {
        SCOPED_TRACE("«Музыка»: the background music goes off and on");
        const bool was = f->Options().bgSound;
        Click(*f, QPoint(250, 466));
        EXPECT_NE(f->Options().bgSound, was);
        Click(*f, QPoint(250, 466));
        EXPECT_EQ(f->Options().bgSound, was);
    }
    {
        SCOPED_TRACE("«Настройки»: the options dialog over the window");
        auto came = Answer([] { return TopLevel<TFormOptions>(); },
                           [&](QWidget& w) { ExpectChildOnScreen(*f, w, "cover-options"); },
                           [](QWidget& w) { static_cast<QDialog&>(w).reject(); });
        Click(*f, QPoint(590, 466));
        EXPECT_TRUE(QTest::qWaitFor([&] { return *came; }, 5000)) << "the options dialog did not come";
    }
    {
        SCOPED_TRACE("«3D», then «2D»: the switches of the view");
        RScreen& cover = f->Catalogue().screens[0];
        ASSERT_EQ(cover.switchGroups.size(), 2u);
        EXPECT_TRUE(cover.switchGroups[0].state);
        Click(*f, QPoint(733, 220));
        EXPECT_TRUE(cover.switchGroups[1].state);
        EXPECT_FALSE(cover.switchGroups[0].state);
        Click(*f, QPoint(733, 170));
        EXPECT_TRUE(cover.switchGroups[0].state);
        EXPECT_FALSE(cover.switchGroups[1].state);
    }
    {
        SCOPED_TRACE("«Галерея»: the gallery screen, and back to the cover");
        Click(*f, QPoint(250, 422));
        EXPECT_EQ(f->CurrentScreen(), 2);
        Click(*f, QPoint(660, 72));  // «К книге»: the reading screen
        EXPECT_EQ(f->CurrentScreen(), 1);
        Click(*f, QPoint(748, 396));  // «Обложка»
        EXPECT_EQ(f->CurrentScreen(), 0);
    }
    {
        SCOPED_TRACE("«Читать»: the reading screen on its start page");
        Click(*f, QPoint(80, 422));
        EXPECT_EQ(f->CurrentScreen(), 1);
        EXPECT_EQ(Shown(*f), "start.htm");
        ASSERT_GE(CoverIn(*f, &shot).x(), 0) << "the reading screen is not on the screen";
        KeepShot(shot, QStringLiteral("reading-screen"));
    }
}

TEST_F(WaylandControls, EveryControlOfTheReadingScreenDoesItsWork) {
    auto f = OpenOnScreen();
    ASSERT_GE(windowAt_.x(), 0);
    Click(*f, QPoint(80, 422));
    ASSERT_EQ(f->CurrentScreen(), 1);
    ASSERT_EQ(Shown(*f), "start.htm");
    auto button = [](int vx, int vy) { return QPoint(vx + 20, vy + 20); };
    {
        SCOPED_TRACE("«Следующий раздел», «Предыдущий раздел»");
        Click(*f, button(334, 48));
        EXPECT_EQ(Shown(*f), "sun.htm");
        Click(*f, button(292, 48));
        EXPECT_EQ(Shown(*f), "start.htm");
    }
    {
        SCOPED_TRACE("«Назад», «Вперёд», «Первая страница»");
        Click(*f, button(334, 48));
        ASSERT_EQ(Shown(*f), "sun.htm");
        Click(*f, button(40, 48));
        EXPECT_EQ(Shown(*f), "start.htm");
        Click(*f, button(124, 48));
        EXPECT_EQ(Shown(*f), "sun.htm");
        Click(*f, button(208, 48));
        EXPECT_EQ(Shown(*f), "start.htm");
    }
    {
        SCOPED_TRACE("«Список пройденных страниц», «Список страниц впереди»: the history popups");
        Click(*f, button(334, 48));
        ASSERT_EQ(Shown(*f), "sun.htm");
        Click(*f, button(82, 48));
        ExpectPopupAtItsSpot(*f, "reading-history-back");
        Click(*f, button(40, 48));  // back, so that there is a page ahead
        Click(*f, button(166, 48));
        ExpectPopupAtItsSpot(*f, "reading-history-forward");
    }
    {
        SCOPED_TRACE("«Добавить страницу в избранное», «Избранное»");
        Click(*f, button(460, 48));
        Click(*f, button(418, 48));
        ExpectPopupAtItsSpot(*f, "reading-favorites");
    }
    {
        SCOPED_TRACE("the page's menu at the pointer");
        html::TFrameViewer* v = f->HtmlPane()->CurrentViewer();
        ASSERT_NE(v, nullptr);
        QWidget* page = v->ActiveViewer() ? static_cast<QWidget*>(v->ActiveViewer()->viewport()) : v;
        QTest::mouseClick(page, Qt::RightButton, {}, QPoint(200, 200));
        QApplication::processEvents();
        ticks_.RunUntilIdle();
        ExpectPopupAtItsSpot(*f, "reading-page-menu");
    }
    {
        SCOPED_TRACE("«В начало страницы»");
        QTreeWidget* tree = VisibleTree(*f);
        ASSERT_NE(tree, nullptr);
        ClickTreeItem(*tree, QStringLiteral("Ссылки всех видов"));  // a page long enough to scroll
        ASSERT_EQ(Shown(*f), "links.htm");
        html::THTMLViewer* doc = f->HtmlPane()->CurrentViewer()->ActiveViewer();
        ASSERT_NE(doc, nullptr);
        doc->SetVScrollBarPosition(200);
        ASSERT_GT(doc->VScrollBarPosition(), 0);
        Click(*f, button(250, 48));
        EXPECT_EQ(doc->VScrollBarPosition(), 0);
    }
    {
        SCOPED_TRACE("«Регистр»: the case switch");
        const bool was = f->MatchCase();
        Click(*f, QPoint(650, 62));
        EXPECT_NE(f->MatchCase(), was);
        Click(*f, QPoint(650, 62));
        EXPECT_EQ(f->MatchCase(), was);
    }
    {
        SCOPED_TRACE("«Указатель», «Содержание», «Скрыть дерево»");
        QTreeWidget* contents = VisibleTree(*f);
        ASSERT_NE(contents, nullptr);
        Click(*f, QPoint(504, 532));
        QTreeWidget* index = VisibleTree(*f);
        ASSERT_NE(index, nullptr);
        EXPECT_NE(index, contents);
        Click(*f, QPoint(350, 532));
        EXPECT_EQ(VisibleTree(*f), contents);
        Click(*f, QPoint(658, 532));
        EXPECT_EQ(VisibleTree(*f), nullptr);
        Click(*f, QPoint(658, 532));
        EXPECT_EQ(VisibleTree(*f), contents);
    }
    {
        SCOPED_TRACE("«Поиск по книге»: the search dialog over the window");
        Click(*f, button(376, 48));
        auto* d = dynamic_cast<QWidget*>(Owners().dialog);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(Owners().dialog->IsDialogVisible());
        ticks_.RunUntilIdle();
        ExpectChildOnScreen(*f, *d, "reading-search-dialog");
        Owners().dialog->CloseDialog();
        EXPECT_FALSE(Owners().dialog->IsDialogVisible());
    }
    {
        SCOPED_TRACE("«Печать»: the skinned dialog that says there is no printer, then the print preview");
        auto told = Answer(
            [] { return Owners().dialog && Owners().dialog->IsDialogVisible() ? dynamic_cast<QWidget*>(Owners().dialog) : nullptr; },
            [&](QWidget& w) { ExpectChildOnScreen(*f, w, "reading-print-no-printer"); },
            [](QWidget&) { Owners().dialog->CloseDialog(); });
        auto came = Answer([] { return TopLevel<TPreviewForm>(); },
                           [&](QWidget& w) { ExpectChildOnScreen(*f, w, "reading-print-preview"); },
                           [](QWidget& w) { static_cast<QDialog&>(w).reject(); });
        Click(*f, button(544, 48));
        EXPECT_TRUE(QTest::qWaitFor([&] { return *came; }, 5000)) << "the print preview did not come";
        EXPECT_TRUE(*told) << "no word of the missing printer (this machine has none)";
    }
    {
        SCOPED_TRACE("«Сохранить копию страницы»: the save window");
        auto came = Answer([] { return TopLevel<QFileDialog>(); },
                           [&](QWidget& w) { ExpectChildOnScreen(*f, w, "reading-save-copy"); },
                           [](QWidget& w) { static_cast<QDialog&>(w).reject(); });
        Click(*f, button(586, 48));
        EXPECT_TRUE(QTest::qWaitFor([&] { return *came; }, 5000)) << "the save window did not come";
    }
    {
        SCOPED_TRACE("«Настройки», «О книге» of the reading screen");
        auto came = Answer([] { return TopLevel<TFormOptions>(); },
                           [&](QWidget& w) { ExpectChildOnScreen(*f, w, "reading-options"); },
                           [](QWidget& w) { static_cast<QDialog&>(w).reject(); });
        Click(*f, button(728, 192));
        EXPECT_TRUE(QTest::qWaitFor([&] { return *came; }, 5000)) << "the options dialog did not come";
        Click(*f, button(728, 238));
        auto* box = dynamic_cast<TAboutBox*>(Owners().about);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        ExpectChildOnScreen(*f, *box, "reading-about-box");
        QTest::keyClick(box, Qt::Key_Escape);
        ticks_.RunUntilIdle();
    }
    {
        SCOPED_TRACE("«Тезаурус», «Справка»: copies of the program");
        const std::size_t before = shell_.StartedPrograms().size();
        Click(*f, button(728, 100));
        Click(*f, button(728, 284));
        ASSERT_EQ(shell_.StartedPrograms().size(), before + 2);
        EXPECT_TRUE(shell_.StartedPrograms()[before].arguments.contains(QStringLiteral("/t")));
        EXPECT_TRUE(shell_.StartedPrograms()[before + 1].self);
    }
    {
        SCOPED_TRACE("«Обычное окно» and back");
        Click(*f, button(728, 146));
        ASSERT_TRUE(f->InStandardLayout());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        f->StandardToolBar()->actions().back()->trigger();  // «Свернуть»
        QApplication::processEvents();
        ticks_.RunUntilIdle();
        EXPECT_FALSE(f->InStandardLayout());
        EXPECT_EQ(f->CurrentScreen(), 1);
    }
    {
        SCOPED_TRACE("«Галерея и материалы», «Обложка»");
        Click(*f, button(728, 330));
        EXPECT_EQ(f->CurrentScreen(), 2);
        Click(*f, QPoint(660, 72));
        ASSERT_EQ(f->CurrentScreen(), 1);
        Click(*f, button(728, 376));
        EXPECT_EQ(f->CurrentScreen(), 0);
    }
}

}  // namespace
}  // namespace eb::test
