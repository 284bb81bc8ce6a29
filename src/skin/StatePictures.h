#pragma once
// Run-time pictures of the bitmap buttons and switches of a skinned window, with their hit
// controls and cross-fades.
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

#include "skin/HitControl.h"

namespace eb {

// A control's cross-fade between two of its pictures (the effects provide it).
class ICrossFade {
public:
    virtual ~ICrossFade() = default;
    virtual void StartCrossFade(const QImage& from, const QImage& to, const QPoint& pos) = 0;
    virtual void CancelCrossFade() = 0;
    virtual void SetStep(int step) = 0;
    virtual bool Running() const = 0;
};

// The pictures after the first one (pointed at, pressed, switched on) are decoded when the
// control first shows one of them: until then each names the screen whose records describe it
// (-1: decoded, or nothing to decode).
inline constexpr int kLooksLoaded = -1;

// One button: up, pointer-over and pressed pictures.
struct RBtnPic {
    QImage up, move, down;
    bool pointerOver = false;
    bool pressed = false;
    QPointer<THitControl> control;
    std::unique_ptr<ICrossFade> fade;
    std::array<int, 2> lookScreen{kLooksLoaded, kLooksLoaded};  // move, down
};
// One switch (single or group member): off, off + over, on + over, on.
struct RSwthPic {
    QImage fn1, fn2, fn3, fn4;
    QPointer<THitControl> control;
    std::unique_ptr<ICrossFade> fade;
    std::array<int, 3> lookScreen{kLooksLoaded, kLooksLoaded, kLooksLoaded};  // fn2, fn3, fn4
};
using TDynamicBtnPicArray = std::vector<RBtnPic>;
using TDynamicSwthOnePicArray = std::vector<RSwthPic>;
using TDynamicSwthGrpPicArray = std::vector<RSwthPic>;

// The picture a switch shows at rest and while pointed at, by its state.
inline const QImage& SwitchRestPicture(const RSwthPic& p, bool on) { return on ? p.fn4 : p.fn1; }
inline const QImage& SwitchHoverPicture(const RSwthPic& p, bool on) { return on ? p.fn3 : p.fn2; }

}  // namespace eb
