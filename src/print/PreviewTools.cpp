/*
 * Draws the preview's pointers and tool pictures, finds a printer to paginate for, and lays out a
 * wrapping tool bar. The pointer functions look names up in one table, whose index picks the
 * picture, the hot spot and the number. SystemPrinter tries the default printer, then the first in
 * the list, and falls back to PdfPrinter after ShowPrinterMessage, which holds the caller until
 * the reader has answered. The file-wide flag kindTwoShown links these calls, so the message that
 * no printer is installed appears once. TWrapLayout measures and places its items through the same
 * Arrange pass, so the height it reports matches the rows it makes.
 */
#include "print/PreviewTools.h"

#include <algorithm>

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "owners/Owners.h"
#include "platform/nested_loop.h"

namespace eb {

namespace {

// The order matters: the index is the case in CursorPicture, the offset from 140 in
// PreviewCursorNumber, and below 3 it marks a magnifier. Both lookup loops also rely on there
// being five names.
const char* const kCursorNames[] = {"ZOOM", "ZOOM_IN", "ZOOM_OUT", "HAND_OPENED", "HAND_CLOSED"};

// The thick white outline goes down first, so the black lens and handle stay visible over dark
// content. A positive sign draws a plus, a negative one only the horizontal bar, and zero leaves
// the lens empty.
void DrawMagnifier(QPainter& p, int sign) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 5));
    p.drawEllipse(QRectF(3, 3, 16, 16));
    p.drawLine(QPointF(17, 17), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(3, 3, 16, 16));
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 18), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 2));
    if (sign != 0) p.drawLine(QPointF(7, 11), QPointF(15, 11));
    if (sign > 0) p.drawLine(QPointF(11, 7), QPointF(11, 15));
}

void DrawHand(QPainter& p, bool closed) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(8, 14, 16, 13), 4, 4);
    // The two outer fingers start 2 lower than the middle ones: at 6 against 4 when open, 13
    // against 11 when closed. Four fingers 4 wide, from x = 8, span the palm's 16 exactly.
    const int fingerTop = closed ? 11 : 4;
    for (int i = 0; i < 4; ++i) path.addRoundedRect(QRectF(8 + i * 4, fingerTop + (i == 0 || i == 3 ? 2 : 0), 4, 14), 2, 2);
    path.addRoundedRect(QRectF(closed ? 5 : 2, closed ? 16 : 13, 8, 4), 2, 2);  // the thumb
    // Palm, fingers and thumb overlap. The winding rule keeps the overlaps filled, and
    // simplified() then merges the parts into one outline without inner lines.
    path.setFillRule(Qt::WindingFill);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(path.simplified());
}

QPixmap CursorPicture(int index) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    switch (index) {
        case 0: DrawMagnifier(p, 0); break;
        case 1: DrawMagnifier(p, 1); break;
        case 2: DrawMagnifier(p, -1); break;
        case 3: DrawHand(p, false); break;
        default: DrawHand(p, true); break;
    }
    return pm;
}

bool kindTwoShown = false;

}  // namespace

// The hot spot of a magnifier is (11, 11), the centre of the lens drawn from 3 to 19; for a hand
// it is the middle of the 32-pixel picture.
QCursor PreviewCursor(const QString& name) {
    for (int i = 0; i < 5; ++i)
        if (name == QLatin1String(kCursorNames[i])) return i < 3 ? QCursor(CursorPicture(i), 11, 11) : QCursor(CursorPicture(i), 16, 16);
    return QCursor(Qt::ArrowCursor);
}

int PreviewCursorNumber(const QString& name) {
    for (int i = 0; i < 5; ++i)
        if (name == QLatin1String(kCursorNames[i])) return 140 + i;
    return 0;
}

QIcon PreviewToolIcon(TToolIcon kind) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen ink(QColor(40, 40, 40), 1.4);
    p.setPen(ink);
    // Draws a page with text lines and puts the ink pen back, but leaves the brush white, so
    // shapes drawn after it set their own. Lines start 3 below the top and stop short of the
    // bottom: a sheet from 2 to 9 gets them at 5 and 7.5.
    auto sheet = [&](QRectF r) {
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.setPen(QPen(QColor(120, 120, 120), 1));
        for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5) p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
        p.setPen(ink);
    };
    auto triangle = [&](double x, bool left) {
        QPolygonF t;
        if (left) t << QPointF(x + 5, 5) << QPointF(x, 10) << QPointF(x + 5, 15);
        else t << QPointF(x, 5) << QPointF(x + 5, 10) << QPointF(x, 15);
        p.setBrush(QColor(30, 90, 170));
        p.drawPolygon(t);
    };
    switch (kind) {
        case TToolIcon::Print:
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(2, 8, 16, 7));
            sheet(QRectF(5, 2, 10, 7));
            sheet(QRectF(5, 13, 10, 5));
            break;
        case TToolIcon::Orientation:
            sheet(QRectF(2, 5, 11, 8));
            sheet(QRectF(10, 2, 8, 16));
            break;
        case TToolIcon::First: p.drawLine(QPointF(5, 5), QPointF(5, 15)); triangle(7, true); break;
        case TToolIcon::Prev: triangle(7, true); break;
        case TToolIcon::Next: triangle(8, false); break;
        case TToolIcon::Last: triangle(8, false); p.drawLine(QPointF(15, 5), QPointF(15, 15)); break;
        case TToolIcon::GoTo:
            sheet(QRectF(3, 2, 10, 15));
            p.setBrush(QColor(30, 90, 170));
            p.drawPolygon(QPolygonF() << QPointF(11, 7) << QPointF(18, 11) << QPointF(11, 15));
            break;
        case TToolIcon::FitPage: sheet(QRectF(5, 2, 10, 16)); break;
        case TToolIcon::FitWidth:
            sheet(QRectF(2, 4, 16, 14));
            p.drawLine(QPointF(2, 2), QPointF(18, 2));
            break;
        case TToolIcon::RestoreZoom:
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree: this starts at 30 degrees and sweeps
            // 300, leaving a gap on the right by the arrowhead.
            p.drawArc(QRectF(3, 3, 14, 14), 30 * 16, 300 * 16);
            p.setBrush(QColor(30, 90, 170));
            p.drawPolygon(QPolygonF() << QPointF(14, 1) << QPointF(18, 6) << QPointF(12, 7));
            break;
        case TToolIcon::PrintZoom:
            sheet(QRectF(1, 1, 9, 12));
            p.scale(0.62, 0.62);
            // The shift comes after the scaling, so 8 units move the magnifier by about 5 pixels.
            p.translate(8, 8);
            DrawMagnifier(p, 1);
            break;
        case TToolIcon::ViewZoom: p.scale(0.62, 0.62); DrawMagnifier(p, 1); break;
        case TToolIcon::Hand: p.scale(0.62, 0.62); DrawHand(p, false); break;
        case TToolIcon::OnePage: sheet(QRectF(5, 2, 10, 16)); break;
        case TToolIcon::TwoPages:
            sheet(QRectF(1, 3, 8, 14));
            sheet(QRectF(11, 3, 8, 14));
            break;
        case TToolIcon::Help: {
            p.setBrush(QColor(30, 90, 170));
            p.drawEllipse(QRectF(2, 2, 16, 16));
            QFont f = p.font();
            f.setBold(true);
            f.setPixelSize(13);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(2, 2, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
            break;
        }
        case TToolIcon::Close:
            p.setPen(QPen(QColor(180, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 5), QPointF(15, 15));
            p.drawLine(QPointF(15, 5), QPointF(5, 15));
            break;
    }
    // Painting must be finished before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& pdfName) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    QString name = pdfName.isEmpty() ? QStringLiteral("page.pdf") : pdfName;
    if (QFileInfo(name).isRelative()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The home folder stands in when the documents folder is unknown or does not exist on
        // disk.
        if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
        name = QDir(folder).filePath(name);
    }
    printer->setOutputFileName(name);
    return printer;
}

void ShowPrinterMessage(int kind, QWidget* parent) {
    if (ISkinnedDialog* d = Owners().dialog) {
        // The skinned dialog does not wait; the preview that follows is modal and would cover it
        // and block it, so the reader answers it first.
        d->ShowDialog(kind, std::string());
        if (d->IsDialogVisible()) {
            QEventLoop loop;
            QTimer poll;
            // The pointer is compared with the current owner first, so a dialog that was replaced
            // or removed meanwhile is not called; either case ends the wait.
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (Owners().dialog != d || !d->IsDialogVisible()) loop.quit();
            });
            poll.start(50);
            RunNestedLoop([&] { return loop.exec(); });
        }
        return;
    }
    const QString text = kind == 2 ? QStringLiteral("Принтер не установлен. Страницы можно напечатать в файл PDF.")
                                   : QStringLiteral("Принтер по умолчанию недоступен. Страницы можно напечатать в файл PDF.");
    RunNestedLoop([&] { return QMessageBox::information(parent, QStringLiteral("Печать"), text); });
}

void ResetPrinterMessageOnce() { kindTwoShown = false; }

std::unique_ptr<QPrinter> SystemPrinter(const QString& pdfName) {
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty()) {
        if (!kindTwoShown) {
            // Set before the message, because the message runs a nested event loop and a call
            // arriving during it must not show it again.
            kindTwoShown = true;
            ShowPrinterMessage(2);
        }
        return PdfPrinter(pdfName);
    }
    QPrinterInfo chosen = QPrinterInfo::defaultPrinter();
    // Printers can be installed with none marked as default.
    if (chosen.isNull()) chosen = printers.first();
    auto printer = std::make_unique<QPrinter>(chosen, QPrinter::HighResolution);
    if (!printer->isValid()) {
        ShowPrinterMessage(3);
        return PdfPrinter(pdfName);
    }
    return printer;
}

TWrapLayout::TWrapLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(2, 2, 2, 2);
    setSpacing(1);
}

// The layout owns its items from addItem on; an item removed with takeAt belongs to the caller.
TWrapLayout::~TWrapLayout() {
    for (QLayoutItem* item : items_) delete item;
}

void TWrapLayout::addItem(QLayoutItem* item) { items_.push_back(item); }
int TWrapLayout::count() const { return static_cast<int>(items_.size()); }
QLayoutItem* TWrapLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}
QLayoutItem* TWrapLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int TWrapLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

// Spacing is added after the last item too, so the hint is one spacing wider than the row needs:
// items 20 and 30 wide give 56 with the margins, though 55 is enough.
QSize TWrapLayout::sizeHint() const {
    // One row when there is room for it.
    int w = 0, h = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        w += item->sizeHint().width() + spacing();
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

// The widest single item sets the limit, so the bar can shrink until its rows hold one item; the
// height of the extra rows comes from heightForWidth.
QSize TWrapLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TWrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

// Returns the full height including both margins; with apply false nothing moves. Items 20 and 30
// wide and 24 high fit one row at width 55, giving 28. At width 54 the second wraps to y = 27,
// giving 53.
int TWrapLayout::Arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // The first item of a row never wraps, even when too wide, so no row stays empty.
        // QRect::right() is the last pixel inside, hence the + 1.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace eb
