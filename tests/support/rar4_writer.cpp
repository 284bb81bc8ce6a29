/*
 * Builds a RAR 4 archive in one string, without compression. Each header is assembled as
 * little-endian bytes from its type byte on, then block() puts the two-byte checksum in front. An
 * item's stored data follows its header outside that checksum. The sizes written into the headers
 * count the checksum bytes too, so a field added to a header must also change its size.
 */
#include "rar4_writer.h"

#include <stdexcept>

#include <zlib.h>

namespace eb::fixture {
namespace {

void put16(std::string& s, std::uint32_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

std::uint32_t crc(const std::string& bytes, std::size_t from = 0) {
    return std::uint32_t(::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + from),
                                 uInt(bytes.size() - from)));
}
// A block's header CRC is the low half of the CRC32 of everything after the CRC field.
std::string block(const std::string& afterCrc) {
    std::string b;
    put16(b, crc(afterCrc) & 0xFFFF);
    return b + afterCrc;
}

constexpr std::uint8_t kMainHead = 0x73, kFileHead = 0x74, kEndArc = 0x7B;
constexpr std::uint16_t kLongBlock = 0x8000;    // ADD_SIZE (the packed data) follows the header
constexpr std::uint16_t kDirectory = 0x00E0;    // dictionary bits all set marks a folder
constexpr std::uint16_t kSkipIfUnknown = 0x4000;
constexpr std::uint8_t kHostWin32 = 2, kHostUnix = 3, kVersion20 = 20, kMethodStore = 0x30;
constexpr std::uint32_t kAttrArchive = 0x20, kAttrFolder = 0x10, kModeLink = 0120777;

}  // namespace

std::uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
    // Years count from 1980 above month and day: 2024-05-17 gives (44 << 9) | (5 << 5) | 17 =
    // 22705.
    std::uint32_t date = std::uint32_t(((year - 1980) << 9) | (month << 5) | day);
    // Seconds are halved to fit five bits, so 59 is stored as 29.
    std::uint32_t time = std::uint32_t((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

std::string WriteRar4Store(const std::vector<RarItem>& items, bool volume) {
    // The explicit length 7 keeps the marker's final zero byte, which a plain C string would drop.
    std::string out("Rar!\x1A\x07\x00", 7);

    std::string main;
    main.push_back(char(kMainHead));
    put16(main, volume ? 0x0011 : 0);   // flags: a volume, new numbering
    put16(main, 13);  // header size
    put16(main, 0);   // reserved
    put32(main, 0);   // reserved
    out += block(main);

    for (const RarItem& it : items) {
        // The header size is a 16-bit field that covers 32 fixed bytes plus the name, hence the
        // limit.
        if (it.name.empty() || it.name.size() > 0xFFFF - 32)
            throw std::invalid_argument("bad archive item name");
        const std::string& data = it.folder ? std::string() : it.data;
        if (data.size() > 0xFFFFFFFFu) throw std::invalid_argument("archive item too large");
        std::string h;
        h.push_back(char(kFileHead));
        put16(h, kLongBlock | (it.folder ? kDirectory : 0) | (it.splitAfter ? 0x0002 : 0));
        // Two checksum bytes and 30 bytes of fields, then the name.
        put16(h, std::uint32_t(32 + it.name.size()));
        put32(h, std::uint32_t(data.size()));  // packed size = unpacked size when stored
        put32(h, std::uint32_t(data.size()));
        h.push_back(char(it.symlink ? kHostUnix : kHostWin32));
        put32(h, it.folder ? 0 : it.crc.value_or(crc(data)));
        put32(h, it.dosTime);
        h.push_back(char(kVersion20));
        h.push_back(char(kMethodStore));
        put16(h, std::uint32_t(it.name.size()));
        put32(h, it.symlink ? kModeLink : it.folder ? kAttrFolder : kAttrArchive);
        h += it.name;
        out += block(h);
        out += data;
    }

    std::string end;
    end.push_back(char(kEndArc));
    put16(end, kSkipIfUnknown);
    put16(end, 7);
    out += block(end);
    return out;
}

}  // namespace eb::fixture
