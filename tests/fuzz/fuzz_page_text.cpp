// Arbitrary bytes as a page or a text file read without layout: the search walk's text and
// title, the frame-set reader, text files shown as pages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "html/frameviewer.h"
#include "html/htmlengine.h"
#include "html/htmltext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256 * 1024) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string page = eb::html::DecodePage(bytes);
    QString title;
    (void)eb::html::ExtractText(page, &title);
    (void)eb::html::ParseFrameSet(page);
    (void)eb::html::DecodeTextFile(bytes);
    (void)eb::html::TextAsPage(bytes);
    return 0;
}
