/*
 * Turns pages and a thesaurus list into the text of the index files and writes the word index to
 * disk. AddPage gathers state in two members: a page list whose order gives the page numbers, and
 * a sorted map from word to those numbers. The three text methods only read that state, so they
 * can be called at any point and reflect the pages added so far. The thesaurus path keeps no
 * state: ParseThesaurusList produces entries plus problems, and ThesaurusIndexText joins the
 * entries again.
 */
#include "content/index/IndexWriter.h"

#include <fstream>
#include <set>
#include <stdexcept>

#include "content/index/IndexCommon.h"
#include "store/text1251.h"

namespace eb::index {

namespace {

constexpr const char* kCrLf = "\r\n";

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string baseName(const std::string& fileName) {
    std::size_t slash = fileName.find_last_of("\\/");
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Strict UTF-8 check: a list that is not valid UTF-8 is taken as Windows-1251.
bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        if (b < 0x80) extra = 0;
        else if (b >= 0xC2 && b <= 0xDF) extra = 1;
        else if ((b & 0xF0) == 0xE0) extra = 2;
        else if (b >= 0xF0 && b <= 0xF4) extra = 3;
        else return false;
        // The sequence would run past the end of the text. A single byte needs no test, since the
        // loop condition already covers it.
        if (i + extra >= s.size() && extra) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// Blank lines are kept so that positions match the line numbers of the source: "a", CR LF, CR LF,
// "b" gives three lines. A break at the very end adds no extra empty line.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

std::string utf8Of(const std::string& bytes1251) { return Cp1251ToUtf8(bytes1251); }

}  // namespace

std::string IndexTitle(const TPageText& page, const std::string& fileName) {
    std::string title = Utf8To1251Lossy(page.title);
    for (char& c : title)
        if (c == '\r' || c == '\n') c = ' ';
    // Searching again from the start catches overlaps: "#:#:#" becomes "#: #:#" and then "#: #:
    // #". One pass over separate matches would leave a separator in the title and split the line
    // wrongly on reading.
    std::size_t p;
    while ((p = title.find(kTitleSeparator)) != std::string::npos) title.replace(p, 3, "#: #");
    title = TrimBlanks(title);
    return title.empty() ? baseName(fileName) : title;
}

bool TWordIndexBuilder::AddPage(const std::string& fileName, std::string_view html, TPageText* pageOut) {
    // The name is tested before anything is stored, so a refused page uses up no page number.
    if (fileName.empty() || hasLineBreak(fileName) || fileName.find(kTitleSeparator) != std::string::npos ||
        TrimBlanks(fileName) != fileName)
        return false;
    TPageText page = ExtractPageText(html);
    pages_.push_back({fileName, IndexTitle(page, fileName)});
    // Taken after the push, so the first page is number 1, which is its line in files.idx.
    const std::size_t line = pages_.size();
    for (std::string& w : IndexWords(page.text)) {
        auto& list = words_[w];
        // Pages are numbered in rising order, so comparing with the last entry is enough to drop
        // repeats and keep the list sorted. A word found three times on page 2 and once on page 5
        // gets 2, 5.
        if (list.empty() || list.back() != line) list.push_back(line);
    }
    if (pageOut) *pageOut = std::move(page);
    return true;
}

std::string TWordIndexBuilder::KeywordsText() const {
    std::string out;
    for (const auto& [word, pages] : words_) out += word + kCrLf;
    return out;
}

// Line k here belongs to line k of KeywordsText. Both walk the same map in the same order, and
// changing one alone would attach words to the wrong pages. Pages 2 and 5 are written as "2:5".
std::string TWordIndexBuilder::PostingsText() const {
    std::string out;
    for (const auto& [word, pages] : words_) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i) out += kPageNumberSeparator;
            out += std::to_string(pages[i]);
        }
        out += kCrLf;
    }
    return out;
}

std::string TWordIndexBuilder::FilesText() const {
    std::string out;
    for (const Page& p : pages_) out += p.fileName + kTitleSeparator + p.title + kCrLf;
    return out;
}

std::optional<std::string> NativeNameTo1251(const std::string& name) {
    if (!isValidUtf8(name)) return name;
    return Utf8ToCp1251(name);
}

void WriteIndexFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only now; the stream is
    // therefore tested again afterwards.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void TWordIndexBuilder::WriteTo(const std::filesystem::path& folder) const {
    std::error_code ec;
    // The error code is not examined; the directory test on the next line decides. The files are
    // then written one after another, and a throw leaves the earlier ones already replaced.
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder)) throw std::runtime_error("cannot create folder " + folder.string());
    WriteIndexFile(folder / kKeywordsFile, KeywordsText());
    WriteIndexFile(folder / kPostingsFile, PostingsText());
    WriteIndexFile(folder / kFilesFile, FilesText());
}

TThesaurusList ParseThesaurusList(std::string_view text) {
    TThesaurusList list;
    // The byte order mark is not a blank that TrimBlanks removes, so it would otherwise stay at
    // the front of the first line.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    // Decided once for the whole list: a single invalid byte makes every line count as
    // Windows-1251.
    const bool utf8 = isValidUtf8(text);
    int lineNo = 0;
    for (const std::string& raw : splitLines(text)) {
        ++lineNo;
        std::string line = TrimBlanks(raw);
        if (line.empty() || line[0] == '#') continue;
        if (utf8) {
            auto converted = Utf8ToCp1251(line);
            if (!converted) {
                list.errors.push_back({lineNo, "a character has no Windows-1251 form"});
                continue;
            }
            line = *converted;
        }
        std::size_t sep = line.find(kThesaurusSeparator);
        if (sep == std::string::npos) {
            list.errors.push_back({lineNo, "no \"~\" between key and page"});
            continue;
        }
        if (line.find(kThesaurusSeparator, sep + 1) != std::string::npos) {
            list.errors.push_back({lineNo, "more than one \"~\""});
            continue;
        }
        TThesaurusEntry e{TrimBlanks(line.substr(0, sep)), TrimBlanks(line.substr(sep + 1)), lineNo};
        if (e.key.empty()) {
            list.errors.push_back({lineNo, "empty key"});
            continue;
        }
        if (e.target.empty()) {
            list.errors.push_back({lineNo, "empty page"});
            continue;
        }
        list.entries.push_back(std::move(e));
    }

    // The lookup takes the first entry whose key occurs in the word, so a later entry whose key
    // contains an earlier key is never reached by its own word.
    for (std::size_t j = 1; j < list.entries.size(); ++j) {
        const std::string later = LowerCase1251(list.entries[j].key);
        for (std::size_t i = 0; i < j; ++i) {
            const std::string earlier = LowerCase1251(list.entries[i].key);
            if (later.find(earlier) == std::string::npos) continue;
            list.warnings.push_back({list.entries[j].line, "\"" + utf8Of(list.entries[j].key) +
                                                               "\" is answered by the earlier key \"" +
                                                               utf8Of(list.entries[i].key) + "\" (line " +
                                                               std::to_string(list.entries[i].line) + ")"});
            // The first match is the one the lookup would stop at, so one warning per entry is
            // enough.
            break;
        }
    }
    return list;
}

// The order must stay as given because the first matching key wins. Nothing is checked here: a "~"
// or a line break inside an entry would break its line, and ParseThesaurusList lets neither
// through.
std::string ThesaurusIndexText(const std::vector<TThesaurusEntry>& entries) {
    std::string out;
    for (const TThesaurusEntry& e : entries) out += e.key + kThesaurusSeparator + e.target + kCrLf;
    return out;
}

}  // namespace eb::index
