#pragma once
// Key readers that bind a description key to a record field, shared by the parsers of the
// description files. off is the value start counted from the key's first character (0: integers
// and colours skip to their digits anyway).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "describe/keyblock.h"
#include "describe/values.h"

namespace eb::keyreaders {

using Lines = std::vector<std::string>;

inline RKeyReader Int(std::string_view key, std::int32_t& f, std::size_t off = 0) {
    return {key, [&f, off](const Lines& l, std::size_t& i, std::size_t pos) { f = ReadIntValue(l[i], pos + off); }};
}
inline RKeyReader Str(std::string_view key, std::string& f, std::size_t off) {
    return {key, [&f, off](const Lines& l, std::size_t& i, std::size_t pos) { f = ReadStringValue(l[i], pos + off); }};
}
inline RKeyReader Path(std::string_view key, std::string& f, std::size_t off, const RFolders& folders) {
    return {key, [&f, off, &folders](const Lines& l, std::size_t& i, std::size_t pos) {
                f = ResolvePath(ReadStringValue(l[i], pos + off), folders);
            }};
}
inline RKeyReader Color(std::string_view key, TColor& f, std::size_t off) {
    return {key, [&f, off](const Lines& l, std::size_t& i, std::size_t pos) { f = ReadColorValue(l[i], pos + off); }};
}
inline RKeyReader Style(std::string_view key, TFontStyles& f, std::size_t off) {
    return {key,
            [&f, off](const Lines& l, std::size_t& i, std::size_t pos) { f = ReadFontStyleValue(l[i], pos + off); }};
}
inline RKeyReader OnOff(std::string_view key, bool& f, std::size_t off) {
    return {key, [&f, off](const Lines& l, std::size_t& i, std::size_t pos) { f = ReadOnOffValue(l[i], pos + off); }};
}
inline RKeyReader List(std::string_view key, TDynamicStringArray& f, const RFolders& folders) {
    return {key, [&f, &folders](const Lines& l, std::size_t& i, std::size_t) { f = ReadListValue(l, i, folders); }};
}

}  // namespace eb::keyreaders
