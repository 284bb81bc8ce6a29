// The multimedia module: Qt Multimedia is loaded with the first sound or clip and not before, and
// a program whose module is missing still runs, its sounds and clips failing as a file that
// cannot be played fails. Each test runs in a process of its own (the module is loaded once).
#include "platform/media_device.h"
#include "platform/sound.h"
#include "support/wave_bytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace eb {
namespace {

bool Mapped(const char* library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

class MultimediaModuleTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    wave_ = dir_.filePath(QStringLiteral("tone.wav"));
    QFile f(wave_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string bytes = test::WaveBytes(test::Parts(1, 1, 8000, 16, std::string(1600, '\x10')));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  QTemporaryDir dir_;
  QString wave_;
};

TEST_F(MultimediaModuleTest, QtMultimediaComesWithTheFirstFileOpenedNotBefore) {
  QtMediaDevice device;
  QtSoundPlayer sound;
  device.SetVolume(0.5);
  EXPECT_EQ(device.Open(dir_.filePath(QStringLiteral("missing.wav"))), kMediaErrFileNotFound);
  sound.PlayAsync(dir_.filePath(QStringLiteral("missing.wav")));
  EXPECT_FALSE(Mapped("libQt6Multimedia")) << "made or asked for nothing playable, yet loaded";

  ASSERT_EQ(device.Open(wave_), 0);
  EXPECT_TRUE(Mapped("libQt6Multimedia"));
  EXPECT_TRUE(device.IsOpen());
  EXPECT_GT(device.Length(), 0);
  EXPECT_DOUBLE_EQ(device.OutputVolume(), 0.5) << "the volume set before the module came is kept";
}

TEST_F(MultimediaModuleTest, WithoutTheModuleSoundsAndClipsFailAsUnplayableFiles) {
  qputenv("EB_MULTIMEDIA_MODULE", QFile::encodeName(dir_.filePath(QStringLiteral("none.so"))));
  QtMediaDevice device;
  int notified = 0;
  device.OnNotify = [&](TMediaNotify) { ++notified; };
  EXPECT_EQ(device.Open(wave_), kMediaErrNoDriver);
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(device.Play(-1, -1, true), kMediaErrNotOpen);
  EXPECT_EQ(device.Mode(), TMediaMode::kNotReady);
  EXPECT_EQ(device.Length(), 0);
  device.Close();

  QtSoundPlayer sound;
  sound.PlayAsync(wave_);
  EXPECT_FALSE(sound.IsPlaying());
  sound.PlaySync(wave_);  // returns at once
  EXPECT_EQ(sound.LastRoute(), SoundRoute::kNone);
  EXPECT_FALSE(sound.LastReachedEnd());
  QTest::qWait(50);
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(Mapped("libQt6Multimedia"));
  qunsetenv("EB_MULTIMEDIA_MODULE");
}

}  // namespace
}  // namespace eb
