#pragma once
// The sound and video backends live in a module of their own (ebook-shell-multimedia.so) that
// the program loads the first time a sound or a clip is played: Qt Multimedia and the sound
// server's client libraries are then no part of every start. QtMediaDevice and QtSoundPlayer
// hand their work to what the module makes; without the module they play nothing.
#include "platform/media_device.h"
#include "platform/sound.h"

namespace eb {

// A media device as the module makes it: the device and the knobs the Qt device shows.
class ModuleMediaDevice : public MediaDevice {
public:
    virtual void SetOpenLimit(int ms) = 0;
    virtual double OutputVolume() const = 0;
};

class ModuleSoundPlayer : public SoundPlayer {
public:
    virtual bool IsPlaying() const = 0;
    virtual bool LastReachedEnd() const = 0;
    virtual void SetSyncLimit(int ms) = 0;
    virtual SoundRoute LastRoute() const = 0;
};

// What the program gives the module.
struct MultimediaHost {
    // Called before the media framework is first made (see QuietMediaFrameworkOutput).
    void (*beforeMediaFramework)();
};

// Raised whenever the shape of what crosses between the program and the module changes: a
// module of another build is refused instead of being called wrongly.
inline constexpr int kMultimediaModuleVersion = 1;

struct MultimediaModuleApi {
    int version;
    ModuleMediaDevice* (*makeDevice)();
    ModuleSoundPlayer* (*makeSound)();
};

// The module's one entry point: takes the host (kept for the module's lifetime).
using MultimediaModuleEntry = const MultimediaModuleApi* (*)(const MultimediaHost* host);
inline constexpr const char* kMultimediaModuleEntry = "eb_multimedia_module";

// The module, loaded at the first call (and never unloaded); null when it cannot be found or
// loaded — the reason goes to the "eb.media" debug category.
const MultimediaModuleApi* MultimediaModule();

}  // namespace eb
