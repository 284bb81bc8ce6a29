#include "platform/qtext.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace eb {
namespace {

// Our table against Qt's own converter for the code page, byte by byte and back.
TEST(QTextTest, EveryByteConvertsAsQtsConverterDoesAndBack) {
    QStringDecoder qt("windows-1251");
    ASSERT_TRUE(qt.isValid());
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const QString ours = FromCp1251(one);
        ASSERT_EQ(ours.size(), 1) << b;
        if (b == 0x98) {  // unassigned in the code page
            EXPECT_EQ(ours, QString(QChar(0xFFFD)));
            continue;
        }
        EXPECT_EQ(ours, qt(QByteArray(one.data(), 1))) << "byte " << b;
        EXPECT_EQ(ToCp1251(ours), one) << "byte " << b;
    }
}

TEST(QTextTest, TextWithoutAFormBecomesQuestionMarks) {
    const struct {
        QString text;
        std::string bytes;
    } cases[] = {
        {QStringLiteral("Солнце и Луна"), "\xD1\xEE\xEB\xED\xF6\xE5 \xE8 \xCB\xF3\xED\xE0"},
        {QStringLiteral("ёЁ№€"), "\xB8\xA8\xB9\x88"},
        {QStringLiteral("日本"), "??"},
        {QString::fromUcs4(U"a\U0001F600b"), "a?b"},        // one mark for a pair of surrogates
        {QString(QChar(0xD800)) + QStringLiteral("x"), "?x"},  // a lone surrogate
        {QString(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToCp1251(c.text), c.bytes) << c.text.toStdString();
        if (c.bytes.find('?') == std::string::npos) {
            EXPECT_EQ(FromCp1251(c.bytes), c.text);
        }
    }
}

}  // namespace
}  // namespace eb
