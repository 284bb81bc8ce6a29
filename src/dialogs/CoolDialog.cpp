/*
 * Shows the dialogs of the description, one at a time, in a single window. Show picks a dialog by
 * index, loads its pictures, lets Compose paint message, buttons and switches at rest into
 * picture_, and renders face_, which is what the window paints. Button and switch pictures and
 * their rectangles lie in vectors parallel to the description's arrays, while switch states live
 * in the description itself and so outlast a showing. Pointer events lead to RunDialogCommand,
 * which either steers the page search or closes the dialog with a code. Close stores the switch
 * states and frees the pictures and controls, which the next Show builds anew.
 */
#include "dialogs/CoolDialog.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdint>

#include "platform/busy.h"
#include "platform/qimage_bytes.h"
#include "platform/qtext.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "skin/SkinPaint.h"
#include "skin/StatusWidgets.h"
#include "platform/nested_loop.h"

namespace eb {

namespace {

// Bounds that keep absurd description numbers from overflowing or allocating without end.
constexpr std::int64_t kMaxCoordinate = 100000;
constexpr int kMaxDialogWidth = 8192;
constexpr int kMaxTextSize = 400;
// The search dialog's result list, and the dialog's height without it.
const QRect kResultListRect(11, 127, 377, 112);
constexpr int kHeightWithoutResults = 115;
constexpr int kFadeStep = 4;

// Clamps before narrowing to int, so 5000000000 becomes 100000 instead of a wrapped number.
int Coordinate(std::int64_t v) { return static_cast<int>(std::clamp(v, -kMaxCoordinate, kMaxCoordinate)); }

// An empty rectangle stands for a control whose picture did not load, and it is never hit.
bool Hits(const QRect& r, int x, int y) {
    return !r.isEmpty() && RectHits(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), x, y);
}

// Runs f at once and swallows whatever it throws; steps of f after the throw are skipped, which is
// why Close uses several guards.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        // nothing a handler raises reaches Qt
    }
}

// The cast matters where char is signed: the Windows-1251 letter 0xD2 is 210, but as a signed char
// it would be -46 and count as blank.
bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// The key is made of positions: member 2 of dialog 1 is stored as "SwGrpD12". Reordering the
// dialogs or switches in the description therefore attaches stored states to other members.
QString SettingName(std::size_t dialog, std::size_t member) {
    return QStringLiteral("SwGrpD%1%2").arg(dialog).arg(member);
}

}  // namespace

TCoolDialog::TCoolDialog(RCoolDialogSetup setup)
    : QWidget(setup.mainWindow, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      setup_(std::move(setup)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QString());
    // The search fields are hidden while the fade runs and come back, for the search dialog only,
    // through FieldsForKind when it ends.
    fade_ = std::make_unique<TEffCar>(this);
    fade_->OnFadeStart = [] {
        if (IPageSearch* s = Owners().pageSearch) s->HideFields(true);
    };
    fade_->OnFadeEnd = [this] { FieldsForKind(); };
    // Members whose state is kept come back as they were when the dialog last closed.
    if (setup_.settings)
        for (std::size_t k = 0; k < setup_.dialogs.dialogs.size(); ++k) {
            TDynamicSwthGrpArray& members = setup_.dialogs.dialogs[k].switches;
            for (std::size_t m = 0; m < members.size(); ++m) {
                members[m].pointerOver = false;
                if (!members[m].store) continue;
                // With no stored value the member keeps the state the description gave it.
                if (auto v = setup_.settings->ReadBool(SettingName(k, m))) members[m].state = *v;
            }
        }
    Owners().dialog = this;
}

// The fades call back into this object, so they are destroyed here, while the rest of it still
// exists.
TCoolDialog::~TCoolDialog() {
    if (Owners().dialog == this) Owners().dialog = nullptr;
    fade_.reset();
    btnPics_.clear();
    swPics_.clear();
}

// Points into setup_, not to a copy: a state changed through it is still there at the next
// showing. Null before the first Show, so callers test it.
RDialog* TCoolDialog::Shown() {
    if (shown_ < 0 || std::size_t(shown_) >= setup_.dialogs.dialogs.size()) return nullptr;
    return &setup_.dialogs.dialogs[std::size_t(shown_)];
}

// Gives a null image both for an empty name and for a picture that cannot be read.
QImage TCoolDialog::LoadPicture(const std::string& name) const {
    if (name.empty()) return QImage();
    try {
        return ToPixelBuffer(ReadContentImage(setup_.exeFolder + name));
    } catch (...) {
        return QImage();
    }
}

int TCoolDialog::Show(int kind, const std::string& text) {
    if (kind < 0 || std::size_t(kind) >= setup_.dialogs.dialogs.size()) return kDialogOther;
    RDialog& d = setup_.dialogs.dialogs[std::size_t(kind)];
    const QImage background = LoadPicture(d.picture);
    // Tested before anything is released, so a dialog that cannot be shown leaves the one on
    // screen as it was.
    if (background.isNull()) return kDialogOther;
    ReleaseShown();
    // The order below matters: the old controls go first, shown_ must name the new dialog before
    // anything calls Shown(), and Compose needs the entries that BuildControls makes and the bare
    // background in picture_.
    shown_ = kind;
    BuildControls(d);
    FieldsForKind();
    picture_ = background;
    Compose(d, FromCp1251(text));
    if (kind == 1)
        if (TScaleBar* bar = Owners().scaleBar) bar->RebuildScaleBar();

    for (RBtnPic& p : btnPics_) p.pointerOver = p.pressed = false;
    for (RSwthGrp& s : d.switches) s.pointerOver = false;
    resize(picture_.size());
    // Kept because ShowResults shrinks the window when there is no result list and has to find the
    // way back.
    fullHeight_ = picture_.height();
    if (QWidget* main = setup_.mainWindow) {
        // Done after the resize, since a long message may have made the window wider than its
        // picture.
        const QRect m = main->frameGeometry();
        move(m.left() + m.width() / 2 - width() / 2, m.top() + m.height() / 2 - height() / 2);
    }
    // Dropping the old face makes RenderFace allocate and draw a complete new one.
    face_ = QImage();
    RenderFace(rect());
    // Switched-on members bring the search back to their mode.
    const int generation = kind;
    for (std::size_t i = 0; i < d.switches.size(); ++i) {
        if (!d.switches[i].state) continue;
        const RSwthGrp s = d.switches[i];
        // True means the command closed the dialog, and a changed shown_ means it opened another.
        // In both cases the pictures built above are gone, so the fade must not start.
        if (RunDialogCommand(s.go, s.wav) || shown_ != generation) return closeCode_;
    }
    fade_->FadeIn();
    show();
    raise();
    activateWindow();
    setFocus();
    return closeCode_;
}

// Switch rectangles are final here, but buttons get empty ones: their place depends on how far the
// message widens the dialog, which Compose works out.
void TCoolDialog::BuildControls(RDialog& d) {
    const bool hints = !setup_.hintsOn || setup_.hintsOn();
    // The window is both parent and handler of the control. The QPointer turns null by itself once
    // the control is deleted.
    auto control = [&](const std::string& hint) {
        auto* c = new THitControl(this, this);
        if (hints) c->setToolTip(FromCp1251(hint));
        c->setFocusPolicy(Qt::TabFocus);  // the dialog's own Tab chain reaches its controls
        return QPointer<THitControl>(c);
    };
    for (std::size_t i = 0; i < d.buttons.size(); ++i) {
        const RDialogBtn& b = d.buttons[i];
        RBtnPic p;
        p.up = LoadPicture(b.fn1);
        p.move = LoadPicture(b.fn2);
        p.down = LoadPicture(b.fn3);
        p.control = control(b.hint);
        p.control->Describe(THitControl::TKind::Button, FromCp1251(b.hint).simplified());
        p.fade = std::make_unique<TEffBtnCar>([this](const QPoint& at, const QImage& f) { DrawDirect(at, f); },
                                              static_cast<int>(i), this);
        p.fade->SetStep(kFadeStep);
        btnPics_.push_back(std::move(p));
        btnRects_.push_back(QRect());
    }
    for (std::size_t i = 0; i < d.switches.size(); ++i) {
        const RSwthGrp& s = d.switches[i];
        RSwthPic p;
        // The four looks are off at rest, off under the pointer, on under the pointer and on at
        // rest.
        p.fn1 = LoadPicture(s.fn1);
        p.fn2 = LoadPicture(s.fn2);
        p.fn3 = LoadPicture(s.fn3);
        p.fn4 = LoadPicture(s.fn4);
        const QString font = FromCp1251(s.textfontname);
        const int size = std::clamp(s.textfontsize, 0, kMaxTextSize);
        // Captions are painted into the pictures once, so cross-fades and repaints carry them
        // along. The off looks share one caption and the on looks the other, each look with its
        // own style and colour.
        auto caption = [&](QImage& pic, const std::string& text, TFontStyles style, TColor color) {
            if (Blank(text)) return;
            DrawCaptionChars(pic, FromCp1251(text), Coordinate(s.texttx), Coordinate(s.textty), Coordinate(s.textbx),
                             Coordinate(s.textby), font, size, style, color);
        };
        caption(p.fn1, s.textcaptionup, s.textfontstyleup, s.textfontcolorup);
        caption(p.fn2, s.textcaptionup, s.textfontstylemvup, s.textfontcolormvup);
        caption(p.fn3, s.textcaptiondn, s.textfontstylemvdn, s.textfontcolormvdn);
        caption(p.fn4, s.textcaptiondn, s.textfontstyledn, s.textfontcolordn);
        p.control = control(s.hint);
        {
            const QString up = FromCp1251(s.textcaptionup).simplified();
            // A switch without a caption is announced by its hint. The state is looked up by index
            // at each query, because the shown dialog may have changed in the meantime.
            p.control->Describe(THitControl::TKind::Radio, up.isEmpty() ? FromCp1251(s.hint).simplified() : up,
                                [this, i] {
                                    const RDialog* cur = Shown();
                                    return cur && i < cur->switches.size() && cur->switches[i].state;
                                },
                                s.group);
        }
        p.fade = std::make_unique<TEffBtnCar>([this](const QPoint& at, const QImage& f) { DrawDirect(at, f); },
                                              static_cast<int>(i), this);
        p.fade->SetStep(kFadeStep);
        // Without the first picture the switch has no size: its rectangle stays empty, its control
        // is hidden, and drawing and hit tests pass over it.
        const QRect r = p.fn1.isNull() ? QRect() : QRect(QPoint(Coordinate(s.vx), Coordinate(s.vy)), p.fn1.size());
        swRects_.push_back(r);
        if (r.isEmpty()) {
            p.control->hide();
        } else {
            p.control->setGeometry(r);
            p.control->show();
        }
        swPics_.push_back(std::move(p));
    }
}

// Makes room for a long message by cutting the picture in the middle and moving the halves apart.
// The result replaces picture_ and holds every control in its rest look.
void TCoolDialog::Compose(const RDialog& d, const QString& fullText) {
    const RDialogText& t = d.text;
    QFont font = CaptionFont(FromCp1251(t.font), std::clamp(t.size, 0, kMaxTextSize), FontStylesFromText(t.style));
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics metrics(font);
    QString text = fullText;
    int textWidth = metrics.horizontalAdvance(text);
    const QImage bg = picture_;
    const int w = bg.width(), h = bg.height(), half = w / 2;
    // A text box that starts off the picture would hide the message: it starts on it.
    const int left = std::clamp(Coordinate(t.vx), 0, w - 1), top = std::clamp(Coordinate(t.vy), 0, h - 1);
    // vw is the right edge of the text box, not its width: vx 20 and vw 220 give a box of 200. The
    // subtraction is done in 64 bits so that extreme numbers cannot overflow.
    const int box = std::max(0, Coordinate(std::int64_t(t.vw) - t.vx));
    // Never wider than the screen it opens on: a longer text (a file name of hundreds of
    // characters) loses its middle, keeping how it begins and ends.
    const QScreen* screen = setup_.mainWindow ? setup_.mainWindow->screen() : QGuiApplication::primaryScreen();
    const int widest = screen ? std::min(kMaxDialogWidth, std::max(w, screen->availableGeometry().width())) : kMaxDialogWidth;
    int extra = std::max(0, textWidth - box);
    // A text of 500 in a box of 200 asks for 300 more. If the picture is 400 wide and the limit
    // 600, only 200 are granted and the text is cut to 400. The inner max covers a picture that is
    // already wider than the limit.
    extra = std::min(extra, std::max(0, widest - w));
    extra_ = extra;
    if (textWidth > box + extra && box + extra > 0) {
        // A box too narrow for even a letter and the ellipsis shows what fits of the text as it is.
        const QString cut = metrics.elidedText(text, Qt::ElideMiddle, box + extra);
        if (cut.size() > 1) {
            text = cut;
            textWidth = metrics.horizontalAdvance(text);
        }
    }

    QImage out(w + extra, h, QImage::Format_RGB888);
    {
        QPainter p(&out);
        // The right part is w - half wide, so an odd width loses no column: 401 splits into 200
        // and 201.
        p.drawImage(QPoint(0, 0), bg, QRect(0, 0, half, h));
        p.drawImage(QPoint(half + extra, 0), bg, QRect(half, 0, w - half, h));
        // The gap is filled with the single column at the cut, stretched, which continues the
        // background without a visible seam if it is even there.
        if (extra > 0) p.drawImage(QRect(half, 0, extra, h), bg.copy(half, 0, 1, h));
        p.setFont(font);
        p.setPen(ColorFromValue(t.color));
        p.setBackgroundMode(Qt::TransparentMode);
        // A text wider than its box starts at the left edge and is clipped to the widened box. A
        // shorter one is centred: 120 in a box of 200 starts 40 in.
        if (textWidth > box) {
            const QRect clip(left, top, box + extra, metrics.height());
            p.setClipRect(clip);
            p.drawText(QRect(left, top, std::max(textWidth, box + extra), metrics.height()),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        } else {
            p.drawText(QRect(left + (box - textWidth) / 2, top, textWidth + 1, metrics.height()),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        }
        // The clip covers only the text line; left on, it would cut off the buttons and switches
        // drawn next.
        p.setClipping(false);
        // Buttons follow the widening by their alignment word.
        for (std::size_t i = 0; i < d.buttons.size() && i < btnPics_.size(); ++i) {
            const RDialogBtn& b = d.buttons[i];
            RBtnPic& pic = btnPics_[i];
            // With 100 pixels of widening, "left" stays put, "middle" moves 50 and any other word
            // moves the full 100, keeping its distance to the right edge.
            const int shift = b.align == "left" ? 0 : b.align == "middle" ? extra / 2 : extra;
            const QRect r = pic.up.isNull()
                                ? QRect()
                                : QRect(QPoint(Coordinate(std::int64_t(b.vx) + shift), Coordinate(b.vy)), pic.up.size());
            btnRects_[i] = r;
            if (r.isEmpty()) {
                pic.control->hide();
            } else {
                pic.control->setGeometry(r);
                pic.control->show();
                p.drawImage(r.topLeft(), pic.up);
            }
        }
        // Switches are drawn in their off look whatever their state; RenderFace lays the on look
        // over it. They do not move with the widening.
        for (std::size_t i = 0; i < swPics_.size(); ++i)
            if (!swRects_[i].isEmpty()) p.drawImage(swRects_[i].topLeft(), swPics_[i].fn1);
    }
    picture_ = out;
}

// Rebuilds one area of face_ from picture_ upwards: the rest picture, then the looks that differ
// from it, then the screen texts on top.
void TCoolDialog::RenderFace(const QRect& area) {
    if (picture_.isNull()) return;
    if (face_.size() != picture_.size()) {
        face_ = QImage(picture_.size(), QImage::Format_RGB888);
        face_.fill(Qt::black);
    }
    const QRect a = area.intersected(face_.rect());
    if (a.isEmpty()) return;
    {
        QPainter p(&face_);
        // Overlays may reach beyond the area; the clip keeps them from being drawn again over
        // parts that were not refreshed.
        p.setClipRect(a);
        p.drawImage(a.topLeft(), picture_, a);
        for (std::size_t i = 0; i < btnPics_.size(); ++i)
            if (btnPics_[i].pointerOver && !btnRects_[i].isEmpty()) p.drawImage(btnRects_[i].topLeft(), btnPics_[i].move);
        if (const RDialog* d = Shown())
            for (std::size_t i = 0; i < swPics_.size() && i < d->switches.size(); ++i) {
                if (swRects_[i].isEmpty()) continue;
                const RSwthGrp& s = d->switches[i];
                const RSwthPic& pic = swPics_[i];
                // No picture is chosen for a switch that is off and not under the pointer, since
                // picture_ already shows it that way.
                const QImage* look = s.pointerOver ? &SwitchHoverPicture(pic, s.state) : s.state ? &pic.fn4 : nullptr;
                if (look) p.drawImage(swRects_[i].topLeft(), *look);
            }
        if (TTextMsg* texts = Owners().textMsg)
            texts->PaintTexts(p, setup_.currentScreen ? setup_.currentScreen() : 0, true);
    }
    update(a);
}

void TCoolDialog::RepaintRect(const QRect& r) { RenderFace(r); }

void TCoolDialog::DrawDirect(const QPoint& pos, const QImage& frame) {
    // A frame that arrives while the window is hidden or its face has been released is dropped.
    if (!isVisible() || frame.isNull() || face_.isNull()) return;
    {
        QPainter p(&face_);
        p.drawImage(pos, frame);
    }
    update(QRect(pos, frame.size()));
}

void TCoolDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (fade_->Running()) {
        fade_->PaintFade(p);
        return;
    }
    // ReleaseShown empties the face, and an opaque window has to paint every pixel, so black fills
    // in.
    if (face_.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.drawImage(0, 0, face_);
}

// ---- pointer ----

void TCoolDialog::PointerMove(int x, int y) {
    // Input is ignored during the fade. After it, the pointerOver flags let each entry and each
    // leaving start one cross-fade, however many moves follow.
    if (fade_->Running()) return;
    RDialog* d = Shown();
    if (!d) return;
    for (std::size_t i = 0; i < btnPics_.size(); ++i) {
        RBtnPic& p = btnPics_[i];
        const QRect& r = btnRects_[i];
        const bool in = Hits(r, x, y);
        if (in && !p.pointerOver) {
            p.fade->StartCrossFade(p.up, p.move, r.topLeft());
            p.pointerOver = true;
        } else if (!in && p.pointerOver) {
            p.fade->StartCrossFade(p.move, p.up, r.topLeft());
            // Leaving the button also takes back the press, so letting go elsewhere, or coming
            // back first, does not run its command.
            p.pointerOver = p.pressed = false;
        }
    }
    for (std::size_t i = 0; i < swPics_.size() && i < d->switches.size(); ++i) {
        RSwthGrp& s = d->switches[i];
        RSwthPic& p = swPics_[i];
        const QRect& r = swRects_[i];
        const bool in = Hits(r, x, y);
        if (in && !s.pointerOver) {
            // The pictures depend on the state: an off switch goes from fn1 to fn2, one that is on
            // goes from fn4 to fn3.
            p.fade->StartCrossFade(SwitchRestPicture(p, s.state), SwitchHoverPicture(p, s.state), r.topLeft());
            s.pointerOver = true;
        } else if (!in && s.pointerOver) {
            p.fade->StartCrossFade(SwitchHoverPicture(p, s.state), SwitchRestPicture(p, s.state), r.topLeft());
            s.pointerOver = false;
        }
    }
}

void TCoolDialog::PointerDown(int x, int y, const QPoint& global) {
    // A button is only marked as pressed here and runs its command in PointerUp, while a switch
    // acts at once. A press that hits neither starts a drag.
    if (fade_->Running()) return;
    RDialog* d = Shown();
    if (!d) return;
    bool hit = false;
    // Overlapping buttons: the first one under the pointer that is not pressed yet takes it.
    for (std::size_t i = 0; i < btnPics_.size(); ++i) {
        if (!Hits(btnRects_[i], x, y)) continue;
        // Set even for a button that is already pressed, so pressing it again does not start a
        // drag.
        hit = true;
        RBtnPic& p = btnPics_[i];
        if (p.pressed) continue;
        p.fade->StartCrossFade(p.move, p.down, btnRects_[i].topLeft());
        p.pressed = true;
        return;
    }
    for (std::size_t i = 0; i < swPics_.size() && i < d->switches.size(); ++i) {
        if (!Hits(swRects_[i], x, y)) continue;
        RSwthGrp& s = d->switches[i];
        // Members behave like radio buttons: pressing the one that is on neither turns it off nor
        // repeats its command.
        if (s.state) return;
        swPics_[i].fade->StartCrossFade(swPics_[i].fn2, swPics_[i].fn3, swRects_[i].topLeft());
        // Turns off the other members of the same group. They go straight to the off look at rest,
        // as the pointer is over the new choice.
        for (std::size_t j = 0; j < swPics_.size() && j < d->switches.size(); ++j) {
            RSwthGrp& o = d->switches[j];
            if (j == i || o.group != s.group || !o.state) continue;
            swPics_[j].fade->StartCrossFade(swPics_[j].fn4, swPics_[j].fn1, swRects_[j].topLeft());
            o.state = false;
        }
        // Set before the command runs, so that a command that closes the dialog stores the new
        // choice.
        s.state = true;
        const std::string go = s.go, wav = s.wav;
        RunDialogCommand(go, wav);
        return;
    }
    if (!hit) StartDrag(global);
}

void TCoolDialog::PointerUp(int x, int y) {
    if (fade_->Running()) return;
    RDialog* d = Shown();
    if (!d) return;
    // Remembered to notice a command that opens another dialog while this loop is running.
    const int shown = shown_;
    for (std::size_t i = 0; i < btnPics_.size() && i < d->buttons.size(); ++i) {
        if (!Hits(btnRects_[i], x, y)) continue;
        RBtnPic& p = btnPics_[i];
        if (p.pressed) {
            p.pressed = false;
            p.fade->StartCrossFade(p.down, p.move, btnRects_[i].topLeft());
            const std::string go = d->buttons[i].go, wav = d->buttons[i].wav;
            // Closing or showing another dialog clears btnPics_ and the rectangles, so the loop
            // must not touch them again. Visibility is tested as well because closing leaves
            // shown_ unchanged.
            if (RunDialogCommand(go, wav) || shown_ != shown || !isVisible()) return;
        } else {
            p.fade->StartCrossFade(p.down, p.up, btnRects_[i].topLeft());
        }
    }
    for (std::size_t i = 0; i < swPics_.size() && i < d->switches.size(); ++i) {
        if (!Hits(swRects_[i], x, y)) continue;
        // With the flag cleared, PointerMove sees the pointer as newly arrived and fades the
        // switch into the hover look for its present state.
        d->switches[i].pointerOver = false;
        PointerMove(x, y);
    }
}

void TCoolDialog::StartDrag(const QPoint& global) {
    drag_.Start(*this, global);
}

void TCoolDialog::HandlePointerMove(const QPoint& p, const QPoint& global) {
    // A move that belongs to a drag does not reach the controls.
    if (drag_.Follow(*this, global)) return;
    Guarded([&] { PointerMove(p.x(), p.y()); });
}

void TCoolDialog::HandlePointerPress(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint& p, const QPoint& global) {
    Guarded([&] { PointerDown(p.x(), p.y(), global); });
}

void TCoolDialog::HandlePointerRelease(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint& p) {
    // The release that ends a drag is not a click, so no button sees it.
    if (drag_.End()) return;
    Guarded([&] { PointerUp(p.x(), p.y()); });
}

void TCoolDialog::mouseMoveEvent(QMouseEvent* e) {
    HandlePointerMove(e->position().toPoint(), e->globalPosition().toPoint());
}
void TCoolDialog::mousePressEvent(QMouseEvent* e) {
    HandlePointerPress(e->button(), e->modifiers(), e->position().toPoint(), e->globalPosition().toPoint());
}
void TCoolDialog::mouseReleaseEvent(QMouseEvent* e) {
    HandlePointerRelease(e->button(), e->modifiers(), e->position().toPoint());
}

void TCoolDialog::keyPressEvent(QKeyEvent* e) {
    // The search field is hidden while the search dialog fades in, so printable keys are collected
    // here and FieldsForKind inserts them afterwards. Ctrl and Alt combinations are not text and
    // go the normal way.
    if (e->key() != Qt::Key_Escape && shown_ == 1 && fade_->Running() && !e->text().isEmpty() &&
        e->text().at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        typedDuringFade_ += e->text();
        return;
    }
    if (e->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(e);
        return;
    }
    Guarded([&] {
        // A running search stops first; the next Esc closes.
        if (IPageSearch* s = Owners().pageSearch; s && !s->IsSearchIdle())
            s->SetSearchIdle(true);
        else
            CloseDialog();
    });
}

// ---- commands ----

bool TCoolDialog::RunDialogCommand(const std::string& command, const std::string& sound) {
    // Returns true only when the command closed the dialog. Callers must then leave the pictures
    // and controls alone, since they have been released.
    IPageSearch* search = Owners().pageSearch;
    const bool find = command.find("findnext") != std::string::npos;
    // Pressing the find button during a running search stops that search. It neither clicks nor
    // starts a new one.
    if (IsBusy() && find) {
        if (search) search->SetSearchIdle(true);
        return false;
    }
    if (setup_.sound)
        PlayButtonSound(*setup_.sound, setup_.exeFolder, sound, !setup_.soundsOn || setup_.soundsOn());
    // Compared whole, while the other search commands are looked for anywhere in the string. Going
    // back to this mode brings the last results up again; the other modes clear the list.
    if (command == "findtxtall") {
        if (search) {
            search->SetSearchMode(IPageSearch::TSearchMode::Index);
            ShowResults(search->LastResultFiles(), search->LastResultTitles());
        } else {
            ShowResults({}, {});
        }
        return false;
    }
    if (command.find("findtxtlimit") != std::string::npos) {
        if (search) {
            search->SetSearchMode(IPageSearch::TSearchMode::PageText);
            search->SetSearchScope(false);
        }
        ShowResults({}, {});
        return false;
    }
    if (command.find("findtxtcontents") != std::string::npos) {
        if (search) search->SetSearchMode(IPageSearch::TSearchMode::Contents);
        ShowResults({}, {});
        return false;
    }
    if (find) {
        // The position is 1-based: in "findnext1" the word is found at 0, so 0 + 1 + 8 = 9 is the
        // place of the digit and FindNext gets 1. Without a number it gets -1.
        if (search) search->FindNext(ReadIntValue(command, command.find("findnext") + 1 + 8));
        return false;
    }
    // Whatever is not a search command closes the dialog, and only exactly "yes" and "no" have
    // codes of their own.
    Close(command == "yes" ? kDialogYes : command == "no" ? kDialogNo : kDialogOther);
    return true;
}

void TCoolDialog::ShowResults(const std::vector<std::string>& files, const QStringList& titles) {
    // Only the emptiness of files counts here; the list itself shows titles. An empty result
    // removes the list and folds the window up.
    if (files.empty()) {
        if (results_) {
            results_->hide();
            DeleteWhenUnwound(results_);  // may be the list whose click is being handled
            // Cleared at once, although the deletion comes later, so the next results get a new
            // list instead of the dying one.
            results_ = nullptr;
        }
        // A dialog 250 high folds to 115, while one only 90 high stays at 90.
        if (isVisible() || shown_ >= 0) resize(width(), std::min(kHeightWithoutResults, std::max(1, fullHeight_)));
        return;
    }
    if (!results_) {
        results_ = new QListWidget(this);
        results_->setFrameShape(QFrame::NoFrame);
        results_->setGeometry(kResultListRect);
        connect(results_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            Guarded([&] {
                // The row number is all the search receives, so titles must stand in the same
                // order as the search's own results.
                if (IPageSearch* s = Owners().pageSearch; s && results_) s->OpenResult(results_->row(item));
            });
        });
    }
    // The window may have been folded up; the list's fixed place lies below the folded height.
    if (fullHeight_ > 0) resize(width(), fullHeight_);
    results_->clear();
    results_->addItems(titles);
    results_->show();
}

// Writes the text into the description of every dialog, so that BuildControls uses it at the next
// showing. Only the dialog now shown also has a live control to update.
void TCoolDialog::SetFindButtonCaption(const QString& text) {
    const bool hints = !setup_.hintsOn || setup_.hintsOn();
    for (std::size_t k = 0; k < setup_.dialogs.dialogs.size(); ++k) {
        std::vector<RDialogBtn>& buttons = setup_.dialogs.dialogs[k].buttons;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i].go != "findnext1") continue;
            buttons[i].hint = ToCp1251(text);
            if (int(k) == shown_ && i < btnPics_.size() && btnPics_[i].control) {
                btnPics_[i].control->setToolTip(hints ? text : QString());
                btnPics_[i].control->Describe(THitControl::TKind::Button, text.simplified());
            }
        }
    }
}

void TCoolDialog::FieldsForKind() {
    // Show calls this before the window is visible, which hides the fields; the call at the end of
    // the fade then brings them out.
    const bool search = shown_ == 1 && isVisible();
    if (IPageSearch* s = Owners().pageSearch) s->HideFields(!search);
    if (!search) {
        typedDuringFade_.clear();
        return;
    }
    // What the reader types goes to the search field, not to the picture around it; letters
    // typed while the dialog faded in are kept.
    for (QLineEdit* field : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        // The first visible field takes the focus and the collected letters; the loop ends there
        // so that they are not entered twice.
        if (!field->isVisible()) continue;
        field->setFocus(Qt::OtherFocusReason);
        if (!typedDuringFade_.isEmpty()) field->insert(typedDuringFade_);
        break;
    }
    typedDuringFade_.clear();
}

// ---- closing ----

void TCoolDialog::CloseDialog() { Close(closeCode_); }

// The work is split into separate guards so that a failure in one, such as in the search or the
// settings, cannot keep the window from being hidden.
void TCoolDialog::Close(int code) {
    closeCode_ = code;
    Guarded([&] {
        // The search is stopped before the list and the controls go away.
        if (IPageSearch* s = Owners().pageSearch) s->SetSearchIdle(true);
        if (TStatusLine* status = Owners().statusLine) status->ClearStatus();
    });
    Guarded([&] {
        ShowResults({}, {});
        ReleaseShown();
        StoreSwitchStates();
    });
    drag_.End();
    hide();
    Guarded([&] {
        if (IPageSearch* s = Owners().pageSearch) s->HideFields(true);
    });
}

// Cancels each fade before its pictures are destroyed and empties the parallel vectors together,
// so their indexes keep matching. The description and shown_ stay as they are.
void TCoolDialog::ReleaseShown() {
    auto drop = [](QPointer<THitControl>& c) {
        if (!c) return;
        c->hide();
        DeleteWhenUnwound(c);  // may be the control whose release is being handled
    };
    for (RBtnPic& p : btnPics_) {
        if (p.fade) p.fade->CancelCrossFade();
        drop(p.control);
    }
    for (RSwthPic& p : swPics_) {
        if (p.fade) p.fade->CancelCrossFade();
        drop(p.control);
    }
    btnPics_.clear();
    btnRects_.clear();
    swPics_.clear();
    swRects_.clear();
    picture_ = QImage();
    face_ = QImage();
    extra_ = 0;
}

// Counterpart of the reading in the constructor, with the same keys. Members not marked for
// storing are passed over and start from the description next time.
void TCoolDialog::StoreSwitchStates() {
    if (!setup_.settings) return;
    for (std::size_t k = 0; k < setup_.dialogs.dialogs.size(); ++k) {
        const TDynamicSwthGrpArray& members = setup_.dialogs.dialogs[k].switches;
        for (std::size_t m = 0; m < members.size(); ++m)
            if (members[m].store) setup_.settings->WriteBool(SettingName(k, m), members[m].state);
    }
}

}  // namespace eb
