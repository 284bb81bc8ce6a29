/*
 * Reduces a page to plain searchable text and looks for a word in it. declaredCharsetKey picks the
 * route: UTF-8 and UTF-16 pages are first converted to Windows-1251 bytes, so that scan1251 can
 * handle them like native pages; other charsets go through ExtractPageText. Both routes end in
 * TextSink, which folds case if asked and joins blanks. The text and the word must be prepared
 * with the same case setting, as PageContainsWord does, or matches are missed. The lookup tables
 * are built on first use and shared by later calls.
 */
#include "content/index/SearchText.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "content/index/HtmlText.h"
#include "content/index/TagScan.h"
#include "store/text1251.h"

namespace eb::index {

namespace {

using ByteTable = std::array<unsigned char, 256>;

// Lower-cases each byte value once through LowerCase1251, so that folding a page later costs one
// array lookup per character and agrees with the folding of the word in SearchWordForm.
const ByteTable& lowerTable() {
    static const ByteTable t = [] {
        ByteTable r{};
        for (int b = 0; b < 256; ++b) {
            std::string one(1, static_cast<char>(b));
            r[b] = static_cast<unsigned char>(LowerCase1251(one)[0]);
        }
        return r;
    }();
    return t;
}

const ByteTable& identityTable() {
    static const ByteTable t = [] {
        ByteTable r{};
        for (int b = 0; b < 256; ++b) r[b] = static_cast<unsigned char>(b);
        return r;
    }();
    return t;
}

// Code points of the Basic Multilingual Plane to Windows-1251 bytes.
const std::array<unsigned char, 0x10000>& to1251Table() {
    // The upper 128 bytes are run through Cp1251ToUtf8 and the result is decoded: byte 0xC0 gives
    // D0 90, thus 0x10 << 6 | 0x10 = 0x410, and entry 0x410 becomes 0xC0. Entries no byte claims
    // keep kNoCharacter. The array lives on the heap and is never freed, so references to it stay
    // valid until the program ends.
    static const auto* t = [] {
        auto* r = new std::array<unsigned char, 0x10000>;
        r->fill(static_cast<unsigned char>(kNoCharacter));
        for (int b = 0; b < 0x80; ++b) (*r)[b] = static_cast<unsigned char>(b);
        for (int b = 0x80; b < 0x100; ++b) {
            std::string u = Cp1251ToUtf8(std::string(1, static_cast<char>(b)));
            char32_t c = 0;
            if (u.size() == 2) c = char32_t((u[0] & 0x1F) << 6 | (u[1] & 0x3F));
            else if (u.size() == 3) c = char32_t((u[0] & 0x0F) << 12 | (u[1] & 0x3F) << 6 | (u[2] & 0x3F));
            if (c && c != 0xFFFD && c < 0x10000) (*r)[c] = static_cast<unsigned char>(b);
        }
        return r;
    }();
    return *t;
}

unsigned char codePointTo1251(char32_t c) {
    return c < 0x10000 ? to1251Table()[c] : static_cast<unsigned char>(kNoCharacter);
}

// UTF-8 to Windows-1251, one byte per character; invalid sequences give kNoCharacter per byte.
std::string utf8To1251(std::string_view s) {
    std::string out;
    // The output never outgrows the input, since each character takes at least one byte and gives
    // exactly one; the buffer is cut to the used length at the end.
    out.resize(s.size());
    std::size_t o = 0, i = 0;
    if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF && static_cast<unsigned char>(s[1]) == 0xBB &&
        static_cast<unsigned char>(s[2]) == 0xBF)
        i = 3;
    const auto& table = to1251Table();
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out[o++] = static_cast<char>(b);
            ++i;
            continue;
        }
        int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
        char32_t c = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= s.size()) {
                ok = false;
                break;
            }
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (t & 0x3F);
        }
        // After a broken sequence only one byte is skipped, so reading resumes at the very next
        // byte. An intact character or a "<" right after a cut-off lead byte is thus not lost.
        if (!ok) {
            out[o++] = kNoCharacter;
            ++i;
            continue;
        }
        out[o++] = static_cast<char>(c < 0x10000 ? table[c] : static_cast<unsigned char>(kNoCharacter));
        i += static_cast<std::size_t>(extra) + 1;
    }
    out.resize(o);
    return out;
}

bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
using tagscan::asciiLower;
using tagscan::startsWithAt;
using tagscan::tagEnd;

// Tags inside a line of text: a word goes on across them. (Called for every tag: by length.)
bool isInlineTag(std::string_view n) {
    auto any = [&](std::initializer_list<std::string_view> names) {
        for (std::string_view x : names)
            if (n == x) return true;
        return false;
    };
    // Expects a lower-cased name; an empty one, as from "<!DOCTYPE>", is not inline and so
    // separates words.
    switch (n.size()) {
        case 1: return n[0] == 'a' || n[0] == 'b' || n[0] == 'i' || n[0] == 'q' || n[0] == 's' || n[0] == 'u';
        case 2: return n == "em" || n == "tt";
        case 3: return any({"bdi", "bdo", "big", "dfn", "kbd", "sub", "sup", "var", "wbr"});
        case 4: return any({"abbr", "cite", "code", "font", "mark", "nobr", "samp", "span"});
        case 5: return n == "small";
        case 6: return n == "strike" || n == "strong";
        case 7: return n == "acronym";
        default: return false;
    }
}

struct Entity {
    std::string_view name;
    char32_t value;
};
constexpr Entity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},   {"nbsp", 0xA0},
    {"laquo", 0xAB},   {"raquo", 0xBB},   {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026}, {"copy", 0xA9},
    {"reg", 0xAE},     {"trade", 0x2122}, {"deg", 0xB0},     {"plusmn", 0xB1},  {"sect", 0xA7},   {"para", 0xB6},
    {"middot", 0xB7},  {"bull", 0x2022},  {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"euro", 0x20AC},  {"numero", 0x2116}, {"times", 0xD7},  {"minus", 0x2212},
    {"shy", 0xAD},
};

// The reference at i ('&'): its code point and the position after it; false: a literal '&'.
bool characterReference(std::string_view s, std::size_t i, char32_t& value, std::size_t& next) {
    std::size_t k = i + 1;
    if (k < s.size() && s[k] == '#') {
        ++k;
        bool hex = k < s.size() && (s[k] == 'x' || s[k] == 'X');
        if (hex) ++k;
        std::size_t digits = k;
        std::uint32_t v = 0;
        while (k < s.size()) {
            char c = s[k];
            int d = c >= '0' && c <= '9' ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
            if (d < 0) break;
            // Once v passes the limit it stops growing, which rules out overflow, while k still
            // runs over the remaining digits. The result is then 0xFFFD, which has no Windows-1251
            // byte and becomes kNoCharacter.
            if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + std::uint32_t(d);
            ++k;
        }
        if (k == digits) return false;
        if (k < s.size() && s[k] == ';') ++k;
        value = v > 0x10FFFF ? 0xFFFD : v;
        next = k;
        return true;
    }
    std::size_t b = k;
    while (k < s.size() && k - b < 10 && (isAlpha(static_cast<unsigned char>(s[k])) || (s[k] >= '0' && s[k] <= '9'))) ++k;
    std::string_view name = s.substr(b, k - b);
    for (const Entity& e : kEntities) {
        if (name != e.name) continue;
        value = e.value;
        next = k < s.size() && s[k] == ';' ? k + 1 : k;
        return true;
    }
    return false;
}

// Writes the text into a buffer sized for the whole page (text is never longer than its page,
// and a reference's one byte replaces at least two).
class TextSink {
public:
    // p_ and begin_ point into out_, so a sink must not be copied or moved. The caller's size has
    // to cover the whole output because Char writes without a bounds check.
    TextSink(std::size_t size, bool fold) : map_(fold ? lowerTable().data() : identityTable().data()) {
        out_.resize(size + 1);
        p_ = out_.data();
        begin_ = p_;
    }
    // A blank is only noted here and written ahead of the next visible character, so runs shrink
    // to one space and neither leading nor trailing blanks reach the text. Bytes up to 32 count as
    // blank, control characters included.
    void Char(unsigned char c) {
        if (c <= 32) {
            blank_ = p_ != begin_;
            return;
        }
        if (blank_) *p_++ = ' ';
        blank_ = false;
        *p_++ = static_cast<char>(map_[c]);
    }
    void Blank() { blank_ = p_ != begin_; }
    std::string Take() {
        out_.resize(static_cast<std::size_t>(p_ - begin_));
        return std::move(out_);
    }

private:
    const unsigned char* map_;
    std::string out_;
    char* p_;
    char* begin_;
    bool blank_ = false;
};

// Where the element's text ends: past its closing tag (or the end of the page).
std::size_t skipRawText(std::string_view s, std::size_t from, std::string_view name) {
    // Tags inside the element are ignored and only "</" followed by the name ends it, so a "<" in
    // a script comparison does not stop the skip. Without a closing tag the rest of the page is
    // dropped.
    std::size_t k = from;
    while (true) {
        const void* p = std::memchr(s.data() + k, '<', s.size() - k);
        if (!p) return s.size();
        k = static_cast<std::size_t>(static_cast<const char*>(p) - s.data());
        if (k + 1 < s.size() && s[k + 1] == '/' && startsWithAt(s, k + 2, name)) return tagEnd(s, k);
        ++k;
    }
}

// The byte pass over a page in Windows-1251.
std::string scan1251(std::string_view s, bool fold) {
    TextSink sink(s.size(), fold);
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '<' && i + 1 < n) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if (isAlpha(d) || d == '/' || d == '!' || d == '?') {
                if (startsWithAt(s, i, "<!--")) {  // invisible: it does not split a word
                    std::size_t e = s.find("-->", i + 4);
                    i = e == std::string_view::npos ? n : e + 3;
                    continue;
                }
                std::size_t end = tagEnd(s, i);
                std::size_t k = i + 1;
                bool closing = s[k] == '/';
                if (closing) ++k;
                // Twelve characters are enough: the longest name compared with has seven letters,
                // so a longer name that is cut off here cannot match by accident.
                char name[12];
                std::size_t len = 0;
                while (k < end && len < sizeof name &&
                       (isAlpha(static_cast<unsigned char>(s[k])) || (s[k] >= '0' && s[k] <= '9')))
                    name[len++] = static_cast<char>(asciiLower(static_cast<unsigned char>(s[k++])));
                std::string_view tag(name, len);
                // Tags that are not inline, opening or closing, part words, while inline ones
                // leave no trace: "<b>wo</b>rd" gives "word", "wo<br>rd" gives "wo rd".
                if (!closing && (tag == "script" || tag == "style" || tag == "title")) {
                    end = skipRawText(s, end, tag);
                    sink.Blank();
                } else if (!isInlineTag(tag)) {
                    sink.Blank();
                }
                i = end > i ? end : i + 1;
                continue;
            }
        } else if (c == '&') {
            // A resolved reference goes through the sink like a typed character, so "&#32;" joins
            // a run of blanks, and the "<" from "&lt;" is text and cannot open a tag.
            char32_t v = 0;
            std::size_t next = i;
            if (characterReference(s, i, v, next)) {
                // A soft hyphen stays: the viewer's selection does not see through it either.
                sink.Char(v < 0x80 ? static_cast<unsigned char>(v) : codePointTo1251(v));
                i = next;
                continue;
            }
        }
        sink.Char(c);
        ++i;
    }
    return sink.Take();
}

// Drops separators and case so that one comparison covers the spellings: "UTF-8", "utf_8" and
// "utf8" all become "utf8".
std::string charsetKey(std::string_view name) {
    std::string k;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ') k += static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
    return k;
}

}  // namespace

// The charset as the viewer reads it: a byte-order mark, else a declaration in the first 4 KB.
std::string declaredCharsetKey(std::string_view html) {
    auto bom = [&](unsigned char x, unsigned char y) {
        return html.size() >= 2 && static_cast<unsigned char>(html[0]) == x && static_cast<unsigned char>(html[1]) == y;
    };
    if (bom(0xEF, 0xBB) && html.size() >= 3 && static_cast<unsigned char>(html[2]) == 0xBF) return "utf8";
    if (bom(0xFF, 0xFE)) return "utf16le";
    if (bom(0xFE, 0xFF)) return "utf16be";
    const std::string_view head = html.substr(0, 4096);
    // Most pages of a book declare nothing: a page that never says "charset" is not parsed for it.
    bool mentioned = false;
    for (std::size_t i = 0; i + 7 <= head.size() && !mentioned; ++i)
        mentioned = (head[i] | 0x20) == 'c' && startsWithAt(head, i, "charset");
    return mentioned ? charsetKey(DeclaredCharset(head)) : std::string();
}

// UTF-16 after its byte-order mark to Windows-1251, one byte per character.
std::string utf16To1251(std::string_view s, bool littleEndian) {
    std::string out;
    out.reserve(s.size() / 2);
    // Starts behind the two-byte mark and ignores an odd last byte. In little-endian order the
    // bytes 10 04 give 0x10 | 0x04 << 8 = 0x410.
    for (std::size_t i = 2; i + 1 < s.size(); i += 2) {
        const unsigned b0 = static_cast<unsigned char>(s[i]), b1 = static_cast<unsigned char>(s[i + 1]);
        const char32_t c = littleEndian ? (b0 | b1 << 8) : (b0 << 8 | b1);
        if (c >= 0xDC00 && c <= 0xDFFF) continue;  // the second half of a pair: one character
        out += static_cast<char>(c >= 0xD800 && c <= 0xDBFF ? static_cast<unsigned char>(kNoCharacter) : codePointTo1251(c));
    }
    return out;
}

std::string SearchText(std::string_view html, bool fold) {
    const std::string key = declaredCharsetKey(html);
    if (key.empty() || key == "windows1251" || key == "cp1251" || key == "xcp1251" || key == "win1251")
        return scan1251(html, fold);
    // Converting before the scan works because markup is ASCII, and ASCII bytes convert to
    // themselves.
    if (key == "utf8" || key == "unicode11utf8") return scan1251(utf8To1251(html), fold);
    if (key == "utf16le" || key == "utf16be") return scan1251(utf16To1251(html, key == "utf16le"), fold);
    // Other charsets are rare in books: read through the index's decoder.
    std::string text = utf8To1251(ExtractPageText(html).text);
    // This text goes to the sink without scan1251, so a "<" or "&" in it is kept as a plain
    // character, while blanks and case are still treated as on other pages.
    TextSink sink(text.size() * 2 + 1, fold);
    for (char c : text) sink.Char(static_cast<unsigned char>(c));
    return sink.Take();
}

std::string SearchWordForm(std::string_view word1251, bool matchCase) {
    return matchCase ? std::string(word1251) : LowerCase1251(word1251);
}

bool SearchTextContains(const std::string& text, const std::string& wordForm) {
    // memmem finds an empty needle at the start of any text, so without this test an empty word
    // would match each page. The search is by substring: "art" is found in "part".
    if (wordForm.empty()) return false;
    return ::memmem(text.data(), text.size(), wordForm.data(), wordForm.size()) != nullptr;
}

bool PageContainsWord(std::string_view html, std::string_view word1251, bool matchCase) {
    return SearchTextContains(SearchText(html, !matchCase), SearchWordForm(word1251, matchCase));
}

}  // namespace eb::index
