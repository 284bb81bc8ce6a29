/*
 * Walks folders breadth first and collects the paths whose names match a set of wildcard masks.
 * The queue holds a folder both as the text that results are built from and as the native path
 * used to read the disk. Entries are split into files and subfolders, sorted by folded name, then
 * matched mask by mask. A folder that cannot be read adds no files, and the walk goes on with the
 * next.
 */
#include <algorithm>
#include <deque>
#include <filesystem>
#include <system_error>

#include "describe/values.h"
#include "store/bookpath.h"
#include "store/text1251.h"

namespace eb {

namespace fs = std::filesystem;

namespace {

// Wildcards as the book's authors know them: "*" any run, "?" any one character; both sides
// already folded to lower case.
bool WildMatch(std::string_view mask, std::string_view name) {
    // starM is the last "*" met and starN the place in name where its run ends. On a mismatch the
    // run takes one more character and matching restarts after the "*". With "*.ttf" and "a.b.ttf"
    // the first "." matches, "b" fails against "t", and the run grows until it covers "a.b".
    std::size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

// "name.*" also matches a name without an extension ("*.*" matches every name).
bool MaskMatches(const std::string& mask, const std::string& name) {
    if (WildMatch(mask, name)) return true;
    return mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
           name.find('.') == std::string::npos && WildMatch(std::string_view(mask).substr(0, mask.size() - 2), name);
}

std::string NameAs1251(const fs::path& p) {
    std::string name = p.filename().string();
    // A name that cannot be converted is kept as it is, so the file can still be matched and
    // listed.
    if (auto b = Utf8ToCp1251(name)) return *b;
    return name;
}

struct Entry {
    std::string name;   // Windows-1251
    std::string lower;  // folded for matching and ordering
    fs::path native;
};

}  // namespace

TDynamicStringArray ListFiles(const std::string& folder, TDynamicStringArray& masks, bool recurse,
                              bool includeFolders) {
    TDynamicStringArray result;
    if (folder.empty()) return result;
    for (std::string& m : masks) m = AsciiLower(m);
    // The names are folded with LowerCase1251, so the masks need the same folding; it goes into a
    // copy, and the caller's array gets the ASCII folding alone.
    std::vector<std::string> folded;
    for (const std::string& m : masks) folded.push_back(LowerCase1251(m));

    // Native folders take "/", book paths "\".
    const char sep = folder[0] == '/' ? '/' : '\\';
    std::string first = folder;
    if (first.back() != '\\' && first.back() != '/') first += sep;
    auto native = bookpath::ToNative(first);
    if (!native) return result;

    std::deque<std::pair<std::string, fs::path>> queue;
    queue.emplace_back(first, *native);
    while (!queue.empty()) {
        auto [text, dir] = std::move(queue.front());
        queue.pop_front();
        if (includeFolders) result.push_back(text);
        std::vector<Entry> files, dirs;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            // A separate error code: a failed status check skips one entry, while an error in ec
            // ends the folder's loop.
            std::error_code sec;
            Entry e{NameAs1251(it->path()), {}, it->path()};
            e.lower = LowerCase1251(e.name);
            // Folder links are not followed, so a link loop cannot trap the walk.
            if (it->symlink_status(sec).type() == fs::file_type::directory)
                dirs.push_back(std::move(e));
            else if (it->is_regular_file(sec))
                files.push_back(std::move(e));
        }
        // The exact name breaks ties, so names differing in case alone do not depend on the order
        // the disk returns them.
        auto byName = [](const Entry& a, const Entry& b) { return a.lower != b.lower ? a.lower < b.lower : a.name < b.name; };
        std::sort(files.begin(), files.end(), byName);
        std::sort(dirs.begin(), dirs.end(), byName);
        for (const std::string& mask : folded)
            for (const Entry& f : files)
                if (MaskMatches(mask, f.lower)) result.push_back(text + f.name);
        if (recurse)
            for (Entry& d : dirs) queue.emplace_back(text + d.name + sep, std::move(d.native));
    }
    return result;
}

}  // namespace eb
