/*
 * Picks a folder that belongs to this user alone, taking the environment's choice if it passes the
 * check and making one under the temporary folder otherwise. Both routes rest on the same test of
 * what is on disk.
 */
#include "platform/runtime_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace eb {

namespace {

// A folder of this user, not a link, that only this user can enter.
bool IsPrivateFolder(const QByteArray& path, QString* why) {
    struct stat st {};
    // lstat looks at the link itself, so a link to a good folder fails the next test.
    if (lstat(path.constData(), &st) != 0) {
        if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (why) *why = QStringLiteral("not a folder");
        return false;
    }
    if (st.st_uid != geteuid()) {
        if (why) *why = QStringLiteral("owned by another user");
        return false;
    }
    // One group or other bit is enough to refuse: 0750 leaves 050, while 0700 leaves 0.
    if ((st.st_mode & 077) != 0) {
        if (why) *why = QStringLiteral("open to other users");
        return false;
    }
    return true;
}

}  // namespace

QString PrivateRuntimeFolder(QString* error) {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && IsPrivateFolder(xdg, nullptr)) return QFile::decodeName(xdg);
    return PrivateTempFolder(error);
}

QString PrivateTempFolder(QString* error) {
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("ebook-shell-%1").arg(geteuid()));
    const QByteArray path = QFile::encodeName(own);
    // EEXIST is accepted because an earlier run may have made the folder; whatever holds the name
    // is then checked below.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = QStringLiteral("%1: %2").arg(own, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    QString why;
    if (!IsPrivateFolder(path, &why)) {
        if (error) *error = QStringLiteral("%1: %2").arg(own, why);
        return {};
    }
    return own;
}

}  // namespace eb
