#pragma once
// Printed PDF files read back as a reader would see them: their text through pdftotext, their
// pages rendered through pdftoppm, their page count through pdfinfo (all from poppler-utils).
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

namespace eb::testsupport {

// The text of every page, pages separated by form feeds; empty when the file cannot be read.
QString PdfText(const QString& pdf);
// Page count; 0 when the file cannot be read.
int PdfPageCount(const QString& pdf);
// Page n (from 1) rendered at dpi; null when it cannot be rendered.
QImage PdfPageImage(const QString& pdf, int page, int dpi = 50);

// A word of a page with its box in points from the top left of the sheet.
struct PdfWord {
    int page = 0;  // from 1
    QString text;
    QRectF box;
};
std::vector<PdfWord> PdfWords(const QString& pdf);
// The size of page n in points.
QSizeF PdfPageSize(const QString& pdf, int page = 1);

}  // namespace eb::testsupport
