#pragma once
// One media device: a sound or video file opened, played (whole or a stretch of it), paused,
// stopped, sought, shown in a widget. Positions and lengths are milliseconds. Requests answer
// with 0 or an error number in the device-error numbering the book shell reports (below).
//
// Notification: a play asked to notify reports how it ended, once, through OnNotify —
// kSuccessful when it reached its end (or its "to" position), kAborted when a stop, seek or
// close interrupted it, kSuperseded when another notifying play replaced it. Pause and resume
// leave a pending notification alone. Reports always arrive later from the event loop, never
// from inside the request that caused them; a device closed or given another file drops the
// reports of the file it had.
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QWidget;

namespace eb {

// Device error numbers (0 = none).
inline constexpr int kMediaErrUnsupported = 274;   // request the device cannot do
inline constexpr int kMediaErrFileNotFound = 275;
inline constexpr int kMediaErrNoDriver = 266;      // no decoder for what the file holds
inline constexpr int kMediaErrInvalidFile = 296;
inline constexpr int kMediaErrNotOpen = 257;       // no file open
inline constexpr int kMediaErrFileRead = 348;

enum class TMediaNotify { kSuccessful, kSuperseded, kAborted, kFailure };

// As the device reports it: not ready (also: nothing open), stopped, playing, recording,
// seeking, paused, open.
enum class TMediaMode { kNotReady = 0, kStopped = 1, kPlaying = 2, kRecording = 3, kSeeking = 4, kPaused = 5, kOpen = 6 };

class MediaDevice {
public:
    virtual ~MediaDevice() = default;

    // Closes what was open, then opens the native file; waits until the file is ready.
    virtual int Open(const QString& nativeFile) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // from < 0: from the current position; to < 0: to the end. A play at the end with no from
    // plays nothing and (when asked) reports kSuccessful at once.
    virtual int Play(qint64 from, qint64 to, bool notify) = 0;
    virtual int Pause() = 0;
    // Continues a paused play; notify as for Play (a pending notification stays when false).
    virtual int Resume(bool notify) = 0;
    virtual int Stop() = 0;
    virtual int Seek(qint64 to) = 0;
    virtual qint64 Position() const = 0;
    virtual qint64 Length() const = 0;
    virtual TMediaMode Mode() const = 0;

    // The device's own output volume, 0..1 (the system mixer is never touched).
    virtual void SetVolume(double volume) = 0;
    virtual double Volume() const = 0;

    virtual bool HasVideo() const = 0;
    // The video's own size; invalid until the file says it (at the latest with the first picture).
    virtual QSize NaturalSize() const = 0;
    // The widget the video is drawn in, filling it; none: no picture is shown.
    virtual void SetDisplay(QWidget* widget) = 0;
    virtual QWidget* Display() const = 0;
    // Video frames delivered since the file was opened (0 for sound).
    virtual int FramesShown() const = 0;
    // The last video picture delivered, at the video's own size; null for sound or before the first.
    virtual QImage LastFrame() const { return QImage(); }

    std::function<void(TMediaNotify)> OnNotify;
};

using TMediaDeviceFactory = std::function<std::unique_ptr<MediaDevice>()>;

// Whether a file name names a video container (by its extension).
bool LooksLikeVideo(const QString& file);

// Qt Multimedia (GStreamer): sound to the default audio output, video into the display.
class QtMediaDevice final : public MediaDevice {
public:
    QtMediaDevice();
    ~QtMediaDevice() override;

    int Open(const QString& nativeFile) override;
    void Close() override;
    bool IsOpen() const override;
    int Play(qint64 from, qint64 to, bool notify) override;
    int Pause() override;
    int Resume(bool notify) override;
    int Stop() override;
    int Seek(qint64 to) override;
    qint64 Position() const override;
    qint64 Length() const override;
    TMediaMode Mode() const override;
    void SetVolume(double volume) override;
    double Volume() const override;
    bool HasVideo() const override;
    QSize NaturalSize() const override;
    void SetDisplay(QWidget* widget) override;
    QWidget* Display() const override;
    int FramesShown() const override;
    QImage LastFrame() const override;

    // Bound of the wait for a file to become ready (default 8000 ms).
    void SetOpenLimit(int ms);
    // The output volume as the audio backend holds it (tests).
    double OutputVolume() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

}  // namespace eb
