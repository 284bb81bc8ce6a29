// bookpack export <book> <out.epub>: the book as an EPUB 3 file for e-readers. Pages and files
// left out are named on stderr with the reason; the exit code is non-zero only when no EPUB
// could be written.
#include "command.h"

#ifdef HAVE_EB_EPUB
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "container_arg.h"
#include "epub/Exporter.h"

namespace {

int RunExport(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bookpack export <book-folder> <out.epub>\n");
        return 2;
    }
    // Pictures are converted and fonts read without a display.
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bookpack";
    static char* argv[] = {name, nullptr};
    // Qt's own notes (a missing runtime folder, font warnings) are no news for the author.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication app(argc, argv);
    auto log = [](const std::string& line) {
        const std::string text = "bookpack export: " + bookpack::Printable(line) + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
    };
    // A book's interface.dat or Struct.txt names its program folder, as for the shell.
    std::filesystem::path book = args[0];
    std::error_code ec;
    if (std::filesystem::is_regular_file(book, ec)) book = std::filesystem::absolute(book, ec).parent_path();
    try {
        const eb::epub::RExportReport r = eb::epub::ExportBook(book, args[1], log);
        std::printf("%s: %zu pages, %zu pictures, %zu style sheets, %zu fonts", args[1].c_str(), r.pages, r.pictures,
                    r.sheets, r.fonts);
        if (r.skipped) std::printf(", %zu left out (see above)", r.skipped);
        std::printf("\n");
        return 0;
    } catch (const eb::epub::EBookUnreadable& e) {
        log(e.what());
        return 1;
    } catch (const std::exception& e) {
        log(e.what());
        return 1;
    }
}

}  // namespace

BOOKPACK_COMMAND("export", "export <book-folder> <out.epub>",
                 "write the book as an EPUB 3 file for e-readers (pages, pictures, contents, cover)", RunExport);
#endif
