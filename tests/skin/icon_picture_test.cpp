// The window icon's own reader against Qt's ICO plugin: the same image for every depth it takes.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "skin/IconPicture.h"

namespace eb {
namespace {

// Low byte first, as ICO and BMP store their numbers whatever the host's byte order: 0x0102 goes
// out as 02 01.
void Put16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
// The low half goes first, so a palette colour 0x00RRGGBB lands as the bytes B, G, R, 0 that a BMP
// colour table holds.
void Put32(std::string& s, unsigned v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// One BMP-coded icon entry: pixel rows and mask rows given bottom-up, already padded.
struct REntry {
    int w, h, bits;
    std::vector<unsigned> palette;  // 0x00RRGGBB
    std::string pixels, mask;
};

// Lays out the 6-byte header, one 16-byte directory record per entry, then the bodies in the same
// order. Two strings grow side by side because a record needs its body's size and start before the
// body is placed.
std::string Icon(const std::vector<REntry>& entries) {
    std::string dir, data;
    Put16(dir, 0), Put16(dir, 1), Put16(dir, static_cast<unsigned>(entries.size()));
    // The first body starts right behind the directory: at 22 for one entry, at 38 for two. In the
    // two-picture case the 4x4 body takes 40 + 64 + 16 = 120 bytes, so the second starts at 158.
    std::size_t offset = 6 + 16 * entries.size();
    for (const REntry& e : entries) {
        std::string body;
        // The BMP header's height counts the pixel rows and the mask rows together, hence twice
        // the height the directory gives.
        Put32(body, 40), Put32(body, static_cast<unsigned>(e.w)), Put32(body, static_cast<unsigned>(e.h * 2));
        Put16(body, 1), Put16(body, static_cast<unsigned>(e.bits));
        Put32(body, 0), Put32(body, 0), Put32(body, 0), Put32(body, 0);
        Put32(body, static_cast<unsigned>(e.palette.size())), Put32(body, 0);
        for (unsigned c : e.palette) Put32(body, c);
        body += e.pixels + e.mask;
        // Sizes and the colour count are single bytes here; a palette of 256 wraps to 0, which is
        // how the format writes 256.
        dir += char(e.w), dir += char(e.h), dir += char(e.palette.size() & 0xFF), dir += char(0);
        Put16(dir, 1), Put16(dir, static_cast<unsigned>(e.bits));
        Put32(dir, static_cast<unsigned>(body.size())), Put32(dir, static_cast<unsigned>(offset));
        offset += body.size();
        data += body;
    }
    return dir + data;
}

// Repeatable filler bytes, so a failure comes back the same on each run; the seed gives pixels and
// mask different contents.
std::string Pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 37 + static_cast<std::size_t>(seed) * 11 + (i >> 3)) & 0xFF);
    return s;
}

// Rows of `bytesPerRow` padded to four bytes, h of them, with varied contents.
std::string Rows(int bytesPerRow, int h, int seed) { return Pattern(std::size_t((bytesPerRow + 3) / 4 * 4) * std::size_t(h), seed); }

QImage ByPlugin(const std::string& bytes) {
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "ICO");
}

std::string QtWritten(const QImage& img) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // A non-fatal check, since gtest's ASSERT macros return without a value and do not compile in
    // a function that returns a string.
    EXPECT_TRUE(QImageWriter(&buf, "ICO").write(img));
    return out.toStdString();
}

TEST(WindowIcon, EveryDepthDecodesAsQtsReaderDoes) {
    // Each third diagonal is fully transparent and the rest has varied alpha, e.g. 0 at (1, 2) but
    // 6 at (2, 3).
    QImage sun(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) sun.setPixel(x, y, qRgba(x * 8, y * 8, 128, (x + y) % 3 == 0 ? 0 : (x * y) & 0xFF));
    std::vector<unsigned> palette16, palette256;
    // The three channels differ, as in 0x1F2F3F for entry 1, so channels read in the wrong order
    // would show up as other colours.
    for (unsigned i = 0; i < 16; ++i) palette16.push_back(i * 0x0F0F0Fu ^ 0x102030u);
    for (unsigned i = 0; i < 256; ++i) palette256.push_back(i * 0x010203u);
    // Goes to Rows as the seed of the 1-bit mask; the padding to four comes from Rows itself.
    const int mask7 = 4;  // 7 pixels of mask: one byte, padded to four
    // The row widths in the table are bytes before padding: 7 pixels of 24 bits are 21, which Rows
    // makes 24, and 7 pixels of 4 bits round up to 4.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"32 bits, written by Qt", QtWritten(sun)},
        {"32 bits", Icon({{5, 3, 32, {}, Rows(5 * 4, 3, 1), Rows(1, 3, 2)}})},
        {"24 bits", Icon({{7, 4, 24, {}, Rows(7 * 3, 4, 3), Rows(1, 4, 4)}})},
        {"8 bits", Icon({{6, 3, 8, palette256, Rows(6, 3, 5), Rows(1, 3, 6)}})},
        {"4 bits, odd width", Icon({{7, 5, 4, palette16, Rows(4, 5, 7), Rows(1, 5, 8)}})},
        {"1 bit", Icon({{7, 6, 1, {0x000000u, 0xFFEEDDu}, Rows(1, 6, 9), Rows(1, 6, mask7)}})},
        {"first of two", Icon({{4, 4, 32, {}, Rows(16, 4, 10), Rows(1, 4, 11)}, {8, 8, 24, {}, Rows(24, 8, 12), Rows(1, 8, 13)}})},
    };
    for (const Case& c : cases) {
        const QImage expected = ByPlugin(c.bytes);
        // Both pictures must exist before they are compared, or two failed reads would pass as
        // equal.
        ASSERT_FALSE(expected.isNull()) << c.name;
        const QImage got = DecodeIcon(c.bytes);
        ASSERT_FALSE(got.isNull()) << c.name;
        EXPECT_EQ(got.format(), expected.format()) << c.name;
        EXPECT_EQ(got, expected) << c.name;
    }
}

TEST(WindowIcon, APngInsideIsThePngsPicture) {
    QImage img(9, 7, QImage::Format_ARGB32);
    img.fill(qRgba(10, 200, 30, 140));
    // One odd pixel away from the centre lines, so a flipped or mirrored picture cannot match.
    img.setPixel(3, 2, qRgba(250, 0, 0, 255));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "PNG"));
    std::string bytes;
    Put16(bytes, 0), Put16(bytes, 1), Put16(bytes, 1);
    bytes += char(9), bytes += char(7), bytes += char(0), bytes += char(0);
    // The picture starts at 22, behind the 6-byte header and the single 16-byte record.
    Put16(bytes, 1), Put16(bytes, 32), Put32(bytes, static_cast<unsigned>(png.size())), Put32(bytes, 22);
    bytes += png.toStdString();
    const QImage got = DecodeIcon(bytes);
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(got, ByPlugin(bytes));
    EXPECT_EQ(got.pixel(3, 2), qRgba(250, 0, 0, 255));
}

TEST(WindowIcon, WhatItDoesNotTakeIsLeftToTheGeneralReader) {
    const std::string good = Icon({{5, 3, 32, {}, Rows(20, 3, 1), Rows(1, 3, 2)}});
    const std::string mono = Icon({{7, 6, 1, {0x000000u, 0xFFEEDDu}, Rows(1, 6, 9), Rows(1, 6, 4)}});
    const std::string sixteen = Icon({{4, 2, 16, {}, Rows(8, 2, 1), Rows(1, 2, 2)}});
    // The first cut takes the 12 mask bytes and 3 bytes of pixels; the last check of this test
    // cuts 3 bytes of mask alone and must still decode.
    const std::string cases[] = {
        std::string(),
        std::string("BM") + std::string(60, '\0'),  // a BMP
        good.substr(0, good.size() - 12 - 3),        // the pixels cut short
        mono.substr(0, mono.size() - 3),             // the mask cut short
        good.substr(0, 30),                          // the header cut short
        sixteen,                                     // 16 bits
    };
    // The sizes differ from case to case (0, 62, 119, 115, 30, 86), so the size printed tells
    // which one failed.
    for (const std::string& c : cases) EXPECT_TRUE(DecodeIcon(c).isNull()) << c.size();
    EXPECT_TRUE(ByPlugin(mono.substr(0, mono.size() - 3)).isNull());  // Qt shows nothing for it either
    EXPECT_FALSE(DecodeIcon(good.substr(0, good.size() - 3)).isNull());  // 32 bits need no mask
}

}  // namespace
}  // namespace eb
