// bookpack list <interface.dat>: the container's file listing, one path a line.
#include <cstdio>

#include "command.h"
#include "container_arg.h"
#include "store/text1251.h"

namespace {

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bookpack list <interface.dat>\n");
        return 2;
    }
    bookpack::MountArgument(args[0]);
    // Names come from the file: control characters would reach the terminal as escape sequences.
    for (const auto& p : eb::ListContainerFiles()) std::printf("%s\n", bookpack::Printable(eb::Cp1251ToUtf8(p)).c_str());
    return 0;
}

}  // namespace

BOOKPACK_COMMAND("list", "list <interface.dat>",
                 "list the files of a container as the shell sees them (dot-names left out)", List);
