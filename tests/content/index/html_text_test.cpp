// Page text of the word index: HTML to words and title, charsets and character references.
#include <gtest/gtest.h>

#include "content/index/HtmlText.h"
#include "index_test_util.h"

namespace eb::index {
namespace {

using test::U;
using test::W;

// The words are compared after folding and splitting, so they are written in lower case and a
// compound follows its parts. Text inside the title element is expected in title alone and not
// among the words.
struct PageCase {
    const char* name;
    std::string html;                 // page bytes
    std::vector<std::string> words;   // UTF-8, in text order
    std::string title;                // UTF-8
};

// Turns a list of byte values into a string. It does no conversion, so it serves the cp866 and
// iso-8859-5 samples as well as the koi8-r one.
std::string koi8(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(PageText, WordsAndTitles) {
    // All three sequences must come out as "сатурн", each read by its own declared charset. Given
    // as bytes because the literals in this source are UTF-8.
    const std::string saturnKoi8 = koi8({0xF3, 0xC1, 0xD4, 0xD5, 0xD2, 0xCE});
    const std::string saturn866 = koi8({0x91, 0xA0, 0xE2, 0xE3, 0xE0, 0xAD});
    const std::string saturn88595 = koi8({0xC1, 0xD0, 0xE2, 0xE3, 0xE0, 0xDD});
    // Markup parts words only where a browser would show a gap: comments and inline tags vanish,
    // so "Солн<!-- x -->це" is one word, while br, td and p split. An unknown reference stays as
    // text, so "&bogus;" leaves the word "bogus". "&#150;" is read as a dash and separates.
    // "северо-запад" gives both parts and then the whole, but the hyphens of "-а-" join nothing. A
    // word with a letter that Windows-1251 lacks is dropped whole: "café" doesn't leave "caf".
    const std::vector<PageCase> cases = {
        {"Windows-1251 without a declaration",
         W("<html><head><title>Заголовок</title></head><body><p>Звезда Солнце</p></body></html>"),
         {"звезда", "солнце"}, "Заголовок"},
        {"declared windows-1251",
         W("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><p>Марс</p>"), {"марс"}, ""},
        {"declared utf-8", "<meta charset=\"utf-8\"><title>Юпитер и луны</title><p>Юпитер</p>", {"юпитер"},
         "Юпитер и луны"},
        {"utf-8 byte order mark", "\xEF\xBB\xBF<p>Нептун</p>", {"нептун"}, ""},
        {"koi8-r", "<meta content='text/html; charset=KOI8-R' http-equiv=Content-Type><b>" + saturnKoi8 + "</b>",
         {"сатурн"}, ""},
        {"cp866", "<meta charset=cp866>" + saturn866, {"сатурн"}, ""},
        {"iso-8859-5", "<meta charset=\"ISO-8859-5\">" + saturn88595, {"сатурн"}, ""},
        {"a meta in a comment does not count", W("<!-- <meta charset=\"utf-8\"> -->Уран"), {"уран"}, ""},
        {"comments dropped", W("один <!-- скрытое <p>слово</p> --> два"), {"один", "два"}, ""},
        {"a comment does not split a word", W("Солн<!-- x -->це"), {"солнце"}, ""},
        {"an apostrophe in an unquoted value", W("<p class=it's>первое</p> второе 'третье'"),
         {"первое", "второе", "третье"}, ""},
        {"quoted values with the other quote inside", W("<a title='a\"b>c' href=\"x'>y\">ссылка</a>"), {"ссылка"}, ""},
        {"unterminated comment", W("один<!-- скрытое"), {"один"}, ""},
        {"scripts and styles dropped",
         W("<script>var s = '<p>секрет</p>';</script>видимый<style>p { цвет: red }</style> <SCRIPT type=x>тайна</SCRIPT>"),
         {"видимый"}, ""},
        {"an unclosed script hides the rest", W("до <script>var a = 1; после"), {"до"}, ""},
        {"named and numeric references",
         W("&laquo;Марс&raquo;&amp;&#1042;енера &#x41b;уна&nbsp;x&lt;y &bogus; &#;"),
         {"марс", "венера", "луна", "x", "y", "bogus"}, ""},
        {"a reference without semicolon", W("a&ampb"), {"a", "b"}, ""},
        {"references 128-159 as browsers read them", "&#150;a&#150;", {"a"}, ""},
        {"inline tags keep a word", W("<b>С</b>олн<i>ц</i>е и <font color=red>Ме</font>ркурий"),
         {"солнце", "и", "меркурий"}, ""},
        {"block tags split words", W("один<br>два<td>три</td><p>четыре"), {"один", "два", "три", "четыре"}, ""},
        {"quoted > inside an attribute", W("<a title=\"x>нет\">да</a>"), {"да"}, ""},
        {"a lone < is text", W("a < b <3"), {"a", "b", "3"}, ""},
        {"stress marks and soft hyphens vanish", "<meta charset=utf-8>Земля\u0301 Солн&shy;це", {"земля", "солнце"}, ""},
        {"hyphenated compounds", W("северо-запад -а- б-"), {"северо", "запад", "северо-запад", "а", "б"}, ""},
        {"digits and ASCII", W("2024 год MARS Mars"), {"2024", "год", "mars", "mars"}, ""},
        {"yo kept", W("Ёлка ёж"), {"ёлка", "ёж"}, ""},
        {"letters without a 1251 form drop the word", "<meta charset=utf-8>café naïve ok", {"ok"}, ""},
        {"title blanks collapsed, references resolved", W("<title>\r\n  Луна &amp;\t Марс&nbsp; </title>текст"),
         {"текст"}, "Луна & Марс"},
        {"only the first title", W("<title>Первый</title><title>Второй</title>"), {}, "Первый"},
        {"unknown charset read as 1251", W("<meta charset=x-unknown>Плутон"), {"плутон"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPageText page = ExtractPageText(c.html);
        // IndexWords yields Windows-1251 words, so U turns them back for comparing. The title on
        // the next line is already UTF-8 and must not go through U.
        EXPECT_EQ(U(IndexWords(page.text)), c.words);
        EXPECT_EQ(page.title, c.title);
    }
}

TEST(PageText, CharsetReported) {
    // The flag is false only for a declaration that names an unknown charset. A page with no
    // declaration is read as windows-1251 too, yet counts as known. The reported name is in lower
    // case however the page writes it: "UTF-8" comes back as "utf-8".
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"<p>x", "windows-1251", true},
        {"<meta charset=UTF-8>", "utf-8", true},
        {"<meta charset=koi8-r>", "koi8-r", true},
        {"<meta charset=x-unknown>", "windows-1251", false},
    };
    for (const auto& [html, charset, known] : cases) {
        TPageText page = ExtractPageText(html);
        EXPECT_EQ(page.charset, charset) << html;
        EXPECT_EQ(page.charsetKnown, known) << html;
    }
}

// Malformed bytes never stop the page: invalid UTF-8 becomes a separator.
TEST(PageText, InvalidUtf8IsASeparator) {
    // Three kinds of bad bytes: a lead byte followed by "(" instead of a continuation byte, a
    // four-byte sequence cut off after three, and an encoded surrogate, which UTF-8 forbids. The
    // letter after each must survive, so "xyz" keeps its x. When changing the literal, keep hex
    // digits away from the end of an escape, since the compiler would take them into it.
    TPageText page = ExtractPageText("<meta charset=utf-8>ab\xC3(cd\xF0\x9F\x98xyz\xED\xA0\x80q");
    EXPECT_EQ(IndexWords(page.text), (std::vector<std::string>{"ab", "cd", "xyz", "q"}));
}

TEST(PageText, LossyTitleConversion) {
    // The long dash exists in Windows-1251 and is kept. The "é" doesn't, and becomes one question
    // mark although it takes two bytes in UTF-8.
    EXPECT_EQ(U(Utf8To1251Lossy("Луна — café")), "Луна — caf?");
}

}  // namespace
}  // namespace eb::index
