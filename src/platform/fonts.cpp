#include "platform/fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QStorageInfo>

namespace eb {

QtFontService::QtFontService(const QString& userFontFolder) : folder_(userFontFolder) {
  if (folder_.isEmpty()) {
    folder_ = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                  .filePath(QStringLiteral("fonts"));
  }
}

QtFontService::~QtFontService() = default;

QString QtFontService::UserFontFolder() const { return folder_; }

bool QtFontService::AddFontForRun(const QString& file) {
  const QString path = QFileInfo(file).absoluteFilePath();
  for (const Added& a : added_) {
    if (a.file == path) return true;
  }
  const int id = QFontDatabase::addApplicationFont(path);
  if (id < 0) return false;
  added_.push_back({path, id});
  return true;
}

bool QtFontService::RemoveFontForRun(const QString& file) {
  const QString path = QFileInfo(file).absoluteFilePath();
  for (auto it = added_.begin(); it != added_.end(); ++it) {
    if (it->file == path) {
      const bool removed = QFontDatabase::removeApplicationFont(it->id);
      added_.erase(it);
      return removed;
    }
  }
  return false;
}

void QtFontService::RemoveAllFontsForRun() {
  for (const Added& a : added_) QFontDatabase::removeApplicationFont(a.id);
  added_.clear();
}

QStringList QtFontService::FamiliesOf(const QString& file) const {
  const QString path = QFileInfo(file).absoluteFilePath();
  for (const Added& a : added_) {
    if (a.file == path) return QFontDatabase::applicationFontFamilies(a.id);
  }
  return {};
}

FontInstall QtFontService::InstallFont(const QString& file) {
  const QFileInfo source(file);
  if (!source.isFile()) return FontInstall::kFailed;
  QDir().mkpath(folder_);
  const QString target = QDir(folder_).filePath(source.fileName());
  FontInstall result = FontInstall::kInstalled;
  if (QFileInfo::exists(target)) {
    result = FontInstall::kAlreadyThere;
  } else if (!QFile::copy(source.absoluteFilePath(), target)) {
    // QFile::copy leaves no partial file behind; tell a full disk from other failures by the
    // space left on the target's volume.
    const QStorageInfo volume(folder_);
    if (volume.isValid() && volume.bytesAvailable() < source.size()) return FontInstall::kDiskFull;
    return FontInstall::kFailed;
  }
  // Registered from the fonts folder, so the font stays usable under that name for this run;
  // the file itself is found by the system's font configuration from then on.
  if (!AddFontForRun(target)) return result == FontInstall::kAlreadyThere ? result : FontInstall::kFailed;
  return result;
}

}  // namespace eb
