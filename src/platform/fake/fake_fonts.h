#pragma once
// A font service that records what it was asked to do, for tests; installs can be made to
// report a full disk after a number of files.
#include "platform/fonts.h"

namespace eb {

class FakeFontService final : public FontService {
public:
  bool AddFontForRun(const QString& file) override { forRun_.append(file); return true; }
  bool RemoveFontForRun(const QString& file) override { return forRun_.removeOne(file); }
  void RemoveAllFontsForRun() override { forRun_.clear(); }
  FontInstall InstallFont(const QString& file) override {
    if (diskFullAfter_ >= 0 && installed_.size() >= diskFullAfter_) return FontInstall::kDiskFull;
    installed_.append(file);
    return FontInstall::kInstalled;
  }
  QString UserFontFolder() const override { return folder_; }

  void SetUserFontFolder(const QString& folder) { folder_ = folder; }
  void SetDiskFullAfter(int files) { diskFullAfter_ = files; }
  const QStringList& ForRun() const { return forRun_; }
  const QStringList& Installed() const { return installed_; }

private:
  QStringList forRun_;
  QStringList installed_;
  QString folder_;
  qsizetype diskFullAfter_ = -1;
};

}  // namespace eb
