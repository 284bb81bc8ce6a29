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
// Paths outside the root (or with a name that has no Windows-1251 form) come back as native
// text, a folder with a trailing "/". Bytes are Windows-1251 where the name has that form.
std::string ToBookPath(const std::filesystem::path& native, bool isFolder = false);

// Any path text (Windows-1251 bytes) -> native path. "x:\..." (any drive letter) maps below the
// virtual root with every component matched case-insensitively on disk (a component that does
// not exist keeps its spelling; ".." stops at the virtual root as it stops at a drive root);
// "\..." is below the virtual root too; native absolute paths ("/tmp/...") pass through, "\"
// in them read as "/" (matched without case on disk when they do not exist as written);
// relative text is taken relative to the current folder the same way.
// nullopt for empty text, a NUL byte, network names ("\\server") or when no root is set.
std::optional<std::filesystem::path> ToNative(const std::string& path);

}  // namespace eb::bookpath
