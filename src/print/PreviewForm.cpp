/*
 * Shows a document as the sheets a printer would give and prints a range of them. The constructor
 * builds the widgets, takes a printer and formats the pages; a later change of print zoom,
 * orientation, background or page numbers formats them again through Format. After that FormResize
 * lays the sheets out, and ClampPage brings the current page back into range and repaints through
 * SetPage. The view zoom only resizes the sheets on the screen and needs no format. Keys arrive
 * through a filter on the application, mouse input through the two page boxes.
 */
#include "print/PreviewForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "html/htmlviewer.h"
#include "owners/Owners.h"
#include "platform/instance_bus.h"
#include "platform/letter_keys.h"
#include "platform/nested_loop.h"
#include "print/Gopage.h"
#include "print/PreviewTools.h"
#include "print/PrintStatusForm.h"

namespace eb {

namespace {
constexpr quint32 kMsgPreviewOpened = 0x400 + 666;
// The limits are tested before a step, not after it, so the last step may pass them: 2.9 is still
// below 3.0 and becomes 3.19. The view zoom works the same way.
constexpr float kPrintZoomMax = 3.0f, kPrintZoomMin = 0.05f, kPrintZoomStep = 1.1f;
constexpr double kViewZoomMax = 20.0, kViewZoomMin = 0.1, kViewZoomStep = 1.25;
// In the order of the zoom box's entries from index 3 on, so the two lists must change together:
// index 6 reads kFixedZooms[3], which is 1.0, and shows "100%".
constexpr double kFixedZooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
const QString kPageHint = QStringLiteral("Просмотр страницы. Используйте правую/левую кнопку мыши для уменьшения/увеличения.");

// Drops the folder, with either kind of slash, and the last extension: "a/b.c.htm" gives
// "b.c.pdf". When nothing is left, as with "a/" or ".htm", the name is "page.pdf".
QString PdfNameFor(const std::string& file) {
    const auto sep = file.find_last_of("\\/");
    std::string base = sep == std::string::npos ? file : file.substr(sep + 1);
    const auto dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    return QString::fromStdString(base.empty() ? std::string("page") : base) + QStringLiteral(".pdf");
}
}  // namespace

// A sheet on the screen: the paint box of one page panel.
class TPageBox : public QWidget {
public:
    TPageBox(TPreviewForm* form, QWidget* parent, int index) : QWidget(parent), form_(form), index_(index) {
        // Moves are wanted without a button held too: PageMouseMove uses them to set the pointer
        // back.
        setMouseTracking(true);
        // PaintPage fills the whole box with white first, so Qt need not clear it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The right button on a sheet belongs to the pointer tools (zoom out); the preview's menu
        // opens around the sheets, and the container must not take the sheet's request for it.
        setContextMenuPolicy(Qt::PreventContextMenu);
    }
    int Index() const { return index_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        form_->PaintPage(this, p);
    }
    void mousePressEvent(QMouseEvent* e) override { form_->PageMouseDown(this, e->button(), e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override { form_->PageMouseMove(this, e->buttons(), e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent*) override { form_->PageMouseUp(this); }

private:
    TPreviewForm* form_;
    // 0 shows the current page, 1 the page after it.
    int index_;
};

// A failure does not throw but sets aborted_ and leaves early. Without a valid device printer_
// stays null; after a failed first format printer_ exists, but the icon, the captions and the
// maximised state are not set.
TPreviewForm::TPreviewForm(QWidget* owner, int pictureWidth, int pictureHeight, bool isPicture,
                           const html::THTMLViewer& viewer, RPreviewHooks hooks)
    : QDialog(owner), page_(html::PrintSourceOf(viewer)), hooks_(std::move(hooks)) {
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    BuildForm();
    qApp->installEventFilter(this);  // the form sees every key of its window first

    // 1. The zoom box, the pointer shapes, the view-zoom tool, the backgrounds.
    zoomBox_->setCurrentIndex(0);
    ZoomCursorBut->setChecked(true);
    // 2. The printer.
    try {
        device_ = hooks_.makePrinter ? hooks_.makePrinter() : SystemPrinter(PdfNameFor(page_.file));
    } catch (...) {
        // An exception from making the printer ends in the same aborted state as a missing
        // printer.
        device_.reset();
    }
    if (!device_ || !device_->isValid()) {
        aborted_ = true;
        return;
    }
    printer_ = std::make_unique<html::TMetaFilePrinter>(device_.get());
    printer_->PrintBackground = printBackground_->isChecked();
    printer_->OnPrintHeader = hooks_.printHeader;
    // 3. The print zoom, a picture fitted onto the sheet.
    const bool fitPicture = isPicture && pictureWidth != 0 && pictureHeight != 0;
    printZoom_ = 1.0f;
    // PictureFit may also turn the sheet, so it runs before the first format and before the
    // orientation button is set from the printer. Its answer can be above 1; the cap means a
    // picture is shrunk here but not enlarged.
    if (fitPicture) printZoom_ = static_cast<float>(std::min(1.0, PictureFit(pictureWidth, pictureHeight)));
    startPrintZoom_ = printZoom_;
    // 4. The first format, with status.
    if (!Format(true)) {
        aborted_ = true;
        setCursor(Qt::ArrowCursor);
        return;
    }
    // 5. A picture that still runs onto a second sheet shrinks until it fits.
    if (fitPicture) {
        while (PageCount() >= 2 && printZoom_ > kPrintZoomMin) {
            // The step is taken on startPrintZoom_ as well, so the restore button comes back to
            // the fitted zoom and not to the first guess: 0.9 goes to 0.895, 0.89 and on. The zoom
            // falls on every turn, whatever Format returns, so the loop ends at kPrintZoomMin at
            // the latest. The status window is left out because the pages may be made many times.
            startPrintZoom_ -= 0.005f;
            printZoom_ = startPrintZoom_;
            Format(false);
        }
    }
    // 6. Hints and captions, the icon, the orientation button, the minimum size.
    setWindowIcon(QApplication::windowIcon());
    PageOrientationBut->setChecked(printer_->Orientation() == QPageLayout::Landscape);
    ApplyCaptions();
    NotifyCircuitWindow();
    // Maximised; where no window manager does that, the window takes the screen's work area itself.
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

TPreviewForm::~TPreviewForm() {
    qApp->removeEventFilter(this);
    // Set only when NotifyCircuitWindow found its target. The bus is asked for anew, as there may
    // be none by now.
    if (registeredOnBus_)
        if (InstanceBus* bus = CurrentInstanceBus()) bus->UnregisterWindow(this);
}

// Buttons appear in the order of the calls, since each one is appended to the tool bar's layout.
// The object name is needed as well: ApplyCaptions passes over buttons without one. The hint
// serves as tool tip and as status tip, and the latter reaches the last status panel through
// event().
QToolButton* TPreviewForm::AddButton(const char* name, int icon, const QString& hint, const QString& caption, bool checkable) {
    auto* b = new QToolButton(toolBar_);
    b->setObjectName(QLatin1String(name));
    b->setIcon(PreviewToolIcon(static_cast<TToolIcon>(icon)));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setText(caption);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(20, 20));
    toolBar_->layout()->addWidget(b);
    return b;
}

// Runs before the printer is made, and the form may stay without one. The handlers that use
// printer_ directly therefore test it first, and the others rely on the test in Format, FormResize
// or PrintButClick.
void TPreviewForm::BuildForm() {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    toolBar_ = new QWidget(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    // Becomes the tool bar's layout, which AddButton and the separators reach through layout(), so
    // it has to come before the first of them.
    new TWrapLayout(toolBar_);
    lay->addWidget(toolBar_);
    auto addSeparator = [this] {
        auto* line = new QFrame(toolBar_);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedSize(8, 22);
        toolBar_->layout()->addWidget(line);
    };

    using I = TToolIcon;
    PrintBut = AddButton("PrintBut", int(I::Print), QStringLiteral("Печать"), QStringLiteral("Печать"), false);
    PageOrientationBut = AddButton("PageOrientationBut", int(I::Orientation), QStringLiteral("Ориентация листа"), QString(), true);
    addSeparator();
    FirstPageBut = AddButton("FirstPageBut", int(I::First), QStringLiteral("На первую страницу"), QStringLiteral("Первая станица"), false);
    PrevPageBut = AddButton("PrevPageBut", int(I::Prev), QStringLiteral("На предыдущую страницу"), QStringLiteral("Предыдущая страница"), false);
    NextPageBut = AddButton("NextPageBut", int(I::Next), QStringLiteral("На следующую страницу"), QStringLiteral("Следующая страница"), false);
    LastPageBut = AddButton("LastPageBut", int(I::Last), QStringLiteral("На последнюю страницу"), QStringLiteral("Последняя страница"), false);
    GoToPageBut = AddButton("GoToPageBut", int(I::GoTo), QStringLiteral("Переход на страницу"), QStringLiteral("Переход на страницу"), false);
    addSeparator();
    zoomBox_ = new QComboBox(toolBar_);
    zoomBox_->setObjectName(QStringLiteral("ZoomBox"));
    zoomBox_->setToolTip(QStringLiteral("Выбор масштаба отображения документа"));
    zoomBox_->setStatusTip(zoomBox_->toolTip());
    // The position of an entry is its meaning: 0 fits the whole sheet, 1 fits its width, 2 keeps
    // viewZoom_, and the rest are fixed zooms. The buttons and the mouse set these numbers
    // directly, so an entry inserted in between would shift them all.
    zoomBox_->addItems({QStringLiteral("Страница целиком"), QStringLiteral("По ширине страницы"), QStringLiteral("Вручную"),
                        "25%", "50%", "75%", "100%", "125%", "150%", "200%", "300%", "400%"});
    zoomBox_->setFocusPolicy(Qt::ClickFocus);
    toolBar_->layout()->addWidget(zoomBox_);
    FitPageBut = AddButton("FitPageBut", int(I::FitPage), QStringLiteral("Лист целиком"), QStringLiteral("Лист целиком"), true);
    FitWidthBut = AddButton("FitWidthBut", int(I::FitWidth), QStringLiteral("По ширине"), QStringLiteral("По ширине"), true);
    RestoreStartPrintZoomBut = AddButton("RestoreStartPrintZoomBut", int(I::RestoreZoom), QStringLiteral("Восстановить исходный масштаб печати"),
                                         QStringLiteral("Восстановить масштаб"), false);
    addSeparator();
    ZoomCursorPrintBut = AddButton("ZoomCursorPrintBut", int(I::PrintZoom), QStringLiteral("Увеличение/уменьшение масштаба печати"),
                                   QStringLiteral("Масштаб печати"), true);
    ZoomCursorBut = AddButton("ZoomCursorBut", int(I::ViewZoom), QStringLiteral("Увеличение/уменьшение масштаба просмотра"),
                              QStringLiteral("Масштаб просмотра"), true);
    HandCursorBut = AddButton("HandCursorBut", int(I::Hand), QStringLiteral("Перемещение"), QStringLiteral("Перемещение"), true);
    addSeparator();
    OnePageBut = AddButton("OnePageBut", int(I::OnePage), QStringLiteral("Один лист на странице"), QStringLiteral("Один лист"), true);
    TwoPageBut = AddButton("TwoPageBut", int(I::TwoPages), QStringLiteral("Два листа на странице"), QStringLiteral("Два листа"), true);
    addSeparator();
    HelpBut = AddButton("HelpBut", int(I::Help), QStringLiteral("Помощь"), QStringLiteral("Помощь"), false);
    CloseBut = AddButton("CloseBut", int(I::Close), QStringLiteral("Завершить просмотр"), QStringLiteral("Выход"), false);

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    // FormResize sizes the container itself; a resizable one would be stretched by the scroll area
    // instead.
    scrollBox_->setWidgetResizable(false);
    scrollBox_->setBackgroundRole(QPalette::Dark);
    scrollBox_->setFocusPolicy(Qt::NoFocus);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    container_ = new QWidget;
    container_->setObjectName(QStringLiteral("ContainerPanel"));
    for (int i = 0; i < 2; ++i) {
        auto* panel = new QWidget(container_);
        panel->setObjectName(i == 0 ? QStringLiteral("PagePanel") : QStringLiteral("PagePanel2"));
        auto* box = new TPageBox(this, panel, i);
        box->setObjectName(i == 0 ? QStringLiteral("PB1") : QStringLiteral("PB2"));
        box->setToolTip(kPageHint);
        box->setStatusTip(kPageHint);
        pagePanels_[i] = panel;
        paintBoxes_[i] = box;
    }
    // FormResize shows the second panel when two sheets are chosen.
    pagePanels_[1]->hide();
    scrollBox_->setWidget(container_);
    lay->addWidget(scrollBox_, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    const char* texts[] = {"Номера страниц", "Масштаб просмотра", "Масштаб печати", "Подсказки"};
    const int widths[] = {125, 150, 150, 50};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(QString::fromUtf8(texts[i]), status);
        panels_[i]->setMinimumWidth(widths[i]);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        // Only the hint panel stretches; it takes the width the other three leave.
        status->addWidget(panels_[i], i == 3 ? 1 : 0);
    }
    lay->addWidget(status);

    menu_ = new QMenu(this);
    QMenu* numbers = menu_->addMenu(QStringLiteral("Номера страниц"));
    numbers->setObjectName(QStringLiteral("PageNumberFormat"));
    auto* group = new QActionGroup(this);
    pageNumberStrN_ = numbers->addAction(QStringLiteral("Выводить"));
    pageNumberNone_ = numbers->addAction(QStringLiteral("Не выводить"));
    for (QAction* a : {pageNumberStrN_, pageNumberNone_}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    pageNumberStrN_->setChecked(true);
    capionsShow_ = menu_->addAction(QStringLiteral("Подписи  к кнопкам"));
    capionsShow_->setCheckable(true);
    printBackground_ = menu_->addAction(QStringLiteral("Печатать фон"));
    printBackground_->setCheckable(true);
    printBackground_->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(toolBar_), static_cast<QWidget*>(status), static_cast<QWidget*>(container_)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& p) { menu_->popup(w->mapToGlobal(p)); });
    }

    auto numbersChosen = [this](bool on) {
        // Choosing the entry already in force costs no new format.
        if (!printer_ || printer_->PageNumbers == on) return;
        printer_->PageNumbers = on;
        if (Format(true)) ClampPage();
        for (auto* b : paintBoxes_) b->update();
        FormResize();
    };
    // The signal is triggered, not toggled: it comes from a choice in the menu and not from
    // setChecked, so setting the check marks in code starts no format.
    connect(pageNumberStrN_, &QAction::triggered, this, [numbersChosen] { numbersChosen(true); });
    connect(pageNumberNone_, &QAction::triggered, this, [numbersChosen] { numbersChosen(false); });
    connect(printBackground_, &QAction::triggered, this, [this](bool on) {
        if (!printer_) return;
        printer_->PrintBackground = on;
        ReformatAndLayout();
    });
    connect(capionsShow_, &QAction::toggled, this, [this] {
        ApplyCaptions();
        FormResize();
    });

    connect(PrintBut, &QToolButton::clicked, this, &TPreviewForm::PrintButClick);
    connect(FirstPageBut, &QToolButton::clicked, this, [this] { SetPage(0); });
    connect(PrevPageBut, &QToolButton::clicked, this, [this] { SetPage(std::max(0, currentPage_ - 1)); });
    connect(NextPageBut, &QToolButton::clicked, this, [this] { SetPage(std::min(PageCount() - 1, currentPage_ + 1)); });
    connect(LastPageBut, &QToolButton::clicked, this, [this] { SetPage(PageCount() - 1); });
    connect(GoToPageBut, &QToolButton::clicked, this, [this] {
        TGoPageForm go(PageCount(), currentPage_, this);
        if (RunNestedLoop([&] { return go.exec(); }) != QDialog::Accepted) return;
        const int value = go.PageNum()->value();
        // The dialog counts from 1 and SetPage from 0: in a document of 5 pages the number 5 gives
        // index 4. A value of 0 or less goes to the first page.
        SetPage(value > 0 ? std::min(value, PageCount()) - 1 : 0);
    });
    connect(zoomBox_, qOverload<int>(&QComboBox::activated), this, [this] {
        // The first pass may make scroll bars come or go, which changes the viewport that the fit
        // modes measure; the second pass measures again. The signal activated is not sent for
        // setCurrentIndex, so FormResize does not lead back here.
        FormResize();
        FormResize();
    });
    connect(FitPageBut, &QToolButton::clicked, this, [this] {
        zoomBox_->setCurrentIndex(0);
        FitPageBut->setChecked(true);
        FitWidthBut->setChecked(false);
        // The two-sheet button has to be off, since FormResize leaves the fit buttons alone while
        // it is checked.
        TwoPageBut->setChecked(false);
        FormResize();
    });
    connect(FitWidthBut, &QToolButton::clicked, this, [this] {
        zoomBox_->setCurrentIndex(1);
        FitWidthBut->setChecked(true);
        FitPageBut->setChecked(false);
        TwoPageBut->setChecked(false);
        FormResize();
    });
    connect(OnePageBut, &QToolButton::clicked, this, [this] {
        OnePageBut->setChecked(true);
        TwoPageBut->setChecked(false);
        zoomBox_->setCurrentIndex(0);
        FormResize();
    });
    connect(TwoPageBut, &QToolButton::clicked, this, [this] {
        // Index 2 comes first because FormResize goes back to one sheet for indexes 0 and 1. The
        // sheets keep the view zoom they have at this moment.
        zoomBox_->setCurrentIndex(2);
        TwoPageBut->setChecked(true);
        OnePageBut->setChecked(false);
        FitPageBut->setChecked(false);
        FitWidthBut->setChecked(false);
        FormResize();
    });
    connect(RestoreStartPrintZoomBut, &QToolButton::clicked, this, [this] {
        // Undoes the print zoom tool. For a fitted picture this is the zoom at which the
        // constructor stopped, otherwise 1.
        printZoom_ = startPrintZoom_;
        ReformatAndLayout();
    });
    connect(PageOrientationBut, &QToolButton::clicked, this, [this](bool down) {
        if (!printer_) return;
        const QPageLayout::Orientation before = printer_->Orientation();
        printer_->SetOrientation(down ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (Format(true)) {
            FormResize();
            ClampPage();
        } else {
            // The pages kept are those of the old orientation: the printer goes back with them.
            printer_->SetOrientation(before);
        }
        // The click has already flipped the button, so it is set from the printer, which still has
        // the old orientation when the format failed or was cancelled.
        PageOrientationBut->setChecked(printer_->Orientation() == QPageLayout::Landscape);
    });
    for (QToolButton* tool : {ZoomCursorPrintBut, ZoomCursorBut, HandCursorBut})
        connect(tool, &QToolButton::clicked, this, [this, tool] { SelectTool(tool); });
    connect(HelpBut, &QToolButton::clicked, this, &TPreviewForm::Help);
    connect(CloseBut, &QToolButton::clicked, this, &QDialog::close);
    setMinimumSize(300, 250);
}

void TPreviewForm::ApplyCaptions() {
    const bool captions = capionsShow_->isChecked();
    for (QToolButton* b : toolBar_->findChildren<QToolButton*>()) {
        if (b->objectName().isEmpty()) continue;  // not one of the tool buttons
        b->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        if (captions) {
            // setFixedSize in the other branch sets the minimum and the maximum together. Both
            // limits must be lifted again, or the button would stay 23 by 22 and cut its caption.
            b->setMinimumSize(0, 0);
            b->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else {
            b->setFixedSize(23, 22);
        }
    }
    PageOrientationBut->setText(captions ? QStringLiteral("Ориентация листа") : QString());
    // Comes after the loop, which lifts the size limits of every named button and would undo this
    // width.
    if (captions) PageOrientationBut->setFixedWidth(125);
    setMinimumSize(captions ? QSize(600, 300) : QSize(300, 250));
}

QWidget* TPreviewForm::PagePanel(int i) const { return pagePanels_.at(static_cast<std::size_t>(i)); }
QWidget* TPreviewForm::PaintBox(int i) const { return paintBoxes_.at(static_cast<std::size_t>(i)); }

// Makes the pages anew at printZoom_, with the status window or without it. False means there is
// no printer, or the work failed or was cancelled; callers then leave the layout as it was.
bool TPreviewForm::Format(bool withStatus) {
    if (!printer_) return false;
    auto work = [this](const html::TMetaFilePrinter::TPageReport& report) {
        return printer_->Format(page_, printZoom_, report);
    };
    bool done = false;
    if (withStatus) {
        TPrnStatusForm status(this);
        done = status.Run(TPrnStatusForm::TMode::Preview, work) == QDialog::Accepted;
    } else {
        // An empty report: nobody is told of the progress.
        done = work({});
    }
    if (done) {
        // The paper and resolution the pages were made for. They are written only on success, so
        // they go with the pages in hand, and PrintButClick compares them with the device after
        // its dialog.
        formattedPaper_ = device_->paperRect(QPrinter::DevicePixel).toRect();
        formattedDpi_ = device_->resolution();
    }
    return done;
}

void TPreviewForm::ReformatAndLayout() {
    // After a failure neither the layout nor the page is touched.
    if (!Format(true)) return;
    FormResize();
    ClampPage();
}

// A new format may give fewer pages: index 7 in a document that now has 4 becomes 3. The inner max
// keeps the upper bound at 0 when there are no pages, because std::clamp needs a lower bound that
// is not above the upper one.
void TPreviewForm::ClampPage() { SetPage(std::clamp(currentPage_, 0, std::max(0, PageCount() - 1))); }

QSizeF TPreviewForm::AreaAt(double zoom) const {
    // The printable part of the sheet inside the 2 cm margin, in screen pixels at this print zoom.
    const double dx = std::round(zoom * printer_->PixelsPerInchX());
    const double dy = std::round(zoom * printer_->PixelsPerInchY());
    const QRect content = printer_->ContentRect();
    const double screen = 96.0;  // the document's pixel
    // A smaller print zoom makes the area larger, as more document pixels go on the same paper.
    // With content 4200 device pixels wide at 600 per inch, zoom 1 gives 4200 * 96 / 600 = 672,
    // and zoom 0.5 gives 1344. The max avoids a division by zero when a tiny zoom rounds to 0.
    return QSizeF(content.width() * screen / std::max(1.0, dx), content.height() * screen / std::max(1.0, dy));
}

// Finds a print zoom for a picture of w by h document pixels and may turn the printer's sheet on
// the way, so a caller must expect the orientation to change. Neither side may be 0, as both are
// divided by; the constructor tests that.
double TPreviewForm::PictureFit(int w, int h) {
    double zoom = 1.0;
    QSizeF area = AreaAt(zoom);
    double r = 0, limit = 0;
    if (h < w) {
        if (area.width() < w) {
            if (printer_->Orientation() == QPageLayout::Portrait) {
                printer_->SetOrientation(QPageLayout::Landscape);
                area = AreaAt(1.0);
            }
            // A picture 1200 by 600 on a portrait area of 672 by 960 turns the sheet; 960 are then
            // available across, and the zoom is 960 / 1200 = 0.8. At that zoom the area is 840
            // high, enough for 600, so 0.8 is returned. A picture 800 by 400 gives 1.2 in the same
            // way, which the constructor caps at 1.
            zoom = area.width() / w;
            area = AreaAt(zoom);
        }
        r = area.height();
        limit = h;
    } else {
        // Square pictures take this branch too. When the height fits already, the sheet is not
        // turned.
        if (area.height() >= h) return zoom;
        printer_->SetOrientation(QPageLayout::Portrait);
        area = AreaAt(1.0);
        if (area.height() < h) {
            zoom = area.height() / h;
            area = AreaAt(zoom);
        }
        r = area.width();
        limit = w;
    }
    if (r < limit) {
        area = AreaAt(1.0);
        zoom = r / limit;
    }
    return zoom;
}

// Lays out the panels for the mode in the zoom box and refreshes both zoom figures in the status
// bar. Neither the pages nor the current page change, so it can run on every resize. Without a
// printer there is no paper size to work from, and nothing happens.
void TPreviewForm::FormResize() {
    if (!printer_) return;
    // Neither button is checked after BuildForm; one sheet is the default.
    if (!OnePageBut->isChecked() && !TwoPageBut->isChecked()) OnePageBut->setChecked(true);
    int index = zoomBox_->currentIndex();
    if (index == -1) {
        index = 0;
        zoomBox_->setCurrentIndex(0);
    }
    if (!TwoPageBut->isChecked()) {
        FitPageBut->setChecked(index == 0);
        FitWidthBut->setChecked(index == 1);
    }
    const double ppi = logicalDpiX();
    const QSize client = scrollBox_->viewport()->size();
    // Device pixels divided by the device's pixels per inch give inches, which the screen's own
    // resolution then turns into screen pixels: 4960 at 600 per inch are about 8.27 inches.
    const double paperW = double(printer_->PaperWidth()) / printer_->PixelsPerInchX();
    const double paperH = double(printer_->PaperHeight()) / printer_->PixelsPerInchY();
    double zoom = 1.0;
    // The 20 pixels are a margin of 10 on each side. In a viewport of 1000 by 820 at 96 per inch,
    // a sheet of 8 by 10 inches could have 800 / 96 / 10 = 0.83 by its height and 980 / 96 / 8 =
    // 1.28 by its width; the smaller one shows the whole sheet.
    if (index == 0) zoom = std::min((client.height() - 20) / ppi / paperH, (client.width() - 20) / ppi / paperW);
    else if (index == 1) zoom = (client.width() - 20) / ppi / paperW;
    else if (index == 2) zoom = viewZoom_;
    else if (index >= 3 && index <= 11) zoom = kFixedZooms[index - 3];
    // The fit modes are worked out for a single sheet, so they end the two-sheet view.
    if (index == 0 || index == 1) {
        OnePageBut->setChecked(true);
        TwoPageBut->setChecked(false);
    }
    // A viewport of 20 pixels or less would give a zero or negative zoom in the fit modes, and
    // with it sheets of no size.
    zoom = std::max(zoom, 0.01);
    const bool two = TwoPageBut->isChecked();
    const int pageH = static_cast<int>(ppi * zoom * paperH);
    const int pageW = static_cast<int>(ppi * zoom * paperW);
    for (int i = 0; i < 2; ++i) {
        pagePanels_[i]->resize(pageW, pageH);
        paintBoxes_[i]->setGeometry(0, 0, pageW, pageH);
    }
    pagePanels_[1]->setVisible(two);
    // Each sheet brings 20 pixels of margin: 400 wide takes 420 alone and 840 as a pair.
    const int c = pageW + 20 + (two ? pageW + 20 : 0);
    // The container fills the viewport so that small sheets can be centred in it; it stays one
    // pixel short of it so that it raises no scroll bar by itself.
    const int containerH = std::max(pageH + 20, client.height() - 1);
    const int containerW = std::max(c, client.width() - 1);
    container_->resize(containerW, containerH);
    const int top = pageH + 20 < containerH ? containerH / 2 - pageH / 2 : 10;
    // Centred when there is room, otherwise 10 pixels from the edge. For two sheets of 400 in a
    // container of 1000, c is 840 and left is 500 - 410 = 90; the second sheet starts at 510 and
    // ends at 910, which leaves 90 on the right.
    const int left = c < containerW ? containerW / 2 - (c - 20) / 2 : 10;
    pagePanels_[0]->move(left, top);
    pagePanels_[1]->move(left + pageW + 20, top);
    // The zoom worked out here is kept for every mode, so the manual mode and the mouse's zoom
    // steps go on from what the screen shows.
    viewZoom_ = zoom;
    const QLocale ru(QLocale::Russian);
    panels_[1]->setText(QStringLiteral(" Масштаб просмотра: ") + ru.toString(zoom * 100, 'f', 0) + QStringLiteral("%"));
    panels_[2]->setText(QStringLiteral(" Масштаб печати: ") + ru.toString(double(printZoom_) * 100, 'f', 0) + QStringLiteral("%"));
}

// Takes a 0-based page. Only the lower end is held here, so that PageCount() - 1 of an empty
// document becomes 0; the upper end is up to the callers, which limit the page themselves or go
// through ClampPage.
void TPreviewForm::SetPage(int page) {
    currentPage_ = std::max(0, page);
    const int count = PageCount();
    panels_[0]->setText(QString::asprintf("Страница %d из %d", currentPage_ + 1, count));
    for (auto* b : paintBoxes_) b->update();
    UpdateButtons();
}

void TPreviewForm::UpdateButtons() {
    const int count = PageCount();
    NextPageBut->setEnabled(currentPage_ + 1 < count);
    LastPageBut->setEnabled(currentPage_ + 1 < count);
    PrevPageBut->setEnabled(currentPage_ > 0);
    FirstPageBut->setEnabled(currentPage_ > 0);
    GoToPageBut->setEnabled(count > 1);
    // A single page has no second sheet to show, so the two-sheet view is switched off and the
    // layout made again. FormResize does not call SetPage, so this does not run in a circle.
    if (count == 1) {
        TwoPageBut->setEnabled(false);
        if (TwoPageBut->isChecked()) {
            TwoPageBut->setChecked(false);
            OnePageBut->setChecked(true);
        }
        FormResize();
    } else {
        TwoPageBut->setEnabled(true);
    }
}

void TPreviewForm::PaintPage(TPageBox* box, QPainter& p) {
    p.fillRect(box->rect(), Qt::white);
    if (!printer_) return;
    const int page = currentPage_ + box->Index();
    // The box is white by now: a second sheet past the last page stays blank instead of
    // disappearing.
    if (page >= PageCount() || (box->Index() == 1 && !TwoPageBut->isChecked())) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The sheet's whole paper maps onto the box; the page starts at the printable area's offset.
    p.scale(double(box->width()) / printer_->PaperWidth(), double(box->height()) / printer_->PaperHeight());
    // Applied after the scale, so the offset counts in the paper's device pixels: with paper 4960
    // wide in a box of 496, an offset of 100 moves the page by 10 screen pixels.
    p.translate(printer_->OffsetX(), printer_->OffsetY());
    html::PlayPage(p, printer_->Page(page));
}

void TPreviewForm::SetPagePointer(const QString& name) {
    // The number is stored beside the cursor itself, and both boxes get the same shape whichever
    // one the mouse is on.
    pagePointer_ = PreviewCursorNumber(name);
    const QCursor c = PreviewCursor(name);
    for (auto* b : paintBoxes_) b->setCursor(c);
}

void TPreviewForm::SelectTool(QToolButton* tool) {
    // The three buttons are checkable on their own and form no exclusive group. Setting all of
    // them each time keeps exactly one on, even when a click has just switched off the tool in
    // use.
    for (QToolButton* t : {ZoomCursorPrintBut, ZoomCursorBut, HandCursorBut}) t->setChecked(t == tool);
    SetPagePointer(tool == HandCursorBut ? QStringLiteral("HAND_OPENED") : QStringLiteral("ZOOM"));
}

void TPreviewForm::PageMouseDown(TPageBox* box, Qt::MouseButton button, const QPoint& pos) {
    // A press on a sheet takes the keyboard focus away from the control that has it, such as the
    // zoom box.
    if (QWidget* f = QApplication::focusWidget(); f && f != this) setFocus();
    if (!HandCursorBut->isChecked()) {
        if (button == Qt::LeftButton) SetPagePointer(QStringLiteral("ZOOM_IN"));
        else if (button == Qt::RightButton) SetPagePointer(QStringLiteral("ZOOM_OUT"));
    }
    if (ZoomCursorPrintBut->isChecked()) {
        bool changed = false;
        if (button == Qt::LeftButton && printZoom_ < kPrintZoomMax) {
            printZoom_ *= kPrintZoomStep;
            changed = true;
        } else if (button == Qt::RightButton && printZoom_ > kPrintZoomMin) {
            printZoom_ /= kPrintZoomStep;
            changed = true;
        }
        // A button other than left or right, or a zoom already at its limit, changes nothing and
        // skips the costly format. FormResize is needed though the paper stays the same, as it
        // writes the new print zoom to the status bar.
        if (changed && Format(true)) {
            FormResize();
            ClampPage();
        }
    } else if (ZoomCursorBut->isChecked()) {
        // Read before FormResize gives the box its new size; the click is scaled by the ratio of
        // the two.
        const int oldW = box->width(), oldH = box->height();
        bool changed = false;
        if (button == Qt::LeftButton && viewZoom_ < kViewZoomMax) {
            viewZoom_ *= kViewZoomStep;
            changed = true;
        } else if (button == Qt::RightButton && viewZoom_ > kViewZoomMin) {
            viewZoom_ /= kViewZoomStep;
            changed = true;
        }
        if (!changed) return;
        // In the manual mode FormResize takes the viewZoom_ just changed; in any other it would
        // replace it with a zoom of its own.
        zoomBox_->setCurrentIndex(2);
        FormResize();
        // The point clicked comes to the middle of the scroll box.
        QPoint p = pos;
        if (box->Index() == 1) p += pagePanels_[1]->pos();
        else p += pagePanels_[0]->pos();
        // When a sheet grows from 400 to 500 pixels, x 200 becomes 250, and in a scroll box 300
        // wide the bar goes to 100. The scroll bars hold values beyond their ends to the nearest
        // end.
        const int nx = static_cast<int>(std::lround(double(box->width()) * p.x() / std::max(1, oldW)));
        const int ny = static_cast<int>(std::lround(double(box->height()) * p.y() / std::max(1, oldH)));
        scrollBox_->horizontalScrollBar()->setValue(nx - scrollBox_->width() / 2);
        scrollBox_->verticalScrollBar()->setValue(ny - scrollBox_->height() / 2);
    } else if (HandCursorBut->isChecked()) {
        SetPagePointer(QStringLiteral("HAND_CLOSED"));
        // Kept in the box's own coordinates, which PageMouseMove relies on.
        panStart_ = pos;
        panning_ = true;
    }
}

void TPreviewForm::PageMouseMove(TPageBox*, Qt::MouseButtons buttons, const QPoint& pos) {
    if (panning_ && buttons != Qt::NoButton) {
        // The box moves along with the scrolling, so panStart_ stays as it is during the drag.
        // Gripped at 100 and moved to 80, the bar goes up by 20, the sheet shifts 20 to the left,
        // and the pointer is over 100 again. Moving panStart_ as well would count the way twice.
        scrollBox_->horizontalScrollBar()->setValue(scrollBox_->horizontalScrollBar()->value() + panStart_.x() - pos.x());
        scrollBox_->verticalScrollBar()->setValue(scrollBox_->verticalScrollBar()->value() + panStart_.y() - pos.y());
    } else if (buttons == Qt::NoButton && !panning_) {
        // Brings the tool's resting pointer back when the mouse moves with no button held.
        SetPagePointer(HandCursorBut->isChecked() ? QStringLiteral("HAND_OPENED") : QStringLiteral("ZOOM"));
    }
}

void TPreviewForm::PageMouseUp(TPageBox*) {
    // The release of any button ends the drag, not only of the one that began it.
    panning_ = false;
    SetPagePointer(HandCursorBut->isChecked() ? QStringLiteral("HAND_OPENED") : QStringLiteral("ZOOM"));
}

void TPreviewForm::Warn(const QString& text) {
    // With the hook set no message box opens, and the call does not wait for the user.
    if (hooks_.warn) hooks_.warn(text);
    else RunNestedLoop([&] { return QMessageBox::warning(this, windowTitle(), text); });
}

void TPreviewForm::Help() {
    if (hooks_.help) hooks_.help();
    else if (IHelpKey* h = Owners().help) h->PreviewHelpKeyPressed();
}

// Asks for the printer settings, makes the pages again if the chosen device needs it, then prints
// the range under the status window. The dialog works on device_ itself, so its choices stay in
// force for the preview afterwards.
void TPreviewForm::PrintButClick() {
    const QString unavailable = QStringLiteral("Принтер не доступен!");
    if (!printer_ || !printer_->HasDevice()) {
        Warn(unavailable);
        return;
    }
    const int count = PageCount();
    QPrintDialog dialog(device_.get(), this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The max keeps the range at 1 to 1 when there are no pages.
    dialog.setMinMax(1, std::max(1, count));
    dialog.setFromTo(1, std::max(1, count));
    const bool confirmed =
        RunNestedLoop([&] { return hooks_.runPrintDialog ? hooks_.runPrintDialog(dialog) : dialog.exec() == QDialog::Accepted; });
    if (!confirmed) return;
    try {
        // The dialog may have chosen another printer or paper: the pages are made again for it.
        if (device_->paperRect(QPrinter::DevicePixel).toRect() != formattedPaper_ || device_->resolution() != formattedDpi_) {
            // The pages in hand were made for other paper, so without new ones nothing is printed.
            if (!Format(true)) return;
            FormResize();
            ClampPage();
        }
        // Counted again, as the format above may have changed the number of pages since the dialog
        // opened.
        const int last = PageCount();
        int from = 1, to = last;
        if (device_->printRange() == QPrinter::PageRange) {
            from = device_->fromPage();
            to = device_->toPage();
        } else {
            from = std::max(1, device_->fromPage());
        }
        // The start is brought into the document first and the end is then held against it: of 8
        // pages, 5 to 12 prints 5 to 8, and the reversed range 5 to 3 prints page 5 alone.
        from = std::clamp(from, 1, last);
        to = std::clamp(to, from, last);
        TPrnStatusForm status(this);
        const int result = status.Run(TPrnStatusForm::TMode::Print, [this, from, to](const html::TMetaFilePrinter::TPageReport& r) {
            return printer_->Print(from, to, r);
        });
        // A print the user cancelled is no failure and gets no warning.
        if (result != QDialog::Accepted && !status.Cancelled()) Warn(unavailable);
    } catch (...) {
        Warn(unavailable);
    }
}

void TPreviewForm::NotifyCircuitWindow() {
    InstanceBus* bus = CurrentInstanceBus();
    if (!bus) return;
    const auto target = bus->FindWindowByCaption(QStringLiteral("Электросхема"));
    if (!target) return;
    // Registered only once the target is known, and before the message, which carries the form's
    // own handle. The flag makes the destructor take the registration back.
    const WindowHandle self = bus->RegisterWindow(this, {});
    registeredOnBus_ = true;
    bus->PostUserMessage(*target, kMsgPreviewOpened, 0, self);
}

// True means the key is used up and the filter stops it; false lets it go on to the control it was
// sent to. Ctrl+P and F1 compare the modifiers exactly, and the mask drops others, such as the
// keypad's, that would spoil the comparison. The remaining keys work with any modifier.
bool TPreviewForm::HandleKey(QKeyEvent* e) {
    const int key = LayoutFreeKey(*e);
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (key) {
        case Qt::Key_Escape: close(); return true;
        case Qt::Key_PageUp:
            if (currentPage_ > 0) SetPage(currentPage_ - 1);
            // Used up on the first page as well, so that no control acts on the key there.
            return true;
        case Qt::Key_PageDown:
            if (currentPage_ + 1 < PageCount()) SetPage(currentPage_ + 1);
            return true;
        case Qt::Key_End: SetPage(PageCount() - 1); return true;
        case Qt::Key_Home: SetPage(0); return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // The visible scroll bar moves: the vertical one for up and down when shown, else the other.
            QScrollBar* v = scrollBox_->verticalScrollBar();
            QScrollBar* h = scrollBox_->horizontalScrollBar();
            const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
            // A maximum above 0 means the bar has somewhere to go. When the sheets overflow only
            // sideways, Up moves the horizontal bar 10 to the left and Down 10 to the right.
            QScrollBar* bar = vertical ? (v->maximum() > 0 ? v : h) : (h->maximum() > 0 ? h : v);
            const int step = key == Qt::Key_Up || key == Qt::Key_Left ? -10 : 10;
            bar->setValue(bar->value() + step);
            return true;
        }
        case Qt::Key_P:
            if (mods == Qt::ControlModifier) {
                PrintButClick();
                return true;
            }
            return false;
        case Qt::Key_F1:
            if (mods == Qt::NoModifier) {
                Help();
                return true;
            }
            return false;
        default: return false;
    }
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Keys of this window only, before its controls; the status and go-to windows keep theirs.
        if (w->window() == this && !(zoomBox_->view() && zoomBox_->view()->isVisible())) {
            try {
                if (HandleKey(static_cast<QKeyEvent*>(e))) return true;
            } catch (...) {
                // Qt's event delivery is no place for an exception to pass through, so it ends
                // here and the key counts as used.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool TPreviewForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        // Qt sends an empty tip when the pointer leaves a control; the last hint then stays on the
        // panel. Either way the event goes no further up.
        if (!tip.isEmpty()) panels_[3]->setText(QStringLiteral(" ") + tip);
        return true;
    }
    return QDialog::event(e);
}

void TPreviewForm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    FormResize();
}

void TPreviewForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The layout comes before the page, since the viewport has its real size only from here on.
    // SetPage then fills the page panel and sets the buttons, which the constructor does not do.
    FormResize();
    SetPage(0);
}

}  // namespace eb
