/*
 * Shows changing text and a progress bar on skinned windows. TTextMsg turns description records
 * into entries and keeps each one's last measured box, so a later change of words can repaint the
 * old area with the new. TStatusLine blinks by sending its message and an empty string in turn
 * through TTextMsg. TScaleBar works apart from them: it draws into the dialog's background
 * picture, then asks for a repaint, and needs a rebuild on its own screen before steps show.
 */
#include "skin/StatusWidgets.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/qimage_bytes.h"
#include "platform/qtext.h"
#include "store/text1251.h"

namespace eb {

namespace {

// Description sizes are points on a 96-dpi screen; skins are laid out in pixels.
QFont SkinFont(const std::string& name, int points, const std::string& style) {
    QFont f(FromCp1251(name));
    // Adding 36, half of 72, rounds to the nearest pixel: 11 points give 1092 / 72 = 15. Sizes of
    // zero or less become 11, as Qt refuses a pixel size that is not positive.
    f.setPixelSize(points > 0 ? (points * 96 + 36) / 72 : 11);
    f.setBold(style.find("bold") != std::string::npos);
    f.setItalic(style.find("italic") != std::string::npos);
    f.setUnderline(style.find("underline") != std::string::npos);
    f.setStrikeOut(style.find("strikeout") != std::string::npos);
    return f;
}

// A load that throws a standard exception gives a null picture, which TScaleBar::Draw skips.
QImage LoadSkinPicture(const std::string& path) {
    try {
        return ReadContentImage(path);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

TTextMsg::TTextMsg(const std::vector<RText>& texts) {
    entries_.reserve(texts.size());
    for (const RText& t : texts) {
        TTextEntry e;
        e.font = SkinFont(t.font, t.size, t.style);
        e.color = QColor(ColorRed(t.color), ColorGreen(t.color), ColorBlue(t.color));
        // vw serves as a right edge: vx 10 and vw 110 give width 100. The zero height keeps the
        // rectangle empty until Measure runs, so SetTextMsg sees that there is no old area to
        // restore.
        e.rect = QRect(t.vx, t.vy, t.vw > t.vx ? t.vw - t.vx : 0, 0);
        e.text = FromCp1251(t.value);
        e.screen = t.screen;
        e.number = t.number;
        e.status = SameText1251(t.ident, "statusline");
        entries_.push_back(std::move(e));
    }
}

void TTextMsg::PrepareFont(const RText& t) {
    if (t.value.empty()) return;
    const QFontMetrics fm(SkinFont(t.font, t.size, t.style));
    (void)fm.height();
    (void)fm.horizontalAdvance(FromCp1251(t.value));
}

void TTextMsg::SetSurfaces(TSkinSurface* mainWindow, TSkinSurface* dialog) {
    main_ = mainWindow;
    dialog_ = dialog;
}

void TTextMsg::Measure(TTextEntry& e) const {
    QFontMetrics fm(e.font);
    const int w = fm.horizontalAdvance(e.text);
    e.rect = QRect(e.rect.left(), e.rect.top(), w, fm.height());
}

void TTextMsg::PaintTexts(QPainter& painter, int currentScreen, bool onDialog) {
    for (TTextEntry& e : entries_) {
        if (e.screen != currentScreen || (e.number == kTextOnDialog) != onDialog) continue;
        Measure(e);
        painter.setFont(e.font);
        painter.setPen(e.color);
        painter.setBackgroundMode(Qt::TransparentMode);
        // drawText takes the baseline, so the ascent is added to keep rect.top() the top of the
        // line.
        painter.drawText(e.rect.left(), e.rect.top() + QFontMetrics(e.font).ascent(), e.text);
    }
}

QRegion TTextMsg::InkArea(int currentScreen, bool onDialog) const {
    QRegion ink;
    for (const TTextEntry& e : entries_) {
        if (e.screen != currentScreen || (e.number == kTextOnDialog) != onDialog || e.text.isEmpty()) continue;
        // The box PaintTexts measures (no glyph outlines loaded for it), wide enough for overhangs.
        const QFontMetrics fm(e.font);
        const int h = fm.height();
        const QRect box(e.rect.left(), e.rect.top(), fm.horizontalAdvance(e.text), h);
        // For a height of 16 the box grows by 10 pixels at the left, top and bottom and by 18 at
        // the right.
        ink += box.adjusted(-h / 2 - 2, -h / 2 - 2, h + 2, h / 2 + 2);
    }
    return ink;
}

void TTextMsg::SetTextMsg(const std::string& text, int number, bool repaint) {
    SetTextMsg(FromCp1251(text), number, repaint);
}

void TTextMsg::SetTextMsg(const QString& text, int number, bool repaint) {
    bool changed = false;
    for (TTextEntry& e : entries_) {
        const bool match = number >= 0 ? e.number == number : e.status;
        if (!match) continue;
        if (e.text != text) {
            // Copied before Measure overwrites it; otherwise a shorter text would leave the tail
            // of the longer one on screen.
            const QRect old = e.rect;
            e.text = text;
            changed = true;
            if (repaint) {
                TSkinSurface* target = e.number == kTextOnDialog ? dialog_ : main_;
                if (target) {
                    Measure(e);
                    // The old rectangle comes back from the background picture, the new text over it.
                    target->RepaintRect(old.isEmpty() ? e.rect : old.united(e.rect));
                }
            }
        }
        if (number >= 0) break;  // only the first text of that number
    }
    if (changed && changed_) changed_();
}

TStatusLine::TStatusLine(TTextMsg* texts, QObject* parent) : QObject(parent), texts_(texts) {
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, &TStatusLine::Tick);
}

void TStatusLine::ShowStatus(const QString& message) {
    if (!texts_) return;
    message_ = message;
    counter_ = 1;
    texts_->SetTextMsg(message_, -1, true);
    timer_.start();
}

void TStatusLine::ClearStatus() {
    if (!texts_) return;
    timer_.stop();
    message_.clear();
    counter_ = 1;
    texts_->SetTextMsg(QString(), -1, true);
}

void TStatusLine::Tick() {
    if (!texts_) return;
    if (counter_ >= 40) {
        timer_.stop();
        return;
    }
    // Odd counts blank the text, even ones show it. From 1, ticks 1 to 39 alternate and end blank;
    // tick 40 stops the timer, about 8 seconds after ShowStatus.
    texts_->SetTextMsg(counter_ % 2 ? QString() : message_, -1, true);
    ++counter_;
}

TScaleBar::TScaleBar(std::string exeFolder, std::function<int()> currentScreen)
    : exeFolder_(std::move(exeFolder)), currentScreen_(std::move(currentScreen)) {}

void TScaleBar::Draw(const QImage& picture, const QRect& source, const QPoint& at) {
    if (!dialog_ || picture.isNull() || source.isEmpty()) return;
    {
        // The inner scope ends the painter before RepaintRect, so drawing is finished when the
        // picture is read again.
        QPainter p(&dialog_->BackgroundPicture());
        p.drawImage(at, picture, source);
    }
    dialog_->RepaintRect(QRect(at, source.size()));
}

void TScaleBar::RebuildScaleBar() {
    if (Active()) {
        // The pictures of an earlier rebuild are replaced only here, so they stay valid while the
        // bar's screen is current.
        empty_ = LoadSkinPicture(exeFolder_ + "status_up.bmp");
        filled_ = LoadSkinPicture(exeFolder_ + "status_dn.bmp");
        right_ = left_ + empty_.width();
        bottom_ = top_ + empty_.height();
        if (dialog_) {
            const int h = empty_.height();
            Draw(filled_, QRect(0, 0, right_ - left_, h), QPoint(left_, top_));
            // With left 33 and position 40, the empty picture is copied from its column 7 to x 40.
            // ResetScaleBar then covers the whole bar with the empty picture, so a rebuild ends at
            // zero progress.
            Draw(empty_, QRect(position_ - left_, 0, right_ - position_, h), QPoint(position_, top_));
            ResetScaleBar();
        }
    }
    rebuiltFor_ = currentScreen_();
}

void TScaleBar::ResetScaleBar() {
    position_ = left_;
    if (Active()) Draw(empty_, empty_.rect(), QPoint(left_, top_));
}

// Adds one pixel column of the filled picture: at position 40 with left 33, column 7. The position
// advances even while another screen is current and nothing is drawn.
void TScaleBar::StepScaleBar() {
    if (Active()) Draw(filled_, QRect(position_ - left_, 0, 1, empty_.height()), QPoint(position_, top_));
    ++position_;
}

}  // namespace eb
