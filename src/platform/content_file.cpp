#include "platform/content_file.h"

#include <QDir>
#include <QTemporaryFile>

#include "platform/runtime_folder.h"
#include "store/container.h"
#include "store/stream.h"

namespace eb {

TContentFile::TContentFile(std::unique_ptr<QTemporaryFile> file) : file_(std::move(file)) {}

TContentFile::~TContentFile() = default;  // QTemporaryFile removes its file

QString TContentFile::NativePath() const { return file_->fileName(); }

std::unique_ptr<TContentFile> TContentFile::Unpack(const std::string& contentPath, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return nullptr;
    };
    if (FindContainerEntry(contentPath) < 0) return fail(QStringLiteral("not in the container"));
    QString why;
    const QString folder = PrivateTempFolder(&why);
    if (folder.isEmpty()) return fail(why);
    // The extension only: the rest of a book's name has no place in a file name of ours.
    std::string ext;
    const auto dot = contentPath.find_last_of('.');
    if (dot != std::string::npos && contentPath.find_first_of("\\/", dot) == std::string::npos)
        for (char c : contentPath.substr(dot + 1, 8))
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ext += c;
    // QTemporaryFile makes a name nobody can guess and creates it exclusively, readable by us alone.
    auto file = std::make_unique<QTemporaryFile>(
        QDir(folder).filePath(QStringLiteral("media-XXXXXX") + (ext.empty() ? QString() : "." + QString::fromLatin1(ext.c_str()))));
    if (!file->open()) return fail(file->errorString());
    bool written = true;
    try {
        written = StreamContent(contentPath, [&](std::string_view chunk) {
            return file->write(chunk.data(), static_cast<qint64>(chunk.size())) == static_cast<qint64>(chunk.size());
        });
    } catch (const EContentError& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    if (!written || !file->flush()) return fail(file->errorString());
    file->close();
    return std::unique_ptr<TContentFile>(new TContentFile(std::move(file)));
}

}  // namespace eb
