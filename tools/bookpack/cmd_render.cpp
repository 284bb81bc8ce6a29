// bookpack render: a page of a book rendered headless as the pane shows it, for authors to check.
#include "command.h"

#ifdef HAVE_EB_HTML
#include <QApplication>
#include <QFile>
#include <QFontDatabase>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "html/htmlpath.h"
#include "html/htmlrender.h"
#include "html/htmlviewer.h"
#include "platform/runtime_folder.h"
#include "store/bookpath.h"
#include "store/container.h"

namespace {

int Render(const std::vector<std::string>& args) {
    std::vector<std::string> pos;
    int width = 800;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--width" && i + 1 < args.size()) {
            width = std::atoi(args[++i].c_str());
            if (width < 16 || width > 10000) {
                std::fprintf(stderr, "bookpack render: width must be 16 to 10000\n");
                return 2;
            }
        } else {
            pos.push_back(args[i]);
        }
    }
    if (pos.size() != 3) {
        std::fprintf(stderr, "usage: bookpack render <book-folder> <page> <out.png> [--width N]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    // The program folder holds Struct.txt and interface.dat; a book root holds run/.
    fs::path program = pos[0];
    if (!fs::exists(program / "Struct.txt") && !fs::exists(program / "interface.dat") && fs::is_directory(program / "run"))
        program /= "run";
    if (!fs::is_directory(program)) {
        std::fprintf(stderr, "bookpack render: no book folder %s\n", pos[0].c_str());
        return 1;
    }
    program = fs::absolute(program).lexically_normal();
    if (program.filename().empty()) program = program.parent_path();
    const fs::path root = program.parent_path();
    eb::bookpath::SetVirtualRoot(root);
    if (fs::exists(program / "interface.dat")) {
        eb::OpenContainer((program / "interface.dat").string());
        eb::SetContainerBase(eb::bookpath::ToBookPath(root, true));
    }
    // The page as a description names it: relative to the program folder.
    std::string page = pos[1];
    for (char& c : page)
        if (c == '/') c = '\\';
    const bool absolute = (page.size() > 1 && page[1] == ':') || (!pos[1].empty() && pos[1][0] == '/');
    const std::string contentPath = absolute ? pos[1] : eb::html::ExpandLink(eb::bookpath::ToBookPath(program, true), page);

    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt looks for a display server's socket in the runtime folder and complains on the terminal
    // when there is none; the shell's own private folder serves, as it does for the shell.
    if (const QString runtime = eb::PrivateRuntimeFolder(); !runtime.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    static int argc = 1;
    static char name[] = "bookpack";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // The shell registers the program folder's fonts for its run; pages drawn here must use them too.
    std::error_code ec;
    for (fs::directory_iterator it(program, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".ttf" && it->is_regular_file(ec))
            QFontDatabase::addApplicationFont(QString::fromStdString(it->path().string()));
    }
    QImage img;
    try {
        img = eb::html::RenderPage(contentPath, width);
    } catch (const eb::html::ELoadError& e) {
        std::fprintf(stderr, "bookpack render: %s\n", e.what());
        return 1;
    }
    if (!img.save(QString::fromStdString(pos[2]), "PNG")) {
        std::fprintf(stderr, "bookpack render: cannot write %s\n", pos[2].c_str());
        return 1;
    }
    std::printf("%s: %dx%d\n", pos[2].c_str(), img.width(), img.height());
    if (img.height() >= eb::html::kMaxRenderHeight)
        std::fprintf(stderr, "bookpack render: the page is cut at %d pixels\n", eb::html::kMaxRenderHeight);
    return 0;
}

}  // namespace

BOOKPACK_COMMAND("render", "render <book-folder> <page> <out.png> [--width N]",
                 "render a page headless as the pane shows it (whole page height, PNG)", Render);
#endif
