// bookpack describe <book-folder>: the catalogue the shell reads from the book's Struct.txt, and
// the dialogs of its Dialog.txt, the thesaurus window of its Tesaurus.txt and the About box of
// its About.txt when it has them, as JSON, so authors see how their descriptions
// are read (quirks included).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"

#if defined(HAVE_EB_DESCRIBE) && defined(HAVE_EB_STORE)
#include "describe/book.h"
#include "describe/about.h"
#include "describe/dialog.h"
#include "describe/thesaurus.h"
#include "store/stream.h"

namespace {

// Lines end at CR only; a file written with bare LF endings reads as one long line.
void NoteLineEnds(const eb::RFolders& folders, const char* name) {
    const eb::TComprStream raw(folders.exeFolder + name);
    const std::string& bytes = raw.Bytes();
    if (bytes.find('\n') != std::string::npos && bytes.find('\r') == std::string::npos)
        std::fprintf(stderr, "bookpack describe: note: %s has no CR line ends; it is read as one line\n", name);
}

int RunDescribe(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bookpack describe <book-folder>\n");
        return 2;
    }
    eb::RFolders folders;
    const eb::RCatalogue catalogue = eb::ReadBookCatalogue(args[0], &folders);
    NoteLineEnds(folders, "Struct.txt");
    std::optional<eb::RDialogCatalogue> dialogs;
    if (eb::ContentExists(folders.exeFolder + "Dialog.txt")) {
        dialogs = eb::ParseDialogs(eb::ReadDescriptionLines(folders.exeFolder + "Dialog.txt"), folders);
        NoteLineEnds(folders, "Dialog.txt");
    }
    std::optional<eb::RCatalogue> thesaurus;
    if (eb::ContentExists(folders.exeFolder + "Tesaurus.txt")) {
        thesaurus = eb::ParseThesaurus(eb::ReadDescriptionLines(folders.exeFolder + "Tesaurus.txt"), folders);
        NoteLineEnds(folders, "Tesaurus.txt");
    }
    std::optional<eb::RAboutDescription> about;
    if (eb::ContentExists(folders.exeFolder + "About.txt")) {
        about = eb::ParseAbout(eb::ReadDescriptionLines(folders.exeFolder + "About.txt"), folders);
        NoteLineEnds(folders, "About.txt");
    }
    const std::string json = eb::CatalogueToJson(catalogue, dialogs ? &*dialogs : nullptr, thesaurus ? &*thesaurus : nullptr,
                                                 about ? &*about : nullptr);
    std::fwrite(json.data(), 1, json.size(), stdout);
    return 0;
}

}  // namespace

BOOKPACK_COMMAND("describe", "describe <book-folder>",
                 "print the interface catalogue read from the book's Struct.txt (and Dialog.txt, Tesaurus.txt, About.txt) as JSON", RunDescribe);
#endif
