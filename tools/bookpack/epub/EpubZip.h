#pragma once
// The OCF container of an EPUB: a ZIP whose first entry is "mimetype", stored, with no extra
// fields, then every other file deflated. libzip writes it (libarchive's ZIP writer puts
// timestamp and owner extra fields on every entry, which EPUB forbids for "mimetype"). The file
// appears only when Close succeeds: libzip writes a temporary file beside it and renames it.
#include <ctime>
#include <string>

struct zip;

namespace eb::epub {

class TEpubZip {
public:
    // Throws std::runtime_error naming the file and the reason.
    TEpubZip(const std::string& path, std::time_t mtime);
    ~TEpubZip();
    TEpubZip(const TEpubZip&) = delete;
    TEpubZip& operator=(const TEpubZip&) = delete;

    // The first call must be for "mimetype" (stored); the rest are deflated.
    void Add(const std::string& name, std::string bytes);
    // Writes the file; throws std::runtime_error when it cannot.
    void Close();

private:
    struct zip* zip_ = nullptr;
    std::string path_;
    std::time_t mtime_;
    bool first_ = true;
};

}  // namespace eb::epub
