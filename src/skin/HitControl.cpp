/*
 * Passes a control's mouse events on to its handler, adding pos() to turn local points into the
 * parent's coordinates. The handler is not owned and must outlive the control's events.
 */
#include "skin/HitControl.h"

#include <QMouseEvent>

namespace eb {

THitControl::THitControl(QWidget* parent, IHitHandler* handler) : QWidget(parent), handler_(handler) {
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void THitControl::mouseMoveEvent(QMouseEvent* e) {
    // A control at (10, 20) hit at (3, 4) reports (13, 24).
    handler_->HandlePointerMove(e->position().toPoint() + pos(), e->globalPosition().toPoint());
}

void THitControl::mousePressEvent(QMouseEvent* e) {
    handler_->HandlePointerPress(e->button(), e->modifiers(), e->position().toPoint() + pos(),
                                 e->globalPosition().toPoint());
}

void THitControl::mouseReleaseEvent(QMouseEvent* e) {
    handler_->HandlePointerRelease(e->button(), e->modifiers(), e->position().toPoint() + pos());
}

}  // namespace eb
