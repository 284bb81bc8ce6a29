// The print preview on a PDF printer: opening (picture fit, first format), the page modes, both
// zooms and their bounds, the zoom box, paging and the go-to window, keys, the print dialog's
// ranges, page numbers and backgrounds, and the PDF that comes out.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <memory>

#include "fixture_book.h"
#include "html/htmlviewer.h"
#include "owners/Owners.h"
#include "pdf_readback.h"
#include "picture_bytes.h"
#include "platform/fake/fake_instance_bus.h"
#include "print/Gopage.h"
#include "print/PreviewForm.h"
#include "print/PreviewTools.h"
#include "print/PrintStatusForm.h"

namespace eb {
namespace {

// The paragraphs are numbered so that a test can look for the first or the last one in the printed
// text. How many pages they make depends on fonts and paper, so the tests ask for a lower bound or
// compare with PageCount().
std::string LongPage(int paragraphs) {
    std::string s = "<title>Long</title><body>";
    for (int i = 0; i < paragraphs; ++i)
        s += "<p style=\"font-size:16px\">Paragraph " + std::to_string(i) + " with words enough to wrap over a line now and then</p>";
    return s + "</body>";
}
const std::string kShortPage = "<body><p>Only one short line</p></body>";

// The page numbers as the pane draws them: Arial 8 pt, right-aligned at page width - 50, y = 40,
// in pixels of a 96 dpi screen.
void PageNumber(QPainter* p, int page, int width) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    p->setFont(f);
    p->setPen(Qt::black);
    const QString text = QStringLiteral("Страница ") + QString::number(page);
    // Lengths given in screen pixels are scaled to the device: at 1200 dpi k is 12.5, so 50
    // becomes 625 and 40 becomes 500. The font needs no such factor, being set in points. The
    // ascent is added because drawText takes the baseline, while 40 is meant for the top of the
    // text.
    const double k = p->device()->logicalDpiX() / 96.0;
    p->drawText(QPoint(width - int(std::lround(50 * k)) - p->fontMetrics().horizontalAdvance(text),
                       int(std::lround(40 * p->device()->logicalDpiY() / 96.0)) + p->fontMetrics().ascent()),
                text);
}

// Shown until the reader closes it (after a few turns of the event loop).
class RecordingDialog : public ISkinnedDialog {
public:
    // Returns at once and leaves the dialog visible; the timer hides it after 30 ms, so a caller
    // that waits for the answer has to run events meanwhile. The timer holds a bare this, so the
    // dialog must live at least that long.
    void ShowDialog(int kind, const std::string&) override {
        kinds.push_back(kind);
        visible = true;
        QTimer::singleShot(30, [this] { visible = false; });
    }
    bool IsDialogVisible() const override { return visible; }
    void CloseDialog() override { visible = false; }
    bool visible = false;
    TSkinSurface* Surface() override { return nullptr; }
    std::vector<int> kinds;
};

// Opens previews on a viewer fed from a map in memory, with hooks in place of the printer choice,
// the print dialog, the warning and the help. A test steers the hooks through range_ and confirm_
// and reads what happened from the counters, warnings_ and the PDF at pdf_.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Owners() is shared by the tests of the process, so each one starts from an empty record.
        Owners() = ROwners{};
        files_ = std::make_shared<std::map<std::string, std::string>>();
        // Both functions hold the map through a shared pointer, so it lives as long as they do,
        // and a file added later, as OpenPicture does, is found without setting the source again.
        source_.exists = [f = files_](const std::string& p) { return f->count(p) > 0; };
        // at() throws for an unknown name, so this counts on exists having been asked first.
        source_.read = [f = files_](const std::string& p) { return f->at(p); };
        viewer_.SetContentSource(source_);
        pdf_ = QString::fromStdString((dir_.Path() / "out.pdf").string());
    }
    // A test may have put the address of one of its locals here, such as a RecordingDialog; that
    // object is gone by now, so the record is cleared.
    void TearDown() override { Owners() = ROwners{}; }

    RPreviewHooks Hooks() {
        RPreviewHooks h;
        h.makePrinter = [this] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf_);
            return p;
        };
        // Stands in for the reader at the print dialog. A first page above 0 puts a page range on
        // the dialog's printer; {0, 0} leaves the printer's range as it is. The upper page limit
        // is noted before the answer, so it is known for a cancelled dialog too.
        h.runPrintDialog = [this](QPrintDialog& d) {
            ++dialogs_;
            dialogMax_ = d.maxPage();
            if (range_.first > 0) {
                d.printer()->setPrintRange(QPrinter::PageRange);
                d.printer()->setFromTo(range_.first, range_.second);
            }
            return confirm_;
        };
        h.warn = [this](const QString& t) { warnings_ << t; };
        h.help = [this] { ++helps_; };
        h.printHeader = PageNumber;
        return h;
    }
    // A form whose first format was cancelled is handed back unshown, for the caller to check
    // Aborted(). Otherwise events run once, so that the layout is settled before a test measures
    // widgets.
    std::unique_ptr<TPreviewForm> Show(std::unique_ptr<TPreviewForm> f) {
        if (!f->Aborted()) {
            f->show();
            QApplication::processEvents();
        }
        return f;
    }
    std::unique_ptr<TPreviewForm> Open(const std::string& page) {
        viewer_.LoadFromString(page, "d:\\run\\page.htm");
        return Show(std::make_unique<TPreviewForm>(nullptr, 0, 0, false, viewer_, Hooks()));
    }
    // The picture is put into the map before the viewer loads it. Its own size in pixels goes to
    // the form along with the picture flag, and the starting print zoom and the orientation are
    // tested against that size.
    std::unique_ptr<TPreviewForm> OpenPicture(int w, int h) {
        (*files_)["d:\\run\\pic.png"] = testsupport::SolidPicture("PNG", QColor(255, 0, 0), w, h);
        viewer_.LoadFromFile("d:\\run\\pic.png");
        return Show(std::make_unique<TPreviewForm>(nullptr, w, h, true, viewer_, Hooks()));
    }
    static void Click(QWidget* w, Qt::MouseButton b = Qt::LeftButton, QPoint at = QPoint(20, 20)) {
        QTest::mouseClick(w, b, Qt::NoModifier, at);
        QApplication::processEvents();
    }
    // Counts the rows holding at least one pixel near the colour; the break keeps a row from
    // counting twice. Each channel may differ by up to 29, which lets edges blended by scaling or
    // smoothing through.
    static int Rows(const QImage& img, QColor c) {
        int rows = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAbs(img.pixelColor(x, y).red() - c.red()) < 30 && qAbs(img.pixelColor(x, y).green() - c.green()) < 30 &&
                    qAbs(img.pixelColor(x, y).blue() - c.blue()) < 30) {
                    ++rows;
                    break;
                }
        return rows;
    }

    testsupport::TempDir dir_;
    std::shared_ptr<std::map<std::string, std::string>> files_;
    html::TContentSource source_;
    html::THTMLViewer viewer_;
    QString pdf_;
    int dialogs_ = 0, dialogMax_ = 0, helps_ = 0;
    bool confirm_ = true;
    // A first page of 0 means that no range is chosen.
    std::pair<int, int> range_{0, 0};
    QStringList warnings_;
};

TEST_F(PreviewTest, PrintsThePageItWasGivenWhenTheViewerGoesDuringItsWaits) {
    auto v = std::make_unique<html::THTMLViewer>();
    v->SetContentSource(source_);
    v->LoadFromString(LongPage(60), "d:\\run\\page.htm");
    RPreviewHooks h = Hooks();
    // The original hook is copied out first, because the replacement below calls it; going through
    // h.makePrinter instead would call itself without end.
    auto make = h.makePrinter;
    // The printer message waits for the reader before the first format; meanwhile the page changes.
    h.makePrinter = [&] {
        // The form was given *v by reference and is still in its constructor when this runs. It
        // must have taken what it needs before it asks for a printer, or the formatting that
        // follows would read a destroyed viewer.
        v.reset();
        return make();
    };
    auto f = Show(std::make_unique<TPreviewForm>(nullptr, 0, 0, false, *v, h));
    ASSERT_FALSE(f->Aborted());
    EXPECT_GE(f->PageCount(), 2);
    // Later formats (another print zoom) and the print read the same copy.
    f->ZoomCursorPrintBut->click();
    // A right click with the print zoom cursor makes the print smaller and formats again, long
    // after the viewer has gone.
    Click(f->PaintBox(0), Qt::RightButton);
    EXPECT_LT(f->PrintZoom(), 1.0);
    f->PrintButClick();
    // Paragraph 59 is the last of the 60, so finding it shows that the copy was complete.
    EXPECT_TRUE(testsupport::PdfText(pdf_).contains("Paragraph 59 with words"));
}

TEST_F(PreviewTest, ANarrowWindowWrapsTheToolBarOntoMoreRows) {
    auto f = Open(kShortPage);
    ASSERT_FALSE(f->Aborted());
    auto* bar = f->findChild<QWidget*>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    for (const bool captions : {false, true}) {
        // A maximized window would not keep the size set next.
        f->setWindowState(Qt::WindowNoState);
        // These are the smallest widths the form allows in each state, 300 with bare icons and 600
        // with captions, so the bar is as cramped as it can get.
        f->resize(captions ? 600 : 300, 400);
        QApplication::processEvents();
        // Every button stays on the bar, the last ones on rows below the first.
        std::set<int> rows;
        for (QToolButton* b : bar->findChildren<QToolButton*>()) {
            if (b->objectName().isEmpty()) continue;
            EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
            EXPECT_TRUE(bar->rect().contains(b->geometry())) << b->objectName().toStdString();
            rows.insert(b->y());
        }
        EXPECT_GT(rows.size(), 1u) << captions;
        // The two buttons stand near opposite ends of the bar, so besides there being several
        // rows, their order must run downwards.
        EXPECT_GT(f->CloseBut->y(), f->PrintBut->y()) << captions;
        // The pages start below the bar's last row.
        EXPECT_GE(f->findChild<QWidget*>(QStringLiteral("ScrollBox"))->y(), bar->geometry().bottom()) << captions;
        // Turns the captions on for the second pass of the loop, which expects them shown.
        if (!captions) {
            f->CapionsShow()->trigger();
            QApplication::processEvents();
        }
    }
}

TEST_F(PreviewTest, OpensWithItsCaptionsAndTheFirstPage) {
    auto f = Open(LongPage(150));
    ASSERT_FALSE(f->Aborted());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Предварительный просмотр"));
    EXPECT_GE(f->PageCount(), 3);
    EXPECT_EQ(f->CurrentPage(), 0);
    EXPECT_EQ(f->StatusPanel(0)->text(), QString("Страница 1 из %1").arg(f->PageCount()));
    EXPECT_EQ(f->PrintBut->toolTip(), QStringLiteral("Печать"));
    EXPECT_EQ(f->FirstPageBut->text(), QStringLiteral("Первая станица"));
    EXPECT_EQ(f->CloseBut->text(), QStringLiteral("Выход"));
    EXPECT_EQ(f->ZoomBox()->count(), 12);
    EXPECT_EQ(f->ZoomBox()->itemText(10), QStringLiteral("300%"));
    EXPECT_EQ(f->ZoomBox()->currentIndex(), 0);
    EXPECT_TRUE(f->FitPageBut->isChecked());
    EXPECT_TRUE(f->ZoomCursorBut->isChecked());
    EXPECT_FALSE(f->PrevPageBut->isEnabled());
    EXPECT_TRUE(f->NextPageBut->isEnabled());
    EXPECT_TRUE(f->TwoPageBut->isEnabled());
    // The whole sheet fits the scroll box and shows the page's text on white.
    const QSize client = f->ScrollBox()->viewport()->size();
    // Fitting leaves some space around the sheet, so it must be at least 19 pixels smaller than
    // the viewport in both directions.
    EXPECT_LE(f->PagePanel(0)->height(), client.height() - 19);
    EXPECT_LE(f->PagePanel(0)->width(), client.width() - 19);
    const QImage sheet = f->PaintBox(0)->grab().toImage();
    EXPECT_EQ(sheet.pixelColor(2, 2), QColor(Qt::white));
    // Counts dark pixels as a sign that text was painted; an empty white sheet would pass the
    // corner check above as well.
    int dark = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) dark += qGray(sheet.pixel(x, y)) < 128;
    EXPECT_GT(dark, 50);
    // A hint goes to the last status panel.
    QStatusTipEvent tip(f->NextPageBut->statusTip());
    // Qt sends this event when the mouse enters a widget with a status tip; sending it directly
    // spares the test from moving the pointer.
    QApplication::sendEvent(f->NextPageBut, &tip);
    EXPECT_EQ(f->StatusPanel(3)->text(), QStringLiteral(" На следующую страницу"));
}

TEST_F(PreviewTest, OnePageDocumentDisablesTwoPages) {
    auto f = Open(kShortPage);
    ASSERT_EQ(f->PageCount(), 1);
    EXPECT_FALSE(f->TwoPageBut->isEnabled());
    EXPECT_TRUE(f->OnePageBut->isChecked());
    EXPECT_FALSE(f->GoToPageBut->isEnabled());
    // The second panel exists even for a single page and is only hidden, so it can be asked for
    // its visibility.
    EXPECT_FALSE(f->PagePanel(1)->isVisible());
    // Longer documents show two sheets side by side.
    auto g = Open(LongPage(150));
    ASSERT_TRUE(g->TwoPageBut->isEnabled());
    Click(g->TwoPageBut);
    EXPECT_TRUE(g->TwoPageBut->isChecked());
    EXPECT_FALSE(g->OnePageBut->isChecked());
    EXPECT_EQ(g->ZoomBox()->currentIndex(), 2);
    ASSERT_TRUE(g->PagePanel(1)->isVisible());
    // The second sheet starts 20 pixels to the right of the first one's edge.
    EXPECT_EQ(g->PagePanel(1)->x(), g->PagePanel(0)->x() + g->PagePanel(0)->width() + 20);
    Click(g->OnePageBut);
    EXPECT_FALSE(g->PagePanel(1)->isVisible());
}

TEST_F(PreviewTest, ZoomBoxChoicesAndThreeHundredPercent) {
    auto f = Open(LongPage(60));
    f->ZoomBox()->setCurrentIndex(10);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it to make the form act on the new entry.
    emit f->ZoomBox()->activated(10);
    EXPECT_DOUBLE_EQ(f->ViewZoom(), 3.0);
    EXPECT_EQ(f->StatusPanel(1)->text(), QStringLiteral(" Масштаб просмотра: 300%"));
    EXPECT_EQ(f->StatusPanel(2)->text(), QStringLiteral(" Масштаб печати: 100%"));
    const QPrinter& p = f->Printer();
    // Paper width in device pixels divided by the resolution gives inches. The panel should then
    // be screen dpi times zoom times inches, cut to a whole pixel: for an A4 sheet on a 96 dpi
    // screen 96 * 3 * 8.27, about 2381.
    const double paperW = p.paperRect(QPrinter::DevicePixel).width() / p.resolution();
    EXPECT_EQ(f->PagePanel(0)->width(), static_cast<int>(f->logicalDpiX() * 3.0 * paperW));
    EXPECT_FALSE(f->FitPageBut->isChecked());
    // The width choice fills the scroll box's width less 20.
    f->ZoomBox()->setCurrentIndex(1);
    emit f->ZoomBox()->activated(1);
    EXPECT_TRUE(f->FitWidthBut->isChecked());
    EXPECT_NEAR(f->PagePanel(0)->width(), f->ScrollBox()->viewport()->width() - 20, 2);
}

TEST_F(PreviewTest, PrintZoomStopsAtItsBoundsAndReformats) {
    auto f = Open(kShortPage);
    Click(f->ZoomCursorPrintBut);
    EXPECT_TRUE(f->ZoomCursorPrintBut->isChecked());
    EXPECT_FALSE(f->ZoomCursorBut->isChecked());
    EXPECT_EQ(f->PagePointer(), 140);  // "ZOOM"
    // Press and release are sent apart, because the pressed cursor shows only between them.
    QTest::mousePress(f->PaintBox(0), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(f->PagePointer(), 141);  // "ZOOM_IN" while pressed
    QTest::mouseRelease(f->PaintBox(0), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(f->PagePointer(), 140);
    // A left click multiplies the zoom by 1.1 as long as it is below 3. After 11 clicks it is 2.85
    // and one more step is taken; after 12 it is 3.14, so the other 7 clicks change nothing.
    for (int i = 0; i < 19; ++i) Click(f->PaintBox(0));
    // 1.1^12 is the first step past 3, taken from below 3; then it stops.
    EXPECT_NEAR(f->PrintZoom(), std::pow(1.1, 12), 1e-3);
    EXPECT_NEAR(f->MetaPrinter().Zoom(), f->PrintZoom(), 1e-6);
    EXPECT_EQ(f->StatusPanel(2)->text(), QStringLiteral(" Масштаб печати: 314%"));
    // From 1.1^12 it takes 44 divisions by 1.1 to get to 0.05 or below, namely to 1.1^-32 = 0.047.
    // The remaining clicks must leave it there, which the two bounds below check: at most 0.05,
    // but not a full step further.
    for (int i = 0; i < 60; ++i) Click(f->PaintBox(0), Qt::RightButton);
    QTest::mousePress(f->PaintBox(0), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_LE(f->PrintZoom(), 0.05);
    EXPECT_GT(f->PrintZoom(), 0.05 / 1.1);
    EXPECT_EQ(f->PagePointer(), 142);  // "ZOOM_OUT"
    QTest::mouseRelease(f->PaintBox(0), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    // The starting zoom comes back.
    Click(f->RestoreStartPrintZoomBut);
    EXPECT_FLOAT_EQ(f->PrintZoom(), 1.0f);
}

TEST_F(PreviewTest, ViewZoomStopsAtItsBounds) {
    auto f = Open(kShortPage);
    ASSERT_TRUE(f->ZoomCursorBut->isChecked());
    // The zoom at the start depends on the window, so a range is checked and not an exact value.
    // One step is a factor of 1.25 and thirty of them make about 800, enough to reach 20 from any
    // start above 0.025.
    for (int i = 0; i < 30; ++i) Click(f->PaintBox(0), Qt::LeftButton, QPoint(5, 5));
    EXPECT_GE(f->ViewZoom(), 20.0);
    EXPECT_LT(f->ViewZoom(), 20.0 * 1.25);
    EXPECT_EQ(f->ZoomBox()->currentIndex(), 2);
    // From below 25 down to 0.1 takes at most 25 steps of 1.25, so many of these clicks meet the
    // lower bound and must do nothing.
    for (int i = 0; i < 60; ++i) Click(f->PaintBox(0), Qt::RightButton, QPoint(2, 2));
    EXPECT_LE(f->ViewZoom(), 0.1);
    EXPECT_GT(f->ViewZoom(), 0.1 / 1.25);
}

TEST_F(PreviewTest, HandToolDragsTheSheet) {
    auto f = Open(LongPage(60));
    // At this zoom the sheet is larger than the scroll box both ways, which gives the scroll bars
    // the range that the drag needs.
    f->ZoomBox()->setCurrentIndex(11);  // 400%
    emit f->ZoomBox()->activated(11);
    Click(f->HandCursorBut);
    EXPECT_EQ(f->PagePointer(), 143);
    QScrollBar* v = f->ScrollBox()->verticalScrollBar();
    QScrollBar* h = f->ScrollBox()->horizontalScrollBar();
    // Both bars start away from zero, so a drag in the wrong direction would show as a smaller
    // value instead of being stopped at the end of the bar.
    v->setValue(500);
    h->setValue(500);
    QWidget* box = f->PaintBox(0);
    // The point is chosen in the visible part of the scroll box and then mapped to the sheet,
    // whose own corner is scrolled out of view by now.
    const QPoint at = box->mapFrom(f->ScrollBox()->viewport(), QPoint(100, 100));
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(f->PagePointer(), 144);  // "HAND_CLOSED"
    // The move is built by hand so that it carries the left button as held. It goes 30 pixels left
    // and 40 up, and the sheet follows the hand, so the bars grow by the same amounts: 500 + 30 =
    // 530 across and 500 + 40 = 540 down.
    QMouseEvent move(QEvent::MouseMove, QPointF(at - QPoint(30, 40)), box->mapToGlobal(QPointF(at - QPoint(30, 40))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    EXPECT_EQ(v->value(), 540);
    EXPECT_EQ(h->value(), 530);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(f->PagePointer(), 143);
}

TEST_F(PreviewTest, PagingButtonsKeysAndGoToBeyondTheLastPage) {
    auto f = Open(LongPage(200));
    const int count = f->PageCount();
    ASSERT_GE(count, 4);
    Click(f->NextPageBut);
    EXPECT_EQ(f->CurrentPage(), 1);
    QTest::keyClick(f.get(), Qt::Key_End);
    EXPECT_EQ(f->CurrentPage(), count - 1);
    EXPECT_FALSE(f->NextPageBut->isEnabled());
    // Beyond the last page the key does nothing; it neither wraps round nor fails.
    QTest::keyClick(f.get(), Qt::Key_PageDown);
    EXPECT_EQ(f->CurrentPage(), count - 1);
    QTest::keyClick(f.get(), Qt::Key_PageUp);
    EXPECT_EQ(f->CurrentPage(), count - 2);
    QTest::keyClick(f.get(), Qt::Key_Home);
    EXPECT_EQ(f->CurrentPage(), 0);
    // Keys reach the form even while the zoom box has the focus.
    f->ZoomBox()->setFocus();
    // A combo box would take End itself and jump to its last entry. The page must change and the
    // box must stay at entry 0.
    QTest::keyClick(f->ZoomBox(), Qt::Key_End);
    EXPECT_EQ(f->CurrentPage(), count - 1);
    EXPECT_EQ(f->ZoomBox()->currentIndex(), 0);
    // The go-to window: 99 typed on a document of fewer pages goes to the last one.
    QTest::keyClick(f.get(), Qt::Key_Home);
    bool seen = false;
    // The go-to window is modal and keeps Click below from returning, so its part is queued
    // beforehand and runs inside the window's own event loop. If no such window is up by then,
    // seen stays false and the test fails after the click.
    QTimer::singleShot(0, [&] {
        auto* go = qobject_cast<TGoPageForm*>(QApplication::activeModalWidget());
        if (!go) return;
        seen = true;
        EXPECT_EQ(go->windowTitle(), QStringLiteral("Переход на страницу"));
        EXPECT_EQ(go->PageNum()->maximum(), count);
        EXPECT_EQ(go->PageNum()->value(), 1);
        go->PageNum()->selectAll();
        // The box lets a number above its maximum be typed and shows it as it is; Return then
        // brings the value down to the last page. This relies on the document having fewer than 99
        // pages.
        QTest::keyClicks(go->PageNum(), "99");
        EXPECT_EQ(go->PageNum()->text(), "99");
        QTest::keyClick(go->PageNum(), Qt::Key_Return);
        EXPECT_EQ(go->result(), QDialog::Accepted);
        EXPECT_EQ(go->PageNum()->value(), count);
    });
    Click(f->GoToPageBut);
    EXPECT_TRUE(seen);
    EXPECT_EQ(f->CurrentPage(), count - 1);
    // Both places marked %1 are filled by the one argument, since the current page is also the
    // last.
    EXPECT_EQ(f->StatusPanel(0)->text(), QString("Страница %1 из %1").arg(count));
}

TEST_F(PreviewTest, CtrlPPrintsAndPAloneDoesNothing) {
    auto f = Open(LongPage(200));
    const int count = f->PageCount();
    QTest::keyClick(f.get(), Qt::Key_P);
    EXPECT_EQ(dialogs_, 0);
    EXPECT_FALSE(QFile::exists(pdf_));
    QTest::keyClick(f.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(dialogMax_, count);
    EXPECT_TRUE(warnings_.isEmpty());
    ASSERT_EQ(testsupport::PdfPageCount(pdf_), count);
    // Every sheet has its text and its page number, right-aligned 50 screen pixels (96 dpi) from the
    // right edge and 40 below the top of the printable area, whatever the printer's resolution.
    const QPrinter& p = f->Printer();
    const QRectF page = p.pageRect(QPrinter::Point);
    const double dpi = p.resolution();
    const auto words = testsupport::PdfWords(pdf_);
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        const testsupport::PdfWord* label = nullptr;
        const testsupport::PdfWord* number = nullptr;
        // The label and its number are two words in the PDF, so neighbours are compared. Writing i
        // + 1 < size() also holds for an empty list, where size() - 1 would wrap round to a huge
        // number.
        for (std::size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].page == n && words[i].text == QStringLiteral("Страница") && words[i + 1].text == QString::number(n)) {
                label = &words[i];
                number = &words[i + 1];
            }
        ASSERT_TRUE(label && number);
        // The PDF is measured in points, 72 to the inch: 50 screen pixels are 37.5 points and 40
        // are 30. The small tolerance takes up rounding and the space between a glyph and its box.
        EXPECT_NEAR(number->box.right(), page.left() + page.width() - 50 * 72.0 / 96, 1.5) << dpi;
        EXPECT_NEAR(label->box.top(), page.top() + 40 * 72.0 / 96, 2.0) << dpi;
        EXPECT_NEAR(label->box.height(), 8 * 1.15, 3.0);  // 8 pt
    }
    EXPECT_TRUE(testsupport::PdfText(pdf_).contains("Paragraph 0 with words"));
}

TEST_F(PreviewTest, CtrlPIsTheKeyNotTheLetterItTypes) {
    auto f = Open(LongPage(20));
    // Under a Russian layout the P key types "з".
    auto key = [&](Qt::KeyboardModifiers mods) {
        // 0x417 is the capital letter З, which Qt reports as the key under that layout. The event
        // has no native scan code, so the form has to know the key by this code alone.
        QKeyEvent e(QEvent::KeyPress, 0x417, mods, QStringLiteral("з"));
        QCoreApplication::sendEvent(f.get(), &e);
    };
    key(Qt::NoModifier);
    EXPECT_EQ(dialogs_, 0);
    key(Qt::ControlModifier);
    EXPECT_EQ(dialogs_, 1);
}

TEST_F(PreviewTest, PrintDialogRangesPageNumbersOffAndCancel) {
    auto f = Open(LongPage(200));
    ASSERT_GE(f->PageCount(), 4);
    // Two pages from the middle: the sheets must keep their numbers in the document, 2 and 3, and
    // not be counted anew from 1.
    range_ = {2, 3};
    f->PrintButClick();
    ASSERT_EQ(testsupport::PdfPageCount(pdf_), 2);
    QString text = testsupport::PdfText(pdf_);
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 3")));
    EXPECT_FALSE(text.contains(QStringLiteral("Страница 1")));
    EXPECT_FALSE(text.contains("Paragraph 0 "));
    // Page numbers off: the menu formats again without the header.
    f->PageNumberFormat_none()->trigger();
    EXPECT_FALSE(f->MetaPrinter().PageNumbers);
    range_ = {1, 1};
    // Removes the earlier print, so that the text read below can only come from the new one.
    QFile::remove(pdf_);
    f->PrintButClick();
    text = testsupport::PdfText(pdf_);
    EXPECT_TRUE(text.contains("Paragraph 0 "));
    EXPECT_FALSE(text.contains(QStringLiteral("Страница")));
    // A cancelled dialog prints nothing.
    QFile::remove(pdf_);
    confirm_ = false;
    f->PrintButClick();
    EXPECT_FALSE(QFile::exists(pdf_));
    // A printer that cannot write its file: the warning.
    confirm_ = true;
    // The folders in this path do not exist, so the file cannot be opened and printing fails to
    // start.
    f->Printer().setOutputFileName(QString::fromStdString((dir_.Path() / "no" / "such" / "x.pdf").string()));
    f->PrintButClick();
    // Comparing the whole list also shows that the good prints and the cancelled one above gave no
    // warning.
    EXPECT_EQ(warnings_, QStringList{QStringLiteral("Принтер не доступен!")});
}

TEST_F(PreviewTest, BackgroundsOnAndOff) {
    auto f = Open("<table bgcolor=#00ff00 width=300 height=200><tr><td>cell</td></tr></table>");
    // Grabs the sheet anew on each call, so the same check serves before and after the background
    // is switched off.
    auto green = [&] { return Rows(f->PaintBox(0)->grab().toImage(), QColor(0, 255, 0)); };
    EXPECT_GT(green(), 5);
    f->PrintBackground()->trigger();
    EXPECT_FALSE(f->PrintBackground()->isChecked());
    EXPECT_EQ(green(), 0);
    f->PrintButClick();
    EXPECT_EQ(Rows(testsupport::PdfPageImage(pdf_, 1, 36), QColor(0, 255, 0)), 0);
    // A blank page would have no green rows either; the text shows that only the background was
    // left out.
    EXPECT_TRUE(testsupport::PdfText(pdf_).contains("cell"));
}

TEST_F(PreviewTest, OrientationCaptionsHelpAndClose) {
    auto f = Open(LongPage(40));
    const int portraitPages = f->PageCount();
    EXPECT_FALSE(f->PageOrientationBut->isChecked());
    Click(f->PageOrientationBut);
    EXPECT_EQ(f->Printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(f->PageOrientationBut->isChecked());
    // A sheet on its side holds fewer lines, so the same text needs more pages.
    EXPECT_GT(f->PageCount(), portraitPages);
    EXPECT_GT(f->PagePanel(0)->width(), f->PagePanel(0)->height());
    f->CapionsShow()->trigger();
    EXPECT_EQ(f->PageOrientationBut->text(), QStringLiteral("Ориентация листа"));
    EXPECT_EQ(f->PrintBut->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The smallest size follows the captions, which need more room, and goes back with them below.
    EXPECT_EQ(f->minimumSize(), QSize(600, 300));
    f->CapionsShow()->trigger();
    EXPECT_EQ(f->PrintBut->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(f->minimumSize(), QSize(300, 250));
    QTest::keyClick(f.get(), Qt::Key_F1);
    Click(f->HelpBut);
    // One call came from F1 and one from the button.
    EXPECT_EQ(helps_, 2);
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(PreviewTest, TallPictureShrinksOntoOneSheet) {
    // Taller than a sheet: fitted to the height, then shrunk by steps until the page margins fit too.
    auto f = OpenPicture(600, 1400);
    ASSERT_FALSE(f->Aborted());
    EXPECT_EQ(f->PageCount(), 1);
    // At 96 dpi, 1400 pixels are 14.6 inches, while an A4 sheet is 11.7 high. The height alone
    // would give about 0.80, and the margins push the zoom below that.
    EXPECT_LT(f->StartPrintZoom(), 0.8f);
    EXPECT_GT(f->StartPrintZoom(), 0.5f);
    EXPECT_FLOAT_EQ(f->PrintZoom(), f->StartPrintZoom());
    EXPECT_EQ(f->Printer().pageLayout().orientation(), QPageLayout::Portrait);
    f->PrintButClick();
    ASSERT_EQ(testsupport::PdfPageCount(pdf_), 1);
    // The picture fills most of the sheet's height.
    const QImage sheet = testsupport::PdfPageImage(pdf_, 1, 36);
    // Guards against shrinking too far: the red must still cover more than 70 percent of the rows.
    EXPECT_GT(Rows(sheet, QColor(255, 0, 0)), sheet.height() * 7 / 10);
}

TEST_F(PreviewTest, WidePictureTurnsTheSheet) {
    auto f = OpenPicture(2000, 700);
    ASSERT_FALSE(f->Aborted());
    EXPECT_EQ(f->PageCount(), 1);
    EXPECT_EQ(f->Printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(f->PageOrientationBut->isChecked());
    // 2000 pixels at 96 dpi are 20.8 inches, against 11.7 for the long side of A4, which gives
    // about 0.56 even on the turned sheet.
    EXPECT_LT(f->StartPrintZoom(), 0.6f);
    // A small picture keeps its natural size.
    auto g = OpenPicture(100, 80);
    // The fit only ever shrinks here: a picture that has room on the sheet is not enlarged.
    EXPECT_FLOAT_EQ(g->StartPrintZoom(), 1.0f);
}

TEST_F(PreviewTest, CancellingTheFirstFormatAbortsAndLaterKeepsThePages) {
    viewer_.LoadFromString(LongPage(200), "d:\\run\\page.htm");
    // The reader presses a key in the status window while the pages are formatted.
    QTimer keyTimer;
    // Formatting runs inside the form's constructor, so the key has to come from a timer that
    // fires while the status window runs events. With an interval of 0 it fires on every round
    // until that window is the active one.
    QObject::connect(&keyTimer, &QTimer::timeout, [] {
        if (auto* s = qobject_cast<TPrnStatusForm*>(QApplication::activeModalWidget())) QTest::keyClick(s, Qt::Key_A);
    });
    keyTimer.start(0);
    // Built directly and not through Open, since the timer must be stopped as soon as the
    // constructor returns.
    auto f = std::make_unique<TPreviewForm>(nullptr, 0, 0, false, viewer_, Hooks());
    keyTimer.stop();
    EXPECT_TRUE(f->Aborted());
    auto g = Open(LongPage(200));
    const int pages = g->PageCount();
    keyTimer.start(0);
    // The click turns the sheet and starts a new format, which the timer cancels. Everything must
    // then be as before: the number of pages, the printer's orientation and the state of the
    // button.
    Click(g->PageOrientationBut);
    keyTimer.stop();
    EXPECT_EQ(g->PageCount(), pages);
    EXPECT_EQ(g->Printer().pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_FALSE(g->PageOrientationBut->isChecked());
}

TEST_F(PreviewTest, StatusWindowNamesThePages) {
    TPrnStatusForm s;
    QStringList labels;
    s.OnReport = [&](int) { labels << s.Label()->text(); };
    // Run hands the work a function to call for each page, whose result says whether to go on. The
    // && chain stops at the first false, and the value the work returns decides between Accepted
    // and Rejected.
    const int r = s.Run(TPrnStatusForm::TMode::Print, [&](const html::TMetaFilePrinter::TPageReport& report) {
        return report(0) && report(1) && report(2);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Форматирование текста"));
    EXPECT_EQ(s.Label()->text(), QStringLiteral("Номер страницы 2"));
    // The cancel button stops the work at its next page.
    TPrnStatusForm t;
    // Cancels from within the report of page 1, as a reader would while the pages are being
    // counted.
    t.OnReport = [&](int page) {
        if (page == 1) t.CancelButton()->click();
    };
    EXPECT_EQ(t.Run(TPrnStatusForm::TMode::Preview,
                    [&](const html::TMetaFilePrinter::TPageReport& report) { return report(0) && report(1) && report(2); }),
              QDialog::Rejected);
    EXPECT_TRUE(t.Cancelled());
}

TEST_F(PreviewTest, CursorsAreDrawnShapes) {
    for (const char* name : {"ZOOM", "ZOOM_IN", "ZOOM_OUT", "HAND_OPENED", "HAND_CLOSED"}) {
        const QCursor c = PreviewCursor(name);
        // Bitmap shape means that the cursor carries its own picture and is not one of the
        // system's standard shapes.
        EXPECT_EQ(c.shape(), Qt::BitmapCursor) << name;
        EXPECT_FALSE(c.pixmap().isNull());
    }
    EXPECT_EQ(PreviewCursorNumber("HAND_CLOSED"), 144);
    // Both pictures could be present and still be the same, which would hide from the reader which
    // way the zoom goes.
    EXPECT_NE(PreviewCursor("ZOOM_IN").pixmap().toImage(), PreviewCursor("ZOOM_OUT").pixmap().toImage());
}

// No printer installed: the skinned dialog's kind 2, once a run, and a PDF file instead.
TEST_F(PreviewTest, WithoutAPrinterKindTwoOnceThenPdf) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    RecordingDialog dialog;
    Owners().dialog = &dialog;
    // The message comes once a run and an earlier test may have used it up, so it is made due
    // again.
    ResetPrinterMessageOnce();
    viewer_.LoadFromString(kShortPage, "d:\\run\\pages\\chapter.htm");
    RPreviewHooks h = Hooks();
    // Without this hook the form chooses the printer itself, which is the path that shows the
    // message.
    h.makePrinter = nullptr;
    TPreviewForm f(nullptr, 0, 0, false, viewer_, h);
    ASSERT_FALSE(f.Aborted());
    EXPECT_EQ(dialog.kinds, std::vector<int>{2});
    EXPECT_FALSE(dialog.visible);  // answered before the preview came up
    EXPECT_EQ(f.Printer().outputFormat(), QPrinter::PdfFormat);
    // The name of the PDF is taken from the page: chapter.htm gives chapter.pdf.
    EXPECT_TRUE(f.Printer().outputFileName().endsWith("chapter.pdf"));
    TPreviewForm again(nullptr, 0, 0, false, viewer_, h);
    // The second preview in the same run adds no entry, so the list still holds the single 2.
    EXPECT_EQ(dialog.kinds, std::vector<int>{2});
}

// A window captioned "Электросхема" hears of the preview.
TEST_F(PreviewTest, TellsTheCircuitWindow) {
    FakeInstanceBus bus;
    SetCurrentInstanceBus(&bus);
    const WindowHandle circuit = bus.AddForeignWindow(QStringLiteral("Электросхема"));
    viewer_.LoadFromString(kShortPage, "d:\\run\\page.htm");
    {
        // The form lives in a block of its own, so it is destroyed while the bus it was given is
        // still current.
        TPreviewForm f(nullptr, 0, 0, false, viewer_, Hooks());
        QApplication::processEvents();
        // The checks in the loop run only for a matching entry; without this flag a log with no
        // message at all would pass.
        bool posted = false;
        for (const auto& d : bus.Log())
            if (d.kind == FakeInstanceBus::Delivery::kPostUser && d.target == circuit) {
                posted = true;
                EXPECT_EQ(d.code, 0x400u + 666u);
                EXPECT_EQ(d.param, 0);
                EXPECT_EQ(d.sender, bus.HandleOf(&f));
            }
        EXPECT_TRUE(posted);
    }
    // The bus is a local of this test, so the shared pointer to it is dropped before it goes.
    SetCurrentInstanceBus(nullptr);
}

}  // namespace
}  // namespace eb
