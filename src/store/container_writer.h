#pragma once
// Writes interface.dat. Used by bookpack and by test fixtures; the reader lives in container.h.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "store/container_format.h"

namespace eb::container {

// Directory records exactly as stored. Tests use them to write containers no packer would.
struct RawFolder {
    std::int32_t first = 0;
    std::int32_t count = 0;
};
struct RawEntry {
    std::string name;           // stored as is (not normalised), cut to 64 bytes
    std::uint32_t offset = 0;   // file: data offset; folder: folder index
    std::uint32_t stored = 0;
    std::uint32_t full = 0;
    std::int32_t kind = kKindFile;
};
struct RawDirectory {
    std::vector<RawFolder> folders;
    std::vector<RawEntry> entries;
    std::int32_t root = 0;
};

struct Masks {
    std::uint32_t a = kMaskA;
    std::uint32_t b = kMaskB;
};

// The unpacked directory bytes.
std::string EncodeDirectory(const RawDirectory& dir);
// A zlib stream (window bits 15, best compression).
std::string Deflate(std::string_view bytes);
// Header, directory block and data area. The directory is stored compressed when asked and
// when that makes it smaller, raw otherwise.
std::string AssembleContainer(const std::string& directory, const std::string& data, bool compressDirectory,
                              Masks masks = {});

enum class FileCompression { IfSmaller, Never };

struct WriterOptions {
    FileCompression files = FileCompression::IfSmaller;
    bool compressDirectory = true;
    Masks masks;
};

// Builds a container from book-relative paths. Paths are Windows-1251 bytes with "\" or "/"
// between components and are stored normalised, so the shell's lookup finds them.
class TContainerWriter {
public:
    // Throws std::invalid_argument for an empty component, a component longer than 64 bytes,
    // or a path that clashes (after normalisation) with a file or folder already added.
    void AddFile(const std::string& path, std::string bytes);
    void AddFolder(const std::string& path);
    std::size_t FileCount() const { return files_; }

    // progress(done, total) is called after each file is compressed.
    using Progress = std::function<void(std::size_t done, std::size_t total)>;
    std::string Build(const WriterOptions& options = {}, const Progress& progress = {}) const;
    // Writes through a temporary file and a rename, so a failed write leaves no half container.
    void WriteFile(const std::filesystem::path& out, const WriterOptions& options = {},
                   const Progress& progress = {}) const;

private:
    struct Node {
        std::string name;
        bool folder = false;
        std::string bytes;
        std::vector<int> children;
        std::map<std::string, int> byName;
    };
    int Folder(const std::vector<std::string>& comps, std::size_t depth);
    std::vector<Node> nodes_{Node{"", true, {}, {}, {}}};
    std::size_t files_ = 0;
};

struct PackStats {
    std::size_t files = 0;
    std::size_t folders = 0;
    std::uint64_t fullBytes = 0;
    std::uint64_t storedBytes = 0;  // size of the container file
    std::vector<std::string> warnings;
};
// phase is "reading" or "packing"; done of total files.
using PackProgress = std::function<void(const char* phase, std::size_t done, std::size_t total)>;

// Packs every file below the book root into out (which may lie inside the root; it is never
// packed itself). File names are converted to Windows-1251; a name with no such form, with a
// backslash, longer than 64 bytes, or equal to another after normalisation is refused with
// std::runtime_error naming the file.
PackStats PackFolder(const std::filesystem::path& root, const std::filesystem::path& out,
                     const WriterOptions& options = {}, const PackProgress& progress = {});

// Writes every file of the mounted container (dot-names included) below folder, names
// converted back to UTF-8. Names that would leave the folder ("..", "." or a "/" inside) are
// refused and reported, like entries that do not read back. Returns the problems, one a line.
std::vector<std::string> UnpackMounted(const std::filesystem::path& folder, std::size_t* written = nullptr);

}  // namespace eb::container
