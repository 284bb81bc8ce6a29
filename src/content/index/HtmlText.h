#pragma once
// Page text for the word index: a small HTML-to-text routine without a browser engine.
// Tags, comments, scripts and styles are dropped, character references are resolved and the
// page's declared charset is honoured (Windows-1251 when it declares none).
#include <string>
#include <string_view>
#include <vector>

namespace eb::index {

struct TPageText {
    std::string title;    // text of the first <title>, blanks collapsed, UTF-8
    std::string text;     // the page text outside title, scripts and styles, UTF-8
    std::string charset;  // the charset the page was read in ("windows-1251" by default)
    bool charsetKnown = true;  // false: the declared charset is not one we read (1251 was used)
};

TPageText ExtractPageText(std::string_view html);

// The charset a page declares (BOM, <meta charset> or <meta http-equiv content="...charset=">),
// lower-cased; empty when it declares none.
std::string DeclaredCharset(std::string_view html);

// The words of a text (UTF-8) as the index stores them: Windows-1251, lower-cased, in text order
// with repeats. A word is a run of letters and digits; stress marks and soft hyphens inside it are
// dropped; a hyphenated compound gives its parts and the whole. Words with letters that have no
// Windows-1251 form cannot be typed into the book's search field and are left out.
std::vector<std::string> IndexWords(std::string_view utf8Text);

// UTF-8 to Windows-1251; characters without a Windows-1251 form become the replacement byte.
std::string Utf8To1251Lossy(std::string_view utf8, char replacement = '?');

}  // namespace eb::index
