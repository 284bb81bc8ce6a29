#pragma once
// Content streams: every part of the shell reads book content through TComprStream.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/arrays.h"
#include "store/container.h"

namespace eb {

// File-mode words; on this platform only "read-only" matters.
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}
    virtual ~TMemoryStream() = default;

    std::size_t Size() const { return data_.size(); }
    std::size_t Position() const { return pos_; }
    void Seek(std::size_t pos) { pos_ = pos > data_.size() ? data_.size() : pos; }
    // Reads up to n bytes at the position; returns the count read.
    std::size_t Read(void* buf, std::size_t n);
    // Writes n bytes at the position (growing the stream) and moves past them.
    void Write(const void* buf, std::size_t n);
    // Cuts or grows (zero-filled) the content; the position stays inside it.
    void SetSize(std::size_t n) {
        data_.resize(n, '\0');
        if (pos_ > n) pos_ = n;
    }
    // Replaces the content and seeks to 0.
    void Assign(std::string bytes) { data_ = std::move(bytes); pos_ = 0; }
    const std::string& Bytes() const { return data_; }
    // Hands the content over (a decoder that works in the buffer itself) and leaves the stream empty.
    std::string Release() {
        std::string out;
        out.swap(data_);
        pos_ = 0;
        return out;
    }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

// Whole-file content: from the container when the path names a file entry there, otherwise from
// disk (Windows-form book paths are mapped to native files). Throws EContentError when neither has it.
class TComprStream : public TMemoryStream {
public:
    explicit TComprStream(const std::string& fileName, std::uint16_t mode = fmOpenRead | fmShareDenyNone);
};

// The same content handed to the sink in chunks of at most 64 KiB, in constant memory (files to
// be written out whole: copies, media for libraries that open files by name). Throws as
// TComprStream does (also for bytes found corrupt after some chunks went out); false when the
// sink said stop.
bool StreamContent(const std::string& fileName, const std::function<bool(std::string_view)>& sink);

// A file read front to back in blocks, for scans that stop once they have their answer: a
// container entry comes inflated whole (one block), a disk file in reads of 64 KiB, only as many
// as are asked for. The blocks are handed out in one buffer without copies; the caller says how
// many bytes at the end of the last view it still needs (an unended line), and they lead the next
// view. Throws as TComprStream does (also for a line longer than kMaxWholeEntry).
class TContentBlocks {
public:
    explicit TContentBlocks(const std::string& fileName);
    ~TContentBlocks();
    TContentBlocks(const TContentBlocks&) = delete;
    TContentBlocks& operator=(const TContentBlocks&) = delete;

    // The last `keep` bytes of the previous view (at most its size) followed by the next bytes of
    // the file; the first call takes keep 0.
    std::string_view Next(std::size_t keep);
    // The view last returned ends where the file ends.
    bool AtEnd() const { return end_; }

private:
    std::string name_;
    std::string whole_;  // a container entry
    char* buf_ = nullptr;
    std::size_t cap_ = 0, used_ = 0;  // used_: bytes of buf_ in the last view
    int fd_ = -1;
    bool end_ = false;
};

// Disk first (plain file, folders never count), then the container.
bool ContentExists(const std::string& path);

// Line reader of description files: CR ends a line, LF is dropped everywhere.
bool ReadTextLine(TMemoryStream& stream, std::string& line);
// Line reader of index files: false comes with the last (possibly empty) line.
bool ReadIndexLine(TMemoryStream& stream, std::string& line);
// Tokenizer of the index files.
TDynamicStringArray SplitByDelimiter(const std::string& delimiter, const std::string& text);

}  // namespace eb
