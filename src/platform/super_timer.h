#pragma once
// TSuperTimer: a periodic timer whose ticks come from a thread of its own (TTimerThread) and are
// handed to the GUI thread, the sender waiting until each tick has been handled. It serves the
// animations that need steps of 1 or 2 ms. The tick count restarts at 0 whenever the timer is
// enabled (or its interval changes while enabled); effects derive their frame from it, so an
// animation the GUI thread cannot keep up with runs slower instead of skipping frames.
#include <QObject>
#include <QThread>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace eb {

class TSuperTimer;

namespace detail { struct TimerShared; }

// The ticking thread's next sleep after a tick, in ms: the interval; with drift correction the
// sleep just slept, shortened by how late the ticks are overall (elapsed since the start less the
// intervals counted so far, both counted to this tick), never below 0.
qint64 NextTimerSleep(qint64 slept, qint64 interval, bool drift, qint64 elapsed, qint64 expected);

// Sleeps, counts and hands ticks over; it never touches the timer once destruction has begun.
class TTimerThread final : public QThread {
public:
  explicit TTimerThread(std::shared_ptr<detail::TimerShared> shared);
  ~TTimerThread() override;

protected:
  void run() override;

private:
  std::shared_ptr<detail::TimerShared> shared_;
};

class TSuperTimer final : public QObject {
  Q_OBJECT
public:
  // Priorities 0..6: idle, lowest, lower, normal, higher, highest, time critical.
  static constexpr int kPriorityHigher = 4;
  static constexpr int kPriorityHighest = 5;

  explicit TSuperTimer(QObject* owner = nullptr);  // disabled, interval 1000, priority 4
  ~TSuperTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  quint16 Interval() const { return interval_; }
  void SetInterval(quint16 ms);
  bool DriftCorrection() const { return drift_; }
  void SetDriftCorrection(bool on);
  int Priority() const { return priority_; }
  // Takes effect when a thread first starts running (once per thread).
  void SetPriority(int priority);

  // Called on the GUI thread for every tick; an exception it throws is swallowed.
  void SetOnTimer(std::function<void(TSuperTimer& sender)> handler);

  // Ticks delivered since the timer was last enabled.
  quint32 TickCount() const { return ticks_; }

  // Runs one tick here and now, as the thread's tick does (for tests that step an animation
  // by hand: enable with a long interval, then call this).
  void Tick();

  const QThread* Thread() const;

protected:
  bool event(QEvent* e) override;

private:
  void Update();
  void Suspend();
  void Resume();

  bool enabled_ = false;
  bool drift_ = false;
  quint16 interval_ = 1000;
  int priority_ = kPriorityHigher;
  quint32 ticks_ = 0;
  std::shared_ptr<std::function<void(TSuperTimer&)>> onTimer_;
  std::shared_ptr<detail::TimerShared> shared_;
  std::unique_ptr<TTimerThread> thread_;
};

}  // namespace eb
