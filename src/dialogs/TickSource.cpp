#include "dialogs/TickSource.h"

#include <QObject>
#include <QTimer>

namespace eb {

namespace {

// Fallback source on a precise Qt timer; ticks arrive on the GUI thread like the thread timer's.
class TQtTickSource : public TTickSource {
public:
    explicit TQtTickSource(QObject* owner) : timer_(owner) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1000);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++ticks_;
            if (OnTimer) {
                try {
                    OnTimer();
                } catch (...) {
                    // a failing frame must not stop the animation
                }
            }
        });
    }
    void SetEnabled(bool on) override {
        if (on == timer_.isActive()) return;
        if (on) {
            ticks_ = 0;
            timer_.start();
        } else {
            timer_.stop();
        }
    }
    bool Enabled() const override { return timer_.isActive(); }
    void SetInterval(unsigned ms) override { timer_.setInterval(static_cast<int>(ms)); }
    void SetPriority(int) override {}
    std::uint32_t TickCount() const override { return ticks_; }

private:
    QTimer timer_;
    std::uint32_t ticks_ = 0;
};

TTickSourceFactory& Factory() {
    static TTickSourceFactory f;
    return f;
}

}  // namespace

std::unique_ptr<TTickSource> MakeTickSource(QObject* owner) {
    if (Factory()) return Factory()(owner);
    return std::make_unique<TQtTickSource>(owner);
}

TTickSourceFactory SetTickSourceFactory(TTickSourceFactory factory) {
    TTickSourceFactory old = std::move(Factory());
    Factory() = std::move(factory);
    return old;
}

void TManualTickSource::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on) ticks_ = 0;
}

int TManualTickSource::Advance(int n) {
    int done = 0;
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
