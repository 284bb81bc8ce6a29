/*
 * Builds the thesaurus catalogue in two passes over the same lines, header first and elements
 * second, then overrides the title and, when a page is given, the start pages.
 */
#include "describe/thesaurus.h"

#include "describe/values.h"

namespace eb {

RCatalogue ParseThesaurus(const std::vector<std::string>& lines, const RFolders& folders, const std::string* page,
                          RSourceMap* sources) {
    RCatalogue c;
    if (sources) *sources = {};
    ParseInterfaceHeader(lines, folders, c, sources, TDescriptionFile::Thesaurus);
    ParseInterfaceElements(lines, folders, c, sources, TDescriptionFile::Thesaurus);
    // Set after both passes, so a title read from the lines does not survive.
    c.header.title = kThesaurusTitle1251;
    if (page)
        for (RHTML& h : c.htmls) h.fn = ResolvePath(*page, folders);
    return c;
}

}  // namespace eb
