#include "platform/qimage_bytes.h"

#include <cstdint>
#include <cstring>

namespace eb {

namespace {

std::uint32_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}
std::uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

}  // namespace

QImage DecodeBmp24(const std::string& b, QImage::Format format) {
    if (format != QImage::Format_RGB888 && format != QImage::Format_RGB32) return QImage();
    constexpr std::size_t kHeaders = 14 + 40;
    if (b.size() < kHeaders || b[0] != 'B' || b[1] != 'M') return QImage();
    const std::uint64_t offBits = U32(b, 10);
    const std::uint32_t infoSize = U32(b, 14);
    const auto width = static_cast<std::int32_t>(U32(b, 18));
    const auto rawHeight = static_cast<std::int32_t>(U32(b, 22));
    // Only the plain case: the information header of Windows 3 or later, one plane, 24 bits,
    // no compression. Everything else goes to the general reader.
    if (infoSize < 40 || U16(b, 26) != 1 || U16(b, 28) != 24 || U32(b, 30) != 0) return QImage();
    if (width <= 0 || width > 32767 || rawHeight == 0 || rawHeight < -32767 || rawHeight > 32767) return QImage();
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
    if (offBits < kHeaders || offBits + stride * static_cast<std::uint64_t>(height - 1) + std::uint64_t(width) * 3 > b.size())
        return QImage();  // cut short: the general reader decides what that shows
    QImage img(width, height, format);
    if (img.isNull()) return QImage();
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint8_t*>(b.data()) + offBits +
                          stride * static_cast<std::uint64_t>(topDown ? y : height - 1 - y);
        if (format == QImage::Format_RGB32) {
            auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < width; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
            continue;
        }
        std::uint8_t* dst = img.scanLine(y);
        for (int x = 0; x < width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return img;
}

}  // namespace eb
