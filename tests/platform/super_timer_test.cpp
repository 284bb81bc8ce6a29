/*
 * Checks a timer whose ticks are paced by a thread of its own while the handler runs on the GUI
 * thread. The tests set a handler and an interval, enable the timer and then run the event loop
 * through QTest::qWaitFor, without which no tick from the thread would be handled. TickCount() is
 * what they mostly read: it starts again from zero on enabling and on an interval change while
 * enabled, and has already grown by one when the handler sees it. The arithmetic of the sleeps is
 * tested apart, with plain numbers and no thread.
 */
#include "platform/super_timer.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace eb {
namespace {

class SuperTimerTest : public testing::Test {
protected:
};

TEST_F(SuperTimerTest, StartsDisabledWithItsDefaults) {
  TSuperTimer t;
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(t.Interval(), 1000);
  EXPECT_FALSE(t.DriftCorrection());
  EXPECT_EQ(t.Priority(), 4);
  EXPECT_EQ(t.TickCount(), 0u);
  EXPECT_FALSE(t.Thread()->isRunning());
  t.SetDriftCorrection(true);
  EXPECT_TRUE(t.DriftCorrection());
  EXPECT_FALSE(t.Thread()->isRunning());  // born suspended: nothing runs until enabled
}

// With correction the next sleep is slept - (elapsed - expected), never below zero: 13 - (44 - 40)
// = 9, and 20 - (90 - 20) = -50 becomes 0. An early tick gives a negative lateness, so 20 - (38 -
// 40) = 22.
TEST(TimerSleep, DriftCorrectionShortensTheSleepsByTheLatenessSoFar) {
  struct Case {
    qint64 slept, interval;
    bool drift;
    qint64 elapsed, expected, next;
  } cases[] = {
      {1, 1, false, 9, 5, 1},     // without correction: the interval, however late
      {2, 3, false, 2, 6, 3},     // ... and after an interval change, the new one
      {1, 1, true, 5, 5, 1},      // on time: the same sleep
      {20, 20, true, 27, 20, 13},  // 7 ms late: 7 ms shorter
      {13, 20, true, 44, 40, 9},   // later still: shorter again, from the last sleep
      {20, 20, true, 90, 20, 0},   // later than a sleep: no sleep at all
      {20, 20, true, 38, 40, 22},  // early: longer
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextTimerSleep(c.slept, c.interval, c.drift, c.elapsed, c.expected), c.next)
        << c.slept << " " << c.interval << " " << c.drift << " " << c.elapsed << " " << c.expected;
}

TEST_F(SuperTimerTest, TicksAtOneMillisecondArriveOnTheGuiThreadCountingUp) {
  TSuperTimer t;
  std::vector<quint32> seen;
  bool offThread = false;
  t.SetOnTimer([&](TSuperTimer& sender) {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
    seen.push_back(sender.TickCount());
  });
  t.SetInterval(1);
  t.SetEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 50; }, 20000));
  t.SetEnabled(false);
  EXPECT_FALSE(offThread);
  for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i + 1);  // one step per tick
}

TEST_F(SuperTimerTest, DisablingStopsTicksAndReEnablingRestartsTheCount) {
  TSuperTimer t;
  int calls = 0;
  t.SetOnTimer([&](TSuperTimer&) { ++calls; });
  t.SetInterval(1);
  t.SetEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.TickCount() >= 5; }, 20000));
  t.SetEnabled(false);
  // Read right after disabling: a tick already queued by the thread must not reach the handler in
  // the 50 ms of events that follow.
  const int stoppedAt = calls;
  const quint32 countAt = t.TickCount();
  QTest::qWait(50);
  EXPECT_EQ(calls, stoppedAt);
  EXPECT_EQ(t.TickCount(), countAt);
  t.SetEnabled(true);
  EXPECT_EQ(t.TickCount(), 0u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.TickCount() >= 3; }, 20000));
  EXPECT_GT(calls, stoppedAt);
}

TEST_F(SuperTimerTest, IntervalZeroTicksAsFastAsTheyAreHandled) {
  TSuperTimer t;
  t.SetOnTimer([](TSuperTimer&) {});
  t.SetInterval(0);
  t.SetEnabled(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return t.TickCount() >= 200; }, 20000));
}

TEST_F(SuperTimerTest, AHandlerThatThrowsDoesNotStopTheTimer) {
  TSuperTimer t;
  // The count must go on growing past the throw, so the exception may neither break the event loop
  // nor end the ticking.
  t.SetOnTimer([](TSuperTimer&) { throw std::runtime_error("effect failed"); });
  t.SetInterval(1);
  t.SetEnabled(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return t.TickCount() >= 10; }, 20000));
  EXPECT_TRUE(t.Enabled());
}

TEST_F(SuperTimerTest, ChangingTheIntervalWhileEnabledRestartsWithTheNewInterval) {
  TSuperTimer t;
  t.SetOnTimer([](TSuperTimer&) {});
  t.SetInterval(1);
  t.SetEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.TickCount() >= 5; }, 20000));
  t.SetInterval(10000);
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(t.TickCount(), 0u);
  // The thread sleeps the new interval now, not the old millisecond.
  QTest::qWait(100);
  EXPECT_EQ(t.TickCount(), 0u);
}

TEST_F(SuperTimerTest, PriorityIsAppliedWhenTheThreadStarts) {
  // The number set is the value of the QThread::Priority it stands for; -1 leaves the default 4,
  // which is HighPriority.
  struct Case { int set; QThread::Priority expected; } cases[] = {
      {-1, QThread::HighPriority}, {5, QThread::HighestPriority}, {0, QThread::IdlePriority}};
  for (const Case& c : cases) {
    TSuperTimer t;
    if (c.set >= 0) t.SetPriority(c.set);
    t.SetInterval(1);
    t.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.TickCount() >= 1; }, 20000));
    EXPECT_EQ(t.Thread()->priority(), c.expected) << c.set;
    t.SetPriority(6);  // only once per thread
    EXPECT_EQ(t.Thread()->priority(), c.expected) << c.set;
  }
}

TEST_F(SuperTimerTest, DestroyingWhileTickingOrFromItsOwnHandlerIsSafe) {
  {
    TSuperTimer running;
    running.SetInterval(0);
    running.SetOnTimer([](TSuperTimer&) {});
    running.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return running.TickCount() >= 3; }, 20000));
  }  // destroyed with a tick possibly in flight
  // Runs events after the destruction, so that a tick still queued for the dead timer would show
  // here.
  QTest::qWait(20);
  auto* self = new TSuperTimer;
  bool deleted = false;
  self->SetInterval(1);
  self->SetOnTimer([&](TSuperTimer& sender) {
    // Set before the delete, since the captures may go with the timer that holds the handler.
    deleted = true;
    delete &sender;
  });
  self->SetEnabled(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return deleted; }, 20000));
  QTest::qWait(20);
}

TEST_F(SuperTimerTest, ManualTicksStepLikeThreadTicks) {
  TSuperTimer t;
  std::vector<quint32> seen;
  t.SetOnTimer([&](TSuperTimer& s) { seen.push_back(s.TickCount()); });
  // A minute is long enough that the thread adds no tick of its own; Tick() steps at once, so no
  // events are run before the checks.
  t.SetInterval(60000);
  t.SetEnabled(true);
  for (int i = 0; i < 64; ++i) t.Tick();
  EXPECT_EQ(t.TickCount(), 64u);
  ASSERT_EQ(seen.size(), 64u);
  EXPECT_EQ(seen.back(), 64u);
}

}  // namespace
}  // namespace eb
