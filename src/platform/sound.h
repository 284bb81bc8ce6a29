#pragma once
// Short sounds of skin elements. PlayAsync returns at once and replaces a sound still playing;
// PlaySync waits (with a bound) until the sound has ended. A missing or unreadable file, or a
// machine without audio output, plays nothing and reports nothing.
#include <QString>
#include <memory>
#include <string>
#include <string_view>

namespace eb {

class SoundPlayer {
public:
  virtual ~SoundPlayer() = default;
  virtual void PlayAsync(const QString& file) = 0;
  virtual void PlaySync(const QString& file) = 0;
};

// How the last sound went out.
enum class SoundRoute { kNone, kAudioOutput, kMediaFramework };

// The waves we decode ourselves (see wav.h) go to Qt's low-level audio output, which leaves the
// media framework (QMediaPlayer and its GStreamer backend, megabytes of libraries) unloaded until
// a clip or a song needs it. Other files, and every sound while the audio output cannot be
// opened, go through the media framework.
class QtSoundPlayer final : public SoundPlayer {
public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;
  void PlayAsync(const QString& file) override;
  void PlaySync(const QString& file) override;

  bool IsPlaying() const;
  // Whether the last sound started played through to its end.
  bool LastReachedEnd() const;
  // Upper bound of PlaySync, milliseconds (default 10000).
  void SetSyncLimit(int ms);
  SoundRoute LastRoute() const;

  struct Impl;

private:
  std::unique_ptr<Impl> d_;
};

// The button sound rule: a "wav" value sounds unless it is empty or "no", and only while the
// "Wav" setting is on.
bool ButtonSoundWanted(std::string_view wavValue, bool wavSetting);

enum class SoundWait { kNo, kYes };

// Plays the program folder (Windows form, Windows-1251, ending with "\") followed by the value,
// mapped to a native file the way book paths are; nothing when the rule says no or the file is
// not there. kYes is the variant used at exit.
void PlayButtonSound(SoundPlayer& player, const std::string& programFolder,
                     std::string_view wavValue, bool wavSetting, SoundWait wait = SoundWait::kNo);

}  // namespace eb
