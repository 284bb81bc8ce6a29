#pragma once
// What the program and the multimedia module both tell of a media file before playing it.
#include <QString>

namespace eb {

// 0 when the file can be handed to a player, else the device error for it (not found, not a
// file or empty, unreadable, no application to play it in).
int CheckMediaFile(const QString& nativeFile);

}  // namespace eb
