#pragma once
// Hit area of one skin control: no painting of its own, carries the control's hint and hands its
// pointer events to the window that owns it, in that window's coordinates.
#include <QPoint>
#include <QWidget>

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
    THitControl(QWidget* parent, IHitHandler* handler);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    IHitHandler* handler_;
};

}  // namespace eb
