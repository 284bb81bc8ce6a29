// The background music on the fake device: where it resumes, how the songs follow each other,
// what a failure does, and the fade: its steps, its length, the volume afterwards.
#include <QTest>
#include <QTimer>

#include "media_fixture.h"

namespace eb::test {
namespace {

using Log = QStringList;

class MusicTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        world_->Add("song1.wav", {90000, false, 0, {}});
        world_->Add("song2.wav", {80000, false, 0, {}});
        bgSound_ = true;
    }
    const std::vector<std::string> kSongs{"d:\\run\\music\\song1.wav", "d:\\run\\music\\song2.wav"};
};

TEST_F(MusicTest, TheStoredPlaceIsResumedAndOneBeyondTheListStartsTheFirstSong) {
    struct Case {
        QVariant song, pos;
        const char* file;
        qint64 seek;
    } cases[] = {
        {1, 4000, "song2.wav", 4000},
        {5, 4000, "song1.wav", 0},     // beyond the list
        {-1, 4000, "song1.wav", 0},
        {QVariant(), 4000, "song1.wav", 0},  // no song stored: the position is not read either
    };
    for (const Case& c : cases) {
        settings_ = MemorySettingsStore{};
        if (c.song.isValid()) settings_.Plant("BGSoundSong", c.song);
        settings_.Plant("BGSoundPos", c.pos);
        MakeMusic(kSongs);
        music_->StartBackgroundMusic();
        EXPECT_EQ(MusicDevice().Log(), (Log{QStringLiteral("Open(%1)").arg(c.file), QStringLiteral("Seek(%1)").arg(c.seek),
                                            "Play(-1,-1,1)"}))
            << c.song.toInt();
        EXPECT_EQ(MusicDevice().Mode(), TMediaMode::kPlaying);
        EXPECT_TRUE(bgSound_);
    }
}

TEST_F(MusicTest, TheSecondSongsEndStartsTheFirstAndOnlySuccessMovesOn) {
    settings_.Plant("BGSoundSong", 1);
    settings_.Plant("BGSoundPos", 70000);
    MakeMusic(kSongs);
    music_->StartBackgroundMusic();
    MusicDevice().Log().clear();
    MusicDevice().FinishPlay();
    MusicDevice().DeliverReports();
    EXPECT_EQ(music_->SongIndex(), 0);
    EXPECT_EQ(MusicDevice().Log(), (Log{"Close()", "Open(song1.wav)", "Play(-1,-1,1)"}));  // from the start
    MusicDevice().FinishPlay();
    MusicDevice().DeliverReports();
    EXPECT_EQ(music_->SongIndex(), 1);
    EXPECT_EQ(MusicDevice().FileOpen(), "song2.wav");
    // A stop is no end of the song.
    MusicDevice().Stop();
    MusicDevice().DeliverReports();
    EXPECT_EQ(music_->SongIndex(), 1);
}

TEST_F(MusicTest, ASongThatDoesNotOpenTurnsTheMusicOff) {
    world_->Add("notes", {0, false, kMediaErrInvalidFile, {}});  // a folder in the list
    for (const std::vector<std::string>& songs :
         {std::vector<std::string>{"d:\\run\\music\\notes"}, std::vector<std::string>{"d:\\run\\none.wav"},
          std::vector<std::string>{}}) {
        bgSound_ = true;
        MakeMusic(songs);
        music_->StartBackgroundMusic();
        EXPECT_FALSE(bgSound_);
        EXPECT_FALSE(music_->Fade().Running());
        EXPECT_EQ(MusicDevice().Volume(), 1.0);
    }
    // The next song failing does the same.
    world_->Add("song2.wav", {1000, false, kMediaErrFileRead, {}});
    bgSound_ = true;
    MakeMusic(kSongs);
    music_->StartBackgroundMusic();
    MusicDevice().FinishPlay();
    MusicDevice().DeliverReports();
    EXPECT_FALSE(bgSound_);
}

TEST_F(MusicTest, TheRampStepsAndItsLength) {
    TVolumeRamp r;
    r.Start(false, 65535, 65535);
    TVolumeRamp::RVolume w;
    int ticks = 1;
    r.Tick(w);
    EXPECT_EQ(w.left, 65535);  // the first tick writes the starting level
    while (r.Tick(w)) ++ticks;
    ++ticks;
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(w.right, 0);
    // One tick a millisecond: roughly two and a half seconds from full scale.
    EXPECT_GT(ticks, 2300);
    EXPECT_LT(ticks, 2700);

    // In: up to the saved volume, balance kept, the saved volume written at the end.
    r.Start(true, 20000, 40000);
    int last = -1;
    while (r.Tick(w)) {
        EXPECT_EQ(w.left, w.right / 2);
        EXPECT_GE(w.right, last);
        last = w.right;
    }
    EXPECT_EQ(w.left, 20000);
    EXPECT_EQ(w.right, 40000);
    // A silent channel counts as 1.
    r.Start(true, 0, 0);
    EXPECT_EQ(r.Saved().left, 1);
    EXPECT_EQ(TVolumeRamp::StepAt(100), 3);
    EXPECT_EQ(TVolumeRamp::StepAt(101), 7);
    EXPECT_EQ(TVolumeRamp::StepAt(32001), 50);
}

TEST_F(MusicTest, TurningTheMusicOffFadesItOutKeepsItsPlaceAndRestoresTheVolume) {
    settings_.Plant("BGSoundSong", 1);
    settings_.Plant("BGSoundPos", 0);
    MakeMusic(kSongs);
    MusicDevice().SetVolume(1.0);
    music_->StartBackgroundMusic();
    // The fade in runs on the window's event loop up to the volume the device had.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !music_->Fade().Running(); }, 10000));
    EXPECT_DOUBLE_EQ(MusicDevice().Volume(), 1.0);
    MusicDevice().Advance(3000);

    // While the stop waits for the fade, the window's timers and painting go on.
    int windowTicks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++windowTicks; });
    other.start(20);
    const qint64 start = clock_;
    MusicDevice().VolumeHistory().clear();
    music_->StopBackgroundMusic(true);
    const qint64 fadeMs = clock_ - start;

    EXPECT_GT(windowTicks, 0);
    const std::vector<double>& volumes = MusicDevice().VolumeHistory();
    ASSERT_GT(volumes.size(), 100u);
    EXPECT_EQ(volumes.back(), 0.0);
    EXPECT_GT(fadeMs, 2300);  // virtual milliseconds, one ramp step each
    EXPECT_LT(fadeMs, 2800);
    for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]);
    EXPECT_FALSE(MusicDevice().IsOpen());
    EXPECT_DOUBLE_EQ(MusicDevice().Volume(), 1.0);
    EXPECT_EQ(settings_.Raw("BGSoundSong").toInt(), 1);
    EXPECT_EQ(settings_.Raw("BGSoundPos").toInt(), 3000);
}

TEST_F(MusicTest, AStopWithoutFadeEndsAFadeInAtTheReadersVolume) {
    MakeMusic(kSongs);
    MusicDevice().SetVolume(0.6);
    music_->Fade().Clock = [] { return qint64(0); };  // time stands still: the fade in never ends
    music_->StartBackgroundMusic();
    QTest::qWait(5);
    ASSERT_TRUE(music_->Fade().Running());
    EXPECT_LT(MusicDevice().Volume(), 0.1);
    music_->StopBackgroundMusic(false);
    EXPECT_FALSE(MusicDevice().IsOpen());
    EXPECT_FALSE(music_->Fade().Running());
    EXPECT_NEAR(MusicDevice().Volume(), 0.6, 1e-4);
}

TEST_F(MusicTest, AStopWithNothingPlayingKeepsTheStoredPlace) {
    settings_.Plant("BGSoundSong", 1);
    settings_.Plant("BGSoundPos", 42000);
    MakeMusic(kSongs);
    music_->StopBackgroundMusic(false);
    music_->StopBackgroundMusic(true);
    EXPECT_EQ(settings_.Raw("BGSoundSong").toInt(), 1);
    EXPECT_EQ(settings_.Raw("BGSoundPos").toInt(), 42000);
    EXPECT_EQ(settings_.WriteCount(), 0);
    // A failing store is skipped.
    music_->StartBackgroundMusic();
    settings_.SetWritesFail(true);
    music_->StopBackgroundMusic(false);
    EXPECT_FALSE(MusicDevice().IsOpen());
}

}  // namespace
}  // namespace eb::test
