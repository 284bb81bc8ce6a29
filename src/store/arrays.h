#pragma once
// Growable arrays of the book shell: plain vectors; growing them (resize) zero-fills.
#include <cstdint>
#include <string>
#include <vector>

namespace eb {
using TDynamicStringArray = std::vector<std::string>;
using TDynamicIntegerArray = std::vector<std::int32_t>;
}  // namespace eb
