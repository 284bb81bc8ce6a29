#include "platform/runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Made with mode 0700 when missing, then checked: an existing folder of another user, a link or
// a file in its place is refused, never reused.
bool MakePrivateFolder(const QString& folder, QString* error) {
    const QByteArray path = QFile::encodeName(folder);
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QString why;
    if (!IsPrivateFolder(path, &why)) {
        if (error) *error = QStringLiteral("%1: %2").arg(folder, why);
        return false;
    }
    return true;
}

QString HomeFolder() {
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/')) return QFile::decodeName(home);
    std::vector<char> buffer(16384);
    passwd pw {};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return {};
}

// <the user's cache folder>/ebook-shell/<kind>-<host>: below the home folder, where no other user
// can make a name first. The host keeps machines that share a home folder apart (a lock or an
// endpoint of one means nothing on another); its checksum keeps endpoint paths short.
QString PrivateCacheFolder(const char* kind, QString* error) {
    QString cache = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
    if (!cache.startsWith(u'/')) {
        const QString home = HomeFolder();
        if (home.isEmpty()) {
            if (error) *error = QStringLiteral("no home folder");
            return {};
        }
        cache = QDir(home).filePath(QStringLiteral(".cache"));
    }
    cache = QDir::cleanPath(cache);
    // The cache folder itself may be missing in a fresh home; it is the user's, made as private.
    if (!QFileInfo::exists(cache)) {
        QDir().mkpath(QFileInfo(cache).path());
        if (mkdir(QFile::encodeName(cache).constData(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = QStringLiteral("%1: %2").arg(cache, QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
    }
    const QString own = QDir(cache).filePath(QStringLiteral("ebook-shell"));
    if (!MakePrivateFolder(own, error)) return {};
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QString folder =
        QDir(own).filePath(QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(qChecksum(host), 4, 16, QLatin1Char('0')));
    if (!MakePrivateFolder(folder, error)) return {};
    return folder;
}

}  // namespace

QString PrivateRuntimeFolder(QString* error) {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && IsPrivateFolder(xdg, nullptr)) return QFile::decodeName(xdg);
    return PrivateCacheFolder("run", error);
}

QString PrivateTempFolder(QString* error) {
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("ebook-shell-%1").arg(geteuid()));
    QString refused;
    if (MakePrivateFolder(own, &refused)) return own;
    // Another user made that name first: the home folder serves (slower storage, but ours).
    QString cacheError;
    const QString cached = PrivateCacheFolder("tmp", &cacheError);
    if (!cached.isEmpty()) return cached;
    if (error) *error = refused + QStringLiteral("; ") + cacheError;
    return {};
}

}  // namespace eb
