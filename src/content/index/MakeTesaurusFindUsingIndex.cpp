/*
 * Answers a thesaurus query with one forward pass over the index stream: each line is read and
 * split at the separator, and the first entry that fits ends the search. The stream is opened anew
 * for each call, so the folder from SetIndexFolder is the only state kept between calls.
 */
#include "content/index/MakeTesaurusFindUsingIndex.h"

#include <exception>
#include <memory>

#include "content/index/IndexCommon.h"
#include "content/index/IndexMessages.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb {

void TMakeTesaurusFind::SetIndexFolder(const std::string& folder) { folder_ = index::IndexFolderOf(folder); }

bool TMakeTesaurusFind::FindTarget(const std::string& word, std::string& target) {
    const std::string path = index::IndexFilePath(folder_, index::kThesaurusFile);
    if (!ContentExists(path)) return false;

    std::unique_ptr<TComprStream> stream;
    try {
        stream = std::make_unique<TComprStream>(path, fmOpenRead | fmShareDenyNone);
    } catch (const std::exception&) {
        ShowIndexMessage(TIndexMessageKind::Warning, MsgIndexFileNotFound(index::kThesaurusFile));
        return false;
    }

    const std::string lowerWord = LowerCase1251(word);
    std::string line;
    bool more = true;
    while (more) {
        more = ReadIndexLine(*stream, line);  // the line that comes with false counts as well
        TDynamicStringArray pieces = SplitByDelimiter(index::kThesaurusSeparator, line);
        if (pieces.size() < 2) continue;
        // "key~" splits into a key and an empty piece: that names no page, so it is no entry.
        std::string found = index::TrimBlanks(pieces[1]);
        if (found.empty()) continue;
        // An empty word skips the key test, so the first line with a target wins. Otherwise the
        // key is sought inside the word: key "cat" fits the word "Cats", but key "cats" does not
        // fit "cat".
        if (!word.empty()) {
            const std::string key = LowerCase1251(index::TrimBlanks(pieces[0]));
            if (key.empty() || lowerWord.find(key) == std::string::npos) continue;
        }
        target = found;
        return true;
    }
    return false;
}

}  // namespace eb
