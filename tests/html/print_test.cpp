// Document printing: pages as pictures with breaks between lines, headers, backgrounds, PDF files.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include "fixture_book.h"
#include "html/htmlprint.h"
#include "html/htmlviewer.h"
#include "html_test_util.h"
#include "pdf_readback.h"

namespace eb::html {
namespace {

using test::HasColor;
using test::MemorySource;

std::string LongPage(int paragraphs) {
    std::string s = "<title>Long</title><body>";
    for (int i = 0; i < paragraphs; ++i)
        s += "<p style=\"font-size:" + std::to_string(12 + (i % 5) * 3) + "px\">Paragraph " + std::to_string(i) +
             " with some words that wrap over the line end of a printed page now and then</p>";
    return s + "</body>";
}

struct LineCase {
    std::vector<QRect> lines;
    int top, limit, expected;
};

TEST(PageBreaks, FallBetweenLines) {
    const LineCase cases[] = {
        {{QRect(0, 0, 10, 20), QRect(0, 20, 10, 20), QRect(0, 40, 10, 20)}, 0, 50, 40},  // the third line would be cut
        {{QRect(0, 0, 10, 20), QRect(0, 20, 10, 20)}, 0, 40, 40},                        // ends exactly at a line end
        {{QRect(0, 0, 10, 20), QRect(20, 15, 10, 30)}, 0, 30, 15},                       // lines of different heights side by side
        {{QRect(0, 0, 10, 500)}, 0, 100, 100},                                           // taller than a page: cut anyway
        {{QRect(0, 90, 10, 20), QRect(0, 85, 10, 30)}, 80, 100, 85},                     // the earliest straddling top wins
    };
    for (const auto& c : cases) EXPECT_EQ(PageBreakBefore(c.lines, c.top, c.limit), c.expected);
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(QString::fromStdString((dir_.Path() / "out.pdf").string()));
        printer_.setResolution(150);
    }
    QImage Play(const TMetaFilePrinter& mp, int page) {
        QImage img(mp.PrintableWidth(), mp.PrintableHeight(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.drawPicture(0, 0, mp.Page(page));
        return img;
    }
    testsupport::TempDir dir_;
    QPrinter printer_{QPrinter::HighResolution};
    TContentSource source_ = MemorySource(std::make_shared<std::map<std::string, std::string>>());
};

TEST_F(PrintTest, LongPageBreaksBetweenLinesWithPageNumbers) {
    TMetaFilePrinter mp(&printer_);
    ASSERT_TRUE(mp.HasDevice());
    std::vector<std::pair<int, int>> headers;
    mp.OnPrintHeader = [&](QPainter* p, int page, int width) {
        headers.push_back({page, width});
        p->setFont(QFont("Liberation Sans", 10));
        p->setPen(Qt::black);
        p->drawText(QRect(0, 0, width - 50, 60), Qt::AlignRight | Qt::AlignVCenter, QString("Page %1").arg(page));
    };
    std::vector<int> reported;
    ASSERT_TRUE(mp.Format(LongPage(120), "d:\\run\\long.htm", {}, source_, 1.0, [&](int n) {
        reported.push_back(n);
        return true;
    }));
    const int pages = mp.PageCount();
    ASSERT_GE(pages, 3);
    ASSERT_EQ(headers.size(), static_cast<std::size_t>(pages));
    for (int i = 0; i < pages; ++i) {
        EXPECT_EQ(headers[i].first, i + 1);
        EXPECT_EQ(headers[i].second, mp.PrintableWidth());
        EXPECT_EQ(reported[i + 1], i + 1);
    }
    EXPECT_EQ(reported.front(), 0);
    // No break goes through a line.
    const auto& breaks = mp.PageBreaks();
    ASSERT_EQ(breaks.size(), static_cast<std::size_t>(pages + 1));
    for (std::size_t b = 1; b + 1 < breaks.size(); ++b)
        for (const QRect& line : mp.LineRects())
            EXPECT_FALSE(line.top() < breaks[b] && line.top() + line.height() > breaks[b]) << "break " << breaks[b];
    // The header and the text are on the page.
    const QImage first = Play(mp, 0);
    EXPECT_TRUE(HasColor(first, QRect(mp.PrintableWidth() - 300, 0, 250, 60), Qt::black, 200));
    EXPECT_TRUE(HasColor(first, mp.ContentRect().adjusted(0, 0, 0, -mp.ContentRect().height() / 2), Qt::black, 200));

    ASSERT_TRUE(mp.Print(1, pages));
    // Every paragraph is printed once, on the sheet its lines fall on, and the layout's own
    // skipped spaces stay skipped: the words keep single spaces between them.
    const QString text = testsupport::PdfText(printer_.outputFileName());
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(text.count(QString("Paragraph %1 with some").arg(i)), 1) << i;
    EXPECT_EQ(text.split(QChar(0x0c), Qt::SkipEmptyParts).size(), pages);
    QFile pdf(printer_.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(QString::fromLatin1(bytes).count(QRegularExpression("/Type\\s*/Page(?![a-zA-Z])")), pages);
}

TEST_F(PrintTest, ZoomChangesThePageCountAndPageNumbersCanBeOff) {
    TMetaFilePrinter mp(&printer_);
    int headers = 0;
    mp.OnPrintHeader = [&](QPainter*, int, int) { ++headers; };
    ASSERT_TRUE(mp.Format(LongPage(60), "d:\\run\\long.htm", {}, source_, 1.0));
    const int normal = mp.PageCount();
    ASSERT_TRUE(mp.Format(LongPage(60), "d:\\run\\long.htm", {}, source_, 2.0));
    EXPECT_GT(mp.PageCount(), normal);
    headers = 0;
    mp.PageNumbers = false;
    ASSERT_TRUE(mp.Format(LongPage(60), "d:\\run\\long.htm", {}, source_, 1.0));
    EXPECT_EQ(headers, 0);
    EXPECT_EQ(mp.PageCount(), normal);
}

TEST_F(PrintTest, CancelKeepsThePreviousPages) {
    TMetaFilePrinter mp(&printer_);
    ASSERT_TRUE(mp.Format(LongPage(10), "d:\\run\\short.htm", {}, source_, 1.0));
    const int before = mp.PageCount();
    EXPECT_FALSE(mp.Format(LongPage(200), "d:\\run\\long.htm", {}, source_, 1.0, [](int n) { return n < 2; }));
    EXPECT_EQ(mp.PageCount(), before);
    EXPECT_FALSE(mp.Format(LongPage(200), "d:\\run\\long.htm", {}, source_, 1.0, [](int) { return false; }));
    EXPECT_EQ(mp.PageCount(), before);
}

TEST_F(PrintTest, BackgroundsPrintOnlyWhenAsked) {
    TMetaFilePrinter mp(&printer_);
    const std::string page = "<table bgcolor=#ff0000 width=300 height=200><tr><td>cell</td></tr></table>";
    ASSERT_TRUE(mp.Format(page, "d:\\run\\bg.htm", {}, source_, 1.0));
    EXPECT_TRUE(HasColor(Play(mp, 0), mp.ContentRect(), QColor(255, 0, 0), 10));
    mp.PrintBackground = false;
    ASSERT_TRUE(mp.Format(page, "d:\\run\\bg.htm", {}, source_, 1.0));
    EXPECT_FALSE(HasColor(Play(mp, 0), mp.ContentRect(), QColor(255, 0, 0), 10));
}

TEST_F(PrintTest, ViewerDocumentToPdf) {
    THTMLViewer viewer;
    viewer.SetContentSource(source_);
    viewer.LoadFromString(LongPage(80), "d:\\run\\long.htm");
    const QString file = QString::fromStdString((dir_.Path() / "viewer.pdf").string());
    int calls = 0;
    const int pages = PrintToPdf(viewer, file, 1.0, [&](QPainter*, int, int) { ++calls; }, 100);
    EXPECT_GE(pages, 2);
    EXPECT_EQ(calls, pages);
    EXPECT_GT(QFile(file).size(), 1000);
}

// What the reader gets: the words of the page and its colours on the sheet, at every resolution
// a printer may have (the PDF printer of the print dialog works at 1200 dpi).
TEST_F(PrintTest, PrintedPdfHoldsThePageAtEveryResolution) {
    const std::string page =
        "<body><p style=\"font-size:16px\">Alpha beta gamma</p>"
        "<table bgcolor=#ff0000 width=300 height=150><tr><td>cell</td></tr></table></body>";
    for (const int dpi : {72, 300, 600, 1200}) {
        SCOPED_TRACE(dpi);
        THTMLViewer viewer;
        viewer.SetContentSource(source_);
        viewer.LoadFromString(page, "d:\\run\\colours.htm");
        const QString file = QString::fromStdString((dir_.Path() / ("c" + std::to_string(dpi) + ".pdf")).string());
        ASSERT_EQ(PrintToPdf(viewer, file, 1.0, {}, dpi), 1);
        EXPECT_EQ(testsupport::PdfPageCount(file), 1);
        const QString text = testsupport::PdfText(file);
        EXPECT_TRUE(text.contains("Alpha beta gamma")) << text.toStdString();
        EXPECT_TRUE(text.contains("cell"));
        // The words start at the 2 cm margin (57 pt) and the body margin (8 px, 6 pt), near the top.
        bool found = false;
        for (const auto& w : testsupport::PdfWords(file))
            if (w.text == "Alpha") {
                found = true;
                EXPECT_NEAR(w.box.left(), 56.7 + 6.0, 2.0);
                EXPECT_LT(w.box.top(), 100.0);
                EXPECT_NEAR(w.box.height(), 15.0, 4.0);  // 16 px is 12 pt, the box a little more
            }
        EXPECT_TRUE(found);
        // The red table: 300 screen pixels wide is 225 pt, a third of the A4 sheet's width.
        const QImage sheet = testsupport::PdfPageImage(file, 1, 72);
        ASSERT_FALSE(sheet.isNull());
        EXPECT_TRUE(HasColor(sheet, QRect(60, 60, 240, 200), QColor(255, 0, 0), 10));
        EXPECT_FALSE(HasColor(sheet, QRect(320, 0, sheet.width() - 320, sheet.height()), QColor(255, 0, 0), 10));
    }
}

}  // namespace
}  // namespace eb::html
