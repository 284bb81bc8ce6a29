#pragma once
// The block headers of RAR 4 archives, read on our own: libarchive hands back neither the stored
// CRC32 of an entry (and does not check it for stored entries) nor whether a name was written in
// the OEM code page or in Unicode, and it says nothing about the volume chain. Plain C++.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace eb {

struct RRarFileHeader {
    std::string rawName;      // bytes before the Unicode part, as stored ("\" separators)
    bool unicodeName = false; // the name also has a Unicode form (libarchive decodes it)
    bool directory = false;
    bool splitBefore = false; // continues an entry of the previous volume
    bool splitAfter = false;  // continues in the next volume
    std::uint8_t method = 0;  // 0x30 = stored
    std::uint32_t crc = 0;
    std::uint32_t dosTime = 0;
    std::uint64_t unpackedSize = 0;
};

struct RRarHeaders {
    bool rar4 = false;        // the RAR 4 marker block was found at the start
    bool volume = false;      // part of a multi-volume set
    bool newNumbering = false;// volumes named name.partN.rar
    bool complete = false;    // the end-of-archive block was reached without damage
    std::vector<RRarFileHeader> files;
};

inline constexpr std::uint8_t kRarMethodStore = 0x30;

// Walks the blocks from the start of the stream; stops at the end block or at the first damage.
RRarHeaders ReadRar4Headers(std::istream& in);

// The name of volume `index` (0 = the first) of a set whose first volume is `first`:
// "x.part1.rar" → "x.part2.rar" with new numbering, "x.rar" → "x.r00", "x.r01" … otherwise.
std::string RarVolumeName(const std::string& first, int index, bool newNumbering);

}  // namespace eb
