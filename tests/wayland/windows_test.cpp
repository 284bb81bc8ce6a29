// The demo's windows as clients of a real Wayland compositor (weston headless): the skinned
// dialogs, the About box, the options and font dialogs are transient children of their window,
// fade in from what the program itself drew and show whole on the screen; the book's popups and
// the hints open at their spot relative to the window; bringing a window forward is granted or
// said to be refused.
#include <QApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>

#include "describe/about.h"
#include "describe/catalogue.h"
#include "describe/dialog.h"
#include "describe/folders.h"
#include "dialogs/AboutBox.h"
#include "dialogs/CoolDialog.h"
#include "dialogs/FontForm.h"
#include "dialogs/FormOptions.h"
#include "platform/display_server.h"
#include "platform/fake/fake_settings.h"
#include "platform/qtext.h"
#include "store/bookpath.h"
#include "store/container.h"
#include "popup_fixture.h"
#include "weston.h"

namespace eb::test {
namespace {

namespace fs = std::filesystem;

// A window whose every pixel tells where it lies: found in a screenshot without doubt, and the
// picture a fade over it must start from.
class PatternWindow : public QWidget {
public:
    PatternWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(720, 540);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QImage img(size(), QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) line[x] = qRgb(x * 255 / width(), y * 255 / height(), (x ^ y) & 0xff);
        }
        QPainter(this).drawImage(0, 0, img);
    }
};

// A compositor's screen and what is on it.
class OnWeston : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TheWeston()) GTEST_SKIP() << "no Wayland compositor: " << WestonSkipReason().toStdString();
        ASSERT_TRUE(OnWayland()) << QGuiApplication::platformName().toStdString();
    }
};

class WaylandWindows : public OnWeston {
protected:
    void SetUp() override {
        OnWeston::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        old_ = SetTickSourceFactory([](QObject*) { return std::make_unique<TManualTickSource>(); });
        Owners() = ROwners{};
        const fs::path book = EB_DEMO_BOOK;
        bookpath::SetVirtualRoot(book);
        OpenContainer((book / "run" / "interface.dat").string());
        SetContainerBase(bookpath::ToBookPath(book, true));
        exeFolder_ = bookpath::ToBookPath(book / "run", true);
        parent_ = std::make_unique<PatternWindow>();
        parent_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent_.get()));
    }
    void TearDown() override {
        if (!TheWeston()) return;
        parent_.reset();
        Owners() = ROwners{};
        SetTickSourceFactory(old_);
        CloseContainer();
    }
    QPoint ParentIn(const QImage& shot) const { return WindowIn(shot, *parent_); }
    // A window that belongs to the pattern window: its native window is a transient child of it.
    void ExpectChildOfParent(QWidget& w) const {
        ASSERT_NE(w.windowHandle(), nullptr);
        EXPECT_EQ(w.windowHandle()->transientParent(), parent_->windowHandle());
    }

    TTickSourceFactory old_ = nullptr;
    std::string exeFolder_;
    std::unique_ptr<PatternWindow> parent_;
};

TEST_F(WaylandWindows, SkinnedDialogsAreChildrenOfTheirWindowAndFadeInFromItsPicture) {
    RCoolDialogSetup s;
    s.exeFolder = exeFolder_;
    s.dialogs = ParseDialogs(ReadDescriptionLines(exeFolder_ + "Dialog.txt"), FoldersFromProgramFolder(exeFolder_));
    s.mainWindow = parent_.get();
    TCoolDialog d(std::move(s));
    ASSERT_EQ(d.Dialogs().dialogs.size(), 4u);
    const QImage behind = parent_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        d.Show(kind, ToCp1251(QStringLiteral("Выберите файл для распаковки.")));
        ASSERT_TRUE(d.isVisible());
        ExpectChildOfParent(d);
        // The first frame is the parent's own picture where the dialog lies over it (the screen
        // itself cannot be read here), white beyond it.
        ASSERT_TRUE(d.Fade().Running());
        const QImage first = d.Fade().Output().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(first.size(), d.size());
        const QPoint offset = d.mapToGlobal(QPoint(0, 0)) - parent_->mapToGlobal(QPoint(0, 0));
        for (const QPoint p : {QPoint(1, 1), QPoint(d.width() / 2, d.height() / 2), QPoint(d.width() - 2, d.height() - 2)}) {
            const QPoint q = p + offset;
            const QRgb want = behind.rect().contains(q) ? behind.pixel(q) : qRgb(255, 255, 255);
            EXPECT_EQ(first.pixel(p), want) << p.x() << "," << p.y();
        }
        // The last frame is the dialog's own face, and that is what the compositor shows.
        static_cast<TManualTickSource&>(d.Fade().Timer()).Advance(60);
        ASSERT_FALSE(d.Fade().Running());
        QApplication::processEvents();
        const QImage face = d.grab().toImage();
        QPoint at;
        const QImage shot = ShotShowing(face, d.mask(), &at);
        EXPECT_GE(at.x(), 0) << "the dialog's picture is not on the screen whole";
        EXPECT_GE(ParentIn(shot).x(), 0) << "its window is not on the screen";
        KeepShot(shot, QStringLiteral("dialog%1").arg(kind + 1));
        // Closed by its first button with the pointer.
        ASSERT_FALSE(d.ButtonRects().empty());
        const QPoint button = d.ButtonRects()[0].center();
        QTest::mouseMove(&d, button);
        QTest::mousePress(&d, Qt::LeftButton, {}, button);
        QTest::mouseRelease(&d, Qt::LeftButton, {}, button);
        EXPECT_FALSE(d.isVisible());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WaylandWindows, AboutBoxIsAChildOfItsWindowAndEndsOnItsOwnPicture) {
    RAboutBoxSetup s;
    s.exeFolder = exeFolder_;
    s.about = ParseAbout(ReadDescriptionLines(exeFolder_ + "About.txt"), FoldersFromProgramFolder(exeFolder_));
    s.owner = parent_.get();
    TAboutBox box(std::move(s));
    const QImage before = TheWeston()->StillShot();
    ASSERT_FALSE(before.isNull());
    box.ShowAboutModal();
    ASSERT_TRUE(box.isVisible());
    ExpectChildOfParent(box);
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    ASSERT_TRUE(box.Fade().Running());
    static_cast<TManualTickSource&>(box.Fade().Timer()).Advance(60);
    ASSERT_FALSE(box.Fade().Running());
    QApplication::processEvents();
    const QImage face = box.grab().toImage();
    // The fade ends on the box's own face: its background picture with the texts on it.
    EXPECT_EQ(face.convertToFormat(QImage::Format_RGB32), box.Face().convertToFormat(QImage::Format_RGB32));
    QPoint at;
    const QImage shot = ShotShowing(face, box.mask(), &at);
    ASSERT_GE(at.x(), 0) << "the About box is not on the screen whole";
    EXPECT_GE(ParentIn(shot).x(), 0);
    // Its outline cuts its corners: what was on the screen shows there.
    ASSERT_FALSE(box.mask().isEmpty());
    ASSERT_FALSE(box.mask().contains(QPoint(2, 2)));
    const QImage settled = TheWeston()->StillShot();
    ASSERT_FALSE(settled.isNull());
    EXPECT_EQ(settled.pixel(at + QPoint(2, 2)), before.pixel(at + QPoint(2, 2)));
    KeepShot(shot, QStringLiteral("about"));
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(WaylandWindows, OptionsAndFontDialogsAreChildrenOfTheirWindow) {
    ROptionsValues values;
    MemorySettingsStore store;
    TFormOptions options(values, &store, true, true, parent_.get());
    options.ShowOptionsDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
    ExpectChildOfParent(options);
    QPoint at;
    QImage shot = ShotShowing(options.grab().toImage(), {}, &at);
    EXPECT_GE(at.x(), 0) << "the options dialog is not on the screen whole";
    KeepShot(shot, QStringLiteral("options"));
    options.reject();

    TFontForm font(parent_.get());
    font.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&font));
    ExpectChildOfParent(font);
    shot = ShotShowing(font.grab().toImage(), {}, &at);
    EXPECT_GE(at.x(), 0) << "the font dialog is not on the screen whole";
    KeepShot(shot, QStringLiteral("font"));
    font.reject();
}

// The book's popups (lists of the history and favorites, popups of the screens) and the hints
// of controls: popups of the compositor, at the spot the program chose counted from the window.
class WaylandPopups : public OnWeston {
protected:
    void SetUp() override {
        OnWeston::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        book_ = std::make_unique<popuptest::PopupBook>();
        // The window shows a picture of its own, so that the screenshot tells where it is.
        auto* face = new PatternWindow;
        face->setParent(&s_.window);
        face->setWindowFlags(Qt::Widget);
        face->move(0, 0);
        s_.window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        s_.window.resize(face->size());
        s_.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s_.window));
    }
    void TearDown() override {
        controller_.reset();
        book_.reset();
    }
    std::unique_ptr<popuptest::PopupBook> book_;
    popuptest::TestPopupHost::RShared s_;
    std::unique_ptr<TControlPopupWindow> controller_;
};

TEST_F(WaylandPopups, PopupsAndHintsOpenAtTheirSpotRelativeToTheWindow) {
    RPopupData fixed = popuptest::Popup(2, {"a", "b"}, {"1", "2"});
    fixed.xfon = 30;
    fixed.yfon = 40;
    s_.screens.resize(1);
    s_.screens[0].popups = {popuptest::Popup(1, {"first", "second", "third"}, {"1", "2", "3"}), fixed};
    controller_ = std::make_unique<TControlPopupWindow>(std::make_unique<popuptest::TestPopupHost>(s_));
    controller_->SetAnimationOffered(false);
    controller_->RebuildPopups();
    struct Case {
        const char* name;
        int number;
        QPoint spot;  // where it is asked for, in the window
    } cases[] = {{"popup-at-point", 1, {300, 200}}, {"popup-fixed", 2, {500, 400}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller_->ShowPopup(c.number, s_.window.mapToGlobal(c.spot));
        QWidget* popup = controller_->FindPopup(c.number);
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        ASSERT_NE(popup->windowHandle(), nullptr);
        EXPECT_EQ(popup->windowHandle()->transientParent(), s_.window.windowHandle());
        const QPoint expected = popup->mapToGlobal(QPoint(0, 0)) - s_.window.mapToGlobal(QPoint(0, 0));
        if (c.number == 2) {
            EXPECT_EQ(expected, QPoint(30, 40));
        }
        QPoint at;
        const QImage shot = ShotShowing(popup->grab().toImage(), popup->mask(), &at);
        ASSERT_GE(at.x(), 0) << "the popup is not on the screen";
        const QPoint window = WindowIn(shot, s_.window);
        ASSERT_GE(window.x(), 0);
        EXPECT_EQ(at - window, expected);
        KeepShot(shot, QLatin1String(c.name));
        popup->hide();
    }
    // A hint of a control: the tooltip lies where Qt put it, counted from the window.
    QToolTip::showText(s_.window.mapToGlobal(QPoint(200, 150)), QStringLiteral("Подсказка"), &s_.window);
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
    QPoint at;
    const QImage shot = ShotShowing(tip->grab().toImage(), {}, &at);
    ASSERT_GE(at.x(), 0) << "the hint is not on the screen";
    const QPoint window = WindowIn(shot, s_.window);
    ASSERT_GE(window.x(), 0);
    EXPECT_EQ(at - window, tip->mapToGlobal(QPoint(0, 0)) - s_.window.mapToGlobal(QPoint(0, 0)));
    KeepShot(shot, QStringLiteral("hint"));
    QToolTip::hideText();
}

TEST_F(WaylandWindows, BringingAWindowForwardIsGrantedOrReportedRefused) {
    QWidget other;
    other.resize(200, 150);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    static QStringList messages;
    messages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("eb.window.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& m) {
        if (ctx.category && QLatin1String(ctx.category) == QLatin1String("eb.window")) messages << m;
    });
    BringForward(parent_.get());
    const bool answered = QTest::qWaitFor([&] {
        return QGuiApplication::focusWindow() == parent_->windowHandle() || !messages.isEmpty();
    }, 10000);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_TRUE(answered) << "neither brought forward nor reported";
    if (QGuiApplication::focusWindow() != parent_->windowHandle()) {
        EXPECT_TRUE(messages.first().contains(QStringLiteral("did not bring the window forward")));
    }
}

}  // namespace
}  // namespace eb::test
