#pragma once
// Link and path arithmetic of the viewer. Content paths are Windows-1251 bytes in Windows form
// ("d:\run\pages\a.htm") or native ("/tmp/x/a.htm"); links come from pages as UTF-8.
#include <string>
#include <string_view>

namespace eb::html {

// True when the link starts with a URL scheme of two letters or more ("http:", "mailto:", "printhtml:").
// A single letter before ":" is a drive.
bool HasScheme(std::string_view link);
// Folder part of a content path including the trailing separator ("" when there is none).
std::string FolderOf(const std::string& path);
// The part of a link after its first "#" (without it), and the link cut before it.
std::string FragmentOf(const std::string& link);
std::string StripFragment(const std::string& link);
// Lower-cased extension with its dot (".htm"), ASCII only; "" when the name has none.
std::string ExtensionOf(const std::string& path);
// Expands a link (page bytes, already Windows-1251) against the document it appears in: relative
// links are joined to the document's folder and "." / ".." steps are folded; absolute paths, links
// with a scheme and anchors ("#x") come back unchanged. Percent escapes are decoded.
std::string ExpandLink(const std::string& documentPath, const std::string& link);
// UTF-8 link text from a page to content-path bytes (Windows-1251 when representable).
std::string LinkToPathBytes(const std::string& utf8);

}  // namespace eb::html
