/*
 * Turns a RIFF/WAVE file held in memory into samples an audio output can take. DecodeWav walks the
 * chunks until it has both format and data, checks the format, then copies the samples or converts
 * them to a 32-bit type. WavPcm derives frame count and duration from the resulting bytes, so they
 * describe the converted samples.
 */
#include "platform/wav.h"

#include <algorithm>
#include <cstring>

namespace eb {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Little-endian: bytes 34 12 (hex) give 0x1234. The casts to unsigned stop a byte above 0x7F from
// being sign-extended. The caller must make sure both bytes exist.
std::uint32_t U16(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

std::uint32_t U32(std::string_view b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

void PutLE32(std::string& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 24)};
  out.append(bytes, 4);
}

struct Format {
  std::uint32_t tag = 0, channels = 0, rate = 0, bits = 0;
};

}  // namespace

int WavPcm::BytesPerSample() const {
  switch (type) {
    case WavSampleType::kUInt8: return 1;
    case WavSampleType::kInt16: return 2;
    case WavSampleType::kInt32:
    case WavSampleType::kFloat32: return 4;
  }
  return 1;
}

std::int64_t WavPcm::Frames() const {
  const int frame = BytesPerFrame();
  return frame > 0 ? static_cast<std::int64_t>(samples.size()) / frame : 0;
}

// The product is 64-bit: 22050 frames at 44100 give 22050000 / 44100 = 500 ms.
std::int64_t WavPcm::DurationMs() const { return sampleRate > 0 ? Frames() * 1000 / sampleRate : 0; }

std::optional<WavPcm> DecodeWav(std::string_view file) {
  if (file.size() < 12 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WAVE") return std::nullopt;
  std::optional<Format> fmt;
  std::optional<std::string_view> data;
  std::size_t at = 12;
  // The two chunks may come in either order, and others are skipped. Each round needs a whole
  // 8-byte chunk header.
  while (at + 8 <= file.size() && !(fmt && data)) {
    const std::string_view id = file.substr(at, 4);
    const std::uint64_t size = U32(file, at + 4);
    const std::size_t body = at + 8;
    const std::size_t left = file.size() - body;
    if (id == "data") {
      // A size beyond the end of the file is cut to what is there, so a truncated wave keeps its
      // remaining samples.
      data = file.substr(body, static_cast<std::size_t>(std::min<std::uint64_t>(size, left)));
    } else if (id == "fmt ") {
      if (size < 16 || size > left) return std::nullopt;
      Format f;
      f.tag = U16(file, body);
      f.channels = U16(file, body + 2);
      f.rate = U32(file, body + 4);
      f.bits = U16(file, body + 14);
      // The extensible form names the real encoding in the first two bytes of its sub-format.
      if (f.tag == kFormatExtensible) {
        // The sub-format at offset 24 belongs to the 40-byte form of this chunk.
        if (size < 40) return std::nullopt;
        f.tag = U16(file, body + 24);
      }
      fmt = f;
    }
    // Must come before the step, which would otherwise move past the end of the file.
    if (size > left) break;
    // A 5-byte chunk with its body at 20 puts the next header at 26.
    at = body + static_cast<std::size_t>(size) + (size & 1);  // chunks are padded to even sizes
  }
  if (!fmt || !data) return std::nullopt;
  const Format& f = *fmt;
  // At least one channel, together with the sample sizes accepted below, keeps frameIn above zero
  // for the division.
  if (f.channels < 1 || f.channels > 2 || f.rate < 1000 || f.rate > 384000) return std::nullopt;

  WavPcm pcm;
  pcm.channels = static_cast<int>(f.channels);
  pcm.sampleRate = static_cast<int>(f.rate);
  const std::size_t inBytes = f.bits / 8;
  if (f.tag == kFormatPcm && f.bits == 8) pcm.type = WavSampleType::kUInt8;
  else if (f.tag == kFormatPcm && f.bits == 16) pcm.type = WavSampleType::kInt16;
  else if (f.tag == kFormatPcm && (f.bits == 24 || f.bits == 32)) pcm.type = WavSampleType::kInt32;
  else if (f.tag == kFormatFloat && (f.bits == 32 || f.bits == 64)) pcm.type = WavSampleType::kFloat32;
  else return std::nullopt;

  const std::size_t frameIn = inBytes * f.channels;
  // Drops a partial last frame: 10 bytes of 16-bit stereo, 4 to a frame, become 8.
  const std::string_view in = data->substr(0, data->size() / frameIn * frameIn);
  // 24-bit samples move to the top of 32 bits, which keeps their loudness: bytes 56 34 12 (hex)
  // become 0x12345600.
  if (f.bits == 24) {
    pcm.samples.reserve(in.size() / 3 * 4);
    for (std::size_t i = 0; i < in.size(); i += 3)
      PutLE32(pcm.samples, (U16(in, i) << 8) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[i + 2])) << 24);
  } else if (f.bits == 64) {
    pcm.samples.reserve(in.size() / 2);
    for (std::size_t i = 0; i < in.size(); i += 8) {
      // Assembled by value and then copied bit for bit into a double, which is narrowed to a
      // float.
      const std::uint64_t raw = U32(in, i) | static_cast<std::uint64_t>(U32(in, i + 4)) << 32;
      double d = 0;
      std::memcpy(&d, &raw, sizeof d);
      const float s = static_cast<float>(d);
      std::uint32_t out = 0;
      std::memcpy(&out, &s, sizeof out);
      PutLE32(pcm.samples, out);
    }
  } else {
    pcm.samples.assign(in);
  }
  return pcm;
}

}  // namespace eb
