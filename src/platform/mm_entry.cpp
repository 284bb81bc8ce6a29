// The multimedia module's entry point (see multimedia_module.h).
#include "platform/mm_host.h"

#include <QtGlobal>

namespace eb {

namespace {
// Borrowed from the program, so it must stay alive while the module is used.
const MultimediaHost* gHost = nullptr;
}  // namespace

void BeforeMediaFramework() {
    // A missing host or hook is skipped.
    if (gHost && gHost->beforeMediaFramework) gHost->beforeMediaFramework();
}

}  // namespace eb

extern "C" Q_DECL_EXPORT const eb::MultimediaModuleApi* eb_multimedia_module(const eb::MultimediaHost* host) {
    // Static, so the returned pointer stays valid; every call gives the same table.
    static const eb::MultimediaModuleApi api{eb::kMultimediaModuleVersion, &eb::MakeModuleMediaDevice,
                                             &eb::MakeModuleSoundPlayer};
    eb::gHost = host;
    return &api;
}
