// Random description text through both passes and the single-value readers: nothing may crash
// or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_lines.h"

#include "describe/catalogue.h"
#include "describe/values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = FuzzLines(data, size, '\n');

    static const eb::RFolders folders = eb::FoldersFromProgramFolder("d:\\run\\");
    eb::RCatalogue c = eb::ParseStruct(lines, folders);
    // A few screens exercise every path of the JSON writer; a thousand of them (a stray screen
    // number) only make each input slow and the fuzzer blind.
    if (c.screens.size() <= 16) (void)eb::CatalogueToJson(c);

    // The first line's bytes give start positions for the readers over the other lines.
    const std::string& first = lines.front();
    for (std::size_t k = 1; k < lines.size() && k < 64; ++k) {
        const std::size_t start = first.empty() ? k : static_cast<unsigned char>(first[k % first.size()]);
        (void)eb::ReadIntValue(lines[k], start);
        (void)eb::ReadStringValue(lines[k], start);
        (void)eb::ReadColorValue(lines[k], start);
        (void)eb::ValueBetweenEquals(lines[k], folders);
        (void)eb::ValueAfterLastEquals(lines[k], folders);
        (void)eb::CombinePath(first, lines[k]);
        std::size_t index = k;
        (void)eb::ReadVertexRegion(lines, index, folders);
    }
    return 0;
}
