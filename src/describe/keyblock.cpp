/*
 * Walks a description line by line to read one item's keys in their required order. The caller's
 * index is the shared cursor: it moves past lines lacking the due key, and the caller continues
 * from where it stops.
 */
#include "describe/keyblock.h"

#include "describe/values.h"

namespace eb {

std::size_t KeyLine(const TKeyLines& lines, std::string_view key) {
    const auto it = lines.find(key);
    return it == lines.end() ? 0 : it->second;
}

bool ReadKeyBlock(const std::vector<std::string>& lines, std::size_t& index, std::span<const RKeyReader> keys,
                  std::span<const RKeyReader> optionalKeys, RItemSource* source) {
    if (source) source->line = index + 1;
    auto found = [source](std::string_view key, std::size_t at) {
        if (source) source->keys.insert_or_assign(std::string(key), at + 1);
    };
    for (const RKeyReader& k : keys) {
        for (;;) {
            if (index >= lines.size()) {
                // Covers a start index beyond the end too, so callers can rely on exactly
                // lines.size() after a failure.
                index = lines.size();
                if (source) {
                    source->ranToEnd = true;
                    source->missing = std::string(k.key);
                }
                return false;
            }
            std::size_t pos = FindKey(lines[index], k.key);
            if (pos != 0) {
                found(k.key, index);
                // The reader gets the real index, so after a list the next key is searched from
                // the line where the list ended.
                k.read(lines, index, pos);
                break;
            }
            for (const RKeyReader& t : optionalKeys) {
                std::size_t tpos = FindKey(lines[index], t.key);
                if (tpos != 0) {
                    found(t.key, index);
                    // A copy, so an optional list cannot move the search for the due key.
                    std::size_t at = index;
                    t.read(lines, at, tpos);
                }
            }
            ++index;
        }
    }
    return true;
}

}  // namespace eb
