// The Qt sound player as the program holds it: a stand-in that loads the multimedia module with
// the first sound and hands the sounds to the player the module makes; without the module
// sounds play nothing, as a file that cannot be played does.
#include "platform/sound.h"

#include "platform/multimedia_module.h"
#include "store/bookpath.h"
#include "platform/nested_loop.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace eb {

struct QtSoundPlayer::Impl {
  std::unique_ptr<ModuleSoundPlayer> backend;
  bool tried = false;
  int syncLimitMs = 10000;

  // The backend for a sound of this file; none when there is nothing to play.
  ModuleSoundPlayer* For(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable() || !QCoreApplication::instance()) return nullptr;
    if (!backend && !tried) {
      tried = true;
      if (const MultimediaModuleApi* api = MultimediaModule()) {
        backend.reset(api->makeSound());
        backend->SetSyncLimit(syncLimitMs);
      }
    }
    return backend.get();
  }
};

QtSoundPlayer::QtSoundPlayer() : d_(std::make_unique<Impl>()) {}

QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::SetSyncLimit(int ms) {
  d_->syncLimitMs = ms;
  if (d_->backend) d_->backend->SetSyncLimit(ms);
}

SoundRoute QtSoundPlayer::LastRoute() const { return d_->backend ? d_->backend->LastRoute() : SoundRoute::kNone; }

bool QtSoundPlayer::LastReachedEnd() const { return d_->backend && d_->backend->LastReachedEnd(); }

bool QtSoundPlayer::IsPlaying() const { return d_->backend && d_->backend->IsPlaying(); }

void QtSoundPlayer::PlayAsync(const QString& file) {
  if (ModuleSoundPlayer* b = d_->For(file)) b->PlayAsync(file);
}

void QtSoundPlayer::PlaySync(const QString& file) {
  // The module waits in an event loop of its own until the sound ends.
  if (ModuleSoundPlayer* b = d_->For(file)) RunNestedLoop([&] { b->PlaySync(file); });
}

bool ButtonSoundWanted(std::string_view wavValue, bool wavSetting) {
  // The comparison is exact: "no" is silent, but "No" would be taken as a file name.
  return wavSetting && !wavValue.empty() && wavValue != "no";
}

void PlayButtonSound(SoundPlayer& player, const std::string& programFolder,
                     std::string_view wavValue, bool wavSetting, SoundWait wait) {
  if (!ButtonSoundWanted(wavValue, wavSetting)) return;
  const std::string bookPath = programFolder + std::string(wavValue);
  const auto native = bookpath::ToNative(bookPath);
  if (!native) return;
  const QString file = QString::fromStdString(native->string());
  if (!QFileInfo(file).isFile()) return;
  if (wait == SoundWait::kYes) {
    player.PlaySync(file);
  } else {
    player.PlayAsync(file);
  }
}

}  // namespace eb
