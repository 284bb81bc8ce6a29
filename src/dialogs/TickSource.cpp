/*
 * Supplies the tick sources behind the animations: MakeTickSource asks the installed factory and
 * falls back to a wrapper around TSuperTimer when there is none. The factory is shared by the
 * whole process, and SetTickSourceFactory returns the old one so that a caller can put it back.
 * The manual source has no clock and runs its handler inside Advance.
 */
#include "dialogs/TickSource.h"

#include <QObject>

#include "platform/super_timer.h"

namespace eb {

namespace {

// The program's source: a thread-driven TSuperTimer, ticks handed to the GUI thread.
class TSuperTimerSource : public TTickSource {
public:
    explicit TSuperTimerSource(QObject* owner) : timer_(owner) {
        // OnTimer is looked up at each tick, so it may be set after construction.
        timer_.SetOnTimer([this](TSuperTimer&) {
            if (OnTimer) OnTimer();
        });
    }
    void SetEnabled(bool on) override { timer_.SetEnabled(on); }
    bool Enabled() const override { return timer_.Enabled(); }
    void SetInterval(unsigned ms) override { timer_.SetInterval(static_cast<quint16>(ms)); }
    void SetPriority(int priority) override { timer_.SetPriority(priority); }
    std::uint32_t TickCount() const override { return timer_.TickCount(); }

private:
    TSuperTimer timer_;
};

TTickSourceFactory& Factory() {
    static TTickSourceFactory f;
    return f;
}

}  // namespace

std::unique_ptr<TTickSource> MakeTickSource(QObject* owner) {
    if (Factory()) return Factory()(owner);
    return std::make_unique<TSuperTimerSource>(owner);
}

TTickSourceFactory SetTickSourceFactory(TTickSourceFactory factory) {
    TTickSourceFactory old = std::move(Factory());
    Factory() = std::move(factory);
    return old;
}

void TManualTickSource::SetEnabled(bool on) {
    // Enabling a running source must not restart its count.
    if (on == enabled_) return;
    enabled_ = on;
    if (on) ticks_ = 0;
}

int TManualTickSource::Advance(int n) {
    int done = 0;
    // enabled_ is checked before each tick: if the handler disables the source on the third tick
    // of Advance(5), the result is 3.
    while (done < n && enabled_) {
        ++ticks_;
        ++done;
        if (OnTimer) {
            try {
                OnTimer();
            } catch (...) {
            }
        }
    }
    return done;
}

}  // namespace eb
