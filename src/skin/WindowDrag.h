#pragma once
// Moving a skinned window by its picture: the window manager's move where there is one,
// otherwise (a bare X server, offscreen) the window follows the pointer itself.
#include <QPoint>
#include <QWidget>
#include <QWindow>

namespace eb {

class TWindowDrag {
public:
    void Start(QWidget& window, const QPoint& global) {
        // A press held by a hit control would keep the moves from the window manager.
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
        if (QWindow* w = window.windowHandle(); w && w->startSystemMove()) return;
        active_ = true;
        offset_ = global - window.frameGeometry().topLeft();
    }
    // Whether the move was ours (the window followed the pointer).
    bool Follow(QWidget& window, const QPoint& global) const {
        if (active_) window.move(global - offset_);
        return active_;
    }
    // Whether a move of ours ended.
    bool End() {
        const bool was = active_;
        active_ = false;
        return was;
    }
    bool Active() const { return active_; }

private:
    bool active_ = false;
    QPoint offset_;
};

}  // namespace eb
