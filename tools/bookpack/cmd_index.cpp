// bookpack index <pages-folder> <out-folder>: the full-text word index of a book's pages.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "content/index/IndexWriter.h"
#include "store/text1251.h"

namespace fs = std::filesystem;

namespace {

// The pages the shell's own page walk visits: the extension, lower-cased, contains ".htm".
bool isPage(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext.find(".htm") != std::string::npos;
}

bool readFile(const fs::path& p, std::string& bytes) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !in.bad();
}

int runIndex(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bookpack index <pages-folder> <out-folder>\n");
        return 2;
    }
    const fs::path pages = args[0], out = args[1];
    std::error_code ec;
    if (!fs::is_directory(pages, ec)) {
        std::fprintf(stderr, "bookpack index: %s is not a folder\n", pages.string().c_str());
        return 1;
    }

    // Sorted, so that the same pages always give the same files.
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(pages, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && isPage(it->path())) found.push_back(fs::relative(it->path(), pages, ec));
    }
    if (ec) {
        std::fprintf(stderr, "bookpack index: cannot list %s: %s\n", pages.string().c_str(), ec.message().c_str());
        return 1;
    }
    std::sort(found.begin(), found.end());

    // files.idx names pages relative to the folder that holds it, the program folder: pages in a
    // folder inside <out-folder> keep that folder in their names ("pages\ch1.htm").
    fs::path prefix;
    {
        fs::create_directories(out, ec);
        fs::path p = fs::weakly_canonical(pages, ec), o = fs::weakly_canonical(out, ec);
        fs::path rel = p.lexically_relative(o);
        if (!ec && !rel.empty() && rel != "." && *rel.begin() != "..") prefix = rel;
    }

    eb::index::TWordIndexBuilder builder;
    int skipped = 0;
    for (const fs::path& rel : found) {
        // files.idx names pages relative to the program folder in the book's own form.
        std::string name;
        bool ok = true;
        for (const fs::path& part : prefix / rel) {
            auto bytes = eb::index::NativeNameTo1251(part.string());
            if (!bytes) {
                ok = false;
                break;
            }
            name += (name.empty() ? "" : "\\") + *bytes;
        }
        std::string html;
        eb::index::TPageText page;
        if (!ok) {
            std::fprintf(stderr, "bookpack index: %s: skipped, the name has no Windows-1251 form\n", rel.string().c_str());
        } else if (!readFile(pages / rel, html)) {
            std::fprintf(stderr, "bookpack index: %s: skipped, cannot read it\n", rel.string().c_str());
            ok = false;
        } else if (!builder.AddPage(name, html, &page)) {
            std::fprintf(stderr, "bookpack index: %s: skipped, the name cannot stand in files.idx\n", rel.string().c_str());
            ok = false;
        } else if (!page.charsetKnown) {
            std::fprintf(stderr, "bookpack index: %s: warning: unknown charset \"%s\", read as windows-1251\n",
                         rel.string().c_str(), eb::index::DeclaredCharset(html).c_str());
        }
        if (!ok) ++skipped;
    }

    builder.WriteTo(out);
    std::printf("bookpack index: %zu pages, %zu keywords -> %s\n", builder.PageCount(), builder.KeywordCount(),
                out.string().c_str());
    return skipped ? 1 : 0;
}

}  // namespace

BOOKPACK_COMMAND("index", "index <pages-folder> <out-folder>",
                 "write keywords.idx, index.idx, files.idx from the pages under <pages-folder>, names relative to the program folder", runIndex);
