#pragma once
// On-disk layout of interface.dat, shared by the reader and the packer so they always agree.
#include <cstdint>

namespace eb::container {

// The two header words are stored XOR-ed with these masks.
inline constexpr std::uint32_t kMaskA = 0x5A3C96E1u;  // A = unpacked directory size - B
inline constexpr std::uint32_t kMaskB = 0xC3A55A3Cu;  // B = stored directory size

inline constexpr std::uint32_t kHeaderSize = 8;
inline constexpr std::uint32_t kDirHeaderSize = 16;   // F, E, reserved, root folder index
inline constexpr std::uint32_t kFolderRecordSize = 8;
inline constexpr std::uint32_t kEntryRecordSize = 80;
inline constexpr std::uint32_t kNameSize = 64;

inline constexpr std::int32_t kKindFile = 1;
inline constexpr std::int32_t kKindFolder = 2;

// Work-buffer limits: longer paths, bases or components never resolve.
inline constexpr std::size_t kMaxPath = 1024;
inline constexpr std::size_t kMaxComponent = 100;

}  // namespace eb::container
