#pragma once
// Pictures decoded from book content: the format is read from the bytes themselves, not the name.
#include <QImage>

#include <string>
#include <string_view>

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

// A null image when the bytes are no picture Qt can read.
inline QImage ImageFromBytes(const std::string& bytes) {
    QImage img;
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    // A file that starts like one format but is not one still gets every reader's try.
    if (const char* format = KnownImageFormat(bytes); format && img.loadFromData(data, size, format)) return img;
    img.loadFromData(data, size);
    return img;
}

// A 24-bit uncompressed BMP (what skins are made of) decoded straight into a 24-bit pixel buffer
// (Format_RGB888), or into the 32-bit one windows paint from (Format_RGB32, the same colours),
// several times faster than the general reader; a null image for any other picture, which the
// general reader then takes.
QImage DecodeBmp24(const std::string& bytes, QImage::Format format = QImage::Format_RGB888);

// A skin picture from book content: the same pixels ImageFromBytes gives, BMPs of 24 bits already
// in the pixel buffer format the skin draws with.
inline QImage ReadSkinPicture(const std::string& path) {
    TComprStream s(path);
    QImage img = DecodeBmp24(s.Bytes());
    return img.isNull() ? ImageFromBytes(s.Bytes()) : img;
}

// Throws what opening the content stream throws (content not found, a damaged container).
inline QImage ReadContentImage(const std::string& path) {
    TComprStream s(path);
    return ImageFromBytes(s.Bytes());
}

}  // namespace eb
