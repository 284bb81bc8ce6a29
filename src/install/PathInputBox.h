#pragma once
// The destination path boxes ("_path" elements): borderless edit boxes on the main window, one
// screen each, with the "PathInstall" + index setting behind them.
#include <QLineEdit>
#include <functional>
#include <vector>

#include "describe/records.h"

namespace eb {

class SettingsStore;

class TPathInputBox : public QLineEdit {
    Q_OBJECT
public:
    TPathInputBox(QWidget* window, const RPathInput& element);
    int Screen() const { return screen_; }
    // The pointer over the box: the main window's pointer handling at (-1, -1).
    std::function<void()> onPointerMove;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    int screen_;
};

class TPathBoxes {
public:
    // Boxes for the elements, hidden, their texts from the settings (the element's "pathdef"
    // when absent or empty), each as shown(text) makes it for the reader. Each text is written
    // back as it changes: the value left is the box's text at exit.
    TPathBoxes(QWidget* window, const std::vector<RPathInput>& elements, SettingsStore* settings,
               const std::function<QString(const QString&)>& shown = {});
    bool Empty() const { return boxes_.empty(); }
    const std::vector<TPathInputBox*>& Boxes() const { return boxes_; }
    // Shows the boxes of the current screen, then hides those of the screen shown before.
    void ShowScreenPathBoxes(int current);
    // The standard layout: the current screen's boxes hidden, or shown again.
    void HidePathBoxes(bool hide, int current);
    // The first box of the current screen (its text; null when the screen has none).
    const TPathInputBox* FirstOf(int current) const;

private:
    std::vector<TPathInputBox*> boxes_;
    int previous_ = -1;
};

}  // namespace eb
