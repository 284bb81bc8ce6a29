#pragma once
// Document printing: a page is paginated at a print zoom onto the printer's page rectangles, with
// page breaks between lines of text (never through one); each page is held as a QPicture in
// printer device pixels, ready for the preview and for the printer (or a PDF file).
#include <QPageLayout>
#include <QPicture>

#include <functional>
#include <string>
#include <vector>

#include "html/htmlengine.h"

class QPrinter;
class QPainter;

namespace eb::html {

class THTMLViewer;

// What printing takes of a viewer's document, copied: the viewer may load another page or go
// while the pages are made (the status window and the preview run events).
struct TPrintSource {
    std::string text;  // UTF-8
    std::string file;
    TViewSettings settings;
    TContentSource source;
};
TPrintSource PrintSourceOf(const THTMLViewer& viewer);

class TMetaFilePrinter {
public:
    // The printer is not owned; it must outlive this object.
    explicit TMetaFilePrinter(QPrinter* printer);
    ~TMetaFilePrinter();

    // Printer measures in device pixels.
    bool HasDevice() const;
    int PixelsPerInchX() const;
    int PixelsPerInchY() const;
    int PaperWidth() const;
    int PaperHeight() const;
    int OffsetX() const;  // of the printable area from the paper edge
    int OffsetY() const;
    int PrintableWidth() const;
    int PrintableHeight() const;
    QPageLayout::Orientation Orientation() const;
    void SetOrientation(QPageLayout::Orientation o);
    QPrinter* Printer() const { return printer_; }

    // The margin kept on every side of the paper (2 cm), less what the printer cannot print anyway.
    QRect ContentRect() const;  // in page (printable-area) coordinates

    // Options.
    bool PageNumbers = true;     // the print header is called for each page
    bool PrintBackground = true;  // backgrounds of the page, tables and cells
    // The print header: page painter (page coordinates), page number from 1, page width.
    std::function<void(QPainter*, int page, int pageWidth)> OnPrintHeader;
    // Page report: 0 before the work starts, then each page number done; false cancels.
    using TPageReport = std::function<bool(int page)>;

    // Paginates a page (UTF-8 text, the content path it came from) at the print zoom. False when
    // cancelled through the report; the pages of the previous format are kept then.
    bool Format(const std::string& utf8, const std::string& baseFile, const TViewSettings& settings, const TContentSource& source,
                double zoom, const TPageReport& report = {});
    // The document a viewer shows (copied before any report).
    bool Format(const THTMLViewer& viewer, double zoom, const TPageReport& report = {});
    bool Format(const TPrintSource& page, double zoom, const TPageReport& report = {});

    int PageCount() const { return static_cast<int>(pages_.size()); }
    const QPicture& Page(int index) const { return pages_.at(index); }
    // Document y of the top of each page, and the end of the last.
    const std::vector<int>& PageBreaks() const { return breaks_; }
    // Rectangles of the lines of text and pictures of the last format (document coordinates).
    const std::vector<QRect>& LineRects() const { return lines_; }
    double Zoom() const { return zoom_; }

    // Prints pages from..to (1-based, inclusive) on the printer; false when cancelled or failed.
    bool Print(int from, int to, const TPageReport& report = {});

private:
    QPrinter* printer_;
    std::vector<QPicture> pages_;
    std::vector<int> breaks_;
    std::vector<QRect> lines_;
    double zoom_ = 1.0;
};

// Where a page may end: the largest y in (top, limit] that cuts no line (rectangles of text and
// pictures); limit itself when nothing fits (a line taller than a page).
int PageBreakBefore(const std::vector<QRect>& lines, int top, int limit);

// Draws a page held by the printer onto a painter in printer device pixels (the painter's own
// transform maps them to the target: identity on the printer, a scale in the preview).
void PlayPage(QPainter& painter, const QPicture& page);

// Prints a document to a PDF file through the same pages; returns the page count (0 on failure).
int PrintToPdf(const THTMLViewer& viewer, const QString& fileName, double zoom = 1.0,
               std::function<void(QPainter*, int page, int pageWidth)> header = {}, int resolution = 300);

}  // namespace eb::html
