// The start clip (its two layouts, the watch timers, Escape, failures) and the 3D clip (looping,
// freezing into the window's picture, "2d", release) on the fake device.
#include <algorithm>
#include <QPointer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "media/AviPlayer.h"
#include "media/StartClip.h"
#include "platform/fake/fake_media_device.h"
#include "platform/nested_loop.h"
#include "store/bookpath.h"

namespace eb::test {
namespace {

// The installer is moved into the host and from there into the window, so the count lives in the
// fixture, where a test can read and reset it. Only the MPEG driver is counted; the other two
// installations do nothing here.
class CountingInstaller final : public ICodecInstaller {
public:
    explicit CountingInstaller(int* n) : n_(n) {}
    void InstallIndeo() override {}
    void InstallMp3Codec() override {}
    void InstallMpegDriver() override { ++*n_; }

private:
    int* n_;
};

// The tests call the timer ticks themselves instead of waiting for the event loop, so each step of
// the window happens at a known point. The device is the fake one: what it can open stands in
// world_, what was asked of it in its log.
class StartClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        bookpath::SetVirtualRoot(dir_.path().toStdString());
        world_->Add("intro.avi", {8000, true, 0, QSize(320, 240)});
    }
    // The pointer empties itself when the window is deleted, so this does nothing after a test
    // that has already deleted it.
    void TearDown() override { delete clip_.data(); }

    // Each call overwrites device_ and clip_ without deleting the earlier window. A test that
    // calls it in a loop has to delete clip_ before the next round.
    TStartClip& Make(const std::string& file, bool fullScreen = false) {
        RStartClipHost host;
        host.programFolder = "d:\\run\\";
        host.clip = file;
        host.fullScreen = fullScreen;
        host.screen = QSize(1024, 768);
        host.codecs = std::make_unique<CountingInstaller>(&codecRuns_);
        host.finished = [this] { ++finished_; };
        auto dev = std::make_unique<FakeMediaDevice>(world_);
        // Taken before the move: the window owns the device from then on, and this pointer is good
        // only as long as the window keeps it.
        device_ = dev.get();
        clip_ = new TStartClip(std::move(dev), std::move(host));
        return *clip_;
    }
    // The open timer's one shot, as the event loop would run it.
    void Opened(TStartClip& c) {
        ASSERT_TRUE(c.OpenTimer().isActive());
        EXPECT_EQ(c.OpenTimer().interval(), 10);
        // Stopped before the tick made by hand, so that the timer cannot fire a second one if the
        // test later lets events run.
        c.OpenTimer().stop();
        c.OpenTimerTick();
    }

    QTemporaryDir dir_;
    // Shared with the devices, so a test can add files before or after a device is made.
    std::shared_ptr<FakeMediaDevice::RWorld> world_ = std::make_shared<FakeMediaDevice::RWorld>();
    FakeMediaDevice* device_ = nullptr;
    QPointer<TStartClip> clip_;
    int finished_ = 0, codecRuns_ = 0;
};

TEST_F(StartClipTest, FramedWindowIsCentredAroundTheVideo) {
    TStartClip& c = Make("intro.avi");
    Opened(c);
    // The size is the video's with ten pixels of frame on every side: 320 + 2 * 10 = 340 and 240 +
    // 2 * 10 = 260.
    EXPECT_EQ(c.geometry(), QRect(332, 244, 340, 260));
    EXPECT_EQ(c.VideoArea()->size(), QSize(320, 240));
    EXPECT_EQ(device_->Display(), c.VideoArea());
    EXPECT_TRUE(device_->Log().contains("Open(intro.avi)"));
    EXPECT_EQ(device_->Mode(), TMediaMode::kPlaying);
    EXPECT_TRUE(c.StartWatch().isActive());
    EXPECT_EQ(c.StartWatch().interval(), 500);
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(c.palette().color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_EQ(finished_, 0);
}

// The frame is raised (light above and left, dark below and right) in the window's blue, not in
// the greys of an old dialog.
TEST_F(StartClipTest, TheFramedWindowsBevelIsShadedInItsOwnColour) {
    TStartClip& c = Make("intro.avi");
    Opened(c);
    const QImage shot = c.grab().toImage();
    // Grey means channels within 20 of each other in a colour that is not almost black. A dark
    // blue such as (0, 0, 15) has a spread of only 15, but its value of 15 is under 40, so it does
    // not count as grey.
    auto grey = [](const QColor& p) { return std::max({p.red(), p.green(), p.blue()}) - std::min({p.red(), p.green(), p.blue()}) < 20 && p.value() > 40; };
    // Ten steps inwards cover the whole width of the frame, from the window's edge to the video
    // area.
    for (int i = 0; i < 10; ++i) {
        // Column 170 and row 130 are the middle of the 340 by 260 window, so the samples stay
        // clear of the corners, where the light and dark sides meet.
        const QColor top(shot.pixel(170, i)), bottom(shot.pixel(170, shot.height() - 1 - i));
        const QColor left(shot.pixel(i, 130)), right(shot.pixel(shot.width() - 1 - i, 130));
        for (const QColor& p : {top, bottom, left, right}) {
            EXPECT_FALSE(grey(p)) << i << ": " << p.name().toStdString();
            EXPECT_GT(p.blue(), p.red()) << i << ": " << p.name().toStdString();
        }
        EXPECT_GT(top.value(), bottom.value()) << i;
        EXPECT_GT(left.value(), right.value()) << i;
    }
    // Softer towards the picture.
    EXPECT_GT(QColor(shot.pixel(170, 0)).value(), QColor(shot.pixel(170, 9)).value());
}

TEST_F(StartClipTest, FullScreenWindowIsBlackWithTheVideoInTheMiddle) {
    TStartClip& c = Make("intro.avi", true);
    Opened(c);
    EXPECT_EQ(c.geometry(), QRect(0, 0, 1024, 768));
    // Centred on the 1024 by 768 screen: (1024 - 320) / 2 = 352 and (768 - 240) / 2 = 264.
    EXPECT_EQ(c.VideoArea()->geometry(), QRect(352, 264, 320, 240));
    EXPECT_EQ(c.palette().color(QPalette::Window), QColor(Qt::black));
    const QImage shot = c.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(Qt::black));
}

TEST_F(StartClipTest, WatchesTheClipToItsEndThenStartsTheBook) {
    TStartClip& c = Make("intro.avi");
    Opened(c);
    // The device is already playing, so this tick ends the start watch and hands over to the end
    // watch, which looks five times as often.
    c.StartWatchTick();
    EXPECT_FALSE(c.StartWatch().isActive());
    ASSERT_TRUE(c.EndWatch().isActive());
    EXPECT_EQ(c.EndWatch().interval(), 100);
    c.EndWatchTick();  // still playing
    EXPECT_EQ(finished_, 0);
    // No report is delivered in this test: the window learns of the end at the next tick, from the
    // device's state.
    device_->FinishPlay();
    c.EndWatchTick();
    EXPECT_EQ(finished_, 1);
    EXPECT_TRUE(c.Finished());
    EXPECT_FALSE(c.isVisible());
    EXPECT_FALSE(device_->IsOpen());
    // A late tick after the end must not start the book a second time.
    c.EndWatchTick();
    EXPECT_EQ(finished_, 1);  // once
}

TEST_F(StartClipTest, DeviceThatNeverPlaysGetsTenMoreRequests) {
    world_->Add("short.avi", {0, true, 0, QSize(320, 240)});  // zero length: never reports playing
    TStartClip& c = Make("short.avi");
    Opened(c);
    // Each tick that still finds the device not playing asks for the play again and counts it.
    for (int i = 0; i < 10; ++i) {
        c.StartWatchTick();
        EXPECT_EQ(c.Retries(), i + 1);
    }
    // One request from the opening and ten from the ticks.
    EXPECT_EQ(device_->Log().filter("Play(").size(), 11);
    // With the ten requests used up, the window stops asking and goes on to the end watch. That
    // finds nothing playing and finishes, so a clip that never runs cannot hold up the book.
    c.StartWatchTick();
    EXPECT_FALSE(c.StartWatch().isActive());
    EXPECT_TRUE(c.EndWatch().isActive());
    c.EndWatchTick();
    EXPECT_EQ(finished_, 1);
}

TEST_F(StartClipTest, EscapeClosesItAtAnyTime) {
    // The two rounds cover a window whose open timer is still waiting and one whose clip is
    // playing.
    for (bool opened : {false, true}) {
        finished_ = 0;
        TStartClip& c = Make("intro.avi");
        if (opened) Opened(c);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent returns only after the window has handled the key, so the results can be
        // checked right below.
        QCoreApplication::sendEvent(&c, &esc);
        EXPECT_EQ(finished_, 1) << opened;
        // All three timers have to be off: a tick left running would reach a window that has
        // closed its device.
        EXPECT_FALSE(c.OpenTimer().isActive());
        EXPECT_FALSE(c.StartWatch().isActive());
        EXPECT_FALSE(c.EndWatch().isActive());
        EXPECT_FALSE(device_->IsOpen());
        // The finished window would delete itself only once events run, and none do in this loop.
        // It goes here, before Make overwrites the pointer.
        delete clip_.data();
    }
}

// Whatever the reason for the failure, the book starts exactly once. Only a missing driver first
// runs the installer and tries the file a second time.
TEST_F(StartClipTest, ClipsThatCannotOpenStartTheBookAtOnce) {
    struct Case {
        const char* file;
        int openError;
        int codecRuns;
    };
    for (const Case& k : {Case{"missing.avi", -1, 0}, Case{"bad.avi", kMediaErrInvalidFile, 0},
                          Case{"unread.avi", kMediaErrFileRead, 0}, Case{"nocodec.avi", kMediaErrNoDriver, 1}}) {
        // An openError of -1 means the file is not added at all, so the device fails because it
        // does not know it. The positive codes belong to files that are known but refuse to open.
        if (k.openError > 0) world_->Add(k.file, {1000, true, k.openError, QSize(320, 240)});
        finished_ = codecRuns_ = 0;
        TStartClip& c = Make(k.file);
        Opened(c);
        EXPECT_EQ(finished_, 1) << k.file;
        EXPECT_EQ(codecRuns_, k.codecRuns) << k.file;
        // For "nocodec.avi" this makes 1 + 1 = 2 openings. The installer here only counts, so the
        // second one fails like the first and the window must then give up.
        EXPECT_EQ(device_->Log().filter("Open(").size(), 1 + k.codecRuns) << k.file;
        EXPECT_FALSE(c.StartWatch().isActive());
        delete clip_.data();
    }
}

TEST_F(StartClipTest, FinishedWindowDeletesItself) {
    TStartClip& c = Make("nothing.avi");
    Opened(c);
    EXPECT_EQ(finished_, 1);
    // Deletion waits for the event loop, because the window is still running its own tick when it
    // reports that it has finished. This keeps events going until the pointer is empty.
    QTRY_VERIFY(clip_.isNull());
}

// ---- the 3D clip ----

class Clip3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        bookpath::SetVirtualRoot(dir_.path().toStdString());
        // The registry of owners is global, so entries left by an earlier test are cleared before
        // the clip enters itself.
        Owners() = ROwners{};
        world_->Add("car.avi", {5000, true, 0, QSize(320, 240)});
        // The same size as the window, so one rectangle fits both. The plain red tells the
        // untouched picture apart from the colours the tests use as video frames.
        background_ = QImage(400, 300, QImage::Format_RGB32);
        background_.fill(QColor(200, 30, 30));
        window_.resize(400, 300);
        // The window has to be showing: a clip switched on in a hidden window does not run.
        window_.show();
        RClip3DHost host;
        host.window = &window_;
        host.background = [this] { return &background_; };
        // Read at each call, so a test switches screens just by assigning screen_.
        host.currentScreen = [this] { return screen_; };
        auto dev = std::make_unique<FakeMediaDevice>(world_);
        device_ = dev.get();
        clip_ = std::make_unique<TMyAviPlayer>(std::move(dev), std::move(host));
        clip_->SetUpClip(kRect, "d:\\run\\car.avi");
    }
    void TearDown() override {
        // The clip goes first, while the window and the picture its host points to still exist.
        clip_.reset();
        Owners() = ROwners{};
    }
    // What the video shows now: painted straight into the video area, as a frame would be.
    void ShowFrame(const QColor& c) {
        // A plain fill is enough: a freeze takes its frame from what this widget shows, so the
        // frame then has this colour.
        QWidget* v = clip_->VideoArea();
        v->setAutoFillBackground(true);
        QPalette p = v->palette();
        p.setColor(QPalette::Window, c);
        v->setPalette(p);
    }
    QColor At(int x, int y) const { return QColor(background_.pixel(x, y)); }

    // Covers columns 20 to 179 and rows 30 to 149.
    const QRect kRect{20, 30, 160, 120};
    QTemporaryDir dir_;
    std::shared_ptr<FakeMediaDevice::RWorld> world_ = std::make_shared<FakeMediaDevice::RWorld>();
    FakeMediaDevice* device_ = nullptr;
    QWidget window_;
    QImage background_;
    int screen_ = 0;
    // Declared last and so destroyed first, before the window and the picture it works on.
    std::unique_ptr<TMyAviPlayer> clip_;
};

TEST_F(Clip3DTest, SetUpOpensTheFileAndRegisters) {
    EXPECT_EQ(Owners().clip3d, clip_.get());
    EXPECT_TRUE(device_->Log().contains("Open(car.avi)"));
    EXPECT_EQ(clip_->VideoArea()->geometry(), kRect);
    EXPECT_EQ(device_->Display(), clip_->VideoArea());
    EXPECT_FALSE(clip_->IsClipActive());
    EXPECT_TRUE(clip_->ClipContains(20, 30));
    // 20 + 160 = 180 is the first column outside the rectangle.
    EXPECT_FALSE(clip_->ClipContains(180, 30));
    // Destruction has to take the clip out of the registry, or other code would find a dangling
    // pointer there.
    clip_.reset();
    EXPECT_EQ(Owners().clip3d, nullptr);
}

TEST_F(Clip3DTest, LoopsUntilSwitchedOff) {
    clip_->SetClipActive(true);
    EXPECT_TRUE(clip_->IsClipActive());
    EXPECT_EQ(device_->Mode(), TMediaMode::kPlaying);
    EXPECT_TRUE(clip_->VideoArea()->isVisible());
    device_->FinishPlay();
    // FinishPlay only stops the device; the clip starts again when the report of that end reaches
    // it.
    device_->DeliverReports();
    EXPECT_EQ(device_->Mode(), TMediaMode::kPlaying);  // again from the start
    EXPECT_TRUE(device_->Log().contains("Seek(0)"));
    EXPECT_EQ(device_->Position(), 0);
}

// A loop restarts at every reported end. With no length each restart would end at once and report
// again, without ever stopping.
TEST_F(Clip3DTest, ClipOfNoLengthIsNotPlayedAgainAndAgain) {
    world_->Add("empty.avi", {0, true, 0, QSize(320, 240)});
    clip_->SetUpClip(kRect, "d:\\run\\empty.avi");
    clip_->SetClipActive(true);
    device_->FinishPlay();
    EXPECT_LE(device_->DeliverReports(), 1);
    EXPECT_EQ(device_->DeliverReports(), 0);  // no new play, no new end
    EXPECT_NE(device_->Mode(), TMediaMode::kPlaying);
    EXPECT_TRUE(clip_->ClipClick(50, 60));  // the reader's click still belongs to the clip
}

TEST_F(Clip3DTest, ClickFreezesOnTheFrameAndAgainContinuesFromIt) {
    clip_->SetClipActive(true);
    device_->Advance(1200);
    ShowFrame(QColor(10, 200, 10));
    EXPECT_FALSE(clip_->ClipClick(300, 200));  // outside
    EXPECT_TRUE(clip_->ClipClick(50, 60));
    EXPECT_TRUE(clip_->IsFrozen());
    EXPECT_TRUE(clip_->FrozenByUser());
    EXPECT_EQ(device_->Mode(), TMediaMode::kPaused);
    EXPECT_FALSE(clip_->VideoArea()->isVisible());
    // The frame is now the window's picture under the rectangle, and only there.
    EXPECT_EQ(At(kRect.left() + 5, kRect.top() + 5), QColor(10, 200, 10));
    EXPECT_EQ(At(kRect.right() - 1, kRect.bottom() - 1), QColor(10, 200, 10));
    // One column left of the rectangle the picture is still its own red.
    EXPECT_EQ(At(kRect.left() - 1, kRect.top()), QColor(200, 30, 30));
    // This picture has never held the frame, so the green in it can only come from the copy the
    // clip keeps.
    QImage other(400, 300, QImage::Format_RGB32);
    other.fill(Qt::white);
    clip_->PaintClipSnapshot(other);
    EXPECT_EQ(QColor(other.pixel(kRect.left() + 5, kRect.top() + 5)), QColor(10, 200, 10));

    EXPECT_TRUE(clip_->ClipClick(50, 60));
    EXPECT_FALSE(clip_->IsFrozen());
    EXPECT_FALSE(clip_->FrozenByUser());
    EXPECT_EQ(device_->Mode(), TMediaMode::kPlaying);
    EXPECT_EQ(device_->Position(), 1200);  // from that frame
    EXPECT_TRUE(clip_->VideoArea()->isVisible());
}

TEST_F(Clip3DTest, ItsFrameIsPaintedOnlyWhileItStandsStill) {
    QImage picture(400, 300, QImage::Format_RGB32);
    // Starts from white each time, so that nothing painted by an earlier call can pass for a new
    // frame.
    auto painted = [&] {
        picture.fill(Qt::white);
        clip_->PaintClipSnapshot(picture);
        return QColor(picture.pixel(kRect.left() + 5, kRect.top() + 5)) == QColor(10, 200, 10);
    };
    clip_->SetClipActive(true);
    EXPECT_FALSE(painted());  // no frame frozen yet
    ShowFrame(QColor(10, 200, 10));
    clip_->FreezeClip();
    EXPECT_EQ(device_->Mode(), TMediaMode::kPaused);
    EXPECT_TRUE(painted());
    // Running again: the video shows its moving picture there, not the old frame.
    clip_->UnfreezeClip();
    ASSERT_EQ(device_->Mode(), TMediaMode::kPlaying);
    EXPECT_FALSE(painted());
    // At its end, before it starts again, it stands still on its frame.
    device_->FinishPlay();
    // The moment between the stop and its report: the video is not moving and the loop has not
    // restarted it yet.
    ASSERT_EQ(device_->Mode(), TMediaMode::kStopped);
    EXPECT_TRUE(painted());
    device_->DeliverReports();
    ASSERT_EQ(device_->Mode(), TMediaMode::kPlaying);
    EXPECT_FALSE(painted());
    // Switched off: nothing of it.
    clip_->SetClipActive(false);
    EXPECT_FALSE(painted());
}

TEST_F(Clip3DTest, OnAnotherScreenItTakesNoClickAndShowsNothingOfItself) {
    clip_->SetClipActive(true);
    ShowFrame(QColor(10, 200, 10));
    // The switch to a third screen freezes and hides it.
    screen_ = 2;
    // The screen number has changed before the freeze, yet the frame is still kept: the paint
    // after the return to screen 0 needs it.
    clip_->FreezeClip();
    EXPECT_EQ(device_->Mode(), TMediaMode::kPaused);
    EXPECT_FALSE(clip_->VideoArea()->isVisible());
    // Its rectangle is that screen's: no press, move or release there is the clip's.
    EXPECT_FALSE(clip_->ClipContains(50, 60));
    EXPECT_FALSE(clip_->ClipClick(50, 60));
    EXPECT_EQ(device_->Mode(), TMediaMode::kPaused);
    // Nothing there runs it on: neither the resume nor "3d".
    clip_->ResumeClipUnlessUserFrozen();
    // Asking for the clip here must not start it, although it is switched on again.
    clip_->SetClipActive(true);
    EXPECT_EQ(device_->Mode(), TMediaMode::kPaused);
    EXPECT_FALSE(clip_->VideoArea()->isVisible());
    // Its frame stays out of that screen's picture.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::white);
    clip_->PaintClipSnapshot(picture);
    EXPECT_EQ(picture.copy(kRect).convertToFormat(QImage::Format_RGB32).pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(kRect.center()), QColor(Qt::white));
    // Back on the first screen the switch puts it into that screen's picture.
    screen_ = 0;
    clip_->PaintClipSnapshot(picture);
    EXPECT_EQ(picture.pixelColor(kRect.center()), QColor(10, 200, 10));
    screen_ = 2;
    // "2d" there leaves that screen's picture alone.
    background_.fill(Qt::white);
    // Switching off normally puts back the picture that was under the frame. Here the white
    // picture belongs to another screen, and the red kept from the first one must not land in it.
    clip_->SetClipActive(false);
    EXPECT_EQ(At(kRect.left() + 5, kRect.top() + 5), QColor(Qt::white));
    // Back on its own screen it takes clicks and runs again.
    screen_ = 0;
    clip_->SetClipActive(true);
    EXPECT_EQ(device_->Mode(), TMediaMode::kPlaying);
    EXPECT_TRUE(clip_->VideoArea()->isVisible());
    EXPECT_TRUE(clip_->ClipClick(50, 60));
    EXPECT_EQ(device_->Mode(), TMediaMode::kPaused);
}

TEST_F(Clip3DTest, AClipAskedForWhileTheWindowIsHiddenRunsWhenItShows) {
    window_.hide();
    clip_->SetClipActive(true);
    // The request is remembered, but the clip does not count as active until the window shows.
    EXPECT_FALSE(clip_->IsClipActive());
    EXPECT_NE(device_->Mode(), TMediaMode::kPlaying);
    // The clip reacts while show() is still running, so the checks need no event loop.
    window_.show();
    EXPECT_TRUE(clip_->IsClipActive());
    EXPECT_EQ(device_->Mode(), TMediaMode::kPlaying);
    EXPECT_TRUE(clip_->VideoArea()->isVisible());
    // A "2d" that followed while hidden wins.
    window_.hide();
    clip_->SetClipActive(true);
    // This has to cancel the remembered request as well, or the next show would start a clip that
    // was switched off.
    clip_->SetClipActive(false);
    window_.show();
    EXPECT_FALSE(clip_->IsClipActive());
    EXPECT_NE(device_->Mode(), TMediaMode::kPlaying);
}

TEST_F(Clip3DTest, ScreenSwitchFreezeResumesUnlessTheUserFroze) {
    clip_->SetClipActive(true);
    clip_->FreezeClip();
    EXPECT_TRUE(clip_->IsFrozen());
    clip_->ResumeClipUnlessUserFrozen();
    EXPECT_FALSE(clip_->IsFrozen());
    EXPECT_EQ(device_->Mode(), TMediaMode::kPlaying);

    clip_->ClipClick(50, 60);  // the reader freezes it
    // A screen switch on top of the reader's own freeze must not wipe out the mark that the reader
    // made it; the resume goes by that mark.
    clip_->FreezeClip();
    clip_->ResumeClipUnlessUserFrozen();
    EXPECT_TRUE(clip_->IsFrozen());
    EXPECT_EQ(device_->Mode(), TMediaMode::kPaused);
}

TEST_F(Clip3DTest, TwoDRestoresTheEarlierPicture) {
    clip_->SetClipActive(true);
    ShowFrame(QColor(10, 10, 220));
    clip_->ClipClick(50, 60);
    // The freeze has replaced the red under the rectangle, so the red found again below must have
    // been put back from a copy.
    ASSERT_EQ(At(kRect.left() + 5, kRect.top() + 5), QColor(10, 10, 220));
    clip_->SetClipActive(false);
    EXPECT_FALSE(clip_->IsClipActive());
    EXPECT_EQ(device_->Mode(), TMediaMode::kPaused);
    EXPECT_EQ(At(kRect.left() + 5, kRect.top() + 5), QColor(200, 30, 30));
    EXPECT_FALSE(clip_->VideoArea()->isVisible());
    EXPECT_FALSE(clip_->ClipClick(50, 60));  // inactive: the skin's
    // "3d" again runs it on.
    clip_->SetClipActive(true);
    EXPECT_EQ(device_->Mode(), TMediaMode::kPlaying);
}

TEST_F(Clip3DTest, HiddenWindowStopsTheClipAndReleaseLetsTheDeviceGo) {
    window_.hide();
    clip_->SetClipActive(true);
    EXPECT_FALSE(clip_->IsClipActive());
    // The file was opened but never played, so the device is still where the opening left it.
    EXPECT_EQ(device_->Mode(), TMediaMode::kStopped);
    window_.show();
    clip_->SetClipActive(true);
    clip_->ReleaseClip();
    EXPECT_FALSE(clip_->IsClipActive());
    EXPECT_EQ(clip_->Player(), nullptr);
    clip_->SetClipActive(true);  // nothing left to play
    // Calls like these can still arrive after the release, for example from a screen switch;
    // without a player they have to change nothing.
    clip_->FreezeClip();
    EXPECT_FALSE(clip_->IsClipActive());
}

TEST_F(Clip3DTest, GivenUpDuringAWaitThePlayerStaysUntilTheWaitIsOver) {
    // The player's own opening waits in an event loop; a screen change then may give the clip up.
    QPointer<TMPlayer> player = clip_->Player();
    ASSERT_TRUE(player);
    {
        // While this object lives, a wait counts as running. A release then only detaches and
        // closes the player, since code further up the stack may still be working in it.
        TNestedLoop wait;
        clip_->ReleaseClip();
        EXPECT_EQ(clip_->Player(), nullptr);
        // Events handled inside the wait must not delete the player yet.
        QApplication::processEvents();
        EXPECT_TRUE(player);
        EXPECT_FALSE(player->IsOpen());
    }
    // With the wait over, the postponed deletion goes through and takes the device with it, which
    // empties the world's list.
    QApplication::processEvents();
    EXPECT_FALSE(player);
    EXPECT_TRUE(world_->devices.empty());
}

TEST_F(Clip3DTest, BlankFileLeavesItUnset) {
    RClip3DHost host;
    host.window = &window_;
    TMyAviPlayer other(std::make_unique<FakeMediaDevice>(world_), std::move(host));
    // A name made of blanks counts as no file, so no player is kept. The host has no picture and
    // no screen function set, so this path has to manage without them.
    other.SetUpClip(kRect, "  ");
    EXPECT_EQ(other.Player(), nullptr);
    other.SetClipActive(true);
    EXPECT_FALSE(other.IsClipActive());
}

}  // namespace
}  // namespace eb::test
