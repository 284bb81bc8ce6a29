// Arbitrary bytes as a page of the EPUB export: what the page holds, its XHTML and the sheets'
// url() rewriting. The XHTML must always be well-formed XML: an e-reader refuses a book for one
// broken page.
#include <QString>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "epub/Xhtml.h"
#include "html/htmlengine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256 * 1024) return 0;
    const std::string page = eb::html::DecodePage(std::string(reinterpret_cast<const char*>(data), size));
    const eb::epub::RPageScan scan = eb::epub::ScanPage(page);
    // References alternate between kept, text and noted, as the book's files would have them.
    unsigned n = 0;
    const auto map = [&](eb::epub::TRefKind, const std::string& value) {
        using W = eb::epub::RRefOut::TWay;
        switch (n++ % 3) {
            case 0: return eb::epub::RRefOut{W::Keep, value};
            case 1: return eb::epub::RRefOut{W::Text, {}};
            default: return eb::epub::RRefOut{W::Note, value};
        }
    };
    const std::string xhtml = eb::epub::ToXhtml(page, map, {});
    QXmlStreamReader x(QString::fromUtf8(xhtml.data(), qsizetype(xhtml.size())));
    while (!x.atEnd()) x.readNext();
    if (x.hasError()) std::abort();
    (void)eb::epub::RewriteCssUrls(page, [](const std::string& url, bool) { return url; });
    (void)scan;
    return 0;
}
