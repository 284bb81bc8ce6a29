// Lists a generated RAR archive of 10,000 entries (100 folders of 100 files, no folder entries)
// as listing pages, against `bsdtar -tvf` (libarchive-tools) on the same archive. Both run as whole
// processes (this program lists in a child of its own: `bench_listing --list <archive>`), in pairs
// of alternating order, the ratio taken pair by pair. Goal: at most 1 x bsdtar.
// Run by hand: build/bench/install/bench_listing [pairs]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../common/process.h"
#include "install/UnRar.h"
#include "platform/local_time.h"
#include "platform/qtext.h"
#include "rar4_writer.h"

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

// The child: one listing of the archive into a private folder of its own under `base`, as the
// installer makes it (in a process that starts as the program does). The pages stay: removing
// them belongs to closing the listing, and the bench removes `base` at its end.
int List(int argc, char** argv, const char* archive, const char* base) {
    eb::PinLocalTimeZone();
    QCoreApplication app(argc, argv);
    const QString priv = QDir(QString::fromLocal8Bit(base)).filePath(QString::number(QCoreApplication::applicationPid()));
    if (!QDir().mkpath(priv)) return 1;
    Host host;
    auto* unrar = new eb::TUnRar(host, priv);  // left to the end of the process with its pages
    unrar->OpenArchive(eb::ToCp1251(QString::fromLocal8Bit(archive)), "page.htm");
    return host.pages.size() == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--list") == 0) return List(argc, argv, argv[2], argv[3]);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    QTemporaryDir dir;
    const QString archive = dir.filePath("big.rar");
    std::vector<eb::fixture::RarItem> items;
    const std::uint32_t when = eb::fixture::DosDateTime(2024, 3, 20, 12, 0, 0);
    for (int f = 0; f < 100; ++f)
        for (int i = 0; i < 100; ++i)
            items.push_back({"folder" + std::to_string(f) + "\\file" + std::to_string(i) + ".txt",
                             std::string(200 + i, 'a' + char(i % 26)), false, when});
    {
        const std::string bytes = eb::fixture::WriteRar4Store(items);
        QFile out(archive);
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    const std::string path = archive.toStdString();
    const auto zero = [](int code) { return code == 0; };
    const bench::PairFigures f =
        bench::ComparePairs({argv[0], "--list", path, dir.filePath("pages").toStdString()}, {"bsdtar", "-tvf", path}, pairs,
                            zero, zero);
    std::printf("10,000 entries, whole processes, medians of %d alternating pairs:\n", pairs);
    std::printf("  listing pages %.1f ms (CPU %.1f), bsdtar -tvf %.1f ms (CPU %.1f)\n", f.wallA, f.cpuA, f.wallB, f.cpuB);
    std::printf("  ratio wall %.2f, CPU %.2f (goal at most 1)%s\n", f.wallRatio, f.cpuRatio,
                f.ok ? "" : "  SOME RUNS FAILED");
    return f.ok ? 0 : 1;
}
