/*
 * Trims text and builds index file paths, judging from the folder string alone whether "/" or "\"
 * joins its parts.
 */
#include "content/index/IndexCommon.h"

namespace eb::index {

std::string TrimBlanks(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
    return std::string(text.substr(b, e - b));
}

namespace {
// One backslash anywhere makes a folder Windows form, and so does having no separator at all:
// "run" is joined with "\".
bool isNativeForm(const std::string& folder) {
    return folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
}
}  // namespace

std::string IndexFolderOf(const std::string& folder) {
    std::string f = folder;
    if (!f.empty() && (f.back() == '\\' || (f.back() == '/' && isNativeForm(f)))) f.pop_back();
    return f;
}

std::string IndexFilePath(const std::string& folder, const std::string& fileName) {
    return folder + (isNativeForm(folder) ? "/" : "\\") + fileName;
}

}  // namespace eb::index
