/*
 * Finds the program folder of a book on disk, points the virtual drive and the container at it,
 * and reads its catalogue.
 */
#include "describe/book.h"

#include <system_error>

#include "store/bookpath.h"
#include "store/container.h"
#include "store/text1251.h"

namespace eb {

namespace fs = std::filesystem;

namespace {

// The entry of dir whose name equals name without ASCII case.
std::optional<fs::path> FindEntry(const fs::path& dir, const std::string& name) {
    // Only the entry's name is lowered, so name must come in lower case. A folder that cannot be
    // listed counts as having no match.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (AsciiLower(it->path().filename().string()) == name) return it->path();
    return std::nullopt;
}

}  // namespace

std::optional<RBookFolders> FindBookFolders(const fs::path& folder) {
    std::error_code ec;
    fs::path abs = fs::absolute(folder, ec).lexically_normal();
    if (ec || !fs::is_directory(abs, ec)) return std::nullopt;
    // With a trailing "/" the parent of the path would be the folder itself, and root would equal
    // program.
    if (abs.has_filename() == false) abs = abs.parent_path();  // drop a trailing "/"
    if (FindEntry(abs, "struct.txt") || FindEntry(abs, "interface.dat")) return RBookFolders{abs.parent_path(), abs};
    if (auto run = FindEntry(abs, "run"); run && fs::is_directory(*run, ec)) return RBookFolders{abs, *run};
    return std::nullopt;
}

RCatalogue ReadBookCatalogue(const fs::path& folder, RFolders* foldersOut) {
    auto book = FindBookFolders(folder);
    if (!book) throw EContentError("not a book folder: " + folder.string());
    // The root must be set before ToBookPath turns a disk path into a book path.
    bookpath::SetVirtualRoot(book->root);
    RFolders folders = FoldersFromProgramFolder(bookpath::ToBookPath(book->program, true));
    if (auto dat = FindEntry(book->program, "interface.dat")) {
        OpenContainer(dat->string());
        SetContainerBase(folders.bookRoot);
    } else {
        // A container left from a book opened earlier must not serve this one.
        CloseContainer();
    }
    if (foldersOut) *foldersOut = folders;
    return ParseStruct(ReadDescriptionLines(folders.exeFolder + "Struct.txt"), folders);
}

}  // namespace eb
