#pragma once
// Fonts that books ship: added for this run only, or installed into the user's font folder and
// made available at once.
#include <QString>
#include <QStringList>
#include <vector>

namespace eb {

enum class FontInstall {
  kInstalled,       // copied and registered
  kAlreadyThere,    // a file of that name was there; kept and registered
  kDiskFull,        // the copy failed for lack of space: the caller stops installing
  kFailed,          // could not be copied (and nothing of that name is there)
};

class FontService {
public:
  virtual ~FontService() = default;
  // Registers a font file for this run; false when it is not a usable font.
  virtual bool AddFontForRun(const QString& file) = 0;
  virtual bool RemoveFontForRun(const QString& file) = 0;
  virtual void RemoveAllFontsForRun() = 0;
  // Copies the file into the user's font folder under its own name, leaving a file of that name
  // in place, and registers the copy in the folder.
  virtual FontInstall InstallFont(const QString& file) = 0;
  virtual QString UserFontFolder() const = 0;
};

class QtFontService final : public FontService {
public:
  // `userFontFolder` empty: the user's data folder + "fonts".
  explicit QtFontService(const QString& userFontFolder = {});
  ~QtFontService() override;

  bool AddFontForRun(const QString& file) override;
  bool RemoveFontForRun(const QString& file) override;
  void RemoveAllFontsForRun() override;
  FontInstall InstallFont(const QString& file) override;
  QString UserFontFolder() const override;

  // Families a registered file brought (empty when not registered).
  QStringList FamiliesOf(const QString& file) const;

private:
  struct Added { QString file; int id; };
  std::vector<Added> added_;
  QString folder_;
};

}  // namespace eb
