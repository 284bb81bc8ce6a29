#pragma once
// What the display server lets a window do. On X11 a program may read the screen behind its
// windows and place them anywhere; a Wayland compositor keeps both to itself: windows are placed
// by the compositor (transient children over their parent, popups at a spot relative to it) and
// only what the program drew itself can be read back.
class QPainter;
class QWidget;
class QWindow;

namespace eb {

// The session is a Wayland compositor (Qt's "wayland" platforms).
bool OnWayland();
// QScreen::grabWindow gives the pixels the reader sees (X11; the offscreen platform of the tests).
bool ScreenReadable();
// Makes window's native window a transient child of parent's top-level window, so that the
// compositor keeps it over that window (and places a popup relative to it). Wayland only.
void SetTransientParent(QWidget* window, QWidget* parent);
// Asks for window to become the active one: on X11 raise and activate, on Wayland through
// xdg-activation (QWindow::requestActivate), which the compositor may refuse; a refusal is
// written to the "eb.window" debug output once the compositor has answered.
void BringForward(QWidget* window);

// A Wayland compositor shows a window's whole picture whatever its mask (the mask shapes the
// pointer's reach only). Made on the painter of a paint event after the painter, it clears, as
// the paint ends, what lies outside the window's mask to see-through pixels. Elsewhere it does
// nothing.
class TKeepToShape {
public:
    TKeepToShape(QPainter& painter, const QWidget& window);
    ~TKeepToShape();
    TKeepToShape(const TKeepToShape&) = delete;
    TKeepToShape& operator=(const TKeepToShape&) = delete;

private:
    QPainter& painter_;
    const QWidget& window_;
    bool active_;
};

}  // namespace eb
