/*
 * Judges a media file from its name and file information alone, without creating a player, and
 * answers in the same error numbers the device uses.
 */
#include "platform/media_files.h"
#include "platform/media_device.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace eb {

bool LooksLikeVideo(const QString& file) {
    static const char* const kVideo[] = {"avi", "mpg", "mpeg", "mpe", "m1v", "m2v", "mpv", "dat", "vbs", "mov",
                                         "mp4", "m4v", "wmv", "asf", "mkv", "webm", "ogv", "flv", "3gp"};
    // Lower-cased, so "A.AVI" matches "avi".
    const QString ext = QFileInfo(file).suffix().toLower();
    for (const char* e : kVideo)
        if (ext == QLatin1String(e)) return true;
    return false;
}

int CheckMediaFile(const QString& nativeFile) {
    const QFileInfo info(nativeFile);
    if (nativeFile.isEmpty() || !info.exists()) return kMediaErrFileNotFound;
    // Comes after the existence test, so a folder or a zero-byte file counts as invalid, not
    // missing.
    if (!info.isFile() || info.size() == 0) return kMediaErrInvalidFile;
    if (!info.isReadable()) return kMediaErrFileRead;
    if (!QCoreApplication::instance()) return kMediaErrNoDriver;
    return 0;
}

}  // namespace eb
