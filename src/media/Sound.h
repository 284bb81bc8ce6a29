#pragma once
// TSound: the book's media player. It plays sounds and clips on request (commands, ".wav" links,
// dropped files), shows video in the clip areas of the current screen, and decides what follows
// the end of a play: nothing, the player again, closing the device, or the background music
// coming back after a sound that interrupted it.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "describe/records.h"
#include "media/MPlayer.h"
#include "owners/Owners.h"

namespace eb {

class ICodecInstaller;

// A clip area: a plain coloured window the video is drawn in.
class TColorWinControl final : public QWidget {
    Q_OBJECT
public:
    TColorWinControl(QWidget* parent, const QColor& color);
    std::function<void()> OnPointerMove;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
};

// What the player needs of the window it lives in.
struct RSoundHost {
    QWidget* window = nullptr;               // parent of the clip areas
    std::function<int()> currentScreen;      // 0-based
    std::function<bool()> backgroundSound;   // the "BGSound" setting in memory
    std::function<void(bool)> setBackgroundSound;
    std::function<void()> pointerLeft;       // pointer over a clip area: the skin loses it
    ICodecInstaller* codecs = nullptr;
};

class TSound final : public TMPlayer, public IClipPlayer {
    Q_OBJECT
public:
    enum class TAfterEnd { None, ReturnToPlayer, CloseDevice, ResumeMusic };

    // One clip area per record (the help and thesaurus windows pass one empty record).
    TSound(std::unique_ptr<MediaDevice> device, RSoundHost host, const std::vector<RClip>& clips,
           QObject* parent = nullptr);
    ~TSound() override;

    // IClipPlayer
    void PlayMedia(const std::string& file, const std::string& page, TPlayKind kind) override;
    void Stop() override;
    void Pause() override;
    void SetNotify(bool on) override;
    void StepForward() override;
    void StepBack() override;
    void CloseDevice() override;
    void ShowScreenClips() override;

    // The device notification.
    void HandleMediaEnd();

    TAfterEnd AfterEnd() const { return afterEnd_; }
    const std::vector<QPointer<TColorWinControl>>& ClipWindows() const { return windows_; }
    // The clip the player plays again ("play"), and the place it was left at.
    const std::string& PlayerItem() const { return item_; }

private:
    void PlayPlayerItem();
    void OpenClip(const std::string& page);
    void TickMusicBox(bool on);

    RSoundHost host_;
    std::vector<QPointer<TColorWinControl>> windows_;
    std::vector<int> screens_;
    std::vector<int> panes_;
    int previousScreen_ = -1;
    TAfterEnd afterEnd_ = TAfterEnd::None;
    std::string item_;
    qint64 itemPosition_ = 0;
};

}  // namespace eb
