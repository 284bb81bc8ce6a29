/*
 * Builds the About box once, in the constructor, into a finished picture, background_, and then
 * shows that picture as often as it is asked for. The window paints from face_, a copy of
 * background_ that also carries the lit buttons and the frames of running effects. ShowAboutModal
 * resets the pointer state, renders face_ and starts the effects, and pointer input is dropped
 * until they end. Events of the hit controls and of the box itself meet in the three Handle
 * methods, which either drag the window or pass the point on to the buttons. Closing only hides
 * the box, so it can be shown again without being rebuilt.
 */
#include "dialogs/AboutBox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cstdint>

#include "platform/display_server.h"
#include "platform/qimage_bytes.h"
#include "platform/qtext.h"
#include "platform/sound.h"
#include "platform/system_shell.h"
#include "skin/SkinPaint.h"

namespace eb {

namespace {

// Bounds that keep absurd description numbers from overflowing or allocating without end.
constexpr std::int64_t kMaxCoordinate = 100000;
constexpr int kMaxTextSize = 400;
constexpr int kFadeStep = 4;

// Clamps before narrowing to int, so 5000000000 becomes 100000 instead of a wrapped number.
int Coordinate(std::int64_t v) { return static_cast<int>(std::clamp(v, -kMaxCoordinate, kMaxCoordinate)); }

// Strictly inside, as the box tests its buttons.
bool Inside(const QRect& r, int x, int y) {
    // A rectangle with left 10 and width 20 accepts x from 11 to 29; both 10 and 30 are outside.
    // An empty rectangle, which marks a button without a picture, accepts nothing.
    return !r.isEmpty() && r.left() < x && x < r.left() + r.width() && r.top() < y && y < r.top() + r.height();
}

// Runs f at once and swallows whatever it throws. Work done before the throw stays done, so a
// guarded step may end half finished.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        // nothing a handler raises reaches Qt
    }
}

}  // namespace

// Busy and paintEvent use fade_ and reveal_ without a null test, so both are created outside the
// guard and before Build. If Build throws, the box keeps what was made up to then and is
// registered all the same.
TAboutBox::TAboutBox(RAboutBoxSetup setup)
    : QWidget(setup.owner, Qt::Window | Qt::FramelessWindowHint), setup_(std::move(setup)) {
    // The box paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, moves would arrive only while a mouse button is held, and nothing would
    // light up on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowModality(Qt::ApplicationModal);
    fade_ = std::make_unique<TEffCar>(this);
    reveal_ = std::make_unique<TEffect>(this);
    Guarded([&] { Build(); });
    Owners().about = this;
}

// The registration is cleared only when it still points here, as another box may have taken the
// place. Cross-fades are cancelled first because their callback draws through this object.
TAboutBox::~TAboutBox() {
    if (Owners().about == this) Owners().about = nullptr;
    for (RButton& b : buttons_)
        if (b.fade) b.fade->CancelCrossFade();
    buttons_.clear();
    fade_.reset();
    reveal_.reset();
}

// Gives a null image both for an empty name and for a picture that cannot be read; callers test
// isNull instead of catching.
QImage TAboutBox::LoadPicture(const std::string& name) const {
    if (name.empty()) return QImage();
    try {
        return ToPixelBuffer(ReadContentImage(setup_.exeFolder + name));
    } catch (...) {
        return QImage();
    }
}

// Paints into background_ in layers: the picture, then the buttons in their description order,
// then the texts, so a text covers a button it overlaps. buttons_ gets the picture buttons first
// and the links after them, and that order decides which one takes a click.
void TAboutBox::Build() {
    const RAboutDescription& a = setup_.about;
    background_ = LoadPicture(a.picture);
    if (background_.isNull()) {
        // Without its picture the box is an empty window of an empty picture's size.
        background_ = QImage(1, 1, QImage::Format_RGB888);
        background_.fill(Qt::black);
    }
    if (a.vertex && !a.vertex->empty()) {
        QPolygon poly;
        for (const RPoint& p : *a.vertex) poly << QPoint(p.x, p.y);
        setMask(QRegion(poly, Qt::WindingFill));
    }
    resize(background_.size());
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        // Centred on the primary screen: on a screen 1920 wide starting at 0, a picture 600 wide
        // goes to 960 - 300 = 660.
        move(g.left() + g.width() / 2 - background_.width() / 2, g.top() + g.height() / 2 - background_.height() / 2);
    }
    // Read once while building, so a later change of the setting does not reach the tooltips
    // already set.
    const bool hints = !setup_.hintsOn || setup_.hintsOn();
    auto control = [&](RButton& b) {
        auto* c = new THitControl(this, this);
        if (hints) c->setToolTip(FromCp1251(b.hint));
        // Reached with Tab and pressed with Space; Enter keeps closing the box.
        c->setFocusPolicy(Qt::TabFocus);
        c->SetEnterPresses(false);
        c->Describe(THitControl::TKind::Button, FromCp1251(b.hint).simplified());
        c->setMouseTracking(true);
        // A button whose picture is missing still gets its control, hidden, and its fade, so the
        // entries of buttons_ all have the same parts.
        if (b.rect.isEmpty()) {
            c->hide();
        } else {
            c->setGeometry(b.rect);
            c->show();
        }
        b.control = c;
        // The callback captures only this: b is a local that is moved into buttons_ afterwards.
        // buttons_.size() is the index b is about to get, because the push follows the call.
        b.fade = std::make_unique<TEffBtnCar>([this](const QPoint& at, const QImage& f) { DrawDirect(at, f); },
                                              static_cast<int>(buttons_.size()), this);
        b.fade->SetStep(kFadeStep);
    };
    QPainter p(&background_);
    for (const RAboutBtn& d : a.buttons) {
        RButton b;
        b.normal = LoadPicture(d.fn1);
        b.lit = LoadPicture(d.fn2);
        b.hint = d.hint;
        b.wav = d.wav;
        if (!b.normal.isNull()) {
            b.rect = QRect(QPoint(Coordinate(d.vx), Coordinate(d.vy)), b.normal.size());
            p.drawImage(b.rect.topLeft(), b.normal);
        }
        control(b);
        buttons_.push_back(std::move(b));
    }
    p.setBackgroundMode(Qt::TransparentMode);
    QStringList spoken;  // the box's texts, for a screen reader
    for (const RAboutText& t : a.texts) {
        QFont font = CaptionFont(FromCp1251(t.font), std::clamp(t.size, 0, kMaxTextSize), FontStylesFromText(t.style));
        font.setStyleStrategy(QFont::PreferAntialias);
        const auto link = AboutLinkOf(t);
        const QString shown = FromCp1251(link ? link->shown : t.value);
        const QFontMetrics metrics(font);
        const QPoint at(Coordinate(t.vx), Coordinate(t.vy));
        // The measured extent is also the link's click area; the one pixel added when drawing
        // widens only the drawing.
        const QRect extent(at, QSize(metrics.horizontalAdvance(shown), metrics.height()));
        p.setFont(font);
        p.setPen(ColorFromValue(t.color));
        p.drawText(extent.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        if (!shown.trimmed().isEmpty()) spoken << shown.simplified();
        // A plain text is now part of the background and needs nothing more; only a link goes on
        // to become a button.
        if (!link) continue;
        RButton b;
        b.link = true;
        b.target = link->target;
        b.rect = extent;
        control(b);
        // The shared setup described it as a button with an empty hint; a link is announced by the
        // text it shows.
        b.control->Describe(THitControl::TKind::Link, shown.simplified());
        buttons_.push_back(std::move(b));
    }
    setAccessibleName(spoken.isEmpty() ? QString() : spoken.front());
    setAccessibleDescription(spoken.join(QLatin1Char('\n')));
}

// Leftover hover state and cross-fades from the previous showing are cleared before the face is
// rendered, or a button could come up lit with no pointer on it.
void TAboutBox::ShowAboutModal() {
    for (RButton& b : buttons_) {
        b.lit_ = b.pointerShown = false;
        if (b.fade) b.fade->CancelCrossFade();
    }
    setCursor(Qt::ArrowCursor);
    drag_.End();
    RenderFace();
    show();
    raise();
    activateWindow();
    setFocus();
    if (setup_.animationOn && setup_.animationOn()) {
        // The box starts blank and its picture comes in from the centre.
        face_.fill(Qt::black);
        // Each call copies one column of the background into face_ and repaints just that column,
        // so the black face fills up strip by strip.
        reveal_->Reveal(
            [this](const QImage& picture, int x, int top, int height) {
                {
                    QPainter p(&face_);
                    p.drawImage(QPoint(x, top), picture, QRect(x, top, 1, height));
                }
                update(QRect(x, top, 1, height));
            },
            face_.isNull() ? QImage() : background_);
    }
    fade_->FadeIn();
}

void TAboutBox::CloseAbout() {
    drag_.End();
    if (isVisible()) hide();
}

bool TAboutBox::Busy() const { return fade_->Running() || reveal_->Running(); }

// The copy keeps the lit pictures out of background_, which must stay unlit for the next
// rendering.
void TAboutBox::RenderFace() {
    face_ = background_.copy();
    QPainter p(&face_);
    for (const RButton& b : buttons_)
        if (b.lit_ && !b.lit.isNull() && !b.rect.isEmpty()) p.drawImage(b.rect.topLeft(), b.lit);
}

// Frames are drawn into face_ itself, so the last frame of a cross-fade stays visible after the
// effect has ended.
void TAboutBox::DrawDirect(const QPoint& pos, const QImage& frame) {
    if (frame.isNull() || face_.isNull()) return;
    {
        QPainter p(&face_);
        p.drawImage(pos, frame);
    }
    update(QRect(pos, frame.size()));
}

void TAboutBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TKeepToShape shape(p, *this);
    // While the fade runs it paints the window in place of face_.
    if (fade_->Running()) {
        fade_->PaintFade(p);
        return;
    }
    p.drawImage(0, 0, face_);
}

// ---- pointer and keys ----

void TAboutBox::PointerMove(int x, int y) {
    // The loop does not stop at the first hit, because the button just left has to be put back
    // too. The flags lit_ and pointerShown make each crossing of an edge act once, not on every
    // move.
    if (Busy()) return;
    for (RButton& b : buttons_) {
        const bool in = Inside(b.rect, x, y);
        if (b.link) {
            if (in && !b.pointerShown) {
                setCursor(Qt::PointingHandCursor);
                if (b.control) b.control->setCursor(Qt::PointingHandCursor);
                b.pointerShown = true;
            } else if (!in && b.pointerShown) {
                setCursor(Qt::ArrowCursor);
                if (b.control) b.control->setCursor(Qt::ArrowCursor);
                b.pointerShown = false;
            }
            continue;
        }
        if (in && !b.lit_) {
            b.fade->StartCrossFade(b.normal, b.lit, b.rect.topLeft());
            b.lit_ = true;
        } else if (!in && b.lit_) {
            b.fade->StartCrossFade(b.lit, b.normal, b.rect.topLeft());
            b.lit_ = false;
        }
    }
}

void TAboutBox::PointerDown(int x, int y, const QPoint& global) {
    // Buttons act on the press, not on the release. The first one under the point takes it, and a
    // press that hits none starts dragging the window.
    if (Busy()) return;
    for (RButton& b : buttons_) {
        if (!Inside(b.rect, x, y)) continue;
        if (setup_.sound)
            PlayButtonSound(*setup_.sound, setup_.exeFolder, b.wav, !setup_.soundsOn || setup_.soundsOn());
        if (b.link) {
            const QString target = FromCp1251(b.target).trimmed();
            QUrl url(target);
            // A bare "www.site.ru" is a web address; a local path that reads as one stays refused.
            if (url.scheme().isEmpty()) url = QUrl::fromUserInput(target);
            if (setup_.shell && IsSystemLink(url)) setup_.shell->OpenUrl(url);
            return;
        }
        for (RButton& o : buttons_) o.lit_ = o.pointerShown = false;
        CloseAbout();
        return;
    }
    drag_.Start(*this, global);
}

void TAboutBox::HandlePointerMove(const QPoint& p, const QPoint& global) {
    // A move that belongs to a drag does not reach the buttons, so they do not flicker while the
    // window travels.
    if (drag_.Follow(*this, global)) return;
    Guarded([&] { PointerMove(p.x(), p.y()); });
}

void TAboutBox::HandlePointerPress(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint& p, const QPoint& global) {
    Guarded([&] { PointerDown(p.x(), p.y(), global); });
}

void TAboutBox::HandlePointerRelease(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) { drag_.End(); }

void TAboutBox::mouseMoveEvent(QMouseEvent* e) {
    HandlePointerMove(e->position().toPoint(), e->globalPosition().toPoint());
}
void TAboutBox::mousePressEvent(QMouseEvent* e) {
    HandlePointerPress(e->button(), e->modifiers(), e->position().toPoint(), e->globalPosition().toPoint());
}
void TAboutBox::mouseReleaseEvent(QMouseEvent* e) {
    HandlePointerRelease(e->button(), e->modifiers(), e->position().toPoint());
}

void TAboutBox::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    if (k != Qt::Key_Escape && k != Qt::Key_Return && k != Qt::Key_Enter) {
        QWidget::keyPressEvent(e);
        return;
    }
    // During the reveal the key is swallowed and the box stays. The fade alone does not hold it
    // back.
    if (reveal_->Running()) return;
    CloseAbout();
}

}  // namespace eb
