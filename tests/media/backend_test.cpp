// The Qt Multimedia device on tiny files written here: a sound plays to its end and reports it,
// a Motion-JPEG clip delivers frames into its display, positions and seeks hold, and broken
// files give the device errors the players decide on.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media.h"
#include "media/BackgroundMusic.h"
#include "media/Sound.h"
#include "platform/media_device.h"
#include "store/bookpath.h"

namespace eb {
namespace {

std::string Tone(int ms) {
    const int rate = 8000;
    std::vector<std::int16_t> s(static_cast<std::size_t>(rate * ms / 1000));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(4000 * std::sin(double(i) * 0.3));
    return demo::WavFile(s, rate);
}

std::string Clip(int frames, int fps) {
    std::vector<std::string> jpegs;
    for (int i = 0; i < frames; ++i) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor::fromHsv((i * 40) % 360, 200, 220));
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG");
        jpegs.emplace_back(b.constData(), static_cast<std::size_t>(b.size()));
    }
    return demo::MjpegAvi(jpegs, 64, 48, fps);
}

// Every wait here has its own limit, but a lock-up inside the media framework stops the thread
// that would see it run out: the guard ends such a test with its name, long before the runner's
// limit, instead of leaving a silent process.
class HangGuard {
public:
    explicit HangGuard(std::chrono::seconds limit) {
        const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "a test";
        watcher_ = std::thread([this, limit, name] {
            std::unique_lock lock(m_);
            if (cv_.wait_for(lock, limit, [this] { return done_; })) return;
            std::fprintf(stderr, "%s has not finished in %lld s: stuck inside the media framework\n",
                         name.c_str(), static_cast<long long>(limit.count()));
            std::abort();
        });
    }
    ~HangGuard() {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_one();
        watcher_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread watcher_;
};

class BackendTest : public testing::Test {
protected:
    HangGuard guard_{std::chrono::seconds(120)};
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Write(const char* name, const std::string& bytes) {
        const QString p = dir_.path() + QLatin1Char('/') + QLatin1String(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return p;
    }
    QTemporaryDir dir_;
};

TEST_F(BackendTest, ASoundPlaysToItsEndAndReportsIt) {
    const QString wav = Write("tone.wav", Tone(600));
    QtMediaDevice d;
    std::vector<TMediaNotify> got;
    d.OnNotify = [&](TMediaNotify n) { got.push_back(n); };
    ASSERT_EQ(d.Open(wav), 0);
    EXPECT_FALSE(d.HasVideo());
    EXPECT_NEAR(double(d.Length()), 600.0, 60.0);
    EXPECT_EQ(d.Mode(), TMediaMode::kStopped);
    ASSERT_EQ(d.Play(-1, -1, true), 0);
    EXPECT_EQ(d.Mode(), TMediaMode::kPlaying);
    EXPECT_TRUE(got.empty());  // reports come from the event loop
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 15000));
    EXPECT_EQ(got, std::vector<TMediaNotify>{TMediaNotify::kSuccessful});
    EXPECT_EQ(d.Mode(), TMediaMode::kStopped);
    EXPECT_EQ(d.Position(), d.Length());
    // At its end a play without "from" has nothing to play and says so at once.
    got.clear();
    ASSERT_EQ(d.Play(-1, -1, true), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 2000));
    EXPECT_EQ(got.front(), TMediaNotify::kSuccessful);
    // A report still on its way when the file goes is dropped: it would read as the end of the next.
    got.clear();
    ASSERT_EQ(d.Play(-1, -1, true), 0);
    ASSERT_EQ(d.Open(wav), 0);
    QTest::qWait(200);
    EXPECT_TRUE(got.empty());
}

TEST_F(BackendTest, SeekPauseStopAndCloseKeepTheirPromises) {
    const QString wav = Write("long.wav", Tone(3000));
    QtMediaDevice d;
    std::vector<TMediaNotify> got;
    d.OnNotify = [&](TMediaNotify n) { got.push_back(n); };
    ASSERT_EQ(d.Open(wav), 0);
    ASSERT_EQ(d.Seek(2000), 0);
    EXPECT_NEAR(double(d.Position()), 2000.0, 50.0);
    ASSERT_EQ(d.Play(-1, -1, true), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.Position() > 2100; }, 5000));
    ASSERT_EQ(d.Pause(), 0);
    EXPECT_EQ(d.Mode(), TMediaMode::kPaused);
    const qint64 paused = d.Position();
    QTest::qWait(300);
    EXPECT_NEAR(double(d.Position()), double(paused), 60.0);
    EXPECT_TRUE(got.empty());  // a pause leaves the play's notification pending
    ASSERT_EQ(d.Resume(false), 0);
    EXPECT_EQ(d.Mode(), TMediaMode::kPlaying);
    ASSERT_EQ(d.Stop(), 0);
    EXPECT_EQ(d.Mode(), TMediaMode::kStopped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 2000));
    EXPECT_EQ(got, std::vector<TMediaNotify>{TMediaNotify::kAborted});
    EXPECT_GT(d.Position(), 1900);  // a stop keeps the place
    // A stretch: from 0 to 300 ms ends there.
    got.clear();
    ASSERT_EQ(d.Play(0, 300, true), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 5000));
    EXPECT_EQ(got.front(), TMediaNotify::kSuccessful);
    EXPECT_LT(d.Position(), 1000);
    d.SetVolume(0.25);
    EXPECT_NEAR(d.OutputVolume(), 0.25, 1e-6);
    d.Close();
    EXPECT_FALSE(d.IsOpen());
    EXPECT_EQ(d.Mode(), TMediaMode::kNotReady);
    EXPECT_EQ(d.Play(-1, -1, true), kMediaErrNotOpen);
}

TEST_F(BackendTest, AClipDrawsFramesIntoItsDisplay) {
    const QString avi = Write("clip.avi", Clip(12, 10));
    QWidget area;
    area.resize(160, 120);
    area.show();
    QtMediaDevice d;
    bool ended = false;
    d.OnNotify = [&](TMediaNotify n) { ended = n == TMediaNotify::kSuccessful; };
    d.SetDisplay(&area);
    ASSERT_EQ(d.Open(avi), 0);
    EXPECT_TRUE(d.HasVideo());
    EXPECT_NEAR(double(d.Length()), 1200.0, 150.0);
    ASSERT_EQ(d.Play(-1, -1, true), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 15000));
    EXPECT_GE(d.FramesShown(), 5);
    EXPECT_EQ(d.NaturalSize(), QSize(64, 48));
    // The last picture is kept after the end: a frozen clip shows it. The clip's last frame is
    // the eleventh hue step; JPEG and colour conversion shift it a little.
    const QImage last = d.LastFrame();
    ASSERT_FALSE(last.isNull());
    EXPECT_EQ(last.size(), QSize(64, 48));
    const QColor mid = last.pixelColor(32, 24);
    EXPECT_NEAR(mid.hsvHue(), (11 * 40) % 360, 12);
    EXPECT_GT(mid.value(), 150);
    // The picture fills the area.
    auto* video = area.findChild<QWidget*>();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->geometry(), area.rect());
}

TEST_F(BackendTest, BrokenFilesGiveTheDeviceErrors) {
    const QString empty = Write("empty.wav", "");
    const QString junk = Write("junk.wav", "RIFF....WAVEjunk that is no wave at all, not even close");
    const std::string full = Tone(500);
    const QString cut = Write("cut.wav", full.substr(0, 30));
    const QString textAvi = Write("text.avi", "this is a text file with a clip's name");
    QDir(dir_.path()).mkdir(QStringLiteral("folder.wav"));
    QtMediaDevice d;
    d.SetOpenLimit(5000);
    EXPECT_EQ(d.Open(dir_.path() + QStringLiteral("/missing.wav")), kMediaErrFileNotFound);
    EXPECT_EQ(d.Open(QString()), kMediaErrFileNotFound);
    EXPECT_EQ(d.Open(empty), kMediaErrInvalidFile);
    EXPECT_EQ(d.Open(dir_.path() + QStringLiteral("/folder.wav")), kMediaErrInvalidFile);
    EXPECT_NE(d.Open(junk), 0);
    EXPECT_NE(d.Open(cut), 0);
    EXPECT_NE(d.Open(textAvi), 0);
    EXPECT_FALSE(d.IsOpen());
    EXPECT_EQ(d.Mode(), TMediaMode::kNotReady);
    // The device is still good for the next file.
    EXPECT_EQ(d.Open(Write("ok.wav", Tone(200))), 0);
}

// The players on the real device: a ".wav" link cuts into the music, which comes back at its
// place when the sound has ended.
TEST_F(BackendTest, ASoundInterruptsTheMusicAndTheMusicComesBack) {
    QDir(dir_.path()).mkpath(QStringLiteral("run"));
    Write("run/song.wav", Tone(4000));
    Write("run/ding.wav", Tone(300));
    bookpath::SetVirtualRoot(dir_.path().toStdString());
    Owners() = ROwners{};
    bool bgSound = true;
    RMusicHost mh;
    mh.setBackgroundSound = [&](bool on) { bgSound = on; };
    TBackgroundMusic music(std::make_unique<QtMediaDevice>(), {"d:\\run\\song.wav"}, mh);
    QWidget window;
    RSoundHost sh;
    sh.window = &window;
    sh.currentScreen = [] { return 0; };
    sh.backgroundSound = [&] { return bgSound; };
    sh.setBackgroundSound = [&](bool on) { bgSound = on; };
    TSound sound(std::make_unique<QtMediaDevice>(), sh, {});

    music.StartBackgroundMusic();
    ASSERT_EQ(music.Player().Mode(), TMediaMode::kPlaying);
    ASSERT_TRUE(QTest::qWaitFor([&] { return music.Player().Position() > 500; }, 10000));
    sound.PlayMedia("d:\\run\\ding.wav", "", TPlayKind::InterruptingSound);
    EXPECT_FALSE(music.Player().IsOpen());
    EXPECT_FALSE(bgSound);
    EXPECT_EQ(sound.Mode(), TMediaMode::kPlaying);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bgSound; }, 10000));
    EXPECT_EQ(music.Player().Mode(), TMediaMode::kPlaying);
    EXPECT_GT(music.Player().Position(), 400);  // resumed, not from the start
    Owners() = ROwners{};
}

}  // namespace
}  // namespace eb
