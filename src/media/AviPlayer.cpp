#include "media/AviPlayer.h"
#include "platform/display_server.h"
#include "platform/nested_loop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWindow>
#include <QPainter>
#include <QScreen>
#include <QThread>

namespace eb {

namespace {
constexpr int kStillRetestMs = 100;
constexpr int kPollMs = 10;
// A device that never reports the pause is not waited for longer than this.
constexpr int kPauseLimitMs = 1000;
}  // namespace

// The first instance takes the shared clip3d slot and a later one leaves it alone. The filter sits
// on the whole application because presses can arrive at a native child window instead of the host
// window.
TMyAviPlayer::TMyAviPlayer(std::unique_ptr<MediaDevice> device, RClip3DHost host, QObject* parent)
    : QObject(parent), host_(std::move(host)), pending_(std::move(device)) {
    if (!Owners().clip3d) Owners().clip3d = this;
    if (qApp) qApp->installEventFilter(this);
}

TMyAviPlayer::~TMyAviPlayer() {
    if (qApp) qApp->removeEventFilter(this);
    if (Owners().clip3d == this) Owners().clip3d = nullptr;
    // The player must let go of the widget before it is deleted. If the host window has already
    // destroyed its child, the QPointer is null and the delete does nothing.
    ReleaseClip();
    delete video_.data();
}

void TMyAviPlayer::SetUpClip(const QRect& rect, const std::string& file) {
    if (!host_.window || file.find_first_not_of(" \t") == std::string::npos) return;
    rect_ = rect;
    if (QImage* bg = host_.background ? host_.background() : nullptr; bg && !bg->isNull())
        savedBackground_ = bg->copy(rect_);
    else
        savedBackground_ = QImage();
    playBackground_ = savedBackground_;
    frozen_ = false;
    if (player_) {
        try {
            // Notifications go off before the stop, so the end of the old play cannot start the
            // loop again while the new file is being set up.
            player_->SetNotify(false);
            player_->Stop();
        } catch (...) {
        }
    } else {
        // The device is handed over once: a set-up after ReleaseClip finds neither player nor
        // device and ends here.
        if (!pending_) return;
        player_ = std::make_unique<TMPlayer>(std::move(pending_));
    }
    if (!video_) {
        video_ = new QWidget(host_.window);
        video_->setObjectName(QStringLiteral("Clip3D"));
        // Presses go to the window, which freezes the clip or drags the window.
        video_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    video_->setGeometry(rect_);
    player_->AutoRewind = true;
    player_->FileName = file;
    player_->SetDisplay(video_);
    // Only a play that reached its end starts the loop again (not one replaced by a later play).
    player_->OnNotify = [this](TMPlayer& p) {
        if (p.NotifyValue() == TMediaNotify::kSuccessful) KeepClipLooping();
    };
    player_->Open();
    // Widgets placed inside the video area by now need the same transparency, or they would take
    // the presses themselves.
    for (QWidget* w : video_->findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    video_->hide();
}

bool TMyAviPlayer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::Show && watched == host_.window && playWhenShown_ && host_.window->isVisible()) {
        // The book opens with the switches it was closed with: a clip asked for before the
        // window showed starts now.
        playWhenShown_ = false;
        SetClipActive(true);
        return false;
    }
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove &&
        t != QEvent::MouseButtonDblClick)
        return false;
    if (!video_ || !video_->isVisible() || !host_.window || watched == host_.window) return false;
    bool onVideo = false;
    if (auto* w = qobject_cast<QWidget*>(watched)) {
        onVideo = w == video_ || video_->isAncestorOf(w);
    } else if (auto* win = qobject_cast<QWindow*>(watched)) {
        // A native surface: its own window, not a widget's.
        onVideo = !win->isTopLevel() || win->parent() != nullptr;
        if (onVideo) {
            const QPointF g = static_cast<QMouseEvent*>(event)->globalPosition();
            onVideo = QRect(video_->mapToGlobal(QPoint(0, 0)), video_->size()).contains(g.toPoint());
        }
    }
    if (!onVideo) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPointF g = me->globalPosition();
    const QPointF local = host_.window->mapFromGlobal(g);
    QMouseEvent copy(t == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : t, local, g, me->button(),
                     me->buttons(), me->modifiers());
    QCoreApplication::sendEvent(host_.window, &copy);
    return true;
}

// A frozen clip or a missing player counts as still at once. For a running clip the call blocks
// for 100 ms and looks again, so one that settles within that time is also reported as still.
bool TMyAviPlayer::IsClipStill() {
    if (frozen_ || !player_) return true;
    auto still = [this] {
        const TMediaMode m = player_->Mode();
        return m == TMediaMode::kStopped || m == TMediaMode::kPaused || m == TMediaMode::kNotReady;
    };
    if (still()) return true;
    QThread::msleep(kStillRetestMs);
    return still();
}

void TMyAviPlayer::PlayFromHere() {
    if (!player_ || !player_->IsOpen()) return;
    // Pausing turned notifications off; without them the end of the next pass would not reach
    // KeepClipLooping and the clip would play only once.
    player_->SetNotify(true);
    player_->Play();
}

void TMyAviPlayer::KeepClipLooping() {
    // A clip of no length would end at once, again and again: it stays on its picture instead.
    if (!player_ || !player_->IsOpen() || player_->Device().Length() <= 0) return;
    if (active_ && !frozen_ && IsClipStill()) {
        try {
            PlayFromHere();
        } catch (...) {
        }
    }
}

void TMyAviPlayer::PauseUntilStill() {
    if (!player_ || !player_->IsOpen()) return;
    try {
        player_->SetNotify(false);
        player_->PauseOnly();
    } catch (...) {
        return;
    }
    // Each failed test costs about 110 ms: 100 in IsClipStill and 10 here. The limit is checked
    // after the test, so a device that never settles holds the caller for about 1.1 s, not exactly
    // 1 s.
    QElapsedTimer t;
    t.start();
    while (!IsClipStill() && t.elapsed() < kPauseLimitMs) QThread::msleep(kPollMs);
}

void TMyAviPlayer::PutIntoBackground(const QImage& picture, bool repaint) {
    // The picture under the rectangle is the first screen's; another screen keeps its own.
    if (!OnItsScreen()) return;
    if (QImage* bg = host_.background ? host_.background() : nullptr; bg && !bg->isNull() && !picture.isNull()) {
        QPainter p(bg);
        p.drawImage(rect_.topLeft(), picture);
    }
    if (!repaint) return;
    if (host_.repaint)
        host_.repaint(rect_);
    else if (host_.window)
        host_.window->update(rect_);
}

bool TMyAviPlayer::OnItsScreen() const { return !host_.currentScreen || host_.currentScreen() == 0; }

void TMyAviPlayer::SetClipActive(bool on) {
    if (!player_) return;
    if (!host_.window || !host_.window->isVisible()) {
        try {
            player_->SetNotify(false);
            player_->Stop();
        } catch (...) {
        }
        playWhenShown_ = on;
        on = false;
    } else if (on && !OnItsScreen()) {
        // Switched on from another screen: it waits, frozen, for its own.
        if (!active_) PauseUntilStill();
        frozen_ = true;
        if (video_) video_->hide();
    } else if (active_ && !on) {
        PauseUntilStill();
        frozen_ = true;
        if (video_) video_->hide();
        PutIntoBackground(savedBackground_, true);
    } else if (on) {
        PlayFromHere();
        frozen_ = false;
        frozenByUser_ = false;
        PutIntoBackground(playBackground_, false);
        if (video_) {
            video_->show();
            video_->raise();
        }
    }
    active_ = on;
}

bool TMyAviPlayer::ClipContains(int x, int y) const { return rect_.isValid() && rect_.contains(x, y) && OnItsScreen(); }

bool TMyAviPlayer::ClipClick(int x, int y) {
    if (!active_ || !ClipContains(x, y)) return false;
    const bool still = IsClipStill();
    // Only a click marks the freeze as the user's. A direct call of FreezeClip leaves the flag
    // alone, so ResumeClipUnlessUserFrozen can undo it.
    frozenByUser_ = !still;
    if (still) {
        PlayFromHere();
        frozen_ = false;
        PutIntoBackground(playBackground_, false);
        if (video_) video_->show();
    } else {
        FreezeClip();
    }
    return true;
}

QImage TMyAviPlayer::CurrentFrame() const {
    if (!video_) return QImage();
    // The device keeps the last picture it delivered: a paused surface may already have dropped it.
    if (const QImage frame = player_ ? player_->Device().LastFrame() : QImage(); !frame.isNull()) {
        // Stretched over the rectangle as the video is shown.
        QImage out(rect_.size(), QImage::Format_RGB32);
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), rect_.size()), frame);
        return out;
    }
    // What the screen shows there: the video may draw through a native surface of its own.
    // (A Wayland compositor does not let the screen be read: the widget's own picture serves.)
    if (QScreen* screen = host_.window->screen(); screen && video_->isVisible() && ScreenReadable()) {
        QImage shot = screen->grabWindow(host_.window->winId(), rect_.x(), rect_.y(), rect_.width(), rect_.height()).toImage();
        if (!shot.isNull() && shot.size() == rect_.size()) return shot.convertToFormat(QImage::Format_RGB32);
    }
    return video_->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void TMyAviPlayer::FreezeClip() {
    if (!active_ || !player_) return;
    if (snapshot_.isNull()) {
        snapshot_ = QImage(rect_.size(), QImage::Format_RGB32);
        snapshot_.fill(Qt::black);
    }
    // Frozen already, its frame is the snapshot (and the window may show another screen there).
    const bool wasFrozen = frozen_;
    PauseUntilStill();
    frozen_ = true;
    if (!wasFrozen)
        if (QImage frame = CurrentFrame(); !frame.isNull()) snapshot_ = frame;
    if (video_) video_->hide();
    PutIntoBackground(snapshot_, true);
}

void TMyAviPlayer::UnfreezeClip() {
    if (!OnItsScreen()) return;
    frozen_ = false;
    KeepClipLooping();
    PutIntoBackground(playBackground_, false);
    if (active_ && video_) video_->show();
}

void TMyAviPlayer::ResumeClipUnlessUserFrozen() {
    if (!frozenByUser_) UnfreezeClip();
}

void TMyAviPlayer::PaintClipSnapshot(QImage& background) {
    if (!active_ || snapshot_.isNull() || !player_) return;
    // The frame is part of the first screen's picture, put back at each switch to it until the
    // clip runs on. Any other screen keeps its own picture whole: the frame there would show
    // between (and over) that screen's controls and areas.
    if (!OnItsScreen()) return;
    const TMediaMode m = player_->Mode();
    if (m != TMediaMode::kStopped && m != TMediaMode::kPaused) return;
    QPainter p(&background);
    p.drawImage(rect_.topLeft(), snapshot_);
}

void TMyAviPlayer::ReleaseClip() {
    if (!player_) return;
    try {
        player_->Close();
    } catch (...) {
    }
    player_->SetDisplay(nullptr);
    player_->FileName.clear();
    // Its opening may be the wait during which the clip is given up: it goes once that is over.
    ReleaseWhenUnwound(player_);
    active_ = false;
    if (video_) video_->hide();
}

}  // namespace eb
