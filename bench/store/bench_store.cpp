// Reads every entry of a generated book-sized container through the store and compares it with a
// bare loop of zlib uncompress over the same stored bytes; then measures lookups in a folder of
// 10,000 entries against a linear scan of the names. Run by hand: build/bench/store/bench_store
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

}  // namespace

int main() {
    // The process id keeps two runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("eb-bench-store-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A fixed seed makes each run of the same build generate the same book, so figures of
    // different runs can be compared.
    std::mt19937 rng(42);

    // A book: ~3,000 pages, ~20 MB unpacked, in 30 chapter folders.
    eb::container::TContainerWriter w;
    std::vector<std::string> paths;
    // The mean target is 6,650 bytes, and 3,000 pages of that come to about 20 MB.
    std::uniform_int_distribution<std::size_t> size(2000, 11300);
    std::uint64_t total = 0;
    for (int i = 0; i < 3000; ++i) {
        // Integer division puts 100 pages in each folder: page 2999 goes to CH29.
        std::string p = "RUN\\PAGES\\CH" + std::to_string(i / 100) + "\\P" + std::to_string(i) + ".HTM";
        std::string page = HtmlPage(rng, size(rng));
        // Has to be added before the page is moved into the writer, after which its size is no
        // longer known.
        total += page.size();
        paths.push_back(p);
        w.AddFile(p, std::move(page));
    }
    fs::path book = dir / "book.dat";
    w.WriteFile(book);

    eb::OpenContainer(book.string());
    auto files = eb::ContainerFiles(true);
    // The same stored bytes, already in memory, for the bare zlib loop.
    std::vector<std::string> stored;
    {
        FILE* f = std::fopen(book.string().c_str(), "rb");
        std::string all(fs::file_size(book), '\0');
        if (std::fread(all.data(), 1, all.size(), f) != all.size()) return 1;
        std::fclose(f);
        // Works back from the end of the file: with 1,000 bytes and entries of 300 and 200 stored
        // bytes, the data starts at 500 and the slices are 500-799 and 800-999. This needs the
        // entries to be listed in the order of their data, with no gaps between them and nothing
        // after the last.
        std::size_t dataStart = all.size();
        for (const auto& fi : files) dataStart -= fi.stored;  // the data area is the tail
        std::size_t off = dataStart;
        for (const auto& fi : files) {
            stored.push_back(all.substr(off, fi.stored));
            off += fi.stored;
        }
    }

    // Collects a result from each timed loop and ends up in the exit code, so the compiler can't
    // drop the work as unused.
    std::uint64_t sink = 0;
    double mountTime = Best(5, [&] { eb::OpenContainer(book.string()); });
    // Only the size is taken from each stream, so this pass times the making, sizing and
    // destruction of a stream per entry, by path, and no copying of the contents out of it.
    auto readStore = [&] {
        for (const auto& p : paths) {
            eb::TComprStream s(p);
            sink += s.Size();
        }
    };
    // The output string lives across the whole pass, so its buffer is reused and allocation weighs
    // little on the reference time.
    auto readZlib = [&] {
        std::string out;
        for (std::size_t i = 0; i < files.size(); ++i) {
            out.resize(files[i].full);
            // uncompress reads len as the room in the output and writes back the length it
            // produced. It must therefore be set anew for each entry.
            uLongf len = files[i].full;
            // Equal sizes are taken to mean that the entry was stored without compression. It is
            // then copied, as uncompress would reject bytes that are no zlib stream.
            if (files[i].stored == files[i].full) {
                out = stored[i];
            } else if (::uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                                    reinterpret_cast<const Bytef*>(stored[i].data()), stored[i].size()) != Z_OK) {
                std::abort();
            }
            sink += len;
        }
    };
    // The two passes alternate (store, zlib, store, zlib, ...) so that a change of the machine's
    // load or clock falls on both alike; the medians are compared.
    constexpr int kRounds = 9;
    std::vector<double> storeTimes, zlibTimes;
    // One untimed pass of each comes first, so that cold caches and the first growth of the heap
    // don't fall on round one.
    readStore();
    readZlib();
    for (int i = 0; i < kRounds; ++i) {
        storeTimes.push_back(Once(readStore));
        zlibTimes.push_back(Once(readZlib));
    }
    const double storeTime = Median(storeTimes), zlibTime = Median(zlibTimes);
    std::printf("container: %zu files, %.1f MB unpacked, %.1f MB stored\n", files.size(), total / 1e6,
                fs::file_size(book) / 1e6);
    std::printf("mount:                       %8.2f ms\n", mountTime * 1e3);
    std::printf("read every entry (store):    %8.2f ms  %7.1f MB/s  (median of %d, alternated)\n", storeTime * 1e3,
                total / 1e6 / storeTime, kRounds);
    std::printf("uncompress loop (memory):    %8.2f ms  %7.1f MB/s  (median of %d, alternated)\n", zlibTime * 1e3,
                total / 1e6 / zlibTime, kRounds);
    // The speeds are the inverse of the times, so a figure below 1 means the store is slower: 50
    // ms against zlib's 40 ms prints 0.80 and "1.25 x slower".
    std::printf("store speed / zlib speed:    %8.2f  (the store reads %s than the bare zlib loop)\n", zlibTime / storeTime,
                SpeedRatio(storeTime, zlibTime).c_str());
    std::printf("with mount, speed / zlib:    %8.2f  (%s)\n", zlibTime / (mountTime + storeTime),
                SpeedRatio(mountTime + storeTime, zlibTime).c_str());

    // Lookups in one folder of 10,000 entries.
    eb::container::TContainerWriter flat;
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) {
        // 7919 shares no factor with 100000, so the 10,000 names are all different, yet they are
        // not added in sorted order: FILE0, FILE7919, FILE15838.
        names.push_back("FILE" + std::to_string(i * 7919 % 100000) + ".GIF");
        flat.AddFile("RUN\\PICS\\" + names.back(), "x");
    }
    fs::path flatFile = dir / "flat.dat";
    flat.WriteFile(flatFile);
    eb::OpenContainer(flatFile.string());
    // The queries below start with this base and write the folders in lower case, while the
    // entries were added as RUN\PICS\..., so a lookup has to bridge both differences.
    eb::SetContainerBase("d:\\");
    std::vector<std::string> queries;
    std::uniform_int_distribution<int> pick(0, 9999);
    // Built ahead of the timing, so that joining strings isn't counted as lookup time.
    for (int i = 0; i < 200000; ++i) queries.push_back("d:\\run\\pics\\" + names[pick(rng)]);
    double lookTime = Best(3, [&] {
        for (const auto& q : queries) sink += eb::FindContainerEntry(q);
    });
    // The same search as a scan of the folder's names in stored order.
    std::vector<std::string> upper = names;
    // The scan is slow, so it runs over a twentieth of the queries, 10,000 of 200,000, and its
    // time is multiplied by 20 to stand for the full set.
    double scanTime = Best(3, [&] {
        for (std::size_t i = 0; i < queries.size() / 20; ++i) {
            // Drops the 12 characters of "d:\run\pics\", leaving the bare file name as it is held
            // in the list.
            std::string q = queries[i].substr(12);
            for (char& c : q) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            sink += std::find(upper.begin(), upper.end(), q) - upper.begin();
        }
    }) * 20;
    double perSec = queries.size() / lookTime, scanPerSec = queries.size() / scanTime;
    std::printf("lookups, 10,000 in a folder: %10.0f /s\n", perSec);
    std::printf("linear scan of the names:    %10.0f /s\n", scanPerSec);
    std::printf("ratio indexed / linear:      %8.1f\n", perSec / scanPerSec);

    // Closed before the folder is removed, as the open container lies in it.
    eb::CloseContainer();
    fs::remove_all(dir);
    return sink == 42 ? 1 : 0;
}
