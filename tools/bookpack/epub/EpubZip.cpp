/*
 * Collects the files of an archive in memory through libzip and writes them in one go. The
 * constructor opens the archive, Add queues entries in the order of its calls, and Close writes
 * them; an object destroyed before a successful Close discards everything.
 */
#include "epub/EpubZip.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace eb::epub {

TEpubZip::TEpubZip(const std::string& path, std::time_t mtime) : path_(path), mtime_(mtime) {
    int error = 0;
    zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip_) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw std::runtime_error("cannot write " + path + ": " + why);
    }
}

TEpubZip::~TEpubZip() {
    if (zip_) zip_discard(zip_);
}

void TEpubZip::Add(const std::string& name, std::string bytes) {
    // libzip reads the data when the archive is closed: it owns a copy from here on.
    void* data = std::malloc(bytes.size() ? bytes.size() : 1);
    if (!data) throw std::runtime_error("out of memory for " + name);
    std::memcpy(data, bytes.data(), bytes.size());
    // The last argument makes libzip free data together with the source; when no source comes
    // back, the buffer is still ours to free.
    zip_source_t* source = zip_source_buffer(zip_, data, bytes.size(), 1);
    if (!source) {
        std::free(data);
        throw std::runtime_error("cannot add " + name + ": " + zip_strerror(zip_));
    }
    const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // The source passes to the archive only when zip_file_add succeeds.
    if (index < 0) {
        zip_source_free(source);
        throw std::runtime_error("cannot add " + name + ": " + zip_strerror(zip_));
    }
    const bool store = first_;
    first_ = false;
    if (zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9) < 0 ||
        zip_file_set_mtime(zip_, static_cast<zip_uint64_t>(index), mtime_, 0) < 0)
        throw std::runtime_error("cannot add " + name + ": " + zip_strerror(zip_));
}

void TEpubZip::Close() {
    // A failed zip_close leaves the archive open, so zip_ stays set and the destructor discards
    // it.
    if (zip_close(zip_) < 0) {
        const std::string why = zip_strerror(zip_);
        throw std::runtime_error("cannot write " + path_ + ": " + why);
    }
    zip_ = nullptr;
}

}  // namespace eb::epub
