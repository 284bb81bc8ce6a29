#pragma once
// A book as an EPUB 3 file: its pages in the order of the contents trees, then every page the
// start pages lead to by links; frame sets replaced by their frames' pages; pictures, style
// sheets and the fonts the pages name carried; the trees as the table of contents; a cover from
// the first screen's background. Reads the book through the content store, as the shell does.
// Needs a QGuiApplication (pictures are converted, fonts' family names read).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace eb::epub {

// The book cannot be read at all (no book folder, no readable Struct.txt, a broken container).
class EBookUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RExportReport {
    std::size_t pages = 0;     // content documents of the book (cover and picture pages not counted)
    std::size_t pictures = 0;  // picture files carried
    std::size_t sheets = 0;    // style sheets carried
    std::size_t fonts = 0;     // font files carried
    std::size_t skipped = 0;   // pages and files left out (each one logged)
};

// One line for each page or file left out (with the reason) and, for large books, progress.
using TExportLog = std::function<void(const std::string& utf8Line)>;

// Throws EBookUnreadable, or std::runtime_error when the EPUB cannot be written (nothing is left
// at out then).
RExportReport ExportBook(const std::filesystem::path& book, const std::filesystem::path& out, const TExportLog& log);

}  // namespace eb::epub
