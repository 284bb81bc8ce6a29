#include "skin/HitControl.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <vector>

#include "skin/DockLayout.h"

namespace eb {

THitControl::THitControl(QWidget* parent, IHitHandler* handler) : QWidget(parent), handler_(handler) {
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // The window's own walk reaches it (Tab); neither a click nor the window's first activation
    // takes the focus from a field or the page.
    setFocusPolicy(Qt::NoFocus);
    InstallSkinAccessibility();
}

void THitControl::Describe(TKind kind, const QString& name, std::function<bool()> checked, int group,
                           const QString& onName) {
    kind_ = kind;
    checked_ = std::move(checked);
    group_ = kind == TKind::Radio ? group : -1;
    offName_ = name;
    onName_ = onName == name ? QString() : onName;
    toldChecked_ = Checked();
    // Qt tells assistive technology of the new name itself.
    setAccessibleName(toldChecked_ && !onName_.isEmpty() ? onName_ : offName_);
}

void THitControl::NotifyState() {
    const bool now = Checked();
    if (now == toldChecked_) return;
    toldChecked_ = now;
    if (!onName_.isEmpty()) setAccessibleName(now ? onName_ : offName_);
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent ev(this, changed);
    QAccessible::updateAccessibility(&ev);
}

namespace {
QPointer<THitControl> keyPressed;
}  // namespace

THitControl* THitControl::KeyPressed() { return keyPressed; }

void THitControl::Press() {
    if (!isVisible() || !isEnabled()) return;
    const QPoint local = rect().center();
    const QPoint at = local + pos();
    const QPoint global = mapToGlobal(local);
    // The handler may rebuild the window's controls: this one may be gone or reused after.
    IHitHandler* h = handler_;
    QPointer<QWidget> owner = parentWidget();
    const QPointer<THitControl> outer = keyPressed;
    keyPressed = this;
    h->HandlePointerPress(Qt::LeftButton, Qt::NoModifier, at, global);
    NotifySiblingStates(owner);
    h->HandlePointerRelease(Qt::LeftButton, Qt::NoModifier, at);
    keyPressed = outer;
}

void THitControl::NotifySiblingStates(QWidget* owner) {
    // A press may turn other switches of the window off (a group) as well as its own.
    if (!owner) return;
    for (QObject* o : owner->children())
        if (auto* c = qobject_cast<THitControl*>(o)) c->NotifyState();
}

void THitControl::mouseMoveEvent(QMouseEvent* e) {
    // A control at (10, 20) hit at (3, 4) reports (13, 24).
    handler_->HandlePointerMove(e->position().toPoint() + pos(), e->globalPosition().toPoint());
}

void THitControl::mousePressEvent(QMouseEvent* e) {
    QPointer<QWidget> owner = parentWidget();
    handler_->HandlePointerPress(e->button(), e->modifiers(), e->position().toPoint() + pos(),
                                 e->globalPosition().toPoint());
    NotifySiblingStates(owner);
}

void THitControl::mouseReleaseEvent(QMouseEvent* e) {
    handler_->HandlePointerRelease(e->button(), e->modifiers(), e->position().toPoint() + pos());
}

THitControl* THitControl::GroupNeighbour(int step) const {
    if (group_ < 0 || !parentWidget()) return nullptr;
    std::vector<THitControl*> members;
    for (QObject* o : parentWidget()->children()) {
        auto* c = qobject_cast<THitControl*>(o);
        if (c && c->isVisible() && c->kind_ == TKind::Radio && c->group_ == group_) members.push_back(c);
    }
    const auto it = std::find(members.begin(), members.end(), this);
    if (it == members.end() || members.size() < 2) return nullptr;
    const auto n = static_cast<long>(members.size());
    const long i = ((it - members.begin()) + step + n) % n;
    return members[static_cast<std::size_t>(i)];
}

void THitControl::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!enterPresses_) break;
            [[fallthrough]];
        case Qt::Key_Space:
            if (mods != Qt::NoModifier) break;
            if (!e->isAutoRepeat()) Press();
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            if (mods != Qt::NoModifier) break;
            if (THitControl* next = GroupNeighbour(e->key() == Qt::Key_Left || e->key() == Qt::Key_Up ? -1 : 1)) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(e);
}

namespace {
// The focus mark shows in a window once the keyboard has moved the focus there.
const char* const kKeyboardCues = "ebKeyboardCues";
}  // namespace

void THitControl::focusInEvent(QFocusEvent* e) {
    // The focused control looks pointed at, as the pointer would show it, once the keyboard walks.
    if (e->reason() != Qt::MouseFocusReason && e->reason() != Qt::ActiveWindowFocusReason &&
        e->reason() != Qt::PopupFocusReason) {
        window()->setProperty(kKeyboardCues, true);
        handler_->HandlePointerMove(rect().center() + pos(), mapToGlobal(rect().center()));
    }
    update();
    QWidget::focusInEvent(e);
}

void THitControl::focusOutEvent(QFocusEvent* e) {
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason &&
        e->reason() != Qt::MouseFocusReason && isVisible() && !underMouse())
        handler_->HandlePointerMove(QPoint(-1, -1), mapToGlobal(QPoint(-1, -1) - pos()));
    update();
    QWidget::focusOutEvent(e);
}

void THitControl::paintEvent(QPaintEvent*) {
    if (!hasFocus() || !window()->property(kKeyboardCues).toBool()) return;
    // A thin two-tone outline: seen on a dark plate and on a light one alike.
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    p.drawRect(r);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(r);
}

namespace {

const QString kPress = QStringLiteral("Нажать");

// A hit control as assistive technology sees it: a push button, a toggle or a radio button,
// named by its caption, with the press or toggle action.
class THitControlAccessible : public QAccessibleWidget {
public:
    explicit THitControlAccessible(THitControl* c)
        : QAccessibleWidget(c, RoleOf(c->Kind())) {}

    static QAccessible::Role RoleOf(THitControl::TKind k) {
        switch (k) {
            case THitControl::TKind::Toggle: return QAccessible::CheckBox;
            case THitControl::TKind::Radio: return QAccessible::RadioButton;
            case THitControl::TKind::Link: return QAccessible::Link;
            default: return QAccessible::Button;
        }
    }
    THitControl* control() const { return static_cast<THitControl*>(object()); }
    QAccessible::Role role() const override { return RoleOf(control()->Kind()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return control()->accessibleName();
        if (t == QAccessible::Description) {
            const QString tip = control()->toolTip();
            return tip == control()->accessibleName() ? QString() : tip;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        if (control()->Checkable()) {
            s.checkable = true;
            s.checked = control()->Checked();
        }
        return s;
    }
    QStringList actionNames() const override {
        return {control()->Checkable() ? toggleAction() : pressAction()};
    }
    QString localizedActionDescription(const QString& name) const override {
        if (name == pressAction() || name == toggleAction()) return kPress;
        return QAccessibleWidget::localizedActionDescription(name);
    }
    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) control()->Press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {QStringLiteral("Space")}; }
};

QAccessibleInterface* SkinFactory(const QString& className, QObject* object) {
    // Asked for each class of the object's line from the most derived: the base answers for all.
    if (className == QLatin1String("eb::THitControl"))
        if (auto* c = qobject_cast<THitControl*>(object)) return new THitControlAccessible(c);
    // The bar between the contents and the page, dragged by the pointer alone.
    if (className == QLatin1String("eb::TSplitterBar"))
        if (auto* b = qobject_cast<TSplitterBar*>(object)) return new QAccessibleWidget(b, QAccessible::Separator);
    return nullptr;
}

}  // namespace

void InstallSkinAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(SkinFactory);
}

}  // namespace eb
