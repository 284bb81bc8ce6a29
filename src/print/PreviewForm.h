#pragma once
// The print preview: the page paginated for the printer, shown one or two sheets at a time with
// its own view zoom, printed at its own print zoom; paging, orientation, pointer tools for both
// zooms and for panning, a picture fitted onto one sheet, page numbers and backgrounds on or off,
// and the print dialog with page ranges.
#include <QDialog>
#include <QPoint>

#include <array>
#include <functional>
#include <memory>

#include "html/htmlprint.h"

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPrintDialog;
class QPrinter;
class QScrollArea;
class QToolButton;

namespace eb {

namespace html {
class THTMLViewer;
}

class TPageBox;

// What the preview takes from outside; each has a default for the running program.
struct RPreviewHooks {
    // The printer; default: the system's (SystemPrinter), a PDF file when there is none.
    std::function<std::unique_ptr<QPrinter>()> makePrinter;
    // Runs the print dialog; true when confirmed. Default: the dialog, modal.
    std::function<bool(QPrintDialog& dialog)> runPrintDialog;
    // The warning "Принтер не доступен!"; default: a warning box.
    std::function<void(const QString& text)> warn;
    // F1 and the help button; default: the help key of the print preview (Owners().help).
    std::function<void()> help;
    // The print header of each page (the page numbers).
    std::function<void(QPainter*, int page, int pageWidth)> printHeader;
};

class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    // The form prints a copy of the viewer's document: the viewer may change or go while the form
    // is up. A picture page comes with its size in screen pixels. When Aborted() is true the
    // caller does not show the form.
    TPreviewForm(QWidget* owner, int pictureWidth, int pictureHeight, bool isPicture, const html::THTMLViewer& viewer,
                 RPreviewHooks hooks = {});
    ~TPreviewForm() override;

    bool Aborted() const { return aborted_; }

    // Paginates at the print zoom; with status inside the status window. False when cancelled
    // (the previous pages stay).
    bool Format(bool withStatus);
    // Sizes and places the sheets for the zoom box's choice and the page mode.
    void FormResize();
    // Goes to a page (0-based) and updates the buttons.
    void SetPage(int page);
    // The print button and Ctrl+P.
    void PrintButClick();

    int CurrentPage() const { return currentPage_; }
    int PageCount() const { return printer_ ? printer_->PageCount() : 0; }
    double PrintZoom() const { return printZoom_; }
    double StartPrintZoom() const { return startPrintZoom_; }
    double ViewZoom() const { return viewZoom_; }
    html::TMetaFilePrinter& MetaPrinter() { return *printer_; }
    QPrinter& Printer() { return *device_; }
    QScrollArea* ScrollBox() const { return scrollBox_; }
    QComboBox* ZoomBox() const { return zoomBox_; }
    QLabel* StatusPanel(int i) const { return panels_.at(static_cast<std::size_t>(i)); }
    QWidget* PagePanel(int i) const;
    QWidget* PaintBox(int i) const;
    QMenu* PopupMenu() const { return menu_; }
    // The screen cursor number of the pointer over the pages (140 … 144).
    int PagePointer() const { return pagePointer_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    friend class TPageBox;
    void BuildForm();
    QToolButton* AddButton(const char* name, int icon, const QString& hint, const QString& caption, bool checkable);
    void ApplyCaptions();
    void UpdateButtons();
    void ClampPage();
    double PictureFit(int w, int h);
    QSizeF AreaAt(double zoom) const;
    void SelectTool(QToolButton* tool);
    void SetPagePointer(const QString& name);
    bool HandleKey(QKeyEvent* e);
    void ReformatAndLayout();
    void PaintPage(TPageBox* box, QPainter& p);
    void PageMouseDown(TPageBox* box, Qt::MouseButton button, const QPoint& pos);
    void PageMouseMove(TPageBox* box, Qt::MouseButtons buttons, const QPoint& pos);
    void PageMouseUp(TPageBox* box);
    void Help();
    void Warn(const QString& text);
    void NotifyCircuitWindow();

    const html::TPrintSource page_;
    RPreviewHooks hooks_;
    std::unique_ptr<QPrinter> device_;
    std::unique_ptr<html::TMetaFilePrinter> printer_;
    bool aborted_ = false;
    int currentPage_ = 0;
    float printZoom_ = 1.0f;
    float startPrintZoom_ = 1.0f;
    double viewZoom_ = 1.0;
    QPoint panStart_;
    bool panning_ = false;
    int pagePointer_ = 0;
    bool registeredOnBus_ = false;
    // Paper and resolution the pages were made for: the print dialog may change them.
    QRect formattedPaper_;
    int formattedDpi_ = 0;

    QWidget* toolBar_ = nullptr;  // its buttons wrap onto more rows when the window is narrow
    QComboBox* zoomBox_ = nullptr;
    QScrollArea* scrollBox_ = nullptr;
    QWidget* container_ = nullptr;
    std::array<QWidget*, 2> pagePanels_{};
    std::array<TPageBox*, 2> paintBoxes_{};
    std::array<QLabel*, 4> panels_{};
    QMenu* menu_ = nullptr;
    QAction* pageNumberStrN_ = nullptr;
    QAction* pageNumberNone_ = nullptr;
    QAction* capionsShow_ = nullptr;
    QAction* printBackground_ = nullptr;

public:
    // The tool bar buttons by their names.
    QToolButton *PrintBut = nullptr, *PageOrientationBut = nullptr, *FirstPageBut = nullptr, *PrevPageBut = nullptr,
                *NextPageBut = nullptr, *LastPageBut = nullptr, *GoToPageBut = nullptr, *FitPageBut = nullptr,
                *FitWidthBut = nullptr, *RestoreStartPrintZoomBut = nullptr, *ZoomCursorPrintBut = nullptr,
                *ZoomCursorBut = nullptr, *HandCursorBut = nullptr, *OnePageBut = nullptr, *TwoPageBut = nullptr,
                *HelpBut = nullptr, *CloseBut = nullptr;
    QAction* PageNumberFormat_strN() const { return pageNumberStrN_; }
    QAction* PageNumberFormat_none() const { return pageNumberNone_; }
    QAction* CapionsShow() const { return capionsShow_; }
    QAction* PrintBackground() const { return printBackground_; }
};

}  // namespace eb
