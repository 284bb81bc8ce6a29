// bookpack cat <interface.dat> <path>: one entry's bytes to stdout, found as the shell finds it.
#include <cstdio>

#include "command.h"
#include "container_arg.h"
#include "store/container.h"
#include "store/text1251.h"

namespace {

int Cat(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bookpack cat <interface.dat> <path>\n");
        return 2;
    }
    bookpack::MountArgument(args[0]);
    // The shell strips the book root ("d:\") before the lookup.
    eb::SetContainerBase("d:\\");
    auto path = eb::Utf8ToCp1251(args[1]);
    if (!path) {
        std::fprintf(stderr, "bookpack cat: the path has no Windows-1251 form: %s\n", args[1].c_str());
        return 1;
    }
    int entry = eb::FindContainerEntry(*path);
    if (entry < 0) {
        std::fprintf(stderr, "bookpack cat: not in the container: %s\n", args[1].c_str());
        return 1;
    }
    // Streamed: an entry of any size costs one chunk of memory.
    bool writeFailed = false;
    const int rc = eb::StreamContainerEntry(entry, [&](std::string_view chunk) {
        writeFailed = std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size();
        return !writeFailed;
    });
    if (writeFailed || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "bookpack cat: cannot write to stdout\n");
        return 1;
    }
    if (rc != 0) {
        std::fprintf(stderr, "bookpack cat: corrupt entry: %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

}  // namespace

BOOKPACK_COMMAND("cat", "cat <interface.dat> <path>",
                 "write one entry's bytes to stdout (path as a book names it: run\\struct.txt, d:\\run\\x.htm)", Cat);
