// Word lookup in the full-text index (TMakeFind::FindWord over keywords.idx, index.idx and
// files.idx) against `grep -nix WORD keywords.idx`, at 10,000, 100,000 and 400,000 keywords. Both
// run as whole processes (the lookup in findword_probe, see CMakeLists.txt), in pairs of
// alternating order, the ratio taken pair by pair; every run's exit code is checked. Two words: one at 60 %
// of the keyword list (on a few pages) and one that is in no line (every line read).
// Goal: at most 1 x grep at every size. Run by hand: build/bench/index/bench_findword [pairs]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../common/process.h"

namespace fs = std::filesystem;

namespace {

// An index of `words` keywords over words / 20 pages, each keyword on 1 to 8 pages.
std::string MakeIndex(const fs::path& folder, std::size_t words) {
    fs::create_directories(folder);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(4, 12), latin(0, 25), cyr(0, 31), kind(0, 2), many(1, 8);
    std::set<std::string> set;
    while (set.size() < words) {
        std::string w;
        const bool russian = kind(rng) != 0;
        for (int i = len(rng); i > 0; --i) w += russian ? char(0xE0 + cyr(rng)) : char('a' + latin(rng));
        set.insert(w);
    }
    const std::size_t pages = std::max<std::size_t>(words / 20, 10);
    std::uniform_int_distribution<std::size_t> page(1, pages);
    std::ofstream k(folder / "keywords.idx", std::ios::binary), x(folder / "index.idx", std::ios::binary),
        f(folder / "files.idx", std::ios::binary);
    std::string middle;
    std::size_t n = 0;
    for (const std::string& w : set) {
        if (n++ == words * 6 / 10) middle = w;
        k << w << "\r\n";
        std::set<std::size_t> on;
        for (int i = many(rng); i > 0; --i) on.insert(page(rng));
        bool first = true;
        for (std::size_t p : on) x << (first ? "" : ":") << p, first = false;
        x << "\r\n";
    }
    for (std::size_t p = 1; p <= pages; ++p)
        f << "part" << p / 100 << "\\page" << p << ".htm#:#\xD1\xF2\xF0\xE0\xED\xE8\xF6\xE0 " << p << "\r\n";
    return middle;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const fs::path dir = fs::temp_directory_path() / ("eb-bench-findword-" + std::to_string(::getpid()));
    ::setenv("LC_ALL", "C", 1);  // grep compares bytes, as the index holds them
    const auto ok = [](int code) { return code == 0 || code == 1; };
    std::printf("word lookup, whole processes, medians of %d alternating pairs; ratio = lookup / grep -nix\n", pairs);
    std::printf("%-10s %-8s %12s %12s %11s %10s\n", "keywords", "word", "lookup (ms)", "grep (ms)", "ratio wall",
                "ratio CPU");
    bool allOk = true;
    for (std::size_t words : {10000u, 100000u, 400000u}) {
        const fs::path folder = dir / std::to_string(words);
        const std::string middle = MakeIndex(folder, words);
        const std::string keywords = (folder / "keywords.idx").string();
        for (const auto& [what, word] : {std::pair<const char*, std::string>{"at 60 %", middle},
                                         std::pair<const char*, std::string>{"absent", "zzzzzzzzzzzzq"}}) {
            // The probe's answer first: found on some pages, or not found.
            const std::string answer = (dir / "answer").string();
            const bench::RunFigures once = bench::RunProcess({EB_FINDWORD_PROBE, folder.string() + "/", word}, answer.c_str());
            std::ifstream in(answer);
            int found = -1;
            in >> found;
            if (once.exitCode != 0 || found != (word == middle ? 1 : 0)) {
                std::fprintf(stderr, "the lookup of the word %s gave a wrong answer\n", what);
                allOk = false;
            }
            const bench::PairFigures f = bench::ComparePairs({EB_FINDWORD_PROBE, folder.string() + "/", word},
                                                             {"grep", "-nix", word, keywords}, pairs, ok, ok, 5);
            allOk = allOk && f.ok;
            std::printf("%-10zu %-8s %12.2f %12.2f %11.2f %10.2f\n", words, what, f.wallA, f.wallB, f.wallRatio,
                        f.cpuRatio);
        }
    }
    fs::remove_all(dir);
    return allOk ? 0 : 1;
}
