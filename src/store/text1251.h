#pragma once
// Windows-1251 byte text helpers. Book text (descriptions, indexes, container names) stays as
// Windows-1251 bytes in std::string; these convert at the edges and fold case on bytes.
#include <optional>
#include <string>
#include <string_view>

namespace eb {

// Windows-1251 bytes to UTF-8. Every byte has a form (0x98, unassigned, becomes U+FFFD).
std::string Cp1251ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1251; nullopt when a character has no Windows-1251 form or the UTF-8 is invalid.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// The UTF-16 unit of every byte (0x98, unassigned, is U+FFFD): a table, so that a caller can
// convert without a converter object of its own.
const char16_t* Cp1251Utf16Table();
// The byte of a Unicode character, or -1 when Windows-1251 has none.
int Cp1251ByteOf(char32_t c);

// ASCII-only lower-casing (description lines: Cyrillic keeps its case).
std::string AsciiLower(std::string_view bytes);
// Windows-1251-aware case folding to upper case (ASCII and Cyrillic incl. yo 0xB8 -> 0xA8 etc.).
std::string UpperCase1251(std::string_view bytes);
// Windows-1251-aware case folding to lower case.
std::string LowerCase1251(std::string_view bytes);
// Case-insensitive equality, Windows-1251 aware.
bool SameText1251(std::string_view a, std::string_view b);

}  // namespace eb
