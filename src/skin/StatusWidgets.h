#pragma once
// Widgets that draw straight onto skin pictures: the description's text lines (TTextMsg), the
// blinking status message (TStatusLine) and the search progress bar of the skinned dialog (TScaleBar).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "describe/records.h"
#include "skin/SkinSurface.h"

class QPainter;

namespace eb {

inline constexpr int kTextOnDialog = 1000;  // text number of texts painted on the skinned dialog

struct TTextEntry {
    QFont font;
    QColor color;
    QRect rect;      // left/top from the description; right/bottom follow the text's size
    QString text;
    int screen = 0;
    int number = 0;
    bool status = false;  // ident "statusline": receives status messages
};

class TTextMsg {
public:
    explicit TTextMsg(const std::vector<RText>& texts);
    // Loads the calling thread's fonts for a text and measures it as its painting will, so that
    // the first paint of its screen finds them ready.
    static void PrepareFont(const RText& text);

    // The main window and the skinned dialog (either may be absent).
    void SetSurfaces(TSkinSurface* mainWindow, TSkinSurface* dialog);
    // Paints the texts of the current screen that belong to one surface.
    void PaintTexts(QPainter& painter, int currentScreen, bool onDialog);
    // Where PaintTexts may change a pixel: around each text's measured box, with room for the
    // ink that reaches past it.
    QRegion InkArea(int currentScreen, bool onDialog) const;
    // number >= 0: the first text of that number; -1: every status text. Text in Windows-1251.
    void SetTextMsg(const std::string& text, int number, bool repaint);
    void SetTextMsg(const QString& text, int number, bool repaint);

    const std::vector<TTextEntry>& Entries() const { return entries_; }
    // Called after a text's words changed.
    void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    void Measure(TTextEntry& e) const;
    std::vector<TTextEntry> entries_;
    std::function<void()> changed_;
    TSkinSurface* main_ = nullptr;
    TSkinSurface* dialog_ = nullptr;
};

class TStatusLine : public QObject {
    Q_OBJECT
public:
    explicit TStatusLine(TTextMsg* texts, QObject* parent = nullptr);
    // The text lines arrive after the status line at start-up.
    void SetTexts(TTextMsg* texts) { texts_ = texts; }
    void ShowStatus(const QString& message);
    void ClearStatus();
    // One blink step (the 200 ms timer calls it).
    void Tick();

    bool Blinking() const { return timer_.isActive(); }
    int Counter() const { return counter_; }
    const QString& Message() const { return message_; }

private:
    TTextMsg* texts_;
    QString message_;
    int counter_ = 1;
    QTimer timer_;
};

class TScaleBar {
public:
    // exeFolder: the program folder (Windows form, ends with "\"); currentScreen reads the
    // window's current screen index.
    TScaleBar(std::string exeFolder, std::function<int()> currentScreen);

    void SetDialog(TSkinSurface* dialog) { dialog_ = dialog; }
    void RebuildScaleBar();
    void ResetScaleBar();
    void StepScaleBar();

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Right() const { return right_; }
    int Bottom() const { return bottom_; }
    int Position() const { return position_; }
    int Screen() const { return screen_; }

private:
    bool Active() const { return currentScreen_() == screen_; }
    void Draw(const QImage& picture, const QRect& source, const QPoint& at);

    std::string exeFolder_;
    std::function<int()> currentScreen_;
    TSkinSurface* dialog_ = nullptr;
    int left_ = 33, top_ = 75, right_ = 33, bottom_ = 75;
    int screen_ = 1;
    int position_ = 33;
    int rebuiltFor_ = -1;
    QImage empty_, filled_;
};

}  // namespace eb
