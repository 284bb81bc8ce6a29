/*
 * Encodes images in memory: a QBuffer collects what QImage writes into a byte array, whose bytes
 * are copied into a std::string by length, zero bytes included.
 */
#include "picture_bytes.h"

#include <QBuffer>

namespace eb::testsupport {

std::string EncodePicture(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string SolidPicture(const char* format, const QColor& c, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return EncodePicture(img, format);
}

}  // namespace eb::testsupport
