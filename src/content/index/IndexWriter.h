#pragma once
// Writers of the index files the book's lookups read: the full-text word index
// (keywords.idx, index.idx, files.idx) and the thesaurus index (tezaurus.idx).
// Output is Windows-1251 text with CR LF line ends.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/index/HtmlText.h"

namespace eb::index {

class TWordIndexBuilder {
public:
    // Adds one page. fileName is its files.idx name in Windows-1251 (relative to the program
    // folder, "\" between folders). False, and the page is left out, when the name cannot stand in
    // files.idx: empty, a line break, the "#:#" separator, or blanks at its ends.
    // The page's text, title and charset are handed back through `page` when given.
    bool AddPage(const std::string& fileName, std::string_view html, TPageText* page = nullptr);

    std::size_t PageCount() const { return pages_.size(); }
    std::size_t KeywordCount() const { return words_.size(); }

    std::string KeywordsText() const;  // keywords.idx: the lower-cased words, byte order
    std::string PostingsText() const;  // index.idx: per keyword its files.idx lines, ascending
    std::string FilesText() const;     // files.idx: name "#:#" title, in the order added

    // Writes the three files into the folder (created when missing). Throws std::runtime_error.
    void WriteTo(const std::filesystem::path& folder) const;

private:
    struct Page {
        std::string fileName;
        std::string title;
    };
    std::vector<Page> pages_;
    std::map<std::string, std::vector<std::size_t>> words_;  // word -> 1-based page lines
};

// The files.idx title of a page: its <title> in Windows-1251 (characters without a form become
// "?"), or the file name without folder when it has none. Never holds "#:#" or a line break.
std::string IndexTitle(const TPageText& page, const std::string& fileName);

struct TThesaurusEntry {
    std::string key;     // Windows-1251, as written
    std::string target;  // Windows-1251 page path relative to the program folder, "#" anchor kept
    int line = 0;        // line of the list it came from
};

struct TThesaurusProblem {
    int line = 0;
    std::string message;  // UTF-8, for the author
};

struct TThesaurusList {
    std::vector<TThesaurusEntry> entries;
    std::vector<TThesaurusProblem> errors;    // lines that give no entry
    std::vector<TThesaurusProblem> warnings;  // entries the lookup can never reach, and the like
};

// Reads the authors' thesaurus list: one entry a line, key "~" target; the first entry names the
// start page. UTF-8 (when the text is valid UTF-8) or Windows-1251; LF, CR LF or CR line ends;
// blank lines and lines whose first non-blank character is "#" are skipped.
TThesaurusList ParseThesaurusList(std::string_view text);

// tezaurus.idx for the entries, in their order.
std::string ThesaurusIndexText(const std::vector<TThesaurusEntry>& entries);

// A native file or folder name in Windows-1251: UTF-8 names are converted; names that are not
// valid UTF-8 are taken as Windows-1251 bytes already. nullopt: a character has no 1251 form.
std::optional<std::string> NativeNameTo1251(const std::string& name);

// Writes bytes to a file, replacing it. Throws std::runtime_error.
void WriteIndexFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace eb::index
