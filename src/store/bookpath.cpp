#include "store/bookpath.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "store/text1251.h"

namespace eb::bookpath {
namespace fs = std::filesystem;

namespace {

fs::path g_root;
char g_drive = 'd';

std::vector<std::string> SplitComponents(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// The name on disk inside dir that matches the Windows-1251 component ignoring case; the
// exact spelling wins, then the first match in name order; a missing one keeps its spelling.
fs::path MatchComponent(const fs::path& dir, const std::string& comp1251) {
    std::string utf8 = Cp1251ToUtf8(comp1251);
    std::error_code ec;
    if (fs::exists(dir / utf8, ec)) return utf8;
    if (fs::exists(dir / comp1251, ec)) return comp1251;  // a native name that was never 1251
    std::vector<std::string> hits;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        auto as1251 = Utf8ToCp1251(name);
        if (as1251 && SameText1251(*as1251, comp1251)) hits.push_back(name);
    }
    if (hits.empty()) return utf8;
    std::sort(hits.begin(), hits.end());
    return hits.front();
}

// Walks the components below start; "." stays, ".." never climbs above start (as at a drive root).
fs::path WalkBelow(fs::path start, const std::vector<std::string>& comps, bool clampAtStart) {
    std::vector<fs::path> parts;
    for (const auto& c : comps) {
        if (c == ".") continue;
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
            else if (!clampAtStart) start = start.parent_path();
            continue;
        }
        fs::path cur = start;
        for (const auto& p : parts) cur /= p;
        parts.push_back(MatchComponent(cur, c));
    }
    fs::path cur = start;
    for (const auto& p : parts) cur /= p;
    return cur;
}

}  // namespace

void SetVirtualRoot(const fs::path& nativeRoot, char drive) {
    std::error_code ec;
    fs::path abs = fs::absolute(nativeRoot, ec);
    g_root = (ec ? nativeRoot : abs).lexically_normal();
    g_drive = static_cast<char>(drive >= 'A' && drive <= 'Z' ? drive + 32 : drive);
}

fs::path VirtualRoot() { return g_root; }
char VirtualDrive() { return g_drive; }

std::string ToBookPath(const fs::path& native, bool isFolder) {
    std::error_code ec;
    fs::path abs = fs::absolute(native, ec);
    if (ec) abs = native;
    abs = abs.lexically_normal();
    if (!g_root.empty()) {
        fs::path rel = abs.lexically_relative(g_root);
        bool below = !rel.empty() && *rel.begin() != "..";
        if (below) {
            std::string out{g_drive, ':', '\\'};
            bool ok = true;
            for (const auto& part : rel) {
                std::string s = part.string();
                if (s.empty() || s == ".") continue;
                auto b = Utf8ToCp1251(s);
                if (!b) { ok = false; break; }
                out += *b;
                out += '\\';
            }
            if (ok) {
                if (!isFolder && out.size() > 3) out.pop_back();
                return out;
            }
        }
    }
    std::string s = native.string();
    if (auto b = Utf8ToCp1251(s)) s = *b;
    if (isFolder && (s.empty() || s.back() != '/')) s += '/';
    return s;
}

std::optional<fs::path> ToNative(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
        if (g_root.empty()) return std::nullopt;
        return WalkBelow(g_root, SplitComponents(std::string_view(path).substr(2)), true);
    }
    if (path[0] == '\\') {
        if (path.size() > 1 && path[1] == '\\') return std::nullopt;  // network names are not ours
        if (g_root.empty()) return std::nullopt;
        return WalkBelow(g_root, SplitComponents(path), true);
    }
    if (path[0] == '/') {
        // Native absolute paths pass through: only the separators and the encoding change.
        std::error_code ec;
        if (fs::exists(fs::path(path), ec)) return fs::path(path);
        // Pages' links reach here lower-cased (an archive listing in the temporary folder):
        // the components are matched on disk without case, as below the virtual root.
        return WalkBelow(fs::path("/"), SplitComponents(path), true);
    }
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return std::nullopt;
    return WalkBelow(cwd, SplitComponents(path), false);
}

}  // namespace eb::bookpath
