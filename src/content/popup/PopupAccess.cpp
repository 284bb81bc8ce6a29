// The skinned popups for a screen reader: each popup a menu named by the control that opened it,
// each shown item a menu item named by its whole caption, with the press action that chooses it
// as a click does; the item the keyboard marks is the focused one.
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPointer>

#include "content/popup/PopupWin.h"
#include "platform/access_list.h"

namespace eb {

namespace {

// Holds just a popup pointer and a position and reads the item anew at each call, so it goes on
// working when captions change or items shift. The QPointer turns null once the popup is
// destroyed; isValid covers that and a position past the end of a shortened list.
class TPopupItemAccessible : public TAccessibleItem, public QAccessibleActionInterface {
public:
    TPopupItemAccessible(TPopupWindow* popup, int position) : popup_(popup), position_(position) {}

    bool isValid() const override { return popup_ && position_ < popup_->ItemCount(); }
    QWindow* window() const override { return popup_ ? popup_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return popup_ ? QAccessible::queryAccessibleInterface(popup_) : nullptr; }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name) return {};
        return Item().Caption();
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = Item().Rect();
        // Item rectangles are in popup coordinates and a screen reader wants screen ones; only the
        // corner is mapped, the size stays.
        return QRect(popup_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        // A hidden item keeps its position and stays valid, so it is reported as invisible, and an
        // invisible item is not reported as focused even when the mark stands on it.
        s.invisible = !popup_->isVisible() || !Item().shown;
        s.focused = !s.invisible && popup_->KeyItem() == position_;
        s.hotTracked = Item().hover;
        return s;
    }
    // The action interface is a second base, so the cast has to adjust the pointer before it
    // leaves as void*.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // The popup may have been hidden or shortened since the reader last asked, so both are
        // checked again at the press.
        if (name == pressAction() && isValid() && popup_->isVisible()) popup_->PressItem(position_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {QStringLiteral("Return")}; }

private:
    // Call only after isValid: the popup pointer is not checked here.
    TItemsBtn& Item() const { return popup_->Item(position_); }
    QPointer<TPopupWindow> popup_;
    int position_;
};

class TPopupAccessible : public TAccessibleParent {
public:
    explicit TPopupAccessible(TPopupWindow* p) : TAccessibleParent(p, QAccessible::PopupMenu) {}
    ~TPopupAccessible() override {
        // Registering handed these interfaces to Qt's cache, which keeps them until they are
        // deleted by id.
        for (QAccessible::Id id : items_) QAccessible::deleteAccessibleInterface(id);
    }
    TPopupWindow* popup() const { return static_cast<TPopupWindow*>(object()); }

    QAccessible::State state() const override {
        QAccessible::State s = TAccessibleParent::state();
        s.focusable = false;
        return s;
    }
    QAccessibleInterface* focusChild() const override {
        const int k = popup()->KeyItem();
        return k >= 0 && popup()->isVisible() ? Item(k) : nullptr;
    }
    // One interface per position for the popup's life (its items change their captions in place).
    QAccessibleInterface* Item(int position) const {
        const auto i = static_cast<std::size_t>(position);
        // Slots grow on demand: asking for position 3 first makes four, and the id 0 in the others
        // means not registered yet. The position must not be negative.
        if (i >= items_.size()) items_.resize(i + 1, 0);
        if (!items_[i]) items_[i] = QAccessible::registerAccessibleInterface(new TPopupItemAccessible(popup(), position));
        return QAccessible::accessibleInterface(items_[i]);
    }

private:
    // The items the popup shows, in their order.
    std::vector<QAccessibleInterface*> Children() const override {
        std::vector<QAccessibleInterface*> out;
        TPopupWindow* p = popup();
        // A child's index is its rank among the shown items, not its position: with item 1 of
        // three hidden, child 1 is the interface of position 2.
        for (int i = 0; i < p->ItemCount(); ++i)
            if (p->Item(i).shown) out.push_back(Item(i));
        return out;
    }
    mutable std::vector<QAccessible::Id> items_;
};

QAccessibleInterface* PopupFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("eb::TPopupWindow"))
        if (auto* p = qobject_cast<TPopupWindow*>(object)) return new TPopupAccessible(p);
    return nullptr;
}

}  // namespace

void TPopupWindow::TellKeyItem() {
    if (!QAccessible::isActive() || keyItem_ < 0 || !isVisible()) return;
    // The cast gives null if Qt's interface for this window is not the one PopupFactory makes.
    auto* menu = dynamic_cast<TPopupAccessible*>(QAccessible::queryAccessibleInterface(this));
    if (!menu) return;
    QAccessibleEvent focused(menu->Item(keyItem_), QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
}

// The popup takes no real focus, so its closing brings no focus event from Qt; this sends one by
// hand for the widget that had the focus all along.
void TPopupWindow::TellFocusBack() {
    if (!QAccessible::isActive()) return;
    QWidget* w = QApplication::focusWidget();
    if (!w || w->window() == this) return;
    QAccessibleEvent focused(w, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
}

void InstallPopupAccessibility() {
    static bool installed = false;
    // The constructor of each popup calls this, and the factory is to be installed once.
    if (installed) return;
    installed = true;
    QAccessible::installFactory(PopupFactory);
}

}  // namespace eb
