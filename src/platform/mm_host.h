#pragma once
// Inside the multimedia module: the makers of its backends and what the program gave it.
#include "platform/multimedia_module.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace eb {

ModuleMediaDevice* MakeModuleMediaDevice();
ModuleSoundPlayer* MakeModuleSoundPlayer();

// The program's hook, run before the media framework is first made.
void BeforeMediaFramework();

// A file for the media framework, opened for reading; null when it cannot be. The player is given
// the open file, not its name: given a name, the framework's decoder thread links the outputs
// while the thread that set the source seeks the same pipeline, and the two can lock each other
// for good (seen under load). Read from the opened file, the data reaches the decoder only from
// the event loop, after the source is set.
inline std::unique_ptr<QFile> OpenMediaSource(const QFileInfo& info) {
    auto f = std::make_unique<QFile>(info.absoluteFilePath());
    if (!f->open(QIODevice::ReadOnly)) return nullptr;
    return f;
}

}  // namespace eb
