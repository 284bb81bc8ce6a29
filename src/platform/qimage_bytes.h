#pragma once
// Pictures decoded from book content: the format is read from the bytes themselves, not the name.
#include <QImage>

#include <string>

#include "store/stream.h"

namespace eb {

// A null image when the bytes are no picture Qt can read.
inline QImage ImageFromBytes(const std::string& bytes) {
    QImage img;
    img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    return img;
}

// Throws what opening the content stream throws (content not found, a damaged container).
inline QImage ReadContentImage(const std::string& path) {
    TComprStream s(path);
    return ImageFromBytes(s.Bytes());
}

}  // namespace eb
