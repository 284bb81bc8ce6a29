// The Qt media device as the program holds it: a stand-in that loads the multimedia module with
// the first file opened and hands everything to the device the module makes. Until then (and
// for good when the module is missing) it answers as a device with nothing open.
#include "platform/media_device.h"
#include "platform/media_files.h"
#include "platform/multimedia_module.h"
#include "platform/nested_loop.h"

#include <QPointer>
#include <QWidget>

namespace eb {

struct QtMediaDevice::Impl {
    std::unique_ptr<ModuleMediaDevice> backend;
    bool tried = false;
    // Kept until the backend exists, then given to it.
    double volume = 1.0;
    QPointer<QWidget> display;
    int openLimitMs = 8000;

    ModuleMediaDevice* Backend(QtMediaDevice* self) {
        if (backend || tried) return backend.get();
        tried = true;
        const MultimediaModuleApi* api = MultimediaModule();
        if (!api) return nullptr;
        backend.reset(api->makeDevice());
        backend->OnNotify = [self](TMediaNotify n) {
            if (self->OnNotify) self->OnNotify(n);
        };
        backend->SetOpenLimit(openLimitMs);
        backend->SetVolume(volume);
        backend->SetDisplay(display);
        return backend.get();
    }
};

QtMediaDevice::QtMediaDevice() : d_(std::make_unique<Impl>()) {}

QtMediaDevice::~QtMediaDevice() = default;

void QtMediaDevice::SetOpenLimit(int ms) {
    d_->openLimitMs = ms;
    if (d_->backend) d_->backend->SetOpenLimit(ms);
}

int QtMediaDevice::Open(const QString& nativeFile) {
    Close();
    if (const int err = CheckMediaFile(nativeFile)) return err;
    // Without the module no file can be decoded.
    ModuleMediaDevice* b = d_->Backend(this);
    // The module waits in an event loop of its own until the file is opened.
    return b ? RunNestedLoop([&] { return b->Open(nativeFile); }) : kMediaErrNoDriver;
}

void QtMediaDevice::Close() {
    if (d_->backend) d_->backend->Close();
}

bool QtMediaDevice::IsOpen() const { return d_->backend && d_->backend->IsOpen(); }

int QtMediaDevice::Play(qint64 from, qint64 to, bool notify) {
    return d_->backend ? d_->backend->Play(from, to, notify) : kMediaErrNotOpen;
}

int QtMediaDevice::Pause() { return d_->backend ? d_->backend->Pause() : kMediaErrNotOpen; }

int QtMediaDevice::Resume(bool notify) { return d_->backend ? d_->backend->Resume(notify) : kMediaErrNotOpen; }

int QtMediaDevice::Stop() { return d_->backend ? d_->backend->Stop() : kMediaErrNotOpen; }

int QtMediaDevice::Seek(qint64 to) { return d_->backend ? d_->backend->Seek(to) : kMediaErrNotOpen; }

qint64 QtMediaDevice::Position() const { return d_->backend ? d_->backend->Position() : 0; }

qint64 QtMediaDevice::Length() const { return d_->backend ? d_->backend->Length() : 0; }

TMediaMode QtMediaDevice::Mode() const { return d_->backend ? d_->backend->Mode() : TMediaMode::kNotReady; }

void QtMediaDevice::SetVolume(double volume) {
    d_->volume = qBound(0.0, volume, 1.0);
    if (d_->backend) d_->backend->SetVolume(d_->volume);
}

double QtMediaDevice::Volume() const { return d_->volume; }

double QtMediaDevice::OutputVolume() const { return d_->backend ? d_->backend->OutputVolume() : d_->volume; }

bool QtMediaDevice::HasVideo() const { return d_->backend && d_->backend->HasVideo(); }

QSize QtMediaDevice::NaturalSize() const { return d_->backend ? d_->backend->NaturalSize() : QSize(); }

void QtMediaDevice::SetDisplay(QWidget* widget) {
    d_->display = widget;
    if (d_->backend) d_->backend->SetDisplay(widget);
}

QWidget* QtMediaDevice::Display() const { return d_->display; }

int QtMediaDevice::FramesShown() const { return d_->backend ? d_->backend->FramesShown() : 0; }

QImage QtMediaDevice::LastFrame() const { return d_->backend ? d_->backend->LastFrame() : QImage(); }

}  // namespace eb
