/*
 * Checks DecodeWav, which turns the bytes of a wave file into samples the audio output can take,
 * or returns nothing when another route has to play the file. The files are built in memory by
 * Parts and WaveBytes, so no sound device or disk is involved. Accepted files are compared in
 * sample type, channels, rate and exact bytes, and refused ones start from a valid layout with one
 * thing wrong, or are no wave at all.
 */
#include "platform/wav.h"
#include "support/wave_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace eb {
namespace {

using test::PutLE;
using test::WaveBytes;
using test::Parts;
using test::WaveParts;

// Each value takes up width bytes, lowest first: Bytes({1, 2}, 2) is 01 00 02 00.
std::string Bytes(std::initializer_list<std::uint64_t> values, int width) {
  std::string s;
  for (std::uint64_t v : values) PutLE(s, v, width);
  return s;
}

std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // Goes from the highest byte down. The cast keeps a char of 0x80 or more from being
  // sign-extended over the bytes already gathered.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

TEST(WavDecode, PlayableFormatsComeOutAsTheOutputTakesThem) {
  std::uint64_t half = 0;
  const double h = 0.5;
  // Copies the bit pattern of the double so that it can be written as an 8-byte integer; narrowed
  // to a float, 0.5 is 0x3F000000.
  std::memcpy(&half, &h, 8);
  // The samples field is what must come out. 24-bit values move up by eight bits, so 0x123456
  // becomes 0x12345600 and the sign stays in the top bit. In the cut-short case 400 bytes are
  // claimed but 6 are there; a stereo 16-bit frame takes 4, so one frame is kept and 2 bytes are
  // dropped.
  struct Case {
    const char* name;
    WaveParts parts;
    WavSampleType type;
    int channels;
    std::string samples;
  } cases[] = {
      {"8-bit mono", Parts(1, 1, 11025, 8, std::string("\x80\xFF\x00", 3)), WavSampleType::kUInt8, 1,
       std::string("\x80\xFF\x00", 3)},
      {"16-bit stereo", Parts(1, 2, 44100, 16, Bytes({1, 2, 0xFFFF, 0x8000}, 2)), WavSampleType::kInt16, 2,
       Bytes({1, 2, 0xFFFF, 0x8000}, 2)},
      {"24-bit widened to 32", Parts(1, 1, 48000, 24, Bytes({0x123456, 0xFFFFFF}, 3)), WavSampleType::kInt32,
       1, Bytes({0x12345600, 0xFFFFFF00}, 4)},
      {"32-bit float", Parts(3, 2, 22050, 32, Bytes({0x3F000000, 0xBF000000}, 4)), WavSampleType::kFloat32,
       2, Bytes({0x3F000000, 0xBF000000}, 4)},
      {"64-bit float narrowed", Parts(3, 1, 22050, 64, Bytes({half}, 8)), WavSampleType::kFloat32, 1,
       Bytes({0x3F000000}, 4)},
      {"extensible PCM", Parts(0xFFFE, 2, 8000, 16, Bytes({7, 8}, 2)), WavSampleType::kInt16, 2,
       Bytes({7, 8}, 2)},
      {"padded chunk before fmt", Parts(1, 1, 8000, 16, Bytes({5, 6}, 2), -1, true), WavSampleType::kInt16, 1,
       Bytes({5, 6}, 2)},
      {"data cut short: whole frames", Parts(1, 2, 8000, 16, Bytes({1, 2, 3}, 2), 400), WavSampleType::kInt16,
       2, Bytes({1, 2}, 2)},
      {"zero-length data", Parts(1, 1, 8000, 16, ""), WavSampleType::kInt16, 1, ""},
  };
  for (const Case& c : cases) {
    const auto pcm = DecodeWav(WaveBytes(c.parts));
    ASSERT_TRUE(pcm) << c.name;
    EXPECT_EQ(pcm->type, c.type) << c.name;
    EXPECT_EQ(pcm->channels, c.channels) << c.name;
    EXPECT_EQ(pcm->sampleRate, static_cast<int>(c.parts.rate)) << c.name;
    EXPECT_EQ(pcm->samples, c.samples) << c.name;
  }
  // Index 2 is the 24-bit case; reading it back with Le32 checks the byte order without relying on
  // Bytes.
  EXPECT_EQ(Le32(DecodeWav(WaveBytes(cases[2].parts))->samples, 0), 0x12345600u);
}

TEST(WavDecode, TheLengthFollowsTheFrames) {
  // The data is 8000 bytes and a frame is 2 channels * 2 bytes = 4, hence 2000 frames, which at
  // 8000 per second last 250 ms.
  const auto pcm = DecodeWav(WaveBytes(Parts(1, 2, 8000, 16, std::string(8000 * 4 / 4, '\0'))));
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->Frames(), 2000);
  EXPECT_EQ(pcm->DurationMs(), 250);
  // A file with no samples is still a valid wave: it decodes, with a length of zero, and is not
  // refused.
  const auto empty = DecodeWav(WaveBytes(Parts(1, 1, 8000, 16, "")));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Frames(), 0);
  EXPECT_EQ(empty->DurationMs(), 0);
}

TEST(WavDecode, WhatItDoesNotPlayIsLeftToTheMediaFramework) {
  // The damaged files below are cut or altered copies of this one, so the damage alone accounts
  // for the refusal.
  const std::string good = WaveBytes(Parts(1, 1, 8000, 16, Bytes({1, 2}, 2)));
  std::string notRiff = good;
  notRiff.replace(0, 4, "RIFX");
  std::string notWave = good;
  // The form type stands at offset 8, after the RIFF tag and the four-byte size.
  notWave.replace(8, 4, "AVI ");
  std::string noData = good.substr(0, good.find("data"));
  // Besides broken layouts, the table holds intact files that are refused for their encoding,
  // sample width, channel count or rate. The extensible ADPCM case has the same outer tag, 0xFFFE,
  // as the accepted extensible PCM, so the inner format has to be looked at too.
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty file", ""},
      {"bogus header", "RIFF not really a wave at all"},
      {"big-endian RIFX", notRiff},
      {"another RIFF form", notWave},
      {"cut inside the header", good.substr(0, 30)},
      {"no data chunk", noData},
      {"IMA ADPCM", WaveBytes(Parts(0x11, 1, 8000, 4, "\x01\x02"))},
      {"A-law", WaveBytes(Parts(6, 1, 8000, 8, "\x55"))},
      {"extensible ADPCM", WaveBytes(Parts(0xFFFE, 1, 8000, 16, Bytes({1}, 2), -1, false, 2))},
      {"12-bit PCM", WaveBytes(Parts(1, 1, 8000, 12, Bytes({1}, 2)))},
      {"no channels", WaveBytes(Parts(1, 0, 8000, 16, Bytes({1}, 2)))},
      {"six channels", WaveBytes(Parts(1, 6, 8000, 16, std::string(12, '\0')))},
      {"no sample rate", WaveBytes(Parts(1, 1, 0, 16, Bytes({1}, 2)))},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeWav(c.file)) << c.name;
}

}  // namespace
}  // namespace eb
