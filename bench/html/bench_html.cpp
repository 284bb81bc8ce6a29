// Parse, layout and paint of a 3 KB page and of a 500 KB table page, by the engine and by
// QTextDocument on the same pages in the same run (the ratios are printed at the end); plain-text
// extraction of 3,000 pages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdio>
#include <map>

#include "html/htmlengine.h"
#include "html/htmltext.h"

namespace {

using namespace eb::html;

std::string SmallPage() {
    std::string s = "<html><head><title>Chapter</title></head><body bgcolor=#ffffee><h2>Chapter one</h2>";
    while (s.size() < 3000)
        s += "<p><font face=Arial size=2>Text of the chapter with <b>bold</b> and <a href=next.htm>a link</a> "
             "and a few more words to fill the line.</font></p>";
    return s + "</body></html>";
}

std::string TablePage() {
    std::string s = "<html><body><table border=1 cellpadding=3 cellspacing=0 width=100%>";
    for (int row = 0; s.size() < 500 * 1024; ++row) {
        s += "<tr bgcolor=" + std::string(row % 2 ? "#eeeeee" : "#ffffff") + ">";
        for (int c = 0; c < 6; ++c) s += "<td>cell " + std::to_string(row) + "." + std::to_string(c) + " text</td>";
        s += "</tr>";
    }
    return s + "</table></body></html>";
}

const std::string& Page(int which) {
    static const std::string small = SmallPage(), table = TablePage();
    return which == 0 ? small : table;
}

TContentSource NoFiles() {
    TContentSource s;
    s.exists = [](const std::string&) { return false; };
    s.read = [](const std::string& p) -> std::string { throw std::runtime_error(p); };
    return s;
}

void BM_Engine(benchmark::State& state) {
    const std::string& page = Page(static_cast<int>(state.range(0)));
    QImage img(800, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        THtmlDocument doc(TViewSettings{}, NoFiles());
        doc.Load(page, "d:\\run\\bench.htm");
        doc.Render(800);
        QPainter p(&img);
        doc.Draw(&p, QRect(0, 0, 800, 600), QPoint(0, 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_QTextDocument(benchmark::State& state) {
    const std::string& page = Page(static_cast<int>(state.range(0)));
    const QString html = QString::fromStdString(page);
    QImage img(800, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        doc.setTextWidth(800);
        benchmark::DoNotOptimize(doc.size());
        QPainter p(&img);
        doc.drawContents(&p, QRectF(0, 0, 800, 600));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_ExtractText3000Pages(benchmark::State& state) {
    std::vector<std::string> pages;
    for (int i = 0; i < 3000; ++i) pages.push_back(SmallPage() + "<p>page " + std::to_string(i) + "</p>");
    for (auto _ : state) {
        std::size_t chars = 0;
        for (const auto& p : pages) chars += static_cast<std::size_t>(ExtractText(p).size());
        benchmark::DoNotOptimize(chars);
    }
}

BENCHMARK(BM_Engine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractText3000Pages)->Unit(benchmark::kMillisecond)->Iterations(2);

// Keeps the times of the runs for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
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
    for (const char* arg : {"0", "1"}) {
        const auto e = reporter.times.find(std::string("BM_Engine/") + arg);
        const auto q = reporter.times.find(std::string("BM_QTextDocument/") + arg);
        if (e != reporter.times.end() && q != reporter.times.end() && q->second > 0)
            std::printf("%s page: engine / QTextDocument = %.2f\n", arg[0] == '0' ? "3 KB" : "500 KB table", e->second / q->second);
    }
    benchmark::Shutdown();
    return 0;
}
