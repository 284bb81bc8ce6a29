// Random Dialog.txt text through the dialog reader, with and without line ends: nothing may
// crash, hang or read out of bounds, and every kept element belongs to a dialog in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_lines.h"

#include "describe/catalogue.h"
#include "describe/dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = FuzzLines(data, size, '\r');

    static const eb::RFolders folders = eb::FoldersFromProgramFolder("d:\\run\\");
    std::vector<eb::RDialogSource> sources;
    const eb::RDialogCatalogue c = eb::ParseDialogs(lines, folders, &sources);
    if (c.dialogs.size() > std::size_t(eb::kMaxDialogs)) std::abort();
    for (const eb::RDialogSource& s : sources) {
        if (s.dialog >= std::int32_t(c.dialogs.size()) || s.line == 0 || s.line > lines.size()) std::abort();
    }
    (void)eb::CatalogueToJson(eb::RCatalogue{}, &c);
    return 0;
}
