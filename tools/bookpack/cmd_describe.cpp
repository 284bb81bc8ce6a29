// bookpack describe <book-folder>: the catalogue the shell reads from the book's Struct.txt, and
// the dialogs of its Dialog.txt when it has one, as JSON, so authors see how their descriptions
// are read (quirks included).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"

#if defined(HAVE_EB_DESCRIBE) && defined(HAVE_EB_STORE)
#include "describe/book.h"
#include "describe/dialog.h"
#include "store/stream.h"

namespace {

int RunDescribe(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bookpack describe <book-folder>\n");
        return 2;
    }
    eb::RFolders folders;
    const eb::RCatalogue catalogue = eb::ReadBookCatalogue(args[0], &folders);
    // Lines end at CR only; a file written with bare LF endings reads as one long line.
    eb::TComprStream raw(folders.exeFolder + "Struct.txt");
    const std::string& bytes = raw.Bytes();
    if (bytes.find('\n') != std::string::npos && bytes.find('\r') == std::string::npos)
        std::fprintf(stderr, "bookpack describe: note: Struct.txt has no CR line ends; it is read as one line\n");
    std::optional<eb::RDialogCatalogue> dialogs;
    if (eb::ContentExists(folders.exeFolder + "Dialog.txt")) {
        dialogs = eb::ParseDialogs(eb::ReadDescriptionLines(folders.exeFolder + "Dialog.txt"), folders);
        eb::TComprStream rawDialog(folders.exeFolder + "Dialog.txt");
        const std::string& d = rawDialog.Bytes();
        if (d.find('\n') != std::string::npos && d.find('\r') == std::string::npos)
            std::fprintf(stderr, "bookpack describe: note: Dialog.txt has no CR line ends; it is read as one line\n");
    }
    const std::string json = eb::CatalogueToJson(catalogue, dialogs ? &*dialogs : nullptr);
    std::fwrite(json.data(), 1, json.size(), stdout);
    return 0;
}

}  // namespace

BOOKPACK_COMMAND("describe", "describe <book-folder>",
                 "print the interface catalogue read from the book's Struct.txt (and Dialog.txt) as JSON", RunDescribe);
#endif
