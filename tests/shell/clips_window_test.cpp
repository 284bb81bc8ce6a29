// The main window's start clip, 3D clip and picture areas on fake devices: when the start clip
// plays and what follows it, the 3D clip made by "3d" and let go by a close, the slide show
// stepping through a folder of the book on its screen.
#include <QKeyEvent>
#include <QTest>

#include "media/AviPlayer.h"
#include "media/SlideImage.h"
#include "media/StartClip.h"
#include "platform/fake/fake_settings.h"
#include "shell_fixture.h"

namespace eb::test {
namespace {

// Drives a real main window over a generated skin book, with media_ standing in for the playback
// devices, and reads the result from window pixels, device modes and widget visibility. A test
// sets up its book options, gets a running form from Make, lets ticks_ run until idle where the
// opening must be over, then sends commands or mouse events. The 3D clip and the slide show are
// reached through the shared Owners() record, so a test that opens a second form has to reset that
// record in between. The start clip is looked up as a child of the form instead.
class ClipsWindowTest : public OwnersTest {
protected:
    // The book, the setting and the media must all be in place before FormCreate, which decides
    // there whether a start clip is made. The setting is stored under o.title, so the same options
    // have to name both the book and its settings. A form that fails to start is reported with
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<TMainForm> Make(SkinBookOptions o, bool clipSetting) {
        WriteSkinBook(book_, o);
        StoreSettings(o.title, {{"Clip", clipSetting}});
        media_->Add("intro.avi", {4000, true, 0, QSize(160, 120)});
        media_->Add("car.avi", {4000, true, 0, QSize(320, 240)});
        auto f = MakeForm(book_);
        EXPECT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
        return f;
    }
    testsupport::FixtureBook book_;
};

TEST_F(ClipsWindowTest, StartClipPlaysOnlyWithAClipAndTheSettingThenTheBookOpens) {
    struct Case {
        const char* rolic;
        bool setting;
        bool plays;
    };
    // Dropping either condition must suppress the clip: no file with the setting on, then a file
    // with the setting off; the last case has both. A new title per pass keeps the stored settings
    // of one case away from the next.
    for (const Case& c : {Case{"no", true, false}, Case{"intro.avi", false, false}, Case{"intro.avi", true, true}}) {
        SkinBookOptions o = Titled(UniqueTitle("start clip"));
        o.headerLines = std::string("rolic=") + c.rolic + "\r\nbackground=no\r\n";
        auto f = Make(o, c.setting);
        auto* clip = f->findChild<TStartClip*>();
        EXPECT_EQ(clip != nullptr, c.plays) << c.rolic << " " << c.setting;
        // The start routine (opening animation, music) waits for the clip.
        EXPECT_EQ(f->isVisible(), !c.plays) << c.rolic << " " << c.setting;
        if (!clip) continue;
        EXPECT_FALSE(clip->isVisible());  // until the device has the clip open
        // The device opens the clip from the event loop, so this waits instead of checking once;
        // visibility and size are meaningful after it.
        QTRY_VERIFY(clip->StartWatch().isActive());
        EXPECT_TRUE(clip->isVisible());
        // The 160x120 video gets a window 20 pixels larger each way: 160+20 by 120+20.
        EXPECT_EQ(clip->size(), QSize(180, 140));
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the book has to be visible on the very
        // next line, without waiting.
        QCoreApplication::sendEvent(clip, &esc);
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->AnimationTimer().Enabled());
        // The clip has to survive its own key event, since the pointer is taken from it
        // afterwards. QPointer turns null when the object is destroyed, and the wait runs the
        // event loop until that happens.
        QPointer<TStartClip> gone(clip);
        QTRY_VERIFY(gone.isNull());
    }
}

TEST_F(ClipsWindowTest, StartClipThatCannotOpenStillOpensTheBook) {
    SkinBookOptions o = Titled(UniqueTitle("start clip bad"));
    // Make registers intro.avi and car.avi but not this name, so the clip is made and its device
    // then fails to open it.
    o.headerLines = "rolic=broken.avi\r\n";
    auto f = Make(o, true);
    QTRY_VERIFY(f->isVisible());
    QTRY_VERIFY(f->findChild<TStartClip*>() == nullptr);
}

TEST_F(ClipsWindowTest, ThreeDClipIsMadeByTheCommandAndLetGoByAClose) {
    auto f = Make(Titled(UniqueTitle("3d clip")), true);
    ticks_.RunUntilIdle();
    // The first screen's switch that runs the clip brings it back after a visit elsewhere.
    RSwthOne& sw = f->Catalogue().screens[0].switchOnes[0];
    sw.godown = "3d";
    sw.state = true;
    f->ExecuteCommand("3d", "", 0, kKindSwitchGroup, 1);
    auto* clip = dynamic_cast<TMyAviPlayer*>(Owners().clip3d);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->IsClipActive());
    // The expected rectangle is written from its edges: left 31, top 135, right 687, bottom 394,
    // which gives 656x259.
    EXPECT_EQ(clip->Rect(), QRect(31, 135, 687 - 31, 394 - 135));
    ASSERT_NE(clip->Player(), nullptr);
    EXPECT_EQ(clip->Player()->Mode(), TMediaMode::kPlaying);
    f->ExecuteCommand("2d", "", 0, kKindSwitchGroup, 1);
    EXPECT_FALSE(clip->IsClipActive());
    // "2d" pauses the player and keeps it, so a later "3d" can go on with the same one.
    EXPECT_EQ(clip->Player()->Mode(), TMediaMode::kPaused);
    f->ExecuteCommand("3d", "", 0, kKindSwitchGroup, 1);
    f->ExecuteCommand("2", "", 0, kKindButton, 1);  // away: frozen
    f->ExecuteCommand("1", "", 0, kKindButton, 1);
    // The timer must exist after the return to the first screen; otherwise the null check after
    // close would prove nothing.
    ASSERT_NE(f->ClipTimer(), nullptr);
    f->close();
    EXPECT_EQ(f->ClipTimer(), nullptr);
    // Close lets go of the player while the clip object itself lives on and can still be asked.
    EXPECT_EQ(clip->Player(), nullptr);
    EXPECT_FALSE(clip->IsClipActive());
}

TEST_F(ClipsWindowTest, PressOnTheRunningClipShowsTheFrameInTheWindowAndTwoDTheOldPicture) {
    auto f = Make(Titled(UniqueTitle("3d frame")), true);
    ticks_.RunUntilIdle();
    f->ExecuteCommand("3d", "", 0, kKindSwitchGroup, 1);
    auto* clip = dynamic_cast<TMyAviPlayer*>(Owners().clip3d);
    ASSERT_NE(clip, nullptr);
    FakeMediaDevice* device = nullptr;
    // Several devices may exist; the one wanted is the one that draws into this clip's video area.
    for (FakeMediaDevice* d : media_->devices)
        if (d->Display() == clip->VideoArea()) device = d;
    ASSERT_NE(device, nullptr);
    // The book's window is smaller than the clip's rectangle: press where both are.
    const QPoint centre = clip->Rect().topLeft() + QPoint(60, 40);
    // The sample point (51,155) lies away from the press at (91,175). Its colour is taken before
    // the device shows a frame, to be compared again after "2d".
    const QPoint inside = clip->Rect().topLeft() + QPoint(20, 20);
    const QColor before = f->grab().toImage().pixelColor(inside);
    QImage frame(320, 240, QImage::Format_RGB32);
    // A single colour makes the check independent of how the frame is scaled into the clip's
    // rectangle.
    frame.fill(QColor(20, 210, 40));
    device->ShowFrame(frame);
    QTest::mousePress(f.get(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(f.get(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(clip->IsFrozen());
    // What the reader sees where the video was: the frame it showed, not the screen's picture.
    const QImage shown = f->grab().toImage();
    EXPECT_EQ(shown.pixelColor(inside), QColor(20, 210, 40));
    // One pixel inside the corner, (32,136), has the frame's colour; (29,133), just outside, must
    // not, so the frame fills the rectangle without spilling over.
    EXPECT_EQ(shown.pixelColor(clip->Rect().topLeft() + QPoint(1, 1)), QColor(20, 210, 40));
    EXPECT_NE(shown.pixelColor(clip->Rect().topLeft() - QPoint(2, 2)), QColor(20, 210, 40));
    f->ExecuteCommand("2d", "", 0, kKindSwitchGroup, 1);
    EXPECT_EQ(f->grab().toImage().pixelColor(inside), before);
}

TEST_F(ClipsWindowTest, TheThreeDClipRunsAndTakesClicksOnlyOnTheFirstScreen) {
    // A third screen with a button where the first screen's clip lies.
    SkinBookOptions o = Titled(UniqueTitle("3d screens"));
    // The button at (60,160) falls inside the clip's rectangle, which starts at (31,135), so a
    // clip left showing would cover it and take its clicks.
    o.extraLines = "_screen3 bg2.bmp\r\nbutton 3\r\nvx=60 vy=160\r\nfn1=bup.bmp\r\nfn2=bmv.bmp\r\nfn3=bdn.bmp\r\n"
                   "go=caseon\r\nhint=\r\nwav=no\r\n";
    auto f = Make(o, true);
    ticks_.RunUntilIdle();
    // The first screen keeps the clip on, as the 3D switch does.
    RSwthGrp& sw = f->Catalogue().screens[0].switchGroups[1];
    // Set directly in the catalogue, because the command below starts the clip without marking a
    // switch as on, and the return to the first screen needs one that is.
    sw.go = "3d";
    sw.state = true;
    f->ExecuteCommand("3d", "", 0, kKindSwitchGroup, 1);
    auto* clip = dynamic_cast<TMyAviPlayer*>(Owners().clip3d);
    ASSERT_NE(clip, nullptr);
    FakeMediaDevice* device = nullptr;
    for (FakeMediaDevice* d : media_->devices)
        if (d->Display() == clip->VideoArea()) device = d;
    ASSERT_NE(device, nullptr);
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(QColor(20, 210, 40));
    device->ShowFrame(frame);
    ASSERT_EQ(device->Mode(), TMediaMode::kPlaying);

    f->ExecuteCommand("3", "", 0, kKindButton, 1);
    // Commands count screens from 1, CurrentScreen from 0.
    ASSERT_EQ(f->CurrentScreen(), 2);
    EXPECT_EQ(device->Mode(), TMediaMode::kPaused);
    EXPECT_FALSE(clip->VideoArea()->isVisible());
    // The third screen shows its own picture there, its button whole.
    const QPoint button(90, 172);
    QImage shown = f->grab().toImage();
    EXPECT_EQ(shown.pixelColor(button), kBtnUp);
    // (61,161) is one pixel inside the button's corner, while (50,150) and (200,200) are outside
    // the button but still within the clip's rectangle.
    EXPECT_EQ(shown.pixelColor(61, 161), kBtnUp);
    EXPECT_EQ(shown.pixelColor(50, 150), kBg2);
    EXPECT_EQ(shown.pixelColor(200, 200), kBg2);
    // A click on it is the button's, not the clip's.
    QTest::mouseMove(f.get(), button);
    QTest::mousePress(f.get(), Qt::LeftButton, {}, button);
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, button);
    // MatchCase turning true shows that the button's "caseon" ran; the device still being paused
    // shows that the press did not reach the clip.
    EXPECT_TRUE(f->MatchCase());
    EXPECT_EQ(device->Mode(), TMediaMode::kPaused);
    EXPECT_FALSE(clip->VideoArea()->isVisible());

    // Back on the first screen it runs on.
    f->ExecuteCommand("1", "", 0, kKindButton, 1);
    QTRY_COMPARE(device->Mode(), TMediaMode::kPlaying);
    EXPECT_TRUE(clip->VideoArea()->isVisible());
}

TEST_F(ClipsWindowTest, ABookClosedWithTheClipOnOpensWithItRunning) {
    SkinBookOptions o = Titled(UniqueTitle("3d stored"));
    // The group starts as off but is stored, and the second Make writes the same description
    // again. A state of on in the second form can therefore come from the store alone.
    o.extraLines = "switchgrp 1\r\nvx=260 vy=40\r\nfn1=g1.bmp\r\nfn2=g2.bmp\r\nfn3=g3.bmp\r\nfn4=g4.bmp\r\n"
                   "state=off\r\nstore=on\r\ngroup=2\r\ngo=3d\r\nhint=\r\nwav=no\r\n";
    {
        auto f = Make(o, true);
        ticks_.RunUntilIdle();
        // (280,52) is 20 and 12 pixels inside the switch placed at (260,40).
        QTest::mousePress(f.get(), Qt::LeftButton, {}, QPoint(280, 52));
        QTest::mouseRelease(f.get(), Qt::LeftButton, {}, QPoint(280, 52));
        ASSERT_NE(Owners().clip3d, nullptr);
        ASSERT_TRUE(Owners().clip3d->IsClipActive());
    }
    // The first form is destroyed at the end of the block above; clearing the record drops what it
    // left there, so the clip found below belongs to the second form.
    Owners() = ROwners{};
    auto f = Make(o, true);
    ticks_.RunUntilIdle();
    ASSERT_TRUE(f->isVisible());
    EXPECT_TRUE(f->Catalogue().screens[0].switchGroups[2].state);
    auto* clip = dynamic_cast<TMyAviPlayer*>(Owners().clip3d);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->IsClipActive());
    EXPECT_EQ(clip->Player()->Mode(), TMediaMode::kPlaying);
    EXPECT_TRUE(clip->VideoArea()->isVisible());
}

TEST_F(ClipsWindowTest, PictureAreaStepsThroughItsFolderOnItsScreen) {
    SkinBookOptions o = Titled(UniqueTitle("slides"));
    o.extraLines = "_image 2\r\nvx=200 vy=50 vw=300 vh=150\r\ndir=pics\r\n";
    book_.Write("run/pics/a.bmp", BmpBytes(SolidImage(40, 30, QColor(255, 0, 0))));
    book_.Write("run/pics/b.bmp", BmpBytes(SolidImage(40, 30, QColor(0, 255, 0))));
    // Has a picture's extension but no picture data: it counts as a list entry, yet cannot be
    // shown.
    book_.Write("run/pics/c.jpg", "not a picture");
    auto f = Make(o, true);
    ticks_.RunUntilIdle();
    auto* show = dynamic_cast<TSlideImage*>(Owners().slideShow);
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->Areas().size(), 1u);
    TPictureArea* area = show->Areas()[0];
    EXPECT_EQ(area->parentWidget(), f.get());
    // vw and vh act as right and bottom edges here: 300-200 and 150-50 give 100x100.
    EXPECT_EQ(area->geometry(), QRect(200, 50, 100, 100));
    EXPECT_FALSE(area->isVisible());  // it belongs to the second screen
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    ASSERT_TRUE(area->isVisible());
    ASSERT_EQ(show->PictureList(0).size(), 3) << f->Catalogue().images[0].dir;
    EXPECT_TRUE(area->HasPicture());
    // (250,100) is the middle of the area; grabbing the window tests what is really drawn.
    auto centre = [&] { return f->grab().toImage().pixelColor(250, 100); };
    EXPECT_EQ(centre(), QColor(255, 0, 0));
    f->ExecuteCommand("nextpic", "", 0, kKindButton, 1);
    EXPECT_EQ(centre(), QColor(0, 255, 0));
    f->ExecuteCommand("nextpic", "", 0, kKindButton, 1);  // the broken one: the picture stays
    EXPECT_EQ(centre(), QColor(0, 255, 0));
    // The position moved on to the broken third file although the picture did not change, so this
    // step wraps to the first, red one.
    f->ExecuteCommand("nextpic", "", 0, kKindButton, 1);
    EXPECT_EQ(centre(), QColor(255, 0, 0));
    f->ExecuteCommand("prevpic", "", 0, kKindButton, 1);  // wraps to the broken last one
    EXPECT_EQ(centre(), QColor(255, 0, 0));
    // Stepping back from the broken third file gives the second, green one. Had the position
    // stayed on the first file, this step would meet the broken one again and leave red.
    f->ExecuteCommand("prevpic", "", 0, kKindButton, 1);
    EXPECT_EQ(centre(), QColor(0, 255, 0));
    f->ExecuteCommand("1", "", 0, kKindButton, 1);
    EXPECT_FALSE(area->isVisible());
}

}  // namespace
}  // namespace eb::test
