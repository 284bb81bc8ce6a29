#pragma once
// Path and text rules of the HTML pane that need no widgets: drive replacement, the chapter key of
// a trail, file kinds of links, and copies that stay below their destination folder.
#include <filesystem>
#include <string>

namespace eb::pane {

// The name after the last "\" or "/".
std::string FileNameOf(const std::string& path);
// The folder part with its trailing separator ("" when there is none).
std::string FolderPartOf(const std::string& path);
// A path on another drive moved to the program drive ("d:\x\y.exe" with "e:\" -> "e:\x\y.exe");
// a path without a drive, or already on that drive, comes back unchanged.
std::string ReplaceDrive(const std::string& full, const std::string& programDrive);
// The part of a chapter trail up to its first ";", trimmed of blanks and control characters.
std::string ChapterKey(const std::string& trail);
// Extensions the viewer shows itself (substring tests, so ".html" counts as ".htm").
bool IsViewableExtension(const std::string& ext);
// True for a relative name that stays inside the folder it is joined to: not empty, no drive, not
// absolute, no ".." step.
bool StaysInside(const std::string& relative);
// Copies a content file (container or disk) to destinationFolder + relative, creating folders and
// overwriting; false when the name would leave the folder, the folder is empty or anything fails.
bool CopyIntoFolder(const std::string& source, const std::string& destinationFolder, const std::string& relative);
// Copies a content file to a native file (overwriting); false on failure.
bool CopyToNativeFile(const std::string& source, const std::filesystem::path& nativeFile);

}  // namespace eb::pane
