#pragma once
// TMyAviPlayer: the looping video in a fixed rectangle of the main window's first screen. A click
// freezes it on the current frame, which then becomes part of the window's picture (so it moves
// the window like the background does); another click lets it run on from there. It runs, takes
// clicks and shows only on its own screen: on any other it is frozen and hidden, its frame
// included.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "media/MPlayer.h"
#include "owners/Owners.h"

namespace eb {

struct RClip3DHost {
    QWidget* window = nullptr;                 // host and display
    std::function<QImage*()> background;       // the window's background picture
    std::function<int()> currentScreen;        // 0-based; the clip lives on the first screen
    // Shows a changed part of the background picture (the window paints from its own copy).
    std::function<void(const QRect&)> repaint;
};

class TMyAviPlayer final : public QObject, public IClip3D {
    Q_OBJECT
public:
    TMyAviPlayer(std::unique_ptr<MediaDevice> device, RClip3DHost host, QObject* parent = nullptr);
    ~TMyAviPlayer() override;

    // Nothing without a window or with a blank file name. file: a book path.
    void SetUpClip(const QRect& rect, const std::string& file);

    // IClip3D
    void SetClipActive(bool on) override;
    bool IsClipActive() const override { return active_; }
    bool IsClipStill() override;
    void FreezeClip() override;
    void ResumeClipUnlessUserFrozen() override;
    bool ClipClick(int x, int y) override;
    void PaintClipSnapshot(QImage& background) override;
    bool ClipContains(int x, int y) const override;
    void ReleaseClip() override;

    void UnfreezeClip();
    bool IsFrozen() const { return frozen_; }
    // A "3d" that came while the window was hidden, to be played when it shows.
    bool PlaysWhenShown() const { return playWhenShown_; }
    bool FrozenByUser() const { return frozenByUser_; }
    const QImage& Snapshot() const { return snapshot_; }
    const QImage& SavedBackground() const { return savedBackground_; }
    TMPlayer* Player() { return player_.get(); }
    QWidget* VideoArea() const { return video_; }
    QRect Rect() const { return rect_; }

protected:
    // Presses on the video surface belong to the window: the video may draw through a native
    // surface of its own, which would keep them from the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnItsScreen() const;
    void KeepClipLooping();
    void PlayFromHere();
    void PauseUntilStill();
    void PutIntoBackground(const QImage& picture, bool repaint);
    QImage CurrentFrame() const;

    RClip3DHost host_;
    std::unique_ptr<MediaDevice> pending_;  // the device until the first set-up
    std::unique_ptr<TMPlayer> player_;
    QPointer<QWidget> video_;
    QRect rect_;
    QImage savedBackground_, playBackground_, snapshot_;
    bool active_ = false, frozen_ = false, frozenByUser_ = false, playWhenShown_ = false;
};

}  // namespace eb
