// The sound player on a real audio output: a private PulseAudio server with a null sink, which
// consumes samples at the pace of its clock like a sound card (without rewinds: otherwise it runs
// two seconds ahead and asks for samples in bursts, as no card does). One server for the executable
// (Qt's audio layer connects once per process).
#include "platform/sound.h"
#include "support/wave_bytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace eb {
namespace {

using test::ToneData;
using test::WaveBytes;
using test::Parts;
using test::WaveParts;

// Searches the memory map of this process for the GStreamer library. If the map can't be read, the
// answer is false.
bool MediaFrameworkLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgstreamer");
}

// Keeps one server for all tests in static members, while each test gets its own folder for wave
// files.
class AudioOutputTest : public testing::Test {
protected:
  // Returns early when a step fails, since SetUp checks the result for each test.
  // TearDownTestSuite copes with pointers that are still null.
  static void SetUpTestSuite() {
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulseaudio.isEmpty()) return;
    folder_ = new QTemporaryDir;
    const QString socket = folder_->filePath(QStringLiteral("native"));
    QFile config(folder_->filePath(QStringLiteral("default.pa")));
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write("load-module module-null-sink sink_name=test norewinds=1\n"
                 "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                 QFile::encodeName(socket) + "\n");
    config.close();
    server_ = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder_->path());  // its cookie and state stay in the folder
    server_->setProcessEnvironment(env);
    server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server stays in the foreground as a child process, so that terminate() reaches it, and
    // it must not exit when idle between two tests.
    server_->start(pulseaudio, {QStringLiteral("-n"), QStringLiteral("-F"), config.fileName(),
                                QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                                QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error")});
    if (!server_->waitForStarted(5000)) return;
    // A started process is not listening yet, so this waits for the socket to appear, at most 500
    // times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !QFileInfo::exists(socket); ++i) QTest::qWait(10);
    // Must be set before the first sound is played, because the client library looks here for the
    // server when it connects.
    if (QFileInfo::exists(socket)) qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));
  }

  static void TearDownTestSuite() {
    if (server_) {
      server_->terminate();
      // Asks politely first and kills after 3 seconds. The folder goes last, since the server
      // keeps its socket and state in it.
      if (!server_->waitForFinished(3000)) server_->kill();
      server_->waitForFinished(3000);
    }
    delete server_;
    server_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
      GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    ASSERT_FALSE(qgetenv("PULSE_SERVER").isEmpty()) << "the private sound server did not start";
    ASSERT_TRUE(dir_.isValid());
  }

  // Writes the wave into the test's folder and returns its path. The file is closed on return, so
  // the player finds it complete. EXPECT is used because ASSERT needs a function that returns
  // void.
  QString Wave(const char* name, const WaveParts& parts) {
    const QString path = dir_.filePath(QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string bytes = WaveBytes(parts);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }
  // A mono tone with 16-bit samples at 22050 Hz, lasting ms milliseconds.
  QString Tone(const char* name, int ms) { return Wave(name, Parts(1, 1, 22050, 16, ToneData(22050, ms))); }

  QTemporaryDir dir_;
  static inline QTemporaryDir* folder_ = nullptr;
  static inline QProcess* server_ = nullptr;
};

// First in the executable: nothing before it has loaded the media framework.
TEST_F(AudioOutputTest, PlaySyncSoundsTheWholeWaveWithoutTheMediaFramework) {
  const QString file = Tone("a.wav", 300);
  QtSoundPlayer p;
  QElapsedTimer t;
  t.start();
  p.PlaySync(file);
  // The lower bound leaves 10 ms of tolerance below the 300 ms of sound. The upper one is wide, to
  // allow for opening the output.
  EXPECT_GE(t.elapsed(), 290);
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_EQ(p.LastRoute(), SoundRoute::kAudioOutput);
  EXPECT_TRUE(p.LastReachedEnd());
  EXPECT_FALSE(p.IsPlaying());
  // A library once loaded usually stays mapped, so this check holds only while no earlier test has
  // used the other route.
  EXPECT_FALSE(MediaFrameworkLoaded());
}

TEST_F(AudioOutputTest, PlayAsyncReturnsAtOnceAndEndsAfterTheSoundsLength) {
  const QString file = Tone("b.wav", 250);
  QtSoundPlayer p;
  QElapsedTimer t;
  t.start();
  p.PlayAsync(file);
  // Still playing when the call returns: it did not wait for the end (no clock needed for that).
  EXPECT_TRUE(p.IsPlaying());
  // False while the sound runs, and true only once it has played out.
  EXPECT_FALSE(p.LastReachedEnd());
  // qWaitFor keeps the event loop running while it polls, and gives up after 5 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.IsPlaying(); }, 5000));
  EXPECT_GE(t.elapsed(), 240);
  EXPECT_TRUE(p.LastReachedEnd());
  EXPECT_EQ(p.LastRoute(), SoundRoute::kAudioOutput);
}

TEST_F(AudioOutputTest, EveryDecodedFormatOpensTheOutput) {
  // Each wave lasts about 100 ms: 1103 one-byte samples at 11025 Hz, or 4410 stereo frames of 4
  // bytes at 44100 Hz. The byte 0x80 is silence in unsigned 8-bit samples.
  struct Case { const char* name; WaveParts parts; } cases[] = {
      {"u8.wav", Parts(1, 1, 11025, 8, std::string(1103, '\x80'))},
      {"s16.wav", Parts(1, 2, 44100, 16, std::string(4410 * 4, '\0'))},
      {"s24.wav", Parts(1, 2, 48000, 24, std::string(4800 * 6, '\0'))},
      {"f32.wav", Parts(3, 1, 22050, 32, std::string(2205 * 4, '\0'))},
  };
  // One player serves all the formats, so the output also has to follow a change of rate, channels
  // and sample size.
  QtSoundPlayer p;
  for (const Case& c : cases) {
    p.PlaySync(Wave(c.name, c.parts));
    EXPECT_EQ(p.LastRoute(), SoundRoute::kAudioOutput) << c.name;
    EXPECT_TRUE(p.LastReachedEnd()) << c.name;
  }
}

TEST_F(AudioOutputTest, ANewSoundCutsTheOnePlayingShort) {
  const QString longer = Tone("long.wav", 3000), shorter = Tone("short.wav", 100);
  QtSoundPlayer p;
  p.PlayAsync(longer);
  ASSERT_TRUE(p.IsPlaying());
  QElapsedTimer t;
  t.start();
  p.PlaySync(shorter);
  // Waiting for the long sound first would take 3000 ms, so a time under 1500 shows that it was
  // cut.
  EXPECT_LT(t.elapsed(), 1500);
  // Speaks of the short sound, the latest one, not of the one cut off.
  EXPECT_TRUE(p.LastReachedEnd());
  EXPECT_FALSE(p.IsPlaying());
}

// With no samples there is nothing to wait for, and the sound counts as played to its end.
TEST_F(AudioOutputTest, AWaveWithoutSamplesIsOverAtOnce) {
  const QString file = Wave("empty.wav", Parts(1, 1, 22050, 16, ""));
  QtSoundPlayer p;
  QElapsedTimer t;
  t.start();
  p.PlaySync(file);
  EXPECT_LT(t.elapsed(), 200);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_TRUE(p.LastReachedEnd());
}

TEST_F(AudioOutputTest, TheSyncBoundEndsASoundLongerThanIt) {
  const QString file = Tone("c.wav", 2000);
  QtSoundPlayer p;
  // The limit of 300 ms is far below the tone's 2000, so PlaySync has to return by the limit.
  // LastReachedEnd then stays false, which tells this from a normal end.
  p.SetSyncLimit(300);
  QElapsedTimer t;
  t.start();
  p.PlaySync(file);
  EXPECT_LT(t.elapsed(), 1500);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_FALSE(p.LastReachedEnd());
}

// Last: it loads the media framework. A-law is a wave encoding we leave to it.
TEST_F(AudioOutputTest, OtherEncodingsPlayThroughTheMediaFramework) {
  // 1600 samples of one byte at 8000 Hz last 200 ms; the time check below allows 10 ms less.
  const QString file = Wave("alaw.wav", Parts(6, 1, 8000, 8, std::string(1600, '\xD5')));
  QtSoundPlayer p;
  QElapsedTimer t;
  t.start();
  p.PlaySync(file);
  EXPECT_EQ(p.LastRoute(), SoundRoute::kMediaFramework);
  EXPECT_TRUE(p.LastReachedEnd());
  EXPECT_GE(t.elapsed(), 190);
}

}  // namespace
}  // namespace eb
