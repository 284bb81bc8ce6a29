#pragma once
// The document engine under the viewers: one litehtml document drawn with QPainter through our
// own container, with the presentational-attribute layer that pages of around 2000 rely on.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class QPainter;

namespace litehtml {
class document;
class element;
class context;
}  // namespace litehtml

namespace eb::html {

// Default presentation of a viewer (the pane settings).
struct TViewSettings {
    QString DefFontName = QStringLiteral("Arial");
    int DefFontSize = 12;  // points
    QColor DefFontColor = Qt::black;
    QColor DefHotSpotColor = QColor(0, 0, 255);
    QColor DefVisitedColor = QColor(128, 0, 128);
    QColor DefOverLinkColor = QColor(255, 0, 0);
    QColor DefBackground = Qt::white;
    bool OverLinksActive = false;   // links take the over-link colour under the pointer
    bool NoLinkUnderline = false;
    bool ViewImages = true;
    bool PrintTableBackground = true;
};

// The HTML 4 default style sheet.
const char* MasterStyleSheet();
// What the master sheet adds for pages shown in quirks mode (see QuirksMode).
const char* QuirksStyleSheet();
// True when browsers show the page in quirks mode: no doctype, or one of the old ones (HTML 2/3,
// HTML 4 transitional without its address, vendors' own). Modern doctypes keep the standard layout.
bool QuirksMode(const std::string& page);

// Pages and pictures come through here: the content store by default.
struct TContentSource {
    std::function<bool(const std::string& path)> exists;
    std::function<std::string(const std::string& path)> read;  // throws when the file is unreadable
};
// The content store (TComprStream, ContentExists).
TContentSource StoreContentSource();

// Width and height of the last picture any viewer loaded.
QSize LastPictureSize();

// Page bytes to UTF-8: BOM, then a declared charset (meta), else Windows-1251.
std::string DecodePage(const std::string& bytes);
// A page prepared for layout: hostile nesting (deep tables, thousands of unclosed tags) is
// flattened so that layout time stays bounded. Returns the text unchanged for ordinary pages.
std::string BoundPage(const std::string& utf8);
// The tag names (lower case) a page's elements can have: those its markup writes and those the
// parser adds on its own (html, tbody, ...).
using TTagNames = std::set<std::string, std::less<>>;
// BoundPage that also gives the page's tag names when it returns the page unchanged (tags is then
// set; it stays unset for pages that were rewritten).
std::string BoundPage(const std::string& utf8, std::optional<TTagNames>& tags);
// A style sheet without the selectors whose subject is an element the page has none of: the
// engine tries every selector on every element. The sheet comes back whole when it holds anything
// the filter does not read (at-rules, nested braces).
std::string SheetForTags(const std::string& css, const TTagNames& tags);
// What a file is shown as.
enum class TPageKind { Html, Picture, Text };
TPageKind PageKindOf(const std::string& path);
// Wraps a picture or a text file into a page of its own.
std::string PictureAsPage(const std::string& fileName);
std::string TextAsPage(const std::string& bytes);

// Limits of the hostile-page layer.
inline constexpr int kMaxTableDepth = 8;
inline constexpr int kMaxRawTableDepth = 32;  // past it tables are dropped before any parser sees them
inline constexpr int kMaxElementDepth = 160;
inline constexpr int kMaxSpan = 1000;
// Pages past these bounds are not built at all (a book's pages stay far below them; a page of
// millions of tags would take gigabytes and minutes): the reader is told instead.
inline constexpr std::size_t kMaxPageBytes = 32u << 20;
inline constexpr std::size_t kMaxPageTags = 1'000'000;
// Whether a page is past those bounds, and what is shown in its place.
bool PageTooLarge(const std::string& utf8);
std::string TooLargePage();

// Bounds on what a page costs the engine beyond its bytes; no page of a book comes near them.
// The memory of a document beyond its text: each element takes about kTagMemory with its styles
// and boxes, each word and each blank about kTextMemory (within a tenth of the peak measured on
// long tables, dictionaries and chapters). A dense page of 5 MB, a table of 27,000 rows, takes
// 0.9 to 1 GiB, a dictionary of 2 MB half of that: the cap lets both through and refuses the
// pages that would take gigabytes.
inline constexpr std::size_t kMaxPageMemory = 1280u << 20;
inline constexpr std::size_t kTagMemory = 2400;
inline constexpr std::size_t kTextMemory = 520;
// Attributes of one tag past this are dropped before the parser sees them (it compares each new
// one with all before it).
inline constexpr std::size_t kMaxTagAttributes = 256;
// Style rules with a selector of more steps than this, and the rules past the count, are left out.
inline constexpr std::size_t kMaxSelectorSteps = 64;
inline constexpr std::size_t kMaxPageSelectors = 65'536;
// Steps of selectors tried on elements while a document is built or restyled.
inline constexpr unsigned long kMaxMatchWork = 50'000'000;
// Steps of one layout of a document (elements laid out and the levels the engine walks up from
// them to find the room of a line): ordinary pages take a few hundred thousand.
inline constexpr unsigned long kMaxLayoutWork = 20'000'000;
// Frames of a frame set with all the sets nested in it.
inline constexpr std::size_t kMaxFrames = 256;

// A page past the bounds, found while it is built: it is shown as TooLargePage.
class ETooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a page costs, counted before the engine sees it.
struct TPageCost {
    std::size_t bytes = 0;
    std::size_t tags = 0;
    std::size_t texts = 0;  // words and blanks
    std::size_t maxAttributes = 0;  // of one tag
    std::size_t Memory() const { return tags * kTagMemory + texts * kTextMemory; }
};
TPageCost CountPage(const std::string& utf8);
// What a document may take: a frame set's frames share one allowance.
struct TPageAllowance {
    std::size_t bytes = kMaxPageBytes;
    std::size_t memory = kMaxPageMemory;
};
// The page with the attributes of each tag past kMaxTagAttributes left out (dropped counts them).
std::string DropExtraAttributes(const std::string& utf8, std::size_t& dropped);
// A style sheet without the rules whose selectors take more than kMaxSelectorSteps steps, and
// without those past `selectorsLeft` selectors (which it lowers by the ones kept); dropped counts
// the rules left out.
std::string BoundSheet(const std::string& css, std::size_t& selectorsLeft, std::size_t& dropped);
// The page as the engine is given it: attributes past the bound dropped, hostile nesting
// bounded (BoundPage); throws ETooLarge when it is past the allowance. `name` is for the
// authors' log.
std::string PreparePage(const std::string& utf8, const TPageAllowance& allowance, std::optional<TTagNames>& tags, TPageCost& cost,
                        const std::string& name);
// The steps of selector matching a document may take in its build or in a pointer event
// (kMaxMatchWork unless the tests set another).
void SetMatchBudget(unsigned long steps);
// Steps of layout taken so far (for the tests).
unsigned long LayoutWork();
// Steps of selectors matched against elements so far (for the tests).
unsigned long MatchWork();
// Children looked at in telling which line breaks end no line (for the tests).
unsigned long BreakScans();

// On (the default): while a document is built, elements alike in everything the engine reads for
// them (their attributes, the rules that match, their ancestors) take the first one's styles, and
// each rule text of a style sheet is parsed once. Off: every element works out its own (the tests
// compare the two).
void SetLoadShortcuts(bool on);
// How many elements took another one's style parse so far (for the tests).
unsigned long SharedStyleParses();

class TDocContainer;

// A text run laid out on the page (one word or one blank), in document coordinates.
struct TTextRun {
    QRect rect;
    QString text;
    QFont font;
    // The size the text is drawn at where it lies between whole pixels (0: that of `font`, which
    // then has the nearest whole size).
    double pixelSize = 0;
    int order = 0;  // document order of the element
    // The link the run belongs to (the nearest <a href> around it), none outside links.
    const void* link = nullptr;
    QString href, target;
    // The heading the run belongs to (<h1>..<h6> around it) and its level; none: 0.
    const void* heading = nullptr;
    int headingLevel = 0;
};

// One loaded document.
class THtmlDocument {
public:
    enum class Media { Screen, Print };
    THtmlDocument(const TViewSettings& settings, TContentSource source, Media media = Media::Screen);
    // A document over a container of the caller's (one that measures text its own way).
    THtmlDocument(const TViewSettings& settings, std::unique_ptr<TDocContainer> container);
    ~THtmlDocument();
    THtmlDocument(const THtmlDocument&) = delete;
    THtmlDocument& operator=(const THtmlDocument&) = delete;

    // Builds the document from UTF-8 text; baseFile is the content path links are relative to.
    // A page past what the allowance lets it take is shown as TooLargePage.
    void Load(const std::string& utf8, const std::string& baseFile, const TPageAllowance& allowance = {});
    // What the page shown takes of an allowance (nothing for the page told too large).
    const TPageCost& Cost() const { return cost_; }
    // Whether the page was told too large instead of being built.
    bool Refused() const { return refused_; }
    bool Loaded() const;
    // Lays out at a width; returns the document height. The view height sizes percentages of the viewport.
    int Render(int width);
    void SetViewHeight(int h) { viewHeight_ = h; }
    int Width() const;
    int Height() const;
    // Draws the part of the document inside clip (document coordinates) with its top-left at origin.
    void Draw(QPainter* painter, const QRect& clip, const QPoint& origin);
    // What Draw draws inside clip, for a device that ends at the clip (what falls outside it may
    // be left out): the elements whose drawing cannot reach the clip, known from the layout, are
    // not walked, so that a screen of a long page costs what it shows.
    void DrawClipped(QPainter* painter, const QRect& clip, const QPoint& origin);
    // A screen of the viewer: the background, then the document inside clip, as Draw. The laid-out
    // page is kept as bands of pixels drawn once, so that a repaint costs the same on any page
    // (the engine walks every element of the page on each draw); the bands are dropped where
    // hover, press, visited marks or a new layout change the page.
    void Paint(QPainter* painter, const QRect& clip, const QPoint& origin);
    // Drops the drawn bands (after a change to the document made from outside).
    void DropBands() { bands_.clear(); }
    bool HoldsBands() const { return !bands_.empty(); }

    QString Title() const;
    std::string BaseFile() const;
    QColor Background() const;

    // Links: called when a link is activated by the pointer.
    std::function<void(const std::string& href, const std::string& target)> onAnchorClick;
    // Whether an expanded link counts as visited (asked while the document is built).
    std::function<bool(const std::string& expanded)> isVisited;

    litehtml::document* Doc() const;
    std::shared_ptr<litehtml::document> DocPtr() const;
    TDocContainer* Container() const { return container_.get(); }

    // Links take the colour of their visited state again (isVisited is asked anew).
    void RemarkVisited();

    // Pointer hooks: redraw needed?
    bool MouseMove(int x, int y);
    bool MouseLeave();
    bool ButtonDown(int x, int y);
    bool ButtonUp(int x, int y);
    QString Cursor() const;

    // Text runs and anchor positions after Render.
    const std::vector<TTextRun>& Runs() const { return runs_; }
    // Top of the named anchor (name= or id=); -1 when there is none.
    int AnchorTop(const std::string& name) const;
    // Form controls the layout reserves space for (select boxes), with their document rectangle.
    struct TControlBox {
        std::shared_ptr<litehtml::element> el;
        QRect rect;
    };
    std::vector<TControlBox> ControlBoxes() const;

private:
    void Build(const std::string& utf8, const std::string& baseFile, const TPageAllowance& allowance);
    void Refuse(const std::string& baseFile);
    void CollectRuns();
    void DropBands(const std::vector<QRect>& boxes);
    bool PointerChanged(bool changed, const std::vector<QRect>& boxes);
    struct TBand {
        int top = 0;  // document coordinates; the band spans kBandHeight
        QImage image;
        unsigned long used = 0;
    };
    static constexpr int kBandHeight = 64;
    std::vector<TBand> bands_;
    int bandWidth_ = 0;
    qreal bandRatio_ = 0;
    unsigned long bandClock_ = 0;
    TViewSettings settings_;
    std::unique_ptr<TDocContainer> container_;
    std::shared_ptr<litehtml::context> context_;
    std::shared_ptr<litehtml::document> doc_;
    std::vector<TTextRun> runs_;
    std::vector<std::pair<const litehtml::element*, int>> order_;  // in document order
    int width_ = 0;
    int viewHeight_ = 600;
    TPageCost cost_;
    bool refused_ = false;
};

// Position of an element in document coordinates (its border box).
QRect ElementRect(const std::shared_ptr<litehtml::element>& el);

}  // namespace eb::html
