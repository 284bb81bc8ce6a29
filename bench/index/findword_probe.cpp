// The lookup as a process of its own for bench_findword: `findword_probe <folder> <word>` prints
// whether the word was found and on how many pages. Nothing else runs in it.
#include <cstdio>

#include "content/index/MakeFindUsingIndex.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    eb::TMakeFind finder;
    finder.SetIndexFolder(argv[1]);
    eb::TFindResults results;
    const bool found = finder.FindWord(argv[2], results, false);
    std::printf("%d %zu\n", found ? 1 : 0, results.fileNames.size());
    return 0;
}
