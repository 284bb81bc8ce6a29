#pragma once
// RIFF/WAVE files decoded to PCM samples for the audio output: integer PCM of 8, 16, 24 and 32
// bits and IEEE float of 32 and 64 bits, mono or stereo. Anything else (compressed waves, other
// containers, broken headers) is left to the media framework. Plain C++: no Qt.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eb {

enum class WavSampleType { kUInt8, kInt16, kInt32, kFloat32 };

struct WavPcm {
  int channels = 0;
  int sampleRate = 0;
  WavSampleType type = WavSampleType::kInt16;
  std::string samples;  // interleaved little-endian frames, whole frames only

  int BytesPerSample() const;
  int BytesPerFrame() const { return BytesPerSample() * channels; }
  std::int64_t Frames() const;
  std::int64_t DurationMs() const;
};

// The samples of a wave held in memory; none when it is no wave this decoder plays. A data chunk
// cut short by the end of the file gives the whole frames that are there (24-bit samples come out
// as 32-bit, 64-bit floats as 32-bit floats).
std::optional<WavPcm> DecodeWav(std::string_view file);

}  // namespace eb
