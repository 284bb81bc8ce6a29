/*
 * Runs a periodic timer on a thread of its own and delivers the ticks as posted events. The thread
 * sleeps, posts one event, then blocks until event() marks that id handled, so at most one tick is
 * in flight. Both sides hold the mutex-guarded state by shared pointer, so it outlives either of
 * them. Each start raises a generation number, which voids sleeps and events of an earlier start.
 * Destruction sets a flag that releases every wait, then joins the thread.
 */
#include "platform/super_timer.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace eb {

namespace detail {

// What the GUI thread and the ticking thread share; every field is guarded by `m`.
struct TimerShared {
  std::mutex m;
  std::condition_variable cv;
  bool terminated = false;
  bool suspended = true;
  quint16 interval = 1000;
  bool drift = false;
  int priority = TSuperTimer::kPriorityHigher;
  quint64 generation = 0;  // one per start of the count; a tick of an older one is dropped
  qint64 startMs = 0;
  qint64 expectedMs = 0;
  quint64 posted = 0;
  quint64 handled = 0;
  QObject* receiver = nullptr;
};

}  // namespace detail

namespace {

qint64 NowMs() {
  using namespace std::chrono;
  // A steady clock keeps changes of the system time out of the drift sum.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const QEvent::Type kTickEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TickEvent final : public QEvent {
public:
  TickEvent(quint64 generation, quint64 id) : QEvent(kTickEvent), generation(generation), id(id) {}
  quint64 generation;
  quint64 id;
};

}  // namespace

qint64 NextTimerSleep(qint64 slept, qint64 interval, bool drift, qint64 elapsed, qint64 expected) {
  if (!drift) return interval;  // follows interval changes
  // With interval 100 and a first tick at 103 ms, the next sleep is 100 - (103 - 100) = 97.
  return std::max<qint64>(0, slept - (elapsed - expected));
}

TTimerThread::TTimerThread(std::shared_ptr<detail::TimerShared> shared)
    : shared_(std::move(shared)) {}

TTimerThread::~TTimerThread() {
  {
    // Set under the lock, so a thread about to wait cannot miss the notification.
    std::lock_guard lock(shared_->m);
    shared_->terminated = true;
  }
  shared_->cv.notify_all();
  wait();
}

void TTimerThread::run() {
  detail::TimerShared& s = *shared_;
  std::unique_lock lock(s.m);
  setPriority(static_cast<QThread::Priority>(qBound(0, s.priority, 6)));
  quint64 generation = 0;
  bool fresh = true;
  qint64 d = s.interval;
  for (;;) {
    s.cv.wait(lock, [&] { return s.terminated || !s.suspended; });
    if (s.terminated) return;
    // A new start sleeps the full interval again, forgetting any sleep shortened by drift
    // correction.
    if (fresh || generation != s.generation) {
      generation = s.generation;
      d = s.interval;
      fresh = false;
    }
    // A sleep of 0 posts at once; the wait for handling below then sets the pace.
    if (d > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(d);
      // A restart cuts this sleep short; a suspend alone does not, and the check after it drops
      // the tick.
      s.cv.wait_until(lock, deadline, [&] { return s.terminated || generation != s.generation; });
    }
    if (s.terminated) return;
    if (s.suspended || generation != s.generation) continue;
    // Added before the next sleep is worked out, so the expected time includes this tick.
    s.expectedMs += s.interval;
    d = NextTimerSleep(d, s.interval, s.drift, NowMs() - s.startMs, s.expectedMs);
    const quint64 id = ++s.posted;
    QCoreApplication::postEvent(s.receiver, new TickEvent(generation, id), Qt::HighEventPriority);
    // Waiting releases the mutex, which event() needs to report the tick. Termination ends the
    // wait too, so a handler may destroy the timer without a deadlock in the join.
    s.cv.wait(lock, [&] { return s.terminated || s.handled >= id; });
    if (s.terminated) return;
  }
}

TSuperTimer::TSuperTimer(QObject* owner)
    : QObject(owner),
      shared_(std::make_shared<detail::TimerShared>()) {
  shared_->receiver = this;
  thread_ = std::make_unique<TTimerThread>(shared_);
}

TSuperTimer::~TSuperTimer() {
  thread_.reset();  // ends and joins the thread; it touches nothing of ours afterwards
}

const QThread* TSuperTimer::Thread() const { return thread_.get(); }

void TSuperTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TSuperTimer::SetInterval(quint16 ms) {
  if (ms == interval_) return;
  // The later Update() resumes with a new generation, so a sleep begun with the old interval is
  // abandoned.
  if (enabled_) Suspend();
  interval_ = ms;
  {
    std::lock_guard lock(shared_->m);
    shared_->interval = ms;
  }
  Update();
}

void TSuperTimer::SetDriftCorrection(bool on) {
  drift_ = on;
  std::lock_guard lock(shared_->m);
  shared_->drift = on;
}

void TSuperTimer::SetPriority(int priority) {
  priority_ = priority;
  std::lock_guard lock(shared_->m);
  shared_->priority = priority;
}

void TSuperTimer::SetOnTimer(std::function<void(TSuperTimer&)> handler) {
  onTimer_ = handler ? std::make_shared<std::function<void(TSuperTimer&)>>(std::move(handler))
                     : nullptr;
}

void TSuperTimer::Update() {
  if (enabled_) {
    ticks_ = 0;
    Resume();
  } else {
    Suspend();
  }
}

void TSuperTimer::Suspend() {
  std::lock_guard lock(shared_->m);
  shared_->suspended = true;
}

void TSuperTimer::Resume() {
  {
    std::lock_guard lock(shared_->m);
    shared_->expectedMs = 0;
    shared_->startMs = NowMs();
    ++shared_->generation;
    shared_->suspended = false;
  }
  shared_->cv.notify_all();
  // Started by the first enabling; while suspended the thread stays alive, blocked in run().
  if (!thread_->isRunning() && !thread_->isFinished()) thread_->start();
}

void TSuperTimer::Tick() {
  if (QCoreApplication::closingDown()) return;
  ++ticks_;
  const auto handler = onTimer_;  // the handler may replace itself or destroy this timer
  if (!handler || !*handler) return;
  try {
    (*handler)(*this);
  } catch (...) {
  }
}

bool TSuperTimer::event(QEvent* e) {
  if (e->type() != kTickEvent) return QObject::event(e);
  const auto* tick = static_cast<TickEvent*>(e);
  // Tick() may destroy this timer, so the code after it uses this local copy and no member.
  const auto shared = shared_;
  bool deliver = false;
  {
    std::lock_guard lock(shared->m);
    // Drops an event still queued when the timer was disabled or restarted.
    deliver = !shared->terminated && !shared->suspended && tick->generation == shared->generation;
  }
  if (deliver) Tick();
  {
    std::lock_guard lock(shared->m);
    // Dropped ticks count as handled too, or the thread would go on waiting for them.
    if (tick->id > shared->handled) shared->handled = tick->id;
  }
  shared->cv.notify_all();
  return true;
}

}  // namespace eb
