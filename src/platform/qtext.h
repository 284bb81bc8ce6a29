#pragma once
// The one pair of conversions between the core's Windows-1251 bytes and Qt's Unicode text. They
// go through our own table: Qt's converter for the code page opens an ICU converter per call.
#include <QString>
#include <string>

#include "store/text1251.h"

namespace eb {

inline QString FromCp1251(std::string_view bytes) {
    const char16_t* table = Cp1251Utf16Table();
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) *out++ = QChar(table[static_cast<unsigned char>(b)]);
    return text;
}

// Characters without a Windows-1251 form become "?" (one for a character outside the first plane).
inline std::string ToCp1251(QStringView text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            bytes += static_cast<char>(u);
            continue;
        }
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            c = QChar::surrogateToUcs4(u, text[++i].unicode());
        const int b = Cp1251ByteOf(c);
        bytes += b < 0 ? '?' : static_cast<char>(b);
    }
    return bytes;
}

}  // namespace eb
