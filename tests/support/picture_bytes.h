#pragma once
// Pictures as a book stores them: encoded in a file format Qt writes ("PNG", "BMP", "JPG").
#include <QColor>
#include <QImage>

#include <string>

namespace eb::testsupport {

std::string EncodePicture(const QImage& img, const char* format);

// A w x h picture of one colour (32-bit RGB), encoded.
std::string SolidPicture(const char* format, const QColor& c, int w, int h);

}  // namespace eb::testsupport
