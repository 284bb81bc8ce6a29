// Arbitrary bytes as the index files of a book (keywords.idx, index.idx, files.idx and
// tezaurus.idx, cut from the input at "\n==\n"; the first line is the word looked up): the
// readers find what they can, nothing may crash, hang or read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "content/index/IndexMessages.h"
#include "content/index/MakeFindUsingIndex.h"
#include "content/index/MakeTesaurusFindUsingIndex.h"

namespace {

// The readers go through the content store, which falls back to disk: a folder of our own in
// memory-backed storage where it exists.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/fuzz-index-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl + "/";
    }();
    return folder;
}

void Write(const std::string& name, std::string_view bytes) {
    std::ofstream(Folder() + name, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        eb::SetIndexMessageHandler({});
        return true;
    }();
    (void)quiet;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t eol = in.find('\n');
    const std::string word(in.substr(0, std::min<std::size_t>(eol, 200)));
    in.remove_prefix(eol == std::string_view::npos ? in.size() : eol + 1);
    const char* names[] = {"keywords.idx", "index.idx", "files.idx", "tezaurus.idx"};
    for (const char* name : names) {
        const std::size_t cut = in.find("\n==\n");
        Write(name, in.substr(0, cut));
        in.remove_prefix(cut == std::string_view::npos ? in.size() : cut + 4);
    }
    eb::TMakeFind find;
    find.SetIndexFolder(Folder());
    eb::TFindResults results;
    (void)find.FindWord(word, results, false);
    (void)find.FindWord(word, results, true);
    eb::TMakeTesaurusFind thesaurus;
    thesaurus.SetIndexFolder(Folder());
    std::string target;
    (void)thesaurus.FindTarget(word, target);
    (void)thesaurus.FindTarget("", target);
    return 0;
}
