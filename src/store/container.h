#pragma once
// The packed content container interface.dat: one process-wide mounted container.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/arrays.h"

namespace eb {

class TMemoryStream;

// Raised when content cannot be opened: a missing file, a folder, a corrupt entry or container.
class EContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Content larger than a whole read may take (kMaxWholeEntry): the caller says so rather than
// showing nothing.
class EContentTooLarge : public EContentError {
public:
    using EContentError::EContentError;
};

// Why a container did not mount: the exception's text is English for the authors' tools; a
// reader's message is made from this.
enum class TMountFailure { CannotOpen, NotAFile, Corrupt, DirectoryTooLarge, FoldersExceedEntries };
class EContainerUnreadable : public EContentError {
public:
    EContainerUnreadable(TMountFailure why, const std::string& text) : EContentError(text), why_(why) {}
    TMountFailure Why() const { return why_; }

private:
    TMountFailure why_;
};

// Mounts a container (closing any previous one). Throws EContainerUnreadable when the file
// cannot be opened or its directory is unreadable/corrupt; no container is mounted afterwards.
void OpenContainer(const std::string& fileName);
// Unmounts; every lookup fails afterwards (also the state before the first mount).
void CloseContainer();
bool ContainerMounted();
// Stores the normalised folder; paths that begin with it are looked up without it. A folder
// longer than container::kMaxPath makes every lookup fail until the next mount or base.
void SetContainerBase(const std::string& folder);
// "/" -> "\", ASCII a-z and Windows-1251 0xE0..0xFF to upper case; nothing else changes.
void NormalizeContainerPath(std::string& bytes);
// Entry index of the file the content path names, or -1.
int FindContainerEntry(const std::string& path);
// Entries read whole into memory are at most this large; bigger ones are streamed.
inline constexpr std::uint32_t kMaxWholeEntry = 256u << 20;
// Fills the stream with the entry's unpacked bytes (position 0); -1 when the entry is not a
// readable file (not a file, or its stored bytes are corrupt), -2 when it is larger than
// kMaxWholeEntry. The stream is untouched then.
int ReadContainerEntry(int entry, TMemoryStream& out);
// Hands the entry's unpacked bytes to the sink in chunks of at most 64 KiB, in constant memory;
// 0 when all of them came and matched the recorded size, -1 when the entry is not a readable
// file or its bytes are corrupt (some chunks may have been handed on), -2 when the sink said stop.
int StreamContainerEntry(int entry, const std::function<bool(std::string_view)>& sink);
// Reads the entry's bytes and checks that they unpack to the recorded size (and, packed, pass the
// stream's own checksum): 0 when they do, -1 when the entry is not a readable file or its bytes
// are corrupt. Whole entries go through the fast inflater into reused buffers, large ones are
// streamed in constant memory.
int CheckContainerEntry(int entry);
// Book-relative paths of all files, stored (normalised) form, depth first, "."-names skipped.
TDynamicStringArray ListContainerFiles();

// One file entry as the tools see it.
struct ContainerFileInfo {
    std::string path;         // book-relative, stored form, "\" between components
    int entry = -1;           // for ReadContainerEntry
    std::uint32_t stored = 0; // bytes in the data area
    std::uint32_t full = 0;   // bytes after unpacking
};
// Every file in listing order; with includeDotNames also the "."-names the listing skips.
// skipped: how many files and folders were left out (paths past container::kMaxPath, folders
// reached twice).
std::vector<ContainerFileInfo> ContainerFiles(bool includeDotNames, std::size_t* skipped = nullptr);

}  // namespace eb
