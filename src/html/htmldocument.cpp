/*
 * Builds a litehtml document from a page's text, lays it out, paints it through a cache of image
 * bands and passes pointer events to it. Load sets up the container, master sheet and limits
 * through Build, Render gives the elements their places, and the drawing, the text runs and the
 * anchor lookup rest on that layout. A page that breaks a limit, while built or while laid out,
 * goes through Refuse, which builds a short notice in its place. The text runs and the order list
 * hold bare pointers into the document, so they are emptied whenever it is dropped.
 */
#include <litehtml.h>
#include <el_text.h>

#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <map>

#include "html/htmlcontainer.h"
#include "html/htmlengine.h"

Q_DECLARE_LOGGING_CATEGORY(lcHtml)

namespace eb::html {

// The engine places an element by its content box, so the rectangle is grown by padding and
// border. Content 100 wide at x = 20 with 5 of padding and 1 of border on each side gives x = 14
// and width 112. A null element gives an empty rectangle.
QRect ElementRect(const std::shared_ptr<litehtml::element>& el) {
    if (!el) return {};
    litehtml::position p = el->get_placement();
    return QRect(p.x - el->padding_left() - el->border_left(), p.y - el->padding_top() - el->border_top(),
                 p.width + el->padding_left() + el->padding_right() + el->border_left() + el->border_right(),
                 p.height + el->padding_top() + el->padding_bottom() + el->border_top() + el->border_bottom());
}

THtmlDocument::THtmlDocument(const TViewSettings& settings, TContentSource source, Media media)
    : settings_(settings), container_(std::make_unique<TDocContainer>(settings, std::move(source), media == Media::Print)) {}

// Takes over a container the caller has made. It must not be null: Load and the pointer events use
// it unchecked.
THtmlDocument::THtmlDocument(const TViewSettings& settings, std::unique_ptr<TDocContainer> container)
    : settings_(settings), container_(std::move(container)) {}

THtmlDocument::~THtmlDocument() {
    // The document's elements refer to the container; they go first.
    runs_.clear();
    // The runs and this list keep bare element pointers, which would dangle once the document lets
    // its elements go.
    order_.clear();
    doc_.reset();
}

namespace {
// A lone number that guards no other data, so relaxed loads and stores are enough.
std::atomic<unsigned long> gMatchBudget{kMaxMatchWork};

// Selector matches are kept while no element changes state: for the build of a document, and for
// each pointer event (its state changes come first, the restyling after).
class TMatching {
public:
    // Puts a fresh cache in place of any earlier one, with the budget as it stands now. The
    // container must outlive this object.
    explicit TMatching(TDocContainer* c) : c_(c) { c_->MatchCache() = NewMatchCache(gMatchBudget.load(std::memory_order_relaxed)); }
    // Runs on exceptions too, so no match outlives the event or build it was made for. It goes
    // through the container, and so also frees a cache that Build has swapped in meanwhile.
    ~TMatching() { c_->MatchCache().reset(); }
    TMatching(const TMatching&) = delete;
    TMatching& operator=(const TMatching&) = delete;

private:
    TDocContainer* c_;
};

}  // namespace

// Counts from the next cache on; one already made was given the earlier number.
void SetMatchBudget(unsigned long steps) { gMatchBudget.store(steps, std::memory_order_relaxed); }

// Running out of memory and passing a limit end alike: the notice is shown and refused_ tells the
// caller. The flag and the cost are reset first, so nothing of an earlier page is reported for
// this one.
void THtmlDocument::Load(const std::string& utf8, const std::string& baseFile, const TPageAllowance& allowance) {
    refused_ = false;
    cost_ = {};
    try {
        Build(utf8, baseFile, allowance);
    } catch (const std::bad_alloc&) {
        qCDebug(lcHtml) << "page too large to show:" << baseFile.c_str() << "(out of memory while it was built)";
        Refuse(baseFile);
    } catch (const ETooLarge& e) {
        qCDebug(lcHtml) << "page too large to show:" << baseFile.c_str() << "(" << e.what() << ")";
        Refuse(baseFile);
    }
}

void THtmlDocument::Refuse(const std::string& baseFile) {
    // Whatever the failed try still holds is freed before the notice is built, as memory may be
    // what ran out.
    runs_.clear();
    order_.clear();
    doc_.reset();
    container_->MatchCache().reset();
    container_->BuildCache().reset();
    cost_ = {};
    refused_ = true;
    Build(TooLargePage(), baseFile, {});
    refused_ = true;
}

// The order matters: the old document goes first, then the container gets its file, flags and
// limits, since the engine calls back into it and creates the elements during the parse.
void THtmlDocument::Build(const std::string& utf8, const std::string& baseFile, const TPageAllowance& allowance) {
    bands_.clear();
    runs_.clear();
    order_.clear();
    doc_.reset();
    container_->SetBaseFile(baseFile);
    // Elements raise these flags while they are parsed, a <style> the first and an unwrapped
    // inline element the second, so a page must not start with its predecessor's answers.
    container_->LayerState().authorSheets = false;
    container_->LayerState().nowrapInlines = false;
    // Forwards to whatever handler is set at the time of the click, so the owner may set or change
    // it after loading. The lambdas hold this object's address.
    container_->onAnchorClick = [this](const std::string& href, const std::string& target) {
        if (onAnchorClick) onAnchorClick(href, target);
    };
    container_->isVisited = [this](const std::string& e) { return isVisited && isVisited(e); };
    std::string master = MasterStyleSheet();
    // Read from the page as it came, before PreparePage rewrites it. The one answer picks the
    // extra sheet and is what the elements later ask the container for.
    const bool quirks = QuirksMode(utf8);
    if (quirks) master += QuirksStyleSheet();
    container_->SetQuirks(quirks);
    // The settings' rules come after the built-in sheets, since of two rules equal in weight the
    // later one wins.
    master += "a:link, a:visited { color: " + settings_.DefHotSpotColor.name().toStdString() + "; }\n";
    if (settings_.NoLinkUnderline) master += ":link, a[href] { text-decoration: none; }\n";
    // Without !important a page's own link colour would win over the hover colour of the settings.
    if (settings_.OverLinksActive) master += "a[href]:hover { color: " + settings_.DefOverLinkColor.name().toStdString() + " !important; }\n";
    master += "body { color: " + settings_.DefFontColor.name().toStdString() + "; }\n";
    // Gets a value from PreparePage at most. For the notice it stays empty, and the whole master
    // sheet is loaded.
    std::optional<TTagNames> tags;
    std::string page;
    if (PageTooLarge(utf8)) {
        page = TooLargePage();
        refused_ = true;
    } else {
        if (utf8 == TooLargePage()) refused_ = true;  // told so by the frame set
        page = PreparePage(utf8, allowance, tags, cost_, baseFile);
    }
    container_->SetMemoryAllowance(allowance.memory + 64 * kTagMemory);  // the parts the parser adds (html, body, ...)
    // One allowance for the whole page: each <style> passes its text through BoundSheet with what
    // is left of it.
    container_->SelectorsLeft() = kMaxPageSelectors;
    // One parsed master sheet per presentation and set of tags: documents only read it. The
    // engine tries every selector on every element, so the ones for elements the page has none of
    // are left out.
    std::string key = master;
    // Keeps sheet and tag list apart in the key: the sheet, a zero byte, then for example "a p ".
    // The star stands for the uncut sheet.
    key.push_back('\0');
    if (tags)
        for (const std::string& t : *tags) key += t + ' ';
    else
        key += "*";
    // Searched for in the full text, before SheetForTags cuts it, so the hover rule added above
    // counts as well.
    container_->LayerState().importantMaster = master.find("!important") != std::string::npos;
    static std::map<std::string, std::shared_ptr<litehtml::context>> contexts;
    if (contexts.size() >= 256) contexts.clear();  // the documents keep theirs
    // A reference into the map: a new key starts as null, and filling ctx below stores the sheet
    // for the next page that has the same key.
    auto& ctx = contexts[key];
    if (!ctx) {
        ctx = std::make_shared<litehtml::context>();
        ctx->load_master_stylesheet((tags ? SheetForTags(master, *tags) : master).c_str());
    }
    // The engine's document keeps a plain pointer to its context, so this share must last as long
    // as doc_, even after the map is cleared.
    context_ = ctx;
    container_->BuildCache() = NewBuildCache();
    TMatching matching(container_.get());
    try {
        doc_ = litehtml::document::createFromUTF8(page.c_str(), container_.get(), context_.get());
    } catch (const ETooLarge&) {
        // Limits and lack of memory go on to Load, which shows the notice. They must be caught
        // ahead of std::exception, or they could be taken for a malformed sheet and the costly
        // build tried again.
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // The engine throws on some malformed style sheets (an "@media (" prelude): the page is
        // shown again without its own style sheets rather than not at all.
        doc_.reset();
        // With this off, a <style> element returns before it adds its sheet, so the text that made
        // the engine throw is not parsed a second time.
        container_->SetAuthorStyles(false);
        container_->LayerState() = {};
        // The caches and the memory allowance are renewed as well: the first try has filled the
        // one and used up part of the other.
        container_->BuildCache() = NewBuildCache();
        container_->MatchCache() = NewMatchCache(gMatchBudget.load(std::memory_order_relaxed));
        container_->SetMemoryAllowance(allowance.memory + 64 * kTagMemory);
        // Switches the page's styles back on however this handler is left, by a rethrow too;
        // otherwise the next page would be shown without its sheets.
        struct TAuthorStylesBack {
            TDocContainer* c;
            ~TAuthorStylesBack() { c->SetAuthorStyles(true); }
        } back{container_.get()};
        try {
            doc_ = litehtml::document::createFromUTF8(page.c_str(), container_.get(), context_.get());
        } catch (const ETooLarge&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // A second failure leaves no document: Loaded() turns false and Render returns 0.
            doc_.reset();
        }
    }
    container_->BuildCache().reset();
    // Checked once more after the parse, so that a page which went over without an exception is
    // still refused by Load.
    if (container_->OverAllowance()) throw ETooLarge("its elements, words and blanks past the memory allowed");
    width_ = 0;
}

bool THtmlDocument::Loaded() const { return static_cast<bool>(doc_); }

// Returns the height of the page, or 0 when there is nothing to show. The container gets the
// view's size before the layout, because the engine asks it for that while laying out. Bands drawn
// at the earlier layout are dropped.
int THtmlDocument::Render(int width) {
    if (!doc_) return 0;
    width = std::max(width, 1);
    container_->SetClientSize(width, viewHeight_);
    bands_.clear();
    try {
        // Each layout starts with the full budget; the elements report to it through LayoutStep on
        // every entry to their render.
        container_->SetLayoutBudget(kMaxLayoutWork);
        doc_->render(width);
        width_ = width;
        // Has to follow the layout, as the runs copy the places of the text.
        CollectRuns();
    } catch (const std::bad_alloc&) {
        // Laid out past the memory there is, or past the work: the page is told too large instead.
        const std::string base = BaseFile();
        qCDebug(lcHtml) << "page too large to show:" << base.c_str() << "(out of memory in its layout)";
        Refuse(base);
        if (!doc_) return 0;
        container_->SetLayoutBudget(kMaxLayoutWork);
        doc_->render(width);
        width_ = width;
        CollectRuns();
    } catch (const ETooLarge& e) {
        // A copy of the name, since Refuse builds anew and sets the container's base file from it.
        const std::string base = BaseFile();
        qCDebug(lcHtml) << "page too large to show:" << base.c_str() << "(" << e.what() << ")";
        Refuse(base);
        if (!doc_) return 0;
        container_->SetLayoutBudget(kMaxLayoutWork);
        doc_->render(width);
        width_ = width;
        CollectRuns();
    } catch (const std::exception&) {
        // Any other failure drops the document for good, so later calls find none and return early
        // until the next Load.
        runs_.clear();
        order_.clear();
        doc_.reset();
        return 0;
    }
    NoteDrawExtents(doc_->root());
    return doc_->height();
}

int THtmlDocument::Width() const { return doc_ ? doc_->width() : 0; }
int THtmlDocument::Height() const { return doc_ ? doc_->height() : 0; }

// The clip is in page coordinates, and origin is where the page's top left corner falls on the
// painter. A clip from y = 500 with origin (0, -500) is thus drawn from row 0.
void THtmlDocument::Draw(QPainter* painter, const QRect& clip, const QPoint& origin) {
    if (!doc_) return;
    container_->SetPainter(painter);
    litehtml::position c(clip.x(), clip.y(), clip.width(), clip.height());
    painter->save();
    painter->translate(origin);
    try {
        // The painter travels as the engine's drawing handle, which elements such as FxImage cast
        // back. An exception ends the drawing early but is held here, so the painter's state is
        // still restored below.
        doc_->draw(reinterpret_cast<litehtml::uint_ptr>(painter), 0, 0, &c);
    } catch (const std::exception&) {
    }
    painter->restore();
    container_->SetPainter(nullptr);
}

void THtmlDocument::DrawClipped(QPainter* painter, const QRect& clip, const QPoint& origin) {
    if (!doc_) return;
    container_->SetClippedDraw(true);
    Draw(painter, clip, origin);
    container_->SetClippedDraw(false);
}

// Paints from ready images of page-wide bands, so that scrolling redraws just what comes into
// view. First the bands missing under the clip are drawn, then all bands under it are copied out,
// and last the cache is trimmed.
void THtmlDocument::Paint(QPainter* painter, const QRect& clip, const QPoint& origin) {
    const QColor background = Background();
    const int width = std::max(width_, Width());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Bands cover the page from x = 0 across its width; anything else is drawn directly. So is a
    // page that fits its view: it cannot scroll, its walk is short, and bands would hold a
    // screen of pixels for nothing.
    const bool fits = doc_ && Height() <= viewHeight_;
    if (fits) bands_.clear();
    // The right edge of a QRect is inclusive: a clip over the full 800 pixels ends at 799 and
    // passes. A scaled or turned painter would stretch the bands' pixels, so it gets the page
    // drawn directly.
    if (!doc_ || fits || clip.isEmpty() || clip.left() < 0 || clip.top() < 0 || clip.right() >= width || width > 8192 ||
        painter->transform().type() > QTransform::TxTranslate) {
        painter->fillRect(clip.translated(origin), background);
        Draw(painter, clip, origin);
        return;
    }
    // Bands hold device pixels of one page width and one ratio, so a change in either makes them
    // all useless.
    if (width != bandWidth_ || ratio != bandRatio_) {
        bands_.clear();
        bandWidth_ = width;
        bandRatio_ = ratio;
    }
    auto find = [this](int top) {
        return std::find_if(bands_.begin(), bands_.end(), [top](const TBand& b) { return b.top == top; });
    };
    // Rounds down to whole bands. With bands of 64 rows, a clip over rows 100 to 300 would need
    // those at 64, 128, 192 and 256. Negative tops were turned away above, as the division would
    // round them towards zero.
    const int first = clip.top() / kBandHeight * kBandHeight, last = clip.bottom() / kBandHeight * kBandHeight;
    // The bands the clip lacks are drawn in one pass of the engine. A clipped pass costs what it
    // covers, so no band is drawn before a screen shows it.
    int from = -1, to = -1;
    for (int top = first; top <= last; top += kBandHeight)
        if (find(top) == bands_.end()) {
            // Spans the first to the last missing band. If 0 and 128 are missing and 64 is held,
            // the strip covers all three, and the loop below passes over the one at 64.
            if (from < 0) from = top;
            to = top;
        }
    if (from >= 0) {
        const int height = to + kBandHeight - from;
        QImage strip(static_cast<int>(width * ratio), static_cast<int>(height * ratio), QImage::Format_RGB32);
        strip.setDevicePixelRatio(ratio);
        strip.fill(background);
        {
            // The inner block ends this painter before the strip's pixels are shared out to the
            // bands.
            QPainter sp(&strip);
            sp.setRenderHints(painter->renderHints());
            DrawClipped(&sp, QRect(0, from, width, height), QPoint(0, -from));
        }
        const int bandPixels = static_cast<int>(kBandHeight * ratio);
        for (int top = from; top <= to; top += kBandHeight) {
            if (find(top) != bands_.end()) continue;
            TBand band;
            band.top = top;
            band.used = ++bandClock_;
            // The band shows its part of the strip's pixels instead of a copy (a copy would hold
            // the screen twice at its peak); the pixels live while one of the bands does.
            const qsizetype offset = static_cast<qsizetype>((top - from) * ratio) * strip.bytesPerLine();
            // The new QImage shares the strip's pixels by reference count, and the cleanup
            // function deletes it together with the band's image. Reading through constBits keeps
            // the strip from making a copy of its own.
            band.image = QImage(strip.constBits() + offset, strip.width(), bandPixels, strip.bytesPerLine(), strip.format(),
                                [](void* holder) { delete static_cast<QImage*>(holder); }, new QImage(strip));
            band.image.setDevicePixelRatio(ratio);
            bands_.push_back(std::move(band));
        }
    }
    // A bounded cache: the least recently shown bands go (16 MB, 80 bands of an 800 pixel page;
    // always enough for a screen and its neighbours).
    const std::size_t keep = static_cast<std::size_t>(std::max(6.0, 16.0 * (1 << 20) / (width * kBandHeight * 4.0 * ratio * ratio)));
    for (int top = first; top <= last; top += kBandHeight) {
        auto it = find(top);
        // The lookup cannot fail, since every band missing from this range has just been added.
        it->used = ++bandClock_;
        const QRect bandRect(0, top, width, kBandHeight);
        const QRect part = clip.intersected(bandRect);
        // The source is in the band's device pixels, the target in the painter's units. At ratio
        // 2, a part 10 rows high from row 70 of the band at 64 is read from row 12, 20 rows high.
        const QRectF source((part.left()) * ratio, (part.top() - top) * ratio, part.width() * ratio, part.height() * ratio);
        painter->drawImage(QRectF(part.translated(origin)), it->image, source);
    }
    // Trimmed after the copying, so even a clip that needs more bands than are kept is painted
    // whole. At ratio 2 a band takes four times the memory, so about a quarter as many stay,
    // though not fewer than six.
    while (bands_.size() > keep) {
        auto oldest = std::min_element(bands_.begin(), bands_.end(), [](const TBand& a, const TBand& b) { return a.used < b.used; });
        bands_.erase(oldest);
    }
}

void THtmlDocument::DropBands(const std::vector<QRect>& boxes) {
    // A change the engine gives no place for drops every band.
    if (boxes.empty()) {
        bands_.clear();
        return;
    }
    // Each box is widened by 2 pixels, so paint just outside it is renewed too: a box ending at
    // row 126 also drops the band that begins at 128.
    std::erase_if(bands_, [&](const TBand& b) {
        const QRect r(0, b.top, bandWidth_, kBandHeight);
        return std::any_of(boxes.begin(), boxes.end(), [&](const QRect& box) { return box.adjusted(-2, -2, 2, 2).intersects(r); });
    });
}

// The event handlers' common end: the bands the change touches go before the caller is told, by
// true, to repaint.
bool THtmlDocument::PointerChanged(bool changed, const std::vector<QRect>& boxes) {
    if (changed) DropBands(boxes);
    return changed;
}

QString THtmlDocument::Title() const { return container_->Title(); }
std::string THtmlDocument::BaseFile() const { return container_->BaseFile(); }

QColor THtmlDocument::Background() const {
    if (!doc_ || !doc_->root()) return settings_.DefBackground;
    // The canvas takes the root's background, else the body's (CSS propagation).
    auto pick = [](const litehtml::element::ptr& el) -> QColor {
        if (!el) return {};
        // The argument asks for the element's own background alone; the step from the root to the
        // body is made below. A fully transparent colour counts as none.
        const litehtml::background* bg = el->get_background(true);
        if (bg && bg->m_color.alpha > 0) return QColor(bg->m_color.red, bg->m_color.green, bg->m_color.blue);
        return {};
    };
    if (QColor c = pick(doc_->root()); c.isValid()) return c;
    if (auto body = doc_->root()->select_one("body"))
        if (QColor c = pick(body); c.isValid()) return c;
    return settings_.DefBackground;
}

void THtmlDocument::RemarkVisited() {
    if (doc_ && doc_->root()) RemarkVisitedLinks(doc_->root());
    // The bands still show the links in their former colours.
    bands_.clear();
}

// Good until the next Load, or a Render that refuses the page, as both replace the document.
litehtml::document* THtmlDocument::Doc() const { return doc_.get(); }
// Whoever holds a share must drop it before this object goes, because the elements refer to the
// container.
std::shared_ptr<litehtml::document> THtmlDocument::DocPtr() const { return doc_; }

namespace {
std::vector<QRect> Boxes(const litehtml::position::vector& boxes) {
    std::vector<QRect> out;
    for (const auto& b : boxes) out.emplace_back(b.x, b.y, b.width, b.height);
    return out;
}
}  // namespace

// Returns true if the page must be repainted. The engine takes a point in the page and one in the
// window; both are given the same here.
bool THtmlDocument::MouseMove(int x, int y) {
    if (!doc_) return false;
    litehtml::position::vector boxes;
    try {
        TMatching matching(container_.get());
        // A statement of its own, because the call fills the boxes: inside the argument list of
        // PointerChanged they might be read before it ran.
        const bool changed = doc_->on_mouse_over(x, y, x, y, boxes);
        return PointerChanged(changed, Boxes(boxes));
    } catch (const std::exception&) {
        return false;
    }
}
bool THtmlDocument::MouseLeave() {
    if (!doc_) return false;
    litehtml::position::vector boxes;
    try {
        TMatching matching(container_.get());
        const bool changed = doc_->on_mouse_leave(boxes);
        return PointerChanged(changed, Boxes(boxes));
    } catch (const std::exception&) {
        return false;
    }
}
bool THtmlDocument::ButtonDown(int x, int y) {
    if (!doc_) return false;
    litehtml::position::vector boxes;
    try {
        TMatching matching(container_.get());
        const bool changed = doc_->on_lbutton_down(x, y, x, y, boxes);
        return PointerChanged(changed, Boxes(boxes));
    } catch (const std::exception&) {
        return false;
    }
}
// The engine recognises a click on a link at the release, and reports it to the container during
// this call.
bool THtmlDocument::ButtonUp(int x, int y) {
    if (!doc_) return false;
    litehtml::position::vector boxes;
    try {
        TMatching matching(container_.get());
        const bool changed = doc_->on_lbutton_up(x, y, x, y, boxes);
        return PointerChanged(changed, Boxes(boxes));
    } catch (const std::exception&) {
        return false;
    }
}
QString THtmlDocument::Cursor() const { return container_->Cursor(); }

void THtmlDocument::CollectRuns() {
    runs_.clear();
    order_.clear();
    if (!doc_ || !doc_->root()) return;
    // Iterative walk in document order; hidden subtrees carry no text.
    std::vector<litehtml::element::ptr> stack{doc_->root()};
    int order = 0;
    while (!stack.empty()) {
        const litehtml::element::ptr el = std::move(stack.back());
        stack.pop_back();
        // Every element reached gets a number, ahead of the checks below, so that AnchorTop can
        // also find the place of one that shows nothing.
        order_.emplace_back(el.get(), order++);
        const litehtml::style_display display = el->get_display();
        if (display == litehtml::display_none || el->skip()) continue;
        const char* tag = el->get_tagName();
        if (tag && *tag && (!std::strcmp(tag, "head") || !std::strcmp(tag, "style") || !std::strcmp(tag, "script") || !std::strcmp(tag, "title")))
            continue;
        // Text is always shown inline as text: other elements need no look at their type.
        auto* text = display == litehtml::display_inline_text ? dynamic_cast<litehtml::el_text*>(el.get()) : nullptr;
        if (text) {
            litehtml::tstring t;
            text->get_text(t);
            litehtml::position p = el->get_placement();
            if (t.empty() || (p.width <= 0 && p.height <= 0)) continue;
            TTextRun run;
            run.rect = QRect(p.x, p.y, p.width, p.height);
            run.text = QString::fromUtf8(t.c_str());
            // The true size is the scaled font's times its scale: 77 pixels at 0.1 give 7.7, which
            // a whole-pixel font size could not express.
            if (const auto* f = TDocContainer::FontOf(el->get_font())) {
                run.font = f->font;
                if (f->scale > 0) run.pixelSize = f->scaled.pixelSize() * f->scale;
            }
            // The counter has already moved on, so one less is this element's own number.
            run.order = order - 1;
            // Climbs until both a link and a heading are found; the nearest of each counts.
            for (auto a = el->parent(); a && (!run.link || !run.heading); a = a->parent()) {
                const char* t = a->get_tagName();
                if (!t) continue;
                // Takes h1 to h6 exactly: "hr" fails at its second letter, and a third character
                // rules a name out.
                if (!run.heading && (t[0] == 'h' || t[0] == 'H') && t[1] >= '1' && t[1] <= '6' && !t[2]) {
                    run.heading = a.get();
                    run.headingLevel = t[1] - '0';
                }
                // An <a> without href is a mere anchor, so the climb goes on to a link further
                // out.
                const char* href = !run.link && !std::strcmp(t, "a") ? a->get_attr("href") : nullptr;
                if (!href) continue;
                run.link = a.get();
                run.href = QString::fromUtf8(href);
                if (const char* target = a->get_attr("target")) run.target = QString::fromUtf8(target);
            }
            runs_.push_back(std::move(run));
            continue;
        }
        const std::size_t n = el->get_children_count();
        // Pushed last to first, so the first child is popped next and the walk keeps document
        // order. The test before the decrement ends the loop at 0 without the unsigned index
        // wrapping round.
        for (std::size_t i = n; i-- > 0;) stack.push_back(el->get_child(static_cast<int>(i)));
    }
}

// Gives the top of the first element in document order whose id matches, or whose name does if it
// is an <a>; -1 means there is none.
int THtmlDocument::AnchorTop(const std::string& name) const {
    if (!doc_ || !doc_->root() || name.empty()) return -1;
    litehtml::element::ptr target;
    std::vector<litehtml::element::ptr> stack{doc_->root()};
    while (!stack.empty() && !target) {
        auto el = stack.back();
        stack.pop_back();
        const char* id = el->get_attr("id");
        const char* nm = el->get_tagName() && !std::strcmp(el->get_tagName(), "a") ? el->get_attr("name") : nullptr;
        if ((id && name == id) || (nm && name == nm)) {
            target = el;
            break;
        }
        const std::size_t n = el->get_children_count();
        for (std::size_t i = n; i-- > 0;) stack.push_back(el->get_child(static_cast<int>(i)));
    }
    if (!target) return -1;
    const QRect r = ElementRect(target);
    if (r.height() > 0) return r.top();
    // An empty <a name> has no box of its own: the first text after it in document order marks the place.
    const auto it = std::find_if(order_.begin(), order_.end(), [&](const auto& o) { return o.first == target.get(); });
    // Runs are stored in rising order, so the first with a higher number is the nearest text: for
    // an anchor numbered 12 and runs at 9, 14 and 17, the one at 14.
    if (it != order_.end())
        for (const TTextRun& run : runs_)
            if (run.order > it->second) return run.rect.top();
    // With no text after it the anchor's own top must do, kept from going negative so it is not
    // taken for "not found".
    return std::max(0, r.top());
}

// Lists the form controls in document order with their border boxes from the last layout. Each
// entry shares ownership of its element.
std::vector<THtmlDocument::TControlBox> THtmlDocument::ControlBoxes() const {
    std::vector<TControlBox> out;
    if (!doc_ || !doc_->root()) return out;
    std::vector<litehtml::element::ptr> stack{doc_->root()};
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        if (!ControlKey(el.get()).empty()) {
            out.push_back({el, ElementRect(el)});
            // What lies inside a control belongs to it, so its children are not searched.
            continue;
        }
        const std::size_t n = el->get_children_count();
        for (std::size_t i = n; i-- > 0;) stack.push_back(el->get_child(static_cast<int>(i)));
    }
    return out;
}

}  // namespace eb::html
