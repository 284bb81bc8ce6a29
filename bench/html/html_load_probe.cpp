// One bench page loaded (and laid out) a given number of times, nothing else: the run to count
// instructions of under callgrind or perf stat, which do not depend on the machine's load.
//   html_load_probe [KB=512] [times=1] [layout]   (3 KB and below: the text page; above: the table)
#include <QApplication>

#include <cstdio>
#include <stdexcept>

#include "bench_pages.h"
#include "html/htmlengine.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::size_t kb = argc > 1 ? std::stoul(argv[1]) : 512;
    const int times = argc > 2 ? std::stoi(argv[2]) : 1;
    const bool layout = argc > 3 && std::string(argv[3]) == "layout";
    const std::string page = kb <= 3 ? TextPage(kb * 1024) : TablePage(kb * 1024);
    eb::html::TContentSource none;
    none.exists = [](const std::string&) { return false; };
    none.read = [](const std::string& p) -> std::string { throw std::runtime_error(p); };
    int height = 0;
    for (int i = 0; i < times; ++i) {
        eb::html::THtmlDocument doc(eb::html::TViewSettings{}, none);
        doc.Load(page, "d:\\run\\bench.htm");
        if (layout) height = doc.Render(800);
    }
    std::printf("height %d\n", height);
    return 0;
}
