/*
 * Opens the library at run time and fills a table of function pointers, all or nothing: the first
 * symbol that cannot be found ends the binding with an error. The outcome is kept for the whole
 * process.
 */
#include "install/ArchiveLib.h"

#include <dlfcn.h>
#include <mutex>

namespace eb {

namespace {

struct Loaded {
    ArchiveLib lib;
    bool ok = false;
    std::string error;
};

Loaded Load() {
    Loaded l;
    // The exact library the program was built against (its file name with the ABI version).
    void* handle = dlopen(EB_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        l.error = why ? why : EB_LIBARCHIVE_SONAME ": cannot be loaded";
        return l;
    }
// The pointer type comes from the library's own header, so it follows the declaration there. The
// return leaves Load() itself, with ok still false.
#define EB_ARCHIVE_BIND(name)                                                                      \
    l.lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                       \
    if (!l.lib.name) {                                                                             \
        l.error = EB_LIBARCHIVE_SONAME ": no " #name;                                              \
        return l;                                                                                  \
    }
    EB_ARCHIVE_FUNCTIONS(EB_ARCHIVE_BIND)
#undef EB_ARCHIVE_BIND
    l.ok = true;
    return l;
}

}  // namespace

const ArchiveLib* LoadArchiveLib(std::string* error) {
    static std::once_flag once;
    static Loaded loaded;
    // A failure is kept as well: later calls report the same error and do not try again.
    std::call_once(once, [] { loaded = Load(); });
    if (!loaded.ok && error) *error = loaded.error;
    return loaded.ok ? &loaded.lib : nullptr;
}

}  // namespace eb
