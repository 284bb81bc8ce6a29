#pragma once
// Readable names for the cases of a parameterised test: the test's list then says which case ran
// ("upper_case_align") in place of the bytes of its parameter.
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace eb::testsupport {

// The text's letters and digits, every other run of characters one "_", at most 60 characters.
// With number set, the case's index leads ("03_center_a"): for tables whose texts may repeat
// once cut to letters.
inline std::string CaseName(std::string_view text, std::size_t index = 0, bool number = false) {
    std::string name;
    if (number) name = (index < 10 ? "0" : "") + std::to_string(index) + "_";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u)) name += c;
        else if (!name.empty() && name.back() != '_') name += '_';
        if (name.size() >= 60) break;
    }
    const std::size_t lead = number ? name.find('_') + 1 : 0;
    while (name.size() > lead && name.back() == '_') name.pop_back();
    if (name.size() == lead) name += "empty";
    return name;
}

}  // namespace eb::testsupport
