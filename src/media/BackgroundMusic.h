#pragma once
// The background music: a cyclic list of songs behind the book. It resumes at the song and
// position where the previous run (or the last interruption) left it, fades in when it starts
// and out when the reader turns it off or the book closes.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/MPlayer.h"
#include "media/VolumeFade.h"
#include "owners/Owners.h"

namespace eb {

class SettingsStore;

struct RMusicHost {
    SettingsStore* settings = nullptr;  // "BGSoundSong", "BGSoundPos"
    std::function<void(bool)> setBackgroundSound;  // the "BGSound" setting in memory
};

class TBackgroundMusic final : public QObject, public IBackgroundMusic {
    Q_OBJECT
public:
    // songs: book paths as the song list reader resolved them.
    TBackgroundMusic(std::unique_ptr<MediaDevice> device, std::vector<std::string> songs, RMusicHost host,
                     QObject* parent = nullptr);
    ~TBackgroundMusic() override;

    void StartBackgroundMusic() override;
    void StopBackgroundMusic(bool fade) override;
    // The player's notification: the next song after a successful end.
    void NextBackgroundSong();

    int SongIndex() const { return index_; }
    TMPlayer& Player() { return player_; }
    TVolumeFade& Fade() { return fade_; }
    // How long a stop waits for the fade out (10 s).
    static constexpr int kFadeWaitMs = 10000;

private:
    void Failed();

    TMPlayer player_;
    TVolumeFade fade_;
    std::vector<std::string> songs_;
    RMusicHost host_;
    int index_ = 0;
    qint32 position_ = 0;
};

}  // namespace eb
