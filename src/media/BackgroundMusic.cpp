/*
 * Plays a list of songs in a circle and remembers the song and position in the settings between
 * runs. StartBackgroundMusic reads that place, opens the song and fades it in; each successful end
 * then leads to NextBackgroundSong through the player's notification. StopBackgroundMusic stores
 * the place before it closes the player. The fade changes the device volume, so the paths that cut
 * a fade short put the saved volume back.
 */
#include "media/BackgroundMusic.h"

#include "platform/settings.h"

namespace eb {

namespace {
const QString kSongValue = QStringLiteral("BGSoundSong");
const QString kPositionValue = QStringLiteral("BGSoundPos");
}  // namespace

TBackgroundMusic::TBackgroundMusic(std::unique_ptr<MediaDevice> device, std::vector<std::string> songs,
                                   RMusicHost host, QObject* parent)
    : QObject(parent), player_(std::move(device)), fade_(this), songs_(std::move(songs)), host_(std::move(host)) {
    player_.OnNotify = [this](TMPlayer&) { NextBackgroundSong(); };
    Owners().backgroundMusic = this;
}

TBackgroundMusic::~TBackgroundMusic() {
    if (Owners().backgroundMusic == this) Owners().backgroundMusic = nullptr;
    // player_ is declared first and therefore destroyed last, when songs_ is already gone; a late
    // notification must not reach this object.
    player_.OnNotify = nullptr;
    fade_.Cancel();
}

void TBackgroundMusic::Failed() {
    // The saved level is read before Cancel, while the fade still counts as running.
    if (fade_.Running()) {
        player_.Device().SetVolume(TVolumeFade::ToDeviceVolume(fade_.Saved().left));
        fade_.Cancel();
    }
    if (host_.setBackgroundSound) host_.setBackgroundSound(false);
}

void TBackgroundMusic::StartBackgroundMusic() {
    if (SettingsStore* s = host_.settings) {
        // A missing value ends the reading; what is in memory stays.
        if (auto song = s->ReadInt(kSongValue)) {
            index_ = *song;
            if (auto pos = s->ReadInt(kPositionValue)) position_ = *pos;
        }
    }
    // A shorter song list can make the stored index invalid: index 7 with 5 songs falls back to
    // song 0 at position 0.
    if (index_ < 0 || static_cast<std::size_t>(index_) >= songs_.size()) {
        index_ = 0;
        position_ = 0;
    }
    if (songs_.empty()) {
        Failed();
        return;
    }
    try {
        player_.FileName = songs_[static_cast<std::size_t>(index_)];
        player_.Open();
        player_.Seek(position_ < 0 ? 0 : position_);
        // The fade in begins before Play, so the song does not start at full volume.
        fade_.Start(player_.Device(), true);
        player_.Play();
    } catch (...) {
        Failed();
    }
}

void TBackgroundMusic::NextBackgroundSong() {
    if (player_.NotifyValue() != TMediaNotify::kSuccessful || songs_.empty()) return;
    // With three songs the index runs 0, 1, 2 and back to 0; a single song repeats.
    index_ = index_ + 1 >= static_cast<int>(songs_.size()) ? 0 : index_ + 1;
    position_ = 0;
    try {
        player_.FileName = songs_[static_cast<std::size_t>(index_)];
        player_.Open();
        player_.Play();
    } catch (...) {
        Failed();
    }
}

void TBackgroundMusic::StopBackgroundMusic(bool fade) {
    // Only music that plays has a place worth keeping: a stop with nothing open (the player
    // started at start-up, a second stop) must not overwrite the place the last run left.
    if (player_.IsOpen()) {
        position_ = static_cast<qint32>(player_.Position());
        if (SettingsStore* s = host_.settings) {
            s->WriteInt(kSongValue, index_);
            s->WriteInt(kPositionValue, position_);
        }
    }
    if (fade && player_.IsOpen() && fade_.Start(player_.Device(), false)) {
        fade_.WaitFadeOut(kFadeWaitMs);
        const auto saved = fade_.Saved();
        fade_.Cancel();
        // Closing comes before the volume is restored, so the music is not heard again at full
        // level after fading out.
        player_.Close();
        player_.Device().SetVolume(TVolumeFade::ToDeviceVolume(std::max(saved.left, saved.right)));
        return;
    }
    if (fade_.Running()) {
        const auto saved = fade_.Saved();
        fade_.Cancel();
        player_.Device().SetVolume(TVolumeFade::ToDeviceVolume(std::max(saved.left, saved.right)));
    }
    player_.Close();
}

}  // namespace eb
