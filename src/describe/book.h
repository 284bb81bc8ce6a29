#pragma once
// Opening a book folder the way the shell does, for tools and tests: the virtual drive root, the
// container when the program folder holds one, and the catalogue read from Struct.txt.
#include <filesystem>
#include <optional>

#include "describe/catalogue.h"

namespace eb {

struct RBookFolders {
    std::filesystem::path root;     // holds the program folder
    std::filesystem::path program;  // holds Struct.txt and interface.dat (normally run/)
};

// Accepts the program folder itself (it holds Struct.txt or interface.dat, names in any case)
// or the book root holding a "run" folder; nullopt when the folder is neither.
std::optional<RBookFolders> FindBookFolders(const std::filesystem::path& folder);

// Sets the virtual drive root to the book root, mounts run/interface.dat when present (and
// unmounts any container otherwise), and reads the catalogue of Struct.txt. Throws
// EContentError when the folder is not a book or Struct.txt cannot be read.
RCatalogue ReadBookCatalogue(const std::filesystem::path& folder, RFolders* folders = nullptr);

}  // namespace eb
