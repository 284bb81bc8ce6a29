#pragma once
// Hit area of one skin control: no painting of its own but the focus mark, carries the control's
// hint and hands its pointer events to the window that owns it, in that window's coordinates.
// Reached by the keyboard, Enter or Space press it as a click at its centre does; a screen
// reader sees it as the push button, toggle or radio button it shows.
#include <QAccessible>
#include <QPoint>
#include <QWidget>
#include <functional>

namespace eb {

// The skinned window's pointer handling, which every hit control of that window feeds.
class IHitHandler {
public:
    virtual ~IHitHandler() = default;
    virtual void HandlePointerMove(const QPoint& p, const QPoint& global) = 0;
    virtual void HandlePointerPress(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& p,
                                    const QPoint& global) = 0;
    virtual void HandlePointerRelease(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& p) = 0;
};

class THitControl : public QWidget {
    Q_OBJECT
public:
    // What the control is to the keyboard and to assistive technology.
    enum class TKind { Button, Toggle, Radio, Link };

    THitControl(QWidget* parent, IHitHandler* handler);

    // Kind, the name a screen reader says (caption, or hint without one) and, for switches, where
    // the on state is read. A control with a group number moves among the same group's controls
    // with the arrow keys.
    // A switch whose caption says its state ("on"/"off") may be named by its on caption while on.
    void Describe(TKind kind, const QString& name, std::function<bool()> checked = {}, int group = -1,
                  const QString& onName = QString());
    TKind Kind() const { return kind_; }
    bool Checkable() const { return kind_ == TKind::Toggle || kind_ == TKind::Radio; }
    bool Checked() const { return checked_ && checked_(); }
    int Group() const { return group_; }
    // The click a key gives: a press and a release at the control's centre.
    void Press();
    // The control that Press is pressing now (none outside Press): a menu it opens is placed at
    // it rather than at the pointer, and takes the keyboard's mark on its first item.
    static THitControl* KeyPressed();
    // Tells assistive technology of a change of the on state since it was last told.
    void NotifyState();
    static void NotifySiblingStates(QWidget* owner);
    // Where Enter has a meaning of its own in the window (it closes the box), only Space presses.
    void SetEnterPresses(bool on) { enterPresses_ = on; }

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The next control of the group in the direction of the arrow, among visible siblings.
    THitControl* GroupNeighbour(int step) const;

    IHitHandler* handler_;
    TKind kind_ = TKind::Button;
    std::function<bool()> checked_;
    int group_ = -1;
    bool toldChecked_ = false;
    bool enterPresses_ = true;
    QString offName_, onName_;
};

// Makes the accessible interfaces of the hit controls known to Qt (once; harmless again).
void InstallSkinAccessibility();

}  // namespace eb
