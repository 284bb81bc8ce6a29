#pragma once
// Value readers of the description files (Struct.txt, Dialog.txt, About.txt, Tesaurus.txt) and of
// command strings. Lines are Windows-1251 bytes, normally lower-cased (ASCII only) by the caller.
// Positions are 1-based character indexes, as authors count them; a line ends at its last byte
// or at a NUL byte, whichever comes first for the string and list readers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "describe/folders.h"
#include "store/arrays.h"

namespace eb {

// Platform colour value: red + green * 256 + blue * 65536.
using TColor = std::uint32_t;
inline constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
inline constexpr std::uint8_t ColorRed(TColor c) { return std::uint8_t(c & 0xFF); }
inline constexpr std::uint8_t ColorGreen(TColor c) { return std::uint8_t((c >> 8) & 0xFF); }
inline constexpr std::uint8_t ColorBlue(TColor c) { return std::uint8_t((c >> 16) & 0xFF); }

// Font style set: one bit per flag.
using TFontStyles = std::uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

struct RPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const RPoint&) const = default;
};

// At most this many points of an outline are kept; the rest are dropped.
inline constexpr std::size_t kMaxVertexPoints = 2000;

// 1-based position of the first occurrence of key in line, 0 when absent. Plain substring
// search: a key inside a longer word or inside another key's value is found as well.
std::size_t FindKey(std::string_view line, std::string_view key);

// Skips to the first "-" or digit at or after start, takes the run of "-" and digits there and
// converts it; -1 when there is no run or it is not a valid 32-bit integer ("--1", "1-2").
std::int32_t ReadIntValue(std::string_view line, std::size_t start);

// Bytes from start up to ";" or the end of the line, bytes up to 32 trimmed from both ends.
std::string ReadStringValue(std::string_view line, std::size_t start);

// Three components read with ReadIntValue, each one character after the decimal text of the one
// before (as the number prints: "007" counts as one character), low 8 bits each. A value with no
// digit at all reads as black (0).
TColor ReadColorValue(std::string_view line, std::size_t start);

// String value searched for "bold", "italic", "underline", "strikeout".
TFontStyles ReadFontStyleValue(std::string_view line, std::size_t start);
// The words found in a font style text (also used for style texts kept as written).
TFontStyles FontStylesFromText(std::string_view text);

// String value that is on exactly when it equals "on".
bool ReadOnOffValue(std::string_view line, std::size_t start);

// Bracketed list "[a; b; c]" starting at the first "[" of lines[index]; may span lines, in which
// case index is left at the line that holds the "]" (or at the last line when the "]" is missing).
// A line break ends an element like ";". Every element goes through ResolvePath. No "[" in the
// line: empty list, index unchanged.
TDynamicStringArray ReadListValue(const std::vector<std::string>& lines, std::size_t& index,
                                  const RFolders& folders);

// Point list "[x,y; x,y; ...]" read with ReadListValue. nullopt when an element is not a decimal
// integer, ",", a decimal integer: such an outline is not applied. At most kMaxVertexPoints kept.
// The window layer turns the points into a polygon region (winding fill rule).
std::optional<std::vector<RPoint>> ReadVertexRegion(const std::vector<std::string>& lines, std::size_t& index,
                                                    const RFolders& folders);

// Path written in a description to a full Windows-form path: "<cd>" becomes the program drive;
// text with ":\" is absolute and kept; text with "." or "\" is relative to the program folder
// (after the last "=", if any, so commands like html=pages\p.htm resolve their argument only);
// anything else ("no", a bare number) is kept.
std::string ResolvePath(const std::string& text, const RFolders& folders);

// Joins a relative part to a base folder, folding "\..\" steps; no step climbs above the first
// folder below the drive ("d:\run\" + "..\p.htm" gives "d:\run\p.htm").
std::string CombinePath(std::string base, std::string_view relative);

// Command strings verb=argument[=argument]: the text between the first and last "=" (everything
// after a single "="), resolved; empty without "=".
std::string ValueBetweenEquals(const std::string& text, const RFolders& folders);
// The text after the last "=" when there are at least two, resolved; empty otherwise.
std::string ValueAfterLastEquals(const std::string& text, const RFolders& folders);

// Index of the first element equal to value.
bool FindIntInArray(const TDynamicIntegerArray& array, std::int32_t value, std::size_t& index);
// Any element equal to text, ASCII letters compared without case.
bool StringInArray(const TDynamicStringArray& array, std::string_view text);

// Files under folder (Windows-form book path or native path) matching any of the masks ("*.ttf",
// "a?.*"; matched without case), breadth first, names sorted within a folder. Each match is
// listed as folder + name, once per matching mask; with includeFolders every visited folder is
// listed too (with its trailing "\"); with recurse every subfolder is visited. The masks are
// lower-cased in the caller's array. An empty folder name gives an empty list.
TDynamicStringArray ListFiles(const std::string& folder, TDynamicStringArray& masks, bool recurse,
                              bool includeFolders);

}  // namespace eb
