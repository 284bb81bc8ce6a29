/*
 * Runs a headless Wayland compositor as a child process and finds pictures in what it shows. Start
 * launches weston, waits for its socket and only then points this process's environment at it, so
 * it has to run before Qt connects to a display. Screenshot runs a client program that inherits
 * that environment. ShotShowing repeats shot and search until FindPicture matches, and WindowIn
 * applies the same search to window corners. StillShot and ShotShowing process Qt events between
 * shots, because the windows under test paint from this process's own event loop.
 */
#include "weston.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace eb::test {

// Gives weston about two seconds (100 waits of 20 ms) to end on SIGTERM. Once the loop has reaped
// it, the next waitpid returns -1 rather than 0, so SIGKILL goes only to a child still running.
// The folder is removed last, since the running compositor keeps its socket and log there.
Weston::~Weston() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(20000);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    if (!runtime_.isEmpty()) QDir(runtime_).removeRecursively();
}

bool Weston::Start(QString* why) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (exe.isEmpty()) {
        *why = QStringLiteral("weston is not installed (scripts/setup installs it)");
        return false;
    }
    // mkdtemp replaces the XXXXXX in place, so tmpl holds the real path from here on.
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/eb-weston-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        *why = QStringLiteral("no runtime folder for weston");
        return false;
    }
    runtime_ = QString::fromLocal8Bit(tmpl);
    chmod(tmpl.constData(), 0700);
    socket_ = QStringLiteral("eb-test-%1").arg(getpid());
    const QByteArray log = (runtime_ + QStringLiteral("/weston.log")).toLocal8Bit();
    const QByteArray socketArg = "--socket=" + socket_.toLocal8Bit();
    const QByteArray exeBytes = exe.toLocal8Bit();
    pid_ = fork();
    if (pid_ < 0) {
        *why = QStringLiteral("fork failed");
        return false;
    }
    if (pid_ == 0) {
        // The setting survives exec but is tied to the thread that forked: Start belongs on a
        // thread that lives as long as the compositor is needed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that crashes leaves no compositor behind
        setenv("XDG_RUNTIME_DIR", tmpl.constData(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        const int fd = open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execl(exeBytes.constData(), "weston", "--backend=headless-backend.so", "--use-pixman", socketArg.constData(),
              "--debug", "--width=1024", "--height=768", "--idle-time=0", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, whose wait loop then sees the child end.
        _exit(127);
    }
    const QString socketPath = runtime_ + QLatin1Char('/') + socket_;
    // Up to ten seconds for the socket (a loaded machine); a compositor that exits ends the wait.
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped and its number may be reused, so the destructor must not signal
            // it.
            pid_ = -1;
            QFile f(QString::fromLocal8Bit(log));
            f.open(QIODevice::ReadOnly);
            *why = QStringLiteral("weston could not start: ") + QString::fromLocal8Bit(f.readAll().right(400));
            return false;
        }
        if (QFile::exists(socketPath)) {
            qputenv("XDG_RUNTIME_DIR", tmpl);
            qputenv("WAYLAND_DISPLAY", socket_.toLocal8Bit());
            qunsetenv("DISPLAY");
            return true;
        }
        usleep(20000);
    }
    *why = QStringLiteral("weston did not open its socket");
    // pid_ stays set here, so the destructor still stops the compositor.
    return false;
}

QImage Weston::Screenshot() const {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("weston-screenshooter"));
    if (exe.isEmpty() || pid_ <= 0) return QImage();
    // A fresh folder for each call, so the only picture in it is this one; it is deleted on
    // return, after the image has been loaded.
    QTemporaryDir dir;
    QProcess p;
    p.setWorkingDirectory(dir.path());  // it writes wayland-screenshot-<time>.png where it runs
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(exe, {});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return QImage();
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (shots.isEmpty()) return QImage();
    return QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
}

QImage Weston::StillShot() const {
    QImage last;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QApplication::processEvents();
        const QImage shot = Screenshot();
        // A failed shot is null and breaks the pair, so two failures in a row never count as a
        // still screen.
        if (!shot.isNull() && shot == last) return shot;
        last = shot;
        QTest::qWait(50);
    }
    return QImage();
}

// Tries positions row by row from the top left and returns the first match, so a picture that
// occurs twice is reported at its upper place. The mask is in the picture's own coordinates.
QPoint FindPicture(const QImage& shotIn, const QImage& pictureIn, const QRegion& mask, int tol) {
    const QImage shot = shotIn.convertToFormat(QImage::Format_RGB32);
    const QImage picture = pictureIn.convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || picture.isNull() || picture.width() > shot.width() || picture.height() > shot.height())
        return {-1, -1};
    auto near = [tol](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
               std::abs(qBlue(a) - qBlue(b)) <= tol;
    };
    auto inside = [&](int x, int y) { return mask.isEmpty() || mask.contains(QPoint(x, y)); };
    // A few pixels first, then every one.
    std::vector<QPoint> probes;
    // A 5 by 5 grid at sixths of the size: a 60x30 picture is probed at x 10 to 50 and y 5 to 25.
    // Most wrong positions fail here without a full comparison.
    for (int j = 1; j <= 5; ++j)
        for (int i = 1; i <= 5; ++i) {
            const QPoint p(picture.width() * i / 6, picture.height() * j / 6);
            if (inside(p.x(), p.y())) probes.push_back(p);
        }
    for (int y = 0; y + picture.height() <= shot.height(); ++y)
        for (int x = 0; x + picture.width() <= shot.width(); ++x) {
            bool ok = true;
            for (const QPoint& p : probes)
                if (!near(shot.pixel(x + p.x(), y + p.y()), picture.pixel(p))) {
                    ok = false;
                    break;
                }
            if (!ok) continue;
            for (int v = 0; ok && v < picture.height(); ++v) {
                // Reading scan lines as QRgb relies on the RGB32 conversion above. Adding x makes
                // s[u] and q[u] the same column of the picture.
                const QRgb* s = reinterpret_cast<const QRgb*>(shot.constScanLine(y + v)) + x;
                const QRgb* q = reinterpret_cast<const QRgb*>(picture.constScanLine(v));
                for (int u = 0; u < picture.width(); ++u)
                    if (inside(u, v) && !near(s[u], q[u])) {
                        ok = false;
                        break;
                    }
            }
            if (ok) return {x, y};
        }
    return {-1, -1};
}

QImage ShotShowing(const QImage& picture, const QRegion& mask, QPoint* at) {
    return ShotShowing([&picture] { return picture; }, mask, at);
}

// After the last try the latest shot is still returned, with *at at (-1, -1), so callers must
// check *at and not the image.
QImage ShotShowing(const std::function<QImage()>& picture, const QRegion& mask, QPoint* at) {
    QImage shot;
    *at = {-1, -1};
    if (!TheWeston()) return shot;
    for (int attempt = 0; attempt < 60; ++attempt) {
        QApplication::processEvents();
        const QImage wanted = picture();
        shot = TheWeston()->Screenshot();
        *at = FindPicture(shot, wanted, mask);
        if (at->x() >= 0) return shot;
        QTest::qWait(50);
    }
    return shot;
}

// Subtracting the corner turns a patch's place into the window's: the bottom right patch of a
// 720x540 window starts at (680, 500), so finding it at (780, 550) gives (100, 50). The patch must
// look unlike the rest of the screen, as the first match wins.
QPoint WindowIn(const QImage& shot, QWidget& window) {
    const QImage face = window.grab().toImage();
    const QSize patch(40, 40);
    const QPoint corners[] = {{0, 0},
                              {face.width() - patch.width(), 0},
                              {0, face.height() - patch.height()},
                              {face.width() - patch.width(), face.height() - patch.height()}};
    for (const QPoint& c : corners) {
        const QPoint p = FindPicture(shot, face.copy(QRect(c, patch)));
        if (p.x() >= 0) return p - c;
    }
    return {-1, -1};
}

void KeepShot(const QImage& shot, const QString& name) {
    const QString dir = qEnvironmentVariable("EB_WAYLAND_SHOTS");
    // A null shot is skipped, so callers may pass on a failed result unchecked.
    if (dir.isEmpty() || shot.isNull()) return;
    QDir().mkpath(dir);
    shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace eb::test
