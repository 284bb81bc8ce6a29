// The keyboard's walk through the window: Tab and Shift+Tab go through the current screen's
// controls in reading order, and a screen change is told to assistive technology.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "html/htmlviewer.h"
#include "install/PathInputBox.h"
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

}  // namespace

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
