/*
 * Converts Windows-1251 bytes to Unicode and back, and folds case on the bytes themselves.
 * ToUnicode is the one source of the mapping: the reverse map and the UTF-16 table are both built
 * from it on first use, so a change to kHigh reaches every direction. These tables are
 * function-local statics, built once and only read afterwards. Conversion from bytes always gives
 * a result, while conversion to bytes can refuse. The case functions replace one byte by one byte,
 * so the length of a text never changes.
 */
#include "store/text1251.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace eb {
namespace {

// Unicode of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<char32_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Total over all 256 bytes. 0xE0 gives 0x0410 + 0x20 = U+0430, and 0x98 takes element 0x18 of
// kHigh, U+FFFD.
char32_t ToUnicode(unsigned char b) {
    if (b < 0x80) return b;
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    return kHigh[b - 0x80];
}

// Holds only the bytes from 0x80 up, so callers must deal with ASCII before they look here.
const std::unordered_map<char32_t, unsigned char>& FromUnicode() {
    static const std::unordered_map<char32_t, unsigned char> table = [] {
        std::unordered_map<char32_t, unsigned char> m;
        for (int b = 0x80; b <= 0xFF; ++b) {
            char32_t u = ToUnicode(static_cast<unsigned char>(b));
            // Without this test a U+FFFD in the input would be turned into byte 0x98 instead of
            // being refused.
            if (u != 0xFFFD) m.emplace(u, static_cast<unsigned char>(b));
        }
        return m;
    }();
    return table;
}

}  // namespace

const char16_t* Cp1251Utf16Table() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        // The cast loses nothing, since no value of ToUnicode is above 0xFFFF.
        for (int b = 0; b < 256; ++b) t[b] = static_cast<char16_t>(ToUnicode(static_cast<unsigned char>(b)));
        return t;
    }();
    return table.data();
}

int Cp1251ByteOf(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    const auto& table = FromUnicode();
    const auto it = table.find(c);
    return it == table.end() ? -1 : it->second;
}

namespace {

// Upper/lower pairs outside the regular 0xC0..0xFF block (Serbian, Ukrainian, Belarusian, yo).
constexpr std::array<std::pair<unsigned char, unsigned char>, 15> kPairs = {{
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
    {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
    {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
}};

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    CaseTables() {
        // Both tables start as the identity, so digits, signs and bytes without a partner fold to
        // themselves.
        for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
        for (int c = 'a'; c <= 'z'; ++c) {
            upper[c] = static_cast<unsigned char>(c - 32);
            lower[c - 32] = static_cast<unsigned char>(c);
        }
        for (int c = 0xE0; c <= 0xFF; ++c) {
            upper[c] = static_cast<unsigned char>(c - 32);
            lower[c - 32] = static_cast<unsigned char>(c);
        }
        // The pairs lie at irregular distances (0xA8 and 0xB8, but 0xA1 and 0xA2), so no offset
        // can serve them.
        for (auto [u, l] : kPairs) {
            upper[l] = u;
            lower[u] = l;
        }
    }
};

const CaseTables& Cases() {
    static const CaseTables t;
    return t;
}

// Three bytes are enough because ToUnicode stays below 0x10000. U+0410 becomes 0xD0 0x90.
void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto& table = FromUnicode();
    std::size_t i = 0;
    while (i < utf8.size()) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        int len;
        char32_t u;
        char32_t min;
        // The lead byte fixes the length, its own data bits and the smallest value that needs this
        // length.
        if ((b & 0xE0) == 0xC0) { len = 2; u = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { len = 3; u = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { len = 4; u = b & 0x07; min = 0x10000; }
        else return std::nullopt;
        // A sequence cut off by the end of the text is refused before its continuation bytes are
        // read.
        if (i + len > utf8.size()) return std::nullopt;
        for (int k = 1; k < len; ++k) {
            unsigned char c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            u = (u << 6) | (c & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past Unicode. E0 82 A0 decodes to 0xA0,
        // which is below 0x800; without the check it would pass as a no-break space.
        if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
        auto it = table.find(u);
        if (it == table.end()) return std::nullopt;
        out += static_cast<char>(it->second);
        i += len;
    }
    return out;
}

std::string AsciiLower(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string UpperCase1251(std::string_view bytes) {
    const auto& t = Cases();
    std::string out(bytes);
    for (char& c : out) c = static_cast<char>(t.upper[static_cast<unsigned char>(c)]);
    return out;
}

std::string LowerCase1251(std::string_view bytes) {
    const auto& t = Cases();
    std::string out(bytes);
    for (char& c : out) c = static_cast<char>(t.lower[static_cast<unsigned char>(c)]);
    return out;
}

bool SameText1251(std::string_view a, std::string_view b) {
    // One byte is one character, so texts of different length can't be equal in any case.
    if (a.size() != b.size()) return false;
    const auto& t = Cases();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (t.upper[static_cast<unsigned char>(a[i])] != t.upper[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

}  // namespace eb
