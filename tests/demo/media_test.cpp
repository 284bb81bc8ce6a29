// The demo book's archive and media writers, checked by independent readers: libarchive for the
// RAR archives, a RIFF walk and Qt's JPEG decoder for the clips, the WAVE header for the sounds.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <zlib.h>
#include <map>
#include <string>
#include <vector>

#include "media.h"
#include "rar4_writer.h"

using namespace demo;
using namespace eb::fixture;

namespace {

// One entry as libarchive reports it. readStatus stays ARCHIVE_OK unless reading the entry's data
// gave a negative code, so an entry can be listed even though its data could not be read.
struct Listed {
    std::string name;
    bool folder = false;
    std::int64_t size = -1;
    std::string data;
    int readStatus = ARCHIVE_OK;  // result of reading the data
};

// Reads every entry with libarchive; the status of the header loop comes back in status.
std::vector<Listed> ReadWithLibarchive(const std::string& bytes, int& status,
                                       std::string* error = nullptr) {
    std::vector<Listed> out;
    archive* a = archive_read_new();
    // Only the RAR reader is enabled, so bytes of another format are not accepted. The archive
    // reads straight from the caller's buffer, which must stay alive until archive_read_free.
    archive_read_support_format_rar(a);
    status = archive_read_open_memory(a, bytes.data(), bytes.size());
    if (status == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        // The loop stops at the first status other than ARCHIVE_OK, so a complete listing leaves
        // ARCHIVE_EOF in status, not ARCHIVE_OK. A damaged header leaves its error code there and
        // keeps the entries read before it.
        while ((status = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
            Listed l;
            l.name = archive_entry_pathname(e);
            l.folder = archive_entry_filetype(e) == AE_IFDIR;
            l.size = archive_entry_size(e);
            // Data arrives in pieces of at most 4096 bytes, so the 70000-byte sample needs many
            // reads. Zero ends the entry and a negative count is an error.
            char buf[4096];
            la_ssize_t n;
            while ((n = archive_read_data(a, buf, sizeof buf)) > 0) l.data.append(buf, std::size_t(n));
            if (n < 0) l.readStatus = int(n);
            out.push_back(l);
        }
    }
    // The message belongs to the archive object, so it is copied before the free. With no message,
    // *error keeps its former value.
    if (error && archive_error_string(a)) *error = archive_error_string(a);
    archive_read_free(a);
    return out;
}

// The items cover the cases a writer can get wrong: non-ASCII data, folders ahead of their
// contents, a nested folder, an empty file, and 70000 bytes, a size that does not fit in 16 bits.
std::vector<RarItem> SampleItems() {
    std::uint32_t t = DosDateTime(2024, 3, 20, 12, 30, 44);
    std::string big(70000, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: position 0 holds 0, but
    // position 256 holds (1792 + 1) & 0xFF = 1. A block copied to the wrong place therefore shows
    // up in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char((i * 7 + i / 251) & 0xFF);
    return {
        {"readme.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n", false, t},  // Windows-1251 text
        {"docs", "", true, t},
        {"docs\\inner.txt", "Mercury, Venus, Earth, Mars", false, t},
        {"docs\\deep", "", true, t},
        {"docs\\deep\\big.bin", big, false, t},
        {"empty.txt", "", false, t},
    };
}

TEST(Rar4Store, LibarchiveListsAndExtractsEveryItem) {
    auto items = SampleItems();
    int status = 0;
    std::string err;
    auto listed = ReadWithLibarchive(WriteRar4Store(items), status, &err);
    EXPECT_EQ(status, ARCHIVE_EOF) << err;
    // Fatal on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(listed.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        std::string expectName = items[i].name;
        // The items carry backslashes as path separators, while libarchive reports forward
        // slashes.
        for (char& c : expectName)
            if (c == '\\') c = '/';
        // libarchive reports folders with a trailing slash or without, depending on version
        std::string got = listed[i].name;
        if (items[i].folder && !got.empty() && got.back() == '/') got.pop_back();
        EXPECT_EQ(got, expectName);
        EXPECT_EQ(listed[i].folder, items[i].folder);
        EXPECT_EQ(listed[i].readStatus, ARCHIVE_OK);
        if (!items[i].folder) {
            EXPECT_EQ(listed[i].size, std::int64_t(items[i].data.size()));
            EXPECT_EQ(listed[i].data, items[i].data);
        }
    }
}

TEST(Rar4Store, DosTimeReachesTheEntry) {
    std::uint32_t t = DosDateTime(2024, 3, 20, 12, 30, 44);
    // The packed value holds, from the top, 7 bits of years since 1980 (2024 gives 44), 4 of
    // month, 5 of day, 5 of hour, 6 of minute and 5 of seconds.
    EXPECT_EQ(t >> 25, 2024u - 1980u);
    EXPECT_EQ((t >> 21) & 0xF, 3u);
    EXPECT_EQ((t >> 16) & 0x1F, 20u);
    EXPECT_EQ((t >> 11) & 0x1F, 12u);
    EXPECT_EQ((t >> 5) & 0x3F, 30u);
    // Seconds are stored in steps of two: 44 is kept as 22 and doubled on reading. An odd second
    // would not survive, so the sample time uses an even one.
    EXPECT_EQ((t & 0x1F) * 2, 44u);

    archive* a = archive_read_new();
    archive_read_support_format_rar(a);
    // The bytes are held in a named variable because the archive still reads from them when the
    // next header is fetched.
    std::string bytes = WriteRar4Store({{"a.txt", "x", false, t}});
    ASSERT_EQ(archive_read_open_memory(a, bytes.data(), bytes.size()), ARCHIVE_OK);
    archive_entry* e = nullptr;
    ASSERT_EQ(archive_read_next_header(a, &e), ARCHIVE_OK);
    time_t m = archive_entry_mtime(e);
    struct tm local{};
    localtime_r(&m, &local);  // DOS times are local times
    EXPECT_EQ(local.tm_year + 1900, 2024);
    EXPECT_EQ(local.tm_mon + 1, 3);
    EXPECT_EQ(local.tm_mday, 20);
    EXPECT_EQ(local.tm_min, 30);
    archive_read_free(a);
}

// A damaged header byte must be noticed through the header CRC: proof that the CRCs we write
// are the ones a reader verifies.
TEST(Rar4Store, DamagedHeadersAreRejected) {
    std::string good = WriteRar4Store({{"note.txt", "The Sun is a star.", false, 0}});
    std::size_t nameAt = good.find("note.txt");
    ASSERT_NE(nameAt, std::string::npos);
    // The fixed part of a file header is 32 bytes and the name follows it, so nameAt - 28 is byte
    // 4 of the header, the high byte of its flags. The archive header starts after the 7-byte
    // signature and has its flags at offset 3.
    struct Case {
        const char* what;
        std::size_t at;
    } cases[] = {{"file name", nameAt + 1}, {"file header flags", nameAt - 28},
                 {"archive header", 7 + 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        // XOR with 0x20 flips exactly one bit, so the byte is sure to change: the "o" of
        // "note.txt" becomes "O".
        bad[c.at] = char(bad[c.at] ^ 0x20);
        int status = 0;
        std::string err;
        auto listed = ReadWithLibarchive(bad, status, &err);
        EXPECT_TRUE(listed.empty());
        EXPECT_EQ(status, ARCHIVE_FATAL);
    }
    // The control case: the undamaged bytes still list their one entry, so the failures above come
    // from the flipped bit alone.
    int status = 0;
    EXPECT_EQ(ReadWithLibarchive(good, status).size(), 1u);
}

// Reads four little-endian bytes, starting with the highest: 10 27 00 00 (hex) gives 0x2710 =
// 10000. The cast to uint8_t stops bytes of 0x80 and above from being sign-extended into the
// result. The caller makes sure that four bytes exist at the position.
std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(s[at + std::size_t(i)]);
    return v;
}
// The two-byte counterpart of le32: 22 56 (hex) gives 0x5622 = 22050.
std::uint16_t le16(const std::string& s, std::size_t at) {
    return std::uint16_t(std::uint8_t(s[at]) | (std::uint8_t(s[at + 1]) << 8));
}

// libarchive does not verify the data CRC of stored files, so the file header is read here:
// sizes, the data CRC, the method and the attributes, walking block by block.
TEST(Rar4Store, FileHeadersCarryTheDataCrcAndSizes) {
    auto items = SampleItems();
    std::string a = WriteRar4Store(items);
    // The explicit length keeps the final zero byte of the signature, which a plain C string would
    // drop.
    ASSERT_EQ(a.substr(0, 7), std::string("Rar!\x1A\x07\x00", 7));
    std::size_t at = 7;
    ASSERT_EQ(std::uint8_t(a[at + 2]), 0x73);
    // The size at offset 5 counts the whole header, so adding it lands on the first file header.
    at += le16(a, at + 5);
    for (const RarItem& it : items) {
        SCOPED_TRACE(it.name);
        ASSERT_LT(at + 32, a.size());
        EXPECT_EQ(std::uint8_t(a[at + 2]), 0x74);
        std::uint16_t flags = le16(a, at + 3), size = le16(a, at + 5);
        // The header CRC leaves out its own two bytes: it runs from the type byte at offset 2 to
        // the end of the header, hence size - 2. Only its low 16 bits are stored.
        std::uint32_t crcOfHeader = ::crc32(0, reinterpret_cast<const Bytef*>(a.data() + at + 2), size - 2);
        EXPECT_EQ(le16(a, at), crcOfHeader & 0xFFFF);
        // All three bits of 0xE0 set mark a folder; a file must have at least one of them clear.
        EXPECT_EQ((flags & 0xE0) == 0xE0, it.folder);
        std::uint32_t packed = le32(a, at + 7);
        EXPECT_EQ(packed, it.folder ? 0u : it.data.size());
        EXPECT_EQ(le32(a, at + 11), packed);
        // The CRC-32 of no data is 0, so empty.txt is expected to hold 0, just like a folder.
        std::uint32_t dataCrc = ::crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), uInt(it.data.size()));
        EXPECT_EQ(le32(a, at + 16), it.folder ? 0u : dataCrc);
        EXPECT_EQ(le32(a, at + 20), it.dosTime);
        EXPECT_EQ(std::uint8_t(a[at + 25]), 0x30);  // stored
        EXPECT_EQ(le16(a, at + 26), it.name.size());
        // DOS attributes: 0x10 is a directory, 0x20 an ordinary file with the archive bit.
        EXPECT_EQ(le32(a, at + 28), it.folder ? 0x10u : 0x20u);
        // The raw header keeps the backslashes that libarchive turns into slashes.
        EXPECT_EQ(a.substr(at + 32, it.name.size()), it.name);
        // Two steps lead to the next block: past the header to the stored data, then past the
        // data. The data can only be compared between them.
        at += size;
        EXPECT_EQ(a.substr(at, packed), it.folder ? std::string() : it.data);
        at += packed;
    }
    EXPECT_EQ(std::uint8_t(a[at + 2]), 0x7B);  // end of archive
    // The end block is 7 bytes long and nothing may follow it.
    EXPECT_EQ(at + 7, a.size());
}

TEST(Rar4Store, RejectsNamesTheFormatCannotHold) {
    EXPECT_THROW(WriteRar4Store({{"", "x", false, 0}}), std::invalid_argument);
    // The name length is a 16-bit field, so 70000 characters exceed its maximum of 65535.
    EXPECT_THROW(WriteRar4Store({{std::string(70000, 'a'), "x", false, 0}}), std::invalid_argument);
}

TEST(WavFile, HeaderDescribesTheSamples) {
    // No samples, a single one and a full second: the header has to be right even when no data
    // follows it.
    for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(22050)}) {
        SCOPED_TRACE(count);
        std::vector<std::int16_t> samples(count, 1234);
        std::string w = WavFile(samples, 22050);
        ASSERT_GE(w.size(), 44u);
        EXPECT_EQ(w.substr(0, 4), "RIFF");
        // A RIFF size leaves out the 8 bytes of its own tag and size: one sample makes 44 + 2 - 8
        // = 38.
        EXPECT_EQ(le32(w, 4), w.size() - 8);
        EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le16(w, 20), 1);  // PCM
        EXPECT_EQ(le16(w, 22), 1);  // mono
        EXPECT_EQ(le32(w, 24), 22050u);
        EXPECT_EQ(le32(w, 28), 44100u);  // bytes per second
        EXPECT_EQ(le16(w, 34), 16);
        EXPECT_EQ(w.substr(36, 4), "data");
        EXPECT_EQ(le32(w, 40), count * 2);
        // Without samples the file ends at byte 44, and there is nothing to read there.
        if (count) {
            EXPECT_EQ(le16(w, 44), 1234);
        }
    }
}

TEST(Synthesize, NotesFollowEachOtherAndStayInRange) {
    // The entry with frequency 0 takes up time as well: 0.5 + 0.25 + 0.5 s at 8000 samples a
    // second make 10000 samples. The upper bound of 12800 leaves 0.35 s for the ring.
    auto s = Synthesize({{440, 0.5}, {0, 0.25}, {660, 0.5}}, 8000, 0.5);
    // 1.25 s of notes plus the last note's ring
    EXPECT_GE(s.size(), std::size_t(1.25 * 8000));
    EXPECT_LE(s.size(), std::size_t(1.6 * 8000));
    int peak = 0;
    for (auto v : s) peak = std::max(peak, std::abs(int(v)));
    EXPECT_NEAR(peak, 16000, 200);  // normalised to the requested volume
    // Twelve note numbers up doubles the frequency, so 69 gives 440 Hz and 81 gives 880 Hz.
    EXPECT_NEAR(NoteHz(69), 440.0, 1e-9);
    EXPECT_NEAR(NoteHz(81), 880.0, 1e-9);
}

// Walks the RIFF tree and checks that the index points at the frames, the header counts them
// and every frame is a JPEG of the declared size.
TEST(MjpegAvi, IndexAndHeadersMatchTheFrames) {
    std::vector<std::string> frames;
    for (int i = 0; i < 3; ++i) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(QColor(80 * i, 100, 200));
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(img.save(&buf, "JPG"));
        frames.push_back(bytes.toStdString());
    }
    // an odd-sized frame needs RIFF padding, which the index must not count
    if (frames[1].size() % 2 == 0) frames[1].push_back('\0');
    std::string a = MjpegAvi(frames, 40, 30, 12);
    ASSERT_EQ(a.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(a, 4), a.size() - 8);
    EXPECT_EQ(a.substr(8, 4), "AVI ");

    std::size_t avih = a.find("avih");
    ASSERT_NE(avih, std::string::npos);
    // A chunk's fields start 8 bytes after its tag, past the tag and the size. The first one is
    // the time per frame in microseconds: 1000000 / 12 = 83333.
    EXPECT_EQ(le32(a, avih + 8), 1000000u / 12);
    EXPECT_EQ(le32(a, avih + 8 + 16), 3u);   // total frames
    EXPECT_EQ(le32(a, avih + 8 + 32), 40u);  // width
    EXPECT_EQ(le32(a, avih + 8 + 36), 30u);
    std::size_t strh = a.find("strh");
    ASSERT_NE(strh, std::string::npos);
    EXPECT_EQ(a.substr(strh + 8, 8), "vidsMJPG");
    EXPECT_EQ(le32(a, strh + 8 + 32), 3u);  // stream length

    std::size_t movi = a.find("movi");
    std::size_t idx1 = a.find("idx1");
    ASSERT_NE(movi, std::string::npos);
    ASSERT_NE(idx1, std::string::npos);
    // Each index record is 16 bytes: chunk name, flags, offset and length.
    ASSERT_EQ(le32(a, idx1 + 4), 3u * 16);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::size_t rec = idx1 + 8 + i * 16;
        EXPECT_EQ(a.substr(rec, 4), "00dc");
        // Offsets count from the "movi" tag itself, not from the start of the file.
        std::size_t chunk = movi + le32(a, rec + 8);
        std::uint32_t len = le32(a, rec + 12);
        ASSERT_LT(chunk + 8 + len, a.size());
        EXPECT_EQ(a.substr(chunk, 4), "00dc");
        EXPECT_EQ(le32(a, chunk + 4), len);
        EXPECT_EQ(len, frames[i].size());
        // Frame 1 may end in the zero byte appended above. It lies after the JPEG's end marker and
        // does not disturb decoding.
        QImage decoded = QImage::fromData(
            reinterpret_cast<const uchar*>(a.data() + chunk + 8), int(len), "JPG");
        EXPECT_EQ(decoded.size(), QSize(40, 30));
    }
    EXPECT_THROW(MjpegAvi({}, 40, 30, 12), std::invalid_argument);
}

}  // namespace
