#pragma once
// The background music's fade: the player's own volume ramped in 1 ms steps from silence up to
// the volume it had (fade in) or from there down to silence (fade out). Volumes are counted
// 0..65535 per channel; the device's volume is one channel, so both channels carry it.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace eb {

class MediaDevice;

// The ramp itself, one tick at a time.
class TVolumeRamp {
public:
    struct RVolume {
        int left = 0, right = 0;
    };
    // left/right: the volume when the fade starts (a 0 counts as 1).
    void Start(bool fadeIn, int left, int right);
    // Writes the volume for the current level and steps; false once the ramp has ended (the
    // last volume written is then the saved one after a fade in, silence after a fade out).
    bool Tick(RVolume& written);
    bool Running() const { return running_; }
    bool FadeIn() const { return fadeIn_; }
    RVolume Saved() const { return {left_, right_}; }
    int Level() const { return level_; }
    // The step the ramp takes at a level.
    static int StepAt(int level);

private:
    bool running_ = false;
    bool fadeIn_ = true;
    int left_ = 1, right_ = 1;
    int top_ = 1;
    int ratio_ = 1;
    bool rightLouder_ = false;
    int level_ = 0;
};

// Runs a ramp on a device: one tick per millisecond of the clock, caught up when the event loop
// was late, so the fade lasts as long as its ticks count.
class TVolumeFade final : public QObject {
    Q_OBJECT
public:
    explicit TVolumeFade(QObject* parent = nullptr);

    // Starts a fade of the device's volume; false when none runs.
    bool Start(MediaDevice& device, bool fadeIn);
    // Ends a running fade where it is (the saved volume is not written).
    void Cancel();
    bool Running() const { return ramp_.Running(); }
    TVolumeRamp::RVolume Saved() const { return ramp_.Saved(); }
    // Waits until a fade out has ended or the limit has passed, letting the window's events
    // (painting, timers, the ramp itself) run meanwhile but no input. True when it ended.
    bool WaitFadeOut(int limitMs);
    // Runs the ticks due now (the timer calls it).
    void Pump();

    // The milliseconds clock (tests put a virtual one here).
    std::function<qint64()> Clock;
    // Upper bound of ticks run in one pump.
    static constexpr int kMaxTicksPerPump = 500;

    static double ToDeviceVolume(int level) { return level / 65535.0; }
    static int FromDeviceVolume(double v);

signals:
    // The fade out reached silence ("Adj_Volume").
    void fadedOut();

private:
    TVolumeRamp ramp_;
    MediaDevice* device_ = nullptr;
    QTimer timer_;
    QElapsedTimer elapsed_;
    qint64 startMs_ = 0;
    qint64 ticksDone_ = 0;
    bool signalled_ = false;
};

}  // namespace eb
