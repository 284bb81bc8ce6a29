#pragma once
// Tag scanning shared by the readers of page text (on ASCII; every charset read here is
// ASCII-compatible): the same rules for where a tag ends wherever a page is read.
#include <cstddef>
#include <string_view>

namespace eb::index::tagscan {

template <typename C>
bool isSpace(C c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

template <typename C>
C asciiLower(C c) {
    return (c >= 'A' && c <= 'Z') ? C(c + 32) : c;
}

// Case-insensitive ASCII prefix test at position i; lit is lower case.
template <typename S>
bool startsWithAt(const S& s, std::size_t i, std::string_view lit) {
    if (i + lit.size() > s.size()) return false;
    for (std::size_t k = 0; k < lit.size(); ++k)
        if (asciiLower(s[i + k]) != static_cast<typename S::value_type>(lit[k])) return false;
    return true;
}

// End of the tag that opens at i ('<'): the position after its '>'. A quote opens a quoted
// value only right after "=", as in browsers, so a stray apostrophe does not swallow the page.
template <typename S>
std::size_t tagEnd(const S& s, std::size_t i) {
    typename S::value_type quote = 0, last = 0;
    for (std::size_t k = i + 1; k < s.size(); ++k) {
        auto c = s[k];
        if (quote) {
            if (c == quote) quote = 0;
        } else if ((c == '"' || c == '\'') && last == '=') {
            quote = c;
        } else if (c == '>') {
            return k + 1;
        }
        if (!isSpace(c)) last = c;
    }
    return s.size();
}

}  // namespace eb::index::tagscan
