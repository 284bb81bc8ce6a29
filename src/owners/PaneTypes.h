#pragma once
// What owners share with the HTML pane: its presentation defaults and the contents tree that its
// chapter commands walk.
#include <QColor>
#include <QString>
#include <string>

namespace eb {

// Colours as the settings store keeps them: $00BBGGRR.
inline QColor ColorFromTColor(qint32 c) {
    const auto u = static_cast<quint32>(c);
    return QColor(static_cast<int>(u & 0xff), static_cast<int>((u >> 8) & 0xff), static_cast<int>((u >> 16) & 0xff));
}
inline qint32 TColorFromColor(const QColor& c) {
    return static_cast<qint32>(static_cast<quint32>(c.red()) | (static_cast<quint32>(c.green()) << 8) |
                               (static_cast<quint32>(c.blue()) << 16));
}

// The five presentation defaults of the panes.
struct TPaneFonts {
    QString name = QStringLiteral("Arial");
    QColor color = QColor(0, 0, 0);
    int size = 8;
    QColor hotSpot = QColor(0x66, 0x33, 0x00);  // $3366 as the settings store colours (blue, green, red from the top)
    QColor background = QColor(255, 255, 255);
    bool operator==(const TPaneFonts&) const = default;
};

// The contents tree the chapter commands walk: items in tree order with their page references.
class THtmlFrameTree {
public:
    virtual ~THtmlFrameTree() = default;
    virtual int ItemCount() const = 0;
    virtual int SelectedItem() const = 0;  // -1: none
    virtual std::string ItemPage(int index) const = 0;
    // Selects the item and makes it visible.
    virtual void SelectItem(int index) = 0;
    virtual void OpenSelectedPage() = 0;
};

}  // namespace eb
