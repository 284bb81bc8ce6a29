#include "content/index/MakeFindUsingIndex.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <set>

#include "content/index/IndexCommon.h"
#include "content/index/IndexMessages.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb {

namespace {

// Opens one index file for one step; a file that exists but cannot be read is reported by name.
std::unique_ptr<TComprStream> openIndexFile(const std::string& folder, const char* name) {
    try {
        return std::make_unique<TComprStream>(index::IndexFilePath(folder, name), fmOpenRead | fmShareDenyNone);
    } catch (const std::exception&) {
        ShowIndexMessage(TIndexMessageKind::Warning, MsgIndexFileNotFound(name));
        return nullptr;
    }
}

// A page number as index.idx writes it. Anything else names no page (and must not abort the
// lookup, so that the remaining numbers of the line still count).
bool parsePageNumber(const std::string& piece, std::int64_t& number) {
    std::string text = index::TrimBlanks(piece);
    if (text.empty() || text.size() > 9) return false;
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    number = n;
    return true;
}

// Line number (1-based) of the keyword, 0 when absent.
std::int64_t findKeyword(TComprStream& stream, const std::string& word, bool matchCase) {
    std::string line;
    std::int64_t lineNo = 0;
    bool more = true;
    while (more) {
        more = ReadIndexLine(stream, line);  // the line that comes with false counts as well
        ++lineNo;
        if (line.empty() || line.size() != word.size()) continue;
        if (matchCase ? line == word : SameText1251(line, word)) return lineNo;
    }
    return 0;
}

// The page numbers of line k; false when the file has fewer than k lines.
bool readPageNumbers(TComprStream& stream, std::int64_t k, std::set<std::int64_t>& pages) {
    std::string line;
    std::int64_t lineNo = 0;
    bool more = true;
    while (more) {
        more = ReadIndexLine(stream, line);
        if (++lineNo == k) {
            for (const auto& piece : SplitByDelimiter(index::kPageNumberSeparator, line)) {
                std::int64_t n = 0;
                if (parsePageNumber(piece, n) && n > 0) pages.insert(n);
            }
            return true;
        }
    }
    return false;
}

std::size_t collectPages(TComprStream& stream, const std::set<std::int64_t>& pages, TFindResults& results) {
    std::string line;
    std::int64_t lineNo = 0;
    std::size_t added = 0;
    const std::int64_t last = *pages.rbegin();
    bool more = true;
    while (more && lineNo < last) {
        more = ReadIndexLine(stream, line);
        if (!pages.count(++lineNo)) continue;
        TDynamicStringArray pieces = SplitByDelimiter(index::kTitleSeparator, line);
        if (pieces.empty()) continue;
        results.fileNames.push_back(pieces[0]);
        results.titles.push_back(pieces.size() > 1 ? pieces[1] : std::string());
        ++added;
    }
    return added;
}

}  // namespace

void TMakeFind::SetIndexFolder(const std::string& folder) { folder_ = index::IndexFolderOf(folder); }

bool TMakeFind::FindWord(const std::string& word, TFindResults& results, bool matchCase) {
    // Test all three before opening any, so that a book without an index costs no reads.
    for (const char* name : {index::kKeywordsFile, index::kPostingsFile, index::kFilesFile}) {
        if (!ContentExists(index::IndexFilePath(folder_, name))) {
            ShowIndexMessage(TIndexMessageKind::Plain, MsgIndexFilesMissing());
            return false;
        }
    }

    std::int64_t keyword = 0;
    {
        auto stream = openIndexFile(folder_, index::kKeywordsFile);
        if (!stream) return false;
        keyword = findKeyword(*stream, word, matchCase);
    }
    if (keyword == 0) return false;

    std::set<std::int64_t> pages;
    {
        auto stream = openIndexFile(folder_, index::kPostingsFile);
        if (!stream) return false;
        if (!readPageNumbers(*stream, keyword, pages)) return false;
    }
    if (pages.empty()) return false;

    auto stream = openIndexFile(folder_, index::kFilesFile);
    if (!stream) return false;
    return collectPages(*stream, pages, results) > 0;
}

}  // namespace eb
