#include "content/pane/HtmlFrame.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <optional>

#include "platform/display_server.h"
#include "platform/instance_lock.h"
#include "platform/starter_watch.h"
#include "platform/qimage_bytes.h"
#include "platform/qtext.h"
#include "platform/settings.h"
#include "owners/Owners.h"
#include "skin/SkinPaint.h"
#include "store/stream.h"
#include "store/text1251.h"
#include "platform/nested_loop.h"

namespace eb {

namespace {

// Runs a handler so that nothing escapes into Qt's event dispatch.
template <typename F>
void Guarded(F&& f) {
    // An exception ends the handler where it was thrown and is dropped; what the handler had
    // already changed stays changed.
    try {
        f();
    } catch (...) {
    }
}

bool Contains(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

// How long a clip's device is given to settle after a press froze or resumed it.
constexpr int kClipSettleMs = 100;

}  // namespace

// ---- TMyControl ----

TMyControl::TMyControl(TMainForm* form) : THitControl(form, form) {}

// ---- TPanelBkgrd ----

TPanelBkgrd::TPanelBkgrd(QWidget* parent, const QColor& splitterColor)
    : QWidget(parent) {
    setGeometry(33, 90, 673, 421);
    // A child widget does not paint its own background by default, so without this the white set
    // in the palette would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    splitter_ = new TSplitterBar(this, splitterColor);
    // The panel starts hidden, so whoever needs it has to show it.
    hide();
}

// ---- TMainForm: construction ----

TMainForm::TMainForm(RStartup startup, RShellServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      startup_(std::move(startup)),
      services_(std::move(services)),
      animTimer_(MakeTickSource(this)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the face covers the window: nothing to erase
    setAttribute(Qt::WA_NoSystemBackground);
    // A borderless window is often not the active one until the first click (no window manager
    // gives it the focus): the hints of its controls show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    InstallShellAccessibility();
    animTimer_->SetPriority(4);
    animTimer_->OnTimer = [this] { AnimationTick(); };
    OnApplicationEnd = [] { QCoreApplication::quit(); };
}

TMainForm::~TMainForm() {
    // The tick handler holds this window's pointer, so it is detached and the timer stopped before
    // FormDestroy takes the window's parts down. FormDestroy is guarded because an exception
    // leaving a destructor ends the program.
    animTimer_->OnTimer = nullptr;
    animTimer_->SetEnabled(false);
    Guarded([this] { FormDestroy(); });
}

RScreen* TMainForm::Screen() {
    // An index outside the list, an empty catalogue included, gives null, so callers test the
    // result. The pointer leads into the vector itself and is good only as long as the vector is
    // not rebuilt.
    if (currentScreen_ < 0 || currentScreen_ >= static_cast<int>(catalogue_.screens.size())) return nullptr;
    return &catalogue_.screens[static_cast<std::size_t>(currentScreen_)];
}

// ---- pictures and drawing ----

namespace {

QImage DecodeSkinFile(const std::string& path) {
    try {
        return ToPixelBuffer(ReadSkinPicture(path));
    } catch (...) {
        // A missing or damaged picture becomes a null image, which callers treat as "did not load"
        // rather than as an error.
        return QImage();
    }
}

// A screen's background in the 32-bit format the window paints from, so that painting it is a
// plain copy; the colours are those of the skin's 24-bit pictures.
QImage DecodeScreenFile(const std::string& path) {
    try {
        TComprStream s(path);
        // The direct 24-bit reader is tried first as it already gives the window's format;
        // anything it refuses goes through the general reader and is converted.
        QImage img = DecodeBmp24(s.Bytes(), QImage::Format_RGB32);
        if (img.isNull()) img = ToPixelBuffer(ImageFromBytes(s.Bytes()));
        return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
    } catch (...) {
        return QImage();
    }
}

}  // namespace

QImage TMainForm::LoadPicture(const std::string& name) const {
    // Without this test an empty name would make the folder itself the file to read.
    if (name.empty()) return QImage();
    return DecodeSkinFile(folders_.exeFolder + name);
}

void TMainForm::DecodeBackgroundAhead() {
    // Only the first screen's background is decoded ahead. Its name is kept because TakeBackground
    // has to tell whether the finished picture is the one asked for.
    if (catalogue_.screens.empty() || catalogue_.screens.front().background.empty()) return;
    backgroundAheadName_ = catalogue_.screens.front().background;
    // Only bytes to pixels: the content is read with positioned reads, the picture handed over whole.
    backgroundAhead_ = std::async(std::launch::async, DecodeScreenFile, folders_.exeFolder + backgroundAheadName_);
}

QImage TMainForm::TakeBackground(const std::string& name) {
    auto load = [&] { return name.empty() ? QImage() : DecodeScreenFile(folders_.exeFolder + name); };
    if (!backgroundAhead_.valid()) return load();
    // get() waits for the decoder if it is still running and empties the future, so this path is
    // taken once and later screens decode on the spot. A picture made for another name is dropped
    // here and the right one loaded.
    QImage ahead = backgroundAhead_.get();
    return name == backgroundAheadName_ ? ahead : load();
}

void TMainForm::DrawDirect(const QPoint& pos, const QImage& picture) {
    if (picture.isNull()) return;
    // A face of another size is rebuilt first. FormPaint clears the layers, so the picture has to
    // be added after it or it would be lost.
    if (faceSize_ != size()) FormPaint();
    AddFaceLayer(pos, picture);
    update(QRect(pos, picture.size()));
}

void TMainForm::AddFaceLayer(const QPoint& pos, const QImage& picture) {
    // Only the part on the face counts: a 100x50 picture at (750, 580) on an 800x600 face is kept
    // as 50x20. A picture wholly outside adds no layer.
    const QRect r = QRect(pos, picture.size()).intersected(QRect(QPoint(), faceSize_));
    if (picture.isNull() || r.isEmpty()) return;
    // An opaque picture hides what lies below it: those layers lose that part (and go when
    // nothing of them shows).
    if (!picture.hasAlphaChannel()) {
        // This keeps the list short: each opaque look drawn on the same button takes over the area
        // of the last one, which then goes. The text layer also loses the covered part, so its
        // lines do not show through, but it stays in the list even with nothing left.
        for (RFaceLayer& l : layers_) l.shown -= r;
        std::erase_if(layers_, [](const RFaceLayer& l) { return !l.texts && l.shown.isEmpty(); });
    }
    layers_.push_back(RFaceLayer{pos, picture, QRegion(r), false});
}

void TMainForm::PaintWindowFace(QPainter& p, QRegion area) {
    area &= QRect(QPoint(), faceSize_);
    // Texts and translucent pictures blend with what lies below them, and the blend rounds by
    // the picture it is made in: there the face is composed in the skin's own pixel format, as
    // the window always showed it, and copied onto the window.
    QRegion blended;
    // For the text layer only the area its ink touches is counted. The layer itself may span the
    // whole face, and counting all of it would send everything through the slower composed path.
    for (const RFaceLayer& l : layers_) {
        if (l.texts) {
            if (textMsg_) blended += l.shown.intersected(textMsg_->InkArea(currentScreen_, false));
        } else if (l.picture.hasAlphaChannel()) {
            blended += l.shown;
        }
    }
    blended &= area;
    for (const QRect& r : blended) {
        // A new QImage has undefined pixels. PaintFace covers them all, with white or with the
        // background, before any layer is drawn.
        QImage part(r.size(), QImage::Format_RGB888);
        {
            QPainter pp(&part);
            // Face coordinates are shifted into the small image: for a rectangle starting at (300,
            // 200), that face point lands on (0, 0).
            pp.translate(-r.topLeft());
            PaintFace(pp, QRegion(r));
        }
        p.drawImage(r.topLeft(), part);
    }
    // What is left holds only opaque pictures, which need no blending and go straight to the
    // window.
    PaintFace(p, area - blended);
}

void TMainForm::PaintFace(QPainter& p, const QRegion& area) {
    const QRect face(QPoint(), faceSize_);
    const QRegion clip = area.intersected(face);
    if (clip.isEmpty()) return;
    p.save();
    p.setClipRegion(clip);
    if (!QRect(QPoint(), background_.size()).contains(face)) p.fillRect(face, Qt::white);
    if (!background_.isNull()) p.drawImage(0, 0, background_);
    for (const RFaceLayer& l : layers_) {
        const QRegion shown = l.shown.intersected(clip);
        if (shown.isEmpty()) continue;
        p.setClipRegion(shown);
        if (l.texts) PaintTextMessages(p);
        else p.drawImage(l.pos, l.picture);
    }
    p.restore();
}

QImage TMainForm::Face() {
    // With no size yet there is nothing to paint on, and the caller gets a null image.
    if (faceSize_.isEmpty()) return QImage();
    QImage img(faceSize_, QImage::Format_RGB888);
    QPainter p(&img);
    PaintFace(p, QRegion(img.rect()));
    return img;
}

void TMainForm::ApplyWindowRegion(const QRegion& region) {
    // An empty mask would mean "no shape": keep one pixel outside.
    const QRegion next = region.isEmpty() ? QRegion(-1, -1, 1, 1) : region;
    const QRegion before = mask().isEmpty() ? QRegion(rect()) : mask();
    region_ = region;
    if (OnWayland() && isVisible() && !(before - next).isEmpty()) {
        // A Wayland compositor takes the mask for the pointer only: what leaves the region must
        // become see-through pixels of the window, painted while the mask does not clip them.
        reshaping_ = true;
        clearMask();
        repaint(before - next);
        reshaping_ = false;
    }
    setMask(next);
}

namespace {

// A state's caption as its record describes it, and which of the control's pictures carries it
// (0 to 3: a button's up, move and down; a switch's fn1 to fn4).
struct RCaptionLook {
    int picture = -1;
    std::string caption, fontName;
    int fontSize = 0, tx = 0, ty = 0, bx = 0, by = 0;
    TFontStyles style = 0;
    TColor color = 0;
};

std::optional<RCaptionLook> CaptionLook(const RScreen& scr, int kind, std::size_t i, const std::string& state) {
    RCaptionLook c;
    if (kind == kKindButton) {
        if (i >= scr.buttons.size()) return std::nullopt;
        const RBtn& b = scr.buttons[i];
        if (state == "up") {
            c.picture = 0, c.style = b.textfontstyleup, c.color = b.textfontcolorup;
        } else if (state == "mv") {
            c.picture = 1, c.style = b.textfontstylemv, c.color = b.textfontcolormv;
        } else if (state == "dn") {
            c.picture = 2, c.style = b.textfontstyledn, c.color = b.textfontcolordn;
        } else {
            return std::nullopt;
        }
        c.caption = b.textcaption;
        c.tx = b.texttx, c.ty = b.textty, c.bx = b.textbx, c.by = b.textby;
        c.fontName = b.textfontname, c.fontSize = b.textfontsize;
        return c;
    }
    if (kind != kKindSwitchOne && kind != kKindSwitchGroup) return std::nullopt;
    const bool one = kind == kKindSwitchOne;
    if (one ? i >= scr.switchOnes.size() : i >= scr.switchGroups.size()) return std::nullopt;
    auto pick = [&](const auto& s) {
        if (state == "up") c.picture = 0, c.style = s.textfontstyleup, c.color = s.textfontcolorup;
        else if (state == "mvup") c.picture = 1, c.style = s.textfontstylemvup, c.color = s.textfontcolormvup;
        else if (state == "mvdn") c.picture = 2, c.style = s.textfontstylemvdn, c.color = s.textfontcolormvdn;
        else if (state == "dn") c.picture = 3, c.style = s.textfontstyledn, c.color = s.textfontcolordn;
        c.caption = Contains(state, "up") ? s.textcaptionup : s.textcaptiondn;
        c.fontName = s.textfontname, c.fontSize = s.textfontsize;
    };
    if (one) {
        const RSwthOne& s = scr.switchOnes[i];
        pick(s);
        if (state == "up" || state == "mvup")
            c.tx = s.texttxup, c.ty = s.texttyup, c.bx = s.textbxup, c.by = s.textbyup;
        else
            c.tx = s.texttxdn, c.ty = s.texttydn, c.bx = s.textbxdn, c.by = s.textbydn;
    } else {
        const RSwthGrp& s = scr.switchGroups[i];
        pick(s);
        c.tx = s.texttx, c.ty = s.textty, c.bx = s.textbx, c.by = s.textby;
        if (SameText1251(c.caption, "2d")) c.caption = "2D";
        else if (SameText1251(c.caption, "3d")) c.caption = "3D";
    }
    if (c.picture < 0) return std::nullopt;
    return c;
}

void DrawCaptionLook(QImage& picture, const RCaptionLook& c) {
    if (c.caption.empty() || picture.isNull()) return;
    DrawCaptionChars(picture, FromCp1251(c.caption), c.tx, c.ty, c.bx, c.by, FromCp1251(c.fontName), c.fontSize, c.style,
                     c.color);
}

}  // namespace

void TMainForm::DrawStateCaption(int kind, int index, const std::string& state, int screen) {
    if (screen < 0) screen = currentScreen_;
    if (screen >= static_cast<int>(catalogue_.screens.size())) return;
    if (index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    const auto look = CaptionLook(catalogue_.screens[static_cast<std::size_t>(screen)], kind, i, state);
    if (!look) return;
    QImage* pic = nullptr;
    if (kind == kKindButton) {
        if (i >= btnPics_.size()) return;
        RBtnPic& p = btnPics_[i];
        pic = look->picture == 0 ? &p.up : look->picture == 1 ? &p.move : &p.down;
    } else {
        std::vector<RSwthPic>& pics = kind == kKindSwitchOne ? swthOnePics_ : swthGrpPics_;
        if (i >= pics.size()) return;
        RSwthPic& p = pics[i];
        QImage* const plates[] = {&p.fn1, &p.fn2, &p.fn3, &p.fn4};
        pic = plates[look->picture];
    }
    DrawCaptionLook(*pic, *look);
}

void TMainForm::DrawFirstLooksAhead() {
    if (catalogue_.screens.empty()) return;
    const RScreen& scr = catalogue_.screens.front();
    // Everything the thread needs is copied: the records may change meanwhile.
    struct RJob {
        std::string file;
        std::optional<RCaptionLook> look;
    };
    std::vector<RJob> jobs;
    for (std::size_t i = 0; i < scr.buttons.size(); ++i) {
        const RBtn& b = scr.buttons[i];
        jobs.push_back({b.fn1, ReadStringValue(b.textcaption, 1).empty() ? std::nullopt : CaptionLook(scr, kKindButton, i, "up")});
    }
    for (std::size_t i = 0; i < scr.switchOnes.size(); ++i)
        jobs.push_back({scr.switchOnes[i].fn1, scr.switchOnes[i].textcaptionup.empty() ? std::nullopt
                                                                                   : CaptionLook(scr, kKindSwitchOne, i, "up")});
    for (std::size_t i = 0; i < scr.switchGroups.size(); ++i)
        jobs.push_back({scr.switchGroups[i].fn1, scr.switchGroups[i].textcaptionup.empty()
                                                     ? std::nullopt
                                                     : CaptionLook(scr, kKindSwitchGroup, i, "up")});
    if (jobs.empty()) return;
    looksAhead_ = std::async(std::launch::async, [folder = folders_.exeFolder, jobs = std::move(jobs)] {
        std::vector<std::optional<QImage>> looks;
        std::map<std::string, QImage> decoded;  // controls often share their plates
        for (const RJob& job : jobs) {
            std::optional<QImage> img;
            try {
                img.emplace();
                if (!job.file.empty()) {
                    auto it = decoded.find(job.file);
                    if (it == decoded.end()) it = decoded.emplace(job.file, DecodeSkinFile(folder + job.file)).first;
                    *img = it->second;
                }
                if (job.look) DrawCaptionLook(*img, *job.look);
            } catch (...) {
                img.reset();  // the screen build makes this one itself
            }
            looks.push_back(std::move(img));
        }
        return looks;
    });
}

void TMainForm::ResizeBtnPics(std::size_t n) {
    while (btnPics_.size() > n) {
        RBtnPic& last = btnPics_.back();
        last.fade.reset();
        if (last.control) {
            last.control->hide();
            DeleteWhenUnwound(last.control);  // may be the widget whose event is being handled
        }
        btnPics_.pop_back();
    }
    while (btnPics_.size() < n) {
        RBtnPic rec;
        rec.control = new TMyControl(this);
        rec.control->lower();  // below the panes, fields and clip areas, which take their own clicks
        rec.fade = std::make_unique<TEffBtnCar>([this](const QPoint& p, const QImage& f) { DrawDirect(p, f); },
                                                static_cast<int>(btnPics_.size()), this);
        btnPics_.push_back(std::move(rec));
    }
}

void TMainForm::ResizeSwthPics(std::vector<RSwthPic>& pics, std::size_t n) {
    while (pics.size() > n) {
        RSwthPic& last = pics.back();
        last.fade.reset();
        if (last.control) {
            last.control->hide();
            DeleteWhenUnwound(last.control);
        }
        pics.pop_back();
    }
    while (pics.size() < n) {
        RSwthPic rec;
        rec.control = new TMyControl(this);
        rec.control->lower();  // below the panes, fields and clip areas, which take their own clicks
        rec.fade = std::make_unique<TEffBtnCar>([this](const QPoint& p, const QImage& f) { DrawDirect(p, f); },
                                                static_cast<int>(pics.size()), this);
        pics.push_back(std::move(rec));
    }
}

void TMainForm::BuildScreenSkin(bool startup) {
    RScreen* scr = Screen();
    static RScreen empty;
    if (!scr) scr = &empty;

    // One decode per file and screen: the controls of a screen often share their plates.
    std::map<std::string, QImage> decoded;
    auto picture = [&](const std::string& name) {
        auto it = decoded.find(name);
        if (it == decoded.end()) it = decoded.emplace(name, LoadPicture(name)).first;
        return it->second;
    };

    // A picture that does not load leaves the record's previous picture on a screen change and
    // an empty one at start.
    auto load = [&](QImage& target, const std::string& name) {
        QImage img = picture(name);
        if (img.isNull()) {
            if (startup) target = QImage();
            return false;
        }
        target = img;
        return true;
    };
    // The later looks wait for their first showing; one whose file is not there keeps the rule
    // above without waiting (the previous picture, or its own wait, stays). A record with
    // nothing to keep need not ask.
    auto defer = [&](QImage& target, int& lookScreen, const std::string& name) {
        const bool keeps = !startup && (!target.isNull() || lookScreen != kLooksLoaded);
        if (!name.empty() && (!keeps || ContentExists(folders_.exeFolder + name))) {
            target = QImage();
            lookScreen = currentScreen_;
        } else if (startup) {
            target = QImage();
            lookScreen = kLooksLoaded;
        }
    };
    auto place = [](THitControl* c, int l, int t, int r, int b, const std::string& hint) {
        if (!c) return;
        c->setGeometry(l, t, std::max(0, r - l), std::max(0, b - t));
        c->setToolTip(FromCp1251(hint));
        c->setVisible(r > l && b > t);
    };
    // What a screen reader says of a control: its caption, or its hint where it has none.
    auto spoken = [](const std::string& caption, const std::string& hint) {
        const QString c = FromCp1251(ReadStringValue(caption, 1)).simplified();
        return c.isEmpty() ? FromCp1251(hint).simplified() : c;
    };

    // A fade still running from the screen left would draw its pictures over the new screen.
    for (RBtnPic& p : btnPics_) Guarded([&] { if (p.fade) p.fade->CancelCrossFade(); });
    for (auto* pics : {&swthOnePics_, &swthGrpPics_})
        for (RSwthPic& p : *pics) Guarded([&] { if (p.fade) p.fade->CancelCrossFade(); });
    // At start the first screen's plates with their captions come from the thread that made
    // them meanwhile (the same pictures, in the order of the controls).
    std::vector<std::optional<QImage>> ahead;
    if (looksAhead_.valid()) {
        // While the thread draws, this one readies the fonts the first paint takes from it (a
        // thread's fonts are its own): the screen's texts, then the captions of switches shown on.
        std::vector<std::function<void()>> prepare;
        for (const RText& t : catalogue_.texts)
            if (t.screen == currentScreen_) prepare.push_back([&t] { TTextMsg::PrepareFont(t); });
        auto captionFonts = [&](int kind, std::size_t count, auto on) {
            for (std::size_t i = 0; i < count; ++i)
                if (on(i))
                    if (auto look = CaptionLook(*scr, kind, i, "dn"); look && !look->caption.empty())
                        prepare.push_back([look] { PrepareCaptionFonts(FromCp1251(look->caption), FromCp1251(look->fontName), look->fontSize, look->style); });
        };
        captionFonts(kKindSwitchOne, scr->switchOnes.size(), [&](std::size_t i) { return scr->switchOnes[i].state; });
        captionFonts(kKindSwitchGroup, scr->switchGroups.size(), [&](std::size_t i) { return scr->switchGroups[i].state; });
        for (const auto& step : prepare) {
            if (looksAhead_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) break;
            Guarded(step);
        }
        ahead = looksAhead_.get();
        if (!startup || currentScreen_ != 0 ||
            ahead.size() != scr->buttons.size() + scr->switchOnes.size() + scr->switchGroups.size())
            ahead.clear();
    }
    std::size_t aheadAt = 0;
    // The control's plate in its up look: made ahead, else loaded here and given its caption.
    auto upLook = [&](QImage& target, const std::string& name, auto drawCaption) {
        std::optional<QImage> made;
        if (aheadAt < ahead.size()) made = std::move(ahead[aheadAt++]);
        if (!made) {
            if (!load(target, name)) return false;
            drawCaption();
            return true;
        }
        if (made->isNull()) {
            if (startup) target = QImage();
            return false;
        }
        target = std::move(*made);
        return true;
    };

    ResizeBtnPics(scr->buttons.size());
    for (std::size_t i = 0; i < scr->buttons.size(); ++i) {
        RBtn& b = scr->buttons[i];
        RBtnPic& p = btnPics_[i];
        const bool caption = !ReadStringValue(b.textcaption, 1).empty();
        Guarded([&] {
            if (upLook(p.up, b.fn1, [&] { if (caption) DrawStateCaption(kKindButton, static_cast<int>(i), "up"); })) {
                b.right = b.vx + p.up.width();
                b.bottom = b.vy + p.up.height();
            }
        });
        Guarded([&] { defer(p.move, p.lookScreen[0], b.fn2); });
        Guarded([&] { defer(p.down, p.lookScreen[1], b.fn3); });
        place(p.control, b.vx, b.vy, b.right, b.bottom, b.hint);
        if (p.control) p.control->Describe(THitControl::TKind::Button, spoken(b.textcaption, b.hint));
        p.fade->SetStep(Contains(AsciiLower(b.go), "contextmenu") ? 3 : 4);
        p.pointerOver = false;
        p.pressed = false;
    }

    // Single switches and switch groups carry the same four pictures and captions.
    auto buildSwitches = [&](auto& switches, std::vector<RSwthPic>& pics, int kind) {
        ResizeSwthPics(pics, switches.size());
        for (std::size_t i = 0; i < switches.size(); ++i) {
            auto& s = switches[i];
            RSwthPic& p = pics[i];
            const int idx = static_cast<int>(i);
            const bool up = !s.textcaptionup.empty();
            Guarded([&] {
                if (upLook(p.fn1, s.fn1, [&] { if (up) DrawStateCaption(kind, idx, "up"); })) {
                    s.right = s.vx + p.fn1.width();
                    s.bottom = s.vy + p.fn1.height();
                }
            });
            Guarded([&] { defer(p.fn2, p.lookScreen[0], s.fn2); });
            Guarded([&] { defer(p.fn3, p.lookScreen[1], s.fn3); });
            Guarded([&] { defer(p.fn4, p.lookScreen[2], s.fn4); });
            place(p.control, s.vx, s.vy, s.right, s.bottom, s.hint);
            if (p.control) {
                const QString name = spoken(s.textcaptionup.empty() ? s.textcaptiondn : s.textcaptionup, s.hint);
                const QString onName = s.textcaptiondn.empty() ? QString() : spoken(s.textcaptiondn, s.hint);
                // The state is read from the current screen's record each time it is asked.
                auto on = [this, kind, i] {
                    const RScreen* cur = Screen();
                    if (!cur) return false;
                    if (kind == kKindSwitchOne) return i < cur->switchOnes.size() && cur->switchOnes[i].state;
                    return i < cur->switchGroups.size() && cur->switchGroups[i].state;
                };
                if constexpr (std::is_same_v<std::decay_t<decltype(s)>, RSwthGrp>)
                    // Named as drawn: a group's "2d" and "3d" read "2D" and "3D".
                    p.control->Describe(THitControl::TKind::Radio,
                                        name == QLatin1String("2d") || name == QLatin1String("3d") ? name.toUpper() : name, on,
                                        s.group);
                else
                    p.control->Describe(THitControl::TKind::Toggle, name, on, -1, onName);
            }
            p.fade->SetStep(4);
        }
    };
    buildSwitches(scr->switchOnes, swthOnePics_, kKindSwitchOne);
    buildSwitches(scr->switchGroups, swthGrpPics_, kKindSwitchGroup);

    // Last: at start the background has been decoding beside the looks.
    QImage bg = TakeBackground(scr->background);
    if (!bg.isNull() || startup) background_ = bg;
    bg = QImage();
    if (startup && !background_.isNull()) setFixedSize(background_.size());
}

void TMainForm::EnsureLooks(int kind, std::size_t i) {
    // Decoded as the screen build did it, from the records of the screen the look waits for.
    auto decode = [&](QImage& target, int& lookScreen, auto member, const char* state, bool caption) {
        const int screen = lookScreen;
        if (screen == kLooksLoaded) return;
        // The look is marked as loaded before the attempt, so a file that fails is not read again
        // at every pointer move.
        lookScreen = kLooksLoaded;
        if (screen < 0 || static_cast<std::size_t>(screen) >= catalogue_.screens.size()) return;
        // The name comes from the screen the look was put off on. If it was put off on screen 1
        // and screen 0 has no file for it, it is still loaded from screen 1's record.
        const std::string* name = member(catalogue_.screens[static_cast<std::size_t>(screen)]);
        if (!name) return;
        Guarded([&] {
            target = LoadPicture(*name);
            // The screen number goes along so that the text, font and colour come from the same
            // record as the picture.
            if (!target.isNull() && caption) DrawStateCaption(kind, static_cast<int>(i), state, screen);
        });
    };
    if (kind == kKindButton) {
        if (i >= btnPics_.size()) return;
        RBtnPic& p = btnPics_[i];
        auto button = [&](const RScreen& s) { return i < s.buttons.size() ? &s.buttons[i] : nullptr; };
        auto caption = [&](int screen) {
            const RBtn* b = screen >= 0 && static_cast<std::size_t>(screen) < catalogue_.screens.size()
                                ? button(catalogue_.screens[static_cast<std::size_t>(screen)])
                                : nullptr;
            return b && !ReadStringValue(b->textcaption, 1).empty();
        };
        // The caption test is an argument, so it is worked out before decode overwrites the stored
        // screen number it depends on.
        decode(p.move, p.lookScreen[0], [&](const RScreen& s) { const RBtn* b = button(s); return b ? &b->fn2 : nullptr; },
               "mv", caption(p.lookScreen[0]));
        decode(p.down, p.lookScreen[1], [&](const RScreen& s) { const RBtn* b = button(s); return b ? &b->fn3 : nullptr; },
               "dn", caption(p.lookScreen[1]));
        return;
    }
    auto switches = [&](auto records, std::vector<RSwthPic>& pics) {
        if (i >= pics.size()) return;
        RSwthPic& p = pics[i];
        auto record = [&](int screen) {
            // The null must have the same pointer type as the other return for the lambda to
            // compile. The expression inside decltype is never run, so it does not touch the list.
            if (screen < 0 || static_cast<std::size_t>(screen) >= catalogue_.screens.size()) return decltype(records(catalogue_.screens[0]))(nullptr);
            return records(catalogue_.screens[static_cast<std::size_t>(screen)]);
        };
        auto up = [&](int screen) { auto* r = record(screen); return r && !r->textcaptionup.empty(); };
        auto dn = [&](int screen) { auto* r = record(screen); return r && !r->textcaptiondn.empty(); };
        // The picture under the pointer in the off state belongs with the off caption; the two
        // looks below show the on state and test the on caption.
        decode(p.fn2, p.lookScreen[0], [&](const RScreen& s) { auto* r = records(s); return r ? &r->fn2 : nullptr; }, "mvup",
               up(p.lookScreen[0]));
        decode(p.fn3, p.lookScreen[1], [&](const RScreen& s) { auto* r = records(s); return r ? &r->fn3 : nullptr; }, "mvdn",
               dn(p.lookScreen[1]));
        decode(p.fn4, p.lookScreen[2], [&](const RScreen& s) { auto* r = records(s); return r ? &r->fn4 : nullptr; }, "dn",
               dn(p.lookScreen[2]));
    };
    if (kind == kKindSwitchOne)
        switches([&](const RScreen& s) { return i < s.switchOnes.size() ? &s.switchOnes[i] : nullptr; }, swthOnePics_);
    else if (kind == kKindSwitchGroup)
        switches([&](const RScreen& s) { return i < s.switchGroups.size() ? &s.switchGroups[i] : nullptr; }, swthGrpPics_);
}

void TMainForm::PaintRestLooks() {
    RScreen* scr = Screen();
    // The resting looks are drawn into the background itself, so FormPaint needs layers only for
    // controls in another state. This has to run after BuildScreenSkin has set the background,
    // which would otherwise replace them.
    if (!scr || background_.isNull()) return;
    QPainter p(&background_);
    for (std::size_t i = 0; i < scr->buttons.size() && i < btnPics_.size(); ++i)
        if (!btnPics_[i].up.isNull()) p.drawImage(scr->buttons[i].vx, scr->buttons[i].vy, btnPics_[i].up);
    for (std::size_t i = 0; i < scr->switchOnes.size() && i < swthOnePics_.size(); ++i)
        if (!swthOnePics_[i].fn1.isNull())
            p.drawImage(scr->switchOnes[i].vx, scr->switchOnes[i].vy, swthOnePics_[i].fn1);
    for (std::size_t i = 0; i < scr->switchGroups.size() && i < swthGrpPics_.size(); ++i)
        if (!swthGrpPics_[i].fn1.isNull())
            p.drawImage(scr->switchGroups[i].vx, scr->switchGroups[i].vy, swthGrpPics_[i].fn1);
}

void TMainForm::FormPaint() {
    // A window that has no size yet takes the background's; if that is empty too, the old face is
    // left untouched.
    const QSize sz = size().isEmpty() ? background_.size() : size();
    if (sz.isEmpty()) return;
    // The face is the background with layers over it, composed as the window paints: the looks
    // the controls show, then the text lines; what is drawn later goes on top.
    faceSize_ = sz;
    // Everything drawn since the last rebuild goes, so the looks below are worked out again from
    // the stored pointer and switch states.
    layers_.clear();
    if (RScreen* scr = Screen()) {
        for (std::size_t i = 0; i < scr->buttons.size() && i < btnPics_.size(); ++i)
            if (btnPics_[i].pointerOver) {
                EnsureLooks(kKindButton, i);
                AddFaceLayer(QPoint(scr->buttons[i].vx, scr->buttons[i].vy), btnPics_[i].move);
            }
        auto switchLook = [&](const auto& s, const RSwthPic& pic, int kind, std::size_t i) {
            // A switch that is off with no pointer over it needs no layer, as its look is in the
            // background already, and its other pictures can go on waiting.
            if (s.pointerOver || s.state) EnsureLooks(kind, i);
            const QImage* look = nullptr;
            // On with the pointer over it gives fn3, off with the pointer fn2, on without the
            // pointer fn4.
            if (s.pointerOver) look = s.state ? &pic.fn3 : &pic.fn2;
            else if (s.state) look = &pic.fn4;
            if (look) AddFaceLayer(QPoint(s.vx, s.vy), *look);
        };
        for (std::size_t i = 0; i < scr->switchOnes.size() && i < swthOnePics_.size(); ++i)
            switchLook(scr->switchOnes[i], swthOnePics_[i], kKindSwitchOne, i);
        for (std::size_t i = 0; i < scr->switchGroups.size() && i < swthGrpPics_.size(); ++i)
            switchLook(scr->switchGroups[i], swthGrpPics_[i], kKindSwitchGroup, i);
    }
    // The text layer is pushed directly because AddFaceLayer refuses a null picture. It comes
    // after the looks, so the text lies over them.
    layers_.push_back(RFaceLayer{QPoint(), QImage(), QRegion(QRect(QPoint(), sz)), true});
    update();
}

void TMainForm::paintEvent(QPaintEvent* e) {
    // The first screen is on its way to the reader: the parts that wait for it come next.
    if (!lateParts_.empty() && !latePartsPosted_) {
        latePartsPosted_ = true;
        QTimer::singleShot(0, this, [this] { CreateLateParts(); });
    }
    QPainter p(this);
    if (InStandardLayout() || faceSize_.isEmpty()) {
        p.fillRect(rect(), InStandardLayout() ? palette().color(QPalette::Window) : QColor(Qt::white));
        return;
    }
    QRegion area = e->region();
    // While the window opens only its region shows on the screen: the rest is painted as the
    // region reveals it (a grab paints everything).
    const bool onScreen = backingStore() && p.paintEngine() && p.paintEngine()->paintDevice() == backingStore()->paintDevice();
    if (openingRunning_ && onScreen) area &= region_;
    if (onScreen && OnWayland()) {
        // No compositor clips to the window's shape there: outside it the window is see-through.
        QRegion shape = mask();
        if (reshaping_) shape = region_.isEmpty() ? QRegion(-1, -1, 1, 1) : region_;
        if (!shape.isEmpty()) {
            const QRegion outside = area - shape;
            if (!outside.isEmpty()) {
                // Saved and restored, not unclipped: after setClipping(false) Qt's raster engine
                // leaves the next setClipRegion unapplied, and the face was drawn over the cut
                // corners and over the status line's blended band.
                p.save();
                p.setClipRegion(outside);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.fillRect(rect(), Qt::transparent);
                p.restore();
            }
            area &= shape;
        }
    }
    if (!area.isEmpty()) PaintWindowFace(p, area);
}

// ---- pointer ----

bool TMainForm::Tree2RuleBlocks(const RSwthOne& s) const {
    // Only a book with both trees, and only while neither shows.
    const ROwners& o = Owners();
    if (!o.mainTree || !o.secondaryTree || TreesVisible()) return false;
    // Either command naming the tree is enough, so the rule holds whether the switch is on or off.
    return SameText1251(s.goup, "tree2") || SameText1251(s.godown, "tree2");
}

// Pointer moves and releases over the running 3D clip are the clip's, not the skin's.
bool TMainForm::PointerOnActiveClip(int x, int y) const {
    IClip3D* clip = Owners().clip3d;
    return clip && clip->IsClipActive() && clip->ClipContains(x, y);
}

void TMainForm::FormMouseMove(int x, int y) {
    RScreen* scr = Screen();
    if (!scr || PointerOnActiveClip(x, y)) return;
    for (std::size_t i = 0; i < scr->buttons.size() && i < btnPics_.size(); ++i) {
        const RBtn& b = scr->buttons[i];
        RBtnPic& p = btnPics_[i];
        const bool inside = RectHits(b.vx, b.vy, b.right, b.bottom, x, y);
        // Pictures are decoded only when the pointer crosses the edge, and before the fade below
        // reads them. Moves that stay inside or outside start nothing.
        if (inside != p.pointerOver) EnsureLooks(kKindButton, i);
        if (inside && !p.pointerOver) {
            p.fade->StartCrossFade(p.up, p.move, QPoint(b.vx, b.vy));
            p.pointerOver = true;
        } else if (!inside && p.pointerOver) {
            p.fade->StartCrossFade(p.move, p.up, QPoint(b.vx, b.vy));
            p.pointerOver = false;
            // Leaving a held button cancels the press: letting go elsewhere, or after coming back,
            // does not run its command.
            p.pressed = false;
        }
    }
    for (std::size_t i = 0; i < scr->switchOnes.size() && i < swthOnePics_.size(); ++i) {
        RSwthOne& s = scr->switchOnes[i];
        RSwthPic& p = swthOnePics_[i];
        const bool inside = RectHits(s.vx, s.vy, s.right, s.bottom, x, y);
        if (inside != s.pointerOver) EnsureLooks(kKindSwitchOne, i);
        if (inside && !s.pointerOver) {
            if (Tree2RuleBlocks(s)) return;
            // The fade starts from the look on show: an off switch goes from fn1 to fn2, one that
            // is on from fn4 to fn3. Leaving runs the same pairs backwards.
            if (!s.state)
                p.fade->StartCrossFade(p.fn1, p.fn2, QPoint(s.vx, s.vy));
            else
                p.fade->StartCrossFade(p.fn4, p.fn3, QPoint(s.vx, s.vy));
            s.pointerOver = true;
        } else if (!inside && s.pointerOver) {
            if (!s.state)
                p.fade->StartCrossFade(p.fn2, p.fn1, QPoint(s.vx, s.vy));
            else
                p.fade->StartCrossFade(p.fn3, p.fn4, QPoint(s.vx, s.vy));
            s.pointerOver = false;
        }
    }
    for (std::size_t i = 0; i < scr->switchGroups.size() && i < swthGrpPics_.size(); ++i) {
        RSwthGrp& s = scr->switchGroups[i];
        RSwthPic& p = swthGrpPics_[i];
        const bool inside = RectHits(s.vx, s.vy, s.right, s.bottom, x, y);
        if (inside != s.pointerOver) EnsureLooks(kKindSwitchGroup, i);
        if (inside && !s.pointerOver) {
            // Group switches change at once, without a fade.
            DrawDirect(QPoint(s.vx, s.vy), s.state ? p.fn3 : p.fn2);
            s.pointerOver = true;
        } else if (!inside && s.pointerOver) {
            DrawDirect(QPoint(s.vx, s.vy), s.state ? p.fn4 : p.fn1);
            s.pointerOver = false;
        }
    }
}

void TMainForm::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    HideAllPopups();
    // A press on the 3D clip freezes or resumes it; a frozen clip is part of the window and
    // drags it like the background.
    if (IClip3D* clip = Owners().clip3d; clip && clip->ClipClick(x, y)) {
        // Whether it now stands still is asked once the device has settled, while the window
        // goes on painting; a press released by then moves nothing.
        const unsigned press = pressSerial_;
        QTimer::singleShot(kClipSettleMs, this, [this, press, button] {
            if (press != pressSerial_ || !pressHeld_ || button != Qt::LeftButton) return;
            Guarded([&] {
                if (IClip3D* c = Owners().clip3d; c && c->IsClipStill()) StartDrag(dragPress_);
            });
        });
        return;
    }
    RScreen* scr = Screen();
    if (!scr) {
        StartDrag(dragPress_);
        return;
    }
    const bool shiftHeld = shift & Qt::ShiftModifier;
    // Overlapping buttons: the first one under the pointer that is not pressed yet takes it.
    bool hit = false;
    for (std::size_t i = 0; i < scr->buttons.size() && i < btnPics_.size(); ++i) {
        const RBtn& b = scr->buttons[i];
        if (!RectHits(b.vx, b.vy, b.right, b.bottom, x, y)) continue;
        hit = true;
        RBtnPic& p = btnPics_[i];
        if (p.pressed) continue;
        EnsureLooks(kKindButton, i);
        p.fade->StartCrossFade(p.move, p.down, QPoint(b.vx, b.vy));
        p.pressed = true;
        return;  // the command runs on release
    }
    for (std::size_t i = 0; i < scr->switchOnes.size() && i < swthOnePics_.size(); ++i) {
        RSwthOne& s = scr->switchOnes[i];
        if (!RectHits(s.vx, s.vy, s.right, s.bottom, x, y)) continue;
        if (Tree2RuleBlocks(s)) return;
        RSwthPic& p = swthOnePics_[i];
        const int idx = static_cast<int>(i);
        EnsureLooks(kKindSwitchOne, i);
        if (!s.state) {
            p.fade->StartCrossFade(p.fn2, p.fn3, QPoint(s.vx, s.vy));
            s.state = true;
            if (!shiftHeld) ExecuteCommand(s.godown, s.wav, idx, kKindSwitchOne, 0);
        } else {
            p.fade->StartCrossFade(p.fn3, p.fn2, QPoint(s.vx, s.vy));
            s.state = false;
            if (!shiftHeld) ExecuteCommand(s.goup, s.wav, idx, kKindSwitchOne, 0);
        }
        return;
    }
    for (std::size_t i = 0; i < scr->switchGroups.size() && i < swthGrpPics_.size(); ++i) {
        RSwthGrp& s = scr->switchGroups[i];
        if (!RectHits(s.vx, s.vy, s.right, s.bottom, x, y)) continue;
        if (s.state) return;
        EnsureLooks(kKindSwitchGroup, i);
        DrawDirect(QPoint(s.vx, s.vy), shiftHeld ? swthGrpPics_[i].fn4 : swthGrpPics_[i].fn3);
        for (std::size_t j = 0; j < scr->switchGroups.size() && j < swthGrpPics_.size(); ++j) {
            RSwthGrp& o = scr->switchGroups[j];
            if (j == i || o.group != s.group || !o.state) continue;
            DrawDirect(QPoint(o.vx, o.vy), swthGrpPics_[j].fn1);
            o.state = false;
        }
        s.state = true;
        if (!shiftHeld) ExecuteCommand(s.go, s.wav, static_cast<int>(i), kKindSwitchGroup, 0);
        return;
    }
    if (!hit) StartDrag(dragPress_);
}

void TMainForm::FormMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    // The starting screen is remembered because a command may leave it; the indexes and positions
    // tested here belong to that screen alone.
    const int screen = currentScreen_;
    RScreen* scr = Screen();
    if (!scr || PointerOnActiveClip(x, y)) return;
    for (std::size_t i = 0; currentScreen_ == screen && i < scr->buttons.size() && i < btnPics_.size(); ++i) {
        const RBtn b = scr->buttons[i];  // the command may rebuild the records
        if (!RectHits(b.vx, b.vy, b.right, b.bottom, x, y)) continue;
        RBtnPic& p = btnPics_[i];
        EnsureLooks(kKindButton, i);
        if (p.pressed) {
            p.pressed = false;
            // The frame the clip shows when the second screen is asked for stays in the picture.
            if (b.go.rfind("screen2", 0) == 0)
                if (IClip3D* clip = Owners().clip3d; clip && clip->IsClipActive() && !clip->IsClipStill())
                    clip->FreezeClip();
            // No fade back is started for a command that leaves this screen, as it would draw over
            // what comes next. The first two are matched by their beginning, so "screen2=page.htm"
            // counts; "1" must be the whole command.
            const bool leaves = b.go.rfind("screen2", 0) == 0 || b.go.rfind("exit", 0) == 0 || b.go == "1";
            if (!leaves) p.fade->StartCrossFade(p.down, p.move, QPoint(b.vx, b.vy));
            ExecuteCommand(b.go, b.wav, static_cast<int>(i), kKindButton, 0);
            if (currentScreen_ != screen) return;
            // The command may have rebuilt the catalogue without changing the screen number, so
            // the pointer is fetched again before the loop goes on.
            scr = Screen();
            if (!scr) return;
        } else {
            p.fade->StartCrossFade(p.down, p.up, QPoint(b.vx, b.vy));
        }
    }
    if (currentScreen_ != screen || !(scr = Screen())) return;
    for (std::size_t i = 0; i < scr->switchGroups.size(); ++i) {
        RSwthGrp& s = scr->switchGroups[i];
        if (!RectHits(s.vx, s.vy, s.right, s.bottom, x, y)) continue;
        // Clearing the flag makes FormMouseMove treat the pointer as newly arrived and draw the
        // look again. After a press with Shift, which left fn4, the release brings up fn3.
        s.pointerOver = false;
        FormMouseMove(x, y);
        scr = Screen();
        if (!scr) return;
    }
}

void TMainForm::StartDrag(const QPoint& globalPos) {
    if (handedPress_) return;
    drag_.Start(*this, globalPos);
}

void TMainForm::HandlePointerMove(const QPoint& p, const QPoint& global) {
    // A move the drag uses ends here, so controls do not change their looks while the window is
    // being dragged.
    if (drag_.Follow(*this, global)) return;
    Guarded([&] { FormMouseMove(p.x(), p.y()); });
}

void TMainForm::HandlePointerPress(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& p,
                                   const QPoint& global) {
    dragPress_ = global;
    ++pressSerial_;
    pressHeld_ = true;
    Guarded([&] { FormMouseDown(button, mods, p.x(), p.y()); });
}

void TMainForm::HandlePointerRelease(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& p) {
    pressHeld_ = false;
    if (drag_.End()) return;
    Guarded([&] { FormMouseUp(button, mods, p.x(), p.y()); });
}

void TMainForm::mouseMoveEvent(QMouseEvent* e) {
    // The position inside the window is for hit tests; the one on the screen is for dragging, as
    // the window itself moves under the pointer then.
    HandlePointerMove(e->position().toPoint(), e->globalPosition().toPoint());
}
void TMainForm::mousePressEvent(QMouseEvent* e) {
    HandlePointerPress(e->button(), e->modifiers(), e->position().toPoint(), e->globalPosition().toPoint());
}
void TMainForm::mouseReleaseEvent(QMouseEvent* e) {
    HandlePointerRelease(e->button(), e->modifiers(), e->position().toPoint());
}

}  // namespace eb
