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

#include "content/pane/HtmlFrame.h"
#include "html/frameviewer.h"
#include "pdf_readback.h"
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
    // "Страница 1": right-aligned 50 device pixels from the printable area's right edge, 40 below its top.
    QPrinter a4(QPrinter::HighResolution);
    a4.setOutputFormat(QPrinter::PdfFormat);
    const QRectF page = a4.pageRect(QPrinter::Point);
    const double dpi = a4.resolution();
    const auto words = testsupport::PdfWords(pdf);
    bool found = false;
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i].text == QStringLiteral("Страница") && words[i + 1].text == "1") {
            found = true;
            EXPECT_NEAR(words[i + 1].box.right(), page.right() - 50 * 72.0 / dpi, 1.5);
            EXPECT_NEAR(words[i].box.top(), page.top() + 40 * 72.0 / dpi, 2.0);
        }
    EXPECT_TRUE(found) << text.toStdString();
}

}  // namespace
}  // namespace eb::test
