#pragma once
// The thesaurus window's Tesaurus.txt: Struct.txt's syntax on a reduced element set (see
// TDescriptionFile). Lines lower-cased as ReadDescriptionLines gives them.
#include <string>
#include <vector>

#include "describe/catalogue.h"

namespace eb {

// The caption and title of the thesaurus window, Windows-1251 ("Тезаурус").
inline constexpr const char* kThesaurusTitle1251 = "\xD2\xE5\xE7\xE0\xF3\xF0\xF3\xF1";

// Both passes; the title becomes "Тезаурус". With a page (the one the window was started on)
// every "_html" pane starts on that page, resolved, whatever its "fn" says.
RCatalogue ParseThesaurus(const std::vector<std::string>& lines, const RFolders& folders,
                          const std::string* page = nullptr, RSourceMap* sources = nullptr);

}  // namespace eb
