#pragma once
// Inside the multimedia module: the makers of its backends and what the program gave it.
#include "platform/multimedia_module.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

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
// Clips keep being given by name: their demuxers read the file where they like, which the opened
// file's stream does not offer (a clip given so showed no picture).
inline bool IsClipFile(const QFileInfo& info) {
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).name().startsWith(QLatin1String("video/"));
}

inline std::unique_ptr<QFile> OpenMediaSource(const QFileInfo& info) {
    auto f = std::make_unique<QFile>(info.absoluteFilePath());
    if (!f->open(QIODevice::ReadOnly)) return nullptr;
    return f;
}

}  // namespace eb
