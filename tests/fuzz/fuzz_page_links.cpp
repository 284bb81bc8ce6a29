// Arbitrary bytes as a page whose links the search index and the checker extract.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/index/PageLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    for (const auto& link : eb::index::ExtractPageLinks(page)) (void)eb::index::ClassifyPageLink(link.value);
    (void)eb::index::ClassifyPageLink(page.substr(0, 512));
    return 0;
}
