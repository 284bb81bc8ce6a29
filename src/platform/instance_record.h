#pragma once
// The 840-byte message record that copies of the program hand each other: kind, item count, three
// item types and three zero-terminated Windows-1251 texts of 274 bytes. Encode/Decode give the
// wire form byte for byte (little-endian). Plain C++, header only, so it can be fuzzed alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace eb {

struct InstanceRecord {
  static constexpr std::size_t kSize = 840;
  static constexpr std::size_t kTextOffset = 16;
  static constexpr std::size_t kTextField = 274;
  static constexpr std::size_t kMaxText = kTextField - 1;  // longer texts are cut
  static constexpr int kItems = 3;

  enum Kind : std::uint16_t { kOpenPage = 0, kPrintFile = 1, kPictureQuery = 3 };

  std::uint16_t kind = kOpenPage;
  std::uint16_t count = 1;               // text items in use, 1 to 3
  std::uint32_t type[kItems] = {0, 0, 0};
  std::string text[kItems];              // Windows-1251 bytes

  using Bytes = std::array<std::uint8_t, kSize>;

  // Zero-filled record with every text cut to 273 bytes (and at an embedded zero).
  Bytes Encode() const {
    Bytes out{};
    Put16(out, 0, kind);
    Put16(out, 2, count);
    for (int i = 0; i < kItems; ++i) Put32(out, 4 + 4 * i, type[i]);
    for (int i = 0; i < kItems; ++i) {
      std::string_view t = text[i];
      t = t.substr(0, t.find('\0'));
      t = t.substr(0, kMaxText);
      std::memcpy(out.data() + kTextOffset + kTextField * i, t.data(), t.size());
    }
    return out;
  }

  // nullopt for anything but a well-formed record: wrong size, a kind other than 0, 1 or 3, an
  // item count outside 1..3, or a text field without its terminating zero.
  static std::optional<InstanceRecord> Decode(const void* data, std::size_t size) {
    if (data == nullptr || size != kSize) return std::nullopt;
    const auto* p = static_cast<const std::uint8_t*>(data);
    InstanceRecord r;
    r.kind = Get16(p, 0);
    r.count = Get16(p, 2);
    if (r.kind != kOpenPage && r.kind != kPrintFile && r.kind != kPictureQuery) return std::nullopt;
    if (r.count < 1 || r.count > kItems) return std::nullopt;
    for (int i = 0; i < kItems; ++i) r.type[i] = Get32(p, 4 + 4 * i);
    for (int i = 0; i < kItems; ++i) {
      const auto* field = reinterpret_cast<const char*>(p + kTextOffset + kTextField * i);
      const void* zero = std::memchr(field, 0, kTextField);
      if (zero == nullptr) return std::nullopt;
      r.text[i].assign(field, static_cast<const char*>(zero) - field);
    }
    return r;
  }

private:
  static void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  static void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  static std::uint16_t Get16(const std::uint8_t* p, std::size_t at) {
    return static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8));
  }
  static std::uint32_t Get32(const std::uint8_t* p, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[at + i]) << (8 * i);
    return v;
  }
};

}  // namespace eb
