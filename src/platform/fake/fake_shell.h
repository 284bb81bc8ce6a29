/*
 * Records each request in a list for its kind and answers with one shared success flag. Nothing is
 * opened or started. Requests are recorded before the answer is given, so those told to fail
 * appear in the lists too.
 */
#pragma once
// A system shell that records what it was asked to open or start, for tests.
#include "platform/system_shell.h"

#include <vector>

namespace eb {

class FakeSystemShell final : public SystemShell {
public:
  struct Started {
    QString program;      // empty for StartSelf
    QStringList arguments;
    QString workingFolder;
    bool self = false;
  };

  bool OpenUrl(const QUrl& url) override { urls_.push_back(url); return succeed_; }
  bool OpenFile(const QString& nativePath) override { files_.append(nativePath); return succeed_; }
  bool StartProgram(const QString& program, const QStringList& arguments,
                    const QString& workingFolder = {}) override {
    started_.push_back({program, arguments, workingFolder, false});
    return succeed_;
  }
  bool StartSelf(const QStringList& arguments) override {
    // The program stays empty and the self flag is set, so this entry can be told apart from
    // StartProgram in the shared list.
    started_.push_back({{}, arguments, {}, true});
    return succeed_;
  }
  bool SetCurrentFolder(const QString& nativeFolder) override {
    // Only noted; the process keeps its real current folder.
    folders_.append(nativeFolder);
    return succeed_;
  }

  // Applies to later requests of all kinds until changed again.
  void SetSucceed(bool succeed) { succeed_ = succeed; }
  const std::vector<QUrl>& OpenedUrls() const { return urls_; }
  const QStringList& OpenedFiles() const { return files_; }
  const std::vector<Started>& StartedPrograms() const { return started_; }
  const QStringList& CurrentFolders() const { return folders_; }

private:
  bool succeed_ = true;
  std::vector<QUrl> urls_;
  QStringList files_;
  std::vector<Started> started_;
  QStringList folders_;
};

}  // namespace eb
