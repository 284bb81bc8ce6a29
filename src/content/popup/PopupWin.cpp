/*
 * Builds the skinned popup menus of the current screen, shows them and runs what is chosen in
 * them. The controller makes one window per popup record and fills it from the record, the
 * favorites or the page history. A window stacks its items and paints each from one of three
 * pictures that already carry the caption; pointer and keys light an item through the same flag. A
 * press goes through PressItem to ChooseItem, which removes the item in delete mode, or else hides
 * the popup and gives the command to the controller to run later. Popups are found only while the
 * screen they were built for is current.
 */
#include "content/popup/PopupWin.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <charconv>
#include <cstring>

#include "describe/commands.h"
#include "describe/values.h"
#include "html/frameviewer.h"
#include "html/htmlviewer.h"
#include "platform/display_server.h"
#include "platform/qimage_bytes.h"
#include "platform/qtext.h"
#include "skin/HitControl.h"
#include "skin/SkinPaint.h"
#include "skin/StatusWidgets.h"

namespace eb {

namespace {

// Replaces a negative margin from the record, and is left free on both sides of an item that has
// no picture to give it a width.
constexpr int kDefaultMargin = 5;
constexpr int kCaptionInset = 7;
// A popup shown again this soon after its last showing does not slide in again.
constexpr qint64 kSlidePauseMs = 250;
constexpr int kSlideMs = 100;
constexpr int kSlideScreen = 1;    // the second screen
constexpr int kOutlineScreen = 0;  // the first screen
// Size of a popup whose background cannot be loaded.
constexpr int kFallbackWidth = 160;
constexpr int kFallbackHeight = 40;
// A hint longer than this is shown cut (a stored caption may be of any length).
constexpr qsizetype kMaxHintChars = 512;

// Milliseconds since the first call. They are good for differences only, and a change of the wall
// clock does not disturb the slide pause.
qint64 TickCount() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// An empty path, an unreadable picture and an exception all end as a null image, which callers
// replace with a blank or a flat fill.
QImage LoadPicture(const std::string& path) {
    if (path.empty()) return {};
    try {
        QImage img = ReadContentImage(path);
        if (!img.isNull()) return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } catch (...) {
    }
    return {};
}

QImage Blank(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A short list falls back to its first entry: with two pictures declared, items 0 and 1 get their
// own and item 2 gets the first again. The reference points into the list, so it lasts as long as
// the list does.
const std::string& EntryAt(const TDynamicStringArray& list, int position) {
    static const std::string none;
    if (list.empty()) return none;
    const auto i = static_cast<std::size_t>(position);
    return i < list.size() ? list[i] : list.front();
}

// The longest head of text that fits width with "..." after it (widths grow with the head).
QString FitText(const QString& text, const QFontMetrics& m, int width) {
    if (m.horizontalAdvance(text) <= width) return text;
    const QString dots = QStringLiteral("...");
    // Binary search over the length of the head. The whole text is already known not to fit, so
    // the search starts one below it. With 10 characters of which 5 fit, it tries 4, 7, 5 and 6
    // and keeps 5. If not even the dots fit, best stays 0 and the dots alone come back.
    qsizetype lo = 0, hi = text.size() - 1, best = 0;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (m.horizontalAdvance(text.left(mid) + dots) <= width) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return text.left(best) + dots;
}

// Outline points "x,y"; anything else is skipped.
QPolygon VertexPolygon(const TDynamicStringArray& vertex) {
    QPolygon poly;
    for (const std::string& v : vertex) {
        const std::size_t comma = v.find(',');
        if (comma == std::string::npos) continue;
        // The whole trimmed part must be a number: " 12 " is taken, "12px" is not. A point such as
        // "1,2,3" is skipped too, because the part after the first comma is "2,3".
        auto number = [](std::string_view s, int& out) {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
            while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
            const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
            return r.ec == std::errc() && r.ptr == s.data() + s.size();
        };
        int x = 0, y = 0;
        if (number(std::string_view(v).substr(0, comma), x) && number(std::string_view(v).substr(comma + 1), y))
            poly << QPoint(x, y);
    }
    return poly;
}

// The background at another height: the top and the bottom margin rows kept, the rows between
// filled with the picture's middle row.
QImage StretchBackground(const QImage& source, int height, int margin) {
    if (source.isNull() || height <= 0 || height == source.height()) return source;
    const int oldH = source.height();
    // Holding the margin within both heights keeps the row numbers below from going negative.
    const int m = std::clamp(margin, 0, std::min(oldH, height));
    QImage out(source.width(), height, source.format());
    const auto bytes = static_cast<std::size_t>(source.bytesPerLine());
    auto copyRow = [&](int to, int from) { std::memcpy(out.scanLine(to), source.constScanLine(from), bytes); };
    // The head that is kept is everything above the bottom margin, as far as the new height has
    // room. A picture 40 high with margin 5, brought to 100, keeps rows 0 to 34, repeats row 20 in
    // rows 35 to 94 and ends with rows 35 to 39. Brought to 20 it keeps rows 0 to 14 and the same
    // last five, with no filling.
    const int keepTop = std::min(oldH - m, height - m);
    for (int y = 0; y < keepTop; ++y) copyRow(y, y);
    for (int y = keepTop; y < height - m; ++y) copyRow(y, oldH / 2);
    for (int k = 0; k < m; ++k) copyRow(height - m + k, oldH - m + k);
    return out;
}

QFont LookFont(const TItemsBtn& item, int look) {
    return CaptionFont(item.fontName[look], item.fontSize[look], FontStylesFromText(item.styleText[look]));
}

}  // namespace

// ---------------------------------------------------------------- TItemsBtn

TItemsBtn::TItemsBtn(TPopupWindow* popup)
    : popup_(popup), size_(std::max(20, popup->width() - 2 * kDefaultMargin), kFallbackItemHeight) {}

// The up picture comes first because it sets the item's size, and the blanks for the other two
// looks are made in that size. Without an up picture the item keeps the size it had.
void TItemsBtn::LoadLook() {
    if (QImage up = popup_->Picture(upFile); !up.isNull()) {
        up_ = up;
        size_ = up.size();
    } else {
        up_ = Blank(size_);
    }
    move_ = popup_->Picture(moveFile);
    if (move_.isNull()) move_ = Blank(size_);
    down_ = popup_->Picture(downFile);
    if (down_.isNull()) down_ = Blank(size_);
}

void TItemsBtn::SetCaption(const QString& text) {
    // An unchanged text is not drawn again, so code that changes the picture files under the same
    // caption must call DrawCaption itself.
    if (text == caption_) return;
    caption_ = text;
    DrawCaption();
    popup_->update();
}

void TItemsBtn::DrawCaption() {
    // Captions are painted into the pictures, so clean ones are taken first, or the new text would
    // lie over the old. QImage copies on write, which leaves the popup's cached pictures
    // unpainted.
    LoadLook();
    hint_.clear();
    if (caption_.isEmpty()) return;
    const int w = size_.width(), h = size_.height();
    // No item shows more characters than it has pixels: a huge caption is measured by its head.
    const qsizetype probeChars = std::max(16, w + 1);
    const bool cut = caption_.size() > probeChars;
    const QString probe = cut ? caption_.left(probeChars) : caption_;
    // The rest font's metrics decide where the text is cut for each look, while the position and
    // the clip come from the look's own font.
    const QFontMetrics upMetrics(LookFont(*this, 0));
    struct RLook {
        QImage* picture;
        int look;
    };
    const RLook looks[] = {{&up_, 0}, {&move_, 1}, {&down_, 1}};
    for (const RLook& l : looks) {
        const QFont font = LookFont(*this, l.look);
        const QFontMetrics m(font);
        // A caption longer than the probe counts as full width without being measured, which sends
        // it to the branch that shortens it and keeps the hint.
        const int textW = cut ? w : m.horizontalAdvance(probe);
        const int textH = m.height();
        // Text lower than the item is centred: 14 in 20 gives top 3 and bottom 17. A taller font
        // starts 3 pixels above the item and is clipped at its bottom.
        int top = -3, bottom = h;
        if (textH < h) {
            top = (h - textH) / 2;
            bottom = top + textH;
        }
        const int left = kCaptionInset;
        int right = w - kCaptionInset;
        // In an item 100 wide, a caption of 80 needs 94 with both insets and is drawn whole, with
        // right at 87. One of 90 would need 104, so it is shortened to the 86 pixels between the
        // insets and the whole caption becomes the hint.
        if (textW + 2 * kCaptionInset < w) {
            right = textW + kCaptionInset;
            hint_.clear();
        } else {
            hint_ = caption_;
        }
        // An item no wider than its two insets has no room for text; its hint has already been
        // set.
        if (right <= left || bottom <= top) continue;
        const QString fitted = FitText(probe, upMetrics, right - left);
        QPainter p(l.picture);
        p.setClipRect(QRect(left, top, right - left, bottom - top));
        p.setFont(font);
        p.setPen(ColorFromValue(color[l.look]));
        p.drawText(left, top + m.ascent(), fitted);
    }
}

void TItemsBtn::SetShown(bool on) {
    if (on == shown) return;
    shown = on;
    // Clearing placed makes Relayout put everything from this item on in place again; a hidden
    // item must not stay lit or pressed for its next showing.
    if (!on) placed = hover = pressed = false;
    popup_->Relayout();
}

// ---------------------------------------------------------------- TPopupWindow

TPopupWindow::TPopupWindow(TControlPopupWindow* controller, int dataIndex, const RPopupData& data)
    : QWidget(nullptr,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      controller_(controller),
      dataIndex_(dataIndex),
      data_(data) {
    // Shown and clicked without ever being activated: the main window keeps the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt otherwise shows tooltips only in an active window, and this one is not activated.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // With this and the next attribute Qt clears nothing before painting, so paintEvent has to
    // cover the area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is down, and items would not light up
    // under the pointer.
    setMouseTracking(true);
    InstallPopupAccessibility();
    // The size used if the background does not load. It has to be settled before items are added,
    // since a new item takes its first width from the popup.
    resize(kFallbackWidth, kFallbackHeight);
    background_ = LoadPicture(controller_->Host().Folders().exeFolder + data_.fnfon);
    if (!background_.isNull()) resize(background_.size());
    // For left_, top_ and itemLeft_ the value -1 means not fixed: the popup then opens at the
    // point it is given, and items are centred.
    left_ = data_.xfon;
    top_ = data_.yfon;
    itemLeft_ = data_.xbtn;
    margin_ = data_.ybtn;
    // Relayout asks for this as soon as items come in, so it is first set from the number of
    // entries; ApplyOutline sets it again from the points that could be read.
    shaped_ = data_.vertex.size() > 1;
}

TPopupWindow::~TPopupWindow() = default;

QImage TPopupWindow::Picture(const std::string& file) {
    if (file.empty()) return {};
    auto it = pictures_.find(file);
    // A picture that failed to load is remembered as a null image too, so a missing file is not
    // tried again for each item that names it.
    if (it == pictures_.end()) it = pictures_.emplace(file, LoadPicture(file)).first;
    return it->second;
}

const QImage& TPopupWindow::Background() {
    // Stretched from the untouched original and only when the height has changed, so repeated
    // changes of height do not add up in the picture.
    if (stretched_.height() != height() || stretched_.isNull())
        stretched_ = StretchBackground(background_, height(), margin_ < 0 ? kDefaultMargin : margin_);
    return stretched_;
}

bool TPopupWindow::AnyItemShown() const {
    return std::any_of(items_.begin(), items_.end(), [](const auto& i) { return i->shown; });
}

// Index 0 is the look at rest, index 1 the one under the pointer and when pressed. Only the
// picture files depend on the position; fonts, sizes, styles and colors are the same for the whole
// popup.
void TPopupWindow::TakeLook(TItemsBtn& item, int position) const {
    item.upFile = EntryAt(data_.fnbtnup, position);
    item.moveFile = EntryAt(data_.fnbtnmove, position);
    item.downFile = EntryAt(data_.fnbtndown, position);
    item.fontName[0] = FromCp1251(data_.fontup);
    item.fontName[1] = FromCp1251(data_.fontmv);
    item.fontSize[0] = data_.sizeup;
    item.fontSize[1] = data_.sizemv;
    item.styleText[0] = data_.styleup;
    item.styleText[1] = data_.stylemv;
    item.color[0] = data_.colorup;
    item.color[1] = data_.colormv;
}

// Resets the items that stay as well as the new ones: afterwards each is empty and hidden until
// SetItem and SetItemShown fill it. A negative count is taken as 0.
void TPopupWindow::SetItemCount(int n) {
    n = std::max(0, n);
    if (items_.size() > std::size_t(n)) items_.resize(std::size_t(n));
    while (items_.size() < std::size_t(n)) items_.push_back(std::make_unique<TItemsBtn>(this));
    for (std::size_t i = 0; i < items_.size(); ++i) {
        TItemsBtn& item = *items_[i];
        item.command.clear();
        // Cleared directly, since LoadLook below brings clean pictures anyway. Were the old text
        // left here, a later SetCaption with the same text would return early and leave the item
        // blank.
        item.caption_.clear();
        TakeLook(item, static_cast<int>(i));
        item.LoadLook();
        item.hint_.clear();
        item.SetShown(false);
    }
}

void TPopupWindow::AddItem(const QString& caption, const std::string& command) {
    items_.push_back(std::make_unique<TItemsBtn>(this));
    TItemsBtn& item = *items_.back();
    item.command = command;
    TakeLook(item, static_cast<int>(items_.size()) - 1);
    // Needed for an item without a caption: SetCaption finds the empty text unchanged and returns
    // before loading any picture. The look has to be taken before this, because the file names
    // come from it.
    item.LoadLook();
    item.SetCaption(caption);
    item.SetShown(true);
}

// Changes the text and the command but not whether the item is shown; a position outside the list
// is ignored.
void TPopupWindow::SetItem(const QString& caption, const std::string& command, int position) {
    if (position < 0 || std::size_t(position) >= items_.size()) return;
    TItemsBtn& item = *items_[std::size_t(position)];
    item.SetCaption(caption);
    item.command = command;
}

void TPopupWindow::SetItemShown(bool shown, int position) {
    if (position < 0 || std::size_t(position) >= items_.size()) return;
    items_[std::size_t(position)]->SetShown(shown);
}

// Stacks the shown items from the top margin down and fits the popup's height to them.
void TPopupWindow::Relayout() {
    const int m = margin_ < 0 ? kDefaultMargin : margin_;
    std::size_t first = 0;
    while (first < items_.size() && items_[first]->shown && items_[first]->placed) ++first;
    // Items before the first hidden or unplaced one stay where they are, the rest are placed anew.
    // With margin 5 and three items 20 high at 5, 25 and 45, hiding the middle one moves the last
    // to 25 and makes the popup 50 high.
    for (std::size_t i = first; i < items_.size(); ++i) items_[i]->placed = false;
    int sum = 0;
    const TItemsBtn* last = nullptr;
    for (auto& p : items_) {
        TItemsBtn& item = *p;
        if (item.placed) {
            sum += item.size_.height();
            last = &item;
        } else if (item.shown) {
            const int x = itemLeft_ == -1 ? (width() - item.size_.width()) / 2 : itemLeft_;
            const int y = last ? last->pos_.y() + last->size_.height() : m;
            item.pos_ = QPoint(x, y);
            sum += item.size_.height();
            item.placed = true;
            last = &item;
        }
    }
    // A popup with an outline keeps the height of its background, as the outline is drawn for that
    // size.
    if (!shaped_) {
        const int h = std::clamp(sum + 2 * m, 1, kMaxPopupHeight);
        if (h != height()) resize(width(), h);
    }
    update();
}

void TPopupWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TKeepToShape shape(p, *this);
    // During a slide the background and the items move together; the mask set by UpdateMask shows
    // just the part that has slid in.
    p.translate(0, slideOffset_);
    const QImage& bg = Background();
    if (bg.isNull())
        p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    else
        p.drawImage(0, 0, bg);
    for (const auto& i : items_) {
        if (!i->shown || !i->placed) continue;
        // Pressed goes before hover, since an item under the pointer usually has both set.
        p.drawImage(i->pos_, i->pressed ? i->down_ : i->hover ? i->move_ : i->up_);
    }
}

// Compares the pointer with each shown item and repaints only those whose state changes.
void TPopupWindow::PointerAt(const QPoint& pt) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        TItemsBtn& item = *items_[i];
        if (!item.shown) continue;
        const QRect r = item.Rect();
        // The far edges are computed as left plus width, because QRect::right() and bottom() lie
        // one pixel short of that.
        const bool inside = RectHits(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), pt.x(), pt.y());
        if (inside && !item.hover) {
            item.hover = true;
            keyItem_ = static_cast<int>(i);  // the keys go on from where the pointer is
            update(r);
        } else if (!inside && item.hover) {
            // Leaving also releases a press. An item lit by the keys goes dark at the first
            // pointer move outside it, yet keyItem_ stays, so the next arrow key goes on from
            // there.
            item.hover = item.pressed = false;
            update(r);
        }
    }
}

void TPopupWindow::mouseMoveEvent(QMouseEvent* e) {
    // An exception must not travel through Qt's event dispatch, so it ends here.
    try {
        PointerAt(e->position().toPoint());
    } catch (...) {
    }
}

void TPopupWindow::mousePressEvent(QMouseEvent* e) {
    try {
        const QPoint pt = e->position().toPoint();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            TItemsBtn& item = *items_[i];
            const QRect r = item.Rect();
            if (!item.shown || item.pressed ||
                !RectHits(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), pt.x(), pt.y()))
                continue;
            // Leave the loop at once after this: in delete mode the press removes an item, and the
            // reference held here may no longer be valid.
            PressItem(static_cast<int>(i));
            return;
        }
    } catch (...) {
    }
}

// The one way to choose an item, shared by the mouse, the keys and the screen reader's press
// action.
void TPopupWindow::PressItem(int position) {
    if (position < 0 || std::size_t(position) >= items_.size()) return;
    TItemsBtn& item = *items_[std::size_t(position)];
    // An item already down is not chosen a second time.
    if (!item.shown || item.pressed) return;
    item.pressed = true;
    // Painted at once instead of by update(), since the next step hides the popup or removes the
    // item and the pressed look would not be seen.
    repaint(item.Rect());
    // A copy, because RemoveItem overwrites or destroys the item while the command is still being
    // passed by reference.
    const std::string command = item.command;
    ChooseItem(command, position);
}

// Returns whether the key was used. A popup with no shown item refuses every key, so the caller
// can give it to something else.
bool TPopupWindow::PopupKey(int key) {
    std::vector<int> shown;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->shown && items_[i]->placed) shown.push_back(static_cast<int>(i));
    if (shown.empty()) return false;
    // The keys walk the shown positions, not the item numbers: with item 1 of four hidden, Down
    // goes from 0 to 2, and from 3 around to 0. With no mark, Down starts at the first and Up at
    // the last.
    const auto at = std::find(shown.begin(), shown.end(), keyItem_);
    switch (key) {
        case Qt::Key_Down:
            MarkItem(at == shown.end() || std::next(at) == shown.end() ? shown.front() : *std::next(at));
            return true;
        case Qt::Key_Up:
            MarkItem(at == shown.end() || at == shown.begin() ? shown.back() : *std::prev(at));
            return true;
        case Qt::Key_Home:
        case Qt::Key_PageUp:
            MarkItem(shown.front());
            return true;
        case Qt::Key_End:
        case Qt::Key_PageDown:
            MarkItem(shown.back());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Nothing marked yet: the key is the popup's all the same, and chooses nothing.
            if (at != shown.end()) PressItem(keyItem_);
            return true;
        default:
            return false;
    }
}

// Moves the highlight by setting hover on one item and clearing it on the others, so a pointer
// highlight elsewhere goes out as well.
void TPopupWindow::MarkItem(int position) {
    keyItem_ = position;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        TItemsBtn& item = *items_[i];
        const bool on = static_cast<int>(i) == position && item.shown;
        if (item.hover == on) continue;
        item.hover = on;
        if (!on) item.pressed = false;
        update(item.Rect());
    }
    // Sent even if no highlight changed: after a removal the same position holds a different item,
    // and the reader has to name it.
    TellKeyItem();
}

// The wheel is taken and does nothing, so the event goes no further.
void TPopupWindow::wheelEvent(QWheelEvent* e) { e->accept(); }

bool TPopupWindow::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(e);
            for (const auto& i : items_)
                if (i->shown && i->placed && i->Rect().contains(help->pos())) {
                    // The break leaves the loop over the items, so an item whose caption fits ends
                    // in hideText below, like a spot with no item.
                    if (i->hint_.isEmpty()) break;
                    const QString hint = i->hint_.size() > kMaxHintChars
                                             ? i->hint_.left(kMaxHintChars) + QStringLiteral("...")
                                             : i->hint_;
                    QToolTip::showText(help->globalPos(), hint, this, i->Rect());
                    return true;
                }
            QToolTip::hideText();
            return true;
        }
        // The popup is never activated and never takes the focus.
        case QEvent::WindowActivate:
        case QEvent::FocusIn:
        case QEvent::Enter:
        // Nothing is reset when the pointer leaves the popup: the last item stays lit until a move
        // inside, a key or hiding changes it.
        case QEvent::Leave:
            return true;
        default:
            return QWidget::event(e);
    }
}

void TPopupWindow::ApplyOutline() {
    const QPolygon poly = VertexPolygon(data_.vertex);
    // Exactly two readable points fix the popup's height in Relayout but give no region, so such a
    // popup stays rectangular.
    shaped_ = poly.size() > 1;
    // Fewer than three points outline nothing: the popup keeps its rectangle.
    region_ = poly.size() > 2 ? QRegion(poly, Qt::WindingFill) : QRegion();
    UpdateMask();
}

// Joins the two things that limit the visible area, the outline and the part that has slid in. It
// must be called after either changes.
void TPopupWindow::UpdateMask() {
    QRegion r = region_.isEmpty() ? QRegion(rect()) : region_;
    if (!slideClip_.isNull()) r &= slideClip_;
    // Without either limit the mask is removed altogether. If the two do not overlap, a single
    // pixel outside the window is used, because Qt takes an empty mask as no mask and would show
    // everything.
    if (region_.isEmpty() && slideClip_.isNull())
        clearMask();
    else
        setMask(r.isEmpty() ? QRegion(-1, -1, 1, 1) : r);
}

// The animation and its two connections are made once and used again; the handlers read the height
// and the direction as they run, so they suit each later showing.
void TPopupWindow::StartSlide(bool topDown) {
    slidIn_ = true;
    slideTopDown_ = topDown;
    if (!slide_) {
        slide_ = new QVariantAnimation(this);
        slide_->setDuration(kSlideMs);
        connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            const int h = height();
            const int shown = std::clamp(v.toInt(), 1, h);
            // At height 200 with 50 rows in, sliding down uses offset -150 and shows rows 0 to 49,
            // which hold the lower end of the picture. Sliding up uses offset 150 and shows rows
            // 150 to 199, which hold its upper end.
            if (slideTopDown_) {
                slideOffset_ = shown - h;
                slideClip_ = QRect(0, 0, width(), shown);
            } else {
                slideOffset_ = h - shown;
                slideClip_ = QRect(0, h - shown, width(), shown);
            }
            UpdateMask();
            update();
        });
        connect(slide_, &QVariantAnimation::finished, this, [this] {
            slideOffset_ = 0;
            slideClip_ = QRect();
            UpdateMask();
            update();
        });
    }
    // Stopped before the new range is set, so that a slide still running starts again from one
    // row.
    slide_->stop();
    slide_->setStartValue(1);
    slide_->setEndValue(std::max(1, height()));
    slide_->start();
}

void TPopupWindow::PlaceAndShow(QPoint point) {
    try {
        slidIn_ = false;
        QWidget* main = controller_->Host().MainWindow();
        // A declared coordinate is relative to the main window and replaces that axis of the
        // point; the other axis may still come from the caller.
        if (main && left_ != -1) point.setX(main->mapToGlobal(QPoint(left_, 0)).x());
        if (main && top_ != -1) point.setY(main->mapToGlobal(QPoint(0, top_)).y());
        QScreen* screen = QGuiApplication::screenAt(point);
        // The point may lie on no screen, for example in a gap between two monitors.
        if (!screen) screen = QGuiApplication::primaryScreen();
        int w = width(), h = height();
        int x = point.x(), y = point.y();
        if (screen) {
            const QRect d = screen->availableGeometry();
            // Larger than the desktop: the part that fits is shown.
            w = std::min(w, d.width());
            h = std::min(h, d.height());
            // The far edges are corrected first and the near ones last. With a desktop from 0 to
            // 1080, a popup 200 high asked for at 1000 goes to 880.
            if (y + h > d.top() + d.height()) y = d.top() + d.height() - h;
            if (x + w > d.left() + d.width()) x = d.left() + d.width() - w;
            if (x < d.left()) x = d.left();
            if (y < d.top()) y = d.top();
        }
        // Over the main window, at this spot relative to it (a Wayland compositor places it so).
        SetTransientParent(this, main);
        setGeometry(x, y, w, h);
        const int current = controller_->Host().CurrentScreen();
        const qint64 now = TickCount();
        // A slide needs a pause since the last showing, animations offered by the style, and the
        // second screen as the current one.
        const bool slide = (!lastShown_ || now - *lastShown_ > kSlidePauseMs) && controller_->AnimationOffered() &&
                           current == kSlideScreen;
        // Applied before show(), so the popup does not appear as a plain rectangle first.
        if (current == kOutlineScreen) ApplyOutline();
        // A screen reader names the menu by the control that opened it; one opened by a key
        // marks its first item for the keys that follow.
        const THitControl* key = THitControl::KeyPressed();
        setAccessibleName(key ? key->accessibleName() : QString());
        if (isVisible())
            raise();  // a window being shown comes up on top by itself
        show();
        // Only after show(): TellKeyItem says nothing about a popup that is not visible.
        if (key) PopupKey(Qt::Key_Home);
        if (slide)
            StartSlide(QCursor::pos().y() <= y);
        else
            update();
    } catch (...) {
    }
    // Set even when something above threw; the pause is counted from the showing, not from the
    // hiding.
    lastShown_ = TickCount();
}

void TPopupWindow::ChooseItem(const std::string& command, int position) {
    if (deleteMode_) {
        // The popup's list and the favorites are shortened by the same position, which keeps the
        // two in step. Delete mode stays on, so several entries can be removed in one showing.
        RemoveItem(position);
        controller_->DeleteFavorite(position);
        return;
    }
    // Hiding first takes the popup off the screen before the command can change the page behind
    // it.
    HidePopup();
    controller_->RunItemCommand(command);
}

// Moves the contents up by one and drops the last item object, so each object keeps its position.
// Hover is not moved, as it belongs to the place and not to the entry.
void TPopupWindow::RemoveItem(int position) {
    if (position < 0 || std::size_t(position) >= items_.size()) return;
    for (std::size_t i = std::size_t(position); i + 1 < items_.size(); ++i) {
        TItemsBtn& to = *items_[i];
        const TItemsBtn& from = *items_[i + 1];
        to.command = from.command;
        to.upFile = from.upFile;
        to.moveFile = from.moveFile;
        to.downFile = from.downFile;
        // The entry being removed is the pressed one; taking the state of the next entry keeps
        // that press from passing to the one that moves up.
        to.pressed = from.pressed;
        for (int k = 0; k < 2; ++k) {
            to.fontName[k] = from.fontName[k];
            to.fontSize[k] = from.fontSize[k];
            to.styleText[k] = from.styleText[k];
            to.color[k] = from.color[k];
        }
        // The pictures may differ even where the captions agree: always drawn afresh.
        to.caption_ = from.caption_;
        to.DrawCaption();
        // The entry that moved up may have another height, so this place and those below it are
        // computed again.
        to.placed = false;
    }
    items_.pop_back();
    Relayout();
    // An emptied popup closes. Otherwise the mark is kept within the list: with three items and
    // the last one marked and removed, it moves from position 2 to 1.
    if (!AnyItemShown()) HidePopup();
    // The mark stays at its place, on the item that came up into it.
    else if (keyItem_ >= 0) MarkItem(std::min(keyItem_, ItemCount() - 1));
}

void TPopupWindow::HidePopup() {
    for (auto& i : items_) i->hover = i->pressed = false;
    // Must come before keyItem_ is cleared and the window hidden, since both are tested here.
    if (keyItem_ >= 0 && isVisible()) TellFocusBack();
    keyItem_ = -1;
    // Delete mode lasts for one showing; ShowPopup has to set it again each time.
    deleteMode_ = false;
    if (slide_) slide_->stop();
    // A slide that is stopped early does not send finished, so its offset and clip are taken back
    // here.
    slideOffset_ = 0;
    slideClip_ = QRect();
    if (isVisible()) {
        UpdateMask();
        hide();
    }
}

// ---------------------------------------------------------------- TControlPopupWindow

TControlPopupWindow::TControlPopupWindow(std::unique_ptr<TPopupHost> host) : host_(std::move(host)) {
    // A style that gives a duration of 0 has its animations turned off, and the slide follows
    // that.
    animationOffered_ = QApplication::style() &&
                        QApplication::style()->styleHint(QStyle::SH_Widget_Animation_Duration) > 0;
    Owners().popups = this;
    Owners().favorites = this;
}

TControlPopupWindow::~TControlPopupWindow() {
    ROwners& o = Owners();
    // Another controller may have registered itself since, and its entry must be left alone.
    if (o.popups == this) o.popups = nullptr;
    if (o.favorites == this) o.favorites = nullptr;
    try {
        // The favorites object was given a pointer to its popup, so it is released before the
        // popups are destroyed.
        ReleaseFavorite();
    } catch (...) {
    }
    popups_.clear();
}

TPopupWindow* TControlPopupWindow::FindPopup(int number) const {
    // Popups kept from another screen count as absent, which makes requests for them do nothing.
    if (builtScreen_ < 0 || builtScreen_ != host_->CurrentScreen()) return nullptr;
    for (const auto& p : popups_)
        if (p->Number() == number) return p.get();
    return nullptr;
}

void TControlPopupWindow::ReleaseFavorite() {
    if (!favorite_) return;
    const TDynamicFavoriteCaption list = favorite_->Favorites();
    SettingsStore* store = host_->Settings();
    // Stays false when there is no store, when saving fails and when it throws; in each case the
    // list is kept in unsaved_.
    bool saved = false;
    try {
        saved = store && SaveFavorites(*store, list);
    } catch (...) {
    }
    // Unsaved favorites are handed to the next favorites object instead of being read back.
    if (saved)
        unsaved_.reset();
    else
        unsaved_ = list;
    favorite_.reset();
}

void TControlPopupWindow::RebuildPopups() {
    const std::vector<RScreen>& screens = host_->Screens();
    // If only screens 0 and 1 of three declare popups, screen 2 changes nothing. A screen without
    // popups that comes before the last declaring one does clear them.
    int last = -1;
    for (std::size_t s = 0; s < screens.size(); ++s)
        if (!screens[s].popups.empty()) last = static_cast<int>(s);
    const int current = host_->CurrentScreen();
    // Screens after the last one that declares a popup keep what was built last (and the
    // favorites are not saved and read again).
    if (current < 0 || current > last) return;
    HideAllPopups();
    // Saves or keeps the favorites while their popup still exists; clearing the popups first would
    // leave the favorites object with a dangling pointer.
    ReleaseFavorite();
    popups_.clear();
    builtScreen_ = current;
    const TPopupData& data = screens[std::size_t(current)].popups;
    for (std::size_t i = 0; i < data.size(); ++i)
        popups_.push_back(std::make_unique<TPopupWindow>(this, static_cast<int>(i), data[i]));
    for (auto& p : popups_) {
        const int number = p->Number();
        const RPopupData& d = p->Data();
        if (number >= 0 || number == kPopupContextHtml) {
            p->SetItemCount(0);
            // One item per command; captions may run out earlier, and the remaining items get an
            // empty one.
            for (std::size_t j = 0; j < d.go.size(); ++j)
                p->AddItem(j < d.caption.size() ? FromCp1251(d.caption[j]) : QString(), d.go[j]);
        } else if (number == kPopupFavorite) {
            p->SetItemCount(0);
            if (favorite_) continue;  // one favorites list: the first favorites popup holds it
            TDynamicFavoriteCaption list;
            // A list that could not be saved is newer than the stored one, so it goes first.
            if (unsaved_)
                list = *unsaved_;
            else if (SettingsStore* store = host_->Settings())
                list = LoadFavorites(*store);
            favorite_ = std::make_unique<THtmlFavorite>(p.get(), std::move(list));
        } else if (number == kPopupHistoryBack || number == kPopupHistoryForward) {
            // A fixed number of hidden places, which RefillHistoryPopups then fills and shows.
            p->SetItemCount(kHistoryListItems);
        }
    }
    // Comes last because it reaches the popups through FindPopup, which needs both the list and
    // builtScreen_ to be set.
    RefillHistoryPopups();
}

void TControlPopupWindow::ShowPopup(int number, const QPoint& screenPoint) {
    try {
        // Choosing and deleting use the same popup; the delete number only turns on its delete
        // mode.
        const bool favorites = number == kPopupFavorite || number == kPopupFavoriteDelete;
        TPopupWindow* p = FindPopup(favorites ? kPopupFavorite : number);
        if (p && !p->AnyItemShown() && favorites) {
            // An empty list shows nothing: the press is answered on the status line.
            if (TStatusLine* s = Owners().statusLine) s->ShowStatus(QStringLiteral("В избранном нет страниц"));
            return;
        }
        if (!p || !p->AnyItemShown()) return;
        QPoint point = screenPoint;
        // The back list opens to the left of the point, with its right edge there: a point at x
        // 500 and a width of 160 give 340.
        if (number == kPopupHistoryBack) point.rx() -= p->width();
        if (number == kPopupFavoriteDelete) p->SetDeleteMode(true);
        p->PlaceAndShow(point);
        lastShown_ = p;
    } catch (...) {
    }
}

void TControlPopupWindow::HideAllPopups() {
    for (auto& p : popups_) p->HidePopup();
}

bool TControlPopupWindow::PopupKey(int key, Qt::KeyboardModifiers modifiers) {
    // Keys on the numeric pad carry a modifier of their own and are let through; any other
    // modifier leaves the key to the caller.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    TPopupWindow* p = lastShown_;
    if (!p || !p->isVisible()) {
        // The last one shown was hidden: another may still be up.
        p = nullptr;
        for (auto& q : popups_)
            if (q->isVisible()) p = q.get();
    }
    return p && p->PopupKey(key);
}

void TControlPopupWindow::SetItemCount(int number, int n) {
    // Here and in the three methods below, a number with no popup on the current screen is
    // ignored.
    if (TPopupWindow* p = FindPopup(number)) p->SetItemCount(n);
}

void TControlPopupWindow::AddItem(const QString& caption, const std::string& command, int number) {
    if (TPopupWindow* p = FindPopup(number)) p->AddItem(caption, command);
}

void TControlPopupWindow::SetItem(const QString& caption, const std::string& command, int position, int number) {
    if (TPopupWindow* p = FindPopup(number)) p->SetItem(caption, command, position);
}

void TControlPopupWindow::SetItemShown(bool shown, int number, int position) {
    if (TPopupWindow* p = FindPopup(number)) p->SetItemShown(shown, position);
}

void TControlPopupWindow::RefillHistoryPopups() {
    IHtmlPane* pane = Owners().htmlPane;
    if (!pane) return;
    const std::vector<std::string> history = pane->CurrentHistory();
    const QStringList titles = pane->CurrentTitles();
    const int index = pane->CurrentHistoryIndex();
    const int size = static_cast<int>(history.size());
    // Both lists are computed from one reading of the titles, size and index, so they agree with
    // each other.
    const std::pair<int, std::vector<RHistoryItem>> lists[] = {
        {kPopupHistoryBack, HistoryBackItems(titles, size, index)},
        {kPopupHistoryForward, HistoryForwardItems(titles, size, index)}};
    for (const auto& [number, items] : lists)
        for (std::size_t i = 0; i < items.size(); ++i) {
            const int position = static_cast<int>(i);
            // The text and command are set before the item is shown; one that is to be hidden
            // keeps its old text unseen.
            if (items[i].shown) SetItem(items[i].caption, items[i].command, position, number);
            SetItemShown(items[i].shown, number, position);
        }
}

void TControlPopupWindow::AddFavorite() {
    // There is no list when the screen built last has no favorites popup, and the request is then
    // dropped.
    if (favorite_) favorite_->AddFavorite();
}

void TControlPopupWindow::DeleteFavorite(int position) {
    if (favorite_) favorite_->DeleteFavorite(position);
}

void TControlPopupWindow::RunItemCommand(const std::string& command) {
    // Run from the event loop, after the popup's own mouse or key handler has returned; a command
    // that led to RebuildPopups would otherwise destroy the window in the middle of its handler.
    // The command is captured by value, and the call is dropped if the controller is gone by then.
    QTimer::singleShot(0, this, [this, command] {
        try {
            ExecuteItemCommand(command);
        } catch (...) {
        }
    });
}

void TControlPopupWindow::ExecuteItemCommand(const std::string& command) {
    const RFolders& folders = host_->Folders();
    IHtmlPane* pane = Owners().htmlPane;
    const TPopupVerb verb = ClassifyPopupCommand(command);
    // Commands the popups do not know go to the host, with the command text passed as the sound as
    // well.
    if (verb == TPopupVerb::None) {
        host_->ExecuteCommand(command, command, 0, 0, 1);
        return;
    }
    if (verb == TPopupVerb::AddToFavorite) {
        AddFavorite();
        return;
    }
    // Adding a favorite is handled above this test; the verbs below all work on the pane.
    if (!pane) return;
    switch (verb) {
        case TPopupVerb::History:
            pane->GoToHistoryIndex(ReadIntValue(ValueBetweenEquals(command, folders), 1));
            break;
        case TPopupVerb::Html:
            pane->NavigateTo(ValueBetweenEquals(command, folders));
            break;
        case TPopupVerb::HtmlPos:
            pane->NavigateTo(ValueBetweenEquals(command, folders));
            // The page has to be opened first, as the position applies to the page now in the
            // pane. A negative position is taken as 0.
            pane->SetScrollPosition(std::max(0, ReadIntValue(ValueAfterLastEquals(command, folders), 1)));
            break;
        case TPopupVerb::CopyClipboard:
            if (html::TFrameViewer* v = pane->CurrentViewer())
                if (html::THTMLViewer* a = v->ActiveViewer()) a->CopyToClipboard();
            break;
        case TPopupVerb::DefFont:
            pane->ChooseFont();
            break;
        case TPopupVerb::SelectAll:
            pane->SelectAllText();
            break;
        case TPopupVerb::PrintHtml:
            pane->PrintPage(std::string());
            break;
        default:
            break;
    }
}

}  // namespace eb
