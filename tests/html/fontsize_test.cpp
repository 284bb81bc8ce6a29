// Font sizes between whole pixels, measured and drawn as such: tiny pages beside the geometry
// headless Chromium gives them with the pane's defaults (Arial 11 px, 800 px wide; the numbers in
// the cases are Chromium's).
#include <gtest/gtest.h>

#include "html/htmlengine.h"
#include "html_test_util.h"

namespace eb::html {
namespace {

using test::Pane;
using test::Render;

// The n-th run (from 0) whose text is this word.
const TTextRun* Word(const test::Rendered& r, const QString& word, int n = 0) {
    for (const auto& run : r.doc->Runs())
        if (run.text == word && n-- == 0) return &run;
    return nullptr;
}

struct WordAt {
    const char* word;
    int n;       // which of the runs of that word
    double x, y;  // Chromium's
};

void ExpectWords(const test::Rendered& r, std::initializer_list<WordAt> words) {
    for (const WordAt& w : words) {
        const TTextRun* run = Word(r, QString::fromUtf8(w.word), w.n);
        ASSERT_TRUE(run) << w.word;
        EXPECT_NEAR(run->rect.x(), w.x, 2) << w.word;  // spaces are whole pixels (2 for 2.14)
        EXPECT_NEAR(run->rect.y(), w.y, 1) << w.word;
    }
}

TEST(FontSizes, SeventyPercentOfElevenPixelsWrapsAsSevenPointSeven) {
    // At 8 px the line is 4 % wider: "and" no longer fits on the first line.
    auto r = Render("<style>body {font-size: 70%}</style><body><div style='width:300px'>The quick brown fox jumps over the lazy "
                    "dog, then runs away into the wood again and again, never to be seen by anyone at all.</div>",
                    800, Pane());
    ExpectWords(r, {{"brown", 0, 43.45, 8}, {"wood", 0, 246.00, 8}, {"and", 0, 287.47, 8}, {"again,", 0, 8, 17}, {"anyone", 0, 100.73, 17},
                    {"all.", 0, 136.64, 17}});
    EXPECT_EQ(Word(r, "The")->rect.height(), 9);
}

TEST(FontSizes, PointsAreNotRoundedToPixels) {
    // 11 pt is 14.67 px: its line is 16 px high (15 px gives 17) and its words narrower.
    auto r = Render("<p style='font-size:11pt'>Eleven points of text.</p>", 800, Pane());
    ExpectWords(r, {{"Eleven", 0, 8, 8}, {"points", 0, 56.88, 8}, {"of", 0, 100.06, 8}, {"text.", 0, 116.36, 8}});
    EXPECT_EQ(Word(r, "text.")->rect.height(), 16);
    EXPECT_NEAR(Word(r, "Eleven")->rect.width(), 44.83, 1);
}

TEST(FontSizes, TextInsideTakesTheExactSizeAndCompoundsOnIt) {
    // Bold text of a 7.7 px body, and 80 % of 7.7 px (6.16 px, 7 px high lines).
    auto r = Render("<style>body {font-size: 70%}</style><body><p><b>bold</b> <span style='font-size:80%'>small small small</span></p>",
                    800, Pane());
    ExpectWords(r, {{"bold", 0, 8, 8}, {"small", 0, 26.38, 9}, {"small", 1, 42.44, 9}, {"small", 2, 58.52, 9}});
    EXPECT_NEAR(Word(r, "bold")->rect.width(), 16.23, 0.8);
    EXPECT_EQ(Word(r, "small")->rect.height(), 7);
}

TEST(FontSizes, TextIsDrawnAtTheExactSize) {
    // Ten m's are 64 px wide at 7.7 px (66.6 at 8 px) and 122 px at 11 pt (124.9 at 15 px).
    auto r = Render("<style>body {font-size: 70%}</style><body style='margin:8px'><div>mmmmmmmmmm</div>"
                    "<div style='font-size:11pt'>mmmmmmmmmm</div>",
                    800, Pane());
    struct Ink {
        int top, bottom;
        double width;
    };
    for (const Ink& ink : {Ink{8, 16, 64.05}, Ink{17, 32, 122.09}}) {
        int right = -1;
        for (int y = ink.top; y <= ink.bottom; ++y)
            for (int x = 0; x < 300; ++x)
                if (qGray(r.image.pixel(x, y)) < 128) right = std::max(right, x);
        // The last stem of the last m ends a little before its advance does.
        EXPECT_GE(right + 1, 8 + ink.width - 2) << ink.width;
        EXPECT_LE(right + 1, 8 + ink.width) << ink.width;
    }
}

}  // namespace
}  // namespace eb::html
