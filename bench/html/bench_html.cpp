// The HTML engine against QTextDocument on the same pages in the same run: parse, layout and
// repaint of one 800 x 600 screen measured apart, at 3 KB, 50 KB, 512 KB and 5 MB, with the first
// paint after a layout (also with none of the page's words drawn before: "FirstCold") and the
// scroll steps onto screens not drawn before; the ratios are printed at the end. Plain-text extraction of 3,000 pages.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdio>
#include <map>

#include "html/htmlcontainer.h"
#include "html/htmlengine.h"
#include "html/htmltext.h"
#include "bench_pages.h"

namespace {

using namespace eb::html;

constexpr int kW = 800, kH = 600;
const std::size_t kSizes[] = {3 * 1024, 50 * 1024, 512 * 1024, 5 * 1024 * 1024};
const char* const kNames[] = {"3 KB", "50 KB", "512 KB", "5 MB"};

const std::string& Page(int which) {
    static std::map<int, std::string> pages;
    auto& p = pages[which];
    if (p.empty()) p = which == 0 ? TextPage(kSizes[0]) : TablePage(kSizes[which]);
    return p;
}

TContentSource NoFiles() {
    TContentSource s;
    s.exists = [](const std::string&) { return false; };
    s.read = [](const std::string& p) -> std::string { throw std::runtime_error(p); };
    return s;
}

// A page loaded and laid out at the screen width once, for the passes that only draw it.
THtmlDocument& Shown(int which) {
    // Kept to the end of the process: the documents hold fonts that must not outlive the application.
    static auto* docs = new std::map<int, std::unique_ptr<THtmlDocument>>;
    auto& doc = (*docs)[which];
    if (!doc) {
        doc = std::make_unique<THtmlDocument>(TViewSettings{}, NoFiles());
        doc->Load(Page(which), "d:\\run\\bench.htm");
        doc->Render(kW);
    }
    return *doc;
}

// The screen repainted: the middle of the page (the top when the page is shorter).
int MiddleTop(int height) { return std::max(0, height / 2 - kH / 2); }

void BM_EngineParse(benchmark::State& state) {
    const std::string& page = Page(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        THtmlDocument doc(TViewSettings{}, NoFiles());
        doc.Load(page, "d:\\run\\bench.htm");
        benchmark::DoNotOptimize(doc.Loaded());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_EngineLayout(benchmark::State& state) {
    const std::string& page = Page(static_cast<int>(state.range(0)));
    THtmlDocument doc(TViewSettings{}, NoFiles());
    doc.Load(page, "d:\\run\\bench.htm");
    int width = kW;
    for (auto _ : state) {
        // Alternating widths: every pass lays the page out anew.
        benchmark::DoNotOptimize(doc.Render(width));
        width = width == kW ? kW - 1 : kW;
    }
}

// One screen drawn the way the viewer draws it, the page already shown once.
void BM_EngineRepaint(benchmark::State& state) {
    THtmlDocument& doc = Shown(static_cast<int>(state.range(0)));
    const int top = MiddleTop(doc.Height());
    QImage img(kW, kH, QImage::Format_RGB32);
    const QRect clip(0, top, kW, kH);
    {
        QPainter p(&img);
        doc.Paint(&p, clip, QPoint(0, -top));
    }
    for (auto _ : state) {
        QPainter p(&img);
        doc.Paint(&p, clip, QPoint(0, -top));
    }
}

// The same screen drawn by the engine directly, as the viewer drew it before the bands.
void BM_EngineDirect(benchmark::State& state) {
    THtmlDocument& doc = Shown(static_cast<int>(state.range(0)));
    const int top = MiddleTop(doc.Height());
    QImage img(kW, kH, QImage::Format_RGB32);
    const QRect clip(0, top, kW, kH);
    for (auto _ : state) {
        QPainter p(&img);
        p.fillRect(img.rect(), doc.Background());
        doc.Draw(&p, clip, QPoint(0, -top));
    }
}

// Scrolling down half a screen at a time from the middle: screens not drawn before.
void BM_EngineScroll(benchmark::State& state) {
    THtmlDocument& doc = Shown(static_cast<int>(state.range(0)));
    doc.DropBands();
    const int height = doc.Height();
    const int start = MiddleTop(height);
    int top = start;
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        doc.Paint(&p, QRect(0, top, kW, kH), QPoint(0, -top));
        top += kH / 2;
        if (top + kH > height) top = 0;
    }
}

// The first paint of a screen right after a layout (nothing of the page drawn yet): the middle
// screen of the page, laid out anew (not timed) before every pass.
void BM_EngineFirstPaint(benchmark::State& state) {
    THtmlDocument doc(TViewSettings{}, NoFiles());
    doc.Load(Page(static_cast<int>(state.range(0))), "d:\\run\\bench.htm");
    QImage img(kW, kH, QImage::Format_RGB32);
    int width = kW;
    for (auto _ : state) {
        state.PauseTiming();
        doc.Render(width);
        width = width == kW ? kW + 1 : kW;  // never narrower than the screen, as in the viewer
        const int top = MiddleTop(doc.Height());
        state.ResumeTiming();
        QPainter p(&img);
        doc.Paint(&p, QRect(0, top, kW, kH), QPoint(0, -top));
    }
}

// The same with no word drawn before in any page (words keep their glyphs once drawn).
void BM_EngineFirstCold(benchmark::State& state) {
    THtmlDocument doc(TViewSettings{}, NoFiles());
    doc.Load(Page(static_cast<int>(state.range(0))), "d:\\run\\bench.htm");
    QImage img(kW, kH, QImage::Format_RGB32);
    int width = kW;
    for (auto _ : state) {
        state.PauseTiming();
        doc.Render(width);
        width = width == kW ? kW + 1 : kW;
        const int top = MiddleTop(doc.Height());
        TDocContainer::SetKeptGlyphs(false);
        TDocContainer::SetKeptGlyphs(true);
        state.ResumeTiming();
        QPainter p(&img);
        doc.Paint(&p, QRect(0, top, kW, kH), QPoint(0, -top));
    }
}

void BM_QTextParse(benchmark::State& state) {
    const QString html = QString::fromStdString(Page(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}

void BM_QTextLayout(benchmark::State& state) {
    const QString html = QString::fromStdString(Page(static_cast<int>(state.range(0))));
    QTextDocument doc;
    doc.setHtml(html);
    int width = kW;
    for (auto _ : state) {
        doc.setTextWidth(width);
        benchmark::DoNotOptimize(doc.size());
        width = width == kW ? kW - 1 : kW;
    }
}

void QTextPaintAt(benchmark::State& state, bool scroll) {
    const QString html = QString::fromStdString(Page(static_cast<int>(state.range(0))));
    QTextDocument doc;
    doc.setHtml(html);
    doc.setTextWidth(kW);
    const int height = static_cast<int>(doc.size().height());
    int top = MiddleTop(height);
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::white);
        p.translate(0, -top);
        doc.drawContents(&p, QRectF(0, top, kW, kH));
        if (scroll) {
            top += kH / 2;
            if (top + kH > height) top = 0;
        }
    }
}
void BM_QTextRepaint(benchmark::State& state) { QTextPaintAt(state, false); }

void BM_QTextFirstPaint(benchmark::State& state) {
    QTextDocument doc;
    doc.setHtml(QString::fromStdString(Page(static_cast<int>(state.range(0)))));
    QImage img(kW, kH, QImage::Format_RGB32);
    int width = kW;
    for (auto _ : state) {
        state.PauseTiming();
        doc.setTextWidth(width);
        width = width == kW ? kW + 1 : kW;
        const int top = MiddleTop(static_cast<int>(doc.size().height()));
        state.ResumeTiming();
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::white);
        p.translate(0, -top);
        doc.drawContents(&p, QRectF(0, top, kW, kH));
    }
}
void BM_QTextScroll(benchmark::State& state) { QTextPaintAt(state, true); }

void BM_ExtractText3000Pages(benchmark::State& state) {
    std::vector<std::string> pages;
    for (int i = 0; i < 3000; ++i) pages.push_back(TextPage(kSizes[0]) + "<p>page " + std::to_string(i) + "</p>");
    for (auto _ : state) {
        std::size_t chars = 0;
        for (const auto& p : pages) chars += static_cast<std::size_t>(ExtractText(p).size());
        benchmark::DoNotOptimize(chars);
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < 4; ++i) b->Arg(i);
    b->Unit(benchmark::kMillisecond)->MinTime(0.3);
}

BENCHMARK(BM_EngineParse)->Apply(Sizes);
BENCHMARK(BM_QTextParse)->Apply(Sizes);
BENCHMARK(BM_EngineLayout)->Apply(Sizes);
BENCHMARK(BM_QTextLayout)->Apply(Sizes);
BENCHMARK(BM_EngineRepaint)->Apply(Sizes);
BENCHMARK(BM_QTextRepaint)->Apply(Sizes);
BENCHMARK(BM_EngineDirect)->Apply(Sizes);
// Each pass lays the page out first (not timed): few passes.
BENCHMARK(BM_EngineFirstPaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_QTextFirstPaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_EngineFirstCold)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(6);
// Fixed steps: the cost of the screens not drawn before is spread over the steps that follow.
BENCHMARK(BM_EngineScroll)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(24);
BENCHMARK(BM_QTextScroll)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(24);
BENCHMARK(BM_ExtractText3000Pages)->Unit(benchmark::kMillisecond)->Iterations(2);

// Keeps the times of the runs for the ratios: with repetitions (best interleaved, as the machine's
// load changes: --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true) the median.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")) {
                std::string name = r.run_name.function_name;
                if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
                times[name] = r.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The time of one benchmark at one page size; -1 when it did not run.
    auto time = [&](const char* prefix, const std::string& pass, int size) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%s/%d", prefix, pass.c_str(), size);
        const auto it = reporter.times.find(name);
        return it == reporter.times.end() ? -1.0 : it->second;
    };
    std::printf("\n%-8s %-8s %10s %10s %8s\n", "page", "pass", "engine ms", "QText ms", "ratio");
    for (const char* pass : {"Parse", "Layout", "Repaint", "Direct", "FirstPaint", "FirstCold", "Scroll"}) {
        for (int i = 0; i < 4; ++i) {
            const std::string qpass = std::string(pass) == "Direct" ? "Repaint" : std::string(pass) == "FirstCold" ? "FirstPaint" : pass;
            const double e = time("BM_Engine", pass, i), q = time("BM_QText", qpass, i);
            if (e < 0 || q <= 0) continue;
            std::printf("%-8s %-8s %10.3f %10.3f %8.2f\n", kNames[i], pass, e, q, e / q);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const double e = time("BM_Engine", "Parse", i) + time("BM_Engine", "Layout", i);
        const double q = time("BM_QText", "Parse", i) + time("BM_QText", "Layout", i);
        if (q > 0) std::printf("%-8s parse+layout engine / QTextDocument = %.2f\n", kNames[i], e / q);
    }
    const double r3 = time("BM_Engine", "Repaint", 0), r5 = time("BM_Engine", "Repaint", 3);
    if (r3 > 0 && r5 > 0) std::printf("repaint 5 MB / 3 KB = %.2f\n", r5 / r3);
    const double d3 = time("BM_Engine", "Direct", 0), d5 = time("BM_Engine", "Direct", 3);
    if (d3 > 0 && d5 > 0) std::printf("direct draw 5 MB / 3 KB = %.2f\n", d5 / d3);
    benchmark::Shutdown();
    return 0;
}
