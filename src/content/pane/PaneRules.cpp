/*
 * Works on path strings with either separator and copies book content to disk. Both public copy
 * functions end in WriteContent, which streams the source and removes an incomplete target. A copy
 * into a folder is checked twice: StaysInside tests the relative name as text, and Below compares
 * the converted native paths. Standard exceptions on the way become a false result.
 */
#include "content/pane/PaneRules.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "store/bookpath.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb::pane {

namespace fs = std::filesystem;

std::string FileNameOf(const std::string& path) {
    const auto p = path.find_last_of("\\/");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string FolderPartOf(const std::string& path) {
    const auto p = path.find_last_of("\\/");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

namespace {

bool HasDrive(const std::string& s) {
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
}

bool Blank(unsigned char c) { return c <= ' '; }

}  // namespace

std::string ReplaceDrive(const std::string& full, const std::string& programDrive) {
    if (!HasDrive(full) || !HasDrive(programDrive)) return full;
    const std::string drive = full.substr(0, 2) + "\\";
    // Three characters are compared, so the program drive is expected with its backslash. A bare
    // "e:" is unequal to "e:\", and the path is then rebuilt with the same letter.
    if (AsciiLower(drive) == AsciiLower(programDrive.substr(0, 3))) return full;
    return programDrive.substr(0, 2) + full.substr(2);
}

std::string ChapterKey(const std::string& trail) {
    // Without ";" find gives npos and the whole trail is the key; " ch1.htm ;a" gives "ch1.htm".
    std::string key = trail.substr(0, trail.find(';'));
    std::size_t b = 0, e = key.size();
    while (b < e && Blank(static_cast<unsigned char>(key[b]))) ++b;
    while (e > b && Blank(static_cast<unsigned char>(key[e - 1]))) --e;
    return key.substr(b, e - b);
}

bool IsViewableExtension(const std::string& ext) {
    // The test is case-sensitive, so the extension has to arrive in lower case.
    for (const char* v : {".htm", ".txt", ".inf", ".diz", ".bmp", ".gif", ".jpg", ".jpeg"})
        if (ext.find(v) != std::string::npos) return true;
    return false;
}

bool StaysInside(const std::string& relative) {
    if (relative.empty() || HasDrive(relative) || relative[0] == '\\' || relative[0] == '/') return false;
    std::size_t start = 0;
    // Whole steps are compared, so "a..b" passes and "x\..\y" does not. The "<=" allows the empty
    // step after a trailing separator; end + 1 then passes the length and ends the loop.
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == std::string::npos) end = relative.size();
        const std::string step = relative.substr(start, end - start);
        if (step == "..") return false;
        start = end + 1;
    }
    // A trailing separator leaves an empty name, which would be a folder and no file to write.
    const std::string name = FileNameOf(relative);
    return !name.empty() && name != ".";
}

namespace {

// The content file copied in chunks: a book's files may be far larger than its pages.
bool WriteContent(const fs::path& target, const std::string& source) {
    // Tested first, so a missing source neither creates folders nor truncates an existing target.
    if (!ContentExists(source)) return false;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    bool all = false;
    try {
        all = StreamContent(source, [&](std::string_view chunk) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            return static_cast<bool>(out);
        });
    } catch (const EContentError&) {
    }
    // Closing flushes the buffer, so a write that fails only now still shows in the stream state
    // tested next.
    out.close();
    if (all && out) return true;
    fs::remove(target, ec);  // no half copy is left to be taken for the whole file
    return false;
}

bool Below(const fs::path& folder, const fs::path& target) {
    std::string f = folder.lexically_normal().string();
    const std::string t = target.lexically_normal().string();
    if (f.empty()) return false;
    // With the separator added, "/a/bc" is not taken for a path below "/a/b"; the longer size
    // rules out the folder itself.
    if (f.back() != '/') f += '/';
    return t.size() > f.size() && t.compare(0, f.size(), f) == 0;
}

}  // namespace

bool CopyIntoFolder(const std::string& source, const std::string& destinationFolder, const std::string& relative) {
    // The empty folder is refused here also because back() below needs at least one character.
    if (destinationFolder.empty() || !StaysInside(relative)) return false;
    try {
        const auto folder = bookpath::ToNative(destinationFolder);
        std::string joined = destinationFolder;
        if (joined.back() != '\\' && joined.back() != '/') joined += '\\';
        const auto target = bookpath::ToNative(joined + relative);
        if (!folder || !target || !Below(*folder, *target)) return false;
        return WriteContent(*target, source);
    } catch (const std::exception&) {
        return false;
    }
}

bool CopyToNativeFile(const std::string& source, const fs::path& nativeFile) {
    try {
        return WriteContent(nativeFile, source);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace eb::pane
