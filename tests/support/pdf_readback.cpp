/*
 * Runs the poppler command-line tools on a PDF and turns their output into text, counts, sizes,
 * images and word boxes. Run starts each program and returns empty output on failure, which the
 * parsers then turn into zero, an empty value or a null image.
 */
#include "pdf_readback.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace eb::testsupport {

namespace {
// A program that is not installed, runs over 60 seconds, crashes or exits with an error gives the
// same empty result as one that printed nothing.
QByteArray Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}
}  // namespace

QString PdfText(const QString& pdf) { return QString::fromUtf8(Run("pdftotext", {"-enc", "UTF-8", pdf, "-"})); }

int PdfPageCount(const QString& pdf) {
    const QString info = QString::fromUtf8(Run("pdfinfo", {pdf}));
    const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QSizeF PdfPageSize(const QString& pdf, int page) {
    const QString info = QString::fromUtf8(Run("pdfinfo", {"-f", QString::number(page), "-l", QString::number(page), pdf}));
    // The "x" and "pts" keep the pattern from matching the "File size" line in bytes.
    const auto m = QRegularExpression(R"(size:\s+([\d.]+) x ([\d.]+) pts)").match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

QImage PdfPageImage(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    const QString base = dir.filePath("page");
    // With -singlefile the output is named page.png, without a page number. It is loaded before
    // dir goes out of scope and deletes it.
    Run("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page), "-singlefile",
                     pdf, base});
    return QImage(base + ".png");
}

std::vector<PdfWord> PdfWords(const QString& pdf) {
    // -bbox writes an XHTML page per sheet with one <word> element per word.
    const QString html = QString::fromUtf8(Run("pdftotext", {"-enc", "UTF-8", "-bbox", pdf, "-"}));
    std::vector<PdfWord> out;
    int page = 0;
    // Matches come in document order, so a word belongs to the last page tag seen before it.
    static const QRegularExpression tag(
        R"re(<page\b|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        const double x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
        QString text = m.captured(5);
        // The ampersand goes last; otherwise "&amp;lt;" would end up as "<" and not as "&lt;".
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        out.push_back({page, text, QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    return out;
}

}  // namespace eb::testsupport
