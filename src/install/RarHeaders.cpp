/*
 * Reads the chain of RAR 4 block headers from a stream and works out the names of further volumes.
 * Each turn of the loop reads seven common bytes, then the rest of the header, then steps over the
 * data behind it. Any early return hands back the files found so far with complete still false.
 */
#include "install/RarHeaders.h"

#include <cstdio>

namespace eb {
namespace {

constexpr std::uint8_t kMainHead = 0x73, kFileHead = 0x74, kEndArc = 0x7B;
constexpr std::uint16_t kLongBlock = 0x8000;
constexpr std::uint64_t kReadPast = 64u << 10;

// The bytes 34 12 give 0x1234. The result holds at most four bytes.
std::uint32_t Le(const unsigned char* p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

RRarHeaders ReadRar4Headers(std::istream& in) {
    RRarHeaders r;
    char marker[7];
    // The length is given because the marker contains a zero byte.
    if (!in.read(marker, 7) || std::string(marker, 7) != std::string("Rar!\x1A\x07\x00", 7)) return r;
    r.rar4 = true;
    std::string header;
    for (;;) {
        unsigned char base[7];
        if (!in.read(reinterpret_cast<char*>(base), 7)) return r;
        const std::uint8_t type = base[2];
        const std::uint32_t flags = Le(base + 3, 2);
        const std::uint32_t size = Le(base + 5, 2);
        // The size counts the seven bytes already read; a smaller one would wrap round in the
        // subtraction below.
        if (size < 7) return r;
        header.resize(size - 7);
        if (!header.empty() && !in.read(header.data(), static_cast<std::streamsize>(header.size()))) return r;
        const auto* h = reinterpret_cast<const unsigned char*>(header.data());
        std::uint64_t skip = 0;
        if (type == kMainHead) {
            r.volume = (flags & 0x0001) != 0;
            r.newNumbering = (flags & 0x0010) != 0;
        } else if (type == kFileHead) {
            // The fixed fields take 25 bytes; the name follows them.
            if (header.size() < 25) return r;
            RRarFileHeader f;
            std::uint64_t packed = Le(h, 4);
            f.unpackedSize = Le(h + 4, 4);
            f.crc = Le(h + 9, 4);
            f.dosTime = Le(h + 13, 4);
            f.method = h[18];
            const std::size_t nameSize = Le(h + 19, 2);
            std::size_t at = 25;
            // Large files carry the high halves of both sizes here, which moves the name from 25
            // to 33.
            if (flags & 0x0100) {
                if (header.size() < at + 8) return r;
                packed |= std::uint64_t(Le(h + at, 4)) << 32;
                f.unpackedSize |= std::uint64_t(Le(h + at + 4, 4)) << 32;
                at += 8;
            }
            if (header.size() < at + nameSize) return r;
            f.rawName.assign(header, at, nameSize);
            f.unicodeName = (flags & 0x0200) != 0;
            if (f.unicodeName)
                if (auto zero = f.rawName.find('\0'); zero != std::string::npos) f.rawName.resize(zero);
            // All three bits must be set; fewer of them do not mark a folder.
            f.directory = (flags & 0x00E0) == 0x00E0;
            f.splitBefore = (flags & 0x0001) != 0;
            f.splitAfter = (flags & 0x0002) != 0;
            r.files.push_back(std::move(f));
            skip = packed;
        } else if (type == kEndArc) {
            r.complete = true;
            return r;
        } else if (flags & kLongBlock) {
            if (header.size() < 4) return r;
            skip = Le(h, 4);
        }
        // Small entries are read past within the stream's buffer: a seek would drop the buffer
        // and cost two system calls for every entry.
        if (skip && skip <= kReadPast) {
            in.ignore(static_cast<std::streamsize>(skip));
            // A short count means the stream ended inside the entry's data.
            if (static_cast<std::uint64_t>(in.gcount()) != skip) return r;
        } else if (skip && !in.seekg(static_cast<std::streamoff>(skip), std::ios::cur)) {
            return r;
        }
    }
}

std::string RarVolumeName(const std::string& first, int index, bool newNumbering) {
    if (index == 0) return first;
    const auto dot = first.find_last_of('.');
    const auto sep = first.find_last_of("\\/");
    // A dot before the last separator belongs to a folder: "a.b/x" has no extension.
    const bool hasExt = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    const std::string stem = hasExt ? first.substr(0, dot) : first;
    if (newNumbering) {
        // "x.part01.rar": keep the width of the number.
        const auto part = stem.rfind(".part");
        if (part != std::string::npos) {
            const std::string digits = stem.substr(part + 5);
            char buf[32];
            // For "x.part01.rar" and index 1 the digits are "01", so the width is 2 and the result
            // "x.part02.rar".
            std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(digits.size()), index + 1);
            return stem.substr(0, part + 5) + buf + (hasExt ? first.substr(dot) : std::string());
        }
    }
    char buf[16];
    // The first volume keeps its own name, so index 1 is ".r00".
    std::snprintf(buf, sizeof buf, ".r%02d", index - 1);
    return stem + buf;
}

}  // namespace eb
