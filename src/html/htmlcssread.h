#pragma once
// CSS values the engine reads wrong, restated in forms it reads right.

namespace eb::html {

// The engine takes the numeric font weights 100..700 as normal (it knows only 800 and 900 by
// number). The keyword it draws the same weight from, or null when it reads the value right.
const char* FontWeightKeyword(const char* value);

}  // namespace eb::html
