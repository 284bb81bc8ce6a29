/*
 * Maps a lock name to a lock file and holds it through QLockFile. The path is fixed at
 * construction, TryAcquire takes the lock without waiting, and destruction releases it.
 */
#include "platform/instance_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include "platform/runtime_folder.h"

namespace eb {

namespace {

QString RuntimeFolder() { return PrivateRuntimeFolder(); }

}  // namespace

QString SingleInstanceLock::FileNameFor(const QString& name, const QString& folder) {
  // The first 40 hex digits, 160 bits of the hash, give every title a name of equal length.
  const QByteArray digest =
      QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(40);
  const QString dir = folder.isEmpty() ? RuntimeFolder() : folder;
  // With no folder the empty name is passed on, and TryAcquire then returns false.
  if (dir.isEmpty()) return {};
  return QDir(dir).filePath(QStringLiteral("quillstone-") + QString::fromLatin1(digest) +
                            QStringLiteral(".lock"));
}

SingleInstanceLock::SingleInstanceLock(const QString& name, const QString& folder)
    : file_(FileNameFor(name, folder)) {}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

bool SingleInstanceLock::TryAcquire() {
  if (IsHeld()) return true;
  if (file_.isEmpty()) return false;
  QDir().mkpath(QFileInfo(file_).absolutePath());
  // Kept local until locked, so a failed try leaves lock_ unchanged.
  auto lock = std::make_unique<QLockFile>(file_);
  // A running holder keeps the lock however long it runs; only a dead one leaves it stale.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return false;
  lock_ = std::move(lock);
  return true;
}

bool SingleInstanceLock::IsHeld() const { return lock_ && lock_->isLocked(); }

void SingleInstanceLock::Release() {
  if (lock_) lock_->unlock();
  lock_.reset();
}

QString SingleInstanceLock::FileName() const { return file_; }

}  // namespace eb
