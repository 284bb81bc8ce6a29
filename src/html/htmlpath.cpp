/*
 * Turns links found in pages into content paths, and takes paths and links apart. ExpandLink is
 * the centre: it sorts out links with a scheme, cuts off the fragment, decodes percent escapes,
 * joins the rest to the document's folder and folds the steps. The work is done on strings alone,
 * with no look at the disk and no state kept between calls. Both slashes count as separators on
 * input, while an expanded path is written with one kind.
 */
#include "html/htmlpath.h"

#include <vector>

#include "store/text1251.h"

namespace eb::html {

namespace {
bool IsSep(char c) { return c == '\\' || c == '/'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Decodes an escape where both digits are hex, so "a%20b" becomes "a b"; a broken one such as
// "100%" or "%zz" is copied as it stands. Decoded bytes are not scanned again: "%2541" gives
// "%41".
std::string PercentDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int h = hex(s[i + 1]);
            int l = hex(s[i + 2]);
            if (h >= 0 && l >= 0) {
                out.push_back(static_cast<char>(h * 16 + l));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}
}  // namespace

bool HasScheme(std::string_view link) {
    std::size_t i = 0;
    while (i < link.size() && (IsAlpha(link[i]) || (i > 0 && (link[i] == '+' || link[i] == '-' || link[i] == '.'))))
        ++i;
    // At least two characters must precede the colon: "mailto:x" stops at 6 and passes, "d:\a"
    // stops at 1 and fails.
    return i >= 2 && i < link.size() && link[i] == ':';
}

std::string FolderOf(const std::string& path) {
    auto p = path.find_last_of("\\/");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string FragmentOf(const std::string& link) {
    auto p = link.find('#');
    return p == std::string::npos ? std::string() : link.substr(p + 1);
}

std::string StripFragment(const std::string& link) {
    auto p = link.find('#');
    return p == std::string::npos ? link : link.substr(0, p);
}

std::string ExtensionOf(const std::string& path) {
    auto slash = path.find_last_of("\\/");
    auto dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "d:\v1.2\readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return AsciiLower(path.substr(dot));
}

std::string LinkToPathBytes(const std::string& utf8) {
    // Text with no Windows-1251 form keeps its UTF-8 bytes, so the caller still gets a path to
    // try.
    if (auto b = Utf8ToCp1251(utf8)) return *b;
    return utf8;
}

std::string ExpandLink(const std::string& documentPath, const std::string& rawLink) {
    std::string link = rawLink;
    // Trim blanks that authors leave around href values.
    while (!link.empty() && static_cast<unsigned char>(link.front()) <= ' ') link.erase(link.begin());
    while (!link.empty() && static_cast<unsigned char>(link.back()) <= ' ') link.pop_back();
    if (link.empty() || link[0] == '#' || HasScheme(link)) {
        if (link.size() > 5 && AsciiLower(link.substr(0, 5)) == "file:") {
            link = link.substr(5);
            while (link.size() > 1 && IsSep(link[0]) && IsSep(link[1])) link.erase(0, 1);
            if (link.size() > 2 && IsSep(link[0]) && link[2] == ':') link.erase(0, 1);
        } else {
            return link;
        }
    }
    std::string fragment;
    // The fragment is cut before decoding, so a "%23" in a file name becomes part of the path and
    // does not start an anchor. The fragment itself is put back undecoded.
    if (auto h = link.find('#'); h != std::string::npos) {
        fragment = link.substr(h);
        link.resize(h);
    }
    link = PercentDecode(link);
    // One backslash in either the document path or the decoded link makes the whole result use
    // backslashes.
    const bool backslashes = documentPath.find('\\') != std::string::npos || (link.find('\\') != std::string::npos);
    const char sep = backslashes ? '\\' : '/';
    std::string joined;
    const bool driveAbs = link.size() >= 2 && IsAlpha(link[0]) && link[1] == ':';
    if (driveAbs) {
        joined = link;
    } else if (!link.empty() && IsSep(link[0])) {
        // Rooted: keep the document's drive when it has one.
        if (documentPath.size() >= 2 && documentPath[1] == ':') joined = documentPath.substr(0, 2) + link;
        else joined = link;
    } else {
        joined = FolderOf(documentPath) + link;
    }
    // Fold "." and ".." steps; the root (drive or leading separator) is never climbed over.
    std::string prefix;
    std::size_t start = 0;
    if (joined.size() >= 2 && IsAlpha(joined[0]) && joined[1] == ':') {
        prefix = joined.substr(0, 2);
        start = 2;
    }
    // Tested after the drive, so "d:\x" is rooted and "d:x" is not; this decides what happens to
    // ".." steps with nothing left to remove.
    bool rooted = start < joined.size() && IsSep(joined[start]);
    std::vector<std::string> parts;
    std::string cur;
    bool trailing = !joined.empty() && IsSep(joined.back());
    // Runs one position past the end so that the last step is closed like the others. From
    // "d:\run\pages\a.htm", the link "../img/b.gif" pushes run and pages, drops pages at "..", and
    // ends as "d:\run\img\b.gif".
    for (std::size_t i = start; i <= joined.size(); ++i) {
        if (i == joined.size() || IsSep(joined[i])) {
            if (cur == "..") {
                // An unrooted path keeps its leading ".." steps, and a kept one is not cancelled
                // by the next: "../../a" stays whole.
                if (!parts.empty() && parts.back() != "..") parts.pop_back();
                else if (!rooted) parts.push_back(cur);
            } else if (!cur.empty() && cur != ".") {
                parts.push_back(cur);
            }
            cur.clear();
        } else {
            cur.push_back(joined[i]);
        }
    }
    std::string out = prefix;
    if (rooted) out.push_back(sep);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back(sep);
        out += parts[i];
    }
    if (trailing && !parts.empty()) out.push_back(sep);
    return out + fragment;
}

}  // namespace eb::html
