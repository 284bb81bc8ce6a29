#include "store/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "store/bookpath.h"

namespace eb {

std::size_t TMemoryStream::Read(void* buf, std::size_t n) {
    std::size_t k = std::min(n, data_.size() - pos_);
    if (k) std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return k;
}

void TMemoryStream::Write(const void* buf, std::size_t n) {
    if (!n) return;
    if (pos_ + n > data_.size()) data_.resize(pos_ + n, '\0');
    std::memcpy(data_.data() + pos_, buf, n);
    pos_ += n;
}

namespace {

// A regular file (never a folder, a pipe or a device) the book path names on disk.
std::optional<std::filesystem::path> DiskFile(const std::string& name) {
    auto native = bookpath::ToNative(name);
    if (!native) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*native, ec)) return std::nullopt;
    return native;
}

}  // namespace

TComprStream::TComprStream(const std::string& fileName, std::uint16_t /*mode*/) {
    // The container comes first even when the disk has a file of the same name.
    int entry = FindContainerEntry(fileName);
    if (entry >= 0) {
        const int rc = ReadContainerEntry(entry, *this);
        if (rc == 0) return;
        if (rc == -2) throw EContentTooLarge("content too large: " + fileName);
        throw EContentError("corrupt content: " + fileName);
    }
    auto native = DiskFile(fileName);
    if (!native) throw EContentError("content not found: " + fileName);
    // A FIFO or device in a book file's place would block the read for ever, a huge file eat
    // the memory: only regular files of a size a book can have are read (checked on the open file).
    const int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw EContentError("cannot open " + native->string());
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw EContentError("not a regular file: " + native->string());
    if (static_cast<std::uint64_t>(st.st_size) > kMaxWholeEntry) throw EContentTooLarge("content too large: " + native->string());
    // Read whole in large reads; a file that grew since it was measured is read on to its end.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > kMaxWholeEntry) throw EContentTooLarge("content too large: " + native->string());
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, std::size_t{kMaxWholeEntry} + 1));
        }
        const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw EContentError("cannot read " + native->string());
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    Assign(std::move(bytes));
}

bool StreamContent(const std::string& fileName, const std::function<bool(std::string_view)>& sink) {
    const int entry = FindContainerEntry(fileName);
    if (entry >= 0) {
        const int rc = StreamContainerEntry(entry, sink);
        if (rc == -1) throw EContentError("corrupt content: " + fileName);
        return rc == 0;
    }
    auto native = DiskFile(fileName);
    if (!native) throw EContentError("content not found: " + fileName);
    std::ifstream in(*native, std::ios::binary);
    if (!in) throw EContentError("cannot open " + native->string());
    std::string chunk(64u << 10, '\0');
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got && !sink(std::string_view(chunk.data(), got))) return false;
    }
    if (in.bad()) throw EContentError("cannot read " + native->string());
    return true;
}

TContentBlocks::TContentBlocks(const std::string& fileName) : name_(fileName) {
    const int entry = FindContainerEntry(fileName);
    if (entry >= 0) {
        TMemoryStream s;
        const int rc = ReadContainerEntry(entry, s);
        if (rc == -2) throw EContentTooLarge("content too large: " + fileName);
        if (rc != 0) throw EContentError("corrupt content: " + fileName);
        whole_ = s.Release();
        return;
    }
    auto native = DiskFile(fileName);
    if (!native) throw EContentError("content not found: " + fileName);
    fd_ = ::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw EContentError("cannot open " + native->string());
    // Checked again on the open file: a FIFO put in its place would block the reads.
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw EContentError("not a regular file: " + native->string());
    }
    name_ = native->string();
}

TContentBlocks::~TContentBlocks() {
    if (fd_ >= 0) ::close(fd_);
    delete[] buf_;
}

std::string_view TContentBlocks::Next(std::size_t keep) {
    if (fd_ < 0) {  // the container entry: one view
        if (keep == 0 && !end_) {
            end_ = true;
            return whole_;
        }
        end_ = true;
        return std::string_view(whole_).substr(whole_.size() - std::min(keep, whole_.size()));
    }
    keep = std::min(keep, used_);
    if (end_) return std::string_view(buf_ + used_ - keep, keep);
    constexpr std::size_t kBlock = 64u << 10;
    if (keep + kBlock > cap_) {
        // A line longer than the buffer: a larger one (never zero-filled), the kept bytes moved over.
        if (keep > kMaxWholeEntry) throw EContentTooLarge("content too large: " + name_);
        const std::size_t cap = std::max(keep + kBlock, cap_ * 2);
        char* grown = new char[cap];
        if (keep) std::memcpy(grown, buf_ + used_ - keep, keep);
        delete[] buf_;
        buf_ = grown;
        cap_ = cap;
    } else if (keep) {
        std::memmove(buf_, buf_ + used_ - keep, keep);
    }
    used_ = keep;
    // Filled up to the block: a regular file reads short only at its end.
    while (used_ < keep + kBlock) {
        const ssize_t r = ::read(fd_, buf_ + used_, keep + kBlock - used_);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw EContentError("cannot read " + name_);
        if (r == 0) {
            end_ = true;
            break;
        }
        used_ += static_cast<std::size_t>(r);
    }
    return std::string_view(buf_, used_);
}

bool ContentExists(const std::string& path) {
    if (DiskFile(path)) return true;
    return FindContainerEntry(path) >= 0;
}

namespace {
// The bytes up to the next CR with every LF left out, the stream moved past the CR; false when
// the stream ended before a CR. Runs are copied whole: index files of megabytes are read line by
// line on every search.
bool TakeLine(TMemoryStream& stream, std::string& line) {
    line.clear();
    const std::string& bytes = stream.Bytes();
    const std::size_t cr = bytes.find('\r', stream.Position());
    const std::size_t end = cr == std::string::npos ? bytes.size() : cr;
    for (std::size_t i = stream.Position(); i < end;) {
        const std::size_t lf = bytes.find('\n', i);
        if (lf == std::string::npos || lf >= end) {
            line.append(bytes, i, end - i);
            break;
        }
        line.append(bytes, i, lf - i);
        i = lf + 1;
    }
    stream.Seek(cr == std::string::npos ? bytes.size() : cr + 1);
    return cr != std::string::npos;
}
}  // namespace

bool ReadTextLine(TMemoryStream& stream, std::string& line) {
    if (stream.Position() >= stream.Size()) {
        line.clear();
        return false;
    }
    TakeLine(stream, line);
    return true;
}

bool ReadIndexLine(TMemoryStream& stream, std::string& line) { return TakeLine(stream, line); }

namespace {
std::string Trim32(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}
}  // namespace

TDynamicStringArray SplitByDelimiter(const std::string& delimiter, const std::string& text) {
    TDynamicStringArray out;
    std::string_view t(text);
    t = t.substr(0, t.find('\0'));
    std::string token;
    bool seen = false;
    std::size_t i = 0;
    while (i < t.size()) {
        if (!delimiter.empty() && t.compare(i, delimiter.size(), delimiter) == 0) {
            std::string trimmed = Trim32(token);
            if (!trimmed.empty()) out.push_back(std::move(trimmed));
            token.clear();
            i += delimiter.size();
            seen = true;
        } else {
            token += t[i++];
        }
    }
    if ((seen && out.size() == 1) || !token.empty()) out.push_back(token);
    return out;
}

}  // namespace eb
