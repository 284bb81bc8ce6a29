#pragma once
// Page text for the search walk: one pass over the page bytes, no document tree. The text comes
// out in Windows-1251 (the bytes the find field's word is compared in), tags dropped, scripts,
// styles and the title left out, character references resolved, every run of blanks one blank.
// Characters without a Windows-1251 form become kNoCharacter, which no typed word contains.
#include <string>
#include <string_view>

namespace eb::index {

inline constexpr char kNoCharacter = '\x98';  // unassigned in Windows-1251

// fold: letters lower-cased (ASCII and Cyrillic), so a folded word can be looked for in it.
std::string SearchText(std::string_view html, bool fold);

// The search a walk makes on one page: the word (Windows-1251, blanks already single) in the page
// text, case-sensitively or not.
bool PageContainsWord(std::string_view html, std::string_view word1251, bool matchCase);

// The word as PageContainsWord compares it (folded unless matchCase); hoisted out of a walk.
std::string SearchWordForm(std::string_view word1251, bool matchCase);
bool SearchTextContains(const std::string& text, const std::string& wordForm);

}  // namespace eb::index
