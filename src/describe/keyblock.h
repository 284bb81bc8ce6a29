#pragma once
// The key rule shared by every description file: an item's keys are searched in a fixed order,
// starting in the item's own line. When the key that is due is in the current line its value is
// read and the next key is searched in the same line; otherwise the optional keys are searched
// in that line (each read if present) and the search moves to the next line. The item ends with
// its last key; the line holding it is not searched for optional keys.
#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eb {

struct RKeyReader {
    std::string_view key;
    // Reads the value. keyPos is the 1-based position of the key in lines[index]; list readers
    // may advance index to the line where their value ended.
    std::function<void(const std::vector<std::string>& lines, std::size_t& index, std::size_t keyPos)> read;
};

// 1-based line where each key was found, by key. A value spanning lines (a list) counts from the
// line of its key; an optional key found on several lines keeps the last, whose value stays.
using TKeyLines = std::map<std::string, std::size_t, std::less<>>;

// The line of key in lines, 0 when the key was not found.
std::size_t KeyLine(const TKeyLines& lines, std::string_view key);

// Where one item of a description stood, for tools that report by line.
struct RItemSource {
    std::size_t line = 0;   // 1-based line the item's reading started in; 0: never read
    bool ranToEnd = false;  // the file ended before the item's last key
    std::string missing;    // the key that was due when the file ended
    TKeyLines keys;
    bool operator==(const RItemSource&) const = default;
};

// Reads one item from lines[index]. On return index is the line that held the last key, or
// lines.size() when the file ended first (the values read so far stay). Returns true when every
// key was read. A source, when given, is filled with where the reading went (its other contents
// are kept: clear it first to record one reading alone).
bool ReadKeyBlock(const std::vector<std::string>& lines, std::size_t& index, std::span<const RKeyReader> keys,
                  std::span<const RKeyReader> optionalKeys = {}, RItemSource* source = nullptr);

}  // namespace eb
