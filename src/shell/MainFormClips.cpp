// The start clip before the book opens, and the 3D clip of the first screen.
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "media/AviPlayer.h"
#include "media/Codecs.h"
#include "media/StartClip.h"
#include "platform/media_device.h"
#include "shell/MainForm.h"

namespace eb {

namespace {

// Connects the main window to its clips. Both kinds of clip get their device from ClipDevice,
// which falls back to Qt's when the services supply none. StartStartClip hands the rest of
// start-up to the clip's finished callback, while Install3DClip only stores a factory that builds
// a player when called. The callbacks hold the window through a QPointer, which turns null once
// the window is destroyed.
std::unique_ptr<MediaDevice> ClipDevice(const RShellServices& s) {
    if (s.mediaDevice)
        if (auto d = s.mediaDevice()) return d;
    return std::make_unique<QtMediaDevice>();
}

}  // namespace

// On true, FormCreate returns without calling StartRoutine, so the window's opening then depends
// on the finished callback.
bool TMainForm::StartStartClip() {
    RStartClipHost host;
    host.programFolder = folders_.exeFolder;
    host.clip = catalogue_.header.rolic;
    const std::string& bg = catalogue_.header.background;
    // An empty name or "no" gives false; any other background name gives true.
    host.fullScreen = !bg.empty() && bg != "no";
    if (QScreen* s = QGuiApplication::primaryScreen()) host.screen = s->geometry().size();
    host.codecs = MakeSystemCodecInstaller(folders_.exeFolder);
    QPointer<TMainForm> self(this);
    host.finished = [self] {
        if (self) self->StartRoutine();
    };
    new TStartClip(ClipDevice(services_), std::move(host), this);
    return true;
}

void TMainForm::Install3DClip() {
    if (runMode_ != TRunMode::Main) return;
    QPointer<TMainForm> self(this);
    Owners().create3DClip = [self](QWidget& window, const QRect& rect, const std::string& file) -> IClip3D* {
        // The callbacks below read this window's background and screen, so a request for another
        // window gets null.
        if (!self || &window != self.data()) return nullptr;
        RClip3DHost host;
        host.window = self.data();
        host.background = [self]() -> QImage* { return self ? &self->background_ : nullptr; };
        host.currentScreen = [self] { return self ? self->currentScreen_ : 0; };
        host.repaint = [self](const QRect& r) {
            if (self) self->RepaintRect(r);
        };
        auto* clip = new TMyAviPlayer(ClipDevice(self->services_), std::move(host), self.data());
        try {
            clip->SetUpClip(rect, file);
        } catch (...) {
            // A clip that does not open stays dark; "2d" and the clicks still work on it.
        }
        return clip;
    };
}

void TMainForm::ReleaseClips() {
    delete clipTimer_;
    // FormClose and the last closing tick both call this, and FormDestroy tests the pointer; null
    // keeps a repeated delete harmless.
    clipTimer_ = nullptr;
    if (IClip3D* clip = Owners().clip3d) clip->ReleaseClip();
}

}  // namespace eb
