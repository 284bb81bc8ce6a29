// Builds a contents tree of 100,000 items from a file and syncs it to 1,000 pages, against reading
// the same file line by line with the description-file line reader; prints both times and the
// ratio. Run with QT_QPA_PLATFORM=offscreen where there is no display.
#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/tree/TreeViews.h"
#include "skin/DockLayout.h"
#include "store/stream.h"

namespace {

// The least a tree column needs around it: a panel of fixed size, a splitter, two button commands
// and a program folder, so that the tree is timed without a skin.
class BenchHost : public eb::TTreeHost {
public:
    // The splitter is given the panel's address, so the panel must be constructed first. Members
    // are initialised in the order of their declaration, whatever the order written here.
    BenchHost() : panel(nullptr), splitter(new eb::TSplitterBar(&panel, Qt::gray)) {
        panel.resize(673, 421);
        panel.show();
    }
    QWidget* BackgroundPanel() override { return &panel; }
    QWidget* Splitter() override { return splitter; }
    int CurrentScreen() const override { return 1; }
    std::string ProgramFolder() const override { return folder; }
    int ButtonCount() const override { return 2; }
    // Index 0 is "nextchapter" and index 1 "prevchapter", which matches the count of two above.
    std::string ButtonCommand(int i) const override { return i ? "prevchapter" : "nextchapter"; }
    void SetButtonHint(int, const QString& h) override { hints += h.size(); }
    void SkinMouseMove(int, int) override {}
    QWidget panel;
    eb::TSplitterBar* splitter;
    // Must end in a slash, since file names are appended to it directly. It is set after
    // construction and before the first column is made.
    std::string folder;
    long long hints = 0;
};

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto dir = std::filesystem::temp_directory_path() / ("bench_tree_" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(dir);
    const int n = 100000;
    {
        std::ofstream out(dir / "tree.txt", std::ios::binary);
        for (int i = 0; i < n; ++i)
            out << std::string(static_cast<std::size_t>(i % 5), '\t') << "page" << i << ".htm;Item number " << i << "\r\n";
    }
    BenchHost host;
    host.folder = dir.string() + "/";
    const std::string file = host.folder + "tree.txt";

    // Each figure is the best of three rounds, taken separately, so the three may come from
    // different rounds. The high start values lose to any real time.
    double read = 1e300, build = 1e300, sync = 1e300;
    std::size_t lines = 0;
    for (int round = 0; round < 3; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        // Opening the file is inside the timed span, so the reference covers the whole way from
        // file name to last line.
        eb::TComprStream s(file);
        std::string line;
        lines = 0;
        while (eb::ReadTextLine(s, line)) ++lines;
        auto t1 = std::chrono::steady_clock::now();
        read = std::min(read, Ms(t0, t1));

        eb::RTree record;
        record.vw = 233;
        record.vh = 511;
        record.fn = "tree.txt";
        auto t2 = std::chrono::steady_clock::now();
        // The column is destroyed at the end of each round, after the last clock reading, so
        // tearing down 100,000 items isn't timed and each round builds from nothing.
        auto column = std::make_unique<eb::TTreeColumn>(&host, std::vector<eb::RTree>{record});
        auto t3 = std::chrono::steady_clock::now();
        // 1,000 page changes spread over the whole tree.
        for (int k = 0; k < 1000; ++k) column->SyncToPage("d:\\run\\page" + std::to_string((k * 7919) % n) + ".htm");
        auto t4 = std::chrono::steady_clock::now();
        // The page of the final sync: 999 * 7919 is 7,911,081, which leaves 11081. As each line of
        // the file makes one item, the item of that index should be selected.
        const int last = (999 * 7919) % n;
        // Checked outside the timed spans. A mismatch is only reported; the figures are still
        // printed and the exit code stays 0.
        if (column->SecondaryTree()->ItemCount() != n || column->SecondaryTree()->SelectedItem() != last)
            std::printf("the tree did not follow the pages\n");
        build = std::min(build, Ms(t2, t3));
        sync = std::min(sync, Ms(t3, t4));
    }
    std::filesystem::remove_all(dir);
    std::printf("tree: %zu lines; read line by line %.1f ms; build %.1f ms (%.1fx); 1000 syncs %.1f ms (%.3f ms each, %.2fx the read)\n",
                lines, read, build, build / read, sync, sync / 1000, sync / read);
    return 0;
}
