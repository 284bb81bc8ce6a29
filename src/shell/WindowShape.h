#pragma once
// The window's shape while it opens and closes: the regions of each animation step.
#include <QRect>
#include <QRegion>
#include <optional>

namespace eb {

// Region of the platform's elliptic region call for the box (left, top, right, bottom).
QRegion EllipseRegion(int left, int top, int right, int bottom);
// Rounded rectangle (left, top, right, bottom) with a corner ellipse of cw x ch.
QRegion RoundRectRegion(int left, int top, int right, int bottom, int cw, int ch);

// Opening: an ellipse that grows from the centre until it holds the whole window.
class TOpeningRegions {
public:
    void Start(int width, int height);
    // The region of the next tick; nullopt once the animation is over.
    std::optional<QRegion> Next();
    int X() const { return x_; }
    int Y() const { return y_; }

private:
    int w_ = 0, h_ = 0, x_ = 0, y_ = 0;
};

// Closing: rounded rectangles that close in from the top and bottom, then from the sides,
// then a small shrinking ellipse.
class TClosingRegions {
public:
    void Start(int width, int height);
    std::optional<QRegion> Next();

private:
    int w_ = 0, h_ = 0, x_ = 0, y_ = 0;
};

}  // namespace eb
