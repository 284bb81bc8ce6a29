#pragma once
// Skin captions: text drawn onto a control's state picture one character at a time. The program's
// windows and the authors' tool (which draws a book's first screen as its cover) draw them alike.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>

namespace eb {

// Letter spacing of skin captions, in pixels.
inline constexpr int kCaptionSpacing = -1;

// Font-style bits of the description: bold 1, italic 2, underline 4, strikeout 8.
QFont CaptionFont(const QString& name, int pointSize, std::uint8_t style);
// Colour value of the description: red + green * 256 + blue * 65536.
QColor ColorFromValue(std::int64_t value);

// Draws text one character at a time from (left, top) inside the box (left, top, right, bottom):
// each character advances by its width in the bold face plus the spacing, so characters keep
// their places whatever the style. Transparent background; nothing is drawn outside the box.
void DrawCaptionChars(QImage& picture, const QString& text, int left, int top, int right, int bottom,
                      const QString& fontName, int pointSize, std::uint8_t style, std::int64_t color);
// Loads the calling thread's fonts for such a caption, as drawing it would.
void PrepareCaptionFonts(const QString& text, const QString& fontName, int pointSize, std::uint8_t style);

}  // namespace eb
