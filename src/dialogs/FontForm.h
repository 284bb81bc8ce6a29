#pragma once
// "Шрифт": the default face, text and link colours, size and page background of the HTML pane,
// with a small sample page drawn by the HTML engine in the chosen values. Modal; the pane saves
// what it returns.
#include <QColor>
#include <QDialog>
#include <QVector>
#include <functional>
#include <optional>

#include "owners/PaneTypes.h"

class QListWidget;
class QPushButton;
class QSpinBox;

namespace eb {

namespace html {
class THTMLViewer;
}

// A 4 x 4 grid of the sixteen fixed colours; a click picks one (no mark is kept).
class TColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget* parent = nullptr);
    static const QVector<QColor>& Colors();
    // The cell of colour i, in the grid's coordinates.
    QRect CellRect(int i) const;

signals:
    void colorPicked(const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
};

class TFontForm : public QDialog {
    Q_OBJECT
public:
    explicit TFontForm(QWidget* parent = nullptr);
    ~TFontForm() override;

    void SetFontName(const QString& name);
    void SetFontColor(const QColor& color);
    void SetFontSize(int size);
    void SetHotSpotColor(const QColor& color);
    void SetBackground(const QColor& color);
    QString GetFontName() const;
    QColor GetBackground() const;
    QColor ChosenFontColor() const { return fontColor_; }
    QColor ChosenHotSpotColor() const { return hotSpotColor_; }
    int ChosenFontSize() const { return fontSize_; }

    // The name a colour has in the background list: a fixed colour's name or "$00BBGGRR".
    static QString ColorName(const QColor& color);
    // The background names the list starts with, in their order.
    static QStringList BackgroundNames();

    // The controls (tests drive them).
    html::THTMLViewer* Sample() const { return sample_; }
    TColorGrid* TextGrid() const { return textGrid_; }
    TColorGrid* LinkGrid() const { return linkGrid_; }
    QSpinBox* SizeEdit() const { return size_; }
    QListWidget* FontList() const { return fonts_; }
    QListWidget* BackgroundList() const { return backgrounds_; }
    QPushButton* ResetBut() const { return resetBut_; }
    QPushButton* OkBut() const { return okBut_; }
    QPushButton* CancelBut() const { return cancelBut_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Refresh();
    void Reset();

    html::THTMLViewer* sample_;
    TColorGrid* textGrid_;
    TColorGrid* linkGrid_;
    QSpinBox* size_;
    QListWidget* fonts_;
    QListWidget* backgrounds_;
    QPushButton *resetBut_, *okBut_, *cancelBut_;

    QColor fontColor_ = Qt::black;
    QColor hotSpotColor_ = Qt::blue;
    int fontSize_ = 12;
    struct Opened {
        QString name;
        QColor color, hotSpot, background;
        int size = 12;
    } opened_;
    bool settingSize_ = false;
};

// What the pane's font choice runs: the form filled with the current values in the pane's order,
// shown modally; the chosen values after OK, nothing after cancel. exec runs the form (tests
// drive it without a nested loop); empty: QDialog::exec.
std::optional<TPaneFonts> RunFontForm(const TPaneFonts& current, QWidget* parent,
                                      const std::function<int(TFontForm&)>& exec = {});

}  // namespace eb
