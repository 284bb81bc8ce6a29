#pragma once
// Writer of RAR 4.x archives with the "store" method only: the demo book ships archives that the
// reader browses and unpacks, and the tests build archives (hostile names, links, damaged data,
// OEM names) in code. No free tool on the build machine writes RAR. Plain C++ (zlib only).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eb::fixture {

struct RarItem {
    RarItem(std::string n, std::string d, bool isFolder = false, std::uint32_t time = 0)
        : name(std::move(n)), data(std::move(d)), folder(isFolder), dosTime(time) {}
    std::string name;           // raw name bytes (Windows form: backslash separators)
    std::string data;           // file content (a link's target for links); ignored for folders
    bool folder = false;
    std::uint32_t dosTime = 0;  // MS-DOS date and time
    // Written instead of the data's CRC32 (a damaged entry).
    std::optional<std::uint32_t> crc;
    // Unix host with a symbolic-link mode: the data is the link target.
    bool symlink = false;
    // The entry goes on in the next volume.
    bool splitAfter = false;
};

// MS-DOS packed date and time (two-second resolution).
std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);

// The whole archive: marker block, archive header, one file header (with CRC32) and the stored
// bytes per item, end-of-archive block.
// volume: the archive is one volume of a set named name.partN.rar.
std::string WriteRar4Store(const std::vector<RarItem>& items, bool volume = false);

}  // namespace eb::fixture
