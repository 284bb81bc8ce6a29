/*
 * Drives one media device for the book's players. Setters leave one-shot options that a later
 * request consumes; the request then calls the device, and a nonzero result goes through Check,
 * which keeps it in error_ and throws. The end of a play comes from the device's own callback,
 * while the other notifying requests post theirs through the event loop, and both arrive at
 * OnNotify by way of DeviceNotify. Open has to succeed before the requests that call RequireOpen.
 */
#include "media/MPlayer.h"

#include <QTimer>

#include <filesystem>

#include "platform/content_file.h"
#include "store/bookpath.h"
#include "store/container.h"

namespace eb {

std::string MediaErrorText(int code) {
    switch (code) {
        case 0: return "The specified command was carried out.";
        case kMediaErrNotOpen: return "No MCI device open";
        case kMediaErrNoDriver: return "The specified device cannot be loaded: no decoder for this file.";
        case kMediaErrUnsupported: return "The driver cannot recognize the specified command.";
        case kMediaErrFileNotFound: return "Cannot find the specified file. Make sure the path and filename are correct.";
        case kMediaErrInvalidFile: return "The specified file cannot be played on the specified MCI device.";
        case kMediaErrFileRead: return "There was a problem reading the specified file.";
        default: return "Unknown error code";
    }
}

TMPlayer::TMPlayer(std::unique_ptr<MediaDevice> device, QObject* parent) : QObject(parent), device_(std::move(device)) {
    device_->OnNotify = [this](TMediaNotify n) { DeviceNotify(n); };
}

TMPlayer::~TMPlayer() {
    // The callback captures this, so it is detached before Close; a report sent while closing
    // would otherwise reach a half-destroyed player.
    device_->OnNotify = nullptr;
    device_->Close();
}

void TMPlayer::DeviceNotify(TMediaNotify n) {
    // Stored before the handler runs, because the handler gets only the player and reads the
    // outcome from NotifyValue().
    notifyValue_ = n;
    if (!OnNotify) return;
    try {
        OnNotify(*this);
    } catch (...) {
        // a notification handler raises nothing to the event loop
    }
}

void TMPlayer::PostOwnCompletion() {
    // The zero timer delivers the report after the request has returned, so a handler never runs
    // inside the call that caused it. Having this as context drops the report if the player is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { DeviceNotify(TMediaNotify::kSuccessful); });
}

bool TMPlayer::TakeCommonNotify() {
    // Without a SetNotify(true) beforehand the answer is false, the opposite of the default in
    // Play. A pending from or to is left alone.
    const bool n = notifyUse_ && notify_;
    notifyUse_ = false;
    waitUse_ = false;
    return n;
}

void TMPlayer::Check(int result) {
    // Kept before throwing, so Error() and ErrorMessage() still describe the failure after the
    // exception is caught; a zero result clears an older error.
    error_ = result;
    if (result) throw EMCIDeviceError(MediaErrorText(result), result);
}

void TMPlayer::RequireOpen() const {
    if (!device_->IsOpen()) throw EMCIDeviceError(MediaErrorText(kMediaErrNotOpen), 0);
}

void TMPlayer::Open() {
    const bool notify = TakeCommonNotify();
    if (device_->IsOpen()) device_->Close();
    // Released only after the device has closed, since the device may still be reading the
    // unpacked file.
    packed_.reset();
    QString native;
    std::error_code ec;
    if (auto p = bookpath::ToNative(FileName); p && std::filesystem::is_regular_file(*p, ec)) {
        native = QString::fromStdString(p->string());
    } else if (FindContainerEntry(FileName) >= 0) {
        // The framework opens files by name only: a packed file is written out for it.
        packed_ = TContentFile::Unpack(FileName);
        // This code is nonzero, so Check throws and the dereference below is not reached with a
        // null pointer.
        if (!packed_) Check(kMediaErrFileRead);
        native = packed_->NativePath();
    } else if (p) {
        // Neither on disk nor in the container: the path is still handed over, so the error comes
        // from the device itself.
        native = QString::fromStdString(p->string());
    }
    Check(native.isEmpty() ? kMediaErrFileNotFound : device_->Open(native));
    frames_ = device_->Length() / 10;
    if (notify) PostOwnCompletion();
}

void TMPlayer::Close() {
    const bool notify = TakeCommonNotify();
    // The options are already consumed here, but error_ stays and no completion is posted.
    if (!device_->IsOpen()) return;
    device_->Close();
    packed_.reset();
    error_ = 0;
    if (notify) PostOwnCompletion();
}

void TMPlayer::Play() {
    RequireOpen();
    // Play notifies unless SetNotify(false) came before it.
    const bool notify = !(notifyUse_ && !notify_);
    notifyUse_ = waitUse_ = false;
    const qint64 from = fromUse_ ? from_ : -1;
    const qint64 to = toUse_ ? to_ : -1;
    // Worked out before the flags are cleared below; they are cleared ahead of the device call, so
    // a play that fails uses them up too.
    const bool plain = !fromUse_ && !toUse_;
    fromUse_ = toUse_ = false;
    if (AutoRewind && plain && device_->Length() > 0 && device_->Position() >= device_->Length()) device_->Seek(0);
    Check(device_->Play(from, to, notify));
}

void TMPlayer::Stop() {
    RequireOpen();
    const bool notify = TakeCommonNotify();
    Check(device_->Stop());
    if (notify) PostOwnCompletion();
}

void TMPlayer::PauseOnly() {
    RequireOpen();
    const bool notify = TakeCommonNotify();
    Check(device_->Pause());
    if (notify) PostOwnCompletion();
}

void TMPlayer::Resume() {
    RequireOpen();
    const bool notify = !(notifyUse_ && !notify_);
    // The options stay pending until the device has resumed, because the fallback to Play needs to
    // read them.
    const int r = device_->Resume(notify);
    error_ = r;
    if (r) {
        Play();  // consumes the one-shots itself
        return;
    }
    notifyUse_ = waitUse_ = fromUse_ = toUse_ = false;
}

void TMPlayer::Pause() {
    RequireOpen();
    const TMediaMode m = Mode();
    if (m == TMediaMode::kPlaying)
        PauseOnly();
    else if (m == TMediaMode::kPaused)
        Resume();
}

void TMPlayer::Seek(qint64 to) {
    RequireOpen();
    const bool notify = TakeCommonNotify();
    Check(device_->Seek(to));
    if (notify) PostOwnCompletion();
}

void TMPlayer::Rewind() {
    RequireOpen();
    // Unlike Seek, this neither consumes the pending options nor posts a completion.
    Check(device_->Seek(0));
}

void TMPlayer::SetTimeFormat(int format) {
    // The format is kept, nothing is sent: the device counts in milliseconds, and a request that
    // reported its own completion would be taken for the end of the play it interrupts.
    timeFormat_ = format;
}

void TMPlayer::SetNotify(bool on) {
    notifyUse_ = true;
    notify_ = on;
}
void TMPlayer::SetWait(bool on) {
    waitUse_ = true;
    wait_ = on;
}
void TMPlayer::SetFrom(qint64 ms) {
    fromUse_ = true;
    from_ = ms;
}
void TMPlayer::SetTo(qint64 ms) {
    toUse_ = true;
    to_ = ms;
}

qint64 TMPlayer::Length() {
    RequireOpen();
    return device_->Length();
}
qint64 TMPlayer::Position() const { return device_->Position(); }
TMediaMode TMPlayer::Mode() const { return device_->Mode(); }
bool TMPlayer::IsOpen() const { return device_->IsOpen(); }
bool TMPlayer::HasVideo() const { return device_->HasVideo(); }
QSize TMPlayer::NaturalSize() const { return device_->NaturalSize(); }
void TMPlayer::SetDisplay(QWidget* widget) { device_->SetDisplay(widget); }
QWidget* TMPlayer::Display() const { return device_->Display(); }

}  // namespace eb
