// Style cleaned for e-readers' CSS parsers (see Xhtml.h).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "epub/Xhtml.h"

namespace eb::epub {

namespace {

// Cuts bytes up to and including the space from both ends, so control characters go too. The
// comparison is unsigned because the bytes of UTF-8 letters may be negative as plain char and
// would then be cut as blanks.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Index past the string that opens at s[at] (a quote); npos when it does not close on its line.
std::size_t PastString(const std::string& s, std::size_t at) {
    const char q = s[at];
    for (std::size_t j = at + 1; j < s.size(); ++j) {
        // A backslash takes the next character with it, so in "a\"b" the inner quote does not
        // close the string, and an escaped line break does not end it.
        if (s[j] == '\\') {
            ++j;
            continue;
        }
        if (s[j] == '\n' || s[j] == '\r' || s[j] == '\f') return std::string::npos;
        if (s[j] == q) return j + 1;
    }
    return std::string::npos;
}

// Index past the comment that opens at s[at]; the end of the text when it does not close.
std::size_t PastComment(const std::string& s, std::size_t at) {
    const std::size_t e = s.find("*/", at + 2);
    return e == std::string::npos ? s.size() : e + 2;
}

// The text from at up to the first of stops outside strings, comments, () and {}; end is its
// index, npos when there is none. False when a string does not close.
bool ReadUntil(const std::string& s, std::size_t at, const char* stops, std::string& text, std::size_t& end) {
    int parens = 0, braces = 0;
    text.clear();
    end = std::string::npos;
    for (std::size_t i = at; i < s.size();) {
        const char c = s[i];
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i = PastComment(s, i);
            text += ' ';
            continue;
        }
        if (c == '"' || c == '\'') {
            const std::size_t e = PastString(s, i);
            if (e == std::string::npos) return false;
            text.append(s, i, e - i);
            i = e;
            continue;
        }
        // Stops are tested before the counts change. CleanSheet, reading a block up to "}", thus
        // passes the braces of nested rules, which sit at a depth above 0, and ends at the block's
        // own one.
        if (parens == 0 && braces == 0 && std::strchr(stops, c)) {
            end = i;
            return true;
        }
        if (c == '(') ++parens;
        else if (c == ')' && parens > 0) --parens;
        else if (c == '{') ++braces;
        else if (c == '}' && braces > 0) --braces;
        text += c;
        ++i;
    }
    // The text ran out without a stop, which still counts as success; end stays npos and callers
    // must test it before using it as an index.
    return true;
}

// One leading hyphen may precede the first letter or underscore: "-webkit-box" passes, "--x" and
// "2a" fail.
bool CssName(const std::string& n) {
    std::size_t i = !n.empty() && n[0] == '-' ? 1 : 0;
    if (i >= n.size() || !(std::isalpha(static_cast<unsigned char>(n[i])) || n[i] == '_')) return false;
    return std::all_of(n.begin() + static_cast<long>(i), n.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

// Strings closed, parentheses paired, no brace, semicolon or "<" outside strings.
bool Balanced(const std::string& v) {
    int parens = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '"' || c == '\'') {
            const std::size_t e = PastString(v, i);
            if (e == std::string::npos) return false;
            // e is one past the closing quote, so step back for the loop's own increment.
            i = e - 1;
        } else if (c == '(') {
            ++parens;
        } else if (c == ')') {
            // Failing as soon as the count drops below zero rejects ")(", whose count would be 0
            // again at the end.
            if (--parens < 0) return false;
        } else if (c == '{' || c == '}' || c == ';' || c == '<') {
            return false;
        }
    }
    return parens == 0;
}

bool GoodSelector(const std::string& sel) {
    if (sel.empty()) return false;
    for (unsigned char c : sel)
        if (!(std::isalnum(c) || c >= 0x80 || std::strchr(" \t\r\n\f_-.#:,>+~*[]=\"'()|^$", c))) return false;
    return Balanced(sel);
}

std::string Block(const std::string& declarations) {
    const std::string d = CleanDeclarations(declarations);
    return d.empty() ? " { }\n" : " { " + d + " }\n";
}

// Rebuilds the sheet from the rules it can read, one per round: skip blanks and comments, read up
// to "{", ";" or "}", then judge the rule by that prelude. A string that does not close ends the
// sheet there, and what was collected before it is kept.
std::string CleanSheet(const std::string& css, int depth) {
    std::string out;
    std::size_t i = 0;
    while (i < css.size()) {
        const char c = css[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '}' || c == ';') {  // stray braces too
            ++i;
            continue;
        }
        if (css.compare(i, 2, "/*") == 0) {
            i = PastComment(css, i);
            continue;
        }
        if (css.compare(i, 4, "<!--") == 0 || css.compare(i, 3, "-->") == 0) {
            i += css[i] == '<' ? 4 : 3;
            continue;
        }
        std::string prelude;
        std::size_t end = 0;
        if (!ReadUntil(css, i, "{;}", prelude, end) || end == std::string::npos) break;  // nothing usable follows
        prelude = Trim(prelude);
        if (css[end] != '{') {
            // A statement: only @import carries anything.
            if (Lower(prelude).rfind("@import", 0) == 0 && Balanced(prelude.substr(7))) out += prelude + ";\n";
            i = end + 1;
            continue;
        }
        std::string block;
        std::size_t close = 0;
        if (!ReadUntil(css, end + 1, "}", block, close)) break;
        i = close == std::string::npos ? css.size() : close + 1;  // a block left open ends the sheet
        if (!prelude.empty() && prelude[0] == '@') {
            std::size_t n = 1;
            while (n < prelude.size() && (std::isalnum(static_cast<unsigned char>(prelude[n])) || prelude[n] == '-')) ++n;
            // The contents of media and supports are rules themselves, so they go through this
            // function again, at most four levels deep; those of font-face and page are
            // declarations. Other at-rules, such as @keyframes, vanish with their blocks.
            const std::string name = Lower(prelude.substr(1, n - 1));
            const std::string rest = Trim(prelude.substr(n));
            if ((name == "media" || name == "supports") && depth < 4 && Balanced(rest))
                out += "@" + name + " " + rest + " {\n" + CleanSheet(block, depth + 1) + "}\n";
            else if ((name == "font-face" || name == "page") && Balanced(rest))
                out += "@" + name + (rest.empty() ? "" : " " + rest) + Block(block);
            continue;
        }
        if (GoodSelector(prelude)) out += prelude + Block(block);
    }
    return out;
}

}  // namespace

// Splits at semicolons outside strings and brackets and joins the survivors with "; ": "color:
// red; 2a: b; margin: 0" gives "color: red; margin: 0". A bad declaration costs only itself, but a
// string left open also loses what follows it.
std::string CleanDeclarations(const std::string& css) {
    std::string out;
    for (std::size_t i = 0; i <= css.size();) {
        std::string part;
        std::size_t end = 0;
        const bool closed = ReadUntil(css, i, ";", part, end);
        const std::size_t colon = part.find(':');
        if (closed && colon != std::string::npos) {
            const std::string name = Trim(part.substr(0, colon));
            const std::string value = Trim(part.substr(colon + 1));
            if (CssName(name) && !value.empty() && Balanced(value) && Lower(value).find("expression(") == std::string::npos)
                out += (out.empty() ? "" : "; ") + name + ": " + value;
        }
        if (!closed || end == std::string::npos) break;
        i = end + 1;
    }
    return out;
}

std::string CleanStyleSheet(const std::string& css) { return CleanSheet(css, 0); }

}  // namespace eb::epub
