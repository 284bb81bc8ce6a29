#pragma once
// The key rule shared by every description file: an item's keys are searched in a fixed order,
// starting in the item's own line. When the key that is due is in the current line its value is
// read and the next key is searched in the same line; otherwise the optional keys are searched
// in that line (each read if present) and the search moves to the next line. The item ends with
// its last key; the line holding it is not searched for optional keys.
#include <cstddef>
#include <functional>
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

// Reads one item from lines[index]. On return index is the line that held the last key, or
// lines.size() when the file ended first (the values read so far stay). Returns true when every
// key was read.
bool ReadKeyBlock(const std::vector<std::string>& lines, std::size_t& index, std::span<const RKeyReader> keys,
                  std::span<const RKeyReader> optionalKeys = {});

}  // namespace eb
