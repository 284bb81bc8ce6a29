#pragma once
// Motion of the skinned windows: cross-fades of buttons (TEffBtnCar), the fade-in of a window
// from the screen behind it (TEffCar) and the centre reveal of a picture (TEffect). All three
// advance one frame per tick of their own tick source; pixel buffers are 24-bit QImages.
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dialogs/TickSource.h"
#include "skin/StatePictures.h"

class QObject;
class QPainter;
class QWidget;

namespace eb {

// Converts any picture to the 24-bit buffer format the effects work on.
QImage ToPixelBuffer(const QImage& picture);

// out = from + ((level * (to - from)) >> 8) per colour byte, through a 511-entry difference
// table built for this level. out takes the size of from; where to is smaller, from shows.
void AlphaBlend(const QImage& from, const QImage& to, QImage& out, int level);

// Draws one frame of an effect onto its window at a position (window coordinates).
using TFramePainter = std::function<void(const QPoint& pos, const QImage& frame)>;

// Cross-fade of one skin control between two of its pictures.
class TEffBtnCar : public ICrossFade {
public:
    TEffBtnCar(TFramePainter painter, int index = 0, QObject* owner = nullptr);
    ~TEffBtnCar() override;
    TEffBtnCar(const TEffBtnCar&) = delete;
    TEffBtnCar& operator=(const TEffBtnCar&) = delete;

    // Starts a fade from -> to at pos; a fade already running is reversed from its current mix.
    void StartCrossFade(const QImage& from, const QImage& to, const QPoint& pos) override;
    // Stops at once without drawing.
    void CancelCrossFade() override;

    int Index() const { return index_; }
    int Step() const { return step_; }
    void SetStep(int step) override { step_ = step; }
    bool Running() const override { return running_; }
    int StartLevel() const { return startLevel_; }
    // The last frame drawn (empty once the fade has ended).
    const QImage& Output() const { return out_; }
    QPoint Position() const { return pos_; }
    TTickSource& Timer() { return *timer_; }

private:
    void Tick();
    void FreeBuffers();

    TFramePainter painter_;
    int index_;
    int step_ = 4;
    bool running_ = false;
    int startLevel_ = 0;
    QPoint pos_;
    QImage from_, to_, out_;
    std::unique_ptr<TTickSource> timer_;
};

// What lies behind a transient window as far as this program drew it: its parent window's own
// picture at the window's place over it, white beyond (the screen cannot be read on Wayland).
QImage OwnPictureBehind(QWidget* window);

// Fade-in of a window from the screen behind it to its own image, 5 levels per tick.
class TEffCar {
public:
    explicit TEffCar(QWidget* owner);
    ~TEffCar();
    TEffCar(const TEffCar&) = delete;
    TEffCar& operator=(const TEffCar&) = delete;

    // Takes the screen under the window (where the display lets it be read; else the parent's
    // own picture behind it) and the window's own image, then fades.
    void FadeIn();
    // The same with the picture behind the window given (a screen grab is not always possible).
    void FadeIn(const QImage& behind);
    bool Running() const { return running_; }
    // While running the owner paints this instead of its normal picture.
    void PaintFade(QPainter& painter) const;
    const QImage& Output() const { return out_; }
    TTickSource& Timer() { return *timer_; }

    // Run when a fade starts and when it ends (the owner hides and shows its child fields).
    std::function<void()> OnFadeStart;
    std::function<void()> OnFadeEnd;

private:
    void Tick();

    QWidget* owner_;
    bool running_ = false;
    QImage behind_, window_, out_;
    std::unique_ptr<TTickSource> timer_;
};

// Copies one column (x, from top, height rows) of the picture onto the window.
using TColumnPainter = std::function<void(const QImage& picture, int x, int top, int height)>;

// Reveal of a picture from the centre outwards in horizontal bands, one column per side per tick.
class TEffect {
public:
    explicit TEffect(QObject* owner = nullptr);
    ~TEffect();
    TEffect(const TEffect&) = delete;
    TEffect& operator=(const TEffect&) = delete;

    void Reveal(TColumnPainter painter, const QImage& picture);
    bool Running() const { return running_; }
    TTickSource& Timer() { return *timer_; }

    struct Band {
        int top = 0, height = 0, left = 0, right = 0;
    };
    const std::vector<Band>& Bands() const { return bands_; }
    int LastStarted() const { return last_; }

private:
    void Tick();

    TColumnPainter painter_;
    std::vector<Band> bands_;
    int last_ = 0;
    int threshold_ = 0;
    int width_ = 0;
    bool running_ = false;
    QImage picture_;
    std::unique_ptr<TTickSource> timer_;
};

// True while any reveal runs (the About box ignores keys and the pointer meanwhile).
bool RevealRunning();

}  // namespace eb
