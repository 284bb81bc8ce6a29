#pragma once
// The book's About box: a borderless window made of the pictures and texts of About.txt, with
// picture buttons that light up under the pointer and texts that are links. It fades in (and,
// with window animation on, is revealed from the centre), closes on Escape, Enter or a button,
// and moves when dragged by its background.
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "describe/about.h"
#include "dialogs/Effect.h"
#include "owners/Owners.h"
#include "skin/HitControl.h"
#include "skin/WindowDrag.h"

namespace eb {

class SoundPlayer;
class SystemShell;

struct RAboutBoxSetup {
    std::string exeFolder;          // program folder, Windows form, ends with "\"
    RAboutDescription about;        // read from About.txt
    QWidget* owner = nullptr;       // the main window; the box is its child window
    SoundPlayer* sound = nullptr;   // click sounds; none: silent
    SystemShell* shell = nullptr;   // where links go; none: links do nothing
    std::function<bool()> hintsOn;      // the "Hint" setting (empty: on)
    std::function<bool()> soundsOn;     // the "Wav" setting (empty: on)
    std::function<bool()> animationOn;  // the "Animation" setting (empty: off)
};

class TAboutBox : public QWidget, public IAboutBox, public IHitHandler {
    Q_OBJECT
public:
    explicit TAboutBox(RAboutBoxSetup setup);
    ~TAboutBox() override;

    // IAboutBox: shows the box; the other windows of the program take no input while it is open.
    void ShowAboutModal() override;
    void CloseAbout() override;

    // One button of the box: a picture button of About.txt, or the link of a "url" text.
    struct RButton {
        QRect rect;  // empty when its picture did not load
        QImage normal, lit;
        std::string hint, target, wav;
        bool link = false;
        bool lit_ = false;           // lit by the pointer
        bool pointerShown = false;   // the hand pointer is shown for it
        std::unique_ptr<TEffBtnCar> fade;
        QPointer<THitControl> control;
    };
    const std::vector<RButton>& Buttons() const { return buttons_; }
    const QImage& Background() const { return background_; }
    const QImage& Face() const { return face_; }
    TEffCar& Fade() { return *fade_; }
    TEffect& RevealEffect() { return *reveal_; }
    bool Dragging() const { return drag_.Active(); }

    // IHitHandler: the hit controls' events and the box's own, in box coordinates.
    void HandlePointerMove(const QPoint& p, const QPoint& global) override;
    void HandlePointerPress(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& p,
                            const QPoint& global) override;
    void HandlePointerRelease(Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& p) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QImage LoadPicture(const std::string& name) const;
    void Build();
    bool Busy() const;
    void PointerMove(int x, int y);
    void PointerDown(int x, int y, const QPoint& global);
    void DrawDirect(const QPoint& pos, const QImage& frame);
    void RenderFace();

    RAboutBoxSetup setup_;
    QImage background_;  // picture, button pictures and texts
    QImage face_;        // what the window shows
    std::vector<RButton> buttons_;
    std::unique_ptr<TEffCar> fade_;
    std::unique_ptr<TEffect> reveal_;
    TWindowDrag drag_;
};

}  // namespace eb
