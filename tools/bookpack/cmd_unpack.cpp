// bookpack unpack <interface.dat> <folder>: writes every file of a container below a folder.
#include <cstdio>
#include <filesystem>

#include "command.h"
#include "container_arg.h"
#include "store/container_writer.h"

namespace {

int Unpack(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bookpack unpack <interface.dat> <folder>\n");
        return 2;
    }
    // Mounting comes first, so a missing container throws before the output folder is made.
    bookpack::MountArgument(args[0]);
    std::error_code ec;
    std::filesystem::create_directories(args[1], ec);
    // The error from the creation is not examined; this test decides, so an existing folder passes
    // and a plain file at that path ends with 1.
    if (!std::filesystem::is_directory(args[1], ec)) {
        std::fprintf(stderr, "bookpack unpack: cannot create folder %s\n", args[1].c_str());
        return 1;
    }
    std::size_t written = 0;
    auto problems = eb::container::UnpackMounted(args[1], &written);
    for (const auto& p : problems) std::fprintf(stderr, "bookpack unpack: %s\n", p.c_str());
    std::printf("unpacked %zu files into %s\n", written, args[1].c_str());
    // One reported problem is enough for exit code 1, even when some files were written; 2 is kept
    // for wrong usage.
    return problems.empty() ? 0 : 1;
}

}  // namespace

BOOKPACK_COMMAND("unpack", "unpack <interface.dat> <folder>",
                 "write every file of a container below a folder (names back to UTF-8)", Unpack);
