// Lists a generated RAR archive of 10,000 entries (100 folders of 100 files, no folder entries)
// as listing pages, and runs `bsdtar -tvf` (libarchive-tools) on the same archive in the same run.
// Goal: the listing within 2 x bsdtar. Run by hand: build/bench/install/bench_listing
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "install/UnRar.h"
#include "platform/qtext.h"
#include "rar4_writer.h"

using Clock = std::chrono::steady_clock;

namespace {

// Stands in for the window: it keeps the pages it is sent to, so the caller can tell from their
// count whether a listing came out, and passes messages on to stderr.
struct Host : eb::TUnRarHost {
    bool PaneShowsListing() const override { return false; }
    void SetListingFlag(bool) override {}
    void NavigateTo(const std::string& page) override { pages.push_back(page); }
    void Message(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    std::vector<std::string> pages;
};

// The shortest of the rounds in seconds, as the one least disturbed by other load. Everything f
// does is timed, its set-up included.
template <class F>
double Best(int rounds, F&& f) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString archive = dir.filePath("big.rar");
    std::vector<eb::fixture::RarItem> items;
    const std::uint32_t when = eb::fixture::DosDateTime(2024, 3, 20, 12, 0, 0);
    // The names run from folder0\file0.txt to folder99\file99.txt. File i holds 200 + i bytes of
    // one letter, so a folder has 24,950 bytes and the whole set 2,495,000.
    for (int f = 0; f < 100; ++f)
        for (int i = 0; i < 100; ++i)
            items.push_back({"folder" + std::to_string(f) + "\\file" + std::to_string(i) + ".txt",
                             std::string(200 + i, 'a' + char(i % 26)), false, when});
    {
        // The block ends before anything is timed: leaving it closes the file, so both readers
        // find the archive complete on disk.
        const std::string bytes = eb::fixture::WriteRar4Store(items);
        QFile out(archive);
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    const int rounds = 7;
    int n = 0;
    const double ours = Best(rounds, [&] {
        Host host;
        // Each round gets a new directory, p0 to p6, so none finds what an earlier one left
        // behind. A new host each round keeps the page count below to that round alone.
        const QString priv = dir.filePath(QStringLiteral("p%1").arg(n++));
        QDir().mkpath(priv);
        eb::TUnRar unrar(host, priv);
        unrar.OpenArchive(eb::ToCp1251(archive), "page.htm");
        if (host.pages.size() != 1) std::fprintf(stderr, "listing failed\n");
    });
    const std::string command = "bsdtar -tvf '" + archive.toStdString() + "' > /dev/null";
    // The time includes starting the shell and the bsdtar process, while our listing runs inside
    // this process.
    const double bsdtar = Best(rounds, [&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bsdtar failed\n");
    });
    // The times are in seconds, hence the factor 1e3; 0.012 s against 0.008 s prints as 12.0 ms,
    // 8.0 ms and ratio 1.50.
    std::printf("10,000 entries: listing pages %.1f ms, bsdtar -tvf %.1f ms, ratio %.2f (goal <= 2)\n", ours * 1e3,
                bsdtar * 1e3, ours / bsdtar);
    return 0;
}
