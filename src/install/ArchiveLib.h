#pragma once
// libarchive's functions the archive part uses, bound when an archive is first opened: the library
// and what it brings along (crypto, XML, compressors) stay out of a reader's session that never
// opens one.
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace eb {

#define EB_ARCHIVE_FUNCTIONS(X)                                                                    \
    X(archive_read_new) X(archive_read_free) X(archive_read_support_format_rar)                   \
    X(archive_read_support_format_rar5) X(archive_read_support_format_zip)                        \
    X(archive_read_open_filename) X(archive_read_open_filenames) X(archive_read_next_header)      \
    X(archive_read_data) X(archive_errno) X(archive_error_string) X(archive_entry_pathname)       \
    X(archive_entry_pathname_w) X(archive_entry_mtime) X(archive_entry_mtime_is_set)              \
    X(archive_entry_size) X(archive_entry_size_is_set) X(archive_entry_filetype)                 \
    X(archive_entry_hardlink)

struct ArchiveLib {
#define EB_ARCHIVE_MEMBER(name) decltype(&::name) name = nullptr;
    EB_ARCHIVE_FUNCTIONS(EB_ARCHIVE_MEMBER)
#undef EB_ARCHIVE_MEMBER
};

// The bound functions, loaded on the first call; nullptr (and why in `error`) when the library or
// one of its functions is missing. Never unloaded.
const ArchiveLib* LoadArchiveLib(std::string* error = nullptr);

}  // namespace eb
