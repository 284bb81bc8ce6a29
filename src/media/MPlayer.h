#pragma once
// TMPlayer: one media device driven the way the book shell's players drive it. The file name is
// a book path (Windows form, Windows-1251); requests take one-shot options (wait, notify, from,
// to) that the next request consumes; the device's report of how a notifying request ended
// arrives through OnNotify, with NotifyValue() telling which.
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/content_file.h"
#include "platform/media_device.h"

class QWidget;

namespace eb {

// A failed device request; Code() is the device error number (0: no device open).
class EMCIDeviceError : public std::runtime_error {
public:
    EMCIDeviceError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// The text of a device error number ("Unknown error code" for numbers without one).
std::string MediaErrorText(int code);

class TMPlayer : public QObject {
    Q_OBJECT
public:
    explicit TMPlayer(std::unique_ptr<MediaDevice> device, QObject* parent = nullptr);
    ~TMPlayer() override;  // closes the device

    std::string FileName;
    // Play rewinds first when the position is at the end and no from/to is set.
    bool AutoRewind = false;
    std::function<void(TMPlayer& sender)> OnNotify;

    // Closes first when open; raises EMCIDeviceError with the error text when the file does not open.
    void Open();
    void Close();
    // Requests below raise EMCIDeviceError("No MCI device open") when nothing is open.
    void Play();
    void Stop();
    void PauseOnly();
    void Resume();
    // Playing: pause; paused: resume; otherwise nothing.
    void Pause();
    void Seek(qint64 to);
    void Rewind();
    // 0 = milliseconds (the only format these devices keep).
    void SetTimeFormat(int format);

    // One-shot options of the next request.
    void SetNotify(bool on);
    void SetWait(bool on);
    void SetFrom(qint64 ms);
    void SetTo(qint64 ms);

    qint64 Length();
    qint64 Position() const;
    TMediaMode Mode() const;
    bool IsOpen() const;
    bool HasVideo() const;
    QSize NaturalSize() const;
    // Device length div 10, read at open.
    qint64 Frames() const { return frames_; }
    int Error() const { return error_; }
    std::string ErrorMessage() const { return MediaErrorText(error_); }
    TMediaNotify NotifyValue() const { return notifyValue_; }

    // The window video is drawn in; none: no picture.
    void SetDisplay(QWidget* widget);
    QWidget* Display() const;

    MediaDevice& Device() { return *device_; }
    const MediaDevice& Device() const { return *device_; }

private:
    void RequireOpen() const;
    // The flags of a request other than play/resume: true when it must report its own end.
    bool TakeCommonNotify();
    void Check(int result);
    void DeviceNotify(TMediaNotify n);
    void PostOwnCompletion();

    std::unique_ptr<MediaDevice> device_;
    std::unique_ptr<TContentFile> packed_;  // the open file when it came out of the container
    int error_ = 0;
    TMediaNotify notifyValue_ = TMediaNotify::kSuccessful;
    bool notifyUse_ = false, notify_ = false;
    bool waitUse_ = false, wait_ = false;
    bool fromUse_ = false, toUse_ = false;
    qint64 from_ = 0, to_ = 0;
    qint64 frames_ = 0;
    int timeFormat_ = 0;
};

}  // namespace eb
