#pragma once
// One copy per book: a named lock (the book title, or "Тезаурус" for the thesaurus window) held
// for the life of the process. A second process cannot take it while the first runs; a lock left
// by a process that died is taken over.
#include <QString>
#include <memory>

class QLockFile;

namespace eb {

class SingleInstanceLock {
public:
  // `folder` empty: the per-user runtime folder.
  explicit SingleInstanceLock(const QString& name, const QString& folder = {});
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when this object holds the lock afterwards; false when another holder has it (or the
  // lock file cannot be made).
  bool TryAcquire();
  bool IsHeld() const;
  void Release();

  QString FileName() const;
  // The lock file's name for a lock name (a digest, so any title makes a valid file name).
  static QString FileNameFor(const QString& name, const QString& folder = {});

private:
  QString file_;
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace eb
