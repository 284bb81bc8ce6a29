/*
 * Drives the blend, the cross-fade, the window fade and the centre-out reveal with hand-fed ticks
 * and compares the resulting pixels with numbers worked out from the blend formula. The fixture
 * swaps the tick source factory before a test makes its effects and puts the old one back
 * afterwards, so Advance moves an effect without a clock. Cross-fades hand their frames to a
 * callback that stores or counts them, while the window fade is watched through paintEvent. The
 * last test stays outside the fixture and waits on the thread timer instead.
 */
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "dialogs/Effect.h"

namespace eb {
namespace {

QImage Solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(c);
    return img;
}

// The cast is to a reference, so a timer that did not come from the fixture's factory throws
// std::bad_cast instead of being advanced by mistake.
TManualTickSource& Manual(TTickSource& t) { return dynamic_cast<TManualTickSource&>(t); }

// Every effect made inside a test ticks by hand.
class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous factory is kept because it is global: without the restore in TearDown,
        // later tests that need the thread timer would get one that never ticks by itself.
        old_ = SetTickSourceFactory([](QObject*) { return std::make_unique<TManualTickSource>(); });
    }
    void TearDown() override { SetTickSourceFactory(old_); }
    TTickSourceFactory old_;
};

// The largest difference in any one channel. Only width * 3 bytes of a row are read, which leaves
// the row padding out. Images of different size give 1000, more than two bytes can differ by, so a
// check for 0 or for a small limit fails.
int MaxChannelDiff(const QImage& a, const QImage& b) {
    const QImage x = ToPixelBuffer(a), y = ToPixelBuffer(b);
    if (x.size() != y.size()) return 1000;
    int m = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int i = 0; i < x.width() * 3; ++i)
            m = std::max(m, std::abs(int(x.constScanLine(r)[i]) - int(y.constScanLine(r)[i])));
    return m;
}

TEST(AlphaBlend, ByteFormulaWithArithmeticShift) {
    // Expected is from + ((level * (to - from)) >> 8). The shift rounds down, also below zero: 255
    // to 0 at level 1 is -255 >> 8 = -1, giving 254, where a division by 256 would give 0 and
    // leave 255. Going up, level 255 stops one short at 254.
    struct Case {
        int from, to, level, expected;
    } cases[] = {
        {0, 255, 0, 0},      {0, 255, 128, 127},  {0, 255, 255, 254}, {255, 0, 255, 0},
        {100, 200, 128, 150}, {200, 100, 128, 150}, {10, 11, 128, 10},  {11, 10, 128, 10},
        {255, 0, 1, 254},    {37, 37, 200, 37},
    };
    for (const auto& c : cases) {
        QImage out;
        AlphaBlend(Solid(2, 2, QColor(c.from, c.from, c.from)), Solid(2, 2, QColor(c.to, 0, c.to)), out, c.level);
        ASSERT_EQ(out.size(), QSize(2, 2));
        // Second pixel of the second row: at three bytes per pixel a row of two is 6 bytes, padded
        // to 8 in a QImage, so a wrong row stride shows up here.
        const uchar* px = out.constScanLine(1) + 3;
        EXPECT_EQ(px[0], c.expected) << c.from << "->" << c.to << " @" << c.level;
        EXPECT_EQ(px[2], c.expected) << c.from << "->" << c.to << " @" << c.level;
        // green goes from 'from' to 0
        EXPECT_EQ(px[1], c.from + ((c.level * (0 - c.from)) >> 8));
    }
}

TEST(AlphaBlend, SmallerTargetLeavesSourceOutside) {
    QImage out;
    AlphaBlend(Solid(6, 4, Qt::red), Solid(3, 2, Qt::blue), out, 255);
    ASSERT_EQ(out.size(), QSize(6, 4));
    EXPECT_EQ(out.pixelColor(1, 1).blue(), 254);
    // Column 5 lies right of the 3x2 target and row 3 lies below it, so both points must keep the
    // source colour untouched.
    EXPECT_EQ(out.pixelColor(5, 1), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(1, 3), QColor(Qt::red));
    QImage none;
    AlphaBlend(QImage(), Solid(3, 2, Qt::blue), none, 100);
    EXPECT_TRUE(none.isNull());
}

struct Frame {
    QPoint pos;
    QImage image;
};

TEST_F(EffectTest, CrossFadeReachesTargetAfterStepTicks) {
    // A fade runs while its level is at most 255. With step 4, tick 63 is level 252 and tick 64
    // passes the end with 256. With step 3, tick 85 lands exactly on 255 and still runs, and tick
    // 86 ends it.
    struct Case {
        int step, lastRunningTick, endTick;
    } cases[] = {{4, 63, 64}, {3, 85, 86}};
    for (const auto& c : cases) {
        std::vector<Frame> frames;
        TEffBtnCar fade([&](const QPoint& p, const QImage& f) { frames.push_back({p, f}); }, 7);
        fade.SetStep(c.step);
        const QImage from = Solid(5, 3, QColor(255, 0, 10)), to = Solid(5, 3, QColor(0, 255, 200));
        fade.StartCrossFade(from, to, QPoint(40, 50));
        auto& t = Manual(fade.Timer());
        EXPECT_EQ(t.Interval(), 1u);
        EXPECT_EQ(t.Priority(), 5);
        t.Advance(c.lastRunningTick);
        EXPECT_TRUE(fade.Running()) << c.step;
        ASSERT_EQ(frames.size(), size_t(c.lastRunningTick));
        EXPECT_GT(MaxChannelDiff(frames.back().image, from), 200);
        t.Advance(1);
        EXPECT_FALSE(fade.Running()) << c.step;
        EXPECT_FALSE(t.Enabled());
        ASSERT_EQ(frames.size(), size_t(c.endTick));
        EXPECT_EQ(frames.back().pos, QPoint(40, 50));
        // The closing frame must equal the target exactly, which the blend at level 255 would miss
        // by one on a rising channel.
        EXPECT_EQ(MaxChannelDiff(frames.back().image, to), 0) << c.step;
        EXPECT_EQ(t.Advance(5), 0);  // stopped: no more frames
        EXPECT_EQ(frames.size(), size_t(c.endTick));
    }
}

TEST_F(EffectTest, CrossFadeFramesFollowTheLevel) {
    std::vector<Frame> frames;
    TEffBtnCar fade([&](const QPoint& p, const QImage& f) { frames.push_back({p, f}); });
    const QImage from = Solid(4, 4, QColor(0, 0, 0)), to = Solid(4, 4, QColor(255, 255, 255));
    fade.StartCrossFade(from, to, QPoint(0, 0));
    Manual(fade.Timer()).Advance(10);
    ASSERT_EQ(frames.size(), 10u);
    // No step is set here, so this also pins the default of 4 per tick: at k = 10 the level is 40
    // and red is 40 * 255 >> 8 = 39.
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(frames[size_t(k - 1)].image.pixelColor(2, 2).red(), (4 * k * 255) >> 8);
}

TEST_F(EffectTest, RestartWhileRunningReversesWithoutJump) {
    std::vector<Frame> frames;
    TEffBtnCar fade([&](const QPoint& p, const QImage& f) { frames.push_back({p, f}); });
    const QImage up = Solid(6, 6, QColor(20, 40, 60)), over = Solid(6, 6, QColor(240, 220, 10));
    fade.StartCrossFade(up, over, QPoint(3, 3));
    Manual(fade.Timer()).Advance(20);  // level 80
    const QImage shown = frames.back().image;
    fade.StartCrossFade(over, up, QPoint(3, 3));
    // Swapping the pictures mirrors the level: 80 of the way towards over is the same mix as 175
    // of the way from over back to up.
    EXPECT_EQ(fade.StartLevel(), 255 - 80);
    auto& t = Manual(fade.Timer());
    EXPECT_EQ(t.TickCount(), 0u);
    t.Advance(1);
    // Red was 20 + (80 * 220 >> 8) = 88. The first reversed tick is at level 179 and gives 240 +
    // (179 * -220 >> 8) = 86, so the limit of 6 covers one step and the rounding.
    EXPECT_LE(MaxChannelDiff(frames.back().image, shown), 6);  // a restart from 0 would jump by ~200
    // The reversed fade needs only the rest of the way: (256 - 175) / 4 rounded up = 21 ticks.
    t.Advance(19);
    // Twenty ticks after the restart the level is 175 + 20 * 4 = 255, the last one that still
    // runs.
    EXPECT_TRUE(fade.Running());
    t.Advance(1);
    EXPECT_FALSE(fade.Running());
    EXPECT_EQ(MaxChannelDiff(frames.back().image, up), 0);
    EXPECT_EQ(fade.StartLevel(), 0);
}

TEST_F(EffectTest, CancelStopsWithoutDrawing) {
    int painted = 0;
    TEffBtnCar fade([&](const QPoint&, const QImage&) { ++painted; });
    fade.CancelCrossFade();  // not running: nothing happens
    EXPECT_FALSE(fade.Running());
    EXPECT_EQ(painted, 0);
    fade.StartCrossFade(Solid(3, 3, Qt::red), Solid(3, 3, Qt::green), QPoint());
    Manual(fade.Timer()).Advance(5);
    fade.CancelCrossFade();
    EXPECT_FALSE(fade.Running());
    EXPECT_EQ(fade.StartLevel(), 0);
    EXPECT_TRUE(fade.Output().isNull());
    EXPECT_EQ(Manual(fade.Timer()).Advance(10), 0);
    // The count stays at the five ticks before the cancel: neither the cancel itself nor the later
    // Advance may paint.
    EXPECT_EQ(painted, 5);
    // after a cancel a new fade starts from its own beginning, not from the cancelled mix
    fade.StartCrossFade(Solid(3, 3, Qt::red), Solid(3, 3, Qt::green), QPoint());
    EXPECT_EQ(fade.StartLevel(), 0);
}

TEST_F(EffectTest, CrossFadeOfMissingPictureStaysAtRest) {
    int painted = 0;
    TEffBtnCar fade([&](const QPoint&, const QImage&) { ++painted; });
    // With no source picture there is nothing to blend from, so the fade must not start, and
    // ticking its timer must stay harmless.
    fade.StartCrossFade(QImage(), Solid(3, 3, Qt::green), QPoint());
    EXPECT_FALSE(fade.Running());
    Manual(fade.Timer()).Advance(3);
    EXPECT_EQ(painted, 0);
}

// A window whose own picture is green and that shows the fade while it runs.
class GreenWindow : public QWidget {
public:
    TEffCar fade{this};
    std::vector<QColor> painted;

protected:
    // The plain green branch is the picture the fade has to end on. While the fade runs, one
    // output pixel is recorded per paint, so the test can check what was drawn last.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (fade.Running()) {
            fade.PaintFade(p);
            painted.push_back(fade.Output().pixelColor(1, 1));
        } else {
            p.fillRect(rect(), QColor(0, 200, 0));
        }
    }
};

TEST_F(EffectTest, FadeInEndsOnTheWindowsOwnImage) {
    GreenWindow w;
    w.resize(30, 20);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    int started = 0, ended = 0;
    w.fade.OnFadeStart = [&] { ++started; };
    w.fade.OnFadeEnd = [&] { ++ended; };
    w.fade.FadeIn(Solid(30, 20, QColor(0, 0, 100)));
    EXPECT_TRUE(w.fade.Running());
    EXPECT_EQ(started, 1);
    auto& t = Manual(w.fade.Timer());
    t.Advance(10);  // level 50
    // Ten ticks to level 50 means a step of 5. Green rises to 10000 >> 8 = 39, and blue falls by
    // 20, not 19, because -5000 >> 8 rounds down, leaving 80.
    EXPECT_EQ(w.fade.Output().pixelColor(1, 1), QColor(0, (50 * 200) >> 8, 100 + ((50 * -100) >> 8)));
    const QImage mid = w.grab().toImage();
    EXPECT_EQ(mid.pixelColor(5, 5).green(), (50 * 200) >> 8);
    t.Advance(41);  // level 255
    EXPECT_TRUE(w.fade.Running());
    t.Advance(1);  // 52nd tick ends it
    EXPECT_FALSE(w.fade.Running());
    EXPECT_EQ(ended, 1);
    ASSERT_FALSE(w.painted.empty());
    // Level 255 would give a green of only 199, so the exact 200 shows that the ending tick
    // painted the finished picture while Running was still true.
    EXPECT_EQ(w.painted.back(), QColor(0, 200, 0));
    EXPECT_EQ(w.grab().toImage().pixelColor(5, 5), QColor(0, 200, 0));
}

TEST_F(EffectTest, RevealUncoversPictureFromTheCentreInBands) {
    QImage picture(100, 45, QImage::Format_RGB888);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 100; ++x) picture.setPixelColor(x, y, QColor(x * 2, y * 5, 77));
    QImage window = Solid(100, 45, Qt::black);
    // Receives one column of one band per call and copies just those pixels, so window holds
    // exactly what has been uncovered so far.
    auto paint = [&](const QImage& pic, int x, int top, int h) {
        for (int y = top; y < top + h; ++y) window.setPixelColor(x, y, pic.pixelColor(x, y));
    };
    TEffect reveal;
    reveal.Reveal(paint, picture);
    ASSERT_EQ(reveal.Bands().size(), 2u);  // 45 div 20
    EXPECT_EQ(reveal.Bands()[0].top, 0);
    EXPECT_EQ(reveal.Bands()[0].height, 23);  // 45 / 2 rounded
    EXPECT_EQ(reveal.Bands()[1].top, 23);
    EXPECT_EQ(reveal.Bands()[1].height, 22);
    EXPECT_TRUE(RevealRunning());
    auto& t = Manual(reveal.Timer());
    // Each tick uncovers one more column on both sides of the middle column 50, so three ticks
    // reach 47 and 53.
    t.Advance(3);
    // first band: columns 47..53 shown, second band still dark
    EXPECT_EQ(window.pixelColor(50, 5), picture.pixelColor(50, 5));
    EXPECT_EQ(window.pixelColor(48, 5), picture.pixelColor(48, 5));
    EXPECT_EQ(window.pixelColor(40, 5), QColor(Qt::black));
    EXPECT_EQ(window.pixelColor(50, 30), QColor(Qt::black));
    EXPECT_EQ(reveal.LastStarted(), 0);
    t.Advance(8);  // first band's right column passes 60: the second band starts
    EXPECT_EQ(reveal.LastStarted(), 1);
    t.Advance(200);
    EXPECT_FALSE(reveal.Running());
    EXPECT_FALSE(RevealRunning());
    EXPECT_EQ(MaxChannelDiff(window, picture), 0);
}

TEST_F(EffectTest, RevealOfALowPictureStillCompletes) {
    QImage picture = Solid(8, 5, Qt::yellow), window = Solid(8, 5, Qt::black);
    TEffect reveal;
    reveal.Reveal([&](const QImage& pic, int x, int top, int h) {
        for (int y = top; y < top + h; ++y) window.setPixelColor(x, y, pic.pixelColor(x, y));
    }, picture);
    // 5 div 20 is 0, yet one band must remain, or nothing would ever be uncovered.
    ASSERT_EQ(reveal.Bands().size(), 1u);
    Manual(reveal.Timer()).Advance(50);
    EXPECT_FALSE(reveal.Running());
    EXPECT_EQ(MaxChannelDiff(window, picture), 0);
}

}  // namespace
}  // namespace eb

namespace eb {
namespace {

// Without a test factory the effects run on the program's thread timer.
TEST(EffectTimer, CrossFadeRunsToItsEndOnTheThreadTimer) {
    std::vector<QImage> frames;
    TEffBtnCar fade([&](const QPoint&, const QImage& f) { frames.push_back(f); });
    fade.StartCrossFade(Solid(4, 4, Qt::black), Solid(4, 4, Qt::white), QPoint());
    EXPECT_TRUE(fade.Running());
    // qWaitFor keeps processing events while it waits. The 20 seconds are only an upper limit for
    // a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fade.Running(); }, 20000));
    ASSERT_EQ(frames.size(), 64u);  // one frame per tick, none skipped
    EXPECT_EQ(frames.back().pixelColor(0, 0), QColor(Qt::white));
    for (std::size_t k = 1; k < frames.size(); ++k)
        ASSERT_GE(frames[k].pixelColor(1, 1).red(), frames[k - 1].pixelColor(1, 1).red());
}

}  // namespace
}  // namespace eb
