// Reads every entry of a generated book-sized container through the store (TComprStream by path,
// and the check `bookpack verify` makes of each entry) and compares it with bare loops of
// libdeflate and of zlib over the same stored bytes in memory, the passes alternated; then
// `bookpack verify` as a whole process against a process that reads the file and inflates every
// entry with bare libdeflate (pairs of alternating order); then lookups in a folder of 10,000
// entries against a linear scan of the names. Goal: the store and verify at least 0.95 x
// libdeflate's speed. Run by hand: build/bench/store/bench_store
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../common/process.h"
#include "store/container.h"
#include "store/container_writer.h"
#include "store/stream.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

template <class F>
double Once(F&& f) {
    auto t0 = Clock::now();
    f();
    return Seconds(t0, Clock::now());
}

// Takes the vector by value, so sorting leaves the caller's list in the order of the rounds. Nine
// values give v[4], and four would give the mean of v[1] and v[2]. The list must not be empty,
// because both branches index into it.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "2.35 x slower" / "1.10 x faster": how the measured pass compares with the reference pass.
std::string SpeedRatio(double measured, double reference) {
    char buf[64];
    // The larger time is always divided by the smaller, so the printed figure is never below 1 and
    // the word carries the direction. 47 ms against 20 ms gives "2.35 x slower", and equal times
    // give "1.00 x slower".
    if (measured >= reference) std::snprintf(buf, sizeof buf, "%.2f x slower", measured / reference);
    else std::snprintf(buf, sizeof buf, "%.2f x faster", reference / measured);
    return buf;
}

// Keeps the shortest round, since other load on the machine can only add time. Used where nothing
// is alternated against the measured step. With no rounds it would return the 1e30 start value.
template <class F>
double Best(int rounds, F&& f) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        f();
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    return best;
}

// The target is a lower bound: whole paragraphs of 40 words and a link are added until it is
// reached, so a page runs over by up to one paragraph plus the closing tags.
std::string HtmlPage(std::mt19937& rng, std::size_t target) {
    static const char* words[] = {"book", "chapter", "picture", "history", "the", "of", "and", "river", "city",
                                  "museum", "war", "king", "bridge", "song", "garden", "\xEA\xED\xE8\xE3\xE0",
                                  "\xE3\xEB\xE0\xE2\xE0", "\xF0\xE5\xEA\xE0", "\xE3\xEE\xF0\xEE\xE4"};
    // Both ends of uniform_int_distribution are inclusive, hence the -1: 19 words give indices 0
    // to 18.
    std::uniform_int_distribution<int> w(0, sizeof words / sizeof *words - 1), n(0, 999);
    std::string s = "<html><head><title>Page</title></head><body bgcolor=#FFFFFF>\r\n";
    while (s.size() < target) {
        s += "<p><font face=Arial size=2>";
        for (int i = 0; i < 40; ++i) {
            s += words[w(rng)];
            s += ' ';
        }
        s += "<a href=\"p" + std::to_string(n(rng)) + ".htm\">link</a></font></p>\r\n";
    }
    return s + "</body></html>\r\n";
}

// The stored bytes of every entry, in listing order, from the container's file in memory.
std::vector<std::string> StoredBytes(const fs::path& book, const std::vector<eb::ContainerFileInfo>& files) {
    std::vector<std::string> stored;
    FILE* f = std::fopen(book.string().c_str(), "rb");
    std::string all(fs::file_size(book), '\0');
    if (!f || std::fread(all.data(), 1, all.size(), f) != all.size()) std::abort();
    std::fclose(f);
    std::size_t dataStart = all.size();
    for (const auto& fi : files) dataStart -= fi.stored;  // the data area is the tail, in listing order
    std::size_t off = dataStart;
    for (const auto& fi : files) {
        stored.push_back(all.substr(off, fi.stored));
        off += fi.stored;
    }
    return stored;
}

// `bench_store --inflate <container>`: mounts it (as verify does), reads the file and inflates
// every entry with bare libdeflate into one buffer; exit 1 when an entry does not inflate.
int BareInflate(const char* book) {
    eb::OpenContainer(book);
    const auto files = eb::ContainerFiles(true);
    const std::vector<std::string> stored = StoredBytes(book, files);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::vector<char> out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].stored == files[i].full) continue;
        if (out.size() < files[i].full) out.resize(files[i].full);
        std::size_t len = 0;
        if (libdeflate_zlib_decompress(d, stored[i].data(), stored[i].size(), out.data(), files[i].full, &len) !=
                LIBDEFLATE_SUCCESS ||
            len != files[i].full)
            return 1;
    }
    libdeflate_free_decompressor(d);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--inflate") return BareInflate(argv[2]);
    fs::path dir = fs::temp_directory_path() / ("eb-bench-store-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::mt19937 rng(42);

    // A book: ~3,000 pages, ~20 MB unpacked, in 30 chapter folders.
    eb::container::TContainerWriter w;
    std::vector<std::string> paths;
    std::uniform_int_distribution<std::size_t> size(2000, 11300);
    std::uint64_t total = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string p = "RUN\\PAGES\\CH" + std::to_string(i / 100) + "\\P" + std::to_string(i) + ".HTM";
        std::string page = HtmlPage(rng, size(rng));
        total += page.size();
        paths.push_back(p);
        w.AddFile(p, std::move(page));
    }
    fs::path book = dir / "book.dat";
    w.WriteFile(book);

    eb::OpenContainer(book.string());
    auto files = eb::ContainerFiles(true);
    // The same stored bytes, already in memory, for the bare loops.
    const std::vector<std::string> stored = StoredBytes(book, files);

    std::uint64_t sink = 0;
    double mountTime = Best(5, [&] { eb::OpenContainer(book.string()); });
    auto readStore = [&] {
        for (const auto& p : paths) {
            eb::TComprStream s(p);
            sink += s.Size();
        }
    };
    auto readZlib = [&] {
        std::string out;
        for (std::size_t i = 0; i < files.size(); ++i) {
            out.resize(files[i].full);
            uLongf len = files[i].full;
            if (files[i].stored == files[i].full) {
                out = stored[i];
            } else if (::uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                                    reinterpret_cast<const Bytef*>(stored[i].data()), stored[i].size()) != Z_OK) {
                std::abort();
            }
            sink += len;
        }
    };
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::vector<char> bare;
    auto readLibdeflate = [&] {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i].stored == files[i].full) {
                sink += stored[i].size();
                continue;
            }
            if (bare.size() < files[i].full) bare.resize(files[i].full);
            std::size_t len = 0;
            if (libdeflate_zlib_decompress(inflater, stored[i].data(), stored[i].size(), bare.data(), files[i].full,
                                           &len) != LIBDEFLATE_SUCCESS)
                std::abort();
            sink += len;
        }
    };
    // What `bookpack verify` does with each entry.
    auto verifyStore = [&] {
        for (const auto& fi : files) {
            if (eb::CheckContainerEntry(fi.entry) != 0) std::abort();
            sink += fi.full;
        }
    };
    // The passes alternate (store, verify, libdeflate, zlib, ...) so that a change of the machine's
    // load or clock falls on all alike; the medians are compared.
    constexpr int kRounds = 9;
    std::vector<double> storeTimes, verifyTimes, deflateTimes, zlibTimes;
    readStore();
    verifyStore();
    readLibdeflate();
    readZlib();
    for (int i = 0; i < kRounds; ++i) {
        storeTimes.push_back(Once(readStore));
        verifyTimes.push_back(Once(verifyStore));
        deflateTimes.push_back(Once(readLibdeflate));
        zlibTimes.push_back(Once(readZlib));
    }
    libdeflate_free_decompressor(inflater);
    const double storeTime = Median(storeTimes), verifyTime = Median(verifyTimes), deflateTime = Median(deflateTimes),
                 zlibTime = Median(zlibTimes);
    std::printf("container: %zu files, %.1f MB unpacked, %.1f MB stored\n", files.size(), total / 1e6,
                fs::file_size(book) / 1e6);
    std::printf("mount:                       %8.2f ms\n", mountTime * 1e3);
    std::printf("read every entry (store):    %8.2f ms  %7.1f MB/s  (median of %d, alternated)\n", storeTime * 1e3,
                total / 1e6 / storeTime, kRounds);
    std::printf("verify every entry (store):  %8.2f ms  %7.1f MB/s\n", verifyTime * 1e3, total / 1e6 / verifyTime);
    std::printf("libdeflate loop (memory):    %8.2f ms  %7.1f MB/s\n", deflateTime * 1e3, total / 1e6 / deflateTime);
    std::printf("zlib uncompress loop (mem.): %8.2f ms  %7.1f MB/s\n", zlibTime * 1e3, total / 1e6 / zlibTime);
    std::printf("store speed / libdeflate:    %8.2f  (goal >= 0.95)\n", deflateTime / storeTime);
    std::printf("verify speed / libdeflate:   %8.2f  (goal >= 0.95)\n", deflateTime / verifyTime);
    std::printf("store speed / zlib speed:    %8.2f  (the store reads %s than the bare zlib loop)\n", zlibTime / storeTime,
                SpeedRatio(storeTime, zlibTime).c_str());
    std::printf("with mount, speed / libdef.: %8.2f\n", deflateTime / (mountTime + storeTime));

    // Whole processes: `bookpack verify` against this program's bare libdeflate pass over the file.
    {
        const auto ok = [](int code) { return code == 0; };
        const bench::PairFigures f = bench::ComparePairs({EB_BOOKPACK, "verify", book.string()},
                                                         {argv[0], "--inflate", book.string()}, 11, ok, ok, 20);
        std::printf("bookpack verify, process:    %8.2f ms  bare libdeflate process %.2f ms  speed ratio %.2f (CPU %.2f)%s\n",
                    f.wallA, f.wallB, 1 / f.wallRatio, 1 / f.cpuRatio, f.ok ? "" : "  A RUN FAILED");
        // What of it is the tool's start (it loads Qt for its other commands): the same over one entry.
        eb::container::TContainerWriter one;
        one.AddFile("RUN\\A.HTM", "a");
        const fs::path tiny = dir / "one.dat";
        one.WriteFile(tiny);
        const bench::PairFigures t = bench::ComparePairs({EB_BOOKPACK, "verify", tiny.string()},
                                                         {argv[0], "--inflate", tiny.string()}, 11, ok, ok, 20);
        std::printf("  the same over one entry:   %8.2f ms  bare libdeflate process %.2f ms\n", t.wallA, t.wallB);
        if (!f.ok || !t.ok) return 1;
    }

    // Lookups in one folder of 10,000 entries.
    eb::container::TContainerWriter flat;
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) {
        names.push_back("FILE" + std::to_string(i * 7919 % 100000) + ".GIF");
        flat.AddFile("RUN\\PICS\\" + names.back(), "x");
    }
    fs::path flatFile = dir / "flat.dat";
    flat.WriteFile(flatFile);
    eb::OpenContainer(flatFile.string());
    eb::SetContainerBase("d:\\");
    std::vector<std::string> queries;
    std::uniform_int_distribution<int> pick(0, 9999);
    for (int i = 0; i < 200000; ++i) queries.push_back("d:\\run\\pics\\" + names[pick(rng)]);
    double lookTime = Best(3, [&] {
        for (const auto& q : queries) sink += eb::FindContainerEntry(q);
    });
    // The same search as a scan of the folder's names in stored order.
    std::vector<std::string> upper = names;
    double scanTime = Best(3, [&] {
        for (std::size_t i = 0; i < queries.size() / 20; ++i) {
            std::string q = queries[i].substr(12);
            for (char& c : q) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            sink += std::find(upper.begin(), upper.end(), q) - upper.begin();
        }
    }) * 20;
    double perSec = queries.size() / lookTime, scanPerSec = queries.size() / scanTime;
    std::printf("lookups, 10,000 in a folder: %10.0f /s\n", perSec);
    std::printf("linear scan of the names:    %10.0f /s\n", scanPerSec);
    std::printf("ratio indexed / linear:      %8.1f\n", perSec / scanPerSec);

    eb::CloseContainer();
    fs::remove_all(dir);
    return sink == 42 ? 1 : 0;
}
