/*
 * Finds the file-naming attributes in a page's raw HTML and sorts a link's text into kinds.
 * ExtractPageLinks walks from one "<" to the next, gathers a tag's attributes first and then turns
 * those accepted by NamesFile into links, with references resolved and blanks trimmed.
 * ClassifyPageLink works apart from that pass on a single value, testing prefixes in a fixed order
 * and leaving "%XX" decoding to FilePart. Nothing is kept between calls. Malformed markup raises
 * no error: an unclosed comment, tag or quote runs to the end of the page.
 */
#include "content/index/PageLinks.h"

#include <cstdint>

#include "content/index/HtmlText.h"
#include "store/text1251.h"

namespace eb::index {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':';
}

// Drops control characters as well as spaces, since each byte up to 32 counts as blank. The
// unsigned cast matters where char is signed: Cyrillic bytes from 0x80 up would be negative there
// and be trimmed away.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return std::string(s.substr(b, e - b));
}

// Writes one code point in the page's own encoding. For UTF-8, U+0410 takes the two-byte branch:
// 0xC0 | 0x10 gives 0xD0, 0x80 | 0x10 gives 0x90. For a single-byte page the function calls itself
// to build that UTF-8 form, converts it, and falls back to "?" when the conversion fails.
void AppendCodePoint(std::string& out, std::uint32_t c, bool utf8) {
    if (!utf8) {
        // Values of a Windows-1251 page stay bytes; a reference outside ASCII is written in UTF-8
        // and converted with the rest.
        if (c < 0x80) {
            out += char(c);
            return;
        }
        std::string u;
        AppendCodePoint(u, c, true);
        if (auto b = Utf8ToCp1251(u)) out += *b;
        else out += '?';
        return;
    }
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Character references in an attribute value: the numeric forms and the few names that appear in
// file names and addresses. Anything else stays as written.
std::string ResolveReferences(std::string_view v, bool utf8) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '&') {
            out += v[i];
            continue;
        }
        const std::size_t semi = v.find(';', i);
        // A reference must close within ten characters of its "&"; otherwise a bare "&" between
        // query parameters could swallow text up to some distant semicolon. Only the "&" is copied
        // here, and the loop then copies what follows as ordinary text.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += v[i];
            continue;
        }
        const std::string_view name = v.substr(i + 1, semi - i - 1);
        std::uint32_t code = 0;
        bool ok = true;
        if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            ok = !digits.empty();
            for (char c : digits) {
                int d = (c >= '0' && c <= '9')                  ? c - '0'
                        : hex && (c >= 'a' && c <= 'f')         ? c - 'a' + 10
                        : hex && (c >= 'A' && c <= 'F')         ? c - 'A' + 10
                                                                : -1;
                // The limit is tested before each multiplication, so code is at most 0x10FFFF
                // going in and 32 bits cannot overflow. "&#x41;" gives 4 * 16 + 1 = 65, the letter
                // A.
                if (d < 0 || code > 0x10FFFF) {
                    ok = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + std::uint32_t(d);
            }
        } else if (name == "amp") {
            code = '&';
        } else if (name == "lt") {
            code = '<';
        } else if (name == "gt") {
            code = '>';
        } else if (name == "quot") {
            code = '"';
        } else if (name == "apos") {
            code = '\'';
        } else if (name == "nbsp") {
            code = 0xA0;
        } else {
            ok = false;
        }
        if (!ok || code == 0 || code > 0x10FFFF) {
            out += v[i];
            continue;
        }
        AppendCodePoint(out, code, utf8);
        i = semi;
    }
    return out;
}

// The attributes whose value names a file, by tag.
bool NamesFile(std::string_view tag, std::string_view attr) {
    if (attr == "href") return tag == "a" || tag == "area" || tag == "link";
    if (attr == "src") return tag == "img" || tag == "frame" || tag == "iframe" || tag == "embed";
    if (attr == "background") return tag == "body" || tag == "table" || tag == "td" || tag == "th";
    return false;
}

struct RAttr {
    std::string name;
    std::string value;
    std::size_t line;
};

}  // namespace

std::vector<RPageLink> ExtractPageLinks(std::string_view html) {
    const std::string charset = DeclaredCharset(html);
    const bool utf8 = charset == "utf-8" || charset == "utf8";
    std::vector<RPageLink> links;
    // Lines are counted at LF, or at CR where the page uses CR alone.
    const bool lfLines = html.find('\n') != std::string_view::npos;
    const char eol = lfLines ? '\n' : '\r';
    std::size_t line = 1, counted = 0;
    // Counts on from where the last call stopped, so the page is counted through once at most.
    // Positions must therefore not go backwards: a smaller one would get the line of the furthest
    // position so far.
    auto lineAt = [&](std::size_t pos) {
        for (; counted < pos && counted < html.size(); ++counted)
            if (html[counted] == eol) ++line;
        return line;
    };

    std::size_t i = 0;
    const std::size_t n = html.size();
    while (i < n) {
        const std::size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) break;
        if (html.substr(lt, 4) == "<!--") {
            const std::size_t end = html.find("-->", lt + 4);
            i = end == std::string_view::npos ? n : end + 3;
            continue;
        }
        std::size_t p = lt + 1;
        if (p < n && (html[p] == '/' || html[p] == '!' || html[p] == '?')) {
            const std::size_t gt = html.find('>', p);
            i = gt == std::string_view::npos ? n : gt + 1;
            continue;
        }
        std::size_t nameEnd = p;
        while (nameEnd < n && IsNameChar(html[nameEnd])) ++nameEnd;
        if (nameEnd == p) {
            i = p;
            continue;
        }
        const std::string tag = AsciiLower(html.substr(p, nameEnd - p));
        p = nameEnd;
        std::vector<RAttr> attrs;
        while (p < n && html[p] != '>') {
            if (IsSpace(html[p]) || html[p] == '/') {
                ++p;
                continue;
            }
            const std::size_t an = p;
            while (p < n && !IsSpace(html[p]) && html[p] != '=' && html[p] != '>' && html[p] != '/') ++p;
            // The name loop can stop without moving only on a stray "=", which is stepped over
            // here; without that the attribute loop would not end.
            if (p == an) {
                ++p;
                continue;
            }
            RAttr a{AsciiLower(html.substr(an, p - an)), {}, 0};
            // q looks ahead for "=" past blanks while p stays behind the name, so an attribute
            // without a value, as in "nowrap href=a.htm", leaves the next name unread.
            std::size_t q = p;
            while (q < n && IsSpace(html[q])) ++q;
            if (q < n && html[q] == '=') {
                ++q;
                while (q < n && IsSpace(html[q])) ++q;
                a.line = lineAt(q);
                if (q < n && (html[q] == '"' || html[q] == '\'')) {
                    const char quote = html[q];
                    const std::size_t end = html.find(quote, q + 1);
                    const std::size_t stop = end == std::string_view::npos ? n : end;
                    a.value = std::string(html.substr(q + 1, stop - q - 1));
                    p = stop == n ? n : stop + 1;
                } else {
                    std::size_t e = q;
                    while (e < n && !IsSpace(html[e]) && html[e] != '>') ++e;
                    a.value = std::string(html.substr(q, e - q));
                    p = e;
                }
            } else {
                a.line = lineAt(an);
            }
            attrs.push_back(std::move(a));
        }
        i = p < n ? p + 1 : n;

        // The target is collected before links are made because it may stand after the href. If it
        // is repeated, the last one counts.
        std::string target;
        for (const RAttr& a : attrs)
            if (a.name == "target") target = a.value;
        for (const RAttr& a : attrs) {
            if (!NamesFile(tag, a.name)) continue;
            std::string value = Trim(ResolveReferences(a.value, utf8));
            if (utf8) value = Utf8To1251Lossy(value);
            links.push_back({tag, a.name, std::move(value), target, a.line});
        }

        // Script and style content is not markup.
        if (tag == "script" || tag == "style") {
            // The search stops at the closing tag itself, not behind it: the main loop then skips
            // it like other closing tags. Markup inside a script string thus yields no links, and
            // an unclosed element ends the scan.
            const std::string close = "</" + tag;
            std::size_t at = i;
            while (true) {
                at = html.find("</", at);
                if (at == std::string_view::npos) {
                    i = n;
                    break;
                }
                if (AsciiLower(html.substr(at, close.size())) == close) {
                    i = at;
                    break;
                }
                at += 2;
            }
        }
    }
    return links;
}

namespace {

// Decodes in a single pass, so "%20" becomes 2 * 16 + 0 = 32, a space, while "%2541" gives "%41"
// and is not decoded again. A "%" without two hex digits after it stays as written.
std::string DecodePercent(std::string_view s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int h = hex(s[i + 1]), l = hex(s[i + 2]);
            if (h >= 0 && l >= 0) {
                out += char(h * 16 + l);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The cut at "#" comes before decoding, so an escaped "%23" stays part of the file name instead of
// starting an anchor. Without a "#" the whole text is taken.
std::string FilePart(std::string_view s) {
    const std::size_t hash = s.find('#');
    return DecodePercent(Trim(s.substr(0, hash)));
}

}  // namespace

RLinkTarget ClassifyPageLink(std::string_view value) {
    const std::string v = Trim(value);
    if (v.empty()) return {TLinkKind::Empty, {}};
    const std::string lower = AsciiLower(v);
    // These are sought anywhere in the value and tested first, so an address that also holds
    // "printhtml:" counts as external. "https:" does not contain "http:" and is left to the scheme
    // test below.
    if (lower.find("http:") != std::string::npos || lower.find("mailto:") != std::string::npos)
        return {TLinkKind::External, {}};
    if (const std::size_t at = lower.find("printhtml:"); at != std::string::npos) {
        std::string rest = v;
        rest.erase(at, 10);
        return {TLinkKind::PrintHtml, FilePart(rest)};
    }
    if (lower.find("copy:") != std::string::npos) return {TLinkKind::Copy, FilePart(std::string_view(v).substr(5))};
    if (lower.find("copylist:") != std::string::npos) return {TLinkKind::CopyList, {}};
    if (v[0] == '#') return {TLinkKind::Anchor, {}};
    // A scheme of two or more letters ("https:", "ftp:", "javascript:") is not a book file; one
    // letter is a drive.
    std::size_t s = 0;
    while (s < lower.size() && ((lower[s] >= 'a' && lower[s] <= 'z') || lower[s] == '+' || lower[s] == '.' ||
                                lower[s] == '-'))
        ++s;
    if (s < lower.size() && lower[s] == ':' && s >= 2) {
        if (lower.compare(0, s, "file") != 0) return {TLinkKind::External, {}};
        std::string rest = v.substr(s + 1);
        // Leading slashes go until one is left, and that one too when a drive follows:
        // "///C:/a.htm" becomes "C:/a.htm", "///docs/a.htm" becomes "/docs/a.htm".
        while (rest.size() > 1 && (rest[0] == '/' || rest[0] == '\\') &&
               (rest[1] == '/' || rest[1] == '\\' || (rest.size() > 2 && rest[2] == ':')))
            rest.erase(0, 1);
        return {TLinkKind::File, FilePart(rest)};
    }
    return {TLinkKind::File, FilePart(v)};
}

}  // namespace eb::index
