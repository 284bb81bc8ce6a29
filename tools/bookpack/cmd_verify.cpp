// bookpack verify <interface.dat>: every entry must read back at its recorded size.
#include <cstdio>

#include "command.h"
#include "container_arg.h"
#include "store/container.h"
#include "store/container_format.h"
#include "store/text1251.h"

namespace {

int Verify(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bookpack verify <interface.dat>\n");
        return 2;
    }
    auto file = bookpack::MountArgument(args[0]);
    std::size_t files = 0, corrupt = 0, skipped = 0;
    unsigned long long bytes = 0;
    for (const auto& f : eb::ContainerFiles(true, &skipped)) {
        ++files;
        const std::string shown = bookpack::Printable(eb::Cp1251ToUtf8(f.path));
        if (eb::CheckContainerEntry(f.entry) != 0) {
            ++corrupt;
            std::printf("corrupt entry: %s\n", shown.c_str());
            continue;
        }
        bytes += f.full;
        // A name the lookup cannot reach (not stored normalised, or shadowed by an earlier equal name).
        if (eb::FindContainerEntry(f.path) != f.entry) std::printf("warning: not reachable by its path: %s\n", shown.c_str());
    }
    if (corrupt || skipped) {
        if (corrupt) std::printf("%s: %zu of %zu files corrupt\n", file.string().c_str(), corrupt, files);
        // Entries the walk cannot reach are not read back: saying "all" would be a lie.
        if (skipped)
            std::printf("%s: %zu entries not read (paths longer than %zu bytes, or folders reached twice)\n",
                        file.string().c_str(), skipped, eb::container::kMaxPath);
        return 1;
    }
    std::printf("%s: %zu files, %llu bytes, all read back\n", file.string().c_str(), files, bytes);
    return 0;
}

}  // namespace

BOOKPACK_COMMAND("verify", "verify <interface.dat>",
                 "read every entry back at its recorded size; exit 1 naming the corrupt ones", Verify);
