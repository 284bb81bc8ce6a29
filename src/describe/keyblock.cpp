#include "describe/keyblock.h"

#include "describe/values.h"

namespace eb {

bool ReadKeyBlock(const std::vector<std::string>& lines, std::size_t& index, std::span<const RKeyReader> keys,
                  std::span<const RKeyReader> optionalKeys) {
    for (const RKeyReader& k : keys) {
        for (;;) {
            if (index >= lines.size()) {
                index = lines.size();
                return false;
            }
            std::size_t pos = FindKey(lines[index], k.key);
            if (pos != 0) {
                k.read(lines, index, pos);
                break;
            }
            for (const RKeyReader& t : optionalKeys) {
                std::size_t tpos = FindKey(lines[index], t.key);
                if (tpos != 0) {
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
