// The search walk's page text and its threaded reading.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "content/index/SearchText.h"
#include "content/search/PageScan.h"
#include "fixture_book.h"
#include "store/text1251.h"

namespace eb {
namespace {

using testsupport::Win1251;

struct TextCase {
    const char* what;
    std::string html;
    std::string text;  // folded text expected (UTF-8 here, compared in Windows-1251)
};

// Each row goes through SearchText with folding on, so capitals come out small: "ЁЖ" gives "ёж",
// and both &#1046; and &#x416; give "ж".
TEST(SearchText, ReadsThePageAsTheReaderSeesIt) {
    const TextCase cases[] = {
        {"block tags split words, inline tags do not", "<p>Сол<b>нце</b></p><p>звезда</p>", "солнце звезда"},
        {"blank runs become one blank", "  a \r\n\t  b  ", "a b"},
        {"title, script and style hold no page text",
         "<head><title>Заголовок</title><style>p{x:1}</style></head><script>var a='<p>';</script><p>текст</p>",
         "текст"},
        {"comments vanish inside a word", "сол<!-- x -->нце", "солнце"},
        {"character references", "a&amp;b &lt;c&gt; &#1046;&#x416; &laquo;q&raquo; &unknown;", "a&b <c> жж «q» &unknown;"},
        {"a lone < is text", "1 < 2", "1 < 2"},
        {"an unclosed tag ends the page", "слово <p class='x", "слово"},
        {"utf-8 pages", "<meta charset=utf-8><p>\xD0\x9F\xD0\xBB\xD0\xB0\xD0\xBD\xD0\xB5\xD1\x82\xD0\xB0</p>", "планета"},
        {"yo folds", "ЁЖ", "ёж"},
    };
    for (const TextCase& c : cases) {
        // The utf-8 case is given in UTF-8 bytes; the others are Windows-1251 pages.
        const bool utf8 = c.html.find("charset=utf-8") != std::string::npos;
        const std::string page = utf8 ? c.html : Win1251(c.html);
        // SearchText returns Windows-1251 bytes even for a UTF-8 page, so the expected text is
        // converted in both cases.
        EXPECT_EQ(index::SearchText(page, true), Win1251(c.text)) << c.what;
    }
}

// The flags run opposite ways: true asks PageContainsWord to match case, but asks SearchText to
// fold it. An empty word is found on no page.
TEST(SearchText, MatchCaseAndCharactersWithoutForm) {
    const std::string page = Win1251("<p>Солнце светит</p>");
    EXPECT_TRUE(index::PageContainsWord(page, Win1251("солнце светит"), false));
    EXPECT_FALSE(index::PageContainsWord(page, Win1251("солнце"), true));
    EXPECT_TRUE(index::PageContainsWord(page, Win1251("Солнце"), true));
    EXPECT_FALSE(index::PageContainsWord(page, "", false));
    // A character a Windows-1251 word cannot hold never matches anything typed.
    const std::string text = index::SearchText("<meta charset=utf-8>a\xE2\x98\x83" "b", true);
    // The three UTF-8 bytes between the letters become a single kNoCharacter, so the letters on
    // either side do not join up as "ab".
    EXPECT_EQ(text, std::string("a") + index::kNoCharacter + "b");
    // Garbage and hostile bytes: some text, no crash.
    std::string garbage;
    // The fixed seed gives the same bytes on every run, so a crash can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) garbage += static_cast<char>(rng());
    // After 20000 bytes this declaration lies beyond the part searched for a charset, and the
    // script is left open at the end of the input.
    garbage += "<meta charset=utf-8><script>";
    (void)index::SearchText(garbage, true);
    (void)index::SearchText(std::string(10000, '<'), false);
    (void)index::SearchText(std::string(10000, '&') + "#99999999999", false);
}

TEST(SearchText, ReadsTheCharsetAsTheViewerDoes) {
    // UTF-16 after its byte-order mark, both byte orders.
    auto utf16 = [](const std::u16string& text, bool le) {
        std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
        // The loop goes by UTF-16 units, so U+1F600 is written as two surrogates of two bytes
        // each. For U+041F the little-endian bytes are 1F 04, the big-endian ones 04 1F.
        for (char16_t c : text) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            out += le ? lo : hi;
            out += le ? hi : lo;
        }
        return out;
    };
    const std::u16string page = u"<p>\u041F\u043B\u0430\u043D\u0435\u0442\u0430 \U0001F600x</p>";
    // The surrogate pair must come out as one kNoCharacter, not two, whichever byte order is used.
    for (bool le : {true, false})
        EXPECT_EQ(index::SearchText(utf16(page, le), true), Win1251("планета ") + index::kNoCharacter + "x") << le;
    // A declaration past the first 4 KB is not read: the page stays Windows-1251.
    const std::string late = std::string(5000, ' ') + "<meta charset=utf-8>\xD0\x96";
    // Read as UTF-8 the two bytes would be the one letter "Ж"; here they stay two characters.
    // Folding is off because it would change the first of them. The 5000 leading blanks vanish.
    EXPECT_EQ(index::SearchText(late, false), "\xD0\x96");
}

// Pages put together from pieces whose text is known: words of every byte that folds (Latin,
// Cyrillic, the letters of 0x80..0xBF), blanks alone and in runs (spaces, tabs, line ends),
// inline and block tags, references, comments; in runs long and short, so that every piece
// meets the edges of the sixteen-byte steps. The text must be the pieces' text with every run of
// blanks one blank, none at the ends; folded and not.
TEST(SearchText, GeneratedPagesGiveTheTextOfTheirPieces) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, 99), len(1, 40);
    std::string letters;  // every byte above the blanks that is not markup
    for (int b = 33; b < 256; ++b)
        if (b != '<' && b != '&') letters += static_cast<char>(b);
    std::uniform_int_distribution<std::size_t> letter(0, letters.size() - 1);
    for (int round = 0; round < 400; ++round) {
        std::string page;
        std::vector<std::string> words;  // the text between blanks, in order
        std::string word;                // the word being put together
        auto endWord = [&] {
            if (!word.empty()) words.push_back(word);
            word.clear();
        };
        for (int piece = 0; piece < 60; ++piece) {
            const int p = pick(rng);
            if (p < 45) {
                std::string w;
                for (int i = len(rng); i > 0; --i) w += letters[letter(rng)];
                page += w;
                word += w;
            } else if (p < 60) {
                page += " ";
                endWord();
            } else if (p < 66) {
                page += std::string(1 + pick(rng) % 3, ' ') + (pick(rng) % 2 ? "\t" : "\r\n") + " ";
                endWord();
            } else if (p < 74) {
                page += pick(rng) % 2 ? "<b>" : "</font>";  // inside a word
            } else if (p < 82) {
                page += pick(rng) % 2 ? "<p class=\"a b\">" : "</div>";
                endWord();
            } else if (p < 88) {
                page += "&amp;";
                word += '&';
            } else if (p < 92) {
                page += "&#1046;";
                word += '\xC6';  // Ж
            } else if (p < 96) {
                page += "<!-- x y -->";
            } else {
                page += "&nbsp;";
                word += '\xA0';
            }
        }
        endWord();
        std::string plain, folded;
        for (const std::string& w : words) {
            if (!plain.empty()) plain += ' ', folded += ' ';
            plain += w;
            folded += LowerCase1251(w);
        }
        ASSERT_EQ(index::SearchText(page, false), plain) << page;
        ASSERT_EQ(index::SearchText(page, true), folded) << page;
    }
}

TEST(PageScanner, AnswersInListOrderWhateverTheWorkersFinishFirst) {
    std::vector<std::string> pages;
    for (int i = 0; i < 300; ++i) pages.push_back(std::to_string(i));
    std::atomic<int> reads{0};
    // Runs on the scanner's threads, so the counter is atomic. It is declared before the scanner
    // and therefore outlives it.
    auto reader = [&](const std::string& page, std::string& bytes) {
        ++reads;
        const int n = std::stoi(page);
        // Uneven delays mix up the finishing order: page 5 sleeps 185 microseconds, page 6 only
        // 22.
        std::this_thread::sleep_for(std::chrono::microseconds((n * 37) % 200));
        if (n % 50 == 13) return false;  // unreadable pages hold nothing
        bytes = n % 7 == 0 ? "<p>word</p>" : "<p>other</p>";
        return true;
    };
    search::TPageScanner scanner(pages, 5, "WORD", false, reader, 4);
    for (int i = 5; i < 300; ++i) {
        search::TPageAnswer a;
        // Pending means the wait ran out before the page was settled, so the same index is asked
        // again.
        while ((a = scanner.Answer(static_cast<std::size_t>(i), std::chrono::milliseconds(50))) ==
               search::TPageAnswer::Pending) {
        }
        // Page 63 is the one number here that meets both conditions: it divides by 7, but its read
        // fails, so it must not be Found.
        const bool expected = i % 7 == 0 && i % 50 != 13;
        EXPECT_EQ(a == search::TPageAnswer::Found, expected) << i;
    }
    // 300 pages less the 5 skipped. The exact count also shows that no page was read twice.
    EXPECT_EQ(reads.load(), 295);  // pages before the start are never read
}

TEST(PageScanner, StopsWithoutReadingThePagesFarAhead) {
    std::vector<std::string> pages(5000, "p");
    std::atomic<int> reads{0};
    {
        // The inner block destroys the scanner before the count is checked, while reads is still
        // alive for its threads.
        search::TPageScanner scanner(pages, 0, "x", false,
                                     [&](const std::string&, std::string& b) {
                                         ++reads;
                                         b = "x";
                                         return true;
                                     },
                                     2);
        EXPECT_EQ(scanner.Answer(0, std::chrono::seconds(5)), search::TPageAnswer::Found);
        // Gives the threads time to run as far ahead as they will; without the pause a low count
        // would prove little.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Only page 0 was asked for, so the reads must stay near the look-ahead distance instead of
    // going on through 5000 pages. The extra 2 equals the scanner's last argument.
    EXPECT_LE(reads.load(), static_cast<int>(search::TPageScanner::kLookAhead) + 2);
}

}  // namespace
}  // namespace eb
