#include "platform/caption_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace eb {

QFont CaptionFont(const QString& name, int pointSize, std::uint8_t style) {
    QFont f(name.isEmpty() ? QStringLiteral("Arial") : name);
    // Description sizes are points on a 96-dpi screen.
    const int px = pointSize > 0 ? static_cast<int>(std::lround(pointSize * 96.0 / 72.0)) : 11;
    f.setPixelSize(px);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    // Smoothed: one-bit glyphs of the substitute faces are ragged at caption sizes.
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QColor ColorFromValue(std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void PrepareCaptionFonts(const QString& text, const QString& fontName, int pointSize, std::uint8_t style) {
    const QFontMetricsF bold(CaptionFont(fontName, pointSize, 1)), styled(CaptionFont(fontName, pointSize, style));
    for (const QChar ch : text) {
        (void)bold.horizontalAdvance(ch);
        (void)styled.horizontalAdvance(ch);
    }
}

void DrawCaptionChars(QImage& picture, const QString& text, int left, int top, int right, int bottom,
                      const QString& fontName, int pointSize, std::uint8_t style, std::int64_t color) {
    if (text.isEmpty() || picture.isNull()) return;
    if (right <= left || bottom <= top) return;  // an empty box shows nothing
    const QFont bold = CaptionFont(fontName, pointSize, 1);
    const QFont styled = CaptionFont(fontName, pointSize, style);
    const QFontMetricsF boldMetrics(bold);
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setClipRect(QRect(left, top, right - left, bottom - top));
    p.setPen(ColorFromValue(color));
    p.setBrush(Qt::NoBrush);
    p.setFont(styled);
    int x = left;
    for (const QChar ch : text) {
        // A character's bold width in whole pixels, as a screen's hinted glyphs take it: the
        // advance rounded up. Rounded to the nearest, the spacing of -1 eats into the letters
        // and a space nearly vanishes.
        const int w = static_cast<int>(std::ceil(boldMetrics.horizontalAdvance(ch) - 1e-6));
        p.drawText(QRect(x, top, w + 64, bottom - top), Qt::AlignLeft | Qt::AlignTop, QString(ch));
        x += w + kCaptionSpacing;
    }
}

}  // namespace eb
