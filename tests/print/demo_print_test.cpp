// A page of the demo book printed as the reader prints it: the main window on the built book, the
// page's print command, the preview it opens, Ctrl+P, the print dialog confirmed, and the PDF that
// comes out read back with poppler's tools: the page's words and its number at their place.
#include <QApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "content/pane/HtmlFrame.h"
#include "html/frameviewer.h"
#include "pdf_readback.h"
#include "platform/instance_record.h"
#include "print/PreviewForm.h"
#include "print/PreviewTools.h"
#include "print/PrintStatusForm.h"
#include "shell/shell_fixture.h"

namespace eb::test {
namespace {

class DemoPrintTest : public OwnersTest {};

TEST_F(DemoPrintTest, ThePrintCommandOpensThePreviewAndPrintsThePageWithItsNumber) {
    testsupport::TempDir out;
    const QString pdf = QString::fromStdString((out.Path() / "sun.pdf").string());
    RStartup st;
    st.programFolder = std::filesystem::path(EB_DEMO_BOOK) / "run";
    auto f = std::make_unique<TMainForm>(st, Services());
    f->OnApplicationEnd = [] {};
    ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
    ticks_.RunUntilIdle();
    f->ExecuteCommand("2", "", 0, 0, 1);  // the reading screen
    ticks_.RunUntilIdle();
    ASSERT_NE(f->HtmlPane(), nullptr);
    f->HtmlPane()->OpenPage(20, "d:\\run\\sun.htm");
    ASSERT_EQ(f->HtmlPane()->CurrentFile(), "d:\\run\\sun.htm");
    ResetPrinterMessageOnce();

    // The reader's part, window by window as they come up.
    TPreviewForm* preview = nullptr;
    QStringList messages;
    bool printed = false, dialogSeen = false;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            messages << box->text();
            box->accept();
        } else if (auto* dialog = qobject_cast<QPrintDialog*>(w)) {
            dialogSeen = true;
            dialog->accept();
        } else if (auto* p = qobject_cast<TPreviewForm*>(w)) {
            if (!preview) {
                preview = p;
                p->Printer().setOutputFileName(pdf);
                // From the event loop, not from inside this timer (which would not fire again meanwhile).
                QMetaObject::invokeMethod(p, [p] { QTest::keyClick(p, Qt::Key_P, Qt::ControlModifier); }, Qt::QueuedConnection);
                printed = true;
            } else if (printed) {
                p->close();
            }
        }
    });
    reader.start(20);
    f->ExecuteCommand("printhtml", "", 0, 0, 1);
    reader.stop();

    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(dialogSeen);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        EXPECT_EQ(messages.size(), 1);  // kind 2 without the skinned dialog: a message box
    }
    const QString text = testsupport::PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Солнце"))) << text.toStdString();
    ASSERT_EQ(testsupport::PdfPageCount(pdf), 1);
    // "Страница 1": right-aligned 50 screen pixels (96 dpi) from the printable area's right edge, 40
    // below its top, whatever the printer's resolution.
    QPrinter a4(QPrinter::HighResolution);
    a4.setOutputFormat(QPrinter::PdfFormat);
    const QRectF page = a4.pageRect(QPrinter::Point);
    const double dpi = a4.resolution();
    const auto words = testsupport::PdfWords(pdf);
    bool found = false;
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i].text == QStringLiteral("Страница") && words[i + 1].text == "1") {
            found = true;
            EXPECT_NEAR(words[i + 1].box.right(), page.right() - 50 * 72.0 / 96, 1.5) << dpi;
            EXPECT_NEAR(words[i].box.top(), page.top() + 40 * 72.0 / 96, 2.0) << dpi;
        }
    EXPECT_TRUE(found) << text.toStdString();
}


// What the reader (or another copy) does while printing waits: the printer message, the status
// window and the preview each run events, and a page change then replaces the viewer that the
// waiting code below holds. Replayed on the demo book through the main window; under ASan a viewer
// freed too early aborts the test.
enum class TStep { HistoryStep, OpenPageRecord, TreeClick };
enum class TWhen { FirstWait, PreviewUp };
enum class TStart { CtrlP, PrintCommand, PrintLink };
struct RNestedCase {
    const char* name;
    TStart start;
    TStep step;
    TWhen when;
    const char* shownAfter;  // the pane's page once everything is closed
};

void PrintTo(const RNestedCase& c, std::ostream* os) { *os << c.name; }

class DemoNestedLoopTest : public OwnersTest, public ::testing::WithParamInterface<RNestedCase> {};

// The text run of a page that contains the words, in viewport coordinates of its viewer.
QPoint RunCentre(html::THTMLViewer& v, const QString& words) {
    for (const auto& r : v.Document()->Runs())
        if (r.text.contains(words)) {
            v.SetVScrollBarPosition(std::max(0, r.rect.top() - 20));
            return r.rect.center() - QPoint(0, v.VScrollBarPosition());
        }
    return {-1, -1};
}

TEST_P(DemoNestedLoopTest, APageChangeDuringAWaitFreesNothingTheWaitingCodeHolds) {
    const RNestedCase& c = GetParam();
    RStartup st;
    st.programFolder = std::filesystem::path(EB_DEMO_BOOK) / "run";
    auto f = std::make_unique<TMainForm>(st, Services());
    f->OnApplicationEnd = [] {};
    ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
    f->CreateSkinnedDialog();  // the printer messages come through it, as in the program
    ticks_.RunUntilIdle();
    f->ExecuteCommand("2", "", 0, 0, 1);  // «Читать»
    ticks_.RunUntilIdle();
    ASSERT_NE(f->HtmlPane(), nullptr);
    f->show();
    f->HtmlPane()->OpenPage(20, "d:\\run\\moon.htm");
    f->HtmlPane()->OpenPage(20, c.start == TStart::PrintLink ? "d:\\run\\files\\index.htm" : "d:\\run\\earth.htm");
    QApplication::processEvents();
    ResetPrinterMessageOnce();

    const WindowHandle other = bus_.AddForeignWindow(QStringLiteral("Другая копия"));
    bool changed = false, previewSeen = false, messageSeen = false;
    int waits = 0;
    auto change = [&] {
        changed = true;
        if (c.step == TStep::HistoryStep) {
            f->HtmlPane()->GoToHistoryIndex(1);
        } else if (c.step == TStep::TreeClick) {
            // The skinned message does not block the window: the reader clicks «Солнце» in the tree.
            auto* tree = dynamic_cast<QTreeWidget*>(Owners().mainTree);
            ASSERT_NE(tree, nullptr);
            const QList<QTreeWidgetItem*> found = tree->findItems(QStringLiteral("Солнце"), Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_FALSE(found.isEmpty());
            tree->scrollToItem(found.front());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.front()).center());
        } else {
            InstanceRecord r;
            r.text[0] = "sun.htm";
            bus_.SendRecord(bus_.HandleOf(f.get()), other, r);
        }
    };
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        ticks_.AdvanceAll(10);  // the skinned dialog's fades
        QWidget* w = QApplication::activeModalWidget();
        ISkinnedDialog* d = Owners().dialog;
        const bool message = (d && d->IsDialogVisible()) || qobject_cast<QMessageBox*>(w);
        auto* preview = qobject_cast<TPreviewForm*>(w);
        if (message || preview || qobject_cast<TPrnStatusForm*>(w)) ++waits;
        messageSeen = messageSeen || message;
        if (!changed && (c.when == TWhen::FirstWait ? waits > 0 : preview != nullptr)) {
            change();
            return;  // the next tick answers the window
        }
        if (d && d->IsDialogVisible()) d->CloseDialog();
        else if (auto* box = qobject_cast<QMessageBox*>(w)) box->accept();
        else if (preview) {
            previewSeen = true;
            EXPECT_GE(preview->PageCount(), 1);
            QTest::keyClick(preview, Qt::Key_Escape);
        }
    });
    reader.start(20);
    html::THTMLViewer* v = f->HtmlPane()->CurrentViewer()->ActiveViewer();
    ASSERT_NE(v, nullptr);
    switch (c.start) {
        case TStart::CtrlP:
            v->setFocus();
            QTest::keyClick(v, Qt::Key_P, Qt::ControlModifier);
            break;
        case TStart::PrintCommand: f->ExecuteCommand("printhtml", "", 0, 0, 1); break;
        case TStart::PrintLink: {
            const QPoint at = RunCentre(*v, QStringLiteral("Напечатать"));
            ASSERT_GE(at.y(), 0);
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
            break;
        }
    }
    reader.stop();
    // The viewers dropped meanwhile go once the events are back in the main loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) QTest::keyClick(f->HtmlPane()->CurrentViewer()->ActiveViewer(), Qt::Key_Escape);

    EXPECT_TRUE(changed);
    EXPECT_TRUE(previewSeen);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        EXPECT_TRUE(messageSeen);  // the first wait was the printer message
    }
    EXPECT_EQ(f->HtmlPane()->CurrentFile(), c.shownAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, DemoNestedLoopTest,
    ::testing::Values(
        RNestedCase{"CtrlPThenAnOpenPageRecord", TStart::CtrlP, TStep::OpenPageRecord, TWhen::FirstWait, "d:\\run\\sun.htm"},
        RNestedCase{"CtrlPThenAClickInTheTree", TStart::CtrlP, TStep::TreeClick, TWhen::FirstWait, "d:\\run\\sun.htm"},
        RNestedCase{"PrintCommandThenAnOpenPageRecord", TStart::PrintCommand, TStep::OpenPageRecord, TWhen::FirstWait,
                    "d:\\run\\sun.htm"},
        RNestedCase{"CtrlPThenAHistoryStep", TStart::CtrlP, TStep::HistoryStep, TWhen::FirstWait, "d:\\run\\moon.htm"},
        RNestedCase{"CtrlPThenAHistoryStepWhileThePreviewIsUp", TStart::CtrlP, TStep::HistoryStep, TWhen::PreviewUp,
                    "d:\\run\\moon.htm"},
        RNestedCase{"PrintLinkThenAnOpenPageRecordWhileThePreviewIsUp", TStart::PrintLink, TStep::OpenPageRecord,
                    TWhen::PreviewUp, "d:\\run\\sun.htm"}),
    [](const ::testing::TestParamInfo<RNestedCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace eb::test
