#pragma once
// The two shapes every accessible interface of the program takes: a widget whose children are a
// list it makes itself (an order of its own, items that are no widgets among them), and such an
// item, which has no children. Header only: the HTML viewers below the other seams use it too.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace eb {

// An item of a widget that is no widget itself (a link of a page, a text line, a menu item).
class TAccessibleItem : public QAccessibleInterface {
public:
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
};

// A widget whose children Children() lists; childCount, child and indexOfChild read that list.
class TAccessibleParent : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<QAccessibleInterface*> all = Children();
        return index >= 0 && index < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        const std::vector<QAccessibleInterface*> all = Children();
        const auto it = std::find(all.begin(), all.end(), c);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }

protected:
    virtual std::vector<QAccessibleInterface*> Children() const = 0;

    // The child widgets Qt would list, without those that are hidden: a panel of another screen
    // or a scroll bar with nothing to scroll is nothing a reader can meet.
    std::vector<QAccessibleInterface*> ShownWidgets() const {
        std::vector<QAccessibleInterface*> out;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* c = QAccessibleWidget::child(i);
            if (!c) continue;
            if (QObject* o = c->object(); o && o->isWidgetType() && !static_cast<QWidget*>(o)->isVisibleTo(widget()))
                continue;
            out.push_back(c);
        }
        return out;
    }
};

// A container that lists only the child widgets it shows.
class TAccessibleShown : public TAccessibleParent {
public:
    using TAccessibleParent::TAccessibleParent;

protected:
    std::vector<QAccessibleInterface*> Children() const override { return ShownWidgets(); }
};

}  // namespace eb
