/*
 * Builds complete WAVE and AVI files as byte strings in memory, and the samples that go into the
 * former. Both formats are trees of RIFF chunks whose size stands before the content, so openChunk
 * leaves a zero there and returns its offset, and closeChunk fills it in once the content has been
 * appended. Nested chunks therefore have to be closed innermost first. Synthesize turns notes into
 * samples that WavFile wraps; MjpegAvi takes frames that are already JPEG data and adds headers
 * and an index.
 */
#include "media.h"
#include "le_bytes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace demo {
namespace {

void set32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}
// Appends a chunk header with a size placeholder; returns the placeholder's offset.
std::size_t openChunk(std::string& s, const char* fourcc) {
    s.append(fourcc, 4);
    std::size_t at = s.size();
    put32(s, 0);
    return at;
}
void closeChunk(std::string& s, std::size_t at) {
    // at is the offset of the size field, whose own 4 bytes do not count. In WavFile the format
    // chunk has at = 16 and ends at 36, giving 16. The pad byte comes after the size is taken, so
    // it counts for the enclosing chunk but not for this one.
    set32(s, at, std::uint32_t(s.size() - at - 4));
    if (s.size() % 2) s.push_back('\0');  // RIFF chunks are word aligned
}

}  // namespace

std::string WavFile(const std::vector<std::int16_t>& samples, int sampleRate) {
    std::string w;
    std::size_t riff = openChunk(w, "RIFF");
    w += "WAVE";
    std::size_t fmt = openChunk(w, "fmt ");
    put16(w, 1);  // PCM
    put16(w, 1);  // mono
    put32(w, std::uint32_t(sampleRate));
    put32(w, std::uint32_t(sampleRate * 2));
    put16(w, 2);
    put16(w, 16);
    closeChunk(w, fmt);
    std::size_t data = openChunk(w, "data");
    for (std::int16_t v : samples) put16(w, std::uint16_t(v));
    closeChunk(w, data);
    closeChunk(w, riff);
    return w;
}

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

std::vector<std::int16_t> Synthesize(const std::vector<Note>& notes, int sampleRate,
                                     double volume, double harmonics) {
    std::vector<double> mix;
    std::size_t cursor = 0;
    for (const Note& n : notes) {
        std::size_t count = std::size_t(n.seconds * sampleRate);
        // Each note rings a little into the next one.
        std::size_t ring = count + std::size_t(0.25 * sampleRate);
        mix.resize(std::max(mix.size(), cursor + ring), 0.0);
        // A rest adds nothing but still moves the cursor; the previous note's tail can be heard in
        // it.
        if (n.hz > 0) {
            for (std::size_t i = 0; i < ring; ++i) {
                double t = double(i) / sampleRate;
                double attack = std::min(1.0, t / 0.01);
                // Falls to exp(-3), about 5 %, at the note's nominal end; notes under 0.05 s decay
                // as if they lasted that long.
                double decay = std::exp(-3.0 * t / std::max(0.05, n.seconds));
                double v = std::sin(2 * M_PI * n.hz * t) +
                           harmonics * std::sin(4 * M_PI * n.hz * t) +
                           harmonics * 0.5 * std::sin(6 * M_PI * n.hz * t);
                mix[cursor + i] += attack * decay * v;
            }
        }
        cursor += count;
    }
    // The tiny start value avoids a division by zero when all notes are rests. Scaling by the peak
    // makes the loudest sample volume * 32000, so 0.5 gives 16000 and a volume up to 1 fits 16
    // bits.
    double peak = 1e-9;
    for (double v : mix) peak = std::max(peak, std::fabs(v));
    std::vector<std::int16_t> out(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        out[i] = std::int16_t(std::lround(mix[i] / peak * volume * 32000.0));
    return out;
}

std::string MjpegAvi(const std::vector<std::string>& frames, int width, int height, int fps) {
    if (frames.empty() || width <= 0 || height <= 0 || fps <= 0)
        throw std::invalid_argument("empty clip");
    std::size_t maxFrame = 0;
    for (const auto& f : frames) maxFrame = std::max(maxFrame, f.size());

    std::string a;
    std::size_t riff = openChunk(a, "RIFF");
    a += "AVI ";
    std::size_t hdrl = openChunk(a, "LIST");
    a += "hdrl";
    std::size_t avih = openChunk(a, "avih");
    put32(a, std::uint32_t(1000000 / fps));
    put32(a, std::uint32_t(maxFrame * fps));
    put32(a, 0);
    put32(a, 0x10);  // AVIF_HASINDEX
    put32(a, std::uint32_t(frames.size()));
    put32(a, 0);
    put32(a, 1);  // streams
    put32(a, std::uint32_t(maxFrame));
    put32(a, std::uint32_t(width));
    put32(a, std::uint32_t(height));
    for (int i = 0; i < 4; ++i) put32(a, 0);
    closeChunk(a, avih);
    std::size_t strl = openChunk(a, "LIST");
    a += "strl";
    std::size_t strh = openChunk(a, "strh");
    a += "vidsMJPG";
    put32(a, 0);  // flags
    put16(a, 0);  // priority
    put16(a, 0);  // language
    put32(a, 0);  // initial frames
    // Rate over scale is the frame rate, hence 1 here and fps next.
    put32(a, 1);  // scale
    put32(a, std::uint32_t(fps));
    put32(a, 0);  // start
    put32(a, std::uint32_t(frames.size()));
    put32(a, std::uint32_t(maxFrame));
    put32(a, 0xFFFFFFFFu);  // quality: default
    put32(a, 0);            // sample size: varies
    put16(a, 0);
    put16(a, 0);
    put16(a, std::uint32_t(width));
    put16(a, std::uint32_t(height));
    closeChunk(a, strh);
    std::size_t strf = openChunk(a, "strf");
    put32(a, 40);
    put32(a, std::uint32_t(width));
    put32(a, std::uint32_t(height));
    put16(a, 1);
    put16(a, 24);
    a += "MJPG";
    put32(a, std::uint32_t(width * height * 3));
    for (int i = 0; i < 4; ++i) put32(a, 0);
    closeChunk(a, strf);
    closeChunk(a, strl);
    closeChunk(a, hdrl);

    std::size_t movi = openChunk(a, "LIST");
    std::size_t moviStart = a.size();  // index offsets count from the "movi" fourcc
    a += "movi";
    std::vector<std::pair<std::uint32_t, std::uint32_t>> index;
    for (const auto& f : frames) {
        // Taken before the chunk is opened, so it points at "00dc". The first frame is at 4, just
        // past "movi"; after a 1001-byte frame the next is at 4 + 8 + 1001 + 1 = 1014. The length
        // leaves out the pad byte.
        index.emplace_back(std::uint32_t(a.size() - moviStart), std::uint32_t(f.size()));
        std::size_t c = openChunk(a, "00dc");
        a += f;
        closeChunk(a, c);
    }
    closeChunk(a, movi);
    std::size_t idx1 = openChunk(a, "idx1");
    for (const auto& [off, len] : index) {
        a += "00dc";
        put32(a, 0x10);  // AVIIF_KEYFRAME
        put32(a, off);
        put32(a, len);
    }
    closeChunk(a, idx1);
    closeChunk(a, riff);
    return a;
}

}  // namespace demo
