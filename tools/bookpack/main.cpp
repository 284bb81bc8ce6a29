/*
 * Looks up the first argument in a shared table of commands and runs the match with the remaining
 * arguments; its result becomes the exit status, while bad usage gives 2.
 */
#include "command.h"

#include <cstdio>
#include <exception>

#ifndef EB_VERSION
#define EB_VERSION "0"
#endif

namespace bookpack {
std::map<std::string, Command>& commands() {
    // Built on the first call, so even a static initializer in another source file can use it,
    // whatever the initialization order.
    static std::map<std::string, Command> table;
    return table;
}
}  // namespace bookpack

static void usage() {
    std::fprintf(stderr, "usage: bookpack <command> [arguments]\n       bookpack --version\n\ncommands:\n");
    for (const auto& [name, c] : bookpack::commands())
        std::fprintf(stderr, "  bookpack %-40s %s\n", c.usage.c_str(), c.help.c_str());
}

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    std::string name = argv[1];
    if (name == "-h" || name == "--help" || name == "help") {
        usage();
        return 0;
    }
    if (name == "--version") {
        std::printf("bookpack %s\n", EB_VERSION);
        return 0;
    }
    auto it = bookpack::commands().find(name);
    if (it == bookpack::commands().end()) {
        std::fprintf(stderr, "bookpack: unknown command \"%s\"\n", name.c_str());
        usage();
        return 2;
    }
    // argc is at least 2 here, so the range is valid; "bookpack x" alone gives an empty vector.
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return it->second.run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bookpack %s: %s\n", name.c_str(), e.what());
        return 1;
    }
}
