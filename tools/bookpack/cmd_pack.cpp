// bookpack pack <book-root> <interface.dat>: packs a book folder into a container.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "command.h"
#include "store/container_writer.h"

namespace fs = std::filesystem;

namespace {

// Only direct children count, and their names are compared with ASCII letters lowered, so
// "Struct.TXT" matches "struct.txt"; lowerName must come in lower case already. A folder that
// cannot be listed ends the loop at once and gives false, the same as no match.
bool HasChild(const fs::path& dir, const std::string& lowerName, bool folder) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        for (char& c : n)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (n == lowerName && (folder ? it->is_directory(ec) : it->is_regular_file(ec))) return true;
    }
    return false;
}

// Container paths are relative to the book root (the folder that holds run\); a program folder
// (one with Struct.txt and no run\ below it) stands for its parent.
fs::path BookRoot(const fs::path& given) {
    fs::path abs = fs::absolute(given).lexically_normal();
    // A path typed as "book/run/" keeps its end slash through lexically_normal() and so has an
    // empty filename. The slash has to go before the next step: parent_path() of "book/run/" is
    // "book/run", not "book".
    if (abs.has_filename() == false) abs = abs.parent_path();
    if (!HasChild(abs, "run", true) && HasChild(abs, "struct.txt", false)) return abs.parent_path();
    return abs;
}

int Pack(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bookpack pack <book-root> <interface.dat>\n");
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(args[0], ec)) {
        std::fprintf(stderr, "bookpack pack: not a folder: %s\n", args[0].c_str());
        return 1;
    }
    fs::path root = BookRoot(args[0]);
    fs::path out = args[1];
    if (fs::is_directory(out, ec)) {
        std::fprintf(stderr, "bookpack pack: the output is a folder: %s\n", out.string().c_str());
        return 1;
    }
    bool tty = ::isatty(2);
    auto start = std::chrono::steady_clock::now();
    auto last = start;
    bool shown = false;
    // Nothing shows in the first second, so a quick run stays silent. After that reports come at
    // least 500 ms apart: one at 1.2 s prints, one at 1.5 s is dropped, one at 1.7 s prints. The
    // closing report, with done equal to total, skips the 500 ms wait but not the first second.
    auto progress = [&](const char* phase, std::size_t done, std::size_t total) {
        auto now = std::chrono::steady_clock::now();
        if (now - start < std::chrono::seconds(1) || (now - last < std::chrono::milliseconds(500) && done != total))
            return;
        last = now;
        shown = true;
        std::fprintf(stderr, "%sbookpack pack: %s %zu/%zu files%s", tty ? "\r" : "", phase, done, total, tty ? "" : "\n");
        std::fflush(stderr);
    };
    eb::container::PackStats stats = eb::container::PackFolder(root, out, {}, progress);
    // On a terminal the progress line is rewritten in place without a newline, so one is added
    // before the warnings.
    if (shown && tty) std::fprintf(stderr, "\n");
    for (const auto& w : stats.warnings) std::fprintf(stderr, "bookpack pack: warning: %s\n", w.c_str());
    std::printf("packed %zu files in %zu folders from %s: %llu bytes into %llu bytes (%s)\n", stats.files,
                stats.folders, root.string().c_str(), static_cast<unsigned long long>(stats.fullBytes),
                static_cast<unsigned long long>(stats.storedBytes), out.string().c_str());
    return 0;
}

}  // namespace

BOOKPACK_COMMAND("pack", "pack <book-root> <interface.dat>",
                 "pack a book folder (the root that holds run/, or run/ itself) into a container", Pack);
