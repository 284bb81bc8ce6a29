#pragma once
// Sound and clip files the demo book plays: 16-bit PCM WAVE and Motion-JPEG AVI, written by
// code of ours so that the build needs no encoder.
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// Mono 16-bit PCM WAVE file of the given samples.
std::string WavFile(const std::vector<std::int16_t>& samples, int sampleRate);

// One note of a tune: frequency in Hz (0 = rest), length in seconds.
struct Note {
    double hz;
    double seconds;
};
// Renders notes with a soft attack and decay and a few harmonics; volume 0..1.
std::vector<std::int16_t> Synthesize(const std::vector<Note>& notes, int sampleRate,
                                     double volume, double harmonics = 0.3);
// Equal-tempered frequency of a MIDI note number (69 = A4 = 440 Hz).
double NoteHz(int midi);

// AVI (RIFF) with one Motion-JPEG video stream; every frame is a complete JPEG image of the
// given size. fps is frames per second.
std::string MjpegAvi(const std::vector<std::string>& jpegFrames, int width, int height, int fps);

}  // namespace demo
