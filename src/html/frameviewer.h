#pragma once
// TFrameViewer: a frame set (<frameset rows/cols> with <frame src name>) laid out as splitters of
// document viewers, with link targets by frame name, the history of the whole set and the visited
// links. A plain page is a frame set of one.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "html/htmlviewer.h"

class QSplitter;
class QPainter;

namespace eb::html {

enum TFrameViewerOption : unsigned {
    fvNoBorder = 1,
    fvOverLinksActive = 2,
    fvNoLinkUnderline = 4,
};

// The frame structure of a frame-set page.
struct TFrameSet {
    bool rows = false;                 // rows= (stacked) or cols= (side by side)
    std::vector<std::string> sizes;    // "100", "30%", "*", "2*"
    int border = 4;
    struct Item {
        std::string name, src;                 // a frame
        std::unique_ptr<TFrameSet> nested;  // or a frame set inside
        bool scrolling = true;                 // scrolling=no: never scroll bars
        bool frameBorder = true;               // frameborder=0 (of the frame or its set): no frame drawn
    };
    std::vector<Item> items;
};
// The frame set of a page (UTF-8); null when the page is an ordinary document.
std::unique_ptr<TFrameSet> ParseFrameSet(const std::string& utf8);
// Pixel sizes of the parts of a frame set of the given extent.
std::vector<int> FrameSizes(const std::vector<std::string>& sizes, int count, int extent);

class TFrameViewer : public QWidget {
    Q_OBJECT
public:
    explicit TFrameViewer(QWidget* parent = nullptr);
    ~TFrameViewer() override;

    // Presentation of the documents loaded next; ApplySettings redraws the ones shown with it.
    TViewSettings& Settings() { return settings_; }
    void ApplySettings();
    void SetOptions(unsigned fvOptions);
    unsigned Options() const { return options_; }
    void SetContentSource(TContentSource s) { source_ = std::move(s); }
    int HistoryMaxCount() const { return history_.MaxCount; }
    void SetHistoryMaxCount(int n) { history_.MaxCount = n; }
    int VisitedMaxCount = 50;
    int ImageCacheCount = 0;  // pictures are never kept between documents

    // Loads a page or frame set by content path; throws ELoadError when it exists nowhere.
    void LoadFromFile(const std::string& path);
    // The current page: the frame-set file, or the page of the frame that navigated last.
    std::string CurrentFile() const;
    QString DocumentTitle() const;

    // History (newest first) with the titles in parallel.
    std::vector<std::string> History() const;
    QStringList TitleHistory() const;
    int HistoryIndex() const { return history_.Index(); }
    void SetHistoryIndex(int index);
    bool BackButtonEnabled() const { return history_.Index() + 1 < history_.Count(); }
    bool FwdButtonEnabled() const { return history_.Index() > 0; }
    void GoBack();
    void GoFwd();

    // Expands a link against the active document.
    std::string HTMLExpandFilename(const std::string& link) const;

    // Visited links, most recent first.
    const std::vector<std::string>& Visited() const { return visited_; }
    void AddVisitedLink(const std::string& link);
    bool IsVisited(const std::string& expanded) const;
    void CheckVisitedLinks();

    THTMLViewer* ActiveViewer() const;
    // Whether the viewer is one of the set shown now.
    bool Shows(const THTMLViewer* viewer) const;
    std::vector<THTMLViewer*> Viewers() const;
    THTMLViewer* FrameByName(const std::string& name) const;
    int FrameCount() const { return static_cast<int>(frames_.size()); }

    // Of the active document.
    int VScrollBarPosition() const;
    void SetVScrollBarPosition(int y);
    TObjectInfo ObjectAtPoint(const QPoint& viewerPos) const;

    // Events.
    std::function<void(TFrameViewer*, const std::string& target, const std::string& url)> OnHotSpotTargetCovered;
    std::function<void(TFrameViewer*, const std::string& target, const std::string& url, bool& handled)> OnHotSpotTargetClick;
    std::function<void(THTMLViewer*, QKeyEvent*)> OnKeyDown;
    std::function<void(THTMLViewer*, QMouseEvent*)> OnMouseMove;
    std::function<void(THTMLViewer*, QMouseEvent*)> OnMouseDown;
    std::function<void(THTMLViewer*, QMouseEvent*)> OnMouseUp;
    std::function<void(TFrameViewer*)> OnHistoryChange;
    // The print header of documents printed from this viewer: page painter, page number, page width.
    std::function<void(QPainter*, int page, int pageWidth)> OnPrintHeader;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    struct Frame {
        std::string name;
        THTMLViewer* viewer;
    };
    void Build(const std::string& page, const std::string& file);
    QWidget* BuildSet(const TFrameSet& fs, const std::string& base, QWidget* parent);
    THTMLViewer* NewViewer(QWidget* parent, const std::string& name);
    void ApplySizes();
    void Route(THTMLViewer* from, const std::string& target, const std::string& url);
    void NavigateFrame(THTMLViewer* viewer, const std::string& file);
    THistory::Entry Snapshot(const std::string& file, const std::string& frame) const;
    void Restore(const THistory::Entry& e);
    void SavePosition();
    void ClearFrames();

    TViewSettings settings_;
    TContentSource source_;
    unsigned options_ = 0;
    THistory history_;
    std::vector<std::string> visited_;
    std::string top_;
    QString topTitle_;
    std::unique_ptr<TFrameSet> frameSet_;
    QWidget* root_ = nullptr;
    std::vector<Frame> frames_;
    std::vector<std::pair<QSplitter*, const TFrameSet*>> splitters_;
    THTMLViewer* active_ = nullptr;
};

}  // namespace eb::html
