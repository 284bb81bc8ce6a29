// Pages far heavier than their size: each is drawn, or told too large, within bounded memory (the
// peak resident size of this process) and bounded work (the layer's own counts).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLoggingCategory>

#include <fstream>
#include <malloc.h>
#include <new>

#include "heavy_pages.h"
#include "html/frameviewer.h"
#include "html/htmlcontainer.h"
#include "html/htmlengine.h"
#include "html/htmlrender.h"
#include "html/htmltext.h"
#include "html_test_util.h"

namespace eb::html {
namespace {

using namespace eb::test;

#if defined(__SANITIZE_ADDRESS__)
constexpr long kSanitizerFactor = 3;  // shadow memory and the quarantine of freed blocks
#else
constexpr long kSanitizerFactor = 1;
#endif

// The peak resident size is set back to the present one, so that each page is measured alone.
// Freed memory goes back to the system first: what the last page left in the heap would hide
// the next one's growth.
void ResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}
long PeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    return -1;
}
long CurrentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

// The peak above the resident size before, while `work` runs.
template <class F>
long PeakGrowthMiB(F&& work) {
    ResetPeak();
    const long before = CurrentMiB();
    work();
    return PeakMiB() - before;
}

QString TextOf(const THtmlDocument& doc) {
    QString s;
    for (const TTextRun& r : doc.Runs()) s += r.text;
    return s;
}

const QString kTooLarge = QString::fromUtf8("Страница слишком велика для показа.");

// Laid out or not (frames out of sight are laid out when shown).
bool ShowsTooLarge(const THtmlDocument& doc) {
    if (!doc.Refused() || !doc.Doc() || !doc.Doc()->root()) return false;
    litehtml::tstring text;
    doc.Doc()->root()->get_text(text);
    return QString::fromUtf8(text.c_str()).simplified().contains(kTooLarge);
}

struct TShown {
    std::unique_ptr<THtmlDocument> doc;
    long peakMiB = 0;
};

TShown Show(const std::string& page) {
    TShown s;
    s.peakMiB = PeakGrowthMiB([&] {
        s.doc = std::make_unique<THtmlDocument>(TViewSettings{}, test::MemorySource(std::make_shared<std::map<std::string, std::string>>()));
        s.doc->Load(page, "d:\\run\\page.htm");
        s.doc->Render(800);
    });
    return s;
}

bool RunIsRed(const THtmlDocument& doc, const QString& word) {
    for (const TTextRun& r : doc.Runs()) {
        if (r.text != word) continue;
        QImage img(800, r.rect.bottom() + 1, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const_cast<THtmlDocument&>(doc).Draw(&p, QRect(0, 0, 800, img.height()), QPoint(0, 0));
        p.end();
        return test::HasColor(img, r.rect, QColor(255, 0, 0));
    }
    return false;
}

TEST(PageBounds, ARuleOfManyDescendantStepsCostsItsStepsTimesTheElements) {
    // 150 blocks deep: the engine's own matching tries every way the steps fall on the ancestors.
    for (int steps : {22, 30, 40, static_cast<int>(kMaxSelectorSteps)}) {
        const unsigned long before = MatchWork();
        TShown s = Show(DescendantRulePage(steps));
        const unsigned long work = MatchWork() - before;
        EXPECT_TRUE(RunIsRed(*s.doc, "deep")) << steps;
        EXPECT_LT(work, 150ul * static_cast<unsigned long>(steps) * 4 + 20'000) << steps;
    }
    // More steps than blocks: nothing matches.
    TShown s = Show(DescendantRulePage(40, 39));
    EXPECT_FALSE(RunIsRed(*s.doc, "deep"));
    s = Show(DescendantRulePage(40, 40));
    EXPECT_TRUE(RunIsRed(*s.doc, "deep"));
}

TEST(PageBounds, ARuleOfTooManyStepsIsLeftOut) {
    const unsigned long before = MatchWork();
    TShown s = Show(DescendantRulePage(20'000));
    EXPECT_FALSE(s.doc->Refused());
    EXPECT_FALSE(RunIsRed(*s.doc, "deep"));
    EXPECT_LT(MatchWork() - before, 50'000ul);
    EXPECT_LT(s.peakMiB, 64 * kSanitizerFactor);
    // Just within the bound it is kept.
    s = Show(DescendantRulePage(static_cast<int>(kMaxSelectorSteps), 70));
    EXPECT_TRUE(RunIsRed(*s.doc, "deep"));
}

TEST(PageBounds, SheetsKeepTheirRulesUpToTheBound) {
    std::size_t left = 3, dropped = 0;
    const std::string css = "/* a { } */ p, q { color: red } @media screen { b { x: y } i { x: y } } u { } "
                            "@font-face { font-family: f } s { content: \"}\" } em { }";
    const std::string out = BoundSheet(css, left, dropped);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(dropped, 4u);  // i, u, s and em: past three selectors
    EXPECT_NE(out.find("p, q { color: red }"), std::string::npos);
    EXPECT_NE(out.find("@media screen { b { x: y }"), std::string::npos);
    EXPECT_NE(out.find("@font-face { font-family: f }"), std::string::npos);
    EXPECT_EQ(out.find("i {"), std::string::npos);
    EXPECT_EQ(out.find("em"), std::string::npos);
    left = 100;
    EXPECT_EQ(BoundSheet("a:not(b c d e) > [x=\"y z\"] { }", left, dropped), "a:not(b c d e) > [x=\"y z\"] { }");
    EXPECT_EQ(dropped, 0u);
}

TEST(PageBounds, MatchingPastItsBudgetIsToldTooLarge) {
    std::string css, body;
    for (int i = 0; i < 500; ++i) css += ".c" + std::to_string(i) + " p { color: red }\n";
    for (int i = 0; i < 400; ++i) body += "<p id=p" + std::to_string(i) + ">x</p>";
    const std::string page = "<html><head><style>" + css + "</style></head><body>" + body + "</body></html>";
    SetMatchBudget(100'000);
    const unsigned long before = MatchWork();
    TShown s = Show(page);
    const unsigned long work = MatchWork() - before;
    SetMatchBudget(kMaxMatchWork);
    EXPECT_TRUE(ShowsTooLarge(*s.doc));
    EXPECT_LE(work, 100'000ul);
    s = Show(page);
    EXPECT_FALSE(s.doc->Refused());
    EXPECT_TRUE(TextOf(*s.doc).contains("x"));
}

TEST(PageBounds, TheTextOfHeavyPagesIsReadWithinTheBounds) {
    // The search walk reads every page: none of these may hold it up.
    QString text;
    long peak = PeakGrowthMiB([&] { text = ExtractText(AttributesPage(200'000)); });
    EXPECT_EQ(text.trimmed(), "text");
    EXPECT_LT(peak, 64 * kSanitizerFactor);
    peak = PeakGrowthMiB([&] { text = ExtractText(ParagraphsPage(999'000)); });
    EXPECT_TRUE(text.isEmpty());  // told too large to show: nothing to find either
    EXPECT_LT(peak, 64 * kSanitizerFactor);
    peak = PeakGrowthMiB([&] { text = ExtractText(NestedTablesPage(100'000)); });
    EXPECT_EQ(text.trimmed(), "inner");
    EXPECT_LT(peak, 64 * kSanitizerFactor);
}

TEST(PageBounds, TablesNestedDeepAreBuiltFlat) {
    for (int depth : {5'000, 100'000}) {
        TShown s = Show(NestedTablesPage(depth));
        EXPECT_FALSE(s.doc->Refused()) << depth;
        EXPECT_TRUE(TextOf(*s.doc).contains("inner")) << depth;
        EXPECT_LT(s.peakMiB, 128 * kSanitizerFactor) << depth;
    }
}

TEST(PageBounds, ALayoutPastItsBoundIsToldTooLarge) {
    // Tables nested as deep as they are kept, around blocks nested deep: the engine measures each
    // table's cells more than once, and walks up the tree for the room of every line.
    std::string page = RepeatText("<table><tr><td>", 32) + "inner" + RepeatText("<br>", 200) + RepeatText("</td></tr></table>", 32);
    const unsigned long before = LayoutWork();
    TShown s = Show(page);
    const unsigned long work = LayoutWork() - before;
    EXPECT_TRUE(ShowsTooLarge(*s.doc));
    EXPECT_LE(work, kMaxLayoutWork + 1000);
    // The same nesting around less is drawn.
    s = Show(RepeatText("<table><tr><td>", 32) + "inner" + RepeatText("<br>", 4) + RepeatText("</td></tr></table>", 32));
    EXPECT_FALSE(s.doc->Refused());
    EXPECT_TRUE(TextOf(*s.doc).contains("inner"));
}

TEST(PageBounds, ManyLineBreaksTakeOneLookAtTheirSiblings) {
    for (int count : {2'000, 20'000}) {
        const unsigned long before = BreakScans();
        TShown s = Show(BreaksPage(count));
        EXPECT_FALSE(s.doc->Refused());
        EXPECT_TRUE(TextOf(*s.doc).contains("last"));
        EXPECT_GT(s.doc->Height(), count * 10);  // each an empty line
        EXPECT_LE(BreakScans() - before, static_cast<unsigned long>(count) * 4 + 100) << count;
    }
}

TEST(PageBounds, AttributesPastTheBoundAreLeftOut) {
    QLoggingCategory::setFilterRules("eb.html.debug=true");
    static QStringList said;
    said.clear();
    const auto old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { said << m; });
    TShown s = Show(AttributesPage(200'000));
    qInstallMessageHandler(old);
    QLoggingCategory::setFilterRules("eb.html.debug=false");
    ASSERT_FALSE(s.doc->Refused());
    auto p = s.doc->Doc()->root()->select_one("p");
    ASSERT_TRUE(p);
    EXPECT_NE(p->get_attr("a0"), nullptr);
    EXPECT_NE(p->get_attr(("a" + std::to_string(kMaxTagAttributes - 1)).c_str()), nullptr);
    EXPECT_EQ(p->get_attr(("a" + std::to_string(kMaxTagAttributes)).c_str()), nullptr);
    EXPECT_TRUE(TextOf(*s.doc).contains("text"));
    EXPECT_LT(s.peakMiB, 64 * kSanitizerFactor);
    EXPECT_TRUE(said.join('\n').contains("attributes left out")) << said.join('\n').toStdString();
    // Values in quotes may hold what ends a tag elsewhere.
    std::size_t dropped = 0;
    const std::string tag = "<p " + RepeatText("x=\"a > b\" ", kMaxTagAttributes) + "y='>'>after";
    EXPECT_EQ(DropExtraAttributes(tag, dropped), "<p " + RepeatText(" x=\"a > b\"", kMaxTagAttributes).substr(1) + ">after");
    EXPECT_EQ(dropped, 1u);
}

TEST(PageBounds, PagesOfTooManyElementsAreToldTooLarge) {
    struct TCase {
        const char* name;
        std::string page;
    };
    const TCase cases[] = {{"31 MiB of text", TextPage(31u << 20)}, {"999,000 paragraphs", ParagraphsPage(999'000)}};
    for (const TCase& c : cases) {
        EXPECT_GT(CountPage(c.page).Memory(), kMaxPageMemory) << c.name;
        TShown s = Show(c.page);
        EXPECT_TRUE(ShowsTooLarge(*s.doc)) << c.name;
        // The page's own text is held three times on the way (bytes, decoded, counted).
        EXPECT_LT(s.peakMiB, static_cast<long>(c.page.size() >> 20) * 3 + 64 * kSanitizerFactor) << c.name;
    }
}

TEST(PageBounds, APageJustWithinTheElementsIsDrawn) {
    const std::string page = ParagraphsPage(static_cast<int>(kMaxPageMemory / (kTagMemory + kTextMemory)) - 1000);
    ASSERT_LT(CountPage(page).Memory(), kMaxPageMemory);
    TShown s = Show(page);
    EXPECT_FALSE(s.doc->Refused());
    EXPECT_GT(s.doc->Height(), 100'000);
    // A quarter over the cap: the parser's tree and the page's text beside the document.
    EXPECT_LT(s.peakMiB, static_cast<long>(kMaxPageMemory >> 20) * 5 / 4 * kSanitizerFactor);
}

TEST(PageBounds, DensePagesOfAFewMegabytesAreDrawn) {
    // As dense as books have them: each takes hundreds of megabytes, and is shown.
    struct TCase {
        const char* name;
        std::string page;
        QString last;  // the last words of the page
    };
    const std::string table = LongTablePage(5u << 20);
    const std::size_t rows = CountPage(table).tags / 7;
    const TCase cases[] = {
        {"a table of 5 MB", table, QString("cell %1.5 text").arg(rows - 1)},
        {"a dictionary of 2 MB in a definition list", DictionaryPage(2u << 20, true), {}},
        {"a dictionary of 2 MB in paragraphs", DictionaryPage(2u << 20, false), {}},
        {"100,000 paragraphs", ParagraphsPage(100'000), {}},
    };
    for (const TCase& c : cases) {
        const TPageCost cost = CountPage(c.page);
        ASSERT_LT(cost.Memory(), kMaxPageMemory) << c.name;
        TShown s = Show(c.page);
        ASSERT_FALSE(s.doc->Refused()) << c.name;
        EXPECT_FALSE(ShowsTooLarge(*s.doc)) << c.name;
        EXPECT_GT(s.doc->Height(), static_cast<int>(cost.tags)) << c.name;  // more than a pixel an element
        if (!c.last.isEmpty()) {
            EXPECT_TRUE(TextOf(*s.doc).contains(c.last)) << c.name;
        }
        // What it took is what the bounds reckoned it takes, give or take a quarter.
        EXPECT_LT(s.peakMiB, (static_cast<long>(cost.Memory() >> 20) * 5 / 4 + 64) * kSanitizerFactor) << c.name;
    }
}

// A container whose memory runs out once: while the document's styles are worked out (a font
// made), or while it is laid out (a word measured). (Not while the parser's tree is turned into
// elements: the engine would lose that tree.)
class TScarceContainer : public TDocContainer {
public:
    enum class When { Build, Layout };
    explicit TScarceContainer(When when)
        : TDocContainer(TViewSettings{}, test::MemorySource(std::make_shared<std::map<std::string, std::string>>()), false), when_(when) {}
    litehtml::uint_ptr create_font(const litehtml::tchar_t* face, int size, int weight, litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override {
        if (when_ == When::Build && size > 20 && !failed_) {
            failed_ = true;
            throw std::bad_alloc();
        }
        return TDocContainer::create_font(face, size, weight, italic, decoration, fm);
    }
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override {
        if (when_ == When::Layout && !failed_ && text && std::string(text) == "x") {
            failed_ = true;
            throw std::bad_alloc();
        }
        return TDocContainer::text_width(text, font);
    }

private:
    When when_;
    bool failed_ = false;
};

TEST(PageBounds, RunningOutOfMemoryShowsTheMessage) {
    for (auto when : {TScarceContainer::When::Build, TScarceContainer::When::Layout}) {
        THtmlDocument doc(TViewSettings{}, std::make_unique<TScarceContainer>(when));
        doc.Load("<html><body><h1>big</h1>" + ParagraphsPage(100) + "</body></html>", "d:\\run\\page.htm");
        EXPECT_GT(doc.Render(800), 0);
        EXPECT_TRUE(ShowsTooLarge(doc)) << static_cast<int>(when);
    }
}

struct TFrames {
    std::unique_ptr<TFrameViewer> viewer;
    long peakMiB = 0;
};

TFrames ShowFrames(std::shared_ptr<std::map<std::string, std::string>> files) {
    TFrames f;
    f.peakMiB = PeakGrowthMiB([&] {
        f.viewer = std::make_unique<TFrameViewer>();
        f.viewer->SetContentSource(test::MemorySource(files));
        f.viewer->resize(800, 600);
        f.viewer->LoadFromFile("d:\\run\\top.htm");
    });
    return f;
}

TEST(PageBounds, AFrameSetOfTooManyFramesIsToldTooLarge) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    (*files)["d:\\run\\top.htm"] = NestedFramesPage(64, 3, "small.htm");
    (*files)["d:\\run\\small.htm"] = "<p>small</p>";
    TFrames f = ShowFrames(files);
    ASSERT_EQ(f.viewer->FrameCount(), 1);
    ASSERT_TRUE(f.viewer->ActiveViewer()->Document());
    EXPECT_TRUE(ShowsTooLarge(*f.viewer->ActiveViewer()->Document()));
    EXPECT_LT(f.peakMiB, 128 * kSanitizerFactor);
    // Within the bound the frames are shown.
    (*files)["d:\\run\\top.htm"] = NestedFramesPage(6, 3, "small.htm");
    f = ShowFrames(files);
    EXPECT_EQ(f.viewer->FrameCount(), 216);
    EXPECT_FALSE(f.viewer->Viewers().back()->Document()->Refused());
}

TEST(PageBounds, FramesShareTheBoundsOfOnePage) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    // Each page is a third of the bytes a page may have and more: the third frame finds too
    // little left.
    const std::string filler = "<!--" + std::string(kMaxPageBytes / 3 + 1024, 'x') + "-->";
    (*files)["d:\\run\\top.htm"] = FramesPage(4, "part.htm");
    (*files)["d:\\run\\part.htm"] = "<p>part</p>" + filler;
    TFrames f = ShowFrames(files);
    const auto viewers = f.viewer->Viewers();
    ASSERT_EQ(viewers.size(), 4u);
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        ASSERT_TRUE(viewers[i]->Document()) << i;
        EXPECT_EQ(ShowsTooLarge(*viewers[i]->Document()), i >= 2) << i;
    }
    // Frames that are too large each on their own (10 MiB of words, past the memory a page may take).
    (*files)["d:\\run\\top.htm"] = FramesPage(16, "text.htm");
    (*files)["d:\\run\\text.htm"] = TextPage(10u << 20);
    ASSERT_GT(CountPage((*files)["d:\\run\\text.htm"]).Memory(), kMaxPageMemory);
    f = ShowFrames(files);
    for (THTMLViewer* v : f.viewer->Viewers()) EXPECT_TRUE(ShowsTooLarge(*v->Document()));
    // Each frame's page is read once: no more than the pages' bytes and a little.
    EXPECT_LT(f.peakMiB, static_cast<long>(16 * ((*files)["d:\\run\\text.htm"].size() >> 20) + 96) * kSanitizerFactor);
}

TEST(PageBounds, RenderToldTooLargeDrawsTheMessage) {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    (*files)["d:\\run\\top.htm"] = ParagraphsPage(999'000);
    const QImage img = RenderPage("d:\\run\\top.htm", 400, PaneDefaults(), test::MemorySource(files));
    EXPECT_LT(img.height(), 200);
    EXPECT_TRUE(test::HasColor(img, img.rect(), Qt::black));
}

}  // namespace
}  // namespace eb::html
