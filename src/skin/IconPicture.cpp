/*
 * Decodes the first picture of an icon held in memory, stored either as a PNG or as a bitmap with
 * a colour table and mask. The directory entry leads to the picture's data; from there the table,
 * pixel rows and mask are taken in file order through one advancing position. Each block is
 * checked against the end of the buffer before it is read, and a failed check gives a null image.
 */
#include "skin/IconPicture.h"

#include "platform/qimage_bytes.h"
#include "store/stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace eb {

namespace {

// The cast keeps bytes from 0x80 up from being sign-extended where char is signed. These readers
// check no bounds, so callers must.
std::uint32_t U8(const std::string& b, std::size_t at) { return static_cast<std::uint8_t>(b[at]); }
// Low byte first: 0x34 0x12 gives 0x1234.
std::uint32_t U16(const std::string& b, std::size_t at) { return U8(b, at) | U8(b, at + 1) << 8; }
std::uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

constexpr std::size_t kDirSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoSize = 40;

}  // namespace

QImage DecodeIcon(const std::string& b) {
    if (b.size() < kDirSize + kEntrySize) return QImage();
    const std::uint32_t type = U16(b, 2);
    if (U16(b, 0) != 0 || (type != 1 && type != 2) || U16(b, 4) == 0) return QImage();
    const std::size_t entry = kDirSize;
    // Held in 64 bits so that adding the header size to a huge offset can't wrap round.
    const std::uint64_t offset = U32(b, entry + 12);
    const std::uint64_t length = U32(b, entry + 8);
    // Also needed by the comparison below, which throws if its start lies past the end.
    if (offset >= b.size()) return QImage();

    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    if (b.compare(static_cast<std::size_t>(offset), 8, kPng, 8) == 0) {
        // A stated length beyond the buffer is cut: with 100 bytes left, 5000 becomes 100.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, b.size() - offset));
        QImage png = QImage::fromData(reinterpret_cast<const uchar*>(b.data()) + offset, static_cast<int>(n), "png");
        if (!png.isNull()) png.setText(QStringLiteral("_q_icoOrigDepth"), QString::number(U16(b, entry + 6)));
        return png;
    }

    if (offset + kInfoSize > b.size()) return QImage();
    const std::size_t info = static_cast<std::size_t>(offset);
    const std::uint32_t headerBits = U16(b, info + 14);
    // The bitmap header's depth wins; the directory's is used only when that is zero.
    const int bits = static_cast<int>(headerBits ? headerBits : U16(b, entry + 6));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return QImage();
    int colors = 0;
    if (bits <= 8) {
        const std::uint32_t used = U32(b, info + 32);
        // Zero means a full table: 4 bits give 16 colours.
        colors = static_cast<int>(used ? used : 1u << bits);
        if (used > 256) return QImage();
    }
    int w = static_cast<int>(U8(b, entry));
    // One byte can't hold 256, so a zero size is looked up in the bitmap header.
    if (w == 0) w = static_cast<int>(static_cast<std::int32_t>(U32(b, info + 4)));
    int h = static_cast<int>(U8(b, entry + 1));
    // The header's height counts picture and mask together: 512 stands for 256 rows.
    if (h == 0) h = static_cast<int>(static_cast<std::int32_t>(U32(b, info + 8)) / 2);
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return QImage();

    QImage::Format format = QImage::Format_ARGB32;
    if (bits == 24) format = QImage::Format_RGB32;
    else if (colors == 2 && bits == 1) format = QImage::Format_Mono;
    else if (colors > 0) format = QImage::Format_Indexed8;
    QImage image(w, h, format);
    if (image.isNull()) return QImage();

    // The colour table follows the header (whatever size the header says it has, as Qt reads it).
    std::size_t at = info + kInfoSize;
    if (colors > 0) {
        if (at + 4u * static_cast<std::size_t>(colors) > b.size()) return QImage();
        image.setColorCount(colors);
        // Entries are stored as blue, green, red and a fourth byte that is skipped.
        for (int i = 0; i < colors; ++i, at += 4) image.setColor(i, qRgb(int(U8(b, at + 2)), int(U8(b, at + 1)), int(U8(b, at))));
    }
    // Returns the start of h rows and moves the position past them, or null if they don't fit. The
    // pixels must be taken before the mask.
    auto rows = [&](std::size_t bpl) -> const std::uint8_t* {
        if (at + bpl * static_cast<std::size_t>(h) > b.size()) return nullptr;
        const auto* start = reinterpret_cast<const std::uint8_t*>(b.data()) + at;
        at += bpl * static_cast<std::size_t>(h);
        return start;
    };
    // Rows run bottom-up.
    if (bits == 1 || bits == 8) {
        // QImage pads its lines to four bytes just as the file does, so whole lines can be copied.
        const auto bpl = static_cast<std::size_t>(image.bytesPerLine());
        const std::uint8_t* src = rows(bpl);
        if (!src) return QImage();
        for (int y = h - 1; y >= 0; --y, src += bpl) std::memcpy(image.scanLine(y), src, bpl);
    } else if (bits == 4) {
        // Ten pixels need 5 bytes, padded to 8. Each byte is split into two indexes, the high half
        // being the left pixel; an odd width uses only the high half of its last byte.
        const auto bpl = static_cast<std::size_t>((w + 7) / 8 * 4);
        const std::uint8_t* src = rows(bpl);
        if (!src) return QImage();
        for (int y = h - 1; y >= 0; --y, src += bpl) {
            std::uint8_t* p = image.scanLine(y);
            const std::uint8_t* s = src;
            for (int i = 0; i < w / 2; ++i, ++s) {
                *p++ = *s >> 4;
                *p++ = *s & 0x0f;
            }
            if (w & 1) *p = *s >> 4;
        }
    } else {
        // Five pixels of 24 bits take 15 bytes, padded to 16.
        const auto bpl = static_cast<std::size_t>((w * bits + 31) / 32 * 4);
        const std::uint8_t* src = rows(bpl);
        if (!src) return QImage();
        for (int y = h - 1; y >= 0; --y, src += bpl) {
            auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
            const std::uint8_t* s = src;
            for (int x = 0; x < w; ++x, s += bits / 8)
                p[x] = bits == 24 ? qRgb(s[2], s[1], s[0]) : qRgba(s[2], s[1], s[0], s[3]);
        }
    }
    // Pictures of 24 and 32 bits keep their own alpha (none: opaque) and ignore the mask.
    if (bits >= 24) {
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        image.setText(QStringLiteral("_q_icoOrigDepth"), QString::number(U16(b, entry + 6)));
        return image;
    }
    // The AND mask: a set bit is a transparent pixel.
    QImage mask(w, h, QImage::Format_Mono);
    if (mask.isNull()) return QImage();
    mask.setColorCount(2);
    // The mask becomes alpha by brightness: white for a clear bit is opaque, black for a set bit
    // transparent.
    mask.setColor(0, qRgba(255, 255, 255, 0xff));
    mask.setColor(1, qRgba(0, 0, 0, 0xff));
    const auto maskBpl = static_cast<std::size_t>(mask.bytesPerLine());
    const std::uint8_t* m = rows(maskBpl);
    if (!m) return QImage();
    for (int y = h - 1; y >= 0; --y, m += maskBpl) std::memcpy(mask.scanLine(y), m, maskBpl);
    image.setAlphaChannel(mask);
    image.setText(QStringLiteral("_q_icoOrigDepth"), QString::number(U16(b, entry + 6)));
    return image;
}

QImage ReadWindowIcon(const std::string& path) {
    TComprStream s(path);
    // Data that doesn't start with two zero bytes fails DecodeIcon's first checks and goes to
    // ImageFromBytes.
    QImage img = DecodeIcon(s.Bytes());
    return img.isNull() ? ImageFromBytes(s.Bytes()) : img;
}

}  // namespace eb
