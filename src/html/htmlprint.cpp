/*
 * Lays a document out for paper, cuts it into pages between lines and plays the results onto a
 * printer or into a PDF. Format does the main work: it sizes the layout from ContentRect, collects
 * line rectangles and element extents, then records one picture for each band of the document.
 * Print and the page getters read what the last successful Format stored, so Format has to come
 * first, and a new orientation or resolution reaches the pages only through another Format.
 * PrintToPdf runs the same two steps on a PDF printer of its own.
 */
#include "html/htmlprint.h"

#include <litehtml.h>

#include <QPainter>
#include <QPrinter>

#include <climits>
#include <cmath>
#include <unordered_map>

#include "html/htmlviewer.h"

namespace eb::html {

namespace {
constexpr double kMarginInch = 0.7874015748031496;  // 2 cm

// A page recorded at the printer's resolution, so that fonts given in points (the print header's)
// come out in real points on paper; its copies replay as plain pictures (see PlayPage).
class TPagePicture : public QPicture {
public:
    TPagePicture(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

protected:
    // The painter reads its resolution from here while a page is recorded; logical and physical
    // values are kept equal, and other measures are left to QPicture.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmDpiX:
            case PdmPhysicalDpiX: return dpiX_;
            case PdmDpiY:
            case PdmPhysicalDpiY: return dpiY_;
            default: return QPicture::metric(m);
        }
    }

private:
    int dpiX_, dpiY_;
};

// Rectangles of every line of text and every picture of a laid-out document.
std::vector<QRect> LinesOf(const THtmlDocument& doc) {
    // Text comes from the runs, pictures from a walk of the element tree with an explicit stack.
    // The walk does not keep document order, which PageBreakBefore does not need.
    std::vector<QRect> out;
    for (const auto& r : doc.Runs()) out.push_back(r.rect);
    if (!doc.Doc() || !doc.Doc()->root()) return out;
    std::vector<std::shared_ptr<litehtml::element>> stack{doc.Doc()->root()};
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        // Children are pushed only after this test, so a hidden element takes its whole subtree
        // out of the list.
        if (el->get_display() == litehtml::display_none) continue;
        if (el->is_replaced()) out.push_back(ElementRect(el));
        for (std::size_t i = 0; i < el->get_children_count(); ++i) stack.push_back(el->get_child(static_cast<int>(i)));
    }
    return out;
}
// The vertical extent of each element with everything inside it (document coordinates).
using TExtents = std::unordered_map<const litehtml::element*, std::pair<int, int>>;

// Children are merged into the parent's extent because they can reach past its box. A subtree
// without any height ends as INT_MAX, INT_MIN: min and max ignore that pair higher up, and
// SkipOutside takes it as off the page.
std::pair<int, int> MeasureExtents(const std::shared_ptr<litehtml::element>& el, TExtents& out) {
    const QRect own = ElementRect(el);
    int top = own.height() > 0 ? own.top() : INT_MAX, bottom = own.height() > 0 ? own.top() + own.height() : INT_MIN;
    for (std::size_t i = 0; i < el->get_children_count(); ++i) {
        const auto [t, b] = MeasureExtents(el->get_child(static_cast<int>(i)), out);
        top = std::min(top, t);
        bottom = std::max(bottom, b);
    }
    out[el.get()] = {top, bottom};
    return {top, bottom};
}

// Marks the elements that lie wholly off the band [top, bottom) as skipped, so that drawing one
// page does not walk the whole document again (they would be clipped away anyway). Elements the
// layout skipped already stay as they are; the ones marked here are listed for restoring.
void SkipOutside(const std::shared_ptr<litehtml::element>& el, int top, int bottom, const TExtents& extents,
                 std::vector<litehtml::element*>& marked) {
    // For the band [0, 1000), a child at 1000..1200 is marked, one at 200..900 is left alone
    // without a descent, and one at 900..1100 is entered so that its own children are sorted the
    // same way.
    for (std::size_t i = 0; i < el->get_children_count(); ++i) {
        const auto child = el->get_child(static_cast<int>(i));
        const auto it = extents.find(child.get());
        if (it == extents.end()) continue;
        const auto [t, b] = it->second;
        if (b <= top || t >= bottom) {
            // An element that was already skipped is not listed, otherwise the restore in Format
            // would make it visible.
            if (!child->skip()) {
                child->skip(true);
                marked.push_back(child.get());
            }
        } else if (t < top || b > bottom) {
            SkipOutside(child, top, bottom, extents, marked);
        }
    }
}
}  // namespace

// Moving the break up to spare one line may make it cut another, so the scan repeats until nothing
// moves. With top 0, limit 90 and lines at 70..85 and 80..100, the first pass moves the break to
// 80 and the second to 70. Every move lowers it, so the loop ends.
int PageBreakBefore(const std::vector<QRect>& lines, int top, int limit) {
    int b = limit;
    for (bool moved = true; moved;) {
        moved = false;
        for (const QRect& r : lines) {
            // The end is top plus height because QRect::bottom() is one less; a line ending
            // exactly at the break is not cut.
            const int rt = r.top(), rb = r.top() + r.height();
            if (rt < b && rb > b && rt > top) {
                b = rt;
                moved = true;
            }
        }
    }
    return b > top ? b : limit;
}

TMetaFilePrinter::TMetaFilePrinter(QPrinter* printer) : printer_(printer) {}
TMetaFilePrinter::~TMetaFilePrinter() = default;

bool TMetaFilePrinter::HasDevice() const { return printer_ && printer_->isValid(); }
int TMetaFilePrinter::PixelsPerInchX() const { return printer_->logicalDpiX(); }
int TMetaFilePrinter::PixelsPerInchY() const { return printer_->logicalDpiY(); }
int TMetaFilePrinter::PaperWidth() const { return printer_->paperRect(QPrinter::DevicePixel).toRect().width(); }
int TMetaFilePrinter::PaperHeight() const { return printer_->paperRect(QPrinter::DevicePixel).toRect().height(); }
int TMetaFilePrinter::OffsetX() const {
    return static_cast<int>(printer_->pageRect(QPrinter::DevicePixel).left() - printer_->paperRect(QPrinter::DevicePixel).left());
}
int TMetaFilePrinter::OffsetY() const {
    return static_cast<int>(printer_->pageRect(QPrinter::DevicePixel).top() - printer_->paperRect(QPrinter::DevicePixel).top());
}
int TMetaFilePrinter::PrintableWidth() const { return printer_->pageRect(QPrinter::DevicePixel).toRect().width(); }
int TMetaFilePrinter::PrintableHeight() const { return printer_->pageRect(QPrinter::DevicePixel).toRect().height(); }
QPageLayout::Orientation TMetaFilePrinter::Orientation() const { return printer_->pageLayout().orientation(); }
void TMetaFilePrinter::SetOrientation(QPageLayout::Orientation o) { printer_->setPageOrientation(o); }

// The unprintable strip counts towards the margin. At 300 dpi the margin is 236 pixels; with paper
// 2480 wide, an offset of 50 and 2380 printable, 186 remain to be added on the left and on the
// right, leaving a width of 2008.
QRect TMetaFilePrinter::ContentRect() const {
    const int mx = static_cast<int>(kMarginInch * PixelsPerInchX());
    const int my = static_cast<int>(kMarginInch * PixelsPerInchY());
    const int left = std::max(0, mx - OffsetX());
    const int top = std::max(0, my - OffsetY());
    const int right = std::max(0, mx - std::max(0, PaperWidth() - PrintableWidth() - OffsetX()));
    const int bottom = std::max(0, my - std::max(0, PaperHeight() - PrintableHeight() - OffsetY()));
    return QRect(left, top, std::max(1, PrintableWidth() - left - right), std::max(1, PrintableHeight() - top - bottom));
}

TPrintSource PrintSourceOf(const THTMLViewer& viewer) {
    return {viewer.SourceText(), viewer.CurrentFile(), const_cast<THTMLViewer&>(viewer).Settings(), viewer.ContentSource()};
}

bool TMetaFilePrinter::Format(const THTMLViewer& viewer, double zoom, const TPageReport& report) {
    const TPrintSource page = PrintSourceOf(viewer);
    return Format(page, zoom, report);
}

bool TMetaFilePrinter::Format(const TPrintSource& page, double zoom, const TPageReport& report) {
    return Format(page.text, page.file, page.settings, page.source, zoom, report);
}

bool TMetaFilePrinter::Format(const std::string& utf8, const std::string& baseFile, const TViewSettings& settings,
                              const TContentSource& source, double zoom, const TPageReport& report) {
    if (report && !report(0)) return false;
    // Keeps both scales above zero, since the page size is divided by them below.
    zoom = std::clamp(zoom, 0.01, 100.0);
    TViewSettings s = settings;
    s.PrintTableBackground = PrintBackground;
    s.ViewImages = true;
    THtmlDocument doc(s, source, THtmlDocument::Media::Print);
    doc.Load(utf8, baseFile);
    const QRect content = ContentRect();
    // Device pixels per document pixel.
    const double sx = zoom * PixelsPerInchX() / 96.0;
    const double sy = zoom * PixelsPerInchY() / 96.0;
    // A content width of 2008 pixels at 300 dpi and zoom 1 has a scale of 3.125 and gives 642
    // document pixels. The floor of 1 on the page height also makes every page advance, so the
    // loop below ends.
    const int docWidth = std::max(1, static_cast<int>(content.width() / sx));
    const int pageHeight = std::max(1, static_cast<int>(content.height() / sy));
    doc.SetViewHeight(pageHeight);
    const int height = std::max(1, doc.Render(docWidth));
    const std::vector<QRect> lines = LinesOf(doc);
    TExtents extents;
    if (doc.Doc() && doc.Doc()->root()) MeasureExtents(doc.Doc()->root(), extents);

    // Pages and breaks are built in locals and moved into the members only at the end, so a
    // cancelled run leaves the earlier result whole.
    std::vector<QPicture> pages;
    std::vector<int> breaks{0};
    for (int top = 0; top < height;) {
        const int bottom = PageBreakBefore(lines, top, top + pageHeight);
        TPagePicture pic(PixelsPerInchX(), PixelsPerInchY());
        QPainter p(&pic);
        p.setClipRect(QRect(0, 0, PrintableWidth(), PrintableHeight()));
        // The picture covers the printable page, so every page has the same bounds.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, PrintableWidth() - 1, PrintableHeight() - 1));
        p.save();
        p.translate(content.topLeft());
        p.scale(sx, sy);
        // The clip is set before the shift by -top, so it starts at 0 in page terms. It ends at
        // the chosen break, not at the full page height, and so hides the line that was moved to
        // the next page.
        p.setClipRect(QRectF(0, 0, docWidth, bottom - top));
        p.translate(0, -top);
        std::vector<litehtml::element*> marked;
        if (doc.Doc() && doc.Doc()->root()) SkipOutside(doc.Doc()->root(), top, bottom, extents, marked);
        doc.Draw(&p, QRect(0, top, docWidth, bottom - top), QPoint(0, 0));
        // The marks hold for this band only; left set, they would blank these elements on the
        // pages that follow.
        for (litehtml::element* e : marked) e->skip(false);
        p.restore();
        const int number = static_cast<int>(pages.size()) + 1;
        if (PageNumbers && OnPrintHeader) {
            p.save();
            OnPrintHeader(&p, number, PrintableWidth());
            p.restore();
        }
        p.end();
        // Copying to a plain QPicture drops the metric override, and PlayPage relies on that when
        // it reads the page's resolution. The painter has to be ended first so that the recording
        // is complete.
        pages.push_back(QPicture(pic));
        // There is one more break than there are pages, and the last may lie past the document's
        // height, as it is a page limit and not the end of the content.
        breaks.push_back(bottom);
        top = bottom;
        if (report && !report(number)) return false;
    }
    pages_ = std::move(pages);
    breaks_ = std::move(breaks);
    lines_ = lines;
    zoom_ = zoom;
    return true;
}

void PlayPage(QPainter& painter, const QPicture& page) {
    // Qt replays a picture scaled by the target's resolution over the picture's own (96 dpi), which
    // would blow a page in printer pixels up to 12 times its size on a 1200 dpi printer: undo it.
    const QPaintDevice* target = painter.device();
    if (!target) return;
    painter.save();
    // For a 96 dpi picture on a 1200 dpi target this is 0.08, which cancels Qt's own factor of
    // 12.5.
    painter.scale(static_cast<double>(page.logicalDpiX()) / target->logicalDpiX(),
                  static_cast<double>(page.logicalDpiY()) / target->logicalDpiY());
    painter.drawPicture(0, 0, page);
    painter.restore();
}

bool TMetaFilePrinter::Print(int from, int to, const TPageReport& report) {
    if (!HasDevice() || pages_.empty()) return false;
    from = std::clamp(from, 1, PageCount());
    // The lower bound is the clamped first page, so a reversed range such as 5 to 2 prints page 5
    // alone.
    to = std::clamp(to, from, PageCount());
    if (report && !report(0)) return false;
    QPainter p;
    if (!p.begin(printer_)) return false;
    for (int i = from; i <= to; ++i) {
        // Beginning the painter already opens the first sheet, so a new one is asked for only
        // between pages.
        if (i > from && !printer_->newPage()) {
            p.end();
            return false;
        }
        PlayPage(p, pages_[i - 1]);
        if (report && !report(i)) {
            printer_->abort();
            p.end();
            return false;
        }
    }
    return p.end();
}

// The resolution is set before Format, which takes its pixel measures from the printer. An empty
// header function simply leaves the header out.
int PrintToPdf(const THTMLViewer& viewer, const QString& fileName, double zoom, std::function<void(QPainter*, int, int)> header,
               int resolution) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setResolution(resolution);
    TMetaFilePrinter mp(&printer);
    mp.OnPrintHeader = std::move(header);
    if (!mp.Format(viewer, zoom)) return 0;
    if (!mp.Print(1, mp.PageCount())) return 0;
    return mp.PageCount();
}

}  // namespace eb::html
