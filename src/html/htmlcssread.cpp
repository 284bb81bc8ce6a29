// CSS values the engine reads wrong, restated in forms it reads right: numeric font weights.
#include "html/htmlcssread.h"

#include <cstring>

namespace eb::html {

const char* FontWeightKeyword(const char* value) {
    if (!value || std::strlen(value) != 3 || value[1] != '0' || value[2] != '0') return nullptr;
    switch (value[0]) {
    case '1':
    case '2':
    case '3': return "lighter";  // 300
    case '6': return "bolder";   // 600
    case '7': return "bold";     // 700
    default: return nullptr;     // 400 and 500 come out normal, as they should; 800, 900 are read
    }
}

}  // namespace eb::html
