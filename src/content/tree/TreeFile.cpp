#include "content/tree/TreeFile.h"

namespace eb {

std::string TrimBlanks(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string TreeFileName(const std::string& path) {
    const auto p = path.find_last_of("\\/");
    return p == std::string::npos ? path : path.substr(p + 1);
}

namespace {

int TabLevel(const std::string& line) {
    int n = 0;
    while (static_cast<std::size_t>(n) < line.size() && line[static_cast<std::size_t>(n)] == '\t') ++n;
    return n;
}

}  // namespace

std::vector<RTreeEntry> ParseTreeLines(const std::vector<std::string>& lines) {
    std::vector<RTreeEntry> out;
    // path[d]: the ancestor at level d of the last entry (the entry itself at its own level).
    // Walking back from the last entry in depth-first order, the first entry of a lower level d is
    // exactly path[d], so the step back needs no walk.
    std::vector<int> path;
    int parent = -1;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        if (!out.empty()) {
            const int l = TabLevel(line);
            const int p = out.back().level;
            if (l == 0)
                parent = -1;
            else if (l > p)
                parent = static_cast<int>(out.size()) - 1;
            else if (l < p)
                parent = path[static_cast<std::size_t>(l - 1)];
            // l == p: the parent of the entry before.
        }
        RTreeEntry e;
        e.parent = parent;
        e.level = parent < 0 ? 0 : out[static_cast<std::size_t>(parent)].level + 1;
        const auto semi = line.find(';');
        e.page = TrimBlanks(line.substr(0, semi));
        if (semi != std::string::npos) {
            const auto next = line.find(';', semi + 1);
            e.caption = TrimBlanks(line.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1));
        }
        path.resize(static_cast<std::size_t>(e.level));
        path.push_back(static_cast<int>(out.size()));
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<RTreeEntry> ReadTreeStream(TMemoryStream& stream) {
    std::vector<std::string> lines;
    std::string line;
    while (ReadTextLine(stream, line)) lines.push_back(line);
    return ParseTreeLines(lines);
}

}  // namespace eb
