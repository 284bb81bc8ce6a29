#pragma once
// Pictures decoded from book content: the format is read from the bytes themselves, not the name.
#include <QImage>

#include <string>
#include <string_view>

#include "store/stream.h"

namespace eb {

// The formats Qt decodes itself, told by their first bytes: naming them spares the probing of
// every image plugin (which loads each one) for the skin's many pictures.
inline const char* BuiltInImageFormat(const std::string& bytes) {
    const std::string_view b(bytes);
    if (b.size() >= 2 && b.substr(0, 2) == "BM") return "BMP";
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "PNG";
    return nullptr;
}

// A null image when the bytes are no picture Qt can read.
inline QImage ImageFromBytes(const std::string& bytes) {
    QImage img;
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    // A file that starts like a built-in format but is not one still gets every reader's try.
    if (const char* format = BuiltInImageFormat(bytes); format && img.loadFromData(data, size, format)) return img;
    img.loadFromData(data, size);
    return img;
}

// A 24-bit uncompressed BMP (what skins are made of) decoded straight into a 24-bit pixel buffer
// (Format_RGB888), several times faster than the general reader; a null image for any other
// picture, which the general reader then takes.
QImage DecodeBmp24(const std::string& bytes);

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
