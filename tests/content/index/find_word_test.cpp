// TMakeFind: the word-index lookup over keywords.idx, index.idx and files.idx.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "content/index/MakeFindUsingIndex.h"
#include "fixture_book.h"
#include "index_test_util.h"
#include "store/bookpath.h"
#include "store/container.h"

namespace eb {
namespace {

using test::CrLfLines;
using test::MessageRecorder;
using test::TempDir;
using test::U;
using test::W;

// A small hand-made index; each keyword line exercises one rule of the lookup.
class FindWordTest : public ::testing::Test {
protected:
    // The three files work by line number: line n of index.idx belongs to line n of keywords.idx,
    // and the numbers on it are 1-based lines of files.idx. Inserting a keyword in the middle
    // therefore means inserting a postings line at the same place, or the later words lead to the
    // wrong pages.
    void SetUp() override {
        CloseContainer();  // disk files only
        dir.Write("keywords.idx", CrLfLines(W(std::vector<std::string>{
                                      "солнце",    // 1
                                      "Луна",      // 2: capital in the keyword line
                                      "mars",      // 3: blanks around numbers
                                      "марсоход",  // 4: page in a folder
                                      "",          // 5: empty line
                                      "венера",    // 6: numbers out of order
                                      "пусто",     // 7: no numbers
                                      "дважды",    // 8: one page listed three times
                                      "ёж",        // 9: yo
                                      "далеко",    // 10: a number past files.idx, last line unended
                                  }),
                                  false));
        dir.Write("index.idx", CrLfLines({"1:3", "2", "1: 2:3", "4", "1", "3:1", "", "2:2:2", "2", "99:2"}, false));
        // The name and the title are parted by "#:#". The mars.htm line has no separator, so its
        // whole text is the name and the expected title is empty.
        dir.Write("files.idx", CrLfLines(W(std::vector<std::string>{
                                   "sun.htm#:#Солнце",
                                   "moon.htm#:#Луна",
                                   "mars.htm",
                                   "pages\\rover.htm#:#Марсоход",
                               })));
        finder.SetIndexFolder(dir.folder());
    }

    TempDir dir;
    TMakeFind finder;
};

// The two lists run in parallel, one title for each file. An empty files list also means that
// FindWord must return false.
struct LookupCase {
    const char* word;  // UTF-8
    bool matchCase;
    std::vector<std::string> files;
    std::vector<std::string> titles;  // UTF-8
};

TEST_F(FindWordTest, LookupTable) {
    // With matchCase off, the word and the keyword line are both compared without regard to case:
    // "луна" finds the line "Луна". With it on the bytes must agree, so "луна" fails there and
    // "Луна" succeeds. Either way the whole line has to match, which is why neither "mar" nor
    // "marsx" reaches "mars".
    const std::vector<LookupCase> cases = {
        {"солнце", false, {"sun.htm", "mars.htm"}, {"Солнце", ""}},
        {"СОЛНЦЕ", false, {"sun.htm", "mars.htm"}, {"Солнце", ""}},
        {"СоЛнЦе", true, {}, {}},
        {"луна", false, {"moon.htm"}, {"Луна"}},
        {"луна", true, {}, {}},
        {"Луна", true, {"moon.htm"}, {"Луна"}},
        {"MARS", false, {"sun.htm", "moon.htm", "mars.htm"}, {"Солнце", "Луна", ""}},
        {"mar", false, {}, {}},         // the beginning of a keyword is not the keyword
        {"marsx", false, {}, {}},
        {"МАРСОХОД", false, {"pages\\rover.htm"}, {"Марсоход"}},
        {"", false, {}, {}},            // an empty line matches nothing
        {"венера", false, {"sun.htm", "mars.htm"}, {"Солнце", ""}},  // files.idx order
        {"пусто", false, {}, {}},
        {"дважды", false, {"moon.htm"}, {"Луна"}},
        {"ЁЖ", false, {"moon.htm"}, {"Луна"}},
        {"еж", false, {}, {}},          // yo is its own letter
        {"далеко", false, {"moon.htm"}, {"Луна"}},
        {"юпитер", false, {}, {}},
    };
    // Declared outside the loop so that it gathers the boxes of all the lookups. A word that isn't
    // found is an ordinary answer and must not show one.
    MessageRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // A fresh result for each row, because FindWord appends and the rows before would
        // otherwise show up in this one.
        TFindResults r;
        bool found = finder.FindWord(W(c.word), r, c.matchCase);
        EXPECT_EQ(found, !c.files.empty());
        EXPECT_EQ(r.fileNames, c.files);
        EXPECT_EQ(U(r.titles), c.titles);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FindWordTest, ResultsAreAppendedAndTrueOnlyForThisCall) {
    TFindResults r;
    ASSERT_TRUE(finder.FindWord(W("луна"), r, false));
    // The result still holds moon.htm from the call before, so the return value can't be taken
    // from whether the lists are empty; it has to tell whether this call added a page.
    EXPECT_FALSE(finder.FindWord(W("пусто"), r, false));
    EXPECT_TRUE(finder.FindWord(W("солнце"), r, false));
    // Pages keep files.idx order only within one call. Across calls the order is that of the
    // calls, so moon.htm, page 2, stays ahead of sun.htm, page 1.
    EXPECT_EQ(r.fileNames, (std::vector<std::string>{"moon.htm", "sun.htm", "mars.htm"}));
    // The empty title of mars.htm must be appended as well, or the titles after it would slide
    // onto the wrong files.
    EXPECT_EQ(r.titles.size(), r.fileNames.size());
}

TEST(FindWordFolder, OneTrailingSeparatorIsDropped) {
    // Either slash counts as a separator, and just one is taken off: a path ending in two
    // backslashes keeps one of them. The empty path has nothing to drop and stays empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"d:\\run\\", "d:\\run"},
        {"d:\\run", "d:\\run"},
        {"d:\\run\\\\", "d:\\run\\"},
        {"/media/cd/run/", "/media/cd/run"},
        {"", ""},
    };
    for (const auto& [given, kept] : cases) {
        TMakeFind f;
        f.SetIndexFolder(given);
        EXPECT_EQ(f.IndexFolder(), kept) << given;
    }
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

// Index files without line ends after the last line, or a last line left empty, or lines split
// by LF only around CR: the line numbering stays the same.
TEST(FindWordLines, LineEndsOfTheLastLineAndStrayLineFeeds) {
    struct Case {
        const char* name;
        std::string keywords, postings, files;
        const char* word;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no final line end", "a\r\nb", "1\r\n2", "x.htm#:#X\r\ny.htm#:#Y", "b", {"y.htm"}},
        {"final CR LF", "a\r\nb\r\n", "1\r\n2\r\n", "x.htm#:#X\r\ny.htm#:#Y\r\n", "b", {"y.htm"}},
        {"LF inside lines", "a\r\n\nb\n\r\n", "1\r\n\n2\r\n", "x.htm\n#:#X\r\ny.htm#:#Y", "b", {"y.htm"}},
        {"CR only", "a\rb\r", "1\r2\r", "x.htm#:#X\ry.htm#:#Y\r", "a", {"x.htm"}},
        {"LF only is one line", "a\nb", "1\n", "x.htm#:#X\ny.htm#:#Y", "ab", {"x.htm"}},
        {"fewer postings lines", "a\r\nb\r\nc", "1\r\n2", "x.htm\r\ny.htm", "c", {}},
        {"empty files.idx line", "a", "1:2", "\r\ny.htm#:#Y", "a", {"y.htm"}},
        {"non-numbers skipped", "a", "x:2:-1:0:", "x.htm\r\ny.htm", "a", {"y.htm"}},
        {"huge number", "a", "99999999999999999999:1", "x.htm", "a", {"x.htm"}},
        {"long line, LFs in its first part", "a\r\nb", "1\r\n" + Repeat("1\n0:", 200) + Repeat("5:", 300) + "\r\n3",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nten", "b", {"5", "ten"}},
    };
    CloseContainer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("keywords.idx", c.keywords);
        dir.Write("index.idx", c.postings);
        dir.Write("files.idx", c.files);
        TMakeFind f;
        f.SetIndexFolder(dir.folder());
        TFindResults r;
        EXPECT_EQ(f.FindWord(c.word, r, false), !c.expected.empty());
        EXPECT_EQ(r.fileNames, c.expected);
    }
}

// Large files are read in blocks: lines that straddle the blocks, and LFs anywhere (after the
// CR, inside the lines, in runs, right before a CR), keep every line its number.
TEST(FindWordLines, LongFilesWithStrayLineFeedsKeepTheNumbering) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> where(0, 9);
    auto line = [&](const std::string& text) {  // text with LFs put in at random, then CR
        std::string out;
        for (char c : text) {
            if (where(rng) == 0) out += where(rng) < 5 ? "\n" : "\n\n";
            out += c;
        }
        if (where(rng) == 0) out += '\n';
        return out + (where(rng) < 7 ? "\r\n" : "\r");
    };
    const int n = 40000;  // about 400 KB of keywords: several blocks
    std::string keywords, postings, files;
    for (int i = 1; i <= n; ++i) {
        keywords += line("w" + std::to_string(i));
        postings += line(std::to_string(i));
        files += line("p" + std::to_string(i) + ".htm#:#T" + std::to_string(i));
    }
    CloseContainer();
    TempDir dir;
    dir.Write("keywords.idx", keywords);
    dir.Write("index.idx", postings);
    dir.Write("files.idx", files);
    TMakeFind f;
    f.SetIndexFolder(dir.folder());
    std::vector<int> words = {1, 2, n - 1, n};
    for (int i = 0; i < 60; ++i) words.push_back(1 + static_cast<int>(rng() % n));
    for (int i : words) {
        SCOPED_TRACE(i);
        TFindResults r;
        ASSERT_TRUE(f.FindWord("W" + std::to_string(i), r, false));
        EXPECT_EQ(r.fileNames, std::vector<std::string>{"p" + std::to_string(i) + ".htm"});
        EXPECT_EQ(r.titles, std::vector<std::string>{"T" + std::to_string(i)});
    }
    TFindResults r;
    EXPECT_FALSE(f.FindWord("w0", r, false));
    EXPECT_FALSE(f.FindWord("w" + std::to_string(n + 1), r, false));
}

// The keyword whose line ends, begins or is cut at the edges of the 64 KiB reads (and at the
// start of the file, and in the one view of a packed file): every keyword is looked up, in
// another case, and the answer must be the first line equal to it as a plain line-by-line
// reading gives it (LFs left out). Lines of every length up to past the word's own, in Latin and
// Cyrillic, some with LFs of their own and some equal to an earlier one but for an LF.
TEST(FindWordLines, KeywordsAtTheEdgesOfTheReadBlocksAreFoundAtTheirNumbers) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> len(0, 14), letter(0, 25), kind(0, 3), lf(0, 40);
    std::vector<std::string> lines;  // as written, LFs included
    std::string keywords;
    auto add = [&](std::string line, bool crlf) {
        lines.push_back(line);
        keywords += line + (crlf ? "\r\n" : "\r");
    };
    auto word = [&](int n) {
        std::string w;
        const bool cyrillic = kind(rng) == 0, lower = kind(rng) == 0;
        const int first = cyrillic ? (lower ? 0xE0 : 0xC0) : (lower ? 'a' : 'A');
        for (int i = 0; i < n; ++i) {
            w += static_cast<char>(first + letter(rng));
            if (lf(rng) == 0) w += '\n';
        }
        return w;
    };
    std::vector<std::size_t> wanted;  // indexes into lines
    for (std::size_t edge = 1u << 16; edge <= 3u << 16; edge += 1u << 16) {
        // Lines of ~6 bytes up to a little before the edge, then lines of every length ending near it.
        while (keywords.size() + 40 < edge) add(word(1 + len(rng) % 6), kind(rng) != 0);
        while (keywords.size() < edge + 40) {
            wanted.push_back(lines.size());
            add(word(len(rng)), kind(rng) != 0);
        }
    }
    for (std::size_t i = 0; i < 6; ++i) wanted.push_back(i);  // the first lines: before any shifted load
    add("the\nend", false);
    wanted.push_back(lines.size() - 1);
    keywords.pop_back();  // the last line unended

    const std::size_t n = lines.size();
    std::string postings, files;
    for (std::size_t i = 1; i <= n; ++i) {
        postings += std::to_string(i) + "\r\n";
        files += "p" + std::to_string(i) + ".htm\r\n";
    }
    auto plain = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
        return s;
    };
    auto firstEqual = [&](const std::string& w) -> std::size_t {  // 1-based; 0: none
        for (std::size_t i = 0; i < n; ++i)
            if (SameText1251(plain(lines[i]), w)) return i + 1;
        return 0;
    };

    testsupport::FixtureBook book({{"run/keywords.idx", keywords}, {"run/index.idx", postings}, {"run/files.idx", files}});
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "on disk");
        if (packed) {
            book.Pack(/*removePlainFiles=*/true);
            book.Mount();
        } else {
            CloseContainer();
            bookpath::SetVirtualRoot(book.Root());
        }
        TMakeFind f;
        f.SetIndexFolder(bookpath::ToBookPath(book.ProgramFolder(), true));
        for (std::size_t i : wanted) {
            const std::string w = LowerCase1251(plain(lines[i]));
            if (w.empty()) continue;  // an empty line matches nothing (tested above)
            SCOPED_TRACE(testing::Message() << "line " << i + 1 << ": " << U(w));
            const std::size_t expected = firstEqual(w);
            TFindResults r;
            EXPECT_EQ(f.FindWord(w, r, false), expected != 0);
            if (expected) {
                EXPECT_EQ(r.fileNames, std::vector<std::string>{"p" + std::to_string(expected) + ".htm"});
            }
            // With the case kept the lower-case form is found only where a line has it.
            TFindResults exact;
            std::size_t expectedExact = 0;
            for (std::size_t k = 0; k < n && !expectedExact; ++k)
                if (plain(lines[k]) == w) expectedExact = k + 1;
            EXPECT_EQ(f.FindWord(w, exact, true), expectedExact != 0);
            if (expectedExact) {
                EXPECT_EQ(exact.fileNames, std::vector<std::string>{"p" + std::to_string(expectedExact) + ".htm"});
            }
        }
        TFindResults none;
        EXPECT_FALSE(f.FindWord("zzzzzzzzzzzzzzzzzzzzzz", none, false));
    }
    CloseContainer();
}

// A missing index file gives the plain box once and nothing else, whichever file it is.
TEST(FindWordMissing, PlainBoxAndFalse) {
    CloseContainer();
    // Each round leaves out one file and fills the other two with "a", so the missing file is the
    // only reason for the lookup to fail.
    for (const char* missing : {"keywords.idx", "index.idx", "files.idx"}) {
        SCOPED_TRACE(missing);
        TempDir dir;
        for (const char* name : {"keywords.idx", "index.idx", "files.idx"})
            if (std::string(name) != missing) dir.Write(name, "a");
        MessageRecorder boxes;
        TMakeFind f;
        f.SetIndexFolder(dir.folder());
        TFindResults r;
        EXPECT_FALSE(f.FindWord("a", r, false));
        EXPECT_TRUE(r.fileNames.empty());
        // ASSERT rather than EXPECT, since the next lines read the first box and there must be
        // one.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].kind, TIndexMessageKind::Plain);
        EXPECT_EQ(U(boxes.boxes[0].text), "Индескный(е) файл(ы) не найден");
    }
}

TEST(FindWordMissing, NoHandlerNoBox) {
    CloseContainer();
    TempDir dir;
    // The folder is empty, so the lookup does reach the point where it would show the box. With no
    // handler set it must still return false. The handler is process-wide, hence the previous one
    // is put back at the end.
    auto previous = SetIndexMessageHandler({});
    TMakeFind f;
    f.SetIndexFolder(dir.folder());
    TFindResults r;
    EXPECT_FALSE(f.FindWord("a", r, false));
    SetIndexMessageHandler(previous);
}

TEST(FindWordMissing, ThrowingHandlerDoesNotEscape) {
    CloseContainer();
    TempDir dir;
    // What the handler throws has to be stopped inside FindWord, which then still answers false as
    // for any missing file.
    auto previous = SetIndexMessageHandler([](TIndexMessageKind, const std::string&) { throw std::runtime_error("x"); });
    TMakeFind f;
    f.SetIndexFolder(dir.folder());
    TFindResults r;
    EXPECT_NO_THROW(EXPECT_FALSE(f.FindWord("a", r, false)));
    // Reached even when the expectation above fails, because EXPECT macros don't leave the test;
    // otherwise the throwing handler would stay on for later tests.
    SetIndexMessageHandler(previous);
}

}  // namespace
}  // namespace eb
