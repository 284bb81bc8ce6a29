#pragma once
// The packed content container interface.dat: one process-wide mounted container.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "store/arrays.h"

namespace eb {

class TMemoryStream;

// Raised when content cannot be opened: a missing file, a folder, a corrupt entry or container.
class EContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Mounts a container (closing any previous one). Throws EContentError when the file cannot be
// opened or its directory is unreadable/corrupt; no container is mounted afterwards.
void OpenContainer(const std::string& fileName);
// Unmounts; every lookup fails afterwards (also the state before the first mount).
void CloseContainer();
bool ContainerMounted();
void SetContainerBase(const std::string& folder);
void NormalizeContainerPath(std::string& bytes);
// Entry index of the file the content path names, or -1.
int FindContainerEntry(const std::string& path);
// Fills the stream with the entry's unpacked bytes (position 0); -1 when the entry is not a
// readable file (not a file, or its stored bytes are corrupt).
int ReadContainerEntry(int entry, TMemoryStream& out);
// Book-relative paths of all files, stored (normalised) form, depth first, "."-names skipped.
TDynamicStringArray ListContainerFiles();

}  // namespace eb
