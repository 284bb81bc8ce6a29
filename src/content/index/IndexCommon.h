#pragma once
// Small helpers shared by the index readers and writers.
#include <string>
#include <string_view>

namespace eb::index {

// Blanks and control characters (bytes up to 32) removed at both ends.
std::string TrimBlanks(std::string_view text);

// The index folder as the readers keep it: one trailing separator dropped. Book folders come in
// Windows form ("d:\run\"); native folders ("/tmp/book/run/") are accepted as well.
std::string IndexFolderOf(const std::string& folder);

// The path of an index file in such a folder, joined with the folder's own separator.
std::string IndexFilePath(const std::string& folder, const std::string& fileName);

// Names of the index files.
inline constexpr const char* kKeywordsFile = "keywords.idx";
inline constexpr const char* kPostingsFile = "index.idx";
inline constexpr const char* kFilesFile = "files.idx";
inline constexpr const char* kThesaurusFile = "tezaurus.idx";

// Separators inside the index lines.
inline constexpr const char* kPageNumberSeparator = ":";
inline constexpr const char* kTitleSeparator = "#:#";
inline constexpr const char* kThesaurusSeparator = "~";

}  // namespace eb::index
