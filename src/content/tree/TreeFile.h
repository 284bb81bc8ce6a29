#pragma once
// The contents-tree file: one entry per non-empty line, its level given by the tabs that start the
// line, its fields cut at ";" (page reference, caption). Plain C++, so the tree's structure is
// built and measured without widgets.
#include <string>
#include <vector>

#include "store/stream.h"

namespace eb {

struct RTreeEntry {
    int level = 0;    // nesting depth in the tree, 0 at the top
    int parent = -1;  // index of the parent entry, -1 at the top
    std::string page;     // first field, trimmed of blanks and control characters
    std::string caption;  // second field, trimmed; empty without ";"
};

// Entries in file order, which is also the tree's depth-first order. The parent of a line is
// found from the line's tab count L and the level P of the entry before it: L = 0 gives the top;
// L > P the entry before, however much deeper L is; L < P the nearest preceding entry of level
// L - 1 (an ancestor of the entry before); L = P the parent of the entry before.
std::vector<RTreeEntry> ParseTreeLines(const std::vector<std::string>& lines);
// Reads the stream with the description-file line reader and parses it.
std::vector<RTreeEntry> ReadTreeStream(TMemoryStream& stream);

// Bytes up to 32 cut from both ends.
std::string TrimBlanks(const std::string& s);
// The name after the last "\" or "/".
std::string TreeFileName(const std::string& path);

}  // namespace eb
