/*
 * Plays one clip in a window of its own and then tells the host that it is over. Three timers
 * carry it along: the first opens the file and starts it, the second waits until the device really
 * plays, and the third waits until it no longer does. The end, a failure and the Escape key all
 * lead to FinishStartClip, which does its work once and calls the host last.
 */
#include "media/StartClip.h"

#include <QKeyEvent>
#include <QPainter>

#include "media/Codecs.h"
#include "platform/nested_loop.h"

namespace eb {

namespace {
constexpr int kOpenMs = 10, kStartWatchMs = 500, kEndWatchMs = 100;
constexpr int kMaxRetries = 10;
constexpr int kBevel = 10;
// Until the file tells its size.
constexpr QSize kFallbackVideo(320, 240);
}  // namespace

// The extra 20 pixels are two bevels of 10: a 320x240 video gets a 340x260 window, which matches
// the inset that Layout gives the video.
QRect TStartClip::FramedBounds(QSize screen, QSize video) {
    const int w = video.width(), h = video.height();
    return QRect(screen.width() / 2 - w / 2 - 20, screen.height() / 2 - h / 2 - 20, w + 20, h + 20);
}

// Centres the video at its own size, without scaling: 320x240 on a 1024x768 screen lands at (352,
// 264). A video wider than the screen gets a negative left edge and is cut equally on both sides.
QRect TStartClip::FullScreenVideo(QSize screen, QSize video) {
    const int w = video.width(), h = video.height();
    return QRect(screen.width() / 2 - w / 2, screen.height() / 2 - h / 2, w, h);
}

TStartClip::TStartClip(std::unique_ptr<MediaDevice> device, RStartClipHost host, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      host_(std::move(host)),
      player_(std::make_unique<TMPlayer>(std::move(device))),
      openTimer_(this), startWatch_(this), endWatch_(this) {
    setObjectName(QStringLiteral("StartClip"));
    // Closing the window must not delete it; FinishStartClip arranges the deletion.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));  // navy
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    video_ = new QWidget(this);
    video_->setObjectName(QStringLiteral("StartClipVideo"));
    // Lets mouse events pass through the video to this window.
    video_->setAttribute(Qt::WA_TransparentForMouseEvents);
    openTimer_.setInterval(kOpenMs);
    openTimer_.setSingleShot(true);
    startWatch_.setInterval(kStartWatchMs);
    endWatch_.setInterval(kEndWatchMs);
    // Wraps a timer job so that no exception escapes into Qt's event loop. Whatever a job throws,
    // the clip ends and the host is still told.
    auto guard = [this](void (TStartClip::*job)()) {
        return [this, job] {
            try {
                (this->*job)();
            } catch (...) {
                FinishStartClip();
            }
        };
    };
    connect(&openTimer_, &QTimer::timeout, this, guard(&TStartClip::OpenTimerTick));
    connect(&startWatch_, &QTimer::timeout, this, guard(&TStartClip::StartWatchTick));
    connect(&endWatch_, &QTimer::timeout, this, guard(&TStartClip::EndWatchTick));
    // The window stays empty and hidden until Layout gives it a size. Opening waits for the event
    // loop, so the constructor never touches the file.
    setGeometry(0, 0, 0, 0);
    openTimer_.start();
}

TStartClip::~TStartClip() {
    openTimer_.stop();
    startWatch_.stop();
    endWatch_.stop();
    // The player goes while the video widget it draws in still exists; that child is deleted
    // later, by the QWidget destructor.
    player_.reset();
}

// Tries at most twice, the second time only after an error that a missing decoder can explain and
// with an installer at hand. Other exception types from Open pass through to the timer guard.
bool TStartClip::OpenClip() {
    try {
        player_->Open();
        return true;
    } catch (const EMCIDeviceError& e) {
        if (!OpenErrorWantsCodecs(e.Code()) || !host_.codecs) return false;
    }
    try {
        // A failed installation is ignored because the second attempt to open decides the outcome.
        host_.codecs->InstallMpegDriver();
    } catch (...) {
    }
    try {
        player_->Open();
        return true;
    } catch (const EMCIDeviceError&) {
        return false;
    }
}

void TStartClip::OpenTimerTick() {
    openTimer_.stop();
    if (finished_) return;
    // The two parts are joined as they stand, so the folder must bring its own separator.
    player_->FileName = host_.programFolder + host_.clip;
    player_->SetDisplay(video_);
    if (!OpenClip()) {
        FinishStartClip();
        return;
    }
    Layout();
    try {
        player_->Play();
    } catch (const EMCIDeviceError&) {
        FinishStartClip();
        return;
    }
    startWatch_.start();
}

void TStartClip::Layout() {
    QSize v = player_->NaturalSize();
    if (!v.isValid() || v.isEmpty()) v = kFallbackVideo;
    // Remembered so that StartWatchTick can tell whether the size used here was right.
    laidOut_ = v;
    if (host_.fullScreen) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        setPalette(pal);
        video_->setGeometry(FullScreenVideo(host_.screen, v));
        setGeometry(0, 0, host_.screen.width(), host_.screen.height());
    } else {
        // The video sits inside the raised bevel.
        video_->setGeometry(kBevel, kBevel, v.width(), v.height());
        setGeometry(FramedBounds(host_.screen, v));
    }
    show();
}

// Polls until the device reports playing, since a successful Play call does not prove that it has
// started.
void TStartClip::StartWatchTick() {
    if (finished_) return;
    if (player_->Mode() == TMediaMode::kPlaying) {
        startWatch_.stop();
        endWatch_.start();
        // The real size is known by now: lay out again when it differs from the guess.
        const QSize v = player_->NaturalSize();
        if (v.isValid() && !v.isEmpty() && v != laidOut_) Layout();
        show();
        raise();
        activateWindow();
        // Escape reaches keyPressEvent only while this window has the keyboard focus.
        setFocus();
    } else if (retries_ == kMaxRetries) {
        // Gives up on starting. If the clip is still not playing at the next tick of the end
        // watch, that tick closes it.
        startWatch_.stop();
        endWatch_.start();
    } else {
        // The notify option holds for one request only, so it is set again before each Play.
        player_->SetNotify(false);
        player_->Play();
        ++retries_;
    }
}

void TStartClip::EndWatchTick() {
    if (finished_) return;
    // Any mode other than playing counts as the end, a pause included.
    if (player_->Mode() == TMediaMode::kPlaying) return;
    endWatch_.stop();
    player_->Close();
    FinishStartClip();
}

void TStartClip::FinishStartClip() {
    if (finished_) return;
    // Set before anything else, so that a call coming back in while the player closes returns at
    // once and the host is not told twice.
    finished_ = true;
    openTimer_.stop();
    startWatch_.stop();
    endWatch_.stop();
    try {
        player_->Close();
    } catch (...) {
    }
    hide();
    DeleteWhenUnwound(this);
    // Comes last: by now the timers are stopped, the close has been attempted and the window is
    // hidden. An empty callback is allowed.
    if (host_.finished) host_.finished();
}

void TStartClip::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        startWatch_.stop();
        endWatch_.stop();
        try {
            player_->Close();
        } catch (...) {
        }
        FinishStartClip();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TStartClip::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (host_.fullScreen) return;
    // The raised bevel around the video, shaded in the window's own colour: light on the top and
    // left, dark on the bottom and right, softening towards the picture (two flat greys look like
    // an old dialog's frame).
    QPainter p(this);
    const QRect r = rect();
    const QColor base = palette().color(QPalette::Window);
    // Qt reads these as percentages: 190 makes the colour 1.9 times as bright, 300 a third as
    // bright.
    const QColor light = base.lighter(190), dark = base.darker(300);
    auto mix = [](const QColor& a, const QColor& b, double t) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                                a.blueF() + (b.blueF() - a.blueF()) * t);
    };
    for (int i = 0; i < kBevel; ++i) {
        // Runs from 0 at the outer edge to 1 at the innermost line: with a bevel of 10, i = 0
        // gives the full shade and i = 9 the plain window colour.
        const double t = double(i) / (kBevel - 1);
        const QRect b = r.adjusted(i, i, -i - 1, -i - 1);
        p.setPen(mix(light, base, t));
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        // Drawn after the light lines, so the dark shade wins at the two corners they share,
        // bottom left and top right.
        p.setPen(mix(dark, base, t));
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
    }
}

}  // namespace eb
