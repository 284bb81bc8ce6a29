#include "platform/qimage_bytes.h"


#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace eb {

namespace {

std::uint32_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}
std::uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

}  // namespace

namespace {

// Where the rows of a plain 24-bit BMP are; none for any other picture.
struct Bmp24Layout {
    std::size_t offBits = 0, stride = 0;
    int width = 0, height = 0;
    bool topDown = false;
};

std::optional<Bmp24Layout> Bmp24(const std::string& b) {
    constexpr std::size_t kHeaders = 14 + 40;
    if (b.size() < kHeaders || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    const std::uint64_t offBits = U32(b, 10);
    const std::uint32_t infoSize = U32(b, 14);
    const auto width = static_cast<std::int32_t>(U32(b, 18));
    const auto rawHeight = static_cast<std::int32_t>(U32(b, 22));
    // Only the plain case: the information header of Windows 3 or later, one plane, 24 bits,
    // no compression. Everything else goes to the general reader.
    if (infoSize < 40 || U16(b, 26) != 1 || U16(b, 28) != 24 || U32(b, 30) != 0) return std::nullopt;
    if (width <= 0 || width > 32767 || rawHeight == 0 || rawHeight < -32767 || rawHeight > 32767) return std::nullopt;
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
    if (offBits < kHeaders || offBits + stride * static_cast<std::uint64_t>(height - 1) + std::uint64_t(width) * 3 > b.size())
        return std::nullopt;  // cut short: the general reader decides what that shows
    return Bmp24Layout{static_cast<std::size_t>(offBits), static_cast<std::size_t>(stride), width, height, topDown};
}

}  // namespace

QImage DecodeBmp24(std::string&& bytes) {
    const auto layout = Bmp24(bytes);
    if (!layout) return QImage();
    const auto [offBits, stride, width, height, topDown] = *layout;
    // The picture's rows are as long as the file's (both padded to 4 bytes) and the headers
    // come first, so the rows fit in the front of the buffer: moved there, put top first and
    // turned from BGR to RGB, they are the picture without a second copy of it.
    auto* holder = new std::string(std::move(bytes));
    auto* px = reinterpret_cast<std::uint8_t*>(holder->data());
    const std::size_t rowsBytes = std::min(stride * static_cast<std::size_t>(height), holder->size() - offBits);
    std::memmove(px, px + offBits, rowsBytes);
    if (!topDown) {
        std::vector<std::uint8_t> row(stride);
        for (int y = 0, z = height - 1; y < z; ++y, --z) {
            std::uint8_t* a = px + stride * static_cast<std::size_t>(y);
            std::uint8_t* b = px + stride * static_cast<std::size_t>(z);
            std::memcpy(row.data(), a, stride);
            std::memcpy(a, b, stride);
            std::memcpy(b, row.data(), stride);
        }
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = px + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x, p += 3) std::swap(p[0], p[2]);
    }
    QImage img(px, width, height, static_cast<qsizetype>(stride), QImage::Format_RGB888,
               [](void* held) { delete static_cast<std::string*>(held); }, holder);
    if (img.isNull()) delete holder;
    return img;
}

QImage DecodeBmp24(const std::string& b, QImage::Format format) {
    if (format != QImage::Format_RGB888 && format != QImage::Format_RGB32) return QImage();
    const auto layout = Bmp24(b);
    if (!layout) return QImage();
    if (format == QImage::Format_RGB888) return DecodeBmp24(std::string(b));
    const auto [offBits, stride, width, height, topDown] = *layout;
    QImage img(width, height, format);
    if (img.isNull()) return QImage();
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint8_t*>(b.data()) + offBits +
                          stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return img;
}

}  // namespace eb
