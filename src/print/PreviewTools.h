#pragma once
// What the print preview draws and asks for outside its window: the pointer shapes and tool
// pictures (drawn in code), the printer of the system (or a PDF file when there is none) and the
// messages about printers.
#include <QCursor>
#include <QIcon>
#include <QLayout>
#include <QString>

#include <memory>
#include <vector>

class QPrinter;
class QWidget;

namespace eb {

// Pointer shapes by name: "ZOOM", "ZOOM_IN", "ZOOM_OUT", "HAND_OPENED", "HAND_CLOSED"; any other
// name gives the default arrow.
QCursor PreviewCursor(const QString& name);
// The screen cursor numbers the shapes are registered under (140 … 144; 0 for none).
int PreviewCursorNumber(const QString& name);

enum class TToolIcon {
    Print, Orientation, First, Prev, Next, Last, GoTo, FitPage, FitWidth, RestoreZoom, PrintZoom, ViewZoom, Hand,
    OnePage, TwoPages, Help, Close
};
QIcon PreviewToolIcon(TToolIcon kind);

// A tool bar's layout that wraps: items left to right, on as many rows as the width needs.
class TWrapLayout final : public QLayout {
public:
    explicit TWrapLayout(QWidget* parent = nullptr);
    ~TWrapLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int Arrange(const QRect& rect, bool apply) const;
    std::vector<QLayoutItem*> items_;
};

// The printer the preview paginates for: the system's default printer through Qt Print Support;
// with no printer installed, the skinned dialog's kind 2 (once a run) and then a PDF file; when
// the default printer cannot be opened, kind 3 and then a PDF file.
std::unique_ptr<QPrinter> SystemPrinter(const QString& pdfName);
// A printer that writes a PDF file (in the documents folder unless the name is a full path).
std::unique_ptr<QPrinter> PdfPrinter(const QString& pdfName);
// Kinds 2 and 3 through the skinned dialog when the book has one, else a plain message box.
void ShowPrinterMessage(int kind, QWidget* parent = nullptr);
// The kind-2 message is shown once a run; tests start the run again.
void ResetPrinterMessageOnce();

}  // namespace eb
