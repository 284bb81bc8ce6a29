#pragma once
// The links of a page as the pane meets them, without a browser engine: every attribute that
// names another file (a/area href, frame/iframe/img/embed src, link href, background), with the
// line it stands on. Plain C++, for the authors' checker.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace eb::index {

struct RPageLink {
    std::string tag;        // lower-cased tag name ("a", "img", ...)
    std::string attribute;  // lower-cased attribute name ("href", "src", "background")
    std::string value;      // Windows-1251 bytes, character references resolved, blanks trimmed
    std::string target;     // the tag's "target" attribute as written (links only)
    std::size_t line = 0;   // 1-based line of the attribute in the page
};

// Links in document order. Comments and the content of script and style elements are skipped;
// a page that declares UTF-8 has its values converted to Windows-1251 like its file names.
std::vector<RPageLink> ExtractPageLinks(std::string_view html);

// What the pane does with a link (decided the way its click handler tests them).
enum class TLinkKind {
    Anchor,     // "#name" in the same page: followed by the viewer
    External,   // "http:" or "mailto:" anywhere, or another scheme: handed to the system
    CopyList,   // "copylist:" + form-control name: nothing to look up on disk
    PrintHtml,  // "printhtml:" + file: printed
    Copy,       // "copy:" + file: copied to the destination folder
    File,       // a book file (page, picture, archive, sound, program), "file:" included
    Empty,      // no text at all
};

struct RLinkTarget {
    TLinkKind kind = TLinkKind::Empty;
    std::string file;  // File, PrintHtml, Copy: the file part, "#..." cut off, "%XX" decoded
};

RLinkTarget ClassifyPageLink(std::string_view value);

}  // namespace eb::index
