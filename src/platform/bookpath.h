#pragma once
// Book paths on any file system. Books name files in Windows form (drive letters, backslashes,
// any case). The virtual drive root is the folder that holds the program folder, so a program
// folder /media/cdrom/run/ is d:\run\. Plain C++, no Qt: the content store uses it.
#include <filesystem>
#include <optional>
#include <string>

namespace eb::bookpath {

// Sets the process-wide virtual drive root (native folder) and the drive letter it shows as.
void SetVirtualRoot(const std::filesystem::path& nativeRoot, char drive = 'd');
std::filesystem::path VirtualRoot();
char VirtualDrive();

// Native folder -> Windows form under the virtual root ("d:\run\"); folders end with "\".
// Paths outside the root come back as native text unchanged. Bytes are Windows-1251.
std::string ToBookPath(const std::filesystem::path& native, bool isFolder = false);

// Any path text (Windows-1251 bytes) -> native path. "x:\..." (any drive letter) maps below the
// virtual root with every component matched case-insensitively on disk (a component that does
// not exist keeps its spelling); native absolute paths ("/tmp/...") pass through; relative text
// is taken relative to the current folder the same way. nullopt when the text cannot be mapped.
std::optional<std::filesystem::path> ToNative(const std::string& path);

}  // namespace eb::bookpath
