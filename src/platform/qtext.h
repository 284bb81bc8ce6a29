#pragma once
// The one pair of conversions between the core's Windows-1251 bytes and Qt's Unicode text.
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <string>

namespace eb {

inline QString FromCp1251(const std::string& bytes) {
    QStringDecoder dec("windows-1251");
    return dec(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Characters without a Windows-1251 form become "?".
inline std::string ToCp1251(const QString& text) {
    QStringEncoder enc("windows-1251", QStringConverter::Flag::Default);
    QByteArray b = enc(text);
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace eb
