#include "store/text1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// glibc's converter is the reference for the code page.
std::string IconvTo8(const std::string& in, const char* from) {
    iconv_t cd = iconv_open("UTF-8", from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(in.size() * 4 + 4, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    size_t rc = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return "<error>";
    out.resize(out.size() - ol);
    return out;
}

TEST(Text1251, EveryByteDecodesLikeTheSystemConverter) {
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        if (b == 0x98) {
            EXPECT_EQ(eb::Cp1251ToUtf8(one), "\xEF\xBF\xBD");  // unassigned
            continue;
        }
        EXPECT_EQ(eb::Cp1251ToUtf8(one), IconvTo8(one, "CP1251")) << "byte " << b;
    }
}

TEST(Text1251, EveryAssignedByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) continue;
        std::string one(1, static_cast<char>(b));
        auto back = eb::Utf8ToCp1251(eb::Cp1251ToUtf8(one));
        ASSERT_TRUE(back.has_value()) << "byte " << b;
        EXPECT_EQ(*back, one) << "byte " << b;
    }
}

TEST(Text1251, Utf8WithoutAWindows1251FormIsRefused) {
    struct Case {
        const char* utf8;
        bool ok;
        const char* bytes;
    } cases[] = {
        {"plain", true, "plain"},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true, "\xCF\xF0\xE8\xE2\xE5\xF2"},  // Привет
        {"\xE2\x84\x96\xC2\xAB\xC2\xBB", true, "\xB9\xAB\xBB"},                                 // №«»
        {"\xC3\xA9", false, ""},                  // é: Latin, not in the code page
        {"\xE4\xB8\xAD", false, ""},              // a CJK ideograph
        {"\xF0\x9F\x98\x80", false, ""},          // an emoji
        {"\xEF\xBF\xBD", false, ""},              // the replacement character itself
        {"\xC0\xAF", false, ""},                  // overlong "/"
        {"\xED\xA0\x80", false, ""},              // a surrogate
        {"\xD0", false, ""},                      // cut short
        {"\x80", false, ""},                      // stray continuation byte
        {"\xFF", false, ""},                      // never valid
    };
    for (const auto& c : cases) {
        auto r = eb::Utf8ToCp1251(c.utf8);
        ASSERT_EQ(r.has_value(), c.ok) << c.utf8;
        if (c.ok) {
            EXPECT_EQ(*r, c.bytes);
        }
    }
}

TEST(Text1251, CaseFoldingCoversCyrillicBeyondTheMainBlock) {
    struct Case {
        const char* lower;
        const char* upper;
    } cases[] = {
        {"abc xyz", "ABC XYZ"},
        {"\xE0\xFF", "\xC0\xDF"},  // а я
        {"\xB8", "\xA8"},          // ё
        {"\xB3\xBF\xBA\xB4", "\xB2\xAF\xAA\xA5"},  // і ї є ґ
        {"\x90\x83\x9A\x9C\x9D\x9E\x9F\xA2\xBC\xBE", "\x80\x81\x8A\x8C\x8D\x8E\x8F\xA1\xA3\xBD"},
        {"1;=\xAB\xB9", "1;=\xAB\xB9"},  // digits and signs stay
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eb::UpperCase1251(c.lower), c.upper);
        EXPECT_EQ(eb::LowerCase1251(c.upper), c.lower);
        EXPECT_TRUE(eb::SameText1251(c.lower, c.upper));
    }
    EXPECT_FALSE(eb::SameText1251("\xE0", "\xE1"));
    EXPECT_FALSE(eb::SameText1251("ab", "abc"));
    // µ (0xB5) has no capital in the code page and must not be mapped onto a letter.
    EXPECT_EQ(eb::UpperCase1251("\xB5"), "\xB5");
}

TEST(Text1251, AsciiLowerLeavesCyrillicAlone) {
    EXPECT_EQ(eb::AsciiLower("Title=\xCA\xCD\xC8\xC3\xC0 Ab"), "title=\xCA\xCD\xC8\xC3\xC0 ab");
}

}  // namespace
