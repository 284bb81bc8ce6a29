// The page walk of the search as a process of its own, for bench_search:
//   search_probe <book root> <word, Windows-1251> <threads, 0: as the find field takes them>
// walks every page of the book (the container's when run/interface.dat is there, else the .htm
// files under run/) as the find field does: the pages read on worker threads, the answers taken
// in list order. Prints how many pages hold the word.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/search/PageScan.h"
#include "store/bookpath.h"
#include "store/container.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const fs::path root = argv[1];
    eb::bookpath::SetVirtualRoot(root);
    std::vector<std::string> pages;
    auto isPage = [](const std::string& name) {
        return name.size() > 4 && (name.compare(name.size() - 4, 4, ".htm") == 0 || name.compare(name.size() - 4, 4, ".HTM") == 0);
    };
    if (fs::exists(root / "run" / "interface.dat")) {
        eb::OpenContainer((root / "run" / "interface.dat").string());
        eb::SetContainerBase("d:\\");
        for (const auto& f : eb::ContainerFiles(false))
            if (isPage(f.path)) pages.push_back("d:\\" + f.path);
    } else {
        for (const auto& e : fs::recursive_directory_iterator(root / "run"))
            if (e.is_regular_file() && isPage(e.path().string())) pages.push_back(eb::bookpath::ToBookPath(e.path()));
        std::sort(pages.begin(), pages.end());
    }
    eb::search::TPageScanner scanner(pages, 0, argv[2], false, {}, static_cast<unsigned>(std::atoi(argv[3])));
    std::size_t found = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        eb::search::TPageAnswer a;
        while ((a = scanner.Answer(i, std::chrono::milliseconds(20))) == eb::search::TPageAnswer::Pending) {
        }
        found += a == eb::search::TPageAnswer::Found;
    }
    std::printf("%zu of %zu\n", found, pages.size());
    return 0;
}
