// Random About.txt and Tesaurus.txt text through their readers, with and without line ends:
// nothing may crash, hang or read out of bounds, and every item's reading starts in the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_lines.h"

#include "describe/about.h"
#include "describe/catalogue.h"
#include "describe/thesaurus.h"

// Feeds one set of lines to both the about reader and the thesaurus reader, then aborts when a
// result breaks a rule that the rest of the program may lean on. Both results finally go through
// the JSON writer, whose output is dropped because only its running matters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = FuzzLines(data, size, '\r');

    static const eb::RFolders folders = eb::FoldersFromProgramFolder("d:\\run\\");
    eb::RAboutSources aboutSources;
    const eb::RAboutDescription about = eb::ParseAbout(lines, folders, &aboutSources);
    // Sources run parallel to the items, one for each text and button.
    if (aboutSources.texts.size() != about.texts.size() || aboutSources.buttons.size() != about.buttons.size())
        std::abort();
    // Source lines count from 1, so 0 is as wrong as a number past the end.
    for (const auto* list : {&aboutSources.texts, &aboutSources.buttons})
        for (const eb::RItemSource& s : *list)
            if (s.line == 0 || s.line > lines.size()) std::abort();
    for (const eb::RAboutText& t : about.texts)
        if (auto link = eb::AboutLinkOf(t); link && link->shown.find('?') != std::string::npos) std::abort();

    const std::string page = "d:\\run\\t.htm";
    eb::RSourceMap sources;
    const eb::RCatalogue thesaurus = eb::ParseThesaurus(lines, folders, &page, &sources);
    if (thesaurus.screens.size() > std::size_t(eb::kMaxScreens)) std::abort();
    // Every page entry must sit on screen 0 and carry the page name passed in.
    for (const eb::RHTML& h : thesaurus.htmls)
        if (h.screen != 0 || h.fn != page) std::abort();
    for (const eb::RScreen& s : thesaurus.screens)
        if (!s.switchOnes.empty() || !s.switchGroups.empty() || !s.popups.empty()) std::abort();
    if (!thesaurus.clips.empty() || !thesaurus.trees.empty() || !thesaurus.pathInputs.empty()) std::abort();
    (void)eb::CatalogueToJson(eb::RCatalogue{}, nullptr, &thesaurus, &about);
    return 0;
}
