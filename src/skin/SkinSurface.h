#pragma once
// A skinned window that texts and bars are painted on.
#include <QImage>
#include <QRect>

namespace eb {

// Its background picture (the rest looks) and a request to repaint a rectangle from that picture
// with everything drawn over it.
class TSkinSurface {
public:
    virtual ~TSkinSurface() = default;
    virtual QImage& BackgroundPicture() = 0;
    virtual void RepaintRect(const QRect& r) = 0;
};

}  // namespace eb
