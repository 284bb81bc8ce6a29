#pragma once
// The program's own message and search window: borderless, always on top, its whole look made of
// the pictures Dialog.txt names. Modeless; at most one per process.
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "describe/dialog.h"
#include "dialogs/Effect.h"
#include "owners/Owners.h"
#include "skin/HitControl.h"
#include "skin/WindowDrag.h"
#include "skin/SkinSurface.h"
#include "skin/StatePictures.h"

#include <QListWidget>

namespace eb {

class SettingsStore;
class SoundPlayer;

// What the dialog takes from the window that makes it.
struct RCoolDialogSetup {
    std::string exeFolder;            // program folder, Windows form, ends with "\"
    RDialogCatalogue dialogs;         // read from Dialog.txt
    QWidget* mainWindow = nullptr;    // shown centred over it; also the dialog's owner
    SettingsStore* settings = nullptr;  // "SwGrpD" values; none: states are not kept
    SoundPlayer* sound = nullptr;     // click sounds; none: silent
    std::function<bool()> hintsOn;    // the "Hint" setting (empty: on)
    std::function<bool()> soundsOn;   // the "Wav" setting (empty: on)
    std::function<int()> currentScreen;  // the main window's screen (texts numbered 1000 follow it)
};

// Close codes of ShowDialog.
inline constexpr int kDialogYes = 6;
inline constexpr int kDialogNo = 7;
inline constexpr int kDialogOther = 2;

class TCoolDialog : public QWidget, public ISkinnedDialog, public TSkinSurface, public IHitHandler {
    Q_OBJECT
public:
    explicit TCoolDialog(RCoolDialogSetup setup);
    ~TCoolDialog() override;

    // Shows dialog kind + 1 with the message (Windows-1251); 2 when its picture cannot be loaded,
    // otherwise the close code so far.
    int Show(int kind, const std::string& text);

    // ISkinnedDialog.
    void ShowDialog(int kind, const std::string& text) override { Show(kind, text); }
    bool IsDialogVisible() const override { return isVisible(); }
    void CloseDialog() override;
    TSkinSurface* Surface() override { return this; }
    QWidget* DialogWindow() override { return this; }
    void ShowResults(const std::vector<std::string>& files, const QStringList& titles) override;
    void SetFindButtonCaption(const QString& text) override;
    bool RunDialogCommand(const std::string& command, const std::string& sound) override;

    // TSkinSurface: the composed picture (empty while closed).
    QImage& BackgroundPicture() override { return picture_; }
    void RepaintRect(const QRect& r) override;

    // State tests and the window read.
    int ShownKind() const { return shown_; }
    int CloseCode() const { return closeCode_; }
    int FullHeight() const { return fullHeight_; }
    const QImage& Face() const { return face_; }
    const RDialogCatalogue& Dialogs() const { return setup_.dialogs; }
    // Rectangles of the shown dialog's buttons and switches (empty when the up picture is missing).
    const std::vector<QRect>& ButtonRects() const { return btnRects_; }
    const std::vector<QRect>& SwitchRects() const { return swRects_; }
    const TDynamicBtnPicArray& ButtonPics() const { return btnPics_; }
    QListWidget* ResultList() const { return results_; }
    TEffCar& Fade() { return *fade_; }
    bool Dragging() const { return drag_.Active(); }

    // IHitHandler: the hit controls' events and the dialog's own, in dialog coordinates.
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
    RDialog* Shown();
    QImage LoadPicture(const std::string& name) const;
    void Compose(const RDialog& d, const QString& text);
    void BuildControls(RDialog& d);
    void RenderFace(const QRect& area);
    void DrawDirect(const QPoint& pos, const QImage& frame);
    void PointerMove(int x, int y);
    void PointerDown(int x, int y, const QPoint& global);
    void PointerUp(int x, int y);
    void Close(int code);
    void ReleaseShown();
    void StoreSwitchStates();
    void FieldsForKind();
    void StartDrag(const QPoint& global);

    RCoolDialogSetup setup_;
    std::unique_ptr<TEffCar> fade_;
    int shown_ = -1;  // kind of the dialog shown (dialog number - 1)
    QString typedDuringFade_;  // letters the search field gets once it shows
    int closeCode_ = 0;
    int fullHeight_ = 0;
    int extra_ = 0;
    QImage picture_;  // background widened, text, rest looks of the controls
    QImage face_;     // what the window shows: the picture with the looks of the pointer's state
    TDynamicBtnPicArray btnPics_;
    std::vector<QRect> btnRects_;
    TDynamicSwthGrpPicArray swPics_;
    std::vector<QRect> swRects_;
    QPointer<QListWidget> results_;
    TWindowDrag drag_;
};

}  // namespace eb
