// The index writers: what they write is what the lookups find.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "content/index/IndexCommon.h"
#include "content/index/IndexWriter.h"
#include "content/index/MakeFindUsingIndex.h"
#include "content/index/MakeTesaurusFindUsingIndex.h"
#include "index_test_util.h"
#include "store/container.h"
#include "store/stream.h"

namespace eb::index {
namespace {

using test::TempDir;
using test::U;
using test::W;

// Splits with the reader's own ReadIndexLine, whose result tells whether more follows. The last
// piece counts only if it holds something: "a\r\nb\r\n" gives two lines, not three, while an empty
// line in the middle is kept.
std::vector<std::string> lines(const std::string& text) {
    TMemoryStream s(text);
    std::vector<std::string> out;
    std::string line;
    bool more = true;
    while (more) {
        more = ReadIndexLine(s, line);
        if (more || !line.empty()) out.push_back(line);
    }
    return out;
}

class WordIndexTest : public ::testing::Test {
protected:
    // The pages are added in the order in which the lookups are expected to return them. They mix
    // UTF-8 and Windows-1251, so "Солнце" from index.htm and from sun.htm must end up as one
    // keyword. WriteTo comes last, when the builder has seen every page.
    void SetUp() override {
        CloseContainer();
        Add("index.htm", "<meta charset=utf-8><title>Оглавление</title><a href=sun.htm>Солнце</a> Земля Луна");
        Add("planets\\earth.htm", W("<title>Земля</title><p>Земля и Луна. Земля <b>тре</b>тья.</p>"));
        Add("planets\\moon.htm", W("<p>Луна светит отражённым светом</p><!-- Марс -->"));
        Add("sun.htm", W("<title>Солнце &mdash; звезда</title><h1>СОЛНЦЕ — звезда.</h1> Солнце светит."));
        builder.WriteTo(dir.path());
        finder.SetIndexFolder(dir.folder());
    }
    // A void helper, as ASSERT requires. A failure here leaves only Add, so SetUp still carries on
    // with the next page.
    void Add(const std::string& name, const std::string& html) { ASSERT_TRUE(builder.AddPage(name, html)) << name; }

    TempDir dir;
    TWordIndexBuilder builder;
    TMakeFind finder;
};

TEST_F(WordIndexTest, WordsFoundWithTheirPagesAndTitles) {
    struct Case {
        const char* word;
        std::vector<std::string> files;
    };
    // The words are given in mixed case because the lookup folds them. "третья" is written as
    // "тре</b>тья" on its page, and "солн" must not be answered by "солнце".
    const std::vector<Case> cases = {
        {"СОЛНЦЕ", {"index.htm", "sun.htm"}},
        {"земля", {"index.htm", "planets\\earth.htm"}},
        {"Луна", {"index.htm", "planets\\earth.htm", "planets\\moon.htm"}},
        {"светит", {"planets\\moon.htm", "sun.htm"}},
        {"ЗВЕЗДА", {"sun.htm"}},
        {"третья", {"planets\\earth.htm"}},  // across an inline tag
        {"Отражённым", {"planets\\moon.htm"}},
        {"и", {"planets\\earth.htm"}},
        {"оглавление", {}},                    // in the title only
        {"марс", {}},                          // in a comment only
        {"sun", {}},                           // in an attribute only
        {"солн", {}},
    };
    // moon.htm has no title element, so the part of its name after the last backslash stands in.
    // The "&mdash;" of sun.htm is resolved before the title is stored.
    const std::map<std::string, std::string> titles = {
        {"index.htm", "Оглавление"},
        {"planets\\earth.htm", "Земля"},
        {"planets\\moon.htm", "moon.htm"},
        {"sun.htm", "Солнце — звезда"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TFindResults r;
        EXPECT_EQ(finder.FindWord(W(c.word), r, false), !c.files.empty());
        EXPECT_EQ(r.fileNames, c.files);
        ASSERT_EQ(r.titles.size(), r.fileNames.size());
        // at() throws for a page that isn't in the table, so an unexpected file fails the test
        // instead of being compared with an empty title.
        for (std::size_t i = 0; i < r.fileNames.size(); ++i) EXPECT_EQ(U(r.titles[i]), titles.at(r.fileNames[i]));
    }
}

// Every keyword written is found, case-folded the way the lookup folds, and leads to pages
// whose text holds it.
TEST_F(WordIndexTest, EveryKeywordIsFound) {
    std::vector<std::string> keywords = lines(dir.Read("keywords.idx"));
    ASSERT_EQ(keywords.size(), builder.KeywordCount());
    // Keeps the loop below from passing just because there was nothing to check.
    ASSERT_GT(keywords.size(), 5u);
    // The order is by byte value, not by the alphabet: "ё" has a lower Windows-1251 code than "а"
    // and so sorts before it.
    EXPECT_TRUE(std::is_sorted(keywords.begin(), keywords.end()));
    // A set drops repeats, so equal sizes mean that no keyword was written twice.
    EXPECT_EQ(std::set<std::string>(keywords.begin(), keywords.end()).size(), keywords.size());
    for (const std::string& k : keywords) {
        SCOPED_TRACE(U(k));
        // Keywords must be stored already folded. That is what lets the lookup with matchCase on
        // find them further down.
        EXPECT_EQ(LowerCase1251(k), k);
        TFindResults lower, upper;
        EXPECT_TRUE(finder.FindWord(k, lower, false));
        EXPECT_TRUE(finder.FindWord(UpperCase1251(k), upper, false));
        EXPECT_EQ(lower.fileNames, upper.fileNames);
        EXPECT_TRUE(finder.FindWord(k, lower, true));  // written as the lookup compares bytes
    }
    // Keywords and postings are paired by line number, so one line too many or too few would shift
    // every word after it.
    EXPECT_EQ(lines(dir.Read("index.idx")).size(), keywords.size());
    EXPECT_EQ(lines(dir.Read("files.idx")).size(), builder.PageCount());
}

TEST(WordIndexFormat, BytesOfASmallIndex) {
    // a.htm is page 1 and x\c.htm page 2. "a" occurs on page 1 only, hence "1"; "b" is on both,
    // hence "1:2", and its second occurrence on page 1 adds nothing. The title "T" gives no
    // keyword.
    TWordIndexBuilder b;
    ASSERT_TRUE(b.AddPage("a.htm", "<title>T</title>b a b"));
    ASSERT_TRUE(b.AddPage("x\\c.htm", "b"));
    EXPECT_EQ(b.KeywordsText(), "a\r\nb\r\n");
    EXPECT_EQ(b.PostingsText(), "1\r\n1:2\r\n");
    EXPECT_EQ(b.FilesText(), "a.htm#:#T\r\nx\\c.htm#:#c.htm\r\n");
}

TEST(WordIndexFormat, EmptyIndexFindsNothing) {
    CloseContainer();
    TempDir dir;
    // The folder "deeper" doesn't exist before this call. It is later handed to the finder without
    // a trailing separator, unlike the folders of the other tests.
    TWordIndexBuilder().WriteTo(dir.path() / "deeper");
    TMakeFind f;
    f.SetIndexFolder((dir.path() / "deeper").string());
    TFindResults r;
    EXPECT_FALSE(f.FindWord("a", r, false));
}

TEST(WordIndexFormat, NamesThatCannotStandInFilesIdx) {
    // Such names would not come back whole: a CR would end the files.idx line early, the reader
    // drops an LF, and "#:#" would be taken for the start of the title.
    const std::vector<std::string> bad = {"", "a\r.htm", "a\n.htm", "a#:#b.htm", " a.htm", "a.htm "};
    for (const std::string& name : bad) {
        TWordIndexBuilder b;
        EXPECT_FALSE(b.AddPage(name, "word")) << name;
        // A refused page must leave no trace. A keyword that stayed behind would point at a page
        // number with no line in files.idx.
        EXPECT_EQ(b.PageCount(), 0u);
        EXPECT_EQ(b.KeywordCount(), 0u);
    }
    TWordIndexBuilder b;
    // A single "#" is no separator and is allowed.
    EXPECT_TRUE(b.AddPage("a#b.htm", "word"));
}

TEST(WordIndexFormat, TitlesSurviveTheRoundTrip) {
    struct Case {
        const char* name;
        std::string html;
        const char* title;  // UTF-8, as the lookup returns it
    };
    // A separator inside a title is broken up with a blank, so "a#:#b" is stored as "a#: #b" and
    // the line keeps a single "#:#". A line break becomes a blank for a like reason, as it would
    // start a new page line. Blanks at the ends go, including the non-breaking ones, and a title
    // with nothing left falls back to the file name.
    const std::vector<Case> cases = {
        {"separator inside", W("<title>a#:#b</title>слово"), "a#: #b"},
        {"line break inside", W("<title>a\r\nb</title>слово"), "a b"},
        {"blank title", W("<title>  </title>слово"), "p.htm"},
        {"no 1251 form", "<meta charset=utf-8><title>Луна ☾</title>слово", "Луна ?"},
        {"blanks at the ends", W("<title>&nbsp; Луна &nbsp;</title>слово"), "Луна"},
    };
    CloseContainer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TWordIndexBuilder b;
        ASSERT_TRUE(b.AddPage("f\\p.htm", c.html));
        b.WriteTo(dir.path());
        TMakeFind f;
        f.SetIndexFolder(dir.folder());
        TFindResults r;
        ASSERT_TRUE(f.FindWord(W("слово"), r, false));
        // Must hold before the first title and file name are read below.
        ASSERT_EQ(r.titles.size(), 1u);
        EXPECT_EQ(U(r.titles[0]), c.title);
        EXPECT_EQ(r.fileNames[0], "f\\p.htm");
    }
}

// ---- thesaurus ----

struct ListCase {
    const char* name;
    std::string list;                                          // UTF-8 list text
    std::vector<std::pair<std::string, std::string>> entries;  // UTF-8 key, target
    // Line numbers count from 1. A line with an error gives no entry, whereas a line with a
    // warning still does.
    std::vector<int> errorLines;
    std::vector<int> warningLines;
};

// Keeps the order and any repeats of the problems, so the tables must list the line numbers just
// as the parser reports them.
std::vector<int> linesOf(const std::vector<TThesaurusProblem>& problems) {
    std::vector<int> out;
    for (const auto& p : problems) out.push_back(p.line);
    return out;
}

TEST(ThesaurusList, ParseTable) {
    // The four errors are no "~", an empty key, an empty target and a second "~". A warning marks
    // a key that an earlier one already answers: "солнце" contains "солн", and "луна" equals
    // "Луна" apart from case. "#" opens a comment only as the first non-blank of a line; in
    // "moon.htm#a" it belongs to the target. The byte order mark is a literal of its own because
    // the "a" after it would be read as one more hex digit of the escape.
    const std::vector<ListCase> cases = {
        {"plain entries, LF ends", "начало ~ tez\\index.htm\nЛуна~tez\\moon.htm#a\n",
         {{"начало", "tez\\index.htm"}, {"Луна", "tez\\moon.htm#a"}}, {}, {}},
        {"CR LF and CR ends, comments and blanks", "# термины\r\n\r\n  # ещё\ra~x.htm\r\n   \rb~y.htm",
         {{"a", "x.htm"}, {"b", "y.htm"}}, {}, {}},
        {"errors", "a\n~x.htm\nb~\nc~d~e\nok~ok.htm\n", {{"ok", "ok.htm"}}, {1, 2, 3, 4}, {}},
        {"a later key holding an earlier one", "солн~a.htm\nЛуна~b.htm\nсолнце~c.htm\nлуна~d.htm\n",
         {{"солн", "a.htm"}, {"Луна", "b.htm"}, {"солнце", "c.htm"}, {"луна", "d.htm"}}, {}, {3, 4}},
        {"byte order mark", "\xEF\xBB\xBF" "a~x.htm", {{"a", "x.htm"}}, {}, {}},
        {"no 1251 form", "☾~x.htm\nb~y.htm", {{"b", "y.htm"}}, {1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TThesaurusList list = ParseThesaurusList(c.list);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& e : list.entries) got.emplace_back(U(e.key), U(e.target));
        EXPECT_EQ(got, c.entries);
        EXPECT_EQ(linesOf(list.errors), c.errorLines);
        EXPECT_EQ(linesOf(list.warnings), c.warningLines);
    }
}

TEST(ThesaurusList, Windows1251ListReadsLikeUtf8) {
    const std::string utf8 = "начало~tez\\index.htm\r\nЛуна~tez\\moon.htm\r\n";
    // The same list in both encodings. The parser gets no hint from the caller and has to tell
    // them apart by the bytes.
    TThesaurusList a = ParseThesaurusList(utf8), b = ParseThesaurusList(W(utf8));
    ASSERT_EQ(a.entries.size(), 2u);
    ASSERT_EQ(b.entries.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(a.entries[i].key, b.entries[i].key);
        EXPECT_EQ(a.entries[i].target, b.entries[i].target);
    }
    EXPECT_EQ(U(a.entries[1].key), "Луна");
}

// Each entry is found by its own key, unless the writer warned that an earlier key answers it;
// then the earlier entry's page comes back. The empty word gives the first entry.
TEST(ThesaurusList, EveryEntryFoundOrWarned) {
    const std::string list =
        "Тезаурус~tez\\index.htm\n"
        "Солнце~tez\\sun.htm#top\n"
        "Солнечный ветер~tez\\wind.htm\n"
        "Луна~tez\\moon.htm\n"
        "Меркурий~tez\\mercury.htm\n"
        "ЛУНАТИК~tez\\lunatic.htm\n"
        "ёж~tez\\hedgehog.htm\n";
    TThesaurusList parsed = ParseThesaurusList(list);
    ASSERT_TRUE(parsed.errors.empty());
    ASSERT_EQ(parsed.entries.size(), 7u);
    std::set<int> warned;
    for (const auto& w : parsed.warnings) warned.insert(w.line);
    EXPECT_EQ(warned, (std::set<int>{6}));

    CloseContainer();
    TempDir dir;
    // The index goes to disk from the parsed entries, warned ones included, so the finder sees the
    // same order as the parser and the earlier key wins in both.
    WriteIndexFile(dir.path() / kThesaurusFile, ThesaurusIndexText(parsed.entries));
    TMakeTesaurusFind f;
    f.SetIndexFolder(dir.folder());
    std::string target;
    ASSERT_TRUE(f.FindTarget("", target));
    EXPECT_EQ(target, parsed.entries[0].target);
    for (const auto& e : parsed.entries) {
        SCOPED_TRACE(U(e.key));
        // Asking in upper case checks that keys match without regard to case, for "ё" as well.
        ASSERT_TRUE(f.FindTarget(UpperCase1251(e.key), target));
        // For "ЛУНАТИК" the answer is the page of "Луна". The inequality is a real check because
        // the seven targets all differ.
        if (warned.count(e.line)) EXPECT_NE(target, e.target);
        else EXPECT_EQ(target, e.target);
    }
}

}  // namespace
}  // namespace eb::index
