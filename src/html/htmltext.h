#pragma once
// Plain text of a page without layout, for the search walk over many pages.
#include <QString>

#include <string>

#include "html/htmlengine.h"

namespace eb::html {

// Text of a page (UTF-8 HTML): scripts, styles and the head left out, blanks collapsed, a line
// break between blocks. The title is returned through title when given.
QString ExtractText(const std::string& utf8Page, QString* title = nullptr);
// Text of a file by content path (pages decoded by their charset; text files as they are;
// pictures have none). Throws when the file cannot be read.
// A text file's bytes as text: UTF-8 after a byte-order mark, else Windows-1251. Shown pages and
// the search walk both read text files through it, so search finds what the reader shows.
QString DecodeTextFile(const std::string& bytes);
QString ExtractFileText(const std::string& path, const TContentSource& source = StoreContentSource(), QString* title = nullptr);

}  // namespace eb::html
