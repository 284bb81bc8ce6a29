/*
 * Stores a book's settings as named values through QSettings, in a file named after the cleaned
 * title. Reads give nothing when a value is absent or of the wrong kind, so callers can tell that
 * from a real zero. Each change ends in Commit, which syncs at once or, inside a batch, leaves it
 * to the outermost EndBatch. SetSettingsLocation has to come before a store is constructed to
 * affect it.
 */
#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace eb {

namespace {

// INI values come back as strings; a native store may give numbers. Either way an integer is
// accepted only when the whole text is one.
std::optional<qint32> ToInt(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: {
      bool ok = false;
      const qlonglong n = v.toLongLong(&ok);
      // The range spans signed and unsigned 32-bit values, and the upper half wraps: 4294967295
      // becomes -1, while 4294967296 is refused.
      if (!ok || n < INT32_MIN || n > UINT32_MAX) return std::nullopt;
      return static_cast<qint32>(static_cast<quint32>(n & 0xFFFFFFFF));
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      bool ok = false;
      const qlonglong n = v.toString().trimmed().toLongLong(&ok);
      if (!ok || n < INT32_MIN || n > UINT32_MAX) return std::nullopt;
      return static_cast<qint32>(static_cast<quint32>(n & 0xFFFFFFFF));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

QString QtSettingsStore::ApplicationNameFor(const QString& bookTitle) {
  QString name = bookTitle;
  for (QChar& c : name) {
    // The title must stay a single file name, so "a/b" becomes "a_b".
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'_';
  }
  // Only leading dots are replaced: "..x" becomes "__x", and "a.b" is kept.
  for (qsizetype i = 0; i < name.size() && name[i] == u'.'; ++i) name[i] = u'_';
  if (name.isEmpty()) name = QStringLiteral("_");
  return name;
}

namespace {

QString& SettingsFolder() {
  static QString folder;
  return folder;
}

}  // namespace

QtSettingsStore::QtSettingsStore(const QString& bookTitle) {
  // Where QSettings keeps the file, worked out before QSettings reads it.
  QString folder = SettingsFolder();
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  fileName_ = QDir(folder).filePath(QStringLiteral("Quillstone/%1.conf").arg(ApplicationNameFor(bookTitle)));
  const QFileInfo info(fileName_);
  // With something other than a file at that path, settings_ stays null: reads then return nothing
  // and writes return false.
  if (info.exists() && !info.isFile()) return;
  settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quillstone"),
                                          ApplicationNameFor(bookTitle));
  // Otherwise a missing key would be looked up in the organization-wide and system-wide settings
  // too.
  settings_->setFallbacksEnabled(false);
  fileName_ = settings_->fileName();
}

QtSettingsStore::~QtSettingsStore() = default;

QString QtSettingsStore::FileName() const { return fileName_; }

std::optional<bool> QtSettingsStore::ReadBool(const QString& name) const {
  if (!settings_) return std::nullopt;
  const auto n = ToInt(settings_->value(name));
  if (!n) return std::nullopt;
  return *n != 0;
}

std::optional<qint32> QtSettingsStore::ReadInt(const QString& name) const {
  if (!settings_) return std::nullopt;
  return ToInt(settings_->value(name));
}

std::optional<QString> QtSettingsStore::ReadString(const QString& name) const {
  if (!settings_) return std::nullopt;
  const QVariant v = settings_->value(name);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  // A list (an INI value holding commas) is not a string we wrote.
  if (v.typeId() == QMetaType::QStringList) return std::nullopt;
  if (!v.canConvert<QString>()) return std::nullopt;
  return v.toString();
}

// Callers check settings_ first. Inside a batch true means only that the change is noted; a failed
// sync shows in EndBatch's result.
bool QtSettingsStore::Commit() {
  if (batch_ > 0) {
    pending_ = true;
    return true;
  }
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

void QtSettingsStore::BeginBatch() { ++batch_; }

bool QtSettingsStore::EndBatch() {
  // Batches nest: after two BeginBatch calls the first EndBatch goes from 2 to 1 and returns, the
  // second reaches 0 and syncs once. An EndBatch without a batch does nothing.
  if (batch_ == 0 || --batch_ > 0) return true;
  if (!pending_ || !settings_) return true;
  pending_ = false;
  return Commit();
}

bool QtSettingsStore::WriteBool(const QString& name, bool value) {
  if (!settings_) return false;
  // Stored as a number because ReadBool goes through ToInt, which rejects the text "true".
  settings_->setValue(name, value ? 1 : 0);
  return Commit();
}

bool QtSettingsStore::WriteInt(const QString& name, qint32 value) {
  if (!settings_) return false;
  settings_->setValue(name, value);
  return Commit();
}

bool QtSettingsStore::WriteString(const QString& name, const QString& value) {
  if (!settings_) return false;
  settings_->setValue(name, value);
  return Commit();
}

bool QtSettingsStore::Remove(const QString& name) {
  if (!settings_) return false;
  settings_->remove(name);
  return Commit();
}

void SetSettingsLocation(const QString& folder) {
  // The constructor's own path check reads this copy, so it must match what QSettings is given.
  SettingsFolder() = folder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

}  // namespace eb
