/*
 * Computes window regions for an opening and a closing animation, one per tick. Start stores the
 * size and resets the position; each Next returns a region, then steps on, until nullopt.
 */
#include "shell/WindowShape.h"

#include <QPainterPath>
#include <QPolygon>

namespace eb {

QRegion EllipseRegion(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return QRegion();
    return QRegion(QRect(left, top, right - left, bottom - top), QRegion::Ellipse);
}

QRegion RoundRectRegion(int left, int top, int right, int bottom, int cw, int ch) {
    if (right <= left || bottom <= top) return QRegion();
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), cw / 2.0, ch / 2.0);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

void TOpeningRegions::Start(int width, int height) {
    w_ = width;
    h_ = height;
    x_ = width / 2;
    y_ = height / 2;
}

std::optional<QRegion> TOpeningRegions::Next() {
    // For 400 x 200, x runs from 200 to -200 by 4: 101 regions, the first empty, the last box
    // twice the window's size.
    if (x_ < -(w_ / 2)) return std::nullopt;
    QRegion r = EllipseRegion(x_, y_, w_ - x_, h_ - y_);
    x_ -= 4;
    y_ -= 2;
    return r;
}

void TClosingRegions::Start(int width, int height) {
    w_ = width;
    h_ = height;
    x_ = 0;
    y_ = 0;
}

std::optional<QRegion> TClosingRegions::Next() {
    // For 400 x 200, y stops at 92, leaving a band 16 high; then x runs to 192, and nine ellipses
    // shrink to nothing.
    if (y_ <= h_ / 2 - 10) {
        QRegion r = RoundRectRegion(0, y_, w_, h_ - y_, 20, 20);
        y_ += 2;
        return r;
    }
    if (x_ <= w_ / 2 - 10) {
        QRegion r = RoundRectRegion(x_, y_, w_ - x_, h_ - y_, 20, 20);
        x_ += 3;
        return r;
    }
    if (x_ <= w_ / 2) {
        QRegion r = EllipseRegion(x_, y_, w_ - x_, h_ - y_);
        x_ += 1;
        y_ += 1;
        return r;
    }
    return std::nullopt;
}

}  // namespace eb
