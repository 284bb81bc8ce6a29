#pragma once
// Full-text word index lookup: which pages contain a word, and their titles.
// The book ships three Windows-1251 text files in its program folder (packed or on disk):
//   keywords.idx  one keyword per line; the line number is the keyword number
//   index.idx     line k: the pages of keyword k, files.idx line numbers separated by ":"
//   files.idx     one page per line: file name "#:#" title
#include <string>

#include "store/arrays.h"

namespace eb {

// File names (relative to the index folder, as files.idx holds them) and their titles, in step.
struct TFindResults {
    TDynamicStringArray fileNames;
    TDynamicStringArray titles;
};

class TMakeFind {
public:
    TMakeFind() = default;

    // Stores the folder that holds the index files, one trailing "\" dropped.
    void SetIndexFolder(const std::string& folder);
    const std::string& IndexFolder() const { return folder_; }

    // Appends the pages that contain the word (Windows-1251) to the results, in files.idx order,
    // each page once; true when at least one page was appended. Without matchCase the keyword
    // compare ignores case (Cyrillic included). Missing index files show the plain message box;
    // a file that exists but cannot be read shows a warning box naming it.
    bool FindWord(const std::string& word, TFindResults& results, bool matchCase);

private:
    std::string folder_;
};

}  // namespace eb
