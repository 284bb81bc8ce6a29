// Arbitrary bytes as the index files of a book (keywords.idx, index.idx, files.idx and
// tezaurus.idx, cut from the input at "\n==\n"; the first line is the word looked up): the
// readers find what they can, nothing may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/index/IndexMessages.h"
#include "content/index/MakeFindUsingIndex.h"
#include "content/index/MakeTesaurusFindUsingIndex.h"
#include "memory_file.h"
#include "store/container.h"
#include "store/container_writer.h"

namespace {

// The readers go through the content store: the files lie in a container held in memory, so
// nothing is left on any disk.
const char kFolder[] = "d:\\idx\\";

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
    eb::container::TContainerWriter writer;
    for (const char* name : names) {
        const std::size_t cut = in.find("\n==\n");
        writer.AddFile(std::string("idx\\") + name, std::string(in.substr(0, cut)));
        in.remove_prefix(cut == std::string_view::npos ? in.size() : cut + 4);
    }
    static fuzz::MemoryFile file("fuzz_index");
    static const std::string path = file.Path();
    eb::container::WriterOptions stored;
    stored.files = eb::container::FileCompression::Never;
    stored.compressDirectory = false;
    file.Fill(writer.Build(stored));
    eb::OpenContainer(path);  // written by our own writer: it mounts, or the fault is found here
    eb::SetContainerBase("d:\\");
    const std::string folder = kFolder;
    eb::TMakeFind find;
    find.SetIndexFolder(folder);
    eb::TFindResults results;
    (void)find.FindWord(word, results, false);
    (void)find.FindWord(word, results, true);
    eb::TMakeTesaurusFind thesaurus;
    thesaurus.SetIndexFolder(folder);
    std::string target;
    (void)thesaurus.FindTarget(word, target);
    (void)thesaurus.FindTarget("", target);
    eb::CloseContainer();
    return 0;
}
