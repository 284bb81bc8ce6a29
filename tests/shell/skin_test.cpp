// The skinned window on the offscreen platform: real widgets, real pointer events, grabbed pixels.
#include <QDateTime>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QToolTip>
#include <cmath>

#include "content/popup/PopupWin.h"
#include "media/SlideImage.h"
#include "platform/busy.h"
#include "skin/SkinPaint.h"
#include "shell_fixture.h"
#include "store/text1251.h"

namespace eb::test {
namespace {

// Drives the skinned main window with mouse events and direct command calls, then judges it by
// grabbed pixels, the flags in the catalogue records and the commands it emits. The fixture writes
// a book of solid-colour pictures before the test body runs, so a pixel's colour names the look on
// screen. Catalogue records and decoded pictures of the current screen share one index, which is
// how a test gets from a control to its looks. Fades move only when ticks_ is advanced, so a test
// can stop inside a fade or run it out before it reads a pixel.
const QPoint kBtnIn(50, 52), kBtnSample(77, 62);
// Centre of the single switch: 100 + 40 / 2 and 40 + 24 / 2.
const QPoint kOneIn(120, 52);
// Both points sit 30 right of and 18 below their member's corner, (160, 40) and (210, 40). The
// first member has a caption, so the point has to miss its glyphs to read the plain picture
// colour.
const QPoint kGrpAIn(190, 58), kGrpBIn(240, 58);
// Below the first screen's controls, whose lowest row ends at y = 64, and right of the extra
// button that one test puts at (20, 150).
const QPoint kEmpty(160, 150);

// Records the commands a window emits, in order, with their control kind. The connected lambda
// holds this object's address, so the object has to stay where it was built and must not be copied
// or moved while connected.
struct Commands {
    explicit Commands(TMainForm& f) {
        QObject::connect(&f, &TMainForm::commandIssued,
                         [this](const QString& c, int, int kind, int silent) {
                             // Commands sent with the silent flag are left out, so a test can
                             // change screens with silent = 1 without filling the list.
                             if (silent == 0) list.push_back({c.toStdString(), kind});
                         });
    }
    std::vector<std::pair<std::string, int>> list;
};

class SkinTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Written here with the options as they stand at set-up. A test that changes opts_
        // afterwards has to call WriteSkinBook again before it opens the book.
        WriteSkinBook(book_, opts_);
    }
    testsupport::FixtureBook book_;
    // A title of its own per test keeps apart what the window ties to the title: the stored switch
    // states and the rule of one running copy.
    SkinBookOptions opts_ = Titled(UniqueTitle("skin book"));
};

// OpenBook returns once the opening has finished, so the mask compared here is the final outline
// and not a step of the animation.
TEST_F(SkinTest, WindowTakesFirstBackgroundAndOutline) {
    auto f = OpenBook(book_);
    EXPECT_EQ(f->size(), QSize(320, 240));
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
    // The cut corner of the outline is outside the mask, the rest inside.
    const QRegion mask = f->mask();
    EXPECT_TRUE(mask.contains(QPoint(160, 120)));
    // The two bottom corners are compared: (318, 238) on the right shows, while (2, 238) on the
    // left falls in the cut.
    EXPECT_TRUE(mask.contains(QPoint(318, 238)));
    EXPECT_FALSE(mask.contains(QPoint(2, 238)));
    EXPECT_EQ(mask, f->Outline());
    // The window title is the book's title with its first letter made a capital: "skin book"
    // becomes "Skin book".
    EXPECT_EQ(f->windowTitle().toStdString(), "S" + opts_.title.substr(1));
}

// The background picture already holds the rest look of the controls, so the window needs to paint
// over it just where a control differs from rest. Group member A shows the split: kGrp1 in the
// background, kGrp4 on the window.
TEST_F(SkinTest, RestLooksLiveInTheBackgroundPicture) {
    auto f = OpenBook(book_);
    const QImage& bg = f->Background();
    struct Case {
        QPoint p;
        QColor expected;
    } cases[] = {
        {kBtnSample, kBtnUp}, {kOneIn, kOne1}, {kGrpAIn, kGrp1},  // fn1 even though group A is on
        {kGrpBIn, kGrp1},     {QPoint(260, 12), kMin}, {QPoint(290, 12), kClose}, {kEmpty, kBg1},
    };
    // The points are window coordinates and serve the background picture as well, since both start
    // at the window's top left corner.
    for (const auto& c : cases) EXPECT_EQ(bg.pixelColor(c.p), c.expected) << c.p.x() << "," << c.p.y();
    // On the window the switched-on member shows its "on" look over the background.
    EXPECT_EQ(Pixel(*f, kGrpAIn.x(), kGrpAIn.y()), kGrp4);
    EXPECT_EQ(Pixel(*f, kGrpBIn.x(), kGrpBIn.y()), kGrp1);
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnUp);
}

TEST_F(SkinTest, CaptionsAreDrawnInEachStatesColour) {
    auto f = OpenBook(book_);
    ASSERT_EQ(f->BtnPics().size(), 3u);  // minimize, close, next
    QTest::mouseMove(f.get(), kBtnIn);  // the later looks are decoded when first needed
    const RBtnPic& next = f->BtnPics()[2];
    // Captions are smoothed: the state's colour at the heart of a stroke, within a few levels.
    auto has = [](const QImage& img, const QColor& c) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor p = img.pixelColor(x, y);
                if (std::abs(p.red() - c.red()) < 48 && std::abs(p.green() - c.green()) < 48 &&
                    std::abs(p.blue() - c.blue()) < 48)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(has(next.up, QColor(255, 255, 255)));
    EXPECT_FALSE(has(next.up, QColor(255, 255, 0)));
    EXPECT_TRUE(has(next.move, QColor(255, 255, 0)));
    EXPECT_TRUE(has(next.down, QColor(0, 0, 0)));
    // Outside the caption box the picture is untouched.
    EXPECT_EQ(next.up.pixelColor(57, 22), kBtnUp);
    // A group caption "2d" is drawn as "2D".
    QImage expected = SolidImage(40, 24, kGrp1).convertToFormat(QImage::Format_RGB888);
    DrawCaptionChars(expected, "2D", 2, 2, 38, 22, QString(), 9, 0, RGBColor(255, 255, 255));
    QImage lower = SolidImage(40, 24, kGrp1).convertToFormat(QImage::Format_RGB888);
    DrawCaptionChars(lower, "2d", 2, 2, 38, 22, QString(), 9, 0, RGBColor(255, 255, 255));
    ASSERT_NE(expected, lower);
    EXPECT_EQ(f->SwthGrpPics()[0].fn1, expected);
    // The second member has no caption.
    EXPECT_EQ(f->SwthGrpPics()[1].fn1, SolidImage(40, 24, kGrp1).convertToFormat(QImage::Format_RGB888));
}

// A null picture means the look has not been decoded yet. The test watches which pictures stop
// being null as the pointer reaches each control.
TEST_F(SkinTest, LaterLooksAreDecodedWhenAControlFirstShowsOne) {
    auto f = OpenBook(book_);
    const RBtnPic& next = f->BtnPics()[2];
    EXPECT_FALSE(next.up.isNull());
    EXPECT_TRUE(next.move.isNull());
    EXPECT_TRUE(next.down.isNull());
    // The switched-on group member shows its "on" look from the start; the other one waits.
    EXPECT_FALSE(f->SwthGrpPics()[0].fn4.isNull());
    // Group member B and the single switch are both off and not pointed at, so just their rest
    // look has been needed so far.
    EXPECT_TRUE(f->SwthGrpPics()[1].fn2.isNull());
    EXPECT_TRUE(f->SwthOnePics()[0].fn2.isNull());
    QTest::mouseMove(f.get(), kEmpty);
    QTest::mouseMove(f.get(), kBtnIn);
    // Pointing at the button brings in the pressed look too, before any press, so a press finds
    // its picture ready.
    EXPECT_FALSE(next.move.isNull());
    EXPECT_FALSE(next.down.isNull());
    // Decoding goes control by control: pointing at the button leaves the switch's looks waiting
    // until the pointer reaches the switch itself.
    EXPECT_TRUE(f->SwthOnePics()[0].fn2.isNull());
    QTest::mouseMove(f.get(), kOneIn);
    EXPECT_FALSE(f->SwthOnePics()[0].fn2.isNull());
}

// Every look a reader can bring up, grabbed step by step, is the same whether the later looks
// wait for their first showing or are all decoded as soon as a screen is built; a picture the
// second screen lacks shows the first screen's look of that record either way.
TEST_F(SkinTest, WaitingLooksShowExactlyWhatLooksDecodedAtOnceShow) {
    // Puts a button on the second screen at the place of "next" on the first, with a pointed-at
    // picture that does not exist, so that look has to come from elsewhere.
    const std::string kMissing =
        "button 2\r\nvx=20 vy=40\r\nfn1=bup.bmp\r\nfn2=nothere.bmp\r\nfn3=bdn.bmp\r\ngo=1\r\nwav=no";
    for (const std::string& extra : {std::string(), kMissing}) {
        opts_.extraLines = extra;
        // Indexed by eager: [0] collects the run whose looks wait, [1] the run that decodes them
        // up front.
        std::vector<QImage> grabs[2];
        for (int eager = 0; eager < 2; ++eager) {
            opts_.title = UniqueTitle("looks book");  // the switches the last run stored stay out
            WriteSkinBook(book_, opts_);
            auto f = OpenBook(book_);
            // Parks the pointer away from the controls, so both runs start from the same pointer
            // position.
            QTest::mouseMove(f.get(), QPoint(5, 120));
            QTest::mouseMove(f.get(), kEmpty);
            // Does nothing in the waiting run. It covers the records of the current screen, so
            // screen() has to call it again after its command has changed the records.
            auto decodeAll = [&] {
                if (!eager) return;
                for (std::size_t i = 0; i < f->BtnPics().size(); ++i) f->EnsureLooks(kKindButton, i);
                for (std::size_t i = 0; i < f->SwthOnePics().size(); ++i) f->EnsureLooks(kKindSwitchOne, i);
                for (std::size_t i = 0; i < f->SwthGrpPics().size(); ++i) f->EnsureLooks(kKindSwitchGroup, i);
            };
            // Fades are run out before the grab. A picture taken inside a fade would depend on its
            // progress and not just on the looks.
            auto grab = [&] {
                ticks_.RunUntilIdle();
                grabs[eager].push_back(f->grab().toImage());
            };
            auto move = [&](QPoint p) { QTest::mouseMove(f.get(), p), grab(); };
            auto press = [&](QPoint p) { QTest::mousePress(f.get(), Qt::LeftButton, {}, p), grab(); };
            auto release = [&](QPoint p) { QTest::mouseRelease(f.get(), Qt::LeftButton, {}, p), grab(); };
            // The looks are decoded between the screen change and the grab, so that in the eager
            // run they are there before the pointer touches a control.
            auto screen = [&](const char* n) { f->ExecuteCommand(n, "", -1, kKindButton, 1), decodeAll(), grab(); };
            decodeAll();
            grab();
            screen("2");  // the first screen's later looks never shown yet
            move(kBtnIn);
            press(kBtnIn);
            release(kBtnIn);
            // With the extra button the click just made has already gone back by go=1; without it
            // the press met an empty spot. This call brings both cases to the same screen before
            // the steps go on.
            screen("1");
            move(kBtnIn);
            press(kBtnIn);
            move(kEmpty);
            move(kOneIn);
            press(kOneIn);
            release(kOneIn);
            move(kEmpty);
            // Member A starts switched on, so the click on B moves the "on" state over, and the
            // next move shows A pointed at while it is off.
            move(kGrpBIn);
            press(kGrpBIn);
            release(kGrpBIn);
            move(kGrpAIn);
            move(kEmpty);
            move(QPoint(260, 12));
            move(kBtnIn);
            press(kBtnIn);
            release(kBtnIn);  // to the second screen
            move(kBtnIn);
            move(QPoint(290, 12));
        }
        // The grabs are compared by index, so both runs must have made the same number. Step 0 is
        // the opened window, step 1 the change to screen 2 and step 2 the pointer at the button's
        // place. With no extra button that place shows plain background.
        ASSERT_EQ(grabs[0].size(), grabs[1].size());
        // Pointed at on the second screen (step 2): the look the record had on the first.
        EXPECT_EQ(grabs[0][2].pixelColor(kBtnSample), extra.empty() ? kBg2 : kBtnMv);
        for (std::size_t i = 0; i < grabs[0].size(); ++i) EXPECT_EQ(grabs[0][i], grabs[1][i]) << "step " << i << extra;
    }
}

// At start the first screen's plates come with their captions from a thread of their own: they
// are the plates the screen build makes itself, caption for caption (other faces, Cyrillic,
// a group's "2D"), and a plate that is not there stays empty.
TEST_F(SkinTest, PlatesMadeAheadAtStartAreThePlatesTheScreenBuildMakes) {
    opts_.extraLines =
        "button 1\r\ntextcaption=" + *Utf8ToCp1251("Читать: гл. 1") +
        "\r\ntexttx=2 textty=3 textbx=58 textby=23\r\ntextfontname=Arial\r\ntextfontsize=11\r\n"
        "textfontstyleup=bold\r\ntextfontcolorup=10,20,200\r\nvx=20 vy=80\r\nfn1=bup.bmp\r\nfn2=bmv.bmp\r\n"
        "fn3=bdn.bmp\r\ngo=1\r\nhint=Read\r\nwav=no\r\n"
        "button 1\r\ntextcaption=Gone\r\nvx=20 vy=120\r\nfn1=missing.bmp\r\nfn2=bmv.bmp\r\nfn3=bdn.bmp\r\ngo=1\r\nhint=Gone\r\nwav=no\r\n"
        "switchone 1\r\ntextcaptionup=" + *Utf8ToCp1251("Регистр") +
        "\r\ntexttxup=1 texttyup=1 textbxup=39 textbyup=23\r\ntextfontname=DejaVu Serif\r\ntextfontsize=8\r\n"
        "textfontstyleup=italic\r\ntextfontcolorup=0,0,0\r\nvx=100 vy=80\r\nfn1=s1.bmp fn2=s2.bmp fn3=s3.bmp fn4=s4.bmp\r\n"
        "state=off\r\nstore=off\r\ngoup=caseoff\r\ngodown=caseon\r\nhint=Case\r\nwav=no\r\n";
    WriteSkinBook(book_, opts_);
    auto f = OpenBook(book_);
    ASSERT_EQ(f->BtnPics().size(), 5u);
    ASSERT_EQ(f->SwthOnePics().size(), 2u);
    auto plates = [&] {
        std::vector<QImage> out;
        for (const RBtnPic& p : f->BtnPics()) out.push_back(p.up);
        for (const RSwthPic& p : f->SwthOnePics()) out.push_back(p.fn1);
        for (const RSwthPic& p : f->SwthGrpPics()) out.push_back(p.fn1);
        return out;
    };
    const std::vector<QImage> ahead = plates();
    f->BuildScreenSkin(false);  // the same screen again, every plate made here
    const std::vector<QImage> built = plates();
    ASSERT_EQ(ahead.size(), built.size());
    for (std::size_t i = 0; i < ahead.size(); ++i) EXPECT_EQ(ahead[i], built[i]) << "plate " << i;
    // The captions are there: the plates differ from their bare pictures.
    EXPECT_NE(ahead[2], SolidImage(60, 24, kBtnUp).convertToFormat(ahead[2].format()));
    EXPECT_NE(ahead[3], SolidImage(60, 24, kBtnUp).convertToFormat(ahead[3].format()));
    EXPECT_TRUE(ahead[4].isNull());
}

// The grabbed window once every fade has run is the background picture (the rest looks in it)
// with each control's look for its state over it, step by step through hovers, presses and
// screen changes.
TEST_F(SkinTest, TheWindowShowsEachControlsLookForItsStateOverTheBackground) {
    auto f = OpenBook(book_);
    // Builds the picture the window ought to show out of the records' flags and the decoded looks,
    // without using the window's own painting. It reads the current screen on each call, so it
    // stays right after a screen change.
    auto expected = [&] {
        QImage img = f->Background().copy();
        QPainter p(&img);
        const RScreen& scr = f->Catalogue().screens[static_cast<std::size_t>(f->CurrentScreen())];
        for (std::size_t i = 0; i < scr.buttons.size(); ++i) {
            // The later looks may still be waiting. A null image draws nothing, which would leave
            // the rest look from the background in the expected picture.
            f->EnsureLooks(kKindButton, i);
            const RBtnPic& b = f->BtnPics()[i];
            // Pressed is tested first, because a pressed button is normally pointed at as well and
            // the pressed look wins.
            p.drawImage(scr.buttons[i].vx, scr.buttons[i].vy, b.pressed ? b.down : b.pointerOver ? b.move : b.up);
        }
        // Generic in its records because single switches and group members have different record
        // types, while their pictures are of one type.
        auto switches = [&](const auto& records, const std::vector<RSwthPic>& pics, int kind) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                f->EnsureLooks(kind, i);
                const auto& r = records[i];
                // State and pointer together choose one of four looks. For the single switch, off
                // gives kOne1 at rest and kOne2 pointed at; on gives kOne4 at rest and kOne3
                // pointed at.
                p.drawImage(r.vx, r.vy, r.pointerOver ? SwitchHoverPicture(pics[i], r.state) : SwitchRestPicture(pics[i], r.state));
            }
        };
        switches(scr.switchOnes, f->SwthOnePics(), kKindSwitchOne);
        switches(scr.switchGroups, f->SwthGrpPics(), kKindSwitchGroup);
        // The painter has to let go of the image before the image is converted and returned.
        p.end();
        // The background is held in the window's 32-bit format; the colours are the skin's.
        return img.convertToFormat(QImage::Format_RGB888);
    };
    int step = 0;
    // Runs the fades out first, since expected() knows finished looks only. Both sides are brought
    // to one pixel format, because QImage equality would otherwise depend on the format too.
    auto check = [&] {
        ticks_.RunUntilIdle();
        EXPECT_EQ(f->grab().toImage().convertToFormat(QImage::Format_RGB888), expected()) << "step " << step;
        ++step;
    };
    auto move = [&](QPoint p) { QTest::mouseMove(f.get(), p), check(); };
    // Moves without a check, to give the pointer a known place before the counted steps begin.
    QTest::mouseMove(f.get(), QPoint(5, 120));
    move(kEmpty);
    move(kBtnIn);
    QTest::mousePress(f.get(), Qt::LeftButton, {}, kBtnIn), check();
    move(kEmpty);
    move(kOneIn);
    QTest::mousePress(f.get(), Qt::LeftButton, {}, kOneIn), check();
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, kOneIn), check();
    move(kGrpBIn);
    QTest::mousePress(f.get(), Qt::LeftButton, {}, kGrpBIn), check();
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, kGrpBIn), check();
    move(kGrpAIn);
    move(QPoint(260, 12));
    move(kBtnIn);
    QTest::mousePress(f.get(), Qt::LeftButton, {}, kBtnIn), check();
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, kBtnIn), check();  // the second screen
    // If the click had not changed the screen, the remaining steps would compare the first screen
    // again and still pass, so this stops the test.
    ASSERT_EQ(f->CurrentScreen(), 1);
    move(QPoint(290, 12));
    move(kEmpty);
    f->ExecuteCommand("1", "", -1, kKindButton, 1), check();
    move(kOneIn);
    f->FormPaint(), check();  // a full repaint shows the same
}

// The popups are made when one is first asked for, for the screen they belong to; a screen
// after the last one that declares popups shows none.
TEST_F(SkinTest, PopupsAreMadeWhenFirstAskedFor) {
    // One popup with two items: caption and go are lists of equal length, matched by position. The
    // vertex list spans 100 x 60, the size of the menu picture written below.
    const std::string popup = std::string("_popup 1\r\nxfon=-1 yfon=-1\r\nfnfon=menu.bmp\r\nxbtn=4 ybtn=4\r\n") +
                              "fnbtnup=[item1.bmp]\r\nfnbtnmove=[item2.bmp]\r\nfnbtndown=[item3.bmp]\r\n" +
                              "fontup=Liberation Sans\r\nsizeup=9\r\nstyleup=\r\ncolorup=255,255,255\r\n" +
                              "fontmv=Liberation Sans\r\nsizemv=9\r\nstylemv=bold\r\ncolormv=255,255,0\r\n" +
                              "caption=[One; Two]\r\ngo=[caseon; caseoff]\r\nparent=no\r\ntype=1\r\n" +
                              "vertex=[0,0; 100,0; 100,60; 0,60]\r\n";
    opts_.extraLines = popup;  // on the first screen
    WriteSkinBook(book_, opts_);
    book_.Write("run/menu.bmp", BmpBytes(SolidImage(100, 60, kBg2)));
    for (const char* n : {"item1", "item2", "item3"})
        book_.Write(std::string("run/") + n + ".bmp", BmpBytes(SolidImage(90, 20, kBtnUp)));
    // Looks through the top-level windows of the whole application, so it would also count a popup
    // that outlived its main window.
    auto popups = [] {
        std::vector<TPopupWindow*> all;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TPopupWindow*>(w)) all.push_back(p);
        return all;
    };
    auto f = OpenBook(book_);
    // The description has been read and holds the popup, so an empty popups() means the window was
    // not made yet, not that the entry was lost.
    ASSERT_FALSE(f->Catalogue().screens.at(0).popups.empty());
    EXPECT_TRUE(popups().empty());
    // Hiding before anything was made must not be what makes the popups.
    Owners().popups->HideAllPopups();
    f->ExecuteCommand("2", "", -1, kKindButton, 1);
    f->ExecuteCommand("1", "", -1, kKindButton, 1);
    EXPECT_TRUE(popups().empty());  // screen changes alone make none
    // The number in the command picks the popup: contextmenu1 shows the one declared as _popup 1.
    f->ExecuteCommand("contextmenu1", "", 2, kKindButton, 1);
    ASSERT_EQ(popups().size(), 1u);
    TPopupWindow* menu = popups().front();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->Number(), 1);
    ASSERT_EQ(menu->ItemCount(), 2);
    EXPECT_EQ(menu->Item(1).Caption(), "two");  // captions are read like paths
    Owners().popups->HideAllPopups();
    EXPECT_FALSE(menu->isVisible());
    // Made late on the second screen: built for the first one, so nothing shows there.
    f.reset();
    // The previous window was destroyed first, because a second copy with the same title would end
    // quietly instead of opening.
    f = OpenBook(book_);
    f->ExecuteCommand("2", "", -1, kKindButton, 1);
    f->ExecuteCommand("contextmenu1", "", 2, kKindButton, 1);
    // Accepts either outcome, no popup made at all or one made and kept hidden; what counts is
    // that none is visible on this screen.
    for (TPopupWindow* p : popups()) EXPECT_FALSE(p->isVisible());
    f->ExecuteCommand("1", "", -1, kKindButton, 1);
    f->ExecuteCommand("contextmenu1", "", 2, kKindButton, 1);
    // Back on its own screen the popup shows, and there is still exactly one, so asking on the
    // wrong screen left no duplicate behind.
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_TRUE(popups().front()->isVisible());
    Owners().popups->HideAllPopups();
}

TEST(CaptionChars, EveryCharacterAdvancesByItsBoldWidthLessOne) {
    // A space keeps room between words: three pixels at the demo's 9-point bold captions.
    EXPECT_GE(int(std::ceil(QFontMetricsF(CaptionFont(QStringLiteral("Liberation Sans"), 9, 1)).horizontalAdvance(u' ') - 1e-6)) - 1, 3);
    const QString font = QStringLiteral("Liberation Sans");
    for (std::uint8_t style : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(2)}) {
        QImage whole = SolidImage(80, 24, Qt::white).convertToFormat(QImage::Format_RGB888);
        DrawCaptionChars(whole, "WiM", 3, 2, 80, 24, font, 10, style, 0);
        QImage parts = SolidImage(80, 24, Qt::white).convertToFormat(QImage::Format_RGB888);
        // The bold width in whole pixels, rounded up (rounded to the nearest, the -1 ran letters
        // together).
        const QFontMetricsF bold(CaptionFont(font, 10, 1));
        int x = 3;
        for (QChar ch : QStringLiteral("WiM")) {
            DrawCaptionChars(parts, QString(ch), x, 2, 80, 24, font, 10, style, 0);
            x += int(std::ceil(bold.horizontalAdvance(ch) - 1e-6)) - 1;
        }
        EXPECT_EQ(whole, parts) << int(style);
    }
    // Nothing is drawn outside the box, and an empty box draws nothing.
    QImage clipped = SolidImage(40, 24, Qt::white).convertToFormat(QImage::Format_RGB888);
    DrawCaptionChars(clipped, "WWWWWW", 2, 2, 12, 22, font, 10, 1, 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 12; x < 40; ++x) ASSERT_EQ(clipped.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    QImage none = SolidImage(40, 24, Qt::white).convertToFormat(QImage::Format_RGB888);
    const QImage before = none;
    DrawCaptionChars(none, "W", -1, -1, -1, -1, font, 10, 1, 0);
    EXPECT_EQ(none, before);
}

// The pointerOver flag changes at once, while the picture follows over the ticks. The test
// therefore checks flags straight after a move and pixels after the fade has run.
TEST_F(SkinTest, PointerOverFadesInAndOut) {
    auto f = OpenBook(book_);
    QTest::mouseMove(f.get(), kBtnIn);
    EXPECT_TRUE(f->BtnPics()[2].pointerOver);
    EXPECT_TRUE(f->BtnPics()[2].fade->Running());
    ticks_.AdvanceAll(10);  // part of the way: a mix, neither look
    const QColor mid = Pixel(*f, kBtnSample.x(), kBtnSample.y());
    EXPECT_NE(mid, kBtnUp);
    EXPECT_NE(mid, kBtnMv);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnMv);
    // A full repaint keeps the pointed-at look: it is painted over the background.
    f->FormPaint();
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnMv);
    QTest::mouseMove(f.get(), kEmpty);
    EXPECT_FALSE(f->BtnPics()[2].pointerOver);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnUp);
    // Single switch: off -> pointed-at look; group member: copied at once, no fade.
    QTest::mouseMove(f.get(), kOneIn);
    // The switch was off, so its fade ends on kOne2, the pointed-at look for off.
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kOneIn.x(), kOneIn.y()), kOne2);
    QTest::mouseMove(f.get(), kGrpBIn);
    // Read without advancing the ticks, which shows that the group member's look does not wait for
    // a fade.
    EXPECT_EQ(Pixel(*f, kGrpBIn.x(), kGrpBIn.y()), kGrp2);
    EXPECT_EQ(Pixel(*f, kOneIn.x(), kOneIn.y()), kOne2);  // its fade back has only started
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kOneIn.x(), kOneIn.y()), kOne1);
}

// A hit needs the point strictly inside. The button spans x 20 to 80 and y 40 to 64, so 20, 80, 40
// and 64 miss, while (21, 41) and (79, 63) hit.
TEST_F(SkinTest, EdgesOfAControlDoNotHit) {
    auto f = OpenBook(book_);
    struct Case {
        QPoint p;
        bool hits;
    } cases[] = {
        {{20, 52}, false}, {{80, 52}, false}, {{50, 40}, false}, {{50, 64}, false},
        {{21, 41}, true},  {{79, 63}, true},  {{50, 52}, true},
    };
    for (const auto& c : cases) {
        // Calls the handler directly with window coordinates, so the hit rule is tested without
        // the delivery of mouse events.
        f->FormMouseMove(c.p.x(), c.p.y());
        EXPECT_EQ(f->BtnPics()[2].pointerOver, c.hits) << c.p.x() << "," << c.p.y();
        // Takes the pointer off again, so that a hit in one case cannot leave pointerOver set for
        // the next.
        f->FormMouseMove(kEmpty.x(), kEmpty.y());
    }
    EXPECT_TRUE(RectHits(0, 0, 10, 10, 5, 5));
    EXPECT_FALSE(RectHits(0, 0, 10, 10, 0, 5));
    EXPECT_FALSE(RectHits(0, 0, 10, 10, 5, 10));
}

// A command needs press and release on the same button. Leaving the button clears the press, so
// the later release has nothing to run.
TEST_F(SkinTest, ReleaseInsideRunsTheCommandReleaseOutsideDoesNot) {
    auto f = OpenBook(book_);
    Commands cmds(*f);
    QTest::mouseMove(f.get(), kBtnIn);
    QTest::mousePress(f.get(), Qt::LeftButton, {}, kBtnIn);
    EXPECT_TRUE(f->BtnPics()[2].pressed);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnDn);
    QTest::mouseMove(f.get(), kEmpty);
    EXPECT_FALSE(f->BtnPics()[2].pressed);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnUp);  // back to rest when the pointer left
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, kEmpty);
    EXPECT_TRUE(cmds.list.empty());
    // The screen is checked as well as the list, since the button's command would have changed it
    // to 1.
    EXPECT_EQ(f->CurrentScreen(), 0);
    // The pointer left with the mouse button down, but the press began on a control, so it must
    // not turn into a window drag.
    EXPECT_FALSE(f->Dragging());

    QTest::mouseMove(f.get(), kBtnIn);
    QTest::mousePress(f.get(), Qt::LeftButton, {}, kBtnIn);
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, kBtnIn);
    ASSERT_EQ(cmds.list.size(), 1u);
    EXPECT_EQ(cmds.list[0], std::make_pair(std::string("2"), kKindButton));
    EXPECT_EQ(f->CurrentScreen(), 1);
}

// The switch sends the command of its new state: caseon when it goes on, caseoff when it goes off.
// With Shift the state and the look change and nothing is sent.
TEST_F(SkinTest, SingleSwitchTogglesAndShiftOnlyChangesTheLook) {
    auto f = OpenBook(book_);
    Commands cmds(*f);
    RSwthOne& sw = f->Catalogue().screens[0].switchOnes[0];
    QTest::mouseMove(f.get(), kOneIn);
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, kOneIn);
    EXPECT_TRUE(sw.state);
    ticks_.RunUntilIdle();
    // The pointer is still on the switch, so this is the pointed-at "on" look; the rest "on" look
    // kOne4 appears once the pointer leaves.
    EXPECT_EQ(Pixel(*f, kOneIn.x(), kOneIn.y()), kOne3);
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, kOneIn);
    EXPECT_FALSE(sw.state);
    ASSERT_EQ(cmds.list.size(), 2u);
    EXPECT_EQ(cmds.list[0], std::make_pair(std::string("caseon"), kKindSwitchOne));
    EXPECT_EQ(cmds.list[1], std::make_pair(std::string("caseoff"), kKindSwitchOne));

    QTest::mouseClick(f.get(), Qt::LeftButton, Qt::ShiftModifier, kOneIn);
    EXPECT_TRUE(sw.state);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kOneIn.x(), kOneIn.y()), kOne3);
    EXPECT_EQ(cmds.list.size(), 2u);  // no command with Shift
    QTest::mouseMove(f.get(), kEmpty);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kOneIn.x(), kOneIn.y()), kOne4);
}

// Switching one member on switches the other off, and just the member clicked sends its command.
// Group looks are copied at once, so the pixels are read without running the ticks.
TEST_F(SkinTest, GroupMembersExcludeEachOther) {
    auto f = OpenBook(book_);
    Commands cmds(*f);
    auto& grp = f->Catalogue().screens[0].switchGroups;
    ASSERT_TRUE(grp[0].state);
    QTest::mouseMove(f.get(), kGrpAIn);
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, kGrpAIn);  // already on: nothing
    EXPECT_TRUE(cmds.list.empty());
    EXPECT_TRUE(grp[0].state);

    QTest::mouseMove(f.get(), kGrpBIn);
    QTest::mouseClick(f.get(), Qt::LeftButton, {}, kGrpBIn);
    EXPECT_FALSE(grp[0].state);
    EXPECT_TRUE(grp[1].state);
    ASSERT_EQ(cmds.list.size(), 1u);
    EXPECT_EQ(cmds.list[0], std::make_pair(std::string("findtxtlimit"), kKindSwitchGroup));
    // Member A loses its "on" look without being touched by the pointer, so the click on B has to
    // repaint it too.
    EXPECT_EQ(Pixel(*f, kGrpAIn.x(), kGrpAIn.y()), kGrp1);
    EXPECT_EQ(Pixel(*f, kGrpBIn.x(), kGrpBIn.y()), kGrp3);  // on, pointer over it again
    f->FormPaint();
    EXPECT_EQ(Pixel(*f, kGrpBIn.x(), kGrpBIn.y()), kGrp3);

    // Shift: the state changes, the "on" look is shown, no command runs.
    QTest::mouseMove(f.get(), kGrpAIn);
    QTest::mousePress(f.get(), Qt::LeftButton, Qt::ShiftModifier, kGrpAIn);
    // Checked before the release: with Shift the press alone changes the state.
    EXPECT_TRUE(grp[0].state);
    EXPECT_FALSE(grp[1].state);
    EXPECT_EQ(Pixel(*f, kGrpAIn.x(), kGrpAIn.y()), kGrp4);
    QTest::mouseRelease(f.get(), Qt::LeftButton, Qt::ShiftModifier, kGrpAIn);
    EXPECT_EQ(cmds.list.size(), 1u);
}

// A press that meets no control starts a drag, and the window follows the pointer by the same
// offset, here 30 right and 20 down.
TEST_F(SkinTest, PressOnAnEmptySpotDragsTheWindow) {
    auto f = OpenBook(book_);
    Commands cmds(*f);
    const QPoint start = f->pos();
    QTest::mousePress(f.get(), Qt::LeftButton, {}, kEmpty);
    EXPECT_TRUE(f->Dragging());
    QTest::mouseMove(f.get(), kEmpty + QPoint(30, 20));
    EXPECT_EQ(f->pos(), start + QPoint(30, 20));
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, kEmpty + QPoint(30, 20));
    EXPECT_FALSE(f->Dragging());
    EXPECT_TRUE(cmds.list.empty());
    // A press on the edge of the button is not on the button either.
    QTest::mousePress(f.get(), Qt::LeftButton, {}, QPoint(20, 52));
    // The edge x = 20 is outside by the hit rule, so a press there counts as an empty spot.
    EXPECT_TRUE(f->Dragging());
    EXPECT_FALSE(f->BtnPics()[2].pressed);
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, QPoint(20, 52));
}

TEST_F(SkinTest, HintsFollowTheControlsOfTheScreen) {
    auto f = OpenBook(book_);
    // Collects the hints of the controls shown on the current screen. The list is sorted because
    // the order of child widgets is no part of what is tested.
    auto hints = [&] {
        QStringList h;
        for (TMyControl* c : f->findChildren<TMyControl*>())
            if (c->isVisibleTo(f.get())) h << c->toolTip();
        h.sort();
        return h;
    };
    QStringList expected{"all pages", "fold", "match case", QString::fromUtf8("Далее"), "quit", "some pages"};
    expected.sort();
    EXPECT_EQ(hints(), expected);
    // The hint comes from a child widget laid over the button's picture, with the same place and
    // size.
    const THitControl* next = f->BtnPics()[2].control;
    ASSERT_TRUE(next);
    EXPECT_EQ(next->geometry(), QRect(20, 40, 60, 24));
    // Pointing at the button shows its hint.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), next->mapToGlobal(QPoint(5, 5)));
    // The help event is sent straight to the control, so the test does not wait for the tooltip
    // delay.
    QApplication::sendEvent(const_cast<THitControl*>(next), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("Далее"));
    QToolTip::hideText();
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    EXPECT_EQ(f->CurrentScreen(), 1);
    // Runs deferred deletions now; a control of the old screen waiting for deletion would
    // otherwise still be among the window's children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Just the window's own minimize and close buttons are on the second screen.
    EXPECT_EQ(hints(), (QStringList{"fold", "quit"}));
    EXPECT_EQ(Pixel(*f, kEmpty.x(), kEmpty.y()), kBg2);
}

// Stops a fade part of the way, changes the screen and lets the remaining ticks run. The pixel
// under the old button must stay as the new screen painted it.
TEST_F(SkinTest, AFadeOfTheScreenLeftNeverDrawsOnTheNewScreen) {
    // The second screen gets a third button elsewhere, so the fading button's record lives on.
    opts_.extraLines = "button 2\r\nvx=20 vy=150\r\nfn1=bup.bmp\r\nfn2=bmv.bmp\r\nfn3=bdn.bmp\r\ngo=1\r\nwav=no";
    WriteSkinBook(book_, opts_);
    auto f = OpenBook(book_);
    // Minimize, close and the extra button: index 2 exists on both screens, which is what could
    // let the old fade go on.
    ASSERT_EQ(f->Catalogue().screens.at(1).buttons.size(), 3u);
    QTest::mouseMove(f.get(), kBtnIn);
    ticks_.AdvanceAll(5);
    // If the fade had already ended, nothing would be left to draw on the new screen and the test
    // would show nothing.
    ASSERT_TRUE(f->BtnPics()[2].fade->Running());
    // Another element switches screens while the button still fades.
    f->ExecuteCommand("2", "", -1, kKindButton, 1);
    ASSERT_EQ(f->CurrentScreen(), 1);
    const QColor fresh = Pixel(*f, kBtnSample.x(), kBtnSample.y());
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), fresh);
    EXPECT_NE(fresh, kBtnMv);
}

// Another window is made active first, because hints have to appear even when the book's window is
// not the active one.
TEST_F(SkinTest, HintsShowWhileTheWindowIsNotActive) {
    auto f = OpenBook(book_);
    f->show();
    QWidget other;
    other.setGeometry(500, 500, 50, 50);
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(f->isActiveWindow());
    THitControl* next = f->BtnPics()[2].control;
    ASSERT_TRUE(next);
    // Coordinates are local to the control, which receives the events itself and not by way of the
    // main window.
    QTest::mouseMove(next, QPoint(5, 5));
    QTest::mouseMove(next, QPoint(6, 6));
    // Waits in real time: the tooltip delay belongs to Qt's own timers, which ticks_ does not
    // move.
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("Далее"));
    QToolTip::hideText();
}

// A number that names a screen shows that screen: "2" and "list2" both lead to index 1. Numbers
// without a screen, such as 9 and 0, change nothing, and some commands carry a number that is not
// a screen's, such as contextmenu1.
TEST_F(SkinTest, ExecutorSwitchesScreensByNumber) {
    auto f = OpenBook(book_);
    struct Case {
        const char* command;
        int from, to;
    } cases[] = {
        {"2", 0, 1},          {"1", 1, 0},          {"list2", 0, 1},  {"screen1=page.htm", 1, 0},
        {"screen2", 0, 1},  // no "=": not the screen form, but the number rule finds the 2
        {"9", 0, 0},          {"0", 0, 0},          {"nextsong", 0, 0}, {"html1=p.htm", 0, 0},
        {"copyhtml", 0, 0},   {"caseon", 0, 0},     {"contextmenu1", 0, 0},
    };
    for (const auto& c : cases) {
        // Brings the window to the case's starting screen, so that a case does not depend on where
        // the one before it ended.
        f->ExecuteCommand(c.from == 0 ? "1" : "2", "", 0, kKindButton, 1);
        ASSERT_EQ(f->CurrentScreen(), c.from);
        f->ExecuteCommand(c.command, "", 0, kKindButton, 1);
        EXPECT_EQ(f->CurrentScreen(), c.to) << c.command;
    }
}

// While the busy cursor is set, commands are dropped whole: no screen change, no closing and no
// signal, although silent = 0 would let Commands record them.
TEST_F(SkinTest, BusyExecutorIgnoresEveryCommand) {
    auto f = OpenBook(book_);
    Commands cmds(*f);
    SetBusyCursor(true);
    f->ExecuteCommand("2", "", 0, kKindButton, 0);
    f->ExecuteCommand("exit", "", 0, kKindButton, 0);
    // The results are copied while the window is still busy, and the busy state is lifted before
    // the checks.
    const int screen = f->CurrentScreen();
    const bool closing = f->ClosingRunning();
    const int exitButton = f->ExitButton();
    SetBusyCursor(false);
    EXPECT_EQ(screen, 0);
    EXPECT_FALSE(closing);
    // The value -1 means that no button has been remembered as the one that closed the window.
    EXPECT_EQ(exitButton, -1);
    EXPECT_TRUE(cmds.list.empty());
}

// A sound needs the option on, a file name other than "no" or empty, silent = 0 and a command
// other than exit. Each row but the first breaks one of these conditions.
TEST_F(SkinTest, ClickSoundPlaysUnlessSilentOrNoneAndNeverForExit) {
    auto f = OpenBook(book_);
    sound_.Clear();
    // The named sound has to exist in the program folder, so that a silent case comes from the
    // rule and not from a missing file.
    book_.Write("run/click.wav", "RIFF");
    f->Options().wav = true;
    struct Case {
        const char* command;
        const char* wav;
        int silent;
        bool plays;
    } cases[] = {
        {"caseon", "click.wav", 0, true}, {"caseon", "click.wav", 1, false}, {"caseon", "no", 0, false},
        {"caseon", "", 0, false},         {"exit", "click.wav", 0, false},
    };
    for (const auto& c : cases) {
        sound_.Clear();
        f->ExecuteCommand(c.command, c.wav, 0, kKindSwitchOne, c.silent);
        EXPECT_EQ(sound_.AsyncPlayed().size(), c.plays ? 1 : 0) << c.command << " " << c.wav << " " << c.silent;
    }
    f->Options().wav = false;
    sound_.Clear();
    f->ExecuteCommand("caseon", "click.wav", 0, kKindSwitchOne, 0);
    EXPECT_EQ(sound_.Count(), 0);
}

// Panes, fields and picture areas are windows of their own: a control of the skin under one of
// them never takes its clicks, on the first screen or after any switch.
class SkinStackTest : public OwnersTest {
protected:
    testsupport::FixtureBook book_;
};

TEST_F(SkinStackTest, PanesAndAreasLieOverTheHitControlsAfterEveryScreenSwitch) {
    SkinBookOptions o = Titled(UniqueTitle("stacking"));
    // A page pane over the "next" button of the first screen, a picture area over the close
    // button of the second.
    o.extraLines = "_html 1\r\nvx=10 vy=30 vw=60 vh=100\r\nfn=start.htm\r\nnumber=20\r\n"
                   "_image 2\r\nvx=270 vy=0 vw=310 vh=30\r\ndir=pics\r\n";
    WriteSkinBook(book_, o);
    book_.Write("run/start.htm", "<html><body><p>start</p></body></html>");
    book_.Write("run/pics/a.bmp", BmpBytes(SolidImage(40, 30, QColor(255, 0, 0))));
    auto f = OpenBook(book_);
    auto takes = [&](QPoint p) -> std::string {
        QWidget* w = f->childAt(p);
        if (!w) return "window";
        if (qobject_cast<TMyControl*>(w)) return "control";
        return "widget";
    };
    const QPoint onNext(30, 50), onClose(285, 10);
    EXPECT_EQ(takes(onNext), "widget");
    for (int round = 0; round < 2; ++round) {
        f->ExecuteCommand("2", "", 0, kKindButton, 1);
        ASSERT_EQ(f->CurrentScreen(), 1);
        EXPECT_EQ(takes(onClose), "widget") << round;
        f->ExecuteCommand("1", "", 0, kKindButton, 1);
        ASSERT_EQ(f->CurrentScreen(), 0);
        EXPECT_EQ(takes(onNext), "widget") << round;
        // Beside them the controls still take the pointer.
        EXPECT_EQ(takes(QPoint(70, 50)), "control") << round;
    }
}

}  // namespace
}  // namespace eb::test
