#pragma once
// Docking of children inside a panel, the way the skinned windows lay out their tree column:
// children docked at the left are packed from the parent's left edge, in the order of their left
// edges, each as high as the parent; the child that fills takes the room that remains. Hidden
// children take no room. The parent lays itself out again whenever it is resized or a docked
// child is shown, hidden, moved or resized.
//
// TSplitterBar is the bar between a docked column and what fills the rest: dragging it widens or
// narrows the docked child on its left.
#include <QColor>
#include <QRect>
#include <QWidget>

namespace eb {

enum class TDock { None, Left, Fill };

// Marks the child and lays its parent out (a child without a parent is only marked). A child
// moved to another parent keeps its mark: call again after the move to lay out the new parent.
void SetDock(QWidget* child, TDock dock);
TDock DockOf(const QWidget* child);
// The room beside the shown children docked at the left, in the parent's coordinates.
QRect RoomBesideDocked(const QWidget* parent);
// Lays the parent's docked children out now.
void LayOutDocked(QWidget* parent);

class TSplitterBar : public QWidget {
    Q_OBJECT
public:
    TSplitterBar(QWidget* parent, const QColor& color, int width = 3);
    QColor Color() const { return color_; }
    // The shown child docked at the left just before the bar: the one a drag resizes.
    QWidget* Neighbour() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor color_;
    bool dragging_ = false;
    int pressX_ = 0;
    int startWidth_ = 0;
};

}  // namespace eb
