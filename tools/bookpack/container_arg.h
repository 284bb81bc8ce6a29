#pragma once
// The container argument of the reading commands: a container file, or a book folder
// (root or program folder) that holds one.
#include <filesystem>
#include <string>

#include "store/container.h"

namespace bookpack {

inline std::filesystem::path FindInterfaceDat(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::path& d : {dir, dir / "run", dir / "RUN", dir / "Run"})
        for (fs::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec)) {
            std::string n = it->path().filename().string();
            for (char& c : n)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (n == "interface.dat" && it->is_regular_file(ec)) return it->path();
        }
    return {};
}

// Mounts the container the argument names; throws EContentError with a readable message.
inline std::filesystem::path MountArgument(const std::string& arg) {
    namespace fs = std::filesystem;
    fs::path p = arg;
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
        fs::path found = FindInterfaceDat(p);
        if (found.empty()) throw eb::EContentError("no interface.dat in " + arg);
        p = found;
    } else if (!fs::exists(p, ec)) {
        throw eb::EContentError("no such file: " + arg);
    }
    eb::OpenContainer(p.string());
    return p;
}

// A name from a container as a terminal may show it: control characters (escape sequences
// among them) as \xNN, so a crafted name cannot drive the terminal.
inline std::string Printable(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : utf8) {
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace bookpack
