#pragma once
// Messages of the archive and font parts: the skinned dialog when the book has one, otherwise
// the status line.
#include <string>

namespace eb {

// Windows-1251 text.
void ShowInstallMessage(const std::string& text);

}  // namespace eb
