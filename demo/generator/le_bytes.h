#pragma once
// Little-endian integers appended to a byte string, as the WAVE, AVI and RAR headers store them.
#include <cstdint>
#include <string>

namespace demo {

inline void put16(std::string& s, std::uint32_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

}  // namespace demo
