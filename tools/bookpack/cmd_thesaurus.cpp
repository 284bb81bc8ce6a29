// bookpack thesaurus <list> <out>: tezaurus.idx from the authors' list of terms.
//
// The list is a text file, UTF-8 or Windows-1251, one entry a line:
//     Тезаурус ~ tez\index.htm        <- the first entry: the thesaurus start page
//     Солнце   ~ tez\sun.htm#top      key ~ page relative to the program folder, anchor allowed
// Blank lines and lines starting with "#" are skipped. The shell answers a word with the first
// entry whose key occurs in it, so the command warns about entries an earlier key shadows, and
// about pages it cannot find next to the index.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "content/index/IndexWriter.h"
#include "store/text1251.h"

namespace fs = std::filesystem;

namespace {

// The file a target names, matched one component at a time ignoring case, as the shell does.
bool pageExists(const fs::path& folder, const std::string& target1251) {
    std::string file = target1251.substr(0, target1251.find('#'));
    fs::path at = folder;
    std::string part;
    std::vector<std::string> parts;
    for (char c : file) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    if (parts.empty()) return false;
    std::error_code ec;
    for (const std::string& want : parts) {
        std::optional<fs::path> match;
        for (auto it = fs::directory_iterator(at, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            auto name = eb::index::NativeNameTo1251(it->path().filename().string());
            if (name && eb::SameText1251(*name, want)) {
                match = it->path();
                break;
            }
        }
        if (!match) return false;
        at = *match;
    }
    return fs::is_regular_file(at, ec);
}

// The list's bytes. Opened without waiting and read only when it is a regular file: a FIFO or a
// device in its place would block the command for ever. why: the reason when false.
bool readList(const std::string& name, std::string& text, std::string& why) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    text.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

int runThesaurus(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bookpack thesaurus <list> <out>\n");
        return 2;
    }
    const std::string listName = args[0];
    std::string text, why;
    if (!readList(listName, text, why)) {
        std::fprintf(stderr, "bookpack thesaurus: cannot read %s: %s\n", listName.c_str(), why.c_str());
        return 1;
    }

    eb::index::TThesaurusList list = eb::index::ParseThesaurusList(text);
    for (const auto& e : list.errors)
        std::fprintf(stderr, "%s:%d: error: %s\n", listName.c_str(), e.line, e.message.c_str());
    for (const auto& w : list.warnings)
        std::fprintf(stderr, "%s:%d: warning: %s\n", listName.c_str(), w.line, w.message.c_str());
    if (!list.errors.empty()) return 1;
    if (list.entries.empty()) {
        std::fprintf(stderr, "bookpack thesaurus: %s has no entries\n", listName.c_str());
        return 1;
    }

    // <out> is the index file itself when it is named "*.idx"; otherwise it is the program
    // folder (created when missing) and the index goes in as tezaurus.idx.
    std::error_code ec;
    fs::path out = args[1];
    std::string ext = out.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".idx" || fs::is_directory(out, ec)) out /= "tezaurus.idx";
    const fs::path folder = out.parent_path().empty() ? fs::path(".") : out.parent_path();
    fs::create_directories(folder, ec);

    // Targets are relative to the program folder, where the index lies.
    for (const auto& e : list.entries)
        if (!pageExists(folder, e.target))
            std::fprintf(stderr, "%s:%d: warning: page \"%s\" not found in %s\n", listName.c_str(), e.line,
                         eb::Cp1251ToUtf8(e.target).c_str(), folder.string().c_str());

    eb::index::WriteIndexFile(out, eb::index::ThesaurusIndexText(list.entries));
    std::printf("bookpack thesaurus: %zu entries -> %s\n", list.entries.size(), out.string().c_str());
    return 0;
}

}  // namespace

BOOKPACK_COMMAND("thesaurus", "thesaurus <list> <out>",
                 "write tezaurus.idx into the folder <out> (or as <out> when named *.idx) from key ~ page lines",
                 runThesaurus);
