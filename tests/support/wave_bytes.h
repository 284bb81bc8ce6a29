#pragma once
// RIFF/WAVE files built in code for the sound tests: any format tag, sample size and channel
// count, with extra chunks and a data chunk that may claim more than it holds.
#include <cstdint>
#include <string>
#include <utility>

namespace eb::test {

struct WaveParts {
  std::uint16_t tag = 1;  // 1 PCM, 3 IEEE float, 0xFFFE extensible, others compressed
  std::uint16_t subTag = 1;  // the extensible form's real encoding
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  std::string data;             // the data chunk's bytes
  std::int64_t claimedData = -1;  // the size the data chunk says it has; -1: its real size
  bool listChunkFirst = false;  // an odd-sized LIST chunk before "fmt " (padded)
};

inline WaveParts Parts(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::string data,
                     std::int64_t claimedData = -1, bool listChunkFirst = false, std::uint16_t subTag = 1) {
  WaveParts w;
  w.tag = tag;
  w.subTag = subTag;
  w.channels = channels;
  w.rate = rate;
  w.bits = bits;
  w.data = std::move(data);
  w.claimedData = claimedData;
  w.listChunkFirst = listChunkFirst;
  return w;
}

inline void PutLE(std::string& s, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

inline std::string WaveBytes(const WaveParts& w) {
  std::string fmt;
  PutLE(fmt, w.tag, 2);
  PutLE(fmt, w.channels, 2);
  PutLE(fmt, w.rate, 4);
  PutLE(fmt, std::uint64_t{w.rate} * w.channels * w.bits / 8, 4);
  PutLE(fmt, w.channels * w.bits / 8, 2);
  PutLE(fmt, w.bits, 2);
  if (w.tag == 0xFFFE) {
    PutLE(fmt, 22, 2);
    PutLE(fmt, w.bits, 2);
    PutLE(fmt, w.channels == 2 ? 3 : 4, 4);
    PutLE(fmt, w.subTag, 2);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string body = "WAVE";
  if (w.listChunkFirst) {
    body += "LIST";
    PutLE(body, 5, 4);
    body += std::string("INFO!\0", 6);  // five bytes and the pad byte
  }
  body += "fmt ";
  PutLE(body, fmt.size(), 4);
  body += fmt;
  body += "data";
  PutLE(body, w.claimedData >= 0 ? static_cast<std::uint64_t>(w.claimedData) : w.data.size(), 4);
  body += w.data;
  std::string file = "RIFF";
  PutLE(file, body.size(), 4);
  return file + body;
}

// ms milliseconds of a 16-bit mono tone.
inline std::string ToneData(std::uint32_t rate, int ms) {
  std::string d;
  const std::uint32_t n = rate * static_cast<std::uint32_t>(ms) / 1000;
  for (std::uint32_t i = 0; i < n; ++i) PutLE(d, static_cast<std::uint16_t>(static_cast<std::int16_t>((i % 16) * 800 - 6000)), 2);
  return d;
}

}  // namespace eb::test
