// The keyboard's walk through the window: Tab and Shift+Tab go through the current screen's
// controls in reading order, and a screen change is told to assistive technology, which sees the
// window's text lines and status line as labels among its children.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "html/htmlviewer.h"
#include "install/PathInputBox.h"
#include "platform/access_list.h"
#include "shell/MainForm.h"

namespace eb {

namespace {

// The place of a kind of widget in the walk; widgets inside one of a kind go with it.
int WalkRank(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const THitControl*>(p)) return 0;
        if (qobject_cast<const TPathInputBox*>(p)) return 2;
        if (qobject_cast<const QLineEdit*>(p)) return 1;
        if (qobject_cast<const html::THTMLViewer*>(p)) return 3;
        if (qobject_cast<const QTreeView*>(p)) return 4;
    }
    return 5;
}

int KindRank(const TMainForm& form, const QWidget* w) {
    // Buttons, then single switches, then switch groups, each in record order.
    auto index = [w](const auto& pics) {
        for (std::size_t i = 0; i < pics.size(); ++i)
            if (pics[i].control == w) return static_cast<int>(i);
        return -1;
    };
    auto& f = const_cast<TMainForm&>(form);
    if (int i = index(f.BtnPics()); i >= 0) return i;
    if (int i = index(f.SwthOnePics()); i >= 0) return 10000 + i;
    if (int i = index(f.SwthGrpPics()); i >= 0) return 20000 + i;
    return 30000;
}

// One text line of the window (the status line among them), painted on the face: a label.
class TTextLineAccessible : public TAccessibleItem {
public:
    TTextLineAccessible(TMainForm* form, std::size_t index) : form_(form), index_(index) {}
    bool isValid() const override { return Entry() != nullptr; }
    QWindow* window() const override { return form_ ? form_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return form_ ? QAccessible::queryAccessibleInterface(form_) : nullptr; }
    QAccessible::Role role() const override {
        const TTextEntry* e = Entry();
        return e && e->status ? QAccessible::StatusBar : QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override {
        const TTextEntry* e = Entry();
        return e && t == QAccessible::Name ? form_->SpokenText(*e) : QString();
    }
    QRect rect() const override {
        const TTextEntry* e = Entry();
        if (!e) return {};
        return QRect(form_->mapToGlobal(e->rect.topLeft()), e->rect.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        if (!isValid()) s.invalid = true;
        return s;
    }

private:
    const TTextEntry* Entry() const {
        if (!form_ || !form_->TextMsg()) return nullptr;
        const auto& entries = form_->TextMsg()->Entries();
        return index_ < entries.size() ? &entries[index_] : nullptr;
    }
    QPointer<TMainForm> form_;
    std::size_t index_;
};

// The window: its widgets in the order of the keyboard's walk (the stacking order of the skin's
// controls is no reading order), the others after them, then the current screen's text lines.
class TMainFormAccessible : public TAccessibleParent {
public:
    explicit TMainFormAccessible(TMainForm* f) : TAccessibleParent(f, QAccessible::Window) {}
    TMainForm* form() const { return static_cast<TMainForm*>(object()); }

    // The interface of the entry's line, when the current screen shows it.
    QAccessibleInterface* ShownLine(std::size_t index) const {
        const std::vector<std::size_t> shown = Lines();
        return std::find(shown.begin(), shown.end(), index) == shown.end() ? nullptr : Line(index);
    }

private:
    std::vector<QAccessibleInterface*> Children() const override {
        std::vector<QAccessibleInterface*> widgets;
        for (QAccessibleInterface* c : ShownWidgets()) {
            // A picture label with no picture (the busy mark of a book without one) says nothing.
            if (auto* l = qobject_cast<QLabel*>(c->object());
                l && l->text().isEmpty() && l->pixmap().isNull() && !l->movie() && l->accessibleName().isEmpty())
                continue;
            widgets.push_back(c);
        }
        // The walk's widgets, or the child of the window that holds one, come first in its order.
        std::vector<QAccessibleInterface*> out;
        for (QWidget* w : form()->FocusWalk()) {
            QWidget* top = w;
            while (top->parentWidget() && top->parentWidget() != form()) top = top->parentWidget();
            QAccessibleInterface* c = QAccessible::queryAccessibleInterface(top);
            if (c && std::find(widgets.begin(), widgets.end(), c) != widgets.end() && std::find(out.begin(), out.end(), c) == out.end())
                out.push_back(c);
        }
        for (QAccessibleInterface* c : widgets)
            if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        for (std::size_t i : Lines()) out.push_back(Line(i));
        return out;
    }

    // Indexes of the entries the window shows on this screen.
    std::vector<std::size_t> Lines() const {
        std::vector<std::size_t> out;
        if (!form()->TextMsg()) return out;
        const auto& entries = form()->TextMsg()->Entries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].screen == form()->CurrentScreen() && entries[i].number != kTextOnDialog) out.push_back(i);
        return out;
    }
    // One interface per entry for the window's life (the entries are fixed once read).
    QAccessibleInterface* Line(std::size_t index) const {
        if (index >= lines_.size()) lines_.resize(index + 1, 0);
        if (!lines_[index])
            lines_[index] = QAccessible::registerAccessibleInterface(new TTextLineAccessible(form(), index));
        return QAccessible::accessibleInterface(lines_[index]);
    }
    mutable std::vector<QAccessible::Id> lines_;
};

QAccessibleInterface* ShellFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("eb::TMainForm"))
        if (auto* f = qobject_cast<TMainForm*>(object)) return new TMainFormAccessible(f);
    // The background panel groups the reading screen's page, trees and splitter: a panel.
    if (className == QLatin1String("eb::TPanelBkgrd"))
        if (auto* p = qobject_cast<TPanelBkgrd*>(object)) return new TAccessibleShown(p, QAccessible::Pane);
    return nullptr;
}

}  // namespace

void InstallShellAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(ShellFactory);
}

std::vector<QWidget*> TMainForm::FocusWalk() const {
    std::vector<QWidget*> walk;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->window() != this || !w->isVisibleTo(this) || !w->isEnabled()) continue;
        if (!qobject_cast<THitControl*>(w) && !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (w->focusProxy()) continue;
        // A skin control with no room (none on this screen) takes no part.
        if (w->width() <= 0 || w->height() <= 0) continue;
        walk.push_back(w);
    }
    // findChildren lists in creation order, which stays the order within a kind.
    std::stable_sort(walk.begin(), walk.end(), [this](const QWidget* a, const QWidget* b) {
        const int ra = WalkRank(a, this), rb = WalkRank(b, this);
        if (ra != rb) return ra < rb;
        if (ra == 0) return KindRank(*this, a) < KindRank(*this, b);
        return false;
    });
    return walk;
}

bool TMainForm::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> walk = FocusWalk();
    if (walk.empty()) return QWidget::focusNextPrevChild(next);
    QWidget* current = QApplication::focusWidget();
    auto it = std::find_if(walk.begin(), walk.end(), [current](QWidget* w) { return w == current || (current && w->isAncestorOf(current)); });
    QWidget* target;
    if (it == walk.end()) target = next ? walk.front() : walk.back();
    else if (next) target = std::next(it) == walk.end() ? walk.front() : *std::next(it);
    else target = it == walk.begin() ? walk.back() : *std::prev(it);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TMainForm::NotifySwitchStates() {
    for (auto* pics : {&swthOnePics_, &swthGrpPics_})
        for (RSwthPic& p : *pics)
            if (p.control) p.control->NotifyState();
}

QString TMainForm::SpokenText(const TTextEntry& e) const {
    // The blink shows the message and nothing by turns; the reader hears it once.
    if (e.status && e.text.isEmpty() && statusLine_ && statusLine_->Blinking()) return statusLine_->Message();
    return e.text;
}

void TMainForm::NotifyTextLines() {
    if (!textMsg_ || !QAccessible::isActive()) return;
    const auto& entries = textMsg_->Entries();
    toldTexts_.resize(entries.size());
    auto* window = dynamic_cast<TMainFormAccessible*>(QAccessible::queryAccessibleInterface(this));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString now = SpokenText(entries[i]);
        if (now == toldTexts_[i]) continue;
        toldTexts_[i] = now;
        // A status message is read out where a screen reader is told of the name of a status bar.
        if (QAccessibleInterface* line = window ? window->ShownLine(i) : nullptr) {
            QAccessibleEvent named(line, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
        }
    }
}

void TMainForm::FocusNewScreen() {
    NotifySwitchStates();
    QAccessibleEvent changed(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
    // The controls are rebuilt for the new screen: a focused one now stands for another control.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != this || !qobject_cast<THitControl*>(focused)) return;
    QTimer::singleShot(0, this, [this] {
        QWidget* now = QApplication::focusWidget();
        if (now && now->window() == this && !qobject_cast<THitControl*>(now)) return;
        const std::vector<QWidget*> walk = FocusWalk();
        if (!walk.empty()) walk.front()->setFocus(Qt::TabFocusReason);
    });
}

}  // namespace eb
