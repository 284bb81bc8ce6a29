#pragma once
// User settings of one book: organisation "Quillstone", application = the book title. Value names
// are the book shell's own ("SwOne012", "Wav", "FontName", "Favorite3", ...). Booleans are kept as
// 0/1 integers and strings as strings, so a file written by one run reads back with its types.
// A value that is missing or cannot be read as the asked type reports nullopt, and the caller
// applies its own default. Writes report failure with false; nothing is thrown.
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class QSettings;

namespace eb {

class SettingsStore {
public:
  virtual ~SettingsStore() = default;

  virtual std::optional<bool> ReadBool(const QString& name) const = 0;
  virtual std::optional<qint32> ReadInt(const QString& name) const = 0;
  virtual std::optional<QString> ReadString(const QString& name) const = 0;

  // Each write reaches the backing store before returning; false when it could not.
  virtual bool WriteBool(const QString& name, bool value) = 0;
  virtual bool WriteInt(const QString& name, qint32 value) = 0;
  virtual bool WriteString(const QString& name, const QString& value) = 0;
  virtual bool Remove(const QString& name) = 0;

  // Writes between these two reach the backing store once, at the end (a close writes many
  // values; rewriting the file for each would cost its size every time). Nested batches end with
  // the outermost. EndBatch reports whether the store took them.
  virtual void BeginBatch() {}
  virtual bool EndBatch() { return true; }
};

// A batch for one scope; no store: nothing.
class TSettingsBatch {
public:
  explicit TSettingsBatch(SettingsStore* store) : store_(store) {
    if (store_) store_->BeginBatch();
  }
  ~TSettingsBatch() {
    if (store_) store_->EndBatch();
  }
  TSettingsBatch(const TSettingsBatch&) = delete;
  TSettingsBatch& operator=(const TSettingsBatch&) = delete;

private:
  SettingsStore* store_;
};

// QSettings in its native format (an INI file under the user's config folder on Linux).
class QtSettingsStore final : public SettingsStore {
public:
  explicit QtSettingsStore(const QString& bookTitle);
  ~QtSettingsStore() override;

  std::optional<bool> ReadBool(const QString& name) const override;
  std::optional<qint32> ReadInt(const QString& name) const override;
  std::optional<QString> ReadString(const QString& name) const override;
  bool WriteBool(const QString& name, bool value) override;
  bool WriteInt(const QString& name, qint32 value) override;
  bool WriteString(const QString& name, const QString& value) override;
  bool Remove(const QString& name) override;
  void BeginBatch() override;
  bool EndBatch() override;

  // The file behind the store (for diagnostics and tests).
  QString FileName() const;

  // The application name used for a title: characters that would leave the settings folder
  // ('/', '\\', leading dots, control characters) are replaced by '_'.
  static QString ApplicationNameFor(const QString& bookTitle);

private:
  bool Commit();
  // None when the settings file is not a regular file (a FIFO would block every read): the
  // book then runs on its defaults and writes nothing.
  std::unique_ptr<QSettings> settings_;
  QString fileName_;
  int batch_ = 0;
  bool pending_ = false;
};

// Moves every user-scope settings file below `folder` (tests, portable runs). Call before any
// QtSettingsStore is made.
void SetSettingsLocation(const QString& folder);

}  // namespace eb
