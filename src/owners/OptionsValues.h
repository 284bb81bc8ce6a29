#pragma once
// The user settings the options dialog loads at start-up and the other parts read: one value per
// boolean setting, the playlist names, the slide time and order, the interface variant.
#include <QString>

namespace eb {

struct ROptionsValues {
    bool clip = true, wav = true, animation = true, hint = true;
    bool bgSound = true;
    // The music player's values are read only when the book describes playlists, which no
    // description does: they stay off and empty, so start-up takes the background-music branch.
    bool autoStartPlayer = false, playingCyclic = false;
    QString playList[3];
    bool runSlideShow = false;
    int slideShowTime = 5;   // seconds, 1 to 10
    int imageSequence = 0;   // 0 forward, 1 backward
    int sizeInterface = 0;   // 0 automatic, 1 800x600, 2 1024x768, 3 custom
};

}  // namespace eb
