#pragma once
// THTMLViewer: one HTML document in a scrolling widget, on the engine of htmlengine.h.
#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "html/htmlengine.h"

class QComboBox;

namespace eb::html {

// Raised when a page exists neither in the content store nor on disk.
class ELoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The history of a viewer: file names newest first (index 0 is the most recent), titles and
// scroll positions in parallel, the index of the entry shown.
class THistory {
public:
    struct Entry {
        std::string file;
        QString title;
        int position = 0;
        std::string top;                                          // the frame-set file (frame sets only)
        std::string frame;                                        // the frame that navigated
        std::vector<std::pair<std::string, std::string>> frames;  // frame name -> file, for frame sets
    };
    int MaxCount = 0;
    const std::vector<Entry>& Entries() const { return entries_; }
    int Index() const { return index_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    // A new page: entries newer than the current one are dropped, the page goes in front.
    void Push(Entry e);
    void SetIndex(int i) { index_ = i; }
    Entry* Current() { return index_ >= 0 && index_ < Count() ? &entries_[index_] : nullptr; }
    int Find(const std::string& file) const;
    void Clear() {
        entries_.clear();
        index_ = -1;
    }

private:
    std::vector<Entry> entries_;
    int index_ = -1;
};

// What lies under a point of the document.
struct TObjectInfo {
    enum Kind { None, Text, Image, Control } kind = None;
    QString tag;
    QString src;       // picture source as written
    std::string path;  // picture content path
    QString alt;       // alternative text
    QString href;      // link around the object
    QString target;
    QRect rect;        // document coordinates
    const void* id = nullptr;  // identity of the element (same picture, same id)
    bool fromMap = false;      // the link comes from an image-map area of the picture
};

// A link of the laid-out page: its text's place in DocumentText() and its boxes (document coordinates).
struct TPageLink {
    QString href, target, text;
    int start = 0, end = 0;
    std::vector<QRect> rects;
};

// A heading of the laid-out page (<h1>..<h6>), its text's place in DocumentText().
struct TPageHeading {
    QString text;
    int level = 1;
    int start = 0, end = 0;
};

// A form control of the document.
struct TFormControl {
    QString name;
    QString tag;
    QWidget* widget = nullptr;
    QString Text() const;  // selected text of a select box
};

class THTMLViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit THTMLViewer(QWidget* parent = nullptr);
    ~THTMLViewer() override;

    // Presentation defaults; take effect at the next load (Reload applies them at once).
    TViewSettings& Settings() { return settings_; }
    void SetSettings(const TViewSettings& s) { settings_ = s; }
    void SetContentSource(TContentSource s) { source_ = std::move(s); }
    const TContentSource& ContentSource() const { return source_; }
    // Hidden mode: documents are read as text only, nothing is laid out or painted (the page walk).
    void SetHiddenMode(bool hidden) { hidden_ = hidden; }
    bool HiddenMode() const { return hidden_; }

    // Loads a file by content path (pictures and text files become pages of their own); a fragment
    // ("page.htm#x") scrolls to its anchor. Throws ELoadError when the file exists nowhere.
    void LoadFromFile(const std::string& path);
    // Loads page text (UTF-8) as if read from baseFile.
    void LoadFromString(const std::string& utf8, const std::string& baseFile = {});
    void Reload();
    void Clear();
    std::string CurrentFile() const { return currentFile_; }
    QString DocumentTitle() const;
    THistory& History() { return history_; }
    int HistoryMaxCount() const { return history_.MaxCount; }
    void SetHistoryMaxCount(int n) { history_.MaxCount = n; }
    // Expands a link against the current document.
    std::string HTMLExpandFilename(const std::string& link) const;
    // Re-marks visited links (the visited test is asked again).
    void CheckVisitedLinks();
    std::function<bool(const std::string& expanded)> IsVisited;

    // Scrolling.
    int VScrollBarPosition() const;
    void SetVScrollBarPosition(int y);
    void ScrollTo(int y) { SetVScrollBarPosition(y); }
    int DocumentHeight();
    // Scrolls to an anchor (name= or id=); false when the document has none of that name.
    bool PositionTo(const std::string& anchor);

    // Selection.
    void SelectAll();
    void ClearSelection();
    bool HasSelection() const { return selEnd_ > selStart_; }
    QString SelText() const;
    int SelStart() const { return selStart_; }
    int SelLength() const { return selEnd_ - selStart_; }
    void CopyToClipboard();
    // Finds text after the selection (from the top without one); the hit is selected and scrolled into view.
    bool FindEx(const QString& text, bool matchCase, bool reverse = false);
    // All text of the document as the selection sees it.
    const QString& DocumentText() const { return text_; }
    void SetSelection(int start, int end);
    // The box of one character of DocumentText() (viewport coordinates; empty past the end), and
    // the character nearest a viewport point.
    QRect CharacterRect(int index) const;
    int IndexAtViewportPoint(const QPoint& p) const { return IndexAt(DocPos(p)); }

    // Links of the page in document order. Tab walks them after the page itself; Enter follows
    // the one with the focus mark (-1: none, the page itself).
    const std::vector<TPageLink>& Links() const { return links_; }
    const std::vector<TPageHeading>& Headings() const { return headings_; }
    // Changes with every new layout of the page's text (the links read before are stale then).
    unsigned LinksGeneration() const { return linksGeneration_; }
    int FocusedLink() const { return focusLink_; }
    void FocusLink(int index);
    void ActivateLink(int index);

    // The object under a point (viewport coordinates).
    TObjectInfo ObjectAtPoint(const QPoint& pos) const;
    // Form controls of the document.
    std::vector<TFormControl> FormControlList() const;
    QString FormControlText(const QString& name) const;

    // The loaded source (UTF-8) and its base, for printing.
    const std::string& SourceText() const { return source_text_; }
    THtmlDocument* Document() const { return doc_.get(); }
    // What the next document may take (a frame of a frame set shares the set's); unset: a page's own bounds.
    std::function<TPageAllowance()> Allowance;

    // Events. Hot-spot events carry the target frame name and the link as written.
    std::function<void(THTMLViewer*, const std::string& target, const std::string& url)> OnHotSpotCovered;
    std::function<void(THTMLViewer*, const std::string& target, const std::string& url, bool& handled)> OnHotSpotClick;
    std::function<void(THTMLViewer*, QKeyEvent*)> OnKeyDown;
    std::function<void(THTMLViewer*, QMouseEvent*)> OnMouseMove;
    std::function<void(THTMLViewer*, QMouseEvent*)> OnMouseDown;
    std::function<void(THTMLViewer*, QMouseEvent*)> OnMouseUp;
    std::function<void(THTMLViewer*)> OnHistoryChange;
    // Called after every load of this viewer.
    std::function<void(THTMLViewer*)> OnDocumentLoaded;

    // History navigation of a stand-alone viewer.
    bool BackButtonEnabled() const { return history_.Index() + 1 < history_.Count(); }
    bool FwdButtonEnabled() const { return history_.Index() > 0; }
    void GoBack();
    void GoFwd();
    void GoToHistoryIndex(int index);

    // Frames may be as small as their set makes them.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool viewportEvent(QEvent*) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    friend class TFrameViewer;
    void LoadDocument(const std::string& utf8, const std::string& file, bool keepPosition);
    void OpenFile(const std::string& path, bool addHistory);
    void Layout(bool force = false);
    void EnsureLayout() { Layout(true); }
    static constexpr int kMinLayoutWidth = 8;
    static constexpr int kDefaultLayoutWidth = 800;
    void UpdateScrollBars();
    void PlaceControls();
    void BuildControls();
    void DropControls();
    void BuildText();
    // Tells assistive technology of the caret and selection, and of a new page.
    void NotifySelection();
    void NotifyNewPage();
    QPoint DocPos(const QPoint& viewportPos) const;
    int IndexAt(const QPoint& docPos) const;
    void EnsureVisible(int textIndex);
    void FollowLink(const std::string& href, const std::string& target);
    void NoteHistory(const std::string& file);

    TViewSettings settings_;
    TContentSource source_;
    bool hidden_ = false;
    std::unique_ptr<THtmlDocument> doc_;
    std::string source_text_;
    std::string currentFile_;
    QString hiddenTitle_;
    THistory history_;
    int layoutWidth_ = -1;

    // Text of the document and the run each character belongs to.
    QString text_;
    std::vector<int> runStart_;  // text index of each run
    std::vector<TPageLink> links_;
    std::vector<TPageHeading> headings_;
    unsigned linksGeneration_ = 0;
    int focusLink_ = -1;
    int selStart_ = 0, selEnd_ = 0, selAnchor_ = 0;
    bool selecting_ = false;
    QPoint pressPos_;
    bool dragged_ = false;
    std::string hoverHref_;
    struct Pending {
        std::string href, target;
    };
    std::vector<Pending> pendingClicks_;

    struct Control {
        std::shared_ptr<litehtml::element> el;
        QPointer<QWidget> widget;
        QString name, tag;
    };
    std::vector<Control> controls_;
};

}  // namespace eb::html
