/*
 * Turns a folder tree into a single container image and writes a mounted container back out as
 * files. Paths handed to the writer are normalised, split and hung in a tree of nodes linked by
 * index; Build walks that tree breadth first to lay out directory records and the data area, and
 * AssembleContainer puts the masked header in front. PackFolder finishes scanning the disk before
 * it reads any content, then feeds the writer and saves through WriteFile. UnpackMounted goes the
 * other way and works on whatever OpenContainer has mounted beforehand.
 */
#include "store/container_writer.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "store/container.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb::container {
namespace fs = std::filesystem;

namespace {

// Emits the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Takes 64 bits so that a size is compared before it is narrowed: 4294967295 passes, 4294967296
// throws std::length_error instead of wrapping to 0.
std::uint32_t Checked32(std::uint64_t v, const char* what) {
    if (v > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error(std::string("container too large: ") + what + " beyond 4 GB");
    return static_cast<std::uint32_t>(v);
}

// Normalises first, so "/a/b" becomes "\A\B" and yields "A" and "B". Just one leading separator is
// dropped; "", "a/" and "a//b" each produce an empty component and throw.
std::vector<std::string> SplitPath(const std::string& path) {
    std::string p = path;
    NormalizeContainerPath(p);
    if (!p.empty() && p[0] == '\\') p.erase(0, 1);
    std::vector<std::string> comps;
    std::size_t start = 0;
    while (true) {
        std::size_t cut = p.find('\\', start);
        std::string c = p.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (c.empty()) throw std::invalid_argument("empty path component in \"" + Cp1251ToUtf8(path) + "\"");
        // Measured in Windows-1251 bytes. A name of exactly 64 bytes is allowed and fills its
        // field with no terminating NUL.
        if (c.size() > kNameSize)
            throw std::invalid_argument("name longer than 64 bytes in \"" + Cp1251ToUtf8(path) + "\"");
        // Names are padded with NULs in the entry record, so a NUL inside one could not be told
        // from the padding.
        if (c.find('\0') != std::string::npos)
            throw std::invalid_argument("NUL byte in \"" + Cp1251ToUtf8(path) + "\"");
        comps.push_back(std::move(c));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    return comps;
}

}  // namespace

// Writes the header, then all folder records, then all entry records, without checking indexes or
// kinds. Two folders and three entries take 16 + 2 * 8 + 3 * 80 = 272 bytes.
std::string EncodeDirectory(const RawDirectory& dir) {
    std::string out;
    out.reserve(kDirHeaderSize + dir.folders.size() * kFolderRecordSize + dir.entries.size() * kEntryRecordSize);
    PutU32(out, Checked32(dir.folders.size(), "folder count"));
    PutU32(out, Checked32(dir.entries.size(), "entry count"));
    PutU32(out, 0);
    PutU32(out, static_cast<std::uint32_t>(dir.root));
    for (const auto& f : dir.folders) {
        PutU32(out, static_cast<std::uint32_t>(f.first));
        PutU32(out, static_cast<std::uint32_t>(f.count));
    }
    for (const auto& e : dir.entries) {
        // Cutting and then padding gives exactly 64 bytes, which with the four words below keeps
        // every record at 80.
        std::string name = e.name.substr(0, kNameSize);
        name.resize(kNameSize, '\0');
        out += name;
        PutU32(out, e.offset);
        PutU32(out, e.stored);
        PutU32(out, e.full);
        PutU32(out, static_cast<std::uint32_t>(e.kind));
    }
    return out;
}

std::string Deflate(std::string_view bytes) {
    // The bound is the worst case for this input, so one call is enough. len goes in as the
    // buffer's capacity and comes back as the real size, hence the resize afterwards.
    uLongf len = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(len, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(bytes.data()),
                       static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION);
    if (rc != Z_OK) throw std::runtime_error("zlib compress failed");
    out.resize(len);
    return out;
}

std::string AssembleContainer(const std::string& directory, const std::string& data, bool compressDirectory,
                              Masks masks) {
    std::string block = directory;
    if (compressDirectory) {
        std::string packed = Deflate(directory);
        // A raw directory is recognised by A = 0, so a packed one must be strictly smaller.
        if (packed.size() < directory.size()) block = std::move(packed);
    }
    // B is the stored size and A the saving. A 272-byte directory packed to 100 gives B = 100 and
    // A = 172; kept raw it gives B = 272 and A = 0. The block is never larger than the directory,
    // so the subtraction cannot wrap.
    std::uint32_t b = Checked32(block.size(), "directory");
    std::uint32_t a = Checked32(directory.size() - block.size(), "directory");
    std::string out;
    out.reserve(kHeaderSize + block.size() + data.size());
    PutU32(out, a ^ masks.a);
    PutU32(out, b ^ masks.b);
    out += block;
    out += data;
    return out;
}

// Walks the first depth components down from the root, node 0, creating folders that are missing,
// and returns the last node's index; depth 0 returns the root. A clash with a file can only be met
// among existing nodes, so it throws before anything has been added.
int TContainerWriter::Folder(const std::vector<std::string>& comps, std::size_t depth) {
    int cur = 0;
    for (std::size_t i = 0; i < depth; ++i) {
        auto it = nodes_[static_cast<std::size_t>(cur)].byName.find(comps[i]);
        if (it != nodes_[static_cast<std::size_t>(cur)].byName.end()) {
            if (!nodes_[static_cast<std::size_t>(it->second)].folder)
                throw std::invalid_argument("\"" + Cp1251ToUtf8(comps[i]) + "\" is a file and a folder");
            cur = it->second;
            continue;
        }
        int id = static_cast<int>(nodes_.size());
        // This may reallocate nodes_, so the parent is looked up again by index afterwards rather
        // than held by reference.
        nodes_.push_back(Node{comps[i], true, {}, {}, {}});
        nodes_[static_cast<std::size_t>(cur)].children.push_back(id);
        nodes_[static_cast<std::size_t>(cur)].byName.emplace(comps[i], id);
        cur = id;
    }
    return cur;
}

// Adding a folder that already exists changes nothing. AddFile creates parents by itself, so this
// call matters mainly for empty folders.
void TContainerWriter::AddFolder(const std::string& path) {
    auto comps = SplitPath(path);
    Folder(comps, comps.size());
}

void TContainerWriter::AddFile(const std::string& path, std::string bytes) {
    auto comps = SplitPath(path);
    int parent = Folder(comps, comps.size() - 1);
    auto& p = nodes_[static_cast<std::size_t>(parent)];
    if (p.byName.count(comps.back()))
        throw std::invalid_argument("\"" + Cp1251ToUtf8(path) + "\" is already in the container");
    Checked32(bytes.size(), "file");
    // The new node's index is known before it is added. Both uses of p must stay ahead of the
    // push_back below, which can move the nodes and leave p dangling.
    int id = static_cast<int>(nodes_.size());
    p.byName.emplace(comps.back(), id);
    p.children.push_back(id);
    nodes_.push_back(Node{comps.back(), false, std::move(bytes), {}, {}});
    ++files_;
}

// Leaves the tree untouched, so it can be called again with other options. The complete image is
// held in memory next to the files' own bytes.
std::string TContainerWriter::Build(const WriterOptions& options, const Progress& progress) const {
    std::size_t done = 0;
    RawDirectory dir;
    std::string data;
    // Folders in breadth-first order; each folder's entries are consecutive.
    std::vector<int> order{0};
    // order grows inside the loop, so it is walked by index. With folder A and file B in the root
    // and C inside A, the entries come out as A, B, C; the root's record is first 0, count 2 and
    // A's is first 2, count 1.
    for (std::size_t qi = 0; qi < order.size(); ++qi) {
        const Node& f = nodes_[static_cast<std::size_t>(order[qi])];
        dir.folders.push_back({static_cast<std::int32_t>(dir.entries.size()), static_cast<std::int32_t>(f.children.size())});
        for (int c : f.children) {
            const Node& n = nodes_[static_cast<std::size_t>(c)];
            RawEntry e;
            e.name = n.name;
            if (n.folder) {
                e.kind = kKindFolder;
                // Each queued folder yields one folder record in queue order, so the queue length
                // before the push is the index this folder's record will get.
                e.offset = static_cast<std::uint32_t>(order.size());
                order.push_back(c);
            } else {
                e.kind = kKindFile;
                // Offsets count from the start of the data area, so they do not depend on how
                // large the directory turns out to be.
                e.offset = Checked32(data.size(), "data area");
                e.full = static_cast<std::uint32_t>(n.bytes.size());
                std::string packed;
                if (options.files == FileCompression::IfSmaller && !n.bytes.empty()) packed = Deflate(n.bytes);
                // Equal sizes would read as raw, so only a strictly smaller stream is kept.
                if (!packed.empty() && packed.size() < n.bytes.size()) {
                    e.stored = static_cast<std::uint32_t>(packed.size());
                    data += packed;
                } else {
                    e.stored = e.full;
                    data += n.bytes;
                }
                // Checks the end of the file just added as well, so that offset plus stored size
                // also fits in 32 bits.
                Checked32(data.size(), "data area");
                if (progress) progress(++done, files_);
            }
            dir.entries.push_back(std::move(e));
        }
    }
    return AssembleContainer(EncodeDirectory(dir), data, options.compressDirectory, options.masks);
}

void TContainerWriter::WriteFile(const fs::path& out, const WriterOptions& options, const Progress& progress) const {
    // Built before the temporary file is opened, so an exception from here leaves nothing on disk.
    std::string bytes = Build(options, progress);
    fs::path tmp = out;
    // The temporary file sits beside the target, which lets the rename replace it within one file
    // system; the process id keeps two packers apart.
    tmp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) throw std::runtime_error("cannot write " + tmp.string());
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed explicitly because buffered bytes may only fail to reach the disk now, and that
        // must show before the rename.
        f.close();
        if (!f) {
            std::error_code ec;
            fs::remove(tmp, ec);
            throw std::runtime_error("cannot write " + tmp.string());
        }
    }
    std::error_code ec;
    fs::rename(tmp, out, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw std::runtime_error("cannot write " + out.string());
    }
}

namespace {

// path1251 keeps the spelling on disk with "\" between components; the writer normalises it later.
struct Found {
    fs::path native;
    std::string path1251;
    bool folder;
};

// A file link is packed only when its target lies inside the book: a link to a file elsewhere would
// ship that file (a password file, a private document) inside the container.
bool InsideFolder(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path target = fs::canonical(file, ec);
    if (ec) return false;
    const fs::path base = fs::canonical(folder, ec);
    if (ec) return false;
    // Compares whole components of resolved paths, not text, so /book2/x does not count as inside
    // /book. A path that cannot be resolved counts as outside.
    auto [b, t] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return b == base.end();
}

// Lists depth first, each folder ahead of its contents. A name that cannot be stored stops the
// whole run with an exception, while links and special files that are left out only add a warning.
void Collect(const fs::path& root, const fs::path& dir, const std::string& prefix, const fs::path& skip,
             std::vector<Found>& out, PackStats& stats) {
    std::vector<fs::directory_entry> items;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) items.push_back(*it);
    if (ec) throw std::runtime_error("cannot read folder " + dir.string() + ": " + ec.message());
    // Directory iteration has no defined order; sorting makes the container's layout repeatable.
    std::sort(items.begin(), items.end(),
              [](const auto& x, const auto& y) { return x.path().filename() < y.path().filename(); });
    std::map<std::string, std::string> seen;  // normalised name -> name on disk
    for (const auto& item : items) {
        std::string name = item.path().filename().string();
        // Matches the output by file identity, not by spelling, and does so before the name
        // checks, so the output's own name need not be storable.
        if (!skip.empty() && fs::equivalent(item.path(), skip, ec)) continue;
        auto n1251 = Utf8ToCp1251(name);
        if (!n1251) throw std::runtime_error("file name has no Windows-1251 form: " + item.path().string());
        // Such a name is legal on Unix, but "a\b" would turn into a file B inside a folder A.
        if (n1251->find('\\') != std::string::npos)
            throw std::runtime_error("file name holds a backslash: " + item.path().string());
        if (n1251->size() > kNameSize)
            throw std::runtime_error("file name longer than 64 bytes: " + item.path().string());
        std::string norm = *n1251;
        NormalizeContainerPath(norm);
        // Kept per folder: Map.txt and map.txt both normalise to MAP.TXT, and a lookup could reach
        // only one of them.
        auto [it, fresh] = seen.emplace(norm, name);
        if (!fresh)
            throw std::runtime_error("names differ only in case: " + (dir / it->second).string() + " and " +
                                     item.path().string());
        // Asked separately because is_directory and is_regular_file follow links. A followed
        // folder link could lead out of the book or back into a parent, without end.
        bool isLink = item.is_symlink(ec);
        if (item.is_directory(ec)) {
            if (isLink) {
                stats.warnings.push_back("folder link not followed: " + item.path().string());
                continue;
            }
            out.push_back({item.path(), prefix + *n1251, true});
            Collect(root, item.path(), prefix + *n1251 + "\\", skip, out, stats);
        } else if (item.is_regular_file(ec)) {
            if (isLink && !InsideFolder(item.path(), root)) {
                stats.warnings.push_back("link to a file outside the book not followed: " + item.path().string());
                continue;
            }
            out.push_back({item.path(), prefix + *n1251, false});
        } else {
            stats.warnings.push_back("not a regular file, skipped: " + item.path().string());
        }
    }
}

std::string ReadWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + p.string());
    return bytes;
}

}  // namespace

PackStats PackFolder(const fs::path& root, const fs::path& out, const WriterOptions& options,
                     const PackProgress& progress) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) throw std::runtime_error("not a folder: " + root.string());
    PackStats stats;
    std::vector<Found> found;
    // Empty when the output does not exist yet; then the scan cannot meet it, since it is written
    // only after the scan.
    fs::path skip = fs::exists(out, ec) ? out : fs::path();
    Collect(root, root, "", skip, found, stats);
    std::size_t total = 0;
    for (const auto& f : found) total += f.folder ? 0 : 1;
    TContainerWriter w;
    std::size_t done = 0;
    for (const auto& f : found) {
        if (f.folder) {
            w.AddFolder(f.path1251);
            ++stats.folders;
            continue;
        }
        std::string bytes = ReadWhole(f.native);
        stats.fullBytes += bytes.size();
        w.AddFile(f.path1251, std::move(bytes));
        ++done;
        if (progress) progress("reading", done, total);
    }
    stats.files = done;
    TContainerWriter::Progress packing;
    // Left empty when the caller wants no progress, so that Build's own test skips the call. The
    // captured reference is used only during WriteFile below.
    if (progress) packing = [&](std::size_t d, std::size_t t) { progress("packing", d, t); };
    w.WriteFile(out, options, packing);
    stats.storedBytes = fs::file_size(out, ec);
    return stats;
}

// Problems with single files are collected, so one bad entry does not stop the rest. Names come
// out in stored form: a file packed as docs/a.txt returns as DOCS/A.TXT. Existing files of the
// same name are overwritten.
std::vector<std::string> UnpackMounted(const fs::path& folder, std::size_t* written) {
    std::vector<std::string> problems;
    std::size_t count = 0, skipped = 0;
    for (const auto& f : ContainerFiles(true, &skipped)) {
        std::string shown = Cp1251ToUtf8(f.path);
        fs::path target = folder;
        bool safe = true;
        std::size_t start = 0;
        while (true) {
            std::size_t cut = f.path.find('\\', start);
            std::string comp = f.path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
            // Besides "..", a "/" matters because appending an absolute path with /= discards
            // everything before it. The flag is only acted on after the loop, before target
            // touches the disk.
            if (comp.empty() || comp == "." || comp == ".." || comp.find('/') != std::string::npos) safe = false;
            target /= Cp1251ToUtf8(comp);
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
        if (!safe) {
            problems.push_back("unsafe name refused: " + shown);
            continue;
        }
        std::error_code ec;
        // A failure here is not tested; the file then fails to open, which the stream check after
        // closing reports, even for an empty entry.
        fs::create_directories(target.parent_path(), ec);
        std::ofstream o(target, std::ios::binary | std::ios::trunc);
        // Streamed in chunks: an entry of any size costs one chunk of memory.
        const int rc = StreamContainerEntry(f.entry, [&](std::string_view chunk) {
            o.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // Returning false once the disk refuses data ends the reading early with -2, which
            // separates a write failure from a corrupt entry's -1.
            return static_cast<bool>(o);
        });
        // Closed before o is tested so that a failed final flush is noticed too.
        o.close();
        if (rc == -1) {
            fs::remove(target, ec);  // nothing half-read is left looking whole
            problems.push_back("corrupt entry: " + shown);
            continue;
        }
        if (rc != 0 || !o) {
            fs::remove(target, ec);
            problems.push_back("cannot write " + target.string());
            continue;
        }
        ++count;
    }
    if (skipped)
        problems.push_back(std::to_string(skipped) + " entries not unpacked (paths longer than " +
                           std::to_string(kMaxPath) + " bytes, or folders reached twice)");
    if (written) *written = count;
    return problems;
}

}  // namespace eb::container
