#pragma once
// The window icon of a book: the first picture of an ICO file, read without the image plugins
// (asking Qt for an ICO loads its plugin loader and several plugins at start-up).
#include <QImage>
#include <string>

namespace eb {

// The same image Qt's ICO reader gives for the file's first icon (pixels, format and alpha from
// the mask), for icons of 1, 4, 8, 24 or 32 bits and icons holding a PNG. Null for anything else
// (not an icon, cut short, another depth): the general reader then decides.
QImage DecodeIcon(const std::string& bytes);

// A window icon from book content: an ICO file by DecodeIcon, anything else (or an icon it does
// not take) by the general reader. Throws what opening the content stream throws.
QImage ReadWindowIcon(const std::string& path);

}  // namespace eb
