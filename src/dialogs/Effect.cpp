/*
 * Computes the frames of three tick-driven animations and hands them to the owning window. The two
 * fades derive a blend level from the tick count, so a frame depends on elapsed ticks rather than
 * on the frame before it, and they mix two pictures through AlphaBlend. The reveal keeps per-band
 * column positions instead and asks a callback to copy columns outwards from the middle. Each
 * effect's Tick ignores calls while its running flag is down, and the tick that completes an
 * effect stops its timer.
 */
#include "dialogs/Effect.h"

#include "platform/display_server.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

namespace eb {

namespace {
bool g_revealRunning = false;

constexpr int kEffectPriority = 5;
}  // namespace

// An image already in RGB888 comes back as a shared handle without copying pixels; a null picture
// stays null, which callers test for.
QImage ToPixelBuffer(const QImage& picture) {
    if (picture.isNull()) return QImage();
    if (picture.format() == QImage::Format_RGB888) return picture;
    return picture.convertToFormat(QImage::Format_RGB888);
}

void AlphaBlend(const QImage& fromIn, const QImage& toIn, QImage& out, int level) {
    const QImage from = ToPixelBuffer(fromIn);
    const QImage to = ToPixelBuffer(toIn);
    if (from.isNull()) {
        out = QImage();
        return;
    }
    if (out.size() != from.size() || out.format() != QImage::Format_RGB888)
        out = QImage(from.size(), QImage::Format_RGB888);
    level = std::clamp(level, 0, 255);
    std::array<int, 511> table;
    // The shift rounds down, also for negative differences. At level 128, going from 100 to 200
    // adds 12800 >> 8 = 50. At level 255 a difference of 255 gives 254 but -255 gives -255, so
    // falling bytes arrive exactly and rising ones do not.
    for (int d = -255; d <= 255; ++d) table[static_cast<std::size_t>(d + 255)] = (level * d) >> 8;

    const int w = from.width(), h = from.height();
    // Only the area both pictures share is blended; a null target shares nothing, so the result is
    // then a plain copy of the source picture.
    const int cw = to.isNull() ? 0 : std::min(w, to.width());
    const int ch = to.isNull() ? 0 : std::min(h, to.height());
    for (int y = 0; y < h; ++y) {
        const uchar* f = from.constScanLine(y);
        uchar* o = out.scanLine(y);
        int x0 = 0;
        if (y < ch) {
            const uchar* t = to.constScanLine(y);
            // Each sum lies between the two source bytes, so the cast cannot wrap. Three bytes per
            // pixel are treated alike, whatever their colour.
            for (int i = 0; i < cw * 3; ++i)
                o[i] = static_cast<uchar>(f[i] + table[static_cast<std::size_t>(t[i] - f[i] + 255)]);
            x0 = cw;
        }
        std::copy(f + x0 * 3, f + w * 3, o + x0 * 3);
    }
}

// ---- TEffBtnCar ----

TEffBtnCar::TEffBtnCar(TFramePainter painter, int index, QObject* owner)
    : painter_(std::move(painter)), index_(index), timer_(MakeTickSource(owner)) {
    timer_->SetInterval(1);
    timer_->SetPriority(kEffectPriority);
    timer_->OnTimer = [this] { Tick(); };
}

TEffBtnCar::~TEffBtnCar() {
    // The handler captures this, so it is detached before the members go away.
    timer_->OnTimer = nullptr;
    timer_->SetEnabled(false);
}

void TEffBtnCar::StartCrossFade(const QImage& from, const QImage& to, const QPoint& pos) {
    if (running_) {
        // Continue from the mix already on screen: the new fade starts where the old one stood.
        const int shown = static_cast<int>(timer_->TickCount()) * step_ + startLevel_;
        // The caller passes the pictures swapped when it reverses. A mix 100 levels towards the
        // old target equals one about 155 levels towards the new one, so the fade resumes at 155
        // without a jump.
        startLevel_ = std::clamp(255 - shown, 0, 255);
        timer_->SetEnabled(false);
    }
    from_ = ToPixelBuffer(from);
    to_ = ToPixelBuffer(to);
    out_ = from_.isNull() ? QImage() : QImage(from_.size(), QImage::Format_RGB888);
    pos_ = pos;
    if (from_.isNull()) {
        // Nothing to fade (a picture that failed to load): stay at rest.
        running_ = false;
        startLevel_ = 0;
        FreeBuffers();
        return;
    }
    running_ = true;
    timer_->SetEnabled(true);
}

void TEffBtnCar::CancelCrossFade() {
    timer_->SetEnabled(false);
    // An idle fade must hold start level 0, otherwise the next one would begin partway through.
    startLevel_ = 0;
    running_ = false;
    FreeBuffers();
}

void TEffBtnCar::FreeBuffers() {
    from_ = QImage();
    to_ = QImage();
    out_ = QImage();
}

void TEffBtnCar::Tick() {
    if (!running_) return;
    // With step 4 and start level 0, tick count 63 gives 252 and still blends; count 64 gives 256
    // and ends the fade.
    const int level = static_cast<int>(timer_->TickCount()) * step_ + startLevel_;
    if (level < 256) {
        AlphaBlend(from_, to_, out_, level);
        if (painter_) painter_(pos_, out_);
        return;
    }
    timer_->SetEnabled(false);
    // The last frame is the target itself: the blend at 255 would leave rising bytes one short.
    if (to_.size() == from_.size())
        out_ = to_;
    else
        AlphaBlend(from_, to_, out_, 255);
    if (painter_) painter_(pos_, out_);
    startLevel_ = 0;
    running_ = false;
    FreeBuffers();
}

// ---- TEffCar ----

TEffCar::TEffCar(QWidget* owner) : owner_(owner), timer_(MakeTickSource(owner)) {
    timer_->SetInterval(1);
    timer_->SetPriority(kEffectPriority);
    timer_->OnTimer = [this] { Tick(); };
}

TEffCar::~TEffCar() {
    timer_->OnTimer = nullptr;
    timer_->SetEnabled(false);
}

void TEffCar::FadeIn() {
    QImage behind;
    if (owner_ && ScreenReadable()) {
        const QRect r = owner_->frameGeometry();
        if (QScreen* s = owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen())
            behind = s->grabWindow(0, r.x(), r.y(), owner_->width(), owner_->height()).toImage();
    } else if (owner_) {
        behind = OwnPictureBehind(owner_);
    }
    // A null picture is acceptable here: the overload replaces it with white.
    FadeIn(behind);
}

QImage OwnPictureBehind(QWidget* window) {
    // The compositor keeps the screen to itself: behind a transient window lies its parent, whose
    // picture this program drew. Beyond the parent the fade starts from white.
    if (!window || !window->parentWidget()) return QImage();
    QWidget* parent = window->parentWidget()->window();
    if (!parent->isVisible()) return QImage();
    QImage behind(window->size(), QImage::Format_RGB888);
    behind.fill(Qt::white);
    QPainter p(&behind);
    // The offset is the parent's origin seen from the window. With the parent at (100, 100) and
    // the window at (150, 130) it is (-50, -30), which puts the covered part of the parent at the
    // window's corner.
    p.drawImage(parent->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), parent->grab().toImage());
    return behind;
}

void TEffCar::FadeIn(const QImage& behindIn) {
    if (!owner_) return;
    timer_->SetEnabled(false);
    running_ = false;  // the window's own image is its normal picture, not a fade frame
    const QSize size = owner_->size();
    window_ = ToPixelBuffer(owner_->grab().toImage());
    // On a scaled display grab() returns device pixels; the blend needs both pictures at the
    // widget's logical size.
    if (window_.size() != size) window_ = window_.scaled(size);
    behind_ = ToPixelBuffer(behindIn);
    if (behind_.size() != size) {
        // The screen could not be read (no display to grab): fade in from white.
        QImage white(size, QImage::Format_RGB888);
        white.fill(Qt::white);
        if (!behind_.isNull()) {
            QPainter p(&white);
            p.drawImage(0, 0, behind_);
        }
        behind_ = white;
    }
    // A paint that arrives before the first tick thus shows the background and not an empty frame.
    out_ = behind_.copy();
    running_ = true;
    // Called after the grab, so child fields hidden here are still part of the image being faded
    // in.
    if (OnFadeStart) OnFadeStart();
    timer_->SetEnabled(true);
}

void TEffCar::PaintFade(QPainter& painter) const {
    if (!out_.isNull()) painter.drawImage(0, 0, out_);
}

void TEffCar::Tick() {
    if (!running_) return;
    // Count 51 gives 255, the last blended frame; count 52 ends the fade.
    const int level = 5 * static_cast<int>(timer_->TickCount());
    if (level <= 255) {
        AlphaBlend(behind_, window_, out_, level);
        if (owner_) owner_->repaint();
        return;
    }
    timer_->SetEnabled(false);
    out_ = window_;  // the last frame is exactly the window's own image
    // repaint() paints at once, so running_ and out_ must still be set here. The later update()
    // brings the normal picture after OnFadeEnd.
    if (owner_) owner_->repaint();
    running_ = false;
    behind_ = QImage();
    window_ = QImage();
    out_ = QImage();
    if (OnFadeEnd) OnFadeEnd();
    if (owner_) owner_->update();
}

// ---- TEffect ----

TEffect::TEffect(QObject* owner) : timer_(MakeTickSource(owner)) {
    timer_->SetInterval(1);
    timer_->SetPriority(kEffectPriority);
    timer_->OnTimer = [this] { Tick(); };
}

TEffect::~TEffect() {
    timer_->OnTimer = nullptr;
    timer_->SetEnabled(false);
    // Only a reveal still in progress lowers the shared flag, so destroying an idle effect leaves
    // another one's reveal marked.
    if (running_) g_revealRunning = false;
}

void TEffect::Reveal(TColumnPainter painter, const QImage& picture) {
    timer_->SetEnabled(false);
    painter_ = std::move(painter);
    picture_ = picture.copy();
    width_ = picture_.width();
    const int height = picture_.height();
    bands_.clear();
    last_ = 0;
    running_ = false;
    if (picture_.isNull()) return;
    // A picture lower than one band still gets one band (no division by zero).
    const int n = std::max(1, height / 20);
    // The rounded step can leave the last band a different height: 59 rows make 2 bands with step
    // 30, so heights 30 and 29. The clamp to height keeps tops inside the picture.
    const long bandStep = std::lround(static_cast<double>(height) / n);
    bands_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) bands_[static_cast<std::size_t>(i)].top = static_cast<int>(std::min<long>(height, i * bandStep));
    for (int i = 0; i < n; ++i) {
        auto& b = bands_[static_cast<std::size_t>(i)];
        const int next = i + 1 < n ? bands_[static_cast<std::size_t>(i + 1)].top : height;
        b.height = std::max(0, next - b.top);
        b.left = b.right = width_ / 2;
    }
    // A band must pass this column before the next one starts. For width 200 it is 100 + 20 = 120.
    threshold_ = width_ / 2 + (width_ / 2) * 20 / 100;
    running_ = true;
    g_revealRunning = true;
    timer_->SetEnabled(true);
}

void TEffect::Tick() {
    if (!running_) return;
    // Read before the columns move, so the reveal ends one tick after the newest band's right side
    // has passed the edge. The threshold never exceeds the width, so that band is the bottom one.
    const bool finishing = bands_[static_cast<std::size_t>(last_)].right > width_;
    for (int i = 0; i <= last_; ++i) {
        auto& b = bands_[static_cast<std::size_t>(i)];
        // Both sides start at the middle column and stop independently: left runs down to -1,
        // right up to width_ + 1, and columns outside the picture are not painted.
        if (b.left >= 0) {
            if (painter_ && b.left < width_) painter_(picture_, b.left, b.top, b.height);
            --b.left;
        }
        if (b.right <= width_) {
            if (painter_ && b.right < width_) painter_(picture_, b.right, b.top, b.height);
            ++b.right;
        }
    }
    if (bands_[static_cast<std::size_t>(last_)].right > threshold_ && last_ + 1 < static_cast<int>(bands_.size())) ++last_;
    if (finishing) {
        timer_->SetEnabled(false);
        running_ = false;
        g_revealRunning = false;
        picture_ = QImage();
    }
}

bool RevealRunning() { return g_revealRunning; }

}  // namespace eb
