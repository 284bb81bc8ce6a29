// The page walk of the text search: one word that no page holds (every page is read) over 3,000
// pages of about 6 KB (~18 MB), read from the container and from disk, against `grep -ril` and
// `rg -il` over the same pages unpacked. All of them run as whole processes (the walk in
// search_probe, as the find field makes it), in pairs of alternating order, the ratios of wall and
// CPU time (user + system, all threads) taken pair by pair; every exit code and the walk's answer
// are checked. ripgrep takes its pattern in UTF-8 and decodes the pages as Windows-1251 (-E).
// Goal: wall at most ripgrep's, CPU at most 1.5 x grep's. In-process figures follow, for
// profiles. Run by hand:
//   sudo apt-get install ripgrep   # once, for the rg column
//   build/bench/search/bench_search [pairs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../common/process.h"
#include "content/index/HtmlText.h"
#include "content/index/SearchText.h"
#include "content/search/PageScan.h"
#include "store/bookpath.h"
#include "store/container.h"
#include "store/container_writer.h"
#include "store/stream.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The shortest of the rounds in seconds. Whatever f builds is timed as well, such as the scanner
// in Walk.
template <class F>
double Best(int rounds, F&& f) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

// The generator comes by reference, so each page continues the same random sequence and the order
// of the calls decides the contents. The size is tested before a paragraph, so a page ends
// somewhat over its target.
std::string HtmlPage(std::mt19937& rng, std::size_t target) {
    static const char* words[] = {"book", "chapter", "picture", "history", "the", "of", "and", "river", "city",
                                  "\xEA\xED\xE8\xE3\xE0", "\xE3\xEB\xE0\xE2\xE0", "\xF0\xE5\xEA\xE0",
                                  "\xE3\xEE\xF0\xEE\xE4", "\xCC\xEE\xF1\xEA\xE2\xE0", "&nbsp;", "&laquo;x&raquo;"};
    // Both ends of this distribution are included, hence the - 1: 16 words give indexes 0 to 15.
    std::uniform_int_distribution<int> w(0, sizeof words / sizeof *words - 1), n(0, 999);
    std::string s = "<html><head><title>Page</title><style>p{margin:0}</style></head><body bgcolor=#FFFFFF>\r\n";
    while (s.size() < target) {
        s += "<p><font face=Arial size=2>";
        for (int i = 0; i < 30; ++i) {
            s += words[w(rng)];
            // True for i = 3, 10, 17 and 24, so four bold pieces break up the 30 words of a
            // paragraph.
            s += i % 7 == 3 ? "<b>x</b> " : " ";
        }
        s += "<a href=\"p" + std::to_string(n(rng)) + ".htm\">link</a></font></p>\r\n";
    }
    return s + "</body></html>\r\n";
}

// Asks for the pages in order and repeats the question, with a 20 ms limit each time, until the
// answer is no longer Pending. What the answer says is not looked at, only the time to get it. The
// calls below pass 0 threads for the rows named "all threads".
double Walk(const std::vector<std::string>& pages, const std::string& word, unsigned threads) {
    return Best(3, [&] {
        eb::search::TPageScanner scanner(pages, 0, word, false, {}, threads);
        for (std::size_t i = 0; i < pages.size(); ++i)
            while (scanner.Answer(i, std::chrono::milliseconds(20)) == eb::search::TPageAnswer::Pending) {
            }
    });
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const fs::path dir = fs::temp_directory_path() / ("eb-bench-search-" + std::to_string(::getpid()));
    const fs::path disk = dir / "disk", packed = dir / "packed";
    fs::create_directories(disk / "run");
    fs::create_directories(packed / "run");
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::size_t> size(4000, 8000);
    eb::container::TContainerWriter writer;
    std::uint64_t total = 0;
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        const std::string rel = "ch" + std::to_string(i / 100) + "/p" + std::to_string(i) + ".htm";
        std::string page = HtmlPage(rng, size(rng));
        total += page.size();
        fs::create_directories((disk / "run" / rel).parent_path());
        std::ofstream(disk / "run" / rel, std::ios::binary) << page;
        std::string stored = "RUN\\" + rel;
        std::replace(stored.begin(), stored.end(), '/', '\\');
        writer.AddFile(stored, std::move(page));
        names.push_back(rel);
    }
    writer.WriteFile(packed / "run" / "interface.dat");
    const std::string word = "\xEF\xEB\xE0\xED\xE5\xF2\xE0";  // "планета": in no page

    std::vector<std::string> pages;
    for (const std::string& rel : names) {
        std::string p = "d:\\run\\" + rel;
        std::replace(p.begin(), p.end(), '/', '\\');
        pages.push_back(p);
    }

    // Pages only in the container.
    eb::bookpath::SetVirtualRoot(packed);
    eb::OpenContainer((packed / "run" / "interface.dat").string());
    eb::SetContainerBase("d:\\");
    const double packed1 = Walk(pages, word, 1), packedN = Walk(pages, word, 0);
    // The old way for comparison: the index extractor (UTF-32 decode) on one thread.
    const double indexExtractor = Best(1, [&] {
        for (const std::string& p : pages) {
            std::string bytes;
            if (eb::search::ReadPageBytes(p, bytes)) (void)eb::index::ExtractPageText(bytes);
        }
    });
    // Its two halves on one thread: reading (inflate) and the extractor on pages in memory.
    std::vector<std::string> inMemory;
    const double readOnly = Best(3, [&] {
        inMemory.clear();
        for (const std::string& p : pages) {
            std::string bytes;
            eb::search::ReadPageBytes(p, bytes);
            inMemory.push_back(std::move(bytes));
        }
    });
    const double extractOnly = Best(3, [&] {
        for (const std::string& b : inMemory) (void)eb::index::SearchText(b, true);
    });
    eb::CloseContainer();

    // Pages only on disk.
    eb::bookpath::SetVirtualRoot(disk);
    const double disk1 = Walk(pages, word, 1), diskN = Walk(pages, word, 0);

    const std::string tree = (disk / "run").string();
    // The same word as grep sees bytes: the page bytes are Windows-1251.
    ::setenv("LC_ALL", "C", 1);
    const bool rg = Have("rg");
    const std::vector<std::string> grepCmd = {"grep", "-ril", word, tree};
    const std::vector<std::string> rgCmd = {"rg", "-il", "-E", "windows-1251",
                                            "\xD0\xBF\xD0\xBB\xD0\xB0\xD0\xBD\xD0\xB5\xD1\x82\xD0\xB0", tree};
    auto probe = [&](const fs::path& root) { return std::vector<std::string>{EB_SEARCH_PROBE, root.string(), word, "0"}; };
    // The walk's answer first: no page holds the word.
    bool answersOk = true;
    for (const fs::path& root : {packed, disk}) {
        const std::string out = (dir / "answer").string();
        const bench::RunFigures f = bench::RunProcess(probe(root), out.c_str());
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        if (f.exitCode != 0 || line != "0 of " + std::to_string(pages.size())) {
            std::fprintf(stderr, "the walk over %s answered \"%s\" (exit %d)\n", root.c_str(), line.c_str(), f.exitCode);
            answersOk = false;
        }
    }
    const auto ok0 = [](int code) { return code == 0; };
    const auto ok01 = [](int code) { return code == 0 || code == 1; };  // 1: no file holds the word
    const bench::PairFigures tools = rg ? bench::ComparePairs(grepCmd, rgCmd, pairs, ok01, ok01) : bench::PairFigures{};
    const bench::PairFigures packedGrep = bench::ComparePairs(probe(packed), grepCmd, pairs, ok0, ok01);
    const bench::PairFigures diskGrep = bench::ComparePairs(probe(disk), grepCmd, pairs, ok0, ok01);
    const bench::PairFigures packedRg = rg ? bench::ComparePairs(probe(packed), rgCmd, pairs, ok0, ok01) : bench::PairFigures{};
    const bench::PairFigures diskRg = rg ? bench::ComparePairs(probe(disk), rgCmd, pairs, ok0, ok01) : bench::PairFigures{};
    const bool allOk = answersOk && tools.ok && packedGrep.ok && diskGrep.ok && packedRg.ok && diskRg.ok;

    std::printf("pages: %zu, %.1f MB, threads: %u\n", pages.size(), total / 1e6, std::thread::hardware_concurrency());
    std::printf("whole processes, medians of %d alternating pairs (ratios per pair)\n", pairs);
    std::printf("%-32s %9s %9s %11s %10s %9s %9s\n", "", "wall ms", "CPU ms", "wall x grep", "CPU x grep", "wall x rg",
                "CPU x rg");
    std::printf("%-32s %9.2f %9.2f %11.2f %10.2f", "grep -ril", packedGrep.wallB, packedGrep.cpuB, 1.0, 1.0);
    if (rg) std::printf(" %9.2f %9.2f", tools.wallRatio, tools.cpuRatio);
    std::printf("\n");
    if (rg) std::printf("%-32s %9.2f %9.2f %11.2f %10.2f %9.2f %9.2f\n", "rg -il -E windows-1251", tools.wallB, tools.cpuB,
                        1 / tools.wallRatio, 1 / tools.cpuRatio, 1.0, 1.0);
    else std::printf("rg -il: not installed (apt-get install ripgrep)\n");
    auto walkRow = [&](const char* what, const bench::PairFigures& g, const bench::PairFigures& r) {
        std::printf("%-32s %9.2f %9.2f %11.2f %10.2f", what, g.wallA, g.cpuA, g.wallRatio, g.cpuRatio);
        if (rg) std::printf(" %9.2f %9.2f", r.wallRatio, r.cpuRatio);
        std::printf("\n");
    };
    walkRow("walk, container (search_probe)", packedGrep, packedRg);
    walkRow("walk, disk (search_probe)", diskGrep, diskRg);

    std::printf("in process, best of 3 (s)\n");
    auto row = [&](const char* what, double t) { std::printf("  %-38s %9.4f\n", what, t); };
    row("walk, container, 1 thread", packed1);
    row("walk, container, all threads", packedN);
    row("walk, disk, 1 thread", disk1);
    row("walk, disk, all threads", diskN);
    row("  of it: reading the container", readOnly);
    row("  of it: the extractor", extractOnly);
    row("index extractor, container, 1 thread", indexExtractor);
    fs::remove_all(dir);
    return allOk ? 0 : 1;
}