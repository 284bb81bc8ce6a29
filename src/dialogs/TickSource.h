#pragma once
// Ticks that drive the skin's animations. In the program they come from a TSuperTimer; tests
// install a factory of hand-driven sources so every frame can be stepped and checked.
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace eb {

class TTickSource {
public:
    virtual ~TTickSource() = default;
    // Enabling restarts the tick count at 0; the handler then runs once per tick.
    virtual void SetEnabled(bool on) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetInterval(unsigned ms) = 0;
    virtual void SetPriority(int priority) = 0;
    // Ticks delivered since the last enabling; the effects compute their frame from it.
    virtual std::uint32_t TickCount() const = 0;

    std::function<void()> OnTimer;
};

using TTickSourceFactory = std::function<std::unique_ptr<TTickSource>(QObject* owner)>;

// A new source, disabled, from the installed factory (the program's timer by default).
std::unique_ptr<TTickSource> MakeTickSource(QObject* owner);
// Replaces the factory; an empty factory restores the default. Returns the previous one.
TTickSourceFactory SetTickSourceFactory(TTickSourceFactory factory);

// A source that ticks only when told to: Advance(n) delivers n ticks while enabled.
class TManualTickSource : public TTickSource {
public:
    void SetEnabled(bool on) override;
    bool Enabled() const override { return enabled_; }
    void SetInterval(unsigned ms) override { interval_ = ms; }
    void SetPriority(int priority) override { priority_ = priority; }
    std::uint32_t TickCount() const override { return ticks_; }
    unsigned Interval() const { return interval_; }
    int Priority() const { return priority_; }
    // Delivers up to n ticks; stops early when a handler disables the source. Returns the count.
    int Advance(int n = 1);

private:
    bool enabled_ = false;
    unsigned interval_ = 1000;
    int priority_ = 4;
    std::uint32_t ticks_ = 0;
};

}  // namespace eb
