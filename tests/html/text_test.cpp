// Plain-text extraction for the search walk.
#include <gtest/gtest.h>

#include "fixture_book.h"
#include "html/htmltext.h"
#include "store/container.h"

namespace eb::html {
namespace {

// Checks how markup and files become plain words. Page strings go straight through ExtractText,
// one table row per rule, while the file test packs a small book, mounts it and reads each file
// back through ExtractFileText, so that the container and the choice of charset take part too. The
// mount outlives the book's own calls, so that test ends by closing the container.
struct TextCase {
    const char* name;
    const char* page;
    const char* expected;
};

TEST(TextExtraction, ReadsTheTextAsTheReaderSeesIt) {
    const TextCase cases[] = {
        {"blanks collapse", "<p>one   two\n\tthree</p>", "one two three"},
        {"blocks break lines", "<h1>Head</h1><p>para</p><div>div</div>", "Head\npara\ndiv"},
        {"scripts, styles and the head carry none", "<head><title>T</title><style>p{}</style></head><script>var x;</script><p>only</p>",
         "only"},
        {"entities", "<p>a&nbsp;b &amp; c &lt;d&gt;</p>", "a b & c <d>"},
        {"cells apart", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc"},
        {"inline markup joins", "<p>wo<b>rd</b> <i>next</i></p>", "word next"},
        {"pre keeps lines", "<pre>x  y\nz</pre>", "x y\nz"},
        {"select options are no text", "<p>pick <select><option>AAA</select> done</p>", "pick done"},
    };
    // The row's name goes out with a mismatch because the loop carries on after one.
    for (const auto& c : cases) EXPECT_EQ(ExtractText(c.page).toStdString(), c.expected) << c.name;
}

TEST(TextExtraction, TitleAndDeepPages) {
    QString title;
    EXPECT_EQ(ExtractText("<html><head><title> The  page </title></head><body>x</body></html>", &title), "x");
    EXPECT_EQ(title, "The page");
    std::string deep;
    // The tags are left open, so they nest 20000 deep; a walk that recursed once per element could
    // run out of stack before reaching the word.
    for (int i = 0; i < 20000; ++i) deep += "<b>";
    deep += "bottom";
    EXPECT_EQ(ExtractText(deep), "bottom");
}

TEST(TextExtraction, FilesThroughTheStoreByTheirCharset) {
    const std::string kBomText = "\xEF\xBB\xBF\xd0\xa2\xd0\xb5\xd0\xba\xd1\x81\xd1\x82";
    // The same word is stored in three encodings: a.htm and t.txt declare none and must be read as
    // windows-1251, where byte D2 is the first letter, while k.htm names koi8-r, where that letter
    // is F4.
    testsupport::FixtureBook book{
        {"run/a.htm", "<title>\xc7\xe0\xe3\xee\xeb\xee\xe2\xee\xea</title><p>\xd2\xe5\xea\xf1\xf2</p>"},
        {"run/k.htm", "<meta charset=koi8-r><p>\xf4\xc5\xcb\xd3\xd4</p>"},
        {"run/t.txt", "\xd2\xe5\xea\xf1\xf2 <raw>"},
        {"run/u.txt", kBomText},
        {"run/p.gif", "GIF89a"},
    };
    book.Pack(true);
    book.Mount();
    QString title;
    EXPECT_EQ(ExtractFileText("d:\\run\\a.htm", StoreContentSource(), &title), QString::fromUtf8("Текст"));
    EXPECT_EQ(title, QString::fromUtf8("Заголовок"));
    EXPECT_EQ(ExtractFileText("d:\\run\\k.htm"), QString::fromUtf8("Текст"));
    EXPECT_EQ(ExtractFileText("d:\\run\\t.txt"), QString::fromUtf8("Текст <raw>"));
    // A text file with a UTF-8 byte-order mark is searched as it is shown.
    EXPECT_EQ(ExtractFileText("d:\\run\\u.txt"), QString::fromUtf8("Текст"));
    EXPECT_EQ(ExtractText(TextAsPage(kBomText)), QString::fromUtf8("Текст"));
    // Characters past the first plane and markup-like text come through the page whole.
    EXPECT_EQ(ExtractText(TextAsPage("\xEF\xBB\xBF\xF0\x9F\x8C\x8D <b>&amp;\"")), QString::fromUtf8("\xF0\x9F\x8C\x8D <b>&amp;\""));
    EXPECT_TRUE(ExtractFileText("d:\\run\\p.gif").isEmpty());
    // A missing file throws, whereas a picture just gives empty text, so callers can tell the two
    // apart.
    EXPECT_THROW(ExtractFileText("d:\\run\\none.htm"), std::exception);
    CloseContainer();
}

}  // namespace
}  // namespace eb::html
