// The media parts of the main window: codecs at start-up, the background music, the media
// player with its clip areas, and the player started by the start routine.
#include <QObject>
#include <memory>

#include "media/BackgroundMusic.h"
#include "media/Codecs.h"
#include "media/Sound.h"
#include "platform/media_device.h"
#include "shell/MainForm.h"

namespace eb {

namespace {

// Holds the window's media parts; a child of the window, so they go with it after its
// destruction steps have stopped the music.
class TMediaParts final : public QObject {
public:
    explicit TMediaParts(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("mediaParts")); }
    std::unique_ptr<ICodecInstaller> codecs;
};

TMediaParts& Parts(TMainForm& form, const std::string& programFolder) {
    auto* p = form.findChild<TMediaParts*>(QStringLiteral("mediaParts"), Qt::FindDirectChildrenOnly);
    if (!p) {
        p = new TMediaParts(&form);
        p->codecs = MakeSystemCodecInstaller(programFolder);
    }
    return *p;
}

std::unique_ptr<MediaDevice> NewDevice(const RShellServices& s) {
    if (s.mediaDevice)
        if (auto d = s.mediaDevice()) return d;
    return std::make_unique<QtMediaDevice>();
}

}  // namespace

void TMainForm::InstallCodecs() {
    try {
        InstallStartupCodecs(*Parts(*this, folders_.exeFolder).codecs, catalogue_.header.codec, options_.clip);
    } catch (...) {
        // nothing is reported
    }
}

void TMainForm::CreateMusicPlayer() {
    if (findChild<TBackgroundMusic*>()) return;
    RMusicHost host;
    host.settings = settings_.get();
    host.setBackgroundSound = [this](bool on) { options_.bgSound = on; };
    new TBackgroundMusic(NewDevice(services_), catalogue_.header.bgsounddef, std::move(host),
                         &Parts(*this, folders_.exeFolder));
}

void TMainForm::CreateClipAreas() {
    TMediaParts& parts = Parts(*this, folders_.exeFolder);
    if (parts.findChild<TSound*>()) return;
    RSoundHost host;
    host.window = this;
    host.currentScreen = [this] { return currentScreen_; };
    host.backgroundSound = [this] { return options_.bgSound; };
    host.setBackgroundSound = [this](bool on) { options_.bgSound = on; };
    host.pointerLeft = [this] { FormMouseMove(-1, -1); };
    host.codecs = parts.codecs.get();
    // The help and thesaurus windows have one empty clip record.
    const std::vector<RClip> clips = runMode_ == TRunMode::Main ? catalogue_.clips : std::vector<RClip>{RClip{}};
    new TSound(NewDevice(services_), std::move(host), clips, &parts);
}

void TMainForm::StartMusicPlayer() {
    if (IClipPlayer* p = Owners().clipPlayer) p->PlayMedia(std::string(), std::string(), TPlayKind::Player);
}

}  // namespace eb
