// Mounts arbitrary bytes as a container, then lists, looks up and reads what it can.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "store/container.h"
#include "store/stream.h"

namespace {
// Writes each input to a scratch file, mounts that as a container and tries listing, reading and
// lookup on it; input refused with EContentError ends the run early.
std::string TempName() {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/fuzz_container_" + std::to_string(getpid()) + ".dat";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = TempName();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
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
        // A result of 0 means the entry was read, and then it may not exceed its declared full
        // size.
        if (eb::ReadContainerEntry(fi.entry, s) == 0 && s.Size() > fi.full) __builtin_trap();
        if (++n == 256) break;
    }
    for (const auto& p : eb::ListContainerFiles()) {
        if (p.size() > 1024) __builtin_trap();
        // The counter runs on from the first loop: after 256 entries there, 256 names are left
        // here.
        if (++n == 512) break;
    }
    // Lookups with names taken from the input itself.
    std::string probe(reinterpret_cast<const char*>(data), size < 200 ? size : 200);
    eb::FindContainerEntry(probe);
    eb::ContentExists("d:\\run\\" + probe.substr(0, 20));
    eb::CloseContainer();
    return 0;
}
