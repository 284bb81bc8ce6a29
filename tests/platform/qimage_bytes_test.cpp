#include "platform/qimage_bytes.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "support/fixture_book.h"

namespace eb {
namespace {

// A picture with a different colour in every pixel, written by Qt's own BMP writer.
QImage Pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256));
    return img;
}

std::string Encode(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, format));
    return bytes.toStdString();
}

// The fast path must show exactly what Qt's reader shows, for every row width padding.
TEST(SkinBmp, TwentyFourBitPicturesDecodeToTheSamePixelsAsQtsReader) {
    for (const QSize& size : {QSize(1, 1), QSize(2, 3), QSize(3, 2), QSize(5, 7), QSize(64, 9)}) {
        const std::string bmp = Encode(Pattern(size.width(), size.height()), "BMP");
        const QImage fast = DecodeBmp24(bmp);
        ASSERT_FALSE(fast.isNull()) << size.width() << "x" << size.height();
        EXPECT_EQ(fast.format(), QImage::Format_RGB888);
        EXPECT_EQ(fast, ImageFromBytes(bmp).convertToFormat(QImage::Format_RGB888)) << size.width() << "x" << size.height();
        // The 32-bit buffer windows paint from carries the same colours.
        const QImage wide = DecodeBmp24(bmp, QImage::Format_RGB32);
        EXPECT_EQ(wide.format(), QImage::Format_RGB32);
        EXPECT_EQ(wide, ImageFromBytes(bmp).convertToFormat(QImage::Format_RGB32)) << size.width() << "x" << size.height();
    }
    // Only those two buffers are made here.
    EXPECT_TRUE(DecodeBmp24(Encode(Pattern(2, 2), "BMP"), QImage::Format_ARGB32).isNull());
}

TEST(SkinBmp, TopDownRowsAreReadInTheirOrder) {
    std::string bmp = Encode(Pattern(4, 3), "BMP");
    const QImage bottomUp = DecodeBmp24(bmp);
    // The same rows stored top first, as a negative height says.
    std::string topDown = bmp;
    const std::size_t off = static_cast<unsigned char>(bmp[10]) | static_cast<unsigned char>(bmp[11]) << 8;
    const std::size_t stride = 12;
    for (int y = 0; y < 3; ++y) topDown.replace(off + y * stride, stride, bmp.substr(off + (2 - y) * stride, stride));
    const std::int32_t h = -3;
    topDown.replace(22, 4, std::string(reinterpret_cast<const char*>(&h), 4));
    EXPECT_EQ(DecodeBmp24(topDown), bottomUp);
    EXPECT_EQ(DecodeBmp24(topDown, QImage::Format_RGB32), DecodeBmp24(bmp, QImage::Format_RGB32));
}

// Decoded in the file's own buffer: the picture's rows are where the file's bytes were (no
// second copy), with the same pixels, rows stored either way.
TEST(SkinBmp, PicturesTakenOverAreDecodedInTheirOwnBuffer) {
    for (const QSize& size : {QSize(1, 1), QSize(2, 3), QSize(3, 2), QSize(5, 7), QSize(64, 9), QSize(7, 1)}) {
        const std::string bmp = Encode(Pattern(size.width(), size.height()), "BMP");
        const QImage expected = ImageFromBytes(bmp).convertToFormat(QImage::Format_RGB888);
        std::string topDown = bmp;
        const std::size_t off = static_cast<unsigned char>(bmp[10]) | static_cast<unsigned char>(bmp[11]) << 8;
        const std::size_t stride = (static_cast<std::size_t>(size.width()) * 3 + 3) & ~std::size_t{3};
        for (int y = 0; y < size.height(); ++y)
            topDown.replace(off + y * stride, stride, bmp.substr(off + (size.height() - 1 - y) * stride, stride));
        const std::int32_t h = -size.height();
        topDown.replace(22, 4, std::string(reinterpret_cast<const char*>(&h), 4));
        for (std::string bytes : {bmp, topDown}) {
            const auto* buffer = reinterpret_cast<const uchar*>(bytes.data());
            const QImage img = DecodeBmp24(std::move(bytes));
            ASSERT_FALSE(img.isNull()) << size.width() << "x" << size.height();
            EXPECT_EQ(img.format(), QImage::Format_RGB888);
            EXPECT_EQ(img.constBits(), buffer);
            EXPECT_EQ(img, expected) << size.width() << "x" << size.height();
        }
    }
}

// The picture owns the buffer: copies share it until one is drawn on, and it outlives the
// bytes' first owner (the sanitizers see any use after its release).
TEST(SkinBmp, PicturesInTheirOwnBufferDetachWhenDrawnOn) {
    const std::string bmp = Encode(Pattern(5, 4), "BMP");
    QImage copy;
    {
        QImage img = DecodeBmp24(std::string(bmp));
        copy = img;
        img.fill(Qt::black);
        EXPECT_NE(img, copy);
    }
    EXPECT_EQ(copy, ImageFromBytes(bmp).convertToFormat(QImage::Format_RGB888));
    QImage drawn = copy;
    drawn.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_EQ(drawn.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(copy, ImageFromBytes(bmp).convertToFormat(QImage::Format_RGB888));
}

TEST(SkinBmp, OtherPicturesAreLeftToQtsReader) {
    const std::string bmp = Encode(Pattern(6, 4), "BMP");
    QImage indexed = Pattern(6, 4).convertToFormat(QImage::Format_Indexed8);
    std::string cut = bmp.substr(0, bmp.size() - 5);
    std::string rle = bmp;
    rle[30] = 1;
    for (const std::string& other : {std::string(), std::string("BM"), Encode(Pattern(6, 4), "PNG"),
                                     Encode(indexed, "BMP"), cut, rle})
    {
        EXPECT_TRUE(DecodeBmp24(other).isNull());
        // Taken over, they stay with their owner as they were, for the general reader.
        std::string bytes = other;
        EXPECT_TRUE(DecodeBmp24(std::move(bytes)).isNull());
        EXPECT_EQ(bytes, other);
    }
}

// A skin picture read from a file: the pixels Qt's reader gives, in the skin's pixel format
// for the BMPs of 24 bits, as Qt reads them for the others.
TEST(SkinBmp, SkinPicturesFromFilesShowWhatQtsReaderShows) {
    testsupport::TempDir dir;
    const QImage pattern = Pattern(6, 5);
    for (const char* format : {"BMP", "PNG"}) {
        const std::string bytes = Encode(pattern, format);
        const auto file = dir.Path() / (std::string("skin.") + format);
        testsupport::WriteNativeFile(file, bytes);
        const QImage img = ReadSkinPicture(file.string());
        ASSERT_FALSE(img.isNull()) << format;
        EXPECT_EQ(img.convertToFormat(QImage::Format_RGB888), ImageFromBytes(bytes).convertToFormat(QImage::Format_RGB888)) << format;
        if (std::string_view(format) == "BMP") {
            EXPECT_EQ(img.format(), QImage::Format_RGB888);
        }
    }
}

}  // namespace
}  // namespace eb
