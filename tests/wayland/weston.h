#pragma once
// A private weston for the tests: headless, pixman renderer, debug protocols on (for the
// screenshooter), its own runtime folder and socket, stopped with the object.
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <functional>
#include <sys/types.h>

class QWidget;

namespace eb::test {

class Weston {
public:
    Weston() = default;
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // Starts the compositor and points WAYLAND_DISPLAY and XDG_RUNTIME_DIR at it; false with the
    // reason where weston is missing or does not come up.
    bool Start(QString* why);
    // The whole output as the compositor shows it (weston-screenshooter); null when that fails.
    QImage Screenshot() const;
    // A screenshot once the screen stands still (two in a row alike: weston animates windows
    // that come and go); null if it never does.
    QImage StillShot() const;

private:
    pid_t pid_ = -1;
    QString runtime_, socket_;
};

// The global process-wide compositor the test binary runs on (null: the tests skip).
Weston* TheWeston();
const QString& WestonSkipReason();

// Where picture lies in shot (its pixels outside mask, when mask is given, are left out), or
// (-1, -1). Exact up to tol per colour channel.
QPoint FindPicture(const QImage& shot, const QImage& picture, const QRegion& mask = {}, int tol = 2);

// The screenshot once it shows picture (the compositor draws when the program's frame has
// arrived): *at is where, or (-1, -1) after a few tries.
QImage ShotShowing(const QImage& picture, const QRegion& mask, QPoint* at);
// The same for a window whose face may still change (parts made after its first showing): its
// picture is taken again for each try.
QImage ShotShowing(const std::function<QImage()>& picture, const QRegion& mask, QPoint* at);
// Where window lies in shot, found by any of its corners that is not covered; (-1, -1) if none.
QPoint WindowIn(const QImage& shot, QWidget& window);

// Keeps a screenshot for the reader of the test log when EB_WAYLAND_SHOTS names a folder.
void KeepShot(const QImage& shot, const QString& name);

}  // namespace eb::test
