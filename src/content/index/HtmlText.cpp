/*
 * Turns the raw bytes of an HTML page into plain UTF-8 text, and such text into lower-case
 * Windows-1251 index words. DeclaredCharset looks for the page's encoding in the undecoded bytes;
 * ExtractPageText picks a decoder by it, brings the page to UTF-32 and then walks it once,
 * dropping markup, resolving character references and parting the title from the body. IndexWords
 * cuts UTF-8 text into words and compounds. Some scanning helpers are templates because they run
 * on bytes before decoding and on code points after it. The charset and entity tables are built on
 * first use and only read afterwards.
 */
#include "content/index/HtmlText.h"

#include <array>
#include <cstdint>
#include <unordered_map>

#include "content/index/TagScan.h"
#include "store/text1251.h"

namespace eb::index {

namespace {

// Stands for whatever cannot be decoded. isLetter rejects it and reverse1251 leaves it out, so a
// damaged byte ends a word instead of entering the index.
constexpr char32_t kReplacement = 0xFFFD;

// ---- code points <-> UTF-8 ----

void appendUtf8(std::string& out, char32_t c) {
    // Expects a real code point, at most 0x10FFFF and no surrogate, and does not check it:
    // fromUtf8, the charset tables and characterReference deliver nothing else.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For example U+0441 gives 0xC0 | 0x11 = 0xD1, then 0x80 | 0x01 = 0x81.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    // One byte per code point is only the lower bound; Cyrillic letters take two, so the string
    // may still grow.
    out.reserve(text.size());
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

// Invalid sequences become U+FFFD, one per offending byte.
std::u32string fromUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        // extra counts the continuation bytes to come, c starts with the payload bits of the lead
        // byte, and min is the smallest value that needs a sequence of this length.
        int extra = 0;
        char32_t c = 0, min = 0;
        if (b < 0x80) {
            out += b;
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            // Neither a stray continuation byte (0x80-0xBF) nor a byte from 0xF8 up can start a
            // sequence.
            out += kReplacement;
            ++i;
            continue;
        }
        // i + extra is the index of the last byte needed. When the text ends before it, only the
        // lead byte is replaced; the bytes after it are judged on their own in the next rounds.
        if (i + extra >= s.size()) {
            out += kReplacement;
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (t & 0x3F);
        }
        // Rejects a broken sequence, an overlong form, a value beyond Unicode and a surrogate. The
        // overlong C0 AF decodes to 0x2F, below min 0x80, so C0 becomes U+FFFD here and AF another
        // one in the next round. Stepping one byte instead of extra + 1 keeps a good character
        // that follows a bad lead byte.
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += kReplacement;
            ++i;
            continue;
        }
        out += c;
        i += extra + 1;
    }
    return out;
}

// ---- single-byte charsets ----

using HighHalf = std::array<char32_t, 128>;

// Derived from Cp1251ToUtf8 one byte at a time, so both conversions agree. A byte that does not
// come back as exactly one code point is marked kReplacement, which reverse1251 relies on to skip
// it.
const HighHalf& cp1251Table() {
    static const HighHalf table = [] {
        HighHalf t{};
        for (int b = 0x80; b < 0x100; ++b) {
            std::u32string c = fromUtf8(Cp1251ToUtf8(std::string(1, static_cast<char>(b))));
            t[b - 0x80] = c.size() == 1 ? c[0] : kReplacement;
        }
        return t;
    }();
    return table;
}

const HighHalf& koi8rTable() {
    static const HighHalf table = [] {
        HighHalf t{};
        t.fill(0x2500);  // box drawing and blocks: never part of a word
        static constexpr char32_t letters[64] = {
            0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433, 0x0445, 0x0438, 0x0439,
            0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443,
            0x0436, 0x0432, 0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A, 0x042E,
            0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413, 0x0425, 0x0418, 0x0419, 0x041A,
            0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416,
            0x0412, 0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A};
        // The letters fill bytes 0xC0-0xFF, which are indexes 0x40-0x7F of the upper half: byte
        // 0xC1 is index 0x41 and takes letters[1], U+0430. The lines below replace the filler for
        // the few other bytes that need a character of their own, so they have to come after the
        // fill.
        for (int i = 0; i < 64; ++i) t[0x40 + i] = letters[i];
        t[0x9A - 0x80] = 0x00A0;
        t[0x9C - 0x80] = 0x00B0;
        t[0x9D - 0x80] = 0x00B2;
        t[0x9E - 0x80] = 0x00B7;
        t[0x9F - 0x80] = 0x00F7;
        t[0xA3 - 0x80] = 0x0451;
        t[0xB3 - 0x80] = 0x0401;
        t[0xBF - 0x80] = 0x00A9;
        return t;
    }();
    return table;
}

const HighHalf& cp866Table() {
    static const HighHalf table = [] {
        HighHalf t{};
        // The filler stays for bytes 0xB0-0xDF, which none of the loops below sets. isLetter
        // rejects it, so frames drawn with these bytes separate words.
        t.fill(0x2500);
        for (int i = 0; i < 48; ++i) t[i] = 0x0410 + i;          // 0x80-0xAF: А-я up to п
        for (int i = 0; i < 16; ++i) t[0x60 + i] = 0x0440 + i;   // 0xE0-0xEF: р-я
        static constexpr char32_t tail[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457,
                                              0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
                                              0x2116, 0x00A4, 0x25A0, 0x00A0};
        for (int i = 0; i < 16; ++i) t[0x70 + i] = tail[i];
        return t;
    }();
    return table;
}

const HighHalf& iso88595Table() {
    static const HighHalf table = [] {
        HighHalf t{};
        for (int i = 0; i < 32; ++i) t[i] = 0x80 + i;
        // Cyrillic lies at a fixed distance from the byte value: 0xD0 gives 0x0401 + 0x2F =
        // 0x0430. Bytes 0xA0, 0xAD, 0xF0 and 0xFD do not fit that run and are overwritten below,
        // so those lines must stay after the loop.
        for (int b = 0xA0; b < 0x100; ++b) t[b - 0x80] = 0x0401 + (b - 0xA1);
        t[0xA0 - 0x80] = 0x00A0;
        t[0xAD - 0x80] = 0x00AD;
        t[0xF0 - 0x80] = 0x2116;
        t[0xFD - 0x80] = 0x00A7;
        return t;
    }();
    return table;
}

const HighHalf& cp1252Table() {
    static const HighHalf table = [] {
        HighHalf t{};
        // Bytes 0x80-0x9F; the five positions without a character hold U+FFFD. characterReference
        // also reads this part for numeric references in that range.
        static constexpr char32_t c1[32] = {
            0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
        for (int i = 0; i < 32; ++i) t[i] = c1[i];
        // From 0xA0 up the byte value and the code point are the same.
        for (int i = 32; i < 128; ++i) t[i] = 0x80 + i;
        return t;
    }();
    return table;
}

std::u32string decodeSingleByte(std::string_view s, const HighHalf& table) {
    std::u32string out;
    out.reserve(s.size());
    for (char ch : s) {
        unsigned char b = static_cast<unsigned char>(ch);
        // Going through unsigned char matters: where char is signed, a byte from 0x80 up would be
        // negative and index outside the table.
        out += b < 0x80 ? char32_t(b) : table[b - 0x80];
    }
    return out;
}

// Charset names compared without case, "-", "_" and blanks.
std::string charsetKey(std::string_view name) {
    // Brings spellings together: "Windows-1251" gives "windows1251" and "ISO_8859-5" gives
    // "iso88595". The names compared in singleByteCharset and isUtf8Key must be written in this
    // reduced form.
    std::string k;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        k += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    }
    return k;
}

// Expects a key from charsetKey. The returned table is a static one, so the pointer stays valid;
// nullptr means the name is not known here, which includes the UTF-8 names, so isUtf8Key has to be
// asked first.
const HighHalf* singleByteCharset(const std::string& key) {
    if (key == "windows1251" || key == "cp1251" || key == "xcp1251" || key == "win1251") return &cp1251Table();
    if (key == "koi8r" || key == "koi8u" || key == "koi8") return &koi8rTable();
    if (key == "ibm866" || key == "cp866" || key == "866" || key == "dos866") return &cp866Table();
    if (key == "iso88595" || key == "cyrillic" || key == "isoir144") return &iso88595Table();
    // Latin-1 and ASCII pages share the Windows-1252 table: it agrees with them on their printable
    // characters and also gives meaning to quotes and dashes in 0x80-0x9F.
    if (key == "iso88591" || key == "latin1" || key == "windows1252" || key == "cp1252" || key == "usascii" ||
        key == "ascii" || key == "l1")
        return &cp1252Table();
    return nullptr;
}

bool isUtf8Key(const std::string& key) { return key == "utf8" || key == "unicode11utf8"; }

// ---- tag scanning (on ASCII; every charset read here is ASCII-compatible) ----

using tagscan::asciiLower;
using tagscan::isSpace;
using tagscan::startsWithAt;
using tagscan::tagEnd;

template <typename C>
bool isAsciiAlpha(C c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}


// Takes i at the "<" of "<!--" and returns the position just past "-->". The search starts after
// the four opening characters, so the dashes of the opening cannot also serve as the close. An
// unterminated comment runs to the end of the text.
template <typename S>
std::size_t commentEnd(const S& s, std::size_t i) {
    for (std::size_t k = i + 4; k + 3 <= s.size(); ++k)
        if (s[k] == '-' && s[k + 1] == '-' && s[k + 2] == '>') return k + 3;
    return s.size();
}

// Takes i at "<" and yields the name in lower case, so callers can compare it directly; closing
// tells "</b>" from "<b>". Digits count, which keeps "h1" whole. "<!doctype" and "<?xml" give an
// empty name, since "!" and "?" are not name characters.
template <typename S>
std::string tagName(const S& s, std::size_t i, std::size_t end, bool& closing) {
    std::size_t k = i + 1;
    closing = k < end && s[k] == '/';
    if (closing) ++k;
    std::string name;
    while (k < end && (isAsciiAlpha(s[k]) || (s[k] >= '0' && s[k] <= '9'))) name += char(asciiLower(s[k++]));
    return name;
}

// Value of attribute `attr` inside the tag text [i, end), lower-cased ASCII; empty when absent.
std::string attributeValue(std::string_view s, std::size_t i, std::size_t end, std::string_view attr) {
    std::size_t k = i + 1;
    while (k < end && !isSpace(s[k]) && s[k] != '>') ++k;  // past the name
    while (k < end) {
        while (k < end && (isSpace(s[k]) || s[k] == '/')) ++k;
        std::size_t nb = k;
        while (k < end && !isSpace(s[k]) && s[k] != '=' && s[k] != '>' && s[k] != '/') ++k;
        std::string name;
        // Lower-cased while it is collected, so attr has to be passed in lower case to match.
        for (std::size_t n = nb; n < k; ++n) name += asciiLower(s[n]);
        while (k < end && isSpace(s[k])) ++k;
        std::string value;
        if (k < end && s[k] == '=') {
            ++k;
            while (k < end && isSpace(s[k])) ++k;
            if (k < end && (s[k] == '"' || s[k] == '\'')) {
                // A quoted value runs to the same kind of quote, so it may hold blanks, ">" and
                // the other quote; without its closing quote it stops at the end of the tag.
                char q = s[k++];
                while (k < end && s[k] != q) value += s[k++];
                if (k < end) ++k;
            } else {
                while (k < end && !isSpace(s[k]) && s[k] != '>') value += s[k++];
            }
        }
        // The first attribute of that name decides. One without a value returns the same empty
        // string as a missing one.
        if (name == attr) {
            for (char& c : value) c = asciiLower(c);
            return value;
        }
        if (k == nb) ++k;  // never stall on a stray byte
    }
    return {};
}

// Picks the charset out of a content value: "text/html; charset=windows-1251" gives
// "windows-1251". The search is for lower case, which attributeValue already provides. Without
// "charset" followed by "=" the result is empty.
std::string charsetFromContent(const std::string& content) {
    std::size_t p = content.find("charset");
    if (p == std::string::npos) return {};
    p += 7;
    while (p < content.size() && isSpace(content[p])) ++p;
    if (p >= content.size() || content[p] != '=') return {};
    ++p;
    while (p < content.size() && (isSpace(content[p]) || content[p] == '"' || content[p] == '\'')) ++p;
    std::string v;
    while (p < content.size() && !isSpace(content[p]) && content[p] != ';' && content[p] != '"' && content[p] != '\'')
        v += content[p++];
    return v;
}

// ---- character references ----

const std::unordered_map<std::string, char32_t>& namedEntities() {
    // Keys stand without "&" and ";" and are case-sensitive, since names such as "prime" and
    // "Prime" differ in meaning.
    static const std::unordered_map<std::string, char32_t> table = {
        {"amp", '&'},       {"lt", '<'},         {"gt", '>'},         {"quot", '"'},       {"apos", '\''},
        {"nbsp", 0xA0},     {"shy", 0xAD},       {"copy", 0xA9},      {"reg", 0xAE},       {"trade", 0x2122},
        {"laquo", 0xAB},    {"raquo", 0xBB},     {"lsaquo", 0x2039},  {"rsaquo", 0x203A},  {"mdash", 0x2014},
        {"ndash", 0x2013},  {"minus", 0x2212},   {"hellip", 0x2026},  {"bull", 0x2022},    {"middot", 0xB7},
        {"deg", 0xB0},      {"plusmn", 0xB1},    {"times", 0xD7},     {"divide", 0xF7},    {"sect", 0xA7},
        {"para", 0xB6},     {"micro", 0xB5},     {"lsquo", 0x2018},   {"rsquo", 0x2019},   {"sbquo", 0x201A},
        {"ldquo", 0x201C},  {"rdquo", 0x201D},   {"bdquo", 0x201E},   {"euro", 0x20AC},    {"cent", 0xA2},
        {"pound", 0xA3},    {"yen", 0xA5},       {"curren", 0xA4},    {"brvbar", 0xA6},    {"not", 0xAC},
        {"sup1", 0xB9},     {"sup2", 0xB2},      {"sup3", 0xB3},      {"frac12", 0xBD},    {"frac14", 0xBC},
        {"frac34", 0xBE},   {"iexcl", 0xA1},     {"iquest", 0xBF},    {"ensp", 0x2002},    {"emsp", 0x2003},
        {"thinsp", 0x2009}, {"zwsp", 0x200B},    {"zwnj", 0x200C},    {"zwj", 0x200D},     {"prime", 0x2032},
        {"Prime", 0x2033},  {"numero", 0x2116},  {"dagger", 0x2020},  {"Dagger", 0x2021},  {"permil", 0x2030},
        {"larr", 0x2190},   {"rarr", 0x2192},    {"uarr", 0x2191},    {"darr", 0x2193},    {"asymp", 0x2248},
        {"ne", 0x2260},     {"le", 0x2264},      {"ge", 0x2265},      {"infin", 0x221E},   {"acute", 0xB4},
        {"uml", 0xA8},      {"ordf", 0xAA},      {"ordm", 0xBA},      {"macr", 0xAF},      {"cedil", 0xB8},
        {"Agrave", 0xC0},   {"Aacute", 0xC1},    {"Auml", 0xC4},      {"Ccedil", 0xC7},    {"Egrave", 0xC8},
        {"Eacute", 0xC9},   {"Ouml", 0xD6},      {"Uuml", 0xDC},      {"szlig", 0xDF},     {"agrave", 0xE0},
        {"aacute", 0xE1},   {"acirc", 0xE2},     {"auml", 0xE4},      {"ccedil", 0xE7},    {"egrave", 0xE8},
        {"eacute", 0xE9},   {"ecirc", 0xEA},     {"iacute", 0xED},    {"ntilde", 0xF1},    {"oacute", 0xF3},
        {"ouml", 0xF6},     {"uacute", 0xFA},    {"uuml", 0xFC},
    };
    return table;
}

// Resolves the reference that starts at i ('&'); returns false to take the '&' literally.
bool characterReference(const std::u32string& s, std::size_t i, char32_t& value, std::size_t& next) {
    std::size_t k = i + 1;
    if (k < s.size() && s[k] == '#') {
        ++k;
        bool hex = k < s.size() && (s[k] == 'x' || s[k] == 'X');
        if (hex) ++k;
        std::size_t digits = k;
        std::uint32_t v = 0;
        bool overflow = false;
        while (k < s.size()) {
            char32_t c = s[k];
            int d = -1;
            if (c >= '0' && c <= '9') d = int(c - '0');
            else if (hex && c >= 'a' && c <= 'f') d = int(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F') d = int(c - 'A' + 10);
            if (d < 0) break;
            // Once v has passed 0x10FFFF it no longer grows, so it cannot wrap around to a valid
            // value: the largest it can reach is 0x10FFFF * 16 + 15, which fits 32 bits. The
            // remaining digits are still consumed, so they do not show up as text.
            if (v > 0x10FFFF) overflow = true;
            else v = v * (hex ? 16 : 10) + std::uint32_t(d);
            ++k;
        }
        // "&#" or "&#x" without a digit is no reference and stays as text.
        if (k == digits) return false;
        if (k < s.size() && s[k] == ';') ++k;
        // Zero, surrogates and values beyond Unicode become U+FFFD, which keeps appendUtf8's input
        // valid. The range 0x80-0x9F goes through the Windows-1252 table instead: "&#151;" reads
        // entry 23 and gives U+2014, a dash.
        if (overflow || v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) value = kReplacement;
        else if (v >= 0x80 && v < 0xA0) value = cp1252Table()[v - 0x80];  // as browsers read them
        else value = v;
        next = k;
        return true;
    }
    std::string name;
    // Collects at most ten ASCII letters and digits. That is enough for every name in the table,
    // the longest of which has six, and it bounds the prefix search below.
    while (k < s.size() && k - i <= 10 && s[k] < 0x80 &&
           (isAsciiAlpha(s[k]) || (s[k] >= '0' && s[k] <= '9')))
        name += char(s[k++]);
    if (k < s.size() && s[k] == ';') {
        auto it = namedEntities().find(name);
        if (it != namedEntities().end()) {
            value = it->second;
            next = k + 1;
            return true;
        }
    }
    // Without ";" browsers take the longest known name at the start ("&ampb" is "&b").
    for (std::size_t len = name.size(); len > 0; --len) {
        auto it = namedEntities().find(name.substr(0, len));
        if (it == namedEntities().end()) continue;
        value = it->second;
        next = i + 1 + len;
        return true;
    }
    return false;
}

// Tags that run inside a line of text: a word may go on across them ("<b>С</b>олнце").
bool isInlineTag(const std::string& name) {
    // Names are in lower case, as tagName returns them. A tag not listed, such as "br", "td" or an
    // unknown one, makes ExtractPageText put a blank in its place, so the words on either side
    // stay apart.
    static const char* const names[] = {"a",    "abbr",   "acronym", "b",    "bdi", "bdo",  "big", "cite",
                                        "code", "dfn",    "em",      "font", "i",   "kbd",  "mark", "nobr",
                                        "q",    "s",      "samp",    "small", "span", "strike", "strong",
                                        "sub",  "sup",    "tt",      "u",    "var", "wbr"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Decides what a word is made of: ASCII letters and digits, the Latin letters of U+00C0-U+024F
// without the multiplication and division signs, and the Cyrillic block. Everything else ends a
// word unless IndexWords treats it as invisible or as a hyphen.
bool isLetter(char32_t c) {
    if (c < 0x80) return isAsciiAlpha(c) || (c >= '0' && c <= '9');
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
    return c >= 0x400 && c <= 0x4FF;
}

// Inside a word these vanish: stress marks, soft hyphens, zero-width joiners.
bool isInvisibleInWord(char32_t c) { return c == 0x301 || c == 0x300 || c == 0xAD || c == 0x200C || c == 0x200D; }

// The plain hyphen, the Unicode hyphen and the non-breaking one. Dashes are absent on purpose of
// the word rules: they separate words instead of joining a compound.
bool isHyphen(char32_t c) { return c == '-' || c == 0x2010 || c == 0x2011; }

std::u32string collapseBlanks(std::u32string_view text) {
    std::u32string out;
    bool blank = false;
    for (char32_t c : text) {
        bool sp = c <= 32 || c == 0xA0 || c == 0x2002 || c == 0x2003 || c == 0x2009;
        if (sp) {
            // A run of blanks is only remembered here and written when another character follows.
            // Leading blanks are dropped because out is still empty, trailing ones because nothing
            // follows them: "  A \n B " gives "A B".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// The inverse of cp1251Table's upper half. Bytes without a character are left out, so U+FFFD has
// no Windows-1251 form and counts as unconvertible in to1251.
const std::unordered_map<char32_t, char>& reverse1251() {
    static const std::unordered_map<char32_t, char> table = [] {
        std::unordered_map<char32_t, char> t;
        const HighHalf& h = cp1251Table();
        for (int i = 0; i < 128; ++i)
            if (h[i] != kReplacement) t.emplace(h[i], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}

// nullopt-free form: false when a character has no Windows-1251 form.
bool to1251(std::u32string_view text, std::string& out, char replacement, bool lossy) {
    // Cleared first so that callers can reuse one buffer. After a false return it holds only the
    // part converted so far and must not be used.
    out.clear();
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        auto it = reverse1251().find(c);
        if (it != reverse1251().end()) {
            out += it->second;
        } else if (lossy) {
            out += replacement;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns the first charset the page names, or an empty string. A UTF-8 byte order mark wins over
// any meta tag. Comments and the contents of script and style are stepped over, so a meta tag
// quoted there does not count.
std::string DeclaredCharset(std::string_view html) {
    if (html.size() >= 3 && static_cast<unsigned char>(html[0]) == 0xEF && static_cast<unsigned char>(html[1]) == 0xBB &&
        static_cast<unsigned char>(html[2]) == 0xBF)
        return "utf-8";
    std::size_t i = 0;
    while (i < html.size()) {
        // Only "<" followed by a letter, "/" or "!" can open markup. The size test comes first
        // because html[i + 1] is read after it.
        if (html[i] != '<' || i + 1 == html.size() || !(isAsciiAlpha(html[i + 1]) || html[i + 1] == '/' || html[i + 1] == '!')) {
            ++i;
            continue;
        }
        if (startsWithAt(html, i, "<!--")) {
            i = commentEnd(html, i);
            continue;
        }
        std::size_t end = tagEnd(html, i);
        bool closing = false;
        std::string name = tagName(html, i, end, closing);
        if (!closing && name == "meta") {
            std::string cs = attributeValue(html, i, end, "charset");
            // The short form, charset="...", is tried before the older one inside content. A meta
            // tag with neither does not end the search.
            if (cs.empty()) cs = charsetFromContent(attributeValue(html, i, end, "content"));
            if (!cs.empty()) return cs;
        } else if (!closing && (name == "script" || name == "style")) {
            // Their text can hold anything that looks like a tag.
            std::size_t close = end;
            while (close < html.size() && !(html[close] == '<' && startsWithAt(html, close + 1, "/" + name))) ++close;
            // Continues at the closing tag itself, which the next round handles like any other;
            // without one the scan ends here.
            end = close;
        }
        // Moves on by at least one character, whatever tagEnd returned.
        i = end > i ? end : i + 1;
    }
    return {};
}

// Splits a page into title and body text, both UTF-8, and reports the charset used. The markup is
// examined after decoding, so a single walk serves every encoding.
TPageText ExtractPageText(std::string_view html) {
    TPageText page;
    std::string declared = DeclaredCharset(html);
    std::string key = charsetKey(declared);
    std::string_view body = html;
    std::u32string doc;
    if (isUtf8Key(key)) {
        if (body.size() >= 3 && static_cast<unsigned char>(body[0]) == 0xEF) body.remove_prefix(3);
        doc = fromUtf8(body);
        page.charset = "utf-8";
    } else if (const HighHalf* table = key.empty() ? &cp1251Table() : singleByteCharset(key)) {
        doc = decodeSingleByte(body, *table);
        // A page that declares nothing is read as Windows-1251. Otherwise the declared name is
        // kept as found, not its reduced key.
        page.charset = declared.empty() ? "windows-1251" : declared;
    } else {
        // The page names a charset that no table covers. It is still read as Windows-1251, and
        // charsetKnown tells the caller that this was a fallback.
        doc = decodeSingleByte(body, cp1251Table());
        page.charset = "windows-1251";
        page.charsetKnown = false;
    }

    std::u32string text, title;
    bool inTitle = false, titleDone = false;
    std::size_t i = 0;
    // Sends a character to the title or to the body, never to both. Once a title has been closed,
    // the contents of a further title element are dropped.
    auto emit = [&](char32_t c) {
        if (inTitle) {
            if (!titleDone) title += c;
        } else {
            text += c;
        }
    };
    while (i < doc.size()) {
        char32_t c = doc[i];
        if (c == '&') {
            char32_t v = 0;
            std::size_t next = i;
            // References are resolved during the walk and not beforehand, so the "<" of
            // "&lt;b&gt;" goes straight to the text and is never taken for a tag.
            if (characterReference(doc, i, v, next)) {
                emit(v);
                i = next;
                continue;
            }
            emit(c);
            ++i;
            continue;
        }
        if (c != '<') {
            emit(c);
            ++i;
            continue;
        }
        if (startsWithAt(doc, i, "<!--")) {  // invisible: it does not split a word either
            i = commentEnd(doc, i);
            continue;
        }
        // As in "a < 5", a "<" that no letter, "/", "!" or "?" follows stays in the text.
        bool markup = i + 1 < doc.size() && (isAsciiAlpha(doc[i + 1]) || doc[i + 1] == '/' || doc[i + 1] == '!' ||
                                             doc[i + 1] == '?');
        if (!markup) {  // a lone "<" is text
            emit(c);
            ++i;
            continue;
        }
        std::size_t end = tagEnd(doc, i);
        bool closing = false;
        std::string name = tagName(doc, i, end, closing);
        if (name == "title") {
            if (!closing) {
                inTitle = true;
            } else if (inTitle) {
                inTitle = false;
                titleDone = true;
            }
            // Goes to the body directly and not through emit, which would put the blank of an
            // opening tag into the title.
            text += ' ';
        } else if (!closing && (name == "script" || name == "style")) {
            // Nothing between the tags is emitted. Unlike in DeclaredCharset, the walk resumes
            // behind the closing tag; without one, the rest of the page is skipped.
            std::size_t close = end;
            while (close < doc.size() && !(doc[close] == '<' && startsWithAt(doc, close + 1, "/" + name))) ++close;
            end = close < doc.size() ? tagEnd(doc, close) : close;
        } else if (!isInlineTag(name)) {
            emit(' ');
        }
        i = end > i ? end : i + 1;
    }
    // Only the title is tidied. The body keeps its line breaks and runs of blanks, which merely
    // separate words in IndexWords.
    page.title = toUtf8(collapseBlanks(title));
    page.text = toUtf8(text);
    return page;
}

// Returns the words in text order, repeats included, as lower-case Windows-1251 bytes. A
// hyphenated compound yields each part and then the whole.
std::vector<std::string> IndexWords(std::string_view utf8Text) {
    std::u32string s = fromUtf8(utf8Text);
    std::vector<std::string> words;
    std::string bytes;
    auto add = [&](const std::u32string& w) {
        // A word with even one letter outside Windows-1251 is left out entirely, not indexed with
        // a substitute. In a compound this also drops the whole, while the other parts stay.
        if (w.empty() || !to1251(w, bytes, '?', false)) return;
        words.push_back(LowerCase1251(bytes));
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (!isLetter(s[i])) {
            ++i;
            continue;
        }
        // One compound: letter runs joined by single hyphens.
        std::vector<std::u32string> parts(1);
        while (i < s.size()) {
            char32_t c = s[i];
            if (isLetter(c)) {
                parts.back() += c;
                ++i;
            } else if (isInvisibleInWord(c)) {
                // Skipped without ending the word, so a word with a stress mark or a soft hyphen
                // is indexed like its plain spelling.
                ++i;
            } else if (isHyphen(c) && i + 1 < s.size() && isLetter(s[i + 1]) && !parts.back().empty()) {
                // A hyphen joins only when a letter follows directly. "a-b" opens a second part,
                // while "a--b" and a trailing "a-" end the compound at the first hyphen.
                parts.emplace_back();
                ++i;
            } else {
                break;
            }
        }
        std::u32string whole;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            add(parts[p]);
            // Whichever hyphen the text used, the compound is joined with the ASCII one, so its
            // spellings meet in one index word: "что-то" gives "что", "то" and "что-то".
            if (p) whole += '-';
            whole += parts[p];
        }
        if (parts.size() > 1) add(whole);
    }
    return words;
}

std::string Utf8To1251Lossy(std::string_view utf8, char replacement) {
    std::string out;
    // The result needs no check, since to1251 returns false only when lossy is off. Invalid UTF-8
    // bytes arrive as U+FFFD and come out as the replacement character too.
    to1251(fromUtf8(utf8), out, replacement, true);
    return out;
}

}  // namespace eb::index
