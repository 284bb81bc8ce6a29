#pragma once
// Thesaurus lookup: maps a word to the thesaurus page that explains it.
// tezaurus.idx (Windows-1251, in the program folder, packed or on disk) holds one entry a line:
// key "~" target, the target a page relative to the program folder, possibly with a "#" anchor.
// The first entry's target is the thesaurus start page.
#include <string>

namespace eb {

class TMakeTesaurusFind {
public:
    TMakeTesaurusFind() = default;

    // Stores the folder that holds tezaurus.idx, one trailing "\" dropped.
    void SetIndexFolder(const std::string& folder);
    const std::string& IndexFolder() const { return folder_; }

    // Empty word: the start page. Otherwise the target of the first entry whose key (ignoring
    // case, Cyrillic included) occurs in the word. False when there is no index file (silently),
    // when it cannot be read (a warning box) or when no entry matches.
    bool FindTarget(const std::string& word, std::string& target);

private:
    std::string folder_;
};

}  // namespace eb
