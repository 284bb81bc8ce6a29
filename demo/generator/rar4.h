#pragma once
// Writer of RAR 4.x archives with the "store" method only: the demo book ships an archive that
// the reader browses and unpacks, and no free tool on the build machine writes RAR.
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct RarItem {
    std::string name;        // Windows form: backslash separators, ASCII bytes
    std::string data;        // file content; ignored for folders
    bool folder = false;
    std::uint32_t dosTime = 0;  // MS-DOS date and time
};

// MS-DOS packed date and time (two-second resolution).
std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);

// The whole archive: marker block, archive header, one file header (with CRC32) and the stored
// bytes per item, end-of-archive block.
std::string WriteRar4Store(const std::vector<RarItem>& items);

}  // namespace demo
