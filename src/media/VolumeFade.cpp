/*
 * Fades a device's volume in or out by turning elapsed milliseconds into ramp steps. Start takes
 * the volume to fade from and sets up the ramp, then Pump, called at once and by the timer, runs
 * the ticks that are due and writes each level to the device. The end of a fade out is kept in a
 * flag as well as signalled, so WaitFadeOut can pick it up even when called afterwards.
 */
#include "media/VolumeFade.h"

#include <QEventLoop>
#include <cmath>

#include "platform/media_device.h"
#include "platform/nested_loop.h"

namespace eb {

// Quiet levels move in finer steps: from 0, 34 steps of 3 reach 102, and from there the step is 7.
int TVolumeRamp::StepAt(int level) {
    if (level < 101) return 3;
    if (level < 4001) return 7;
    if (level < 8001) return 15;
    if (level < 32001) return 25;
    return 50;
}

void TVolumeRamp::Start(bool fadeIn, int left, int right) {
    // Raising both sides to at least 1 keeps the ratio's division defined.
    left_ = left > 0 ? left : 1;
    right_ = right > 0 ? right : 1;
    rightLouder_ = right_ > left_;
    const double ratio = rightLouder_ ? double(right_) / left_ : double(left_) / right_;
    top_ = rightLouder_ ? right_ : left_;
    ratio_ = std::max(1, static_cast<int>(std::lround(ratio)));
    fadeIn_ = fadeIn;
    level_ = fadeIn ? 0 : left_;
    running_ = true;
}

bool TVolumeRamp::Tick(RVolume& written) {
    if (!running_) return false;
    if (right_ >= left_)
        written = {level_ / ratio_, level_};
    else
        written = {level_, level_ / ratio_};
    // The step depends on the level just written. On the last tick the end value replaces that
    // level, so nothing overshoots: with 100 saved, level 99 steps to 102 and 100 is written.
    const int step = StepAt(level_);
    if (fadeIn_) {
        level_ += step;
        if (level_ >= top_) {
            running_ = false;
            written = {left_, right_};
        }
    } else {
        level_ -= step;
        if (level_ <= 0) {
            running_ = false;
            written = {0, 0};
        }
    }
    return running_;
}

TVolumeFade::TVolumeFade(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &TVolumeFade::Pump);
    elapsed_.start();
    Clock = [this] { return elapsed_.elapsed(); };
}

int TVolumeFade::FromDeviceVolume(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

bool TVolumeFade::Start(MediaDevice& device, bool fadeIn) {
    // The saved volume is the one before any fade still running, so a fade that interrupts
    // another comes back to the reader's volume, not to a level half-way.
    const int v = ramp_.Running() ? std::max(ramp_.Saved().left, ramp_.Saved().right)
                                  : FromDeviceVolume(device.Volume());
    device_ = &device;
    ramp_.Start(fadeIn, v, v);
    signalled_ = false;
    startMs_ = Clock();
    ticksDone_ = 0;
    timer_.start();
    Pump();  // the first step at once: a song fading in starts silent
    return true;
}

void TVolumeFade::Cancel() {
    timer_.stop();
    ramp_ = TVolumeRamp{};
    device_ = nullptr;
}

void TVolumeFade::Pump() {
    if (!ramp_.Running() || !device_) {
        timer_.stop();
        return;
    }
    // The extra 1 makes a tick due at time zero. At 10 ms 11 are due, so with 4 done 7 run; ticks
    // beyond the cap wait for the next pump.
    const qint64 due = Clock() - startMs_ + 1;
    int ran = 0;
    TVolumeRamp::RVolume w;
    while (ticksDone_ < due && ran < kMaxTicksPerPump) {
        ++ticksDone_;
        ++ran;
        const bool more = ramp_.Tick(w);
        device_->SetVolume(ToDeviceVolume(std::max(w.left, w.right)));
        if (!more) {
            timer_.stop();
            const bool out = !ramp_.FadeIn();
            if (out) {
                // Set before the signal, because the waiting loop quits on it and then reads the
                // flag.
                signalled_ = true;
                emit fadedOut();
            }
            return;
        }
    }
}

bool TVolumeFade::WaitFadeOut(int limitMs) {
    if (signalled_) {
        signalled_ = false;  // the event resets itself when a wait takes it
        return true;
    }
    if (!ramp_.Running() || ramp_.FadeIn()) return false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TVolumeFade::fadedOut, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    RunNestedLoop([&] { return loop.exec(QEventLoop::ExcludeUserInputEvents); });
    // The loop also quits at the limit; only the flag tells the two apart.
    const bool ended = signalled_;
    signalled_ = false;
    return ended;
}

}  // namespace eb
