#include "store/container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "store/container_format.h"
#include "store/stream.h"

namespace eb {
namespace {

using namespace eb::container;

// Deflate never packs better than about 1032:1; a recorded size beyond that is a lie we
// must not allocate for.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// A book of hundreds of thousands of files has a directory of a few tens of megabytes; a larger
// one is a crafted file that would only eat memory.
constexpr std::uint64_t kMaxDirectory = std::uint64_t(32) << 20;

// Why the last mount failed, for the message: the first reason found.
const char* g_mountFailure = "";
TMountFailure g_mountReason = TMountFailure::Corrupt;
void MountFails(TMountFailure reason, const char* why) {
    if (*g_mountFailure) return;
    g_mountFailure = why;
    g_mountReason = reason;
}

// Names are looked up as views of the path being resolved, without a copy of each component.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Folder {
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::unordered_map<std::string, std::int32_t, NameHash, std::equal_to<>> byName;  // first entry of each name
};

// One directory record. Equal stored and full sizes mean the data is kept as it is; otherwise it
// is a zlib stream. The name keeps the bytes of the file, unchanged in case.
struct Entry {
    std::string name;
    std::uint32_t offset = 0;  // file: data offset; folder: folder index
    std::uint32_t stored = 0;
    std::uint32_t full = 0;
    std::int32_t kind = 0;
    bool intact = false;       // folder index in range / file extents inside the data area
};

// Holds the descriptor without a destructor, so only CloseContainer releases it; assigning over a
// mounted value would leak it. Entry offsets count from dataStart, which is a position in the
// file.
struct Mounted {
    int fd = -1;
    std::vector<Folder> folders;
    std::vector<Entry> entries;
    std::int32_t root = 0;
    std::uint64_t dataStart = 0;
    std::uint64_t dataSize = 0;
    std::string base;
    bool baseTooLong = false;
};

Mounted g;
// Counts mounts and unmounts: what a thread read ahead belongs to the mount it was read from.
std::atomic<std::uint64_t> g_generation{0};

// Builds the number byte by byte, lowest first, so neither alignment nor the machine's byte order
// matters: 10 02 00 00 in hex gives 0x210, or 528.
std::uint32_t U32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::int32_t I32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }

// Reads exactly n bytes or fails. Short reads are continued and interrupted ones retried; the end
// of the file before n bytes counts as failure. pread leaves the file position alone, so threads
// can share the descriptor.
bool ReadAt(int fd, std::uint64_t pos, std::size_t n, std::string& out) {
    out.resize(n);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(pos + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// A reusable buffer of one thread, grown as needed and never zero-filled: entries are read whole
// thousands of times in a row (the search, verify), and a fresh zero-filled buffer for each cost
// more than the copy. Above kKeepLimit a buffer is not kept, so that one large entry does not
// hold its size for the rest of the run.
class ScratchBuffer {
public:
    char* Get(std::size_t n) {
        if (n > cap_ || (cap_ > kKeepLimit && n <= kKeepLimit)) {
            p_.reset();  // before the new one: the old one's memory may serve it
            cap_ = std::max<std::size_t>(n, 4096);
            p_.reset(new char[cap_]);
        }
        return p_.get();
    }
    char* Data() { return p_.get(); }
    // True when it let go of a buffer above the limit.
    bool Trim() {
        if (cap_ <= kKeepLimit) return false;
        p_.reset();
        cap_ = 0;
        return true;
    }

private:
    static constexpr std::size_t kKeepLimit = std::size_t(4) << 20;
    std::unique_ptr<char[]> p_;
    std::size_t cap_ = 0;
};

bool ReadAt(int fd, std::uint64_t pos, std::size_t n, char* out) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, out + done, n - done, static_cast<off_t>(pos + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// One decompressor per thread: the search reads pages on worker threads.
libdeflate_decompressor* Decompressor() {
    struct Holder {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        // Runs when the thread ends, so each thread frees its own decompressor.
        ~Holder() {
            if (d) libdeflate_free_decompressor(d);
        }
    };
    thread_local Holder holder;
    return holder.d;
}

// The stored bytes of entries, read through a window of each thread: an entry that begins where
// the last one the thread read ended (a walk through the pages, verify) brings the next 64 KiB of
// the data area with it, so that a run of small entries costs one read, not one each. Others are
// read alone. The bytes stay valid until the thread's next read or Trim.
struct ReadWindow {
    std::uint64_t generation = ~std::uint64_t{0}, begin = 0, size = 0, lastEnd = 0;
    ScratchBuffer buf;

    // Null when the bytes cannot be read.
    const char* Stored(const Entry& en) {
        const std::uint64_t pos = g.dataStart + en.offset, n = en.stored;
        const std::uint64_t now = g_generation.load(std::memory_order_relaxed);
        if (generation != now) generation = now, size = 0, lastEnd = 0;
        const char* out = nullptr;
        if (size != 0 && pos >= begin && pos + n <= begin + size) {
            out = buf.Data() + (pos - begin);
        } else {
            constexpr std::uint64_t kAhead = 64u << 10;
            const bool inRun = lastEnd != 0 && pos >= lastEnd && pos - lastEnd < kAhead;
            const std::uint64_t dataEnd = g.dataStart + g.dataSize;
            const std::uint64_t want = inRun ? std::max(n, std::min(kAhead, dataEnd - pos)) : n;
            char* into = buf.Get(static_cast<std::size_t>(want ? want : 1));
            size = 0;
            if (!ReadAt(g.fd, pos, static_cast<std::size_t>(want), into)) return nullptr;
            begin = pos;
            size = want;
            out = into;
        }
        lastEnd = pos + n;
        return out;
    }
    // Lets go of a large buffer once its entry has been used.
    void Trim() {
        if (buf.Trim()) size = 0;
    }
};

ReadWindow& ThreadWindow() {
    thread_local ReadWindow w;
    return w;
}

// A zlib stream whose unpacked size is known: libdeflate inflates such whole buffers about twice
// as fast as zlib. Bytes after the stream's end are ignored, as zlib's uncompress does. len: the
// bytes it gave (at most capacity).
bool InflateInto(const char* in, std::size_t inSize, char* out, std::size_t capacity, std::size_t& len) {
    libdeflate_decompressor* d = Decompressor();
    if (!d) throw std::bad_alloc();
    std::size_t used = 0;
    len = 0;
    return libdeflate_zlib_decompress_ex(d, in, inSize, out, capacity, &used, &len) == LIBDEFLATE_SUCCESS;
}

bool InflateExact(const std::string& in, std::uint64_t capacity, std::string& out) {
    out.assign(capacity ? capacity : 1, '\0');
    std::size_t len = 0;
    if (!InflateInto(in.data(), in.size(), out.data(), static_cast<std::size_t>(capacity), len)) return false;
    out.resize(len);
    return true;
}

// A zlib stream at the given offset that ends by itself: its stored length and its bytes.
bool InflateSelfEnding(int fd, std::uint64_t pos, std::uint64_t avail, std::string& out, std::uint64_t& used) {
    // With 100 bytes available the cap is 100 * 1032 + 64 = 103264; large files stop at
    // kMaxDirectory.
    std::uint64_t cap = std::min(kMaxDirectory, avail * kMaxInflateRatio + 64);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    out.clear();
    // Room for the cap at once: growing by doubling would touch twice the cap at the end.
    out.reserve(static_cast<std::size_t>(cap) + (1 << 15));
    std::string in;
    std::uint64_t readPos = 0;
    unsigned char buf[1 << 15];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        // New input is read only once the old is used up, since zlib keeps pointing into this
        // buffer between calls.
        if (zs.avail_in == 0) {
            if (readPos >= avail) break;
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(1 << 16, avail - readPos));
            if (!ReadAt(fd, pos + readPos, n, in)) break;
            readPos += n;
            zs.next_in = reinterpret_cast<Bytef*>(in.data());
            zs.avail_in = static_cast<uInt>(n);
        }
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = ::inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(reinterpret_cast<char*>(buf), sizeof buf - zs.avail_out);
        // The size is checked after the append, so the output can pass the cap by at most one
        // buffer; the reserve above leaves room for that.
        if (out.size() > cap) break;
    }
    // Counts the bytes the stream used, not those read ahead, so the caller can place the data
    // area right behind the stream.
    used = zs.total_in;
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

// Checks the unpacked directory against itself and the data area and builds the tables.
bool ParseDirectory(const std::string& dir, std::uint64_t dataSize, Mounted& m) {
    if (dir.size() < kDirHeaderSize) return false;
    auto* p = reinterpret_cast<const unsigned char*>(dir.data());
    std::int32_t f = I32(p), e = I32(p + 4), root = I32(p + 12);
    if (f <= 0 || e < 0 || root < 0 || root >= f) return false;
    // Every folder but the root is an entry of its parent: more folders than that is a lie that
    // would make each 8-byte record cost a whole folder table in memory.
    if (std::int64_t(f) > std::int64_t(e) + 1) {
        MountFails(TMountFailure::FoldersExceedEntries, "more folders than entries");
        return false;
    }
    if (kDirHeaderSize + std::uint64_t(f) * kFolderRecordSize + std::uint64_t(e) * kEntryRecordSize > dir.size())
        return false;
    m.folders.assign(static_cast<std::size_t>(f), Folder{});
    m.entries.assign(static_cast<std::size_t>(e), Entry{});
    const unsigned char* q = p + kDirHeaderSize;
    std::uint64_t total = 0;
    for (auto& fo : m.folders) {
        fo.first = I32(q);
        fo.count = I32(q + 4);
        q += kFolderRecordSize;
        if (fo.first < 0 || fo.count < 0 || std::int64_t(fo.first) + fo.count > e) return false;
        // Disjoint ranges as a packer writes them never add up to more than E; overlapping
        // ones could make indexing cost F x E.
        total += static_cast<std::uint64_t>(fo.count);
        if (total > static_cast<std::uint64_t>(e)) return false;
    }
    for (auto& en : m.entries) {
        std::size_t n = 0;
        while (n < kNameSize && q[n] != 0) ++n;
        en.name.assign(reinterpret_cast<const char*>(q), n);
        en.offset = U32(q + 64);
        en.stored = U32(q + 68);
        en.full = U32(q + 72);
        en.kind = I32(q + 76);
        q += kEntryRecordSize;
        if (en.kind == kKindFolder) {
            en.intact = en.offset < static_cast<std::uint32_t>(f);
        } else if (en.kind == kKindFile) {
            bool inside = std::uint64_t(en.offset) + en.stored <= dataSize;
            bool ratioOk = en.stored == en.full || std::uint64_t(en.full) <= std::uint64_t(en.stored) * kMaxInflateRatio + 64;
            en.intact = inside && ratioOk;
        }
    }
    for (auto& fo : m.folders) {
        fo.byName.reserve(static_cast<std::size_t>(fo.count));
        for (std::int32_t i = fo.first; i < fo.first + fo.count; ++i)
            fo.byName.emplace(m.entries[static_cast<std::size_t>(i)].name, i);
    }
    m.root = root;
    return true;
}

// Our masks first; when they give no plausible layout, the layout is taken from the file itself.
bool MountFrom(int fd, std::uint64_t size, Mounted& m) {
    if (size < kHeaderSize) return false;
    std::string head;
    if (!ReadAt(fd, 0, kHeaderSize, head)) return false;
    auto* hp = reinterpret_cast<const unsigned char*>(head.data());
    std::uint64_t a = U32(hp) ^ kMaskA;
    std::uint64_t b = U32(hp + 4) ^ kMaskB;
    std::uint64_t avail = size - kHeaderSize;
    if (b <= avail) {
        std::uint64_t unpacked = a + b;
        std::string stored, dir;
        bool ok = false;
        if (a == 0) {
            ok = b <= kMaxDirectory && ReadAt(fd, kHeaderSize, static_cast<std::size_t>(b), dir);
        } else if (unpacked > kMaxDirectory) {
            MountFails(TMountFailure::DirectoryTooLarge, "directory too large");
        } else if (unpacked <= b * kMaxInflateRatio + 64) {
            ok = ReadAt(fd, kHeaderSize, static_cast<std::size_t>(b), stored) && InflateExact(stored, unpacked, dir);
        }
        if (ok && ParseDirectory(dir, avail - b, m)) {
            m.dataStart = kHeaderSize + b;
            m.dataSize = avail - b;
            return true;
        }
    }
    std::string dir;
    std::uint64_t used = 0;
    if (InflateSelfEnding(fd, kHeaderSize, avail, dir, used) && ParseDirectory(dir, avail - used, m)) {
        m.dataStart = kHeaderSize + used;
        m.dataSize = avail - used;
        return true;
    }
    std::string counts;
    if (avail < kDirHeaderSize || !ReadAt(fd, kHeaderSize, kDirHeaderSize, counts)) return false;
    auto* cp = reinterpret_cast<const unsigned char*>(counts.data());
    std::int32_t f = I32(cp), e = I32(cp + 4);
    if (f <= 0 || e < 0) return false;
    if (std::int64_t(f) > std::int64_t(e) + 1) {
        MountFails(TMountFailure::FoldersExceedEntries, "more folders than entries");
        return false;
    }
    std::uint64_t raw = kDirHeaderSize + std::uint64_t(f) * kFolderRecordSize + std::uint64_t(e) * kEntryRecordSize;
    if (raw > kMaxDirectory) {
        MountFails(TMountFailure::DirectoryTooLarge, "directory too large");
        return false;
    }
    if (raw > avail || !ReadAt(fd, kHeaderSize, static_cast<std::size_t>(raw), dir)) return false;
    if (!ParseDirectory(dir, avail - raw, m)) return false;
    m.dataStart = kHeaderSize + raw;
    m.dataSize = avail - raw;
    return true;
}

// Lists a folder depth first. All levels share one path buffer, so each must hand it back as it
// was; the resize at the end of the loop does this, and the early continues come before any change
// to it.
void Walk(std::int32_t folder, std::string& path, bool dots, std::vector<bool>& seen,
          std::vector<ContainerFileInfo>& out, std::size_t& skipped) {
    // Without this mark a folder that contains itself would recurse without end. A second visit
    // counts as skipped, and its files are listed only once.
    if (seen[static_cast<std::size_t>(folder)]) {  // a folder table with cycles or shared folders
        ++skipped;
        return;
    }
    seen[static_cast<std::size_t>(folder)] = true;
    const Folder& fo = g.folders[static_cast<std::size_t>(folder)];
    for (std::int32_t i = fo.first; i < fo.first + fo.count; ++i) {
        const Entry& en = g.entries[static_cast<std::size_t>(i)];
        // A dot folder is left out with everything below it, and none of it counts as skipped.
        if (!dots && !en.name.empty() && en.name[0] == '.') continue;
        std::size_t keep = path.size();
        if (en.kind == kKindFolder && en.intact) {
            // The extra 1 is the backslash added after the folder name.
            if (keep + en.name.size() + 1 > kMaxPath) {
                ++skipped;
                continue;
            }
            path += en.name;
            path += '\\';
            Walk(static_cast<std::int32_t>(en.offset), path, dots, seen, out, skipped);
        } else if (en.kind == kKindFile) {
            // Files are listed even when not intact; reading one is what fails. A folder that is
            // not intact is passed over uncounted.
            if (keep + en.name.size() > kMaxPath) {
                ++skipped;
                continue;
            }
            out.push_back({path + en.name, i, en.stored, en.full});
        }
        path.resize(keep);
    }
}

}  // namespace

void CloseContainer() {
    if (g.fd >= 0) ::close(g.fd);
    g = Mounted{};
    ++g_generation;
}

bool ContainerMounted() { return g.fd >= 0; }

void OpenContainer(const std::string& fileName) {
    CloseContainer();
    // Opened without waiting: a FIFO in the container's place would block the open for ever.
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw EContainerUnreadable(TMountFailure::CannotOpen, "cannot open " + fileName + ": " + std::strerror(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EContainerUnreadable(TMountFailure::NotAFile, "not a container file: " + fileName);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Mounted m;
    bool ok = false;
    g_mountFailure = "";
    g_mountReason = TMountFailure::Corrupt;
    try {
        ok = MountFrom(fd, static_cast<std::uint64_t>(st.st_size), m);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        ::close(fd);
        throw EContainerUnreadable(g_mountReason, "corrupt container: " + fileName +
                                                      (*g_mountFailure ? std::string(" (") + g_mountFailure + ")" : ""));
    }
    m.fd = fd;
    g = std::move(m);
    ++g_generation;
}

// The base is stored in the normal form that lookups compare with. One that is too long makes
// every lookup fail until another base is set or the container is closed.
void SetContainerBase(const std::string& folder) {
    if (folder.size() > kMaxPath) {
        g.base.clear();
        g.baseTooLong = true;
        return;
    }
    g.base = folder;
    NormalizeContainerPath(g.base);
    g.baseTooLong = false;
}

namespace {
char NormalizedByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == '/') return '\\';
    if ((u >= 'a' && u <= 'z') || u >= 0xE0) return static_cast<char>(u - 0x20);
    return c;
}
}  // namespace

void NormalizeContainerPath(std::string& bytes) {
    for (char& c : bytes) c = NormalizedByte(c);
}

int FindContainerEntry(const std::string& path) {
    if (g.fd < 0 || g.baseTooLong || path.size() > kMaxPath) return -1;
    // Normalised in place of a copy: every page, picture and sound is looked up by path.
    char buf[kMaxPath];
    for (std::size_t i = 0; i < path.size(); ++i) buf[i] = NormalizedByte(path[i]);
    std::string_view rest(buf, path.size());
    if (!g.base.empty() && rest.substr(0, g.base.size()) == g.base) rest.remove_prefix(g.base.size());
    if (!rest.empty() && rest[0] == '\\') rest.remove_prefix(1);
    std::int32_t folder = g.root;
    while (true) {
        std::size_t cut = rest.find('\\');
        std::string_view comp = rest.substr(0, cut);
        if (comp.size() > kMaxComponent) return -1;
        const Folder& fo = g.folders[static_cast<std::size_t>(folder)];
        auto it = fo.byName.find(comp);
        if (it == fo.byName.end()) return -1;
        const Entry& en = g.entries[static_cast<std::size_t>(it->second)];
        if (cut == std::string_view::npos) return en.kind == kKindFile ? it->second : -1;
        if (en.kind != kKindFolder || !en.intact) return -1;
        folder = static_cast<std::int32_t>(en.offset);
        rest.remove_prefix(cut + 1);
    }
}

int ReadContainerEntry(int entry, TMemoryStream& out) {
    if (g.fd < 0 || entry < 0 || static_cast<std::size_t>(entry) >= g.entries.size()) return -1;
    const Entry& en = g.entries[static_cast<std::size_t>(entry)];
    if (en.kind != kKindFile || !en.intact) return -1;
    if (en.full > kMaxWholeEntry) return -2;
    try {
        ReadWindow& window = ThreadWindow();
        const char* in = window.Stored(en);
        bool ok = in != nullptr;
        std::string full;
        std::size_t len = 0;
        if (ok && en.stored == en.full) {
            full.assign(in, en.stored);
        } else if (ok) {
            full.assign(en.full ? en.full : 1, '\0');
            ok = InflateInto(in, en.stored, full.data(), en.full, len);
            full.resize(len);
        }
        window.Trim();
        if (!ok) return -1;
        out.Assign(std::move(full));
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int CheckContainerEntry(int entry) {
    if (g.fd < 0 || entry < 0 || static_cast<std::size_t>(entry) >= g.entries.size()) return -1;
    const Entry& en = g.entries[static_cast<std::size_t>(entry)];
    if (en.kind != kKindFile || !en.intact) return -1;
    // Large entries in constant memory; the rest whole, through the fast inflater.
    constexpr std::uint32_t kWhole = 64u << 20;
    if (en.full > kWhole || en.stored > kWhole) {
        std::uint64_t got = 0;
        const int rc = StreamContainerEntry(entry, [&](std::string_view chunk) {
            got += chunk.size();
            return true;
        });
        return rc == 0 && got == en.full ? 0 : -1;
    }
    try {
        thread_local ScratchBuffer fullBytes;
        ReadWindow& window = ThreadWindow();
        const char* in = window.Stored(en);
        bool ok = in != nullptr;
        if (ok && en.stored != en.full) {
            std::size_t len = 0;
            ok = InflateInto(in, en.stored, fullBytes.Get(en.full ? en.full : 1), en.full, len) && len == en.full;
        }
        window.Trim();
        fullBytes.Trim();
        return ok ? 0 : -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

std::vector<ContainerFileInfo> ContainerFiles(bool includeDotNames, std::size_t* skipped) {
    std::vector<ContainerFileInfo> out;
    std::size_t left = 0;
    if (g.fd >= 0) {
        std::vector<bool> seen(g.folders.size(), false);
        std::string path;
        Walk(g.root, path, includeDotNames, seen, out, left);
    }
    // The count is optional; with nothing mounted it is 0 and the list is empty.
    if (skipped) *skipped = left;
    return out;
}

// Hands the entry to sink in pieces of at most 64 KiB; each view is valid only during that call.
// Returns 0 when complete, -1 on damage and -2 when sink returns false. Damage may show up late,
// so pieces already delivered count only once 0 comes back.
int StreamContainerEntry(int entry, const std::function<bool(std::string_view)>& sink) {
    if (g.fd < 0 || entry < 0 || static_cast<std::size_t>(entry) >= g.entries.size()) return -1;
    const Entry& en = g.entries[static_cast<std::size_t>(entry)];
    if (en.kind != kKindFile || !en.intact) return -1;
    constexpr std::size_t kChunk = 1 << 16;
    std::string in;
    std::uint64_t pos = 0;
    if (en.stored == en.full) {
        while (pos < en.stored) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, en.stored - pos));
            if (!ReadAt(g.fd, g.dataStart + en.offset + pos, n, in)) return -1;
            if (!sink(in)) return -2;
            pos += n;
        }
        return 0;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return -1;
    // Releases the zlib state on every way out, including an exception from sink.
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{zs};
    std::string out(kChunk, '\0');
    std::uint64_t produced = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            if (pos >= en.stored) return -1;  // the stream ends before its data does
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, en.stored - pos));
            if (!ReadAt(g.fd, g.dataStart + en.offset + pos, n, in)) return -1;
            pos += n;
            zs.next_in = reinterpret_cast<Bytef*>(in.data());
            zs.avail_in = static_cast<uInt>(n);
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        rc = ::inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) return -1;
        const std::size_t got = out.size() - zs.avail_out;
        produced += got;
        // Checked before sink is called, so bytes beyond the recorded size are never delivered.
        if (produced > en.full) return -1;  // more than the directory promised
        if (got && !sink(std::string_view(out.data(), got))) return -2;
    }
    // A stream that ends early fails too, unlike in InflateExact, which accepts a shorter result.
    return produced == en.full ? 0 : -1;
}

TDynamicStringArray ListContainerFiles() {
    TDynamicStringArray out;
    // Dot names are left out, and the number of skipped entries is not reported here.
    for (auto& f : ContainerFiles(false)) out.push_back(std::move(f.path));
    return out;
}

}  // namespace eb
