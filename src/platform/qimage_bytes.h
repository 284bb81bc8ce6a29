#pragma once
// Pictures decoded from book content: the format is read from the bytes themselves, not the name.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <string>
#include <string_view>
#include <utility>

#include "store/stream.h"

namespace eb {

// The format of a picture told by its first bytes, for the formats books use: naming it spares
// probing every image plugin (which loads each one) for the skin's many pictures.
inline const char* KnownImageFormat(const std::string& bytes) {
    const std::string_view b(bytes);
    auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
    if (starts("BM")) return "BMP";
    if (starts(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "PNG";
    if (starts("GIF87a") || starts("GIF89a")) return "GIF";
    if (starts("\xFF\xD8\xFF")) return "JPEG";
    if (starts(std::string_view("\0\0\1\0", 4))) return "ICO";
    return nullptr;
}

// The picture in the bytes read by the reader of the format named, and by no other: Qt's reader
// otherwise asks every image plugin in turn whether it takes the format, which loads each one.
inline QImage ImageOfFormat(const std::string& bytes, const char* format) {
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// A null image when the bytes are no picture Qt can read.
inline QImage ImageFromBytes(const std::string& bytes) {
    // A file that starts like one format but is not one still gets every reader's try.
    if (const char* format = KnownImageFormat(bytes)) {
        QImage img = ImageOfFormat(bytes, format);
        if (!img.isNull()) return img;
    }
    QImage img;
    img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    return img;
}

// A 24-bit uncompressed BMP (what skins are made of) decoded straight into a 24-bit pixel buffer
// (Format_RGB888), or into the 32-bit one windows paint from (Format_RGB32, the same colours),
// several times faster than the general reader; a null image for any other picture, which the
// general reader then takes.
QImage DecodeBmp24(const std::string& bytes, QImage::Format format = QImage::Format_RGB888);
// The 24-bit decode done in the file's own buffer, which the picture then keeps: a skin's plates
// of a screen's size are held once, not twice, while they load. Other pictures leave the bytes as
// they were.
QImage DecodeBmp24(std::string&& bytes);

// A skin picture from book content: the same pixels ImageFromBytes gives, BMPs of 24 bits already
// in the pixel buffer format the skin draws with.
inline QImage ReadSkinPicture(const std::string& path) {
    std::string bytes = TComprStream(path).Release();
    QImage img = DecodeBmp24(std::move(bytes));
    return img.isNull() ? ImageFromBytes(bytes) : img;
}

// Throws what opening the content stream throws (content not found, a damaged container).
inline QImage ReadContentImage(const std::string& path) {
    TComprStream s(path);
    return ImageFromBytes(s.Bytes());
}

}  // namespace eb
