#pragma once
// The operating-system services the main window works through. The program hands it the Qt
// implementations; tests hand it fakes or the same implementations on temporary folders.
#include <QString>
#include <functional>
#include <memory>

namespace eb {

class SettingsStore;
class InstanceBus;
class SoundPlayer;
class FontService;
class SystemShell;
class MediaDevice;

struct RShellServices {
    // Settings of a book title (organisation "Quillstone", application = title).
    std::function<std::unique_ptr<SettingsStore>(const QString& title)> settings;
    InstanceBus* bus = nullptr;  // copies of the program; none: nothing else is found
    QString lockFolder;          // where single-instance locks live; empty: the runtime folder
    SoundPlayer* sound = nullptr;
    FontService* fonts = nullptr;
    SystemShell* shell = nullptr;
    // Makes the media devices of the players; none: the Qt Multimedia device.
    std::function<std::unique_ptr<MediaDevice>()> mediaDevice;
};

}  // namespace eb
