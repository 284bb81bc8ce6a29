// A document of 200 printed pages: the preview's format (layout at the printer's width, page
// breaks between lines, every page recorded as a picture) against the engine's own layout of the
// same document at the same width; the ratio is printed at the end, with the page count.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>

#include <cstdio>
#include <map>

#include "html/htmlengine.h"
#include "html/htmlprint.h"

namespace {

using namespace eb::html;

// The document names no pictures or style files, so every file is reported missing and a read
// throws.
TContentSource NoFiles() {
    TContentSource s;
    s.exists = [](const std::string&) { return false; };
    s.read = [](const std::string& p) -> std::string { throw std::runtime_error(p); };
    return s;
}

// Both i % 40 and i % 25 hold at i = 0, so the document opens with a heading and a table after its
// first paragraph. With 800 paragraphs there are 20 headings and 32 tables.
std::string Document(int paragraphs) {
    std::string s = "<html><head><title>Book</title></head><body>";
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 40 == 0) s += "<h2>Chapter " + std::to_string(i / 40 + 1) + "</h2>";
        s += "<p>Paragraph " + std::to_string(i) +
             " of the chapter, with <b>bold</b> words, <a href=next.htm>a link</a> and enough text to run over "
             "two lines of the printed page, as the chapters of a book do.</p>";
        if (i % 25 == 0) s += "<table border=1 width=100%><tr><td>cell</td><td>cell</td><td>cell</td></tr></table>";
    }
    return s + "</body></html>";
}

// Made on the first call, which must come after the QApplication exists, and kept to the end of
// the process. Everything formats for this one printer, so page size and resolution are the same
// in both benchmarks.
QPrinter& Printer() {
    static QPrinter* p = [] {
        auto* printer = new QPrinter(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QStringLiteral("/dev/null"));
        return printer;
    }();
    return *p;
}

// The paragraphs that fill 200 pages, found once.
const std::string& TwoHundredPages() {
    static const std::string doc = [] {
        TMetaFilePrinter mp(&Printer());
        int n = 800;
        for (;;) {
            const std::string d = Document(n);
            mp.Format(d, "d:\\run\\book.htm", TViewSettings{}, NoFiles(), 1.0);
            if (mp.PageCount() >= 200) {
                std::printf("document: %d paragraphs, %d pages, %zu KB\n", n, mp.PageCount(), d.size() / 1024);
                return d;
            }
            // Scales the count by the pages still wanting: 800 paragraphs on 50 pages give 800 *
            // 200 / 50 + 20 = 3,220. Below 200 pages the quotient is at least n, so the extra 20
            // makes every try longer than the last. The max keeps a count of 0 pages from dividing
            // by zero.
            n = n * 200 / std::max(1, mp.PageCount()) + 20;
        }
    }();
    return doc;
}

void BM_EngineLayout(benchmark::State& state) {
    // Called before the timed loop, as the first call also searches for the document's length.
    const std::string& doc = TwoHundredPages();
    TMetaFilePrinter mp(&Printer());
    // Printer pixels turned into the engine's 96 per inch: a content width of 9,600 at 1,200 per
    // inch gives 768.
    const int width = static_cast<int>(mp.ContentRect().width() * 96.0 / mp.PixelsPerInchX());
    for (auto _ : state) {
        // A new document each time, so loading is timed together with the layout, as the preview
        // also starts from the page text.
        THtmlDocument d(TViewSettings{}, NoFiles(), THtmlDocument::Media::Print);
        d.Load(doc, "d:\\run\\book.htm");
        benchmark::DoNotOptimize(d.Render(width));
    }
}

void BM_PreviewFormat(benchmark::State& state) {
    const std::string& doc = TwoHundredPages();
    TMetaFilePrinter mp(&Printer());
    int firstPageMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bool first = true;
        mp.Format(doc, "d:\\run\\book.htm", TViewSettings{}, NoFiles(), 1.0, [&](int page) {
            // Only the first report of page 1 in a pass is taken, so a repeated one cannot
            // overwrite the time. The counter shows the last pass.
            if (page == 1 && first) {
                firstPageMs = static_cast<int>(t.elapsed());
                first = false;
            }
            return true;
        });
        benchmark::DoNotOptimize(mp.PageCount());
    }
    state.counters["pages"] = mp.PageCount();
    state.counters["first_page_ms"] = firstPageMs;
}

// A fixed iteration count becomes part of the benchmark's name, "/iterations:3", and main looks
// the times up by that name. Change the two together.
BENCHMARK(BM_EngineLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewFormat)->Unit(benchmark::kMillisecond)->Iterations(3);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores the time under the full name before the base class prints the usual table; a later
    // run of the same name replaces it.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is made, which picks the platform then. A value given by
    // the user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With a filter on the command line one of the two may not have run; then no ratio is printed.
    const auto e = reporter.times.find("BM_EngineLayout/iterations:3");
    const auto f = reporter.times.find("BM_PreviewFormat/iterations:3");
    if (e != reporter.times.end() && f != reporter.times.end() && e->second > 0)
        std::printf("200 pages: preview format / engine layout = %.2f\n", f->second / e->second);
    benchmark::Shutdown();
    return 0;
}
