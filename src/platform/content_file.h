#pragma once
// A packed content file as a file on disk, for the libraries that open files only by name (the
// media framework). The entry is written out in chunks, never held whole in memory, to a fresh
// temporary file in this user's private folder, and the file goes with this object.
#include <QString>

#include <memory>
#include <string>

class QTemporaryFile;

namespace eb {

class TContentFile {
public:
    ~TContentFile();
    TContentFile(const TContentFile&) = delete;
    TContentFile& operator=(const TContentFile&) = delete;

    // The content file of the container written out (name ending in its extension, so that the
    // framework knows the kind); nullptr when the container has no such file or it cannot be
    // written out in full, with the reason in *error.
    static std::unique_ptr<TContentFile> Unpack(const std::string& contentPath, QString* error = nullptr);
    QString NativePath() const;

private:
    explicit TContentFile(std::unique_ptr<QTemporaryFile> file);
    std::unique_ptr<QTemporaryFile> file_;
};

}  // namespace eb
