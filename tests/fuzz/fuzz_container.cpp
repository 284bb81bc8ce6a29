// Mounts arbitrary bytes as a container, then lists, looks up and reads what it can.
#include <cstdint>
#include <string>

#include "memory_file.h"
#include "store/container.h"
#include "store/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file("fuzz_container");
    static const std::string path = file.Path();
    file.Fill(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        eb::OpenContainer(path);
    } catch (const eb::EContentError&) {
        return 0;
    }
    eb::SetContainerBase("d:\\");
    int n = 0;
    for (const auto& fi : eb::ContainerFiles(true)) {
        eb::FindContainerEntry("d:\\" + fi.path);
        eb::TMemoryStream s;
        if (eb::ReadContainerEntry(fi.entry, s) == 0 && s.Size() > fi.full) __builtin_trap();
        if (++n == 256) break;
    }
    for (const auto& p : eb::ListContainerFiles()) {
        if (p.size() > 1024) __builtin_trap();
        if (++n == 512) break;
    }
    // Lookups with names taken from the input itself.
    std::string probe(reinterpret_cast<const char*>(data), size < 200 ? size : 200);
    eb::FindContainerEntry(probe);
    eb::ContentExists("d:\\run\\" + probe.substr(0, 20));
    eb::CloseContainer();
    return 0;
}
