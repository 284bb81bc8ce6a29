/*
 * Checks the rule that decides whether a button makes a sound, and the player that really plays
 * wave files. The button tests use a fake player that records the paths it is given, with a
 * temporary folder standing in for the book's d: drive. The QtSoundPlayer tests generate short
 * waves, play them, and ask the player whether the last sound reached its end. Asynchronous sounds
 * are awaited with qWaitFor, which keeps the event loop running and returns as soon as its
 * condition holds.
 */
#include "store/bookpath.h"
#include "platform/fake/fake_sound.h"
#include "platform/sound.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace eb {
namespace {

// A short 8 kHz mono PCM wave.
void WriteWave(const QString& path, int ms) {
  const int rate = 8000;
  // One sample per channel step: 50 ms gives 8000 * 50 / 1000 = 400 samples, which is 800 bytes of
  // data.
  const int n = rate * ms / 1000;
  QByteArray pcm;
  for (int i = 0; i < n; ++i) {
    // The peak of 6000 stays well inside the 16-bit range, and 0.25 radians per sample at 8000 Hz
    // is a tone of about 318 Hz.
    const auto s = static_cast<qint16>(6000 * std::sin(i * 0.25));
    pcm.append(reinterpret_cast<const char*>(&s), 2);
  }
  QByteArray h;
  auto u32 = [&](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
  h.append("RIFF");
  // The RIFF size leaves out its own first eight bytes: 36 bytes of header follow, then the
  // samples, so 800 bytes of data give 836.
  u32(36 + static_cast<quint32>(pcm.size()));
  h.append("WAVEfmt ");
  // Length of the format block. Its fields follow in fixed order: PCM, one channel, sample rate,
  // bytes per second (8000 * 2), bytes per frame, bits per sample.
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  h.append("data");
  u32(static_cast<quint32>(pcm.size()));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(h + pcm);
}

class ButtonSoundTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("run/Sounds")));
    // From here on a book path such as d:\run\sounds\click.wav is looked up below the temporary
    // folder.
    bookpath::SetVirtualRoot(dir_.path().toStdString());
    // The name on disk is in capitals while the tests ask for small letters, so each hit also
    // depends on the lookup ignoring case.
    WriteWave(dir_.path() + QStringLiteral("/run/Sounds/CLICK.WAV"), 50);
  }
  QTemporaryDir dir_;
  FakeSoundPlayer player_;
};

TEST_F(ButtonSoundTest, TheRuleDecidesWhatSounds) {
  struct Case { const char* wav; bool setting; bool plays; } cases[] = {
      {"sounds\\click.wav", true, true},  {"sounds\\click.wav", false, false},
      {"no", true, false},                {"", true, false},
      {"sounds\\missing.wav", true, false}, {"sounds", true, false},  // a folder is no sound
  };
  for (const Case& c : cases) {
    // The player belongs to the fixture and would otherwise carry its records from one case into
    // the next.
    player_.Clear();
    PlayButtonSound(player_, "d:\\run\\", c.wav, c.setting);
    EXPECT_EQ(player_.AsyncPlayed().size(), c.plays ? 1 : 0) << c.wav << " " << c.setting;
    EXPECT_TRUE(player_.SyncPlayed().isEmpty());
    // ButtonSoundWanted looks at the setting and the name alone. For sounds\missing.wav with the
    // setting on it says yes, though nothing is played because there is no such file.
    EXPECT_EQ(ButtonSoundWanted(c.wav, c.setting), c.setting && std::string(c.wav) != "no" && *c.wav)
        << c.wav;
  }
}

TEST_F(ButtonSoundTest, TheFileIsFoundWhateverTheCaseOfItsName) {
  PlayButtonSound(player_, "d:\\run\\", "sounds\\click.wav", true);
  ASSERT_EQ(player_.AsyncPlayed().size(), 1);
  EXPECT_EQ(player_.AsyncPlayed()[0], dir_.path() + QStringLiteral("/run/Sounds/CLICK.WAV"));
}

TEST_F(ButtonSoundTest, TheExitVariantWaitsAndObeysTheSameRule) {
  PlayButtonSound(player_, "d:\\run\\", "sounds\\click.wav", true, SoundWait::kYes);
  PlayButtonSound(player_, "d:\\run\\", "sounds\\click.wav", false, SoundWait::kYes);
  PlayButtonSound(player_, "d:\\run\\", "no", true, SoundWait::kYes);
  // Of the three calls only the first passes the rule, and it takes the waiting route; the
  // asynchronous list stays empty.
  EXPECT_EQ(player_.SyncPlayed().size(), 1);
  EXPECT_TRUE(player_.AsyncPlayed().isEmpty());
}

// No sound server to be found: the audio output cannot open, so every sound goes through the
// media framework (its silent test sink, see scripts/test), whatever the machine has. The audio
// output itself is tested in audio_output_test.cpp.
class QtSoundTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("PULSE_SERVER", "unix:/nonexistent/eb-sound-test");
  }
  QString Path(const char* name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(name); }
  QTemporaryDir dir_;
};

TEST_F(QtSoundTest, AsyncPlayReturnsAtOnceAndTheSoundPlaysToItsEnd) {
  WriteWave(Path("a.wav"), 200);
  QtSoundPlayer p;
  p.PlayAsync(Path("a.wav"));
  EXPECT_FALSE(p.LastReachedEnd());  // still loading or playing: the call did not wait
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.LastReachedEnd(); }, 15000));
  EXPECT_FALSE(p.IsPlaying());
}

TEST_F(QtSoundTest, SyncPlayReturnsWhenTheSoundHasEnded) {
  WriteWave(Path("b.wav"), 100);
  QtSoundPlayer p;
  p.PlaySync(Path("b.wav"));
  EXPECT_TRUE(p.LastReachedEnd());
  EXPECT_FALSE(p.IsPlaying());
}

TEST_F(QtSoundTest, AWaveTheOutputCannotTakeStillPlaysThroughTheMediaFramework) {
  WriteWave(Path("c.wav"), 150);
  QtSoundPlayer p;
  QElapsedTimer t;
  t.start();
  p.PlaySync(Path("c.wav"));
  // The wave lasts 150 ms; the bound leaves 10 ms of slack, yet a call that returned without
  // waiting would fail it.
  EXPECT_GE(t.elapsed(), 140);
  EXPECT_EQ(p.LastRoute(), SoundRoute::kMediaFramework);
  EXPECT_TRUE(p.LastReachedEnd());
}

TEST_F(QtSoundTest, MissingOrBrokenFilesPlayNothing) {
  QFile junk(Path("junk.wav"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("RIFF not really a wave at all");
  junk.close();
  QtSoundPlayer p;
  p.SetSyncLimit(5000);
  p.PlayAsync(Path("missing.wav"));
  EXPECT_FALSE(p.IsPlaying());
  p.PlaySync(Path("missing.wav"));
  // A sound that never started has not reached its end, so a caller can tell this from a finished
  // one.
  EXPECT_FALSE(p.LastReachedEnd());
  p.PlaySync(Path("junk.wav"));
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_FALSE(p.LastReachedEnd());
}

TEST_F(QtSoundTest, ANewSoundReplacesTheOnePlaying) {
  WriteWave(Path("long.wav"), 3000);
  WriteWave(Path("short.wav"), 100);
  QtSoundPlayer p;
  p.PlayAsync(Path("long.wav"));
  // The long sound must really be playing first, or there would be nothing to replace.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.IsPlaying(); }, 15000));
  // The end reported afterwards belongs to the short sound, the latest one asked for.
  p.PlaySync(Path("short.wav"));
  EXPECT_TRUE(p.LastReachedEnd());
}

}  // namespace
}  // namespace eb
