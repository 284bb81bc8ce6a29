#include "content/index/SearchText.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Tag and entity names as one number (up to seven bytes and the length; longer ones none of the
// names below has): compared at every tag and reference, so no string compare.
constexpr std::uint64_t nameKey(std::string_view n) {
    if (n.size() > 7) return ~std::uint64_t{0};
    std::uint64_t k = std::uint64_t(n.size()) << 56;
    for (std::size_t i = 0; i < n.size(); ++i) k |= std::uint64_t(static_cast<unsigned char>(n[i])) << (8 * i);
    return k;
}

// Tags inside a line of text: a word goes on across them.
bool isInlineTag(std::uint64_t key) {
    switch (key) {
        case nameKey("a"): case nameKey("b"): case nameKey("i"): case nameKey("q"): case nameKey("s"):
        case nameKey("u"): case nameKey("em"): case nameKey("tt"): case nameKey("bdi"): case nameKey("bdo"):
        case nameKey("big"): case nameKey("dfn"): case nameKey("kbd"): case nameKey("sub"): case nameKey("sup"):
        case nameKey("var"): case nameKey("wbr"): case nameKey("abbr"): case nameKey("cite"): case nameKey("code"):
        case nameKey("font"): case nameKey("mark"): case nameKey("nobr"): case nameKey("samp"): case nameKey("span"):
        case nameKey("small"): case nameKey("strike"): case nameKey("strong"): case nameKey("acronym"):
            return true;
        default:
            return false;
    }
}

// The named references the viewer knows, by key; 0: none.
char32_t entityValue(std::uint64_t key) {
    switch (key) {
        case nameKey("amp"): return '&';
        case nameKey("lt"): return '<';
        case nameKey("gt"): return '>';
        case nameKey("quot"): return '"';
        case nameKey("apos"): return '\'';
        case nameKey("nbsp"): return 0xA0;
        case nameKey("laquo"): return 0xAB;
        case nameKey("raquo"): return 0xBB;
        case nameKey("mdash"): return 0x2014;
        case nameKey("ndash"): return 0x2013;
        case nameKey("hellip"): return 0x2026;
        case nameKey("copy"): return 0xA9;
        case nameKey("reg"): return 0xAE;
        case nameKey("trade"): return 0x2122;
        case nameKey("deg"): return 0xB0;
        case nameKey("plusmn"): return 0xB1;
        case nameKey("sect"): return 0xA7;
        case nameKey("para"): return 0xB6;
        case nameKey("middot"): return 0xB7;
        case nameKey("bull"): return 0x2022;
        case nameKey("lsquo"): return 0x2018;
        case nameKey("rsquo"): return 0x2019;
        case nameKey("sbquo"): return 0x201A;
        case nameKey("ldquo"): return 0x201C;
        case nameKey("rdquo"): return 0x201D;
        case nameKey("bdquo"): return 0x201E;
        case nameKey("euro"): return 0x20AC;
        case nameKey("numero"): return 0x2116;
        case nameKey("times"): return 0xD7;
        case nameKey("minus"): return 0x2212;
        case nameKey("shy"): return 0xAD;
        default: return 0;
    }
}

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
    const char32_t v = entityValue(nameKey(s.substr(b, k - b)));
    if (v == 0) return false;
    value = v;
    next = k < s.size() && s[k] == ';' ? k + 1 : k;
    return true;
}

// Writes the text into a buffer sized for the whole page (text is never longer than its page,
// and a reference's one byte replaces at least two).
class TextSink {
public:
    TextSink(std::size_t size, bool fold) : map_(fold ? lowerTable().data() : identityTable().data()) {
        out_.resize(size + 1);
        p_ = out_.data();
        begin_ = p_;
    }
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
    // Bytes that all go out as they are (folded): no blank but single ones between two others, no
    // tag, no reference. The blank before them, if any, goes first.
    void Run(const char* b, const char* e) {
        if (blank_) *p_++ = ' ';
        blank_ = false;
        if (map_ == identityTable().data()) {
            std::memcpy(p_, b, static_cast<std::size_t>(e - b));
            p_ += e - b;
            return;
        }
#if defined(__SSE2__)
        // Sixteen at a time where no byte lies in 0x80..0xBF (the letters there fold each its own
        // way): A-Z and 0xC0..0xDF fold by adding 0x20, nothing else changes.
        const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
        for (; e - b >= 16; b += 16, p_ += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
            const __m128i irregular = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(x, bias), bias), _mm_set1_epi8(static_cast<char>(0x80 + 64)));
            if (_mm_movemask_epi8(irregular)) {
                for (int k = 0; k < 16; ++k) p_[k] = static_cast<char>(map_[static_cast<unsigned char>(b[k])]);
                continue;
            }
            const __m128i latin = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(x, _mm_set1_epi8('A')), bias), _mm_set1_epi8(static_cast<char>(0x80 + 26)));
            const __m128i cyrillic = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(0xC0))), bias),
                                                    _mm_set1_epi8(static_cast<char>(0x80 + 32)));
            const __m128i add = _mm_and_si128(_mm_or_si128(latin, cyrillic), _mm_set1_epi8(0x20));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p_), _mm_add_epi8(x, add));
        }
#endif
        for (; b < e; ++b) *p_++ = static_cast<char>(map_[static_cast<unsigned char>(*b)]);
    }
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

// Where the tag that opens at i ('<') ends: past the first '>' when no quote comes before it (most
// tags), else as tagEnd reads quoted values.
std::size_t tagEndFast(std::string_view s, std::size_t i) {
#if defined(__SSE2__)
    const __m128i gt = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
    for (std::size_t k = i + 1; k + 16 <= s.size(); k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + k));
        const unsigned close = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, gt)));
        const unsigned quote = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, dq), _mm_cmpeq_epi8(x, sq))));
        if (quote && (!close || __builtin_ctz(quote) < __builtin_ctz(close))) break;
        if (close) return k + static_cast<std::size_t>(__builtin_ctz(close)) + 1;
    }
#endif
    return tagEnd(s, i);
}

// A byte that goes out as it is: not a blank or control character, no tag, no reference.
bool plainByte(unsigned char c) { return c > 32 && c != '<' && c != '&'; }

// Where the run of bytes that go out as they are ends, from i (a plain byte): plain bytes and single
// blanks between two of them. Sixteen bytes are tested at a time: most of a page is such runs.
std::size_t runEnd(std::string_view s, std::size_t i) {
    const std::size_t n = s.size();
    std::size_t k = i;
#if defined(__SSE2__)
    const __m128i atLeast33 = _mm_set1_epi8(33), lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), sp = _mm_set1_epi8(' ');
    auto plain = [&](__m128i v) {
        const __m128i printable = _mm_cmpeq_epi8(_mm_max_epu8(v, atLeast33), v);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)), printable)));
    };
    unsigned carry = 0;  // the byte before the block is plain (k == i: its first byte is)
    while (k + 17 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + k));
        const unsigned here = plain(x);
        const unsigned next = plain(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + k + 1)));
        const unsigned blank = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, sp)));
        const unsigned keep = here | (blank & ((here << 1) | carry) & next);
        if (keep != 0xFFFFu) return k + static_cast<std::size_t>(__builtin_ctz(~keep));
        carry = here >> 15;
        k += 16;
    }
#endif
    for (; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (plainByte(c)) continue;
        if (c == ' ' && k > i && plainByte(static_cast<unsigned char>(s[k - 1])) && k + 1 < n &&
            plainByte(static_cast<unsigned char>(s[k + 1])))
            continue;
        break;
    }
    return k;
}

// The byte pass over a page in Windows-1251.
std::string scan1251(std::string_view s, bool fold) {
    TextSink sink(s.size(), fold);
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (plainByte(c)) {
            const std::size_t e = runEnd(s, i);
            sink.Run(s.data() + i, s.data() + e);
            i = e;
            continue;
        }
        if (c == '<' && i + 1 < n) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if (isAlpha(d) || d == '/' || d == '!' || d == '?') {
                if (startsWithAt(s, i, "<!--")) {  // invisible: it does not split a word
                    std::size_t e = s.find("-->", i + 4);
                    i = e == std::string_view::npos ? n : e + 3;
                    continue;
                }
                std::size_t end = tagEndFast(s, i);
                std::size_t k = i + 1;
                bool closing = s[k] == '/';
                if (closing) ++k;
                // The name as its key: names longer than seven bytes match none we look for.
                std::uint64_t key = 0;
                std::size_t len = 0;
                while (k < end && len < 8 && (isAlpha(static_cast<unsigned char>(s[k])) || (s[k] >= '0' && s[k] <= '9')))
                    key |= std::uint64_t(asciiLower(static_cast<unsigned char>(s[k++]))) << (8 * len++);
                key = len > 7 ? ~std::uint64_t{0} : key | std::uint64_t(len) << 56;
                const std::string_view raw = key == nameKey("script") ? "script"
                                             : key == nameKey("style") ? "style"
                                             : key == nameKey("title") ? "title"
                                                                       : "";
                if (!closing && !raw.empty()) {
                    end = skipRawText(s, end, raw);
                    sink.Blank();
                } else if (!isInlineTag(key)) {
                    sink.Blank();
                }
                i = end > i ? end : i + 1;
                continue;
            }
        } else if (c == '&') {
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

// Whether "charset" stands in the text in any case: its first two letters are looked for sixteen
// places at a time (every page is asked).
bool mentionsCharset(std::string_view head) {
    std::size_t i = 0;
    const std::size_t n = head.size();
#if defined(__SSE2__)
    const __m128i lowerBit = _mm_set1_epi8(0x20), c = _mm_set1_epi8('c'), h = _mm_set1_epi8('h');
    for (; i + 17 <= n; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(head.data() + i)), lowerBit);
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(head.data() + i + 1)), lowerBit);
        for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, c), _mm_cmpeq_epi8(b, h)))); m;
             m &= m - 1)
            if (startsWithAt(head, i + static_cast<std::size_t>(__builtin_ctz(m)), "charset")) return true;
    }
#endif
    for (; i + 7 <= n; ++i)
        if ((head[i] | 0x20) == 'c' && startsWithAt(head, i, "charset")) return true;
    return false;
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
    return mentionsCharset(head) ? charsetKey(DeclaredCharset(head)) : std::string();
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
