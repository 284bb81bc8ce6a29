#pragma once
// A sound player that only remembers what it was asked to play, for tests.
#include "platform/sound.h"

#include <QStringList>

namespace eb {

class FakeSoundPlayer final : public SoundPlayer {
public:
  void PlayAsync(const QString& file) override { async_.append(file); }
  void PlaySync(const QString& file) override { sync_.append(file); }

  const QStringList& AsyncPlayed() const { return async_; }
  const QStringList& SyncPlayed() const { return sync_; }
  int Count() const { return static_cast<int>(async_.size() + sync_.size()); }
  void Clear() { async_.clear(); sync_.clear(); }

private:
  QStringList async_;
  QStringList sync_;
};

}  // namespace eb
