/*
 * Packs the children marked as docked left side by side from x = 0 at their parent's full height,
 * and gives the rest of the width to the children marked as fill. The mark is a dynamic property
 * on the child; the first real dock under a parent also gives that parent one event filter, which
 * packs again when the parent or a watched child changes. A splitter bar is itself docked left: a
 * drag only resizes the column before it, and that column's resize event makes the filter move the
 * bar and the fill.
 */
#include "skin/DockLayout.h"

#include "skin/HitControl.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace eb {

namespace {

const char* kDockProperty = "ebDock";
const char* kLayoutName = "ebDockLayout";

bool IsBar(const QWidget* w) { return qobject_cast<const TSplitterBar*>(w) != nullptr; }

// Shown children docked at the left, in packing order: by left edge; at the same edge a splitter
// bar goes after the column it resizes, and the child just shown before the others.
std::vector<QWidget*> DockedLeft(const QWidget* parent, const QWidget* favoured = nullptr) {
    std::vector<QWidget*> out;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // isHidden rather than isVisible, so that columns still count while their parent is not on
        // screen.
        if (w && !w->isWindow() && !w->isHidden() && DockOf(w) == TDock::Left) out.push_back(w);
    }
    std::stable_sort(out.begin(), out.end(), [favoured](const QWidget* a, const QWidget* b) {
        if (a->x() != b->x()) return a->x() < b->x();
        // Equal edges come up when a column returns: while it was hidden the bar moved to x = 0,
        // where the column also stands. With the bar second, a column 150 wide gets 0 and the bar
        // 150.
        if (IsBar(a) != IsBar(b)) return IsBar(b);
        return a == favoured && b != favoured;
    });
    return out;
}

// Watches the parent and its docked children; one per parent.
class TDockFilter : public QObject {
public:
    explicit TDockFilter(QWidget* parent) : QObject(parent), parent_(parent) {
        setObjectName(QString::fromLatin1(kLayoutName));
        parent->installEventFilter(this);
    }
    ~TDockFilter() override {
        if (parent_) parent_->removeEventFilter(this);
    }
    void Watch(QWidget* child) {
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
    void LayOut(const QWidget* favoured = nullptr) {
        if (busy_ || !parent_) return;
        // setGeometry sends move and resize events straight back to this filter; the flag keeps
        // them from starting a nested layout.
        busy_ = true;
        const int h = parent_->height();
        int x = 0;
        for (QWidget* w : DockedLeft(parent_, favoured)) {
            const QRect r(x, 0, w->width(), h);
            if (w->geometry() != r) w->setGeometry(r);
            x += w->width();
        }
        // In a parent 800 wide, a column of 200 and a bar of 4 leave a room at x = 204, 596 wide.
        // Columns wider than the parent leave width 0.
        const QRect room(x, 0, std::max(0, parent_->width() - x), h);
        for (QObject* o : parent_->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // Hidden fill children are placed too, and several of them get the same room.
            if (w && !w->isWindow() && DockOf(w) == TDock::Fill && w->geometry() != room) w->setGeometry(room);
        }
        busy_ = false;
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Resize:
            case QEvent::Move:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
            case QEvent::ChildRemoved:
                break;
            default:
                return false;
        }
        if (o == parent_) {
            if (e->type() == QEvent::Resize || e->type() == QEvent::ChildRemoved) LayOut();
            return false;
        }
        auto* w = qobject_cast<QWidget*>(o);
        // A child keeps this filter after it is undocked or moved to another parent, so both are
        // checked at each event.
        if (w && w->parentWidget() == parent_ && DockOf(w) != TDock::None)
            LayOut(e->type() == QEvent::ShowToParent ? w : nullptr);
        return false;
    }

private:
    QWidget* parent_;
    bool busy_ = false;
};

TDockFilter* FilterOf(QWidget* parent, bool make) {
    // TDockFilter declares no meta-object of its own, so the object name is what picks it out.
    // Direct children only: a nested parent may have a filter for its own columns.
    auto* f = parent->findChild<TDockFilter*>(QString::fromLatin1(kLayoutName), Qt::FindDirectChildrenOnly);
    if (!f && make) f = new TDockFilter(parent);
    return f;
}

}  // namespace

void SetDock(QWidget* child, TDock dock) {
    if (!child) return;
    child->setProperty(kDockProperty, static_cast<int>(dock));
    QWidget* parent = child->parentWidget();
    if (!parent) return;
    // Undocking creates no filter, but an existing one still lays out, so the other children close
    // the gap.
    TDockFilter* f = FilterOf(parent, dock != TDock::None);
    if (!f) return;
    if (dock != TDock::None) f->Watch(child);
    f->LayOut();
}

TDock DockOf(const QWidget* child) {
    if (!child) return TDock::None;
    const QVariant v = child->property(kDockProperty);
    return v.isValid() ? static_cast<TDock>(v.toInt()) : TDock::None;
}

QRect RoomBesideDocked(const QWidget* parent) {
    if (!parent) return {};
    int x = 0;
    for (const QWidget* w : DockedLeft(parent)) x += w->width();
    return QRect(x, 0, std::max(0, parent->width() - x), parent->height());
}

void LayOutDocked(QWidget* parent) {
    if (!parent) return;
    if (TDockFilter* f = FilterOf(parent, false)) f->LayOut();
}

// ---- TSplitterBar ----

TSplitterBar::TSplitterBar(QWidget* parent, const QColor& color, int width) : QWidget(parent), color_(color) {
    setObjectName(QStringLiteral("Splitter"));
    setCursor(Qt::SplitHCursor);
    InstallSkinAccessibility();
    // Sized before docking, because the layout keeps each left child's width and sets only its
    // place and height.
    resize(width, parent ? parent->height() : 0);
    SetDock(this, TDock::Left);
}

QWidget* TSplitterBar::Neighbour() const {
    QWidget* parent = parentWidget();
    if (!parent) return nullptr;
    QWidget* best = nullptr;
    for (QWidget* w : DockedLeft(parent))
        if (w != this && w->x() < x() && (!best || w->x() > best->x())) best = w;
    return best;
}

void TSplitterBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
}

void TSplitterBar::mousePressEvent(QMouseEvent* e) {
    QWidget* n = Neighbour();
    if (e->button() != Qt::LeftButton || !n) return;
    dragging_ = true;
    // Global coordinates, because the bar moves under the pointer during the drag and local ones
    // would shift with it.
    pressX_ = e->globalPosition().toPoint().x();
    startWidth_ = n->width();
}

void TSplitterBar::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    QWidget* n = Neighbour();
    QWidget* parent = parentWidget();
    if (!n || !parent) return;
    // The column keeps its minimum width, and what fills the rest keeps as much.
    const int minimum = std::max(1, n->minimumWidth());
    // With a parent 800 wide, a column at 0 with minimum 100 and a bar of 4, the limit is 696. In
    // a parent 150 wide it would be 46, so it is raised to 100: clamp needs a maximum no lower
    // than the minimum.
    const int maximum = std::max(minimum, parent->width() - n->x() - width() - minimum);
    const int w = std::clamp(startWidth_ + e->globalPosition().toPoint().x() - pressX_, minimum, maximum);
    if (w != n->width()) n->resize(w, n->height());
}

void TSplitterBar::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

}  // namespace eb
