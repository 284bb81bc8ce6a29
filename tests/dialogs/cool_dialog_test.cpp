// The skinned dialog on a small fixture book: widening for long messages, button alignment,
// switch groups and their stored states, drag, Esc, the dialog's own commands, hints and sounds,
// the fade-in, and descriptions that are broken in every way a book can break them.
#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "describe/catalogue.h"
#include "describe/dialog.h"
#include "dialogs/CoolDialog.h"
#include "fixture_book.h"
#include "picture_bytes.h"
#include "platform/busy.h"
#include "platform/fake/fake_sound.h"
#include "platform/qtext.h"
#include "platform/settings.h"
#include "skin/SkinPaint.h"
#include "store/bookpath.h"

namespace eb {
namespace {

using testsupport::FixtureBook;

// Each picture has its own flat colour, so one pixel is enough to tell which picture is showing at
// a point.
const QColor kLeft(10, 20, 30), kMiddle(200, 0, 200), kRight(30, 20, 10);
const QColor kUp(255, 0, 0), kMove(0, 255, 0), kDown(0, 0, 255);
// The tests expect kSw1 for a member that is off, kSw3 for one that is on under the pointer and
// kSw4 for one that is on without it.
const QColor kSw1(60, 0, 90), kSw2(90, 0, 130), kSw3(0, 60, 20), kSw4(0, 90, 40);
// The description's vw=60 acts as the right edge of the text box, not as its width: with vx=10 the
// box is 50 pixels wide. These numbers must follow StandardDialog().
constexpr int kBoxLeft = 10, kBoxRight = 60, kTextTop = 10;

// Ticks by hand, and knows which sources are still alive.
class Ticks {
public:
    // Registers itself for its whole life, so the Ticks object must outlive the sources made for
    // it.
    class Source : public TManualTickSource {
    public:
        explicit Source(Ticks& t) : t_(t) { t_.live_.insert(this); }
        ~Source() override { t_.live_.erase(this); }

    private:
        Ticks& t_;
    };
    void RunUntilIdle() {
        // The limit keeps an animation that never stops from hanging the test. Reaching it is not
        // reported; the method just returns.
        for (int round = 0; round < 1000; ++round) {
            bool any = false;
            // Advance() may destroy sources or start new ones, which would upset a loop over live_
            // itself. The copy can therefore hold dead pointers, so each is looked up in live_
            // before it is touched; new sources wait for the next round.
            std::vector<Source*> now(live_.begin(), live_.end());
            for (Source* s : now)
                if (live_.count(s) && s->Enabled()) {
                    any = true;
                    s->Advance(1);
                }
            if (!any) return;
        }
    }

private:
    std::set<Source*> live_;
};

// Records the calls that the tests look at. SetSearchIdle() also changes what IsSearchIdle()
// answers later, and the two files and two titles belong together by index.
struct FakeSearch final : IPageSearch {
    std::vector<TSearchMode> modes;
    std::vector<int> finds;
    std::vector<bool> idles;
    std::vector<int> opened;
    bool idle = true;
    std::vector<std::string> lastFiles = {"d:\\run\\a.htm", "d:\\run\\b.htm"};
    void ShowScreenFields() override {}
    void SetSearchScope(bool) override {}
    void SetSearchIdle(bool on) override {
        idles.push_back(on);
        idle = on;
    }
    bool IsSearchIdle() const override { return idle; }
    void FindNext(int n) override { finds.push_back(n); }
    void SetSearchMode(TSearchMode m) override { modes.push_back(m); }
    std::vector<std::string> LastResultFiles() const override { return lastFiles; }
    QStringList LastResultTitles() const override { return {QStringLiteral("Первая"), QStringLiteral("Вторая")}; }
    void OpenResult(int index) override { opened.push_back(index); }
};

std::string Crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Background 200 x 100: left half, one magenta column at x = 100, right half.
std::string Background() {
    QImage bg(200, 100, QImage::Format_RGB32);
    // The painting order matters: the right colour covers everything, the left one then takes
    // columns 0 to 99, and the magenta column lands on x = 100, the one that widening repeats.
    bg.fill(kRight);
    QPainter p(&bg);
    p.fillRect(0, 0, 100, 100, kLeft);
    p.fillRect(100, 0, 1, 100, kMiddle);
    return testsupport::EncodePicture(bg, "BMP");
}

// The three pictures are, in order, the button at rest, under the pointer and pressed. The dialog
// number counts from 1 here, while Show() counts from 0.
std::vector<std::string> Button(int dialog, int x, const char* align, const char* go, const char* hint) {
    return {"_button " + std::to_string(dialog), "vx=" + std::to_string(x) + " vy=70", std::string("align=") + align,
            "fn1=dlg\\up.bmp", "fn2=dlg\\mv.bmp", "fn3=dlg\\dn.bmp", std::string("go=") + go,
            std::string("hint=") + hint, "wav=click.wav"};
}

std::vector<std::string> Member(int x, const char* state, const char* go) {
    return {"switchgrp 1", "vx=" + std::to_string(x) + " vy=85", "fn1=dlg\\s1.bmp", "fn2=dlg\\s2.bmp", "fn3=dlg\\s3.bmp",
            "fn4=dlg\\s4.bmp", std::string("state=") + state, "store=on", "group=1", std::string("go=") + go,
            "hint=mode", "wav=no"};
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Kind 0 has one button for each way of aligning and a switch group whose first member is on. Kind
// 1 has text only, so showing it runs no switch command that would mix with the search calls a
// test records.
std::vector<std::string> StandardDialog() {
    return Join({{"_picture=dlg\\bg1.bmp", "_text 1", "vx=10 vy=10 vw=60", "font=dejavu sans", "size=10",
                  "style=", "color=255,255,255", "value="},
                 Button(1, 10, "left", "yes", "left one"), Button(1, 90, "middle", "no", "middle one"),
                 Button(1, 160, "right", "findnext1", "find"), Member(10, "on", "findtxtall"),
                 Member(50, "off", "findtxtlimit"),
                 {"_picture=dlg\\bg2.bmp", "_text 2", "vx=10 vy=10 vw=60", "font=dejavu sans", "size=10", "style=",
                  "color=255,255,255", "value="}});
}

class CoolDialogTest : public ::testing::Test {
protected:
    // The location is set once, even if the suite runs repeatedly, and the static directory stays
    // until the program ends. The stores of these tests so keep out of the user's real settings.
    static void SetUpTestSuite() {
        static testsupport::TempDir settingsDir;
        static bool set = false;
        if (!set) {
            SetSettingsLocation(QString::fromStdString(settingsDir.Path().string()));
            set = true;
        }
    }
    void SetUp() override {
        // Has to come before a dialog is made, so that its animations run on the hand-driven ticks
        // and not on real time.
        old_ = SetTickSourceFactory([this](QObject*) { return std::make_unique<Ticks::Source>(ticks_); });
        Owners() = ROwners{};
        static int n = 0;
        // The settings store is opened under this title. The process id and the counter make it
        // different for each test, so switch states stored by one test are not read by another.
        title_ = QStringLiteral("dialog test %1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
        WriteBook(StandardDialog());
    }
    void TearDown() override {
        // The dialog was given plain pointers to store_ and sound_. sound_ is declared after
        // dialog_ and would be destroyed before it, so the dialog is dropped here while both still
        // exist.
        dialog_.reset();
        Owners() = ROwners{};
        SetTickSourceFactory(old_);
    }

    void WriteBook(const std::vector<std::string>& lines, bool crlf = true) {
        book_ = std::make_unique<FixtureBook>();
        std::string text = Crlf(lines);
        // Without line ends the whole description becomes a single line, its parts separated by
        // spaces.
        if (!crlf) {
            text.clear();
            for (const std::string& l : lines) text += l + " ";
        }
        book_->Write("run/Dialog.txt", text);
        book_->Write("run/dlg/bg1.bmp", Background());
        book_->Write("run/dlg/bg2.bmp", Background());
        book_->Write("run/dlg/up.bmp", testsupport::SolidPicture("BMP", kUp, 20, 10));
        book_->Write("run/dlg/mv.bmp", testsupport::SolidPicture("BMP", kMove, 20, 10));
        book_->Write("run/dlg/dn.bmp", testsupport::SolidPicture("BMP", kDown, 20, 10));
        const QColor sw[] = {kSw1, kSw2, kSw3, kSw4};
        for (int i = 0; i < 4; ++i)
            book_->Write("run/dlg/s" + std::to_string(i + 1) + ".bmp", testsupport::SolidPicture("BMP", sw[i], 30, 10));
        // Four bytes will do, because the tests only look at which file the fake player was asked
        // for.
        book_->Write("run/click.wav", "RIFF");
        book_->Pack();
        book_->Mount();
    }

    // A dialog as the window makes it; each call stands for a new start of the program.
    TCoolDialog& Make() {
        // The old dialog goes first because it was given a pointer to the store that the next line
        // replaces. title_ stays the same, so the new store finds what the old one saved.
        dialog_.reset();
        store_ = std::make_unique<QtSettingsStore>(title_);
        RCoolDialogSetup s;
        s.exeFolder = bookpath::ToBookPath(book_->ProgramFolder(), true);
        s.dialogs = ParseDialogs(ReadDescriptionLines(s.exeFolder + "Dialog.txt"), FoldersFromProgramFolder(s.exeFolder));
        s.settings = store_.get();
        s.sound = &sound_;
        // These are asked through lambdas, so a test can change hints_ or sounds_ after the dialog
        // has been made.
        s.hintsOn = [this] { return hints_; };
        s.soundsOn = [this] { return sounds_; };
        dialog_ = std::make_unique<TCoolDialog>(std::move(s));
        return *dialog_;
    }

    // Shown with its fade-in played to the end.
    TCoolDialog& Shown(int kind, const QString& text) {
        // An existing dialog is used again, so a test that changes the book or wants a restart has
        // to reset it or call Make() first.
        TCoolDialog& d = dialog_ ? *dialog_ : Make();
        d.Show(kind, ToCp1251(text));
        ticks_.RunUntilIdle();
        return d;
    }

    static QPoint Centre(const QRect& r) { return r.center(); }
    void Click(const QPoint& p) {
        // The move comes first so that the press arrives with the pointer already over the
        // control, as it would from a real mouse.
        QTest::mouseMove(dialog_.get(), p);
        QTest::mousePress(dialog_.get(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(dialog_.get(), Qt::LeftButton, {}, p);
        ticks_.RunUntilIdle();
    }
    QColor Shows(const QPoint& p) { return dialog_->grab().toImage().pixelColor(p); }

    static int TextWidth(const QString& text) {
        // Font and size repeat those of StandardDialog(). If the two drift apart, the expected
        // overflow no longer matches the dialog's.
        QFont f = CaptionFont(QStringLiteral("dejavu sans"), 10, 0);
        f.setStyleStrategy(QFont::PreferAntialias);
        return QFontMetrics(f).horizontalAdvance(text);
    }
    // Columns where the white text left ink in its rows.
    static std::pair<int, int> Ink(const QImage& face) {
        // With no ink at all the result is (width, -1), so lo is greater than hi.
        int lo = face.width(), hi = -1;
        // The limit of 160 lies above the grey value of each skin colour: pure green, the
        // brightest, gives 255 * 16 / 32 = 127 and magenta gives 100. The 20 rows end well above
        // the buttons at y = 70.
        for (int y = kTextTop; y < kTextTop + 20 && y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (qGray(face.pixel(x, y)) > 160) lo = std::min(lo, x), hi = std::max(hi, x);
        return {lo, hi};
    }

    // Declared first and so destroyed last, because the tick sources remove themselves from it
    // when they go.
    Ticks ticks_;
    TTickSourceFactory old_;
    std::unique_ptr<FixtureBook> book_;
    std::unique_ptr<QtSettingsStore> store_;
    std::unique_ptr<TCoolDialog> dialog_;
    FakeSoundPlayer sound_;
    QString title_;
    bool hints_ = true, sounds_ = true;
};

TEST_F(CoolDialogTest, LongMessageWidensByExactlyTheOverflowAndMovesButtonsByAlignment) {
    struct Case {
        QString text;
        bool widens;
    } cases[] = {{QStringLiteral("ok"), false},
                 {QStringLiteral("Выберите файл для распаковки, пожалуйста."), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TCoolDialog& d = Shown(0, c.text);
        ASSERT_TRUE(d.isVisible());
        // The box has 60 - 10 = 50 pixels of room. A text of 180 pixels would overflow by 130 and
        // make the dialog 330 wide.
        const int overflow = TextWidth(c.text) - (kBoxRight - kBoxLeft);
        EXPECT_EQ(overflow > 0, c.widens);
        const int extra = std::max(0, overflow);
        ASSERT_EQ(d.width(), 200 + extra);
        EXPECT_EQ(d.height(), 100);
        const QImage face = d.grab().toImage();
        // Left half, the middle column repeated across the overflow, then the right half.
        const int y = 50;
        EXPECT_EQ(face.pixelColor(99, y), kLeft);
        // The loop covers extra + 1 columns: the original one at x = 100 and a copy for each added
        // pixel.
        for (int x = 100; x <= 100 + extra; ++x) ASSERT_EQ(face.pixelColor(x, y), kMiddle) << x;
        EXPECT_EQ(face.pixelColor(101 + extra, y), kRight);
        EXPECT_EQ(face.pixelColor(199 + extra, y), kRight);
        // "left" stays, "middle" moves by half the overflow, anything else by all of it.
        ASSERT_EQ(d.ButtonRects().size(), 3u);
        // The half is rounded down: with extra = 131 the middle button moves by 65 and the right
        // one by 131.
        const int xs[] = {10, 90 + extra / 2, 160 + extra};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d.ButtonRects()[std::size_t(i)], QRect(xs[i], 70, 20, 10)) << i;
            EXPECT_EQ(face.pixelColor(xs[i] + 10, 75), kUp) << i;
        }
        const auto [lo, hi] = Ink(face);
        if (c.widens) {
            EXPECT_LE(lo, kBoxLeft + 2);  // left-aligned at the box's left edge
            EXPECT_GT(hi, kBoxRight + extra / 2);
        } else {
            // Centred in the box.
            const int left = kBoxLeft + (kBoxRight - kBoxLeft - TextWidth(c.text)) / 2;
            // Glyphs seldom fill their measured width exactly, so the ink may start a few pixels
            // inside the computed edge but not before it.
            EXPECT_GE(lo, left);
            EXPECT_LE(lo, left + 3);
            EXPECT_LE(std::abs((lo - kBoxLeft) - (kBoxRight - 1 - hi)), 4);
        }
        d.CloseDialog();
        EXPECT_FALSE(d.isVisible());
    }
}

TEST_F(CoolDialogTest, AMessageLongerThanTheScreenLosesItsMiddleInsteadOfGrowingPastIt) {
    // The message for an archive entry with a name of thousands of characters.
    QString name;
    for (int i = 0; i < 300; ++i) name += QStringLiteral("Каталог%1\\").arg(i);
    const QString text = QStringLiteral("У файла ") + name + QStringLiteral("конец.txt ошика контрольной суммы.");
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    // This checks the test's own premise: if the text were not far wider than the screen in use,
    // the checks below would prove nothing.
    ASSERT_GT(TextWidth(text), 4 * screen);
    TCoolDialog& d = Shown(0, text);
    ASSERT_TRUE(d.isVisible());
    EXPECT_LE(d.width(), screen);
    EXPECT_GT(d.width(), screen / 2);  // still as wide as the screen allows
    const QImage face = d.grab().toImage();
    const auto [lo, hi] = Ink(face);
    // The text runs across the widened box and is not cut off at its right edge mid-glyph: it
    // ends inside the box with the end of the message.
    EXPECT_LE(lo, kBoxLeft + 2);
    // The box ends at 60 of 200, so 140 pixels of picture lie to its right, and widening keeps
    // that distance. In a dialog 800 wide the last ink must lie after column 600 and before column
    // 660.
    EXPECT_GT(hi, d.width() - 200);
    EXPECT_LT(hi, d.width() - (200 - kBoxRight));
    // The right half of the picture (after the widening) is not painted over.
    EXPECT_EQ(face.pixelColor(d.width() - 1, 50), kRight);
}

TEST_F(CoolDialogTest, SwitchGroupExcludesAndItsStoredStateSurvivesARestart) {
    FakeSearch search;
    // Set before showing, because Show() already runs a command that reaches the search.
    Owners().pageSearch = &search;
    TCoolDialog& d = Shown(0, QString());
    // Showing runs the command of the member that is on: index mode.
    ASSERT_EQ(search.modes, std::vector<IPageSearch::TSearchMode>{IPageSearch::TSearchMode::Index});
    ASSERT_EQ(d.SwitchRects().size(), 2u);
    const QPoint a = Centre(d.SwitchRects()[0]), b = Centre(d.SwitchRects()[1]);
    EXPECT_EQ(Shows(a), kSw4);
    EXPECT_EQ(Shows(b), kSw1);

    Click(b);
    EXPECT_FALSE(d.Dialogs().dialogs[0].switches[0].state);
    EXPECT_TRUE(d.Dialogs().dialogs[0].switches[1].state);
    EXPECT_EQ(search.modes.back(), IPageSearch::TSearchMode::PageText);
    EXPECT_EQ(Shows(a), kSw1);
    EXPECT_EQ(Shows(b), kSw3);  // on, pointer over it
    // A member that is on ignores the press.
    const std::size_t modes = search.modes.size();
    Click(b);
    EXPECT_EQ(search.modes.size(), modes);
    EXPECT_TRUE(d.Dialogs().dialogs[0].switches[1].state);

    // Closed by its "yes" button; a new start reads the states back.
    Click(Centre(d.ButtonRects()[0]));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.CloseCode(), kDialogYes);
    // Reading the store directly pins the key name too; under another name, states saved earlier
    // would no longer be found.
    EXPECT_EQ(store_->ReadBool(QStringLiteral("SwGrpD01")), std::optional<bool>(true));
    // Make() destroys the dialog behind d, so only "again" may be used from here on.
    TCoolDialog& again = Make();
    EXPECT_FALSE(again.Dialogs().dialogs[0].switches[0].state);
    EXPECT_TRUE(again.Dialogs().dialogs[0].switches[1].state);
    // Cleared so that the next check sees only what showing the new dialog runs: page text, from
    // the restored member, and not the index mode that the description itself asks for.
    search.modes.clear();
    Shown(0, QString());
    EXPECT_EQ(search.modes, std::vector<IPageSearch::TSearchMode>{IPageSearch::TSearchMode::PageText});
    EXPECT_EQ(Shows(Centre(again.SwitchRects()[1])), kSw4);
}

TEST_F(CoolDialogTest, ButtonsLightPressAndRunOnRelease) {
    TCoolDialog& d = Shown(0, QString());
    const QPoint no = Centre(d.ButtonRects()[1]);
    QTest::mouseMove(&d, no);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Shows(no), kMove);
    QTest::mousePress(&d, Qt::LeftButton, {}, no);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Shows(no), kDown);
    EXPECT_TRUE(d.isVisible());
    QTest::mouseRelease(&d, Qt::LeftButton, {}, no);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.CloseCode(), kDialogNo);
    // The hit controls of a closed dialog are gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deferred deletions wait for an event loop and the test runs none, so they are carried out by
    // hand before the children are counted.
    EXPECT_TRUE(d.findChildren<THitControl*>().isEmpty());
    // It opens again with any kind.
    Shown(1, QString());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.ShownKind(), 1);
    EXPECT_TRUE(d.ButtonRects().empty());
}

TEST_F(CoolDialogTest, PressOutsideEveryControlDragsTheDialog) {
    TCoolDialog& d = Shown(0, QString());
    const QPoint start = d.pos();
    // Buttons take rows 70 to 79 and switches rows 85 to 94, so this point is over neither.
    const QPoint empty(150, 40);
    QTest::mousePress(&d, Qt::LeftButton, {}, empty);
    EXPECT_TRUE(d.Dragging());
    QTest::mouseMove(&d, empty + QPoint(30, 20));
    EXPECT_EQ(d.pos(), start + QPoint(30, 20));
    QTest::mouseRelease(&d, Qt::LeftButton, {}, empty + QPoint(30, 20));
    EXPECT_FALSE(d.Dragging());
    EXPECT_TRUE(d.isVisible());
    // A press on a button does not drag.
    QTest::mousePress(&d, Qt::LeftButton, {}, Centre(d.ButtonRects()[2]));
    EXPECT_FALSE(d.Dragging());
}

TEST_F(CoolDialogTest, EscStopsARunningSearchFirstThenCloses) {
    FakeSearch search;
    Owners().pageSearch = &search;
    TCoolDialog& d = Shown(0, QString());
    search.idle = false;
    // Calls recorded while showing do not count here. The call made by the first Esc sets idle
    // back to true, so the second Esc finds no search to stop and closes the dialog.
    search.idles.clear();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(search.idles, std::vector<bool>{true});
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(CoolDialogTest, DialogCommands) {
    FakeSearch search;
    Owners().pageSearch = &search;
    // The order counts, since search.modes is compared below in the order of these commands.
    // "findtxtall=x" closes the dialog while "findtxtall" does not, so the text after the word
    // matters to the search commands.
    struct Case {
        const char* command;
        bool closes;
        int code;
    } cases[] = {{"yes", true, kDialogYes}, {"no", true, kDialogNo}, {"findtxtall=x", true, kDialogOther},
                 {"findnext1", false, 0},   {"findtxtall", false, 0}, {"findtxtlimit", false, 0},
                 {"findtxtcontents", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TCoolDialog& d = Shown(1, QString());
        // A command that leaves the dialog open must not touch the close code, whatever it was.
        const int before = d.CloseCode();
        EXPECT_EQ(d.RunDialogCommand(c.command, "no"), c.closes);
        EXPECT_EQ(d.isVisible(), !c.closes);
        EXPECT_EQ(d.CloseCode(), c.closes ? c.code : before);
    }
    EXPECT_EQ(search.finds, std::vector<int>{1});
    using M = IPageSearch::TSearchMode;
    // Exactly three entries: kind 1 has no switches, so showing it adds none, and "findtxtall=x"
    // adds none either.
    EXPECT_EQ(search.modes, (std::vector<M>{M::Index, M::PageText, M::Contents}));

    // Index mode lists the last results; the other modes remove the list.
    TCoolDialog& d = *dialog_;
    d.RunDialogCommand("findtxtall", "no");
    ASSERT_NE(d.ResultList(), nullptr);
    EXPECT_EQ(d.ResultList()->count(), 2);
    EXPECT_EQ(d.ResultList()->geometry(), QRect(11, 127, 377, 112));
    EXPECT_EQ(d.height(), d.FullHeight());
    // An item view takes its mouse events on the viewport, and visualItemRect() is in viewport
    // coordinates as well, so the click goes there and not to the list widget itself.
    QTest::mouseClick(d.ResultList()->viewport(), Qt::LeftButton, {},
                      d.ResultList()->visualItemRect(d.ResultList()->item(1)).center());
    EXPECT_EQ(search.opened, std::vector<int>{1});
    d.RunDialogCommand("findtxtcontents", "no");
    EXPECT_EQ(d.ResultList(), nullptr);
    EXPECT_EQ(d.height(), 100);  // the picture is lower than the height without the list

    // While busy a find command stops the search instead.
    search.finds.clear();
    search.idles.clear();
    SetBusyCursor(true);
    // A real sound name is passed to show that a command which only stops the search stays silent.
    EXPECT_FALSE(d.RunDialogCommand("findnext1", "click.wav"));
    SetBusyCursor(false);
    EXPECT_TRUE(search.finds.empty());
    EXPECT_EQ(search.idles, std::vector<bool>{true});
    EXPECT_EQ(sound_.Count(), 0);
}

TEST_F(CoolDialogTest, HintsAndSoundsFollowTheirSettings) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        hints_ = sounds_ = on;
        sound_.Clear();
        TCoolDialog& d = Shown(0, QString());
        QStringList tips;
        for (THitControl* c : d.findChildren<THitControl*>())
            if (c->isVisibleTo(&d)) tips << c->toolTip();
        tips.sort();
        EXPECT_EQ(tips, on ? QStringList({"find", "left one", "middle one", "mode", "mode"})
                           : QStringList({"", "", "", "", ""}));
        d.RunDialogCommand("findtxtlimit", "click.wav");
        // The same command with "no" in place of a sound, so of the two calls only the first may
        // play.
        d.RunDialogCommand("findtxtlimit", "no");
        ASSERT_EQ(sound_.AsyncPlayed().size(), on ? 1 : 0);
        if (on) {
            EXPECT_TRUE(sound_.AsyncPlayed()[0].endsWith("run/click.wav")) << sound_.AsyncPlayed()[0].toStdString();
        }
        d.CloseDialog();
        // Controls still waiting for deletion would be found by findChildren(), and the lookup
        // after the loop does not check visibility.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The find button's tooltip is the search's state.
    hints_ = true;
    TCoolDialog& d = Shown(0, QString());
    d.SetFindButtonCaption(QStringLiteral("Остановить поиск"));
    QStringList tips;
    for (THitControl* c : d.findChildren<THitControl*>())
        if (c->geometry() == d.ButtonRects()[2]) tips << c->toolTip();
    EXPECT_EQ(tips, QStringList{QStringLiteral("Остановить поиск")});
}

TEST_F(CoolDialogTest, PointerIsIgnoredWhileTheDialogFadesIn) {
    TCoolDialog& d = Make();
    // Shown() would play the fade to its end, so the dialog is shown directly and no tick is given
    // until the clicks are done.
    d.Show(0, std::string());
    ASSERT_TRUE(d.Fade().Running());
    const QPoint yes = Centre(d.ButtonRects()[0]);
    QTest::mouseMove(&d, yes);
    QTest::mousePress(&d, Qt::LeftButton, {}, yes);
    QTest::mouseRelease(&d, Qt::LeftButton, {}, yes);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.ButtonPics()[0].pointerOver);
    EXPECT_FALSE(d.ButtonPics()[0].pressed);
    ticks_.RunUntilIdle();
    EXPECT_FALSE(d.Fade().Running());
    // The last frame is the dialog's own face.
    EXPECT_EQ(d.grab().toImage().convertToFormat(QImage::Format_RGB888), d.Face());
}

TEST_F(CoolDialogTest, BrokenDescriptionsStillShowTheTextAndClose) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool crlf = true;
    } cases[] = {
        {"missing button pictures",
         Join({{"_picture=dlg\\bg1.bmp", "_text 1", "vx=10 vy=10 vw=190", "font=dejavu sans", "size=10", "style=",
                "color=255,255,255", "value="},
               {"_button 1", "vx=10 vy=70", "align=left", "fn1=gone.bmp", "fn2=gone.bmp", "fn3=gone.bmp", "go=yes",
                "hint=h", "wav=gone.wav"},
               {"switchgrp 1", "vx=1 vy=1", "fn1=gone", "fn2=", "fn3=", "fn4=", "state=off", "store=on", "group=1",
                "go=yes", "hint=h", "wav=no"}})},
        {"absurd numbers",
         Join({{"_picture=dlg\\bg1.bmp", "_text 1", "vx=2147483647 vy=-2147483648 vw=-2147483648",
                "font=dejavu sans", "size=2147483647", "style=bold", "color=99999,-5,1e9", "value="},
               Button(1, 2147483647, "middle", "yes", "h"),
               {"switchgrp 1", "vx=-2147483648 vy=2147483647", "textcaptionup=x; textcaptiondn=y",
                "texttx=2147483647 textty=-2147483648 textbx=-2147483648 textby=2147483647",
                "textfontsize=2147483647", "fn1=dlg\\s1.bmp", "fn2=dlg\\s2.bmp", "fn3=dlg\\s3.bmp",
                "fn4=dlg\\s4.bmp", "state=off", "store=off", "group=-1", "go=yes", "hint=h", "wav=no"}})},
        {"missing keys", {"_picture=dlg\\bg1.bmp", "_text 1", "vx=10 vy=10", "_button 1", "vx=1 vy=2"}},
        {"no line ends", {"_picture=dlg\\bg1.bmp;", "_text 1", "vx=10 vy=10 vw=60", "_button 1", "vx=1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropped before WriteBook() replaces the book, and so that Shown() makes a new dialog
        // from the broken description.
        dialog_.reset();
        WriteBook(c.lines, c.crlf);
        TCoolDialog& d = Shown(0, QStringLiteral("Сообщение"));
        ASSERT_TRUE(d.isVisible());
        EXPECT_LE(d.width(), 8192);
        // The text left pixels of colours that no skin picture has.
        const QImage face = d.grab().toImage();
        const std::set<QRgb> skin = {kLeft.rgb(), kMiddle.rgb(), kRight.rgb(), kUp.rgb(), kMove.rgb(),
                                     kDown.rgb(), kSw1.rgb(),    kSw2.rgb(),   kSw3.rgb(), kSw4.rgb()};
        // Text colours vary with antialiasing and the description, so pixels outside the skin's
        // colours are counted. Setting the alpha bits leaves the comparison to colour alone.
        int ink = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (!skin.count(face.pixel(x, y) | 0xff000000u)) ++ink;
        EXPECT_GT(ink, 20);
        // A "yes" button that can be hit closes the dialog already; where there is none, Esc has
        // to do it.
        for (const QRect& r : d.ButtonRects()) Click(Centre(r));
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    }
}

TEST_F(CoolDialogTest, WithoutItsBackgroundNothingIsShown) {
    // WriteBook() does not write this picture, so the background cannot be loaded.
    WriteBook(Join({{"_picture=dlg\\gone1.bmp"}, Button(1, 10, "left", "yes", "h")}));
    TCoolDialog& d = Make();
    EXPECT_EQ(Owners().dialog, &d);
    // The book describes one dialog, so 0 fails for its missing picture, while 1, 5 and -1 name no
    // dialog at all. The caller gets the same result for both.
    for (int kind : {0, 1, 5, -1}) {
        EXPECT_EQ(d.Show(kind, "text"), kDialogOther) << kind;
        EXPECT_FALSE(d.isVisible()) << kind;
    }
    // The destructor has to take the dialog out of Owners(), or a dangling pointer would stay
    // there.
    dialog_.reset();
    EXPECT_EQ(Owners().dialog, nullptr);
}

}  // namespace
}  // namespace eb
