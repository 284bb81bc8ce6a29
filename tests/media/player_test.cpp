// The media player on the fake device: what each kind of play does before and after its end,
// the steps, the pause, the clip areas, and when a failed clip asks for codecs.
#include <QTest>

#include "media_fixture.h"

namespace eb::test {
namespace {

using Log = QStringList;

// Declares the media files in world_, which both fake devices share, so the sound player and the
// music can open the same names. The first number is the length in milliseconds and the third is
// the error that opening gives, 0 for success.
class PlayerTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        world_->Add("clip.avi", {60000, true, 0, {320, 240}});
        world_->Add("ding.wav", {1500, false, 0, {}});
        world_->Add("song1.wav", {90000, false, 0, {}});
        world_->Add("song2.wav", {80000, false, 0, {}});
    }
};

// A step moves the position by 10000 ms and clamps it to the clip: back from 8000 gives 0, and
// forward from 55000 gives 60000, the length of clip.avi, instead of 65000.
TEST_F(PlayerTest, StepsMoveTenSecondsAndStopAtTheEnds) {
    MakeSound();
    struct Case {
        qint64 at;
        bool forward;
        qint64 seekTo;
    } cases[] = {
        {8000, false, 0}, {10000, false, 0}, {25000, false, 15000},
        {20000, true, 30000}, {55000, true, 60000}, {60000, true, 60000},
    };
    // Each case opens the clip afresh and then sets the position, so no case depends on where the
    // one before it ended. The log is cleared last, to leave just the calls of the step.
    for (const Case& c : cases) {
        sound_->PlayMedia("d:\\run\\clip.avi", "", TPlayKind::Player);
        SoundDevice().SetPosition(c.at);
        SoundDevice().Log().clear();
        c.forward ? sound_->StepForward() : sound_->StepBack();
        // The seek has to be followed by a new play, since seeking alone would leave the clip
        // standing at the new place.
        EXPECT_EQ(SoundDevice().Log(), (Log{QStringLiteral("Seek(%1)").arg(c.seekTo), "Play(-1,-1,1)"}))
            << c.at << (c.forward ? " forward" : " back");
    }
    // Nothing open: the steps do nothing and raise nothing.
    sound_->CloseDevice();
    // Closing writes to the log as well, so it is emptied before the steps are tried.
    SoundDevice().Log().clear();
    sound_->StepForward();
    sound_->StepBack();
    EXPECT_FALSE(SoundDevice().Log().contains("Seek(0)"));
    EXPECT_FALSE(SoundDevice().IsOpen());
}

// At 55000 the step is clamped to 60000, which is the clip's end, so the play that follows has
// nothing left. Two reports are then waiting, an aborted one and a successful one, and just the
// second may close the device.
TEST_F(PlayerTest, AStepForwardToTheEndOfAClipEndsItAndClosesTheDevice) {
    MakeSound({Clip(10, 10, 110, 90, 0, 30)});
    sound_->PlayMedia("d:\\run\\clip.avi", "d:\\run\\clip.htm", TPlayKind::Clip);
    SoundDevice().SetPosition(55000);
    sound_->StepForward();
    // The seek aborted the first play; the second, at the end, ended at once.
    SoundDevice().DeliverReports();
    EXPECT_FALSE(SoundDevice().IsOpen());
}

TEST_F(PlayerTest, OnlyASuccessfulEndRunsTheAfterEndAction) {
    // A clip stopped by the reader: the stop's report closes nothing.
    MakeSound();
    // PlayMedia picks the after-end action from the kind of play when it starts. The action then
    // waits for a successful report, and DeliverReports is what hands the queued reports to the
    // player.
    sound_->PlayMedia("d:\\run\\clip.avi", "", TPlayKind::Clip);
    ASSERT_EQ(sound_->AfterEnd(), TSound::TAfterEnd::CloseDevice);
    sound_->Stop();
    // Stopping queues one aborted report, which must leave the clip open so that the reader can
    // play on from there.
    ASSERT_EQ(SoundDevice().PendingReports(), std::vector<TMediaNotify>{TMediaNotify::kAborted});
    SoundDevice().DeliverReports();
    EXPECT_TRUE(SoundDevice().IsOpen());
    EXPECT_EQ(SoundDevice().FileOpen(), "clip.avi");

    // A sound that cut into the music, stopped: the music stays off.
    MakeMusic({"d:\\run\\music\\song1.wav"});
    // The flag has to be set before the sound starts: the player asks for it through its host, and
    // here it ends up with ResumeMusic as the after-end action.
    bgSound_ = true;
    music_->StartBackgroundMusic();
    sound_->PlayMedia("d:\\run\\sounds\\ding.wav", "", TPlayKind::InterruptingSound);
    ASSERT_EQ(sound_->AfterEnd(), TSound::TAfterEnd::ResumeMusic);
    ASSERT_FALSE(MusicDevice().IsOpen());
    sound_->Stop();
    SoundDevice().DeliverReports();
    EXPECT_FALSE(MusicDevice().IsOpen());
    // The interruption switched the flag off, and the stopped sound's aborted report does not
    // switch it back on.
    EXPECT_FALSE(bgSound_);
}

// Pause works as a toggle: a playing clip is paused, a paused one goes on, and in any other mode
// the call has no effect.
TEST_F(PlayerTest, PauseTogglesAPlayingClipAndKeepsItsEndNotice) {
    MakeSound();
    sound_->PlayMedia("d:\\run\\clip.avi", "", TPlayKind::Clip);
    ASSERT_EQ(SoundDevice().Mode(), TMediaMode::kPlaying);
    // As the "pause" command sends them: no notification asked.
    sound_->SetNotify(false);
    sound_->Pause();
    EXPECT_EQ(SoundDevice().Mode(), TMediaMode::kPaused);
    sound_->SetNotify(false);
    sound_->Pause();
    EXPECT_EQ(SoundDevice().Mode(), TMediaMode::kPlaying);
    // Neither the pause nor the resume may queue a report. An extra successful one here would
    // close the clip in the middle.
    EXPECT_TRUE(SoundDevice().PendingReports().empty());
    // The play's own notice is still there: its end closes the clip.
    SoundDevice().FinishPlay();
    // Turning notification off for the pause must not cancel the notice asked for by PlayMedia, or
    // the finished clip would stay open.
    SoundDevice().DeliverReports();
    EXPECT_FALSE(SoundDevice().IsOpen());
    // Stopped or closed: nothing.
    sound_->PlayMedia("d:\\run\\clip.avi", "", TPlayKind::Player);
    sound_->Stop();
    SoundDevice().Log().clear();
    sound_->SetNotify(false);
    sound_->Pause();
    EXPECT_EQ(SoundDevice().Mode(), TMediaMode::kStopped);
    EXPECT_TRUE(SoundDevice().Log().isEmpty());
    sound_->CloseDevice();
    // With the device closed there is no state to compare, so the test just makes the call.
    sound_->Pause();
}

TEST_F(PlayerTest, AClipPlaysInTheCurrentScreensAreaWithItsPage) {
    // Two of the areas belong to screen 0, with panes 30 and 31, and one to screen 2. This lets
    // the test see which area is chosen when a screen has several.
    MakeSound({Clip(10, 20, 110, 100, 0, 30), Clip(5, 5, 50, 50, 2, 40), Clip(60, 60, 90, 90, 0, 31)});
    const auto& w = sound_->ClipWindows();
    ASSERT_EQ(w.size(), 3u);
    // The record holds edges, not sizes: left 10 and right 110 give width 100, top 20 and bottom
    // 100 give height 80.
    EXPECT_EQ(w[0]->geometry(), QRect(10, 20, 100, 80));
    EXPECT_EQ(w[0]->parentWidget(), &window_);

    sound_->PlayMedia("d:\\run\\clip.avi", "d:\\run\\clip.htm", TPlayKind::Clip);
    // The first record that matches the current screen wins, so the page goes to pane 30 and pane
    // 31 gets nothing.
    EXPECT_EQ(SoundDevice().Display(), w[0].data());
    EXPECT_EQ(owners_.log, (std::vector<std::string>{"OpenPage(30,d:\\run\\clip.htm)"}));
    EXPECT_EQ(SoundDevice().Mode(), TMediaMode::kPlaying);
    EXPECT_EQ(sound_->AfterEnd(), TSound::TAfterEnd::CloseDevice);

    // A screen without a clip area: no display, no page.
    screen_ = 1;
    owners_.log.clear();
    sound_->PlayMedia("d:\\run\\clip.avi", "d:\\run\\clip.htm", TPlayKind::Clip);
    // The display of the earlier play must be cleared, otherwise the clip would be drawn in an
    // area of another screen.
    EXPECT_EQ(SoundDevice().Display(), nullptr);
    EXPECT_TRUE(owners_.log.empty());
    EXPECT_EQ(SoundDevice().Mode(), TMediaMode::kPlaying);
}

TEST_F(PlayerTest, TheAreasFollowTheScreens) {
    MakeSound({Clip(0, 0, 10, 10, 0, 0), Clip(0, 0, 10, 10, 1, 0), Clip(0, 0, 10, 10, 1, 0)});
    // Qt reports a child widget as visible only while its parent is shown, so the window must be
    // shown before the areas are checked.
    window_.show();
    const auto& w = sound_->ClipWindows();
    auto visible = [&] { return std::vector<bool>{w[0]->isVisible(), w[1]->isVisible(), w[2]->isVisible()}; };
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));  // shown at creation
    screen_ = 1;
    // The player reads the screen number through its host, so screen_ has to change before this
    // call. Both areas of screen 1 appear together.
    sound_->ShowScreenClips();
    EXPECT_EQ(visible(), (std::vector<bool>{false, true, true}));
    // Called again for the screen already shown, it hides that screen's areas.
    sound_->ShowScreenClips();
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, false}));
}

// Errors about the file itself are final. A missing driver or an unsupported format leads to one
// installation and one more attempt to open the file.
TEST_F(PlayerTest, OnlyAnErrorADecoderCanExplainInstallsCodecs) {
    struct Case {
        int error;
        int installs;
        int opens;
    } cases[] = {{kMediaErrFileNotFound, 0, 1}, {kMediaErrInvalidFile, 0, 1}, {kMediaErrFileRead, 0, 1},
                 {kMediaErrNoDriver, 1, 2}, {kMediaErrUnsupported, 1, 2}};
    MakeSound();
    for (const Case& c : cases) {
        // Declaring the same name again replaces the error, so each case meets bad.avi with its
        // own failure.
        world_->Add("bad.avi", {1000, true, c.error, {}});
        codecs_ = CountingCodecs{};
        SoundDevice().Log().clear();
        sound_->PlayMedia("d:\\run\\bad.avi", "", TPlayKind::Clip);
        EXPECT_EQ(codecs_.mpeg, c.installs) << c.error;
        // The fake installer changes nothing, so the second attempt fails too. A count of 2 shows
        // that the player gives up then and does not loop.
        EXPECT_EQ(SoundDevice().Log().count("Open(bad.avi)"), c.opens) << c.error;
        EXPECT_FALSE(SoundDevice().IsOpen());
        EXPECT_EQ(SoundDevice().Mode(), TMediaMode::kNotReady);
    }
    // Sounds never ask for codecs, and a missing file is just silence.
    codecs_ = CountingCodecs{};
    // Neither name is declared in world_, so both fail to open.
    sound_->PlayMedia("d:\\run\\missing.wav", "", TPlayKind::InterruptingSound);
    sound_->PlayMedia("d:\\run\\missing.avi", "", TPlayKind::Clip);
    EXPECT_EQ(codecs_.mpeg, 0);
}

// The stored place links the two halves: stopping the music writes song and position to the
// settings, and resuming reads them back. Here 2000 ms stored plus 5000 ms played gives 7000.
TEST_F(PlayerTest, AWavLinkInterruptsTheMusicAndTheMusicComesBackWhereItStopped) {
    MakeMusic({"d:\\run\\music\\song1.wav", "d:\\run\\music\\song2.wav"});
    MakeSound();
    bgSound_ = true;
    settings_.Plant("BGSoundSong", 1);
    settings_.Plant("BGSoundPos", 2000);
    music_->StartBackgroundMusic();
    ASSERT_EQ(MusicDevice().FileOpen(), "song2.wav");
    MusicDevice().Advance(5000);  // now at 7 s

    sound_->PlayMedia("d:\\run\\sounds\\ding.wav", "", TPlayKind::InterruptingSound);
    EXPECT_FALSE(MusicDevice().IsOpen());
    EXPECT_FALSE(bgSound_);
    EXPECT_EQ(settings_.Raw("BGSoundSong").toInt(), 1);
    EXPECT_EQ(settings_.Raw("BGSoundPos").toInt(), 7000);
    EXPECT_EQ(owners_.log, (std::vector<std::string>{"Untick"}));
    EXPECT_EQ(SoundDevice().FileOpen(), "ding.wav");
    EXPECT_EQ(SoundDevice().Mode(), TMediaMode::kPlaying);
    EXPECT_EQ(sound_->AfterEnd(), TSound::TAfterEnd::ResumeMusic);
    MusicDevice().DeliverReports();  // the music's aborted play starts no next song
    EXPECT_FALSE(MusicDevice().IsOpen());

    // Cleared so that the log compared below holds the resumed play alone.
    MusicDevice().Log().clear();
    SoundDevice().FinishPlay();
    SoundDevice().DeliverReports();
    EXPECT_TRUE(bgSound_);
    EXPECT_EQ(owners_.log.back(), "Tick");
    EXPECT_EQ(MusicDevice().Log(), (Log{"Open(song2.wav)", "Seek(7000)", "Play(-1,-1,1)"}));
    EXPECT_TRUE(music_->Fade().Running());  // fading in, from silence
    // The fade in has only begun, so the volume is still near zero.
    EXPECT_LT(MusicDevice().Volume(), 0.01);
}

// A clip silences the music as a sound does, but its after-end action closes the device instead of
// resuming, so even a successful end leaves the flag off.
TEST_F(PlayerTest, APlayStartedByTheMusicOffSwitchOrAClipLeavesTheMusicOff) {
    MakeMusic({"d:\\run\\music\\song1.wav"});
    MakeSound();
    bgSound_ = true;
    music_->StartBackgroundMusic();
    sound_->PlayMedia("d:\\run\\clip.avi", "", TPlayKind::Clip);
    EXPECT_FALSE(bgSound_);
    SoundDevice().FinishPlay();
    SoundDevice().DeliverReports();
    EXPECT_FALSE(SoundDevice().IsOpen());
    EXPECT_FALSE(MusicDevice().IsOpen());
    EXPECT_FALSE(bgSound_);
}

TEST_F(PlayerTest, ThePlayerPlaysItsClipAgainAndComesBackToItAfterASound) {
    MakeSound({Clip(0, 0, 100, 100, 0, 30)});
    // Nothing played yet: "play" opens nothing.
    sound_->PlayMedia("", "", TPlayKind::Player);
    EXPECT_FALSE(SoundDevice().IsOpen());

    sound_->PlayMedia("d:\\run\\clip.avi", "", TPlayKind::Clip);
    SoundDevice().FinishPlay();
    SoundDevice().DeliverReports();
    ASSERT_FALSE(SoundDevice().IsOpen());
    // An empty path stands for the last clip. The player still knows it after the device was
    // closed, and gives it the clip area of the current screen again.
    sound_->PlayMedia("", "", TPlayKind::Player);
    EXPECT_EQ(SoundDevice().FileOpen(), "clip.avi");
    EXPECT_EQ(SoundDevice().Mode(), TMediaMode::kPlaying);
    EXPECT_EQ(SoundDevice().Display(), sound_->ClipWindows()[0].data());

    // A sound cuts in at 12 s; after it the clip goes on from there.
    SoundDevice().Advance(12000);
    // The sound uses the same device as the clip, so the player must remember file and position
    // before it opens ding.wav. The log below shows them restored at 12000.
    sound_->PlayMedia("d:\\run\\ding.wav", "", TPlayKind::InterruptingSound);
    EXPECT_EQ(sound_->AfterEnd(), TSound::TAfterEnd::ReturnToPlayer);
    SoundDevice().Log().clear();
    SoundDevice().FinishPlay();
    SoundDevice().DeliverReports();
    EXPECT_EQ(SoundDevice().Log(), (Log{"Close()", "Open(clip.avi)", "Seek(12000)", "Play(-1,-1,1)"}));

    // Stopped, "play" goes on from where it stands.
    sound_->Stop();
    SoundDevice().Log().clear();
    sound_->PlayMedia("", "", TPlayKind::Player);
    // The clip is still open, so there is no Open, and no Seek that would lose its place.
    EXPECT_EQ(SoundDevice().Log(), (Log{"Play(-1,-1,1)"}));
}

// An empty record still makes one area, of size zero, and sounds play without needing it.
TEST_F(PlayerTest, TheHelpWindowsEmptyRecordGivesAWorkingPlayer) {
    MakeSound({RClip{}});
    ASSERT_EQ(sound_->ClipWindows().size(), 1u);
    EXPECT_EQ(sound_->ClipWindows()[0]->size(), QSize(0, 0));
    sound_->PlayMedia("d:\\run\\ding.wav", "", TPlayKind::InterruptingSound);
    EXPECT_EQ(SoundDevice().Mode(), TMediaMode::kPlaying);
    EXPECT_EQ(Owners().clipPlayer, sound_.get());
    // The player enters itself in Owners() and must take itself out when destroyed, or the pointer
    // there would dangle.
    sound_.reset();
    EXPECT_EQ(Owners().clipPlayer, nullptr);
}

}  // namespace
}  // namespace eb::test
