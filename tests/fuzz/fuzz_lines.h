#pragma once
// Fuzz input cut into description lines at `end` and lower-cased (ASCII letters only), as the
// description readers receive them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::string> FuzzLines(const std::uint8_t* data, std::size_t size, char end) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == end) {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
    }
    lines.push_back(cur);
    return lines;
}
