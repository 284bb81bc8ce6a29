/*
 * Presents the HTML viewer to Qt's accessibility layer as a document with readable text, whose
 * children are the headings and links of the page shown. Qt calls the factory at the end, which
 * builds the document interface for a viewer. That interface answers text, caret and selection
 * queries straight from the viewer, and creates its page items the first time children or the
 * focused child are asked for. The viewer's links generation ties the two together: items remember
 * the number they were made under and turn invalid when it changes, and the document then replaces
 * them at its next sync.
 */
#include "html/htmlaccess.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <vector>

#include "html/htmlviewer.h"
#include "platform/access_list.h"

namespace eb::html {

namespace {

// A heading or a link of the page shown: valid while the viewer shows the layout it was read from.
class TPageItemAccessible : public TAccessibleItem, public QAccessibleActionInterface, public QAccessibleHyperlinkInterface {
public:
    TPageItemAccessible(THTMLViewer* viewer, unsigned generation, bool link, int index)
        : viewer_(viewer), generation_(generation), link_(link), index_(index) {}

    // Guards every read of page data. The generation test comes first because an index from an
    // older layout could still be in range yet name a different link. With 5 links in the same
    // generation, index 4 passes and 5 does not.
    bool isValid() const override {
        if (!viewer_ || viewer_->LinksGeneration() != generation_) return false;
        return index_ >= 0 && index_ < static_cast<int>(link_ ? viewer_->Links().size() : viewer_->Headings().size());
    }
    QWindow* window() const override { return viewer_ ? viewer_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return viewer_ ? QAccessible::queryAccessibleInterface(viewer_) : nullptr; }
    QAccessible::Role role() const override { return link_ ? QAccessible::Link : QAccessible::Heading; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return link_ ? Link().text : Heading().text;
        if (t == QAccessible::Description && link_) return Link().href;
        if (t == QAccessible::Value && link_) return Link().href;
        return {};
    }
    QRect rect() const override {
        if (!isValid()) return {};
        QRect r;
        if (link_) {
            // Link boxes are in document coordinates, so the scroll offset is taken off to get
            // viewport ones: a box at y 500 with the page scrolled by 300 lies at 200. Character
            // rectangles, used for headings below, need no such shift.
            const QPoint off(viewer_->horizontalScrollBar()->value(), viewer_->verticalScrollBar()->value());
            for (const QRect& box : Link().rects) r |= box.translated(-off);
        } else {
            const TPageHeading& h = Heading();
            // The end is exclusive. Uniting the characters one by one covers a heading that wraps
            // over several lines.
            for (int i = h.start; i < h.end; ++i) r |= viewer_->CharacterRect(i);
        }
        return QRect(viewer_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        // A client may still hold an item after the page changed, so a stale one reports only that
        // it is invalid and the viewer is not touched.
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (link_) {
            s.linked = true;
            s.focusable = true;
            s.focused = viewer_->hasFocus() && viewer_->FocusedLink() == index_;
            s.traversed = false;
        }
        const QRect visible(viewer_->viewport()->mapToGlobal(QPoint()), viewer_->viewport()->size());
        s.invisible = !viewer_->isVisible();
        // Both rectangles are in global coordinates here. An item without any area intersects
        // nothing and so counts as offscreen.
        s.offscreen = !rect().intersects(visible);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // Headings offer neither actions nor a hyperlink. For links the casts below matter: with
        // several base classes each interface sits at its own address, and a plain "this" turned
        // into void* would point at the wrong one.
        if (!link_) return nullptr;
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::HyperlinkInterface) return static_cast<QAccessibleHyperlinkInterface*>(this);
        return nullptr;
    }

    // Action: "press" follows the link, as a click does; "setFocus" puts the focus mark on it.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        if (!isValid()) return;
        if (name == pressAction()) {
            viewer_->ActivateLink(index_);
        } else if (name == setFocusAction()) {
            // Both steps are needed: state() reports a link as focused only when the viewer has
            // the keyboard focus and its focused link is this one.
            viewer_->setFocus(Qt::OtherFocusReason);
            viewer_->FocusLink(index_);
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }

    // Hyperlink.
    QString anchor() const override { return isValid() ? Link().text : QString(); }
    QString anchorTarget() const override { return isValid() ? Link().href : QString(); }
    int startIndex() const override { return isValid() ? Link().start : -1; }
    int endIndex() const override { return isValid() ? Link().end : -1; }

    unsigned Generation() const { return generation_; }

private:
    // Neither accessor checks the index or the viewer, so callers must have seen isValid() return
    // true first.
    const TPageLink& Link() const { return viewer_->Links()[static_cast<std::size_t>(index_)]; }
    const TPageHeading& Heading() const { return viewer_->Headings()[static_cast<std::size_t>(index_)]; }

    // Becomes null by itself when the viewer is destroyed, which isValid(), window() and parent()
    // rely on.
    QPointer<THTMLViewer> viewer_;
    unsigned generation_;
    bool link_;
    // Position in the viewer's list of links or of headings, as link_ tells, not the position
    // among the document's children.
    int index_;
};

class TViewerAccessible : public TAccessibleParent, public QAccessibleTextInterface {
public:
    explicit TViewerAccessible(THTMLViewer* v) : TAccessibleParent(v, QAccessible::Document) {}

    THTMLViewer* viewer() const { return static_cast<THTMLViewer*>(object()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString own = viewer()->accessibleName();
            // A name set on the widget wins over the title of the page.
            return own.isEmpty() ? viewer()->DocumentTitle() : own;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.selectableText = true;
        s.multiLine = true;
        return s;
    }

    // Children: the page's headings and links in the order of the text, then the widgets shown
    // (the viewport with the page's form controls, the scroll bars).
    std::vector<QAccessibleInterface*> Children() const override {
        // Must come before items_ is read, since the ids may belong to an earlier layout.
        Sync();
        std::vector<QAccessibleInterface*> out;
        for (QAccessible::Id id : items_) out.push_back(QAccessible::accessibleInterface(id));
        for (QAccessibleInterface* w : ShownWidgets()) {
            // The viewport holds the page's form controls; without any it is an empty filler.
            if (w->object() == viewer()->viewport() && w->childCount() == 0) continue;
            out.push_back(w);
        }
        return out;
    }
    QAccessibleInterface* focusChild() const override {
        Sync();
        if (viewer()->hasFocus() && viewer()->FocusedLink() >= 0)
            for (QAccessible::Id id : items_) {
                QAccessibleInterface* i = QAccessible::accessibleInterface(id);
                // The cast holds because items_ contains only interfaces made by Sync(). The
                // focused link is recognised by where its text starts.
                if (i && i->role() == QAccessible::Link && static_cast<TPageItemAccessible*>(i)->startIndex() ==
                                                                 viewer()->Links()[static_cast<std::size_t>(viewer()->FocusedLink())].start)
                    return i;
            }
        // Without a marked link the focus may be in a child widget, which the base class finds.
        return QAccessibleWidget::focusChild();
    }

    // Text.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // There is at most one selection, so any other index yields the empty range 0, 0. The end
        // is exclusive: start 10 with length 5 gives 10 to 15.
        if (index == 0 && viewer()->HasSelection()) {
            *start = viewer()->SelStart();
            *end = viewer()->SelStart() + viewer()->SelLength();
        }
    }
    int selectionCount() const override { return viewer()->HasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { viewer()->SetSelection(start, end); }
    void removeSelection(int index) override {
        if (index == 0) viewer()->ClearSelection();
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) viewer()->SetSelection(start, end);
    }
    int cursorPosition() const override {
        // The caret is reported at the end of a selection, whichever way it was made: start 10
        // with length 5 gives 15.
        return viewer()->HasSelection() ? viewer()->SelStart() + viewer()->SelLength() : viewer()->SelStart();
    }
    void setCursorPosition(int position) override { viewer()->SetSelection(position, position); }
    QString text(int start, int end) const override {
        const QString& t = viewer()->DocumentText();
        // The start is clamped first because it is the lower bound for the end, and std::clamp
        // needs its bounds in order. In a text of 20 characters, 15 to 30 returns the last five, a
        // negative end means the end of the text, and an end before the start returns nothing.
        start = std::clamp(start, 0, static_cast<int>(t.size()));
        end = end < 0 ? static_cast<int>(t.size()) : std::clamp(end, start, static_cast<int>(t.size()));
        return t.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(viewer()->DocumentText().size()); }
    QRect characterRect(int offset) const override {
        const QRect r = viewer()->CharacterRect(offset);
        // A null rectangle is passed on unmapped, as mapping would give it a position on the
        // screen.
        return r.isNull() ? r : QRect(viewer()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& global) const override {
        const QPoint p = viewer()->viewport()->mapFromGlobal(global);
        if (!viewer()->viewport()->rect().contains(p)) return -1;
        return viewer()->IndexAtViewportPoint(p);
    }
    void scrollToSubstring(int start, int) override {
        const QRect r = viewer()->CharacterRect(start);
        if (r.isNull()) return;
        // The rectangle is relative to the viewport, so the scroll position is added to find the
        // place in the page. The character then lands a third of the way down: scrolled to 300,
        // with its top at 900 and a height of 600, the new position is 1000 and the character
        // stands at 200. Near the top of the page the result is held at 0.
        viewer()->SetVScrollBarPosition(std::max(0, viewer()->VScrollBarPosition() + r.top() - viewer()->viewport()->height() / 3));
    }
    QString attributes(int offset, int* start, int* end) const override {
        // Within a heading the reader hears its level.
        for (const TPageHeading& h : viewer()->Headings())
            if (offset >= h.start && offset < h.end) {
                *start = h.start;
                *end = h.end;
                return QStringLiteral("heading-level:%1;").arg(h.level);
            }
        *start = *end = offset;
        return {};
    }

private:
    // The items of the layout shown; those of an earlier one are dropped.
    void Sync() const {
        THTMLViewer* v = viewer();
        // The flag is needed besides the number: generation_ starts at 0, and a viewer whose own
        // generation is 0 would otherwise never get its items.
        if (synced_ && generation_ == v->LinksGeneration()) return;
        // Deletes the interface objects as well as their ids, so pointers obtained from an earlier
        // Children() or focusChild() must not be used after a sync that finds a new generation.
        for (QAccessible::Id id : items_) QAccessible::deleteAccessibleInterface(id);
        items_.clear();
        synced_ = true;
        // Set before the items are made, as each is stamped with this value and would otherwise be
        // invalid from birth.
        generation_ = v->LinksGeneration();
        struct RItem {
            int start;
            bool link;
            int index;
        };
        std::vector<RItem> order;
        for (std::size_t i = 0; i < v->Headings().size(); ++i) order.push_back({v->Headings()[i].start, false, static_cast<int>(i)});
        for (std::size_t i = 0; i < v->Links().size(); ++i) order.push_back({v->Links()[i].start, true, static_cast<int>(i)});
        // Headings were added first and the sort is stable, so where a heading and a link both
        // start at 40, the heading comes before the link it contains.
        std::stable_sort(order.begin(), order.end(), [](const RItem& a, const RItem& b) { return a.start < b.start; });
        for (const RItem& it : order)
            items_.push_back(QAccessible::registerAccessibleInterface(new TPageItemAccessible(v, generation_, it.link, it.index)));
    }

    // Ids rather than pointers, since Qt owns the registered interfaces. These fields are mutable
    // because the const queries refresh them through Sync().
    mutable std::vector<QAccessible::Id> items_;
    mutable unsigned generation_ = 0;
    mutable bool synced_ = false;
};

// Returning null for other classes leaves them to Qt's remaining factories. The cast also rejects
// a null object or one that is not a viewer, so viewer() can cast without checking.
QAccessibleInterface* HtmlFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("eb::html::THTMLViewer"))
        if (auto* v = qobject_cast<THTMLViewer*>(object)) return new TViewerAccessible(v);
    return nullptr;
}

}  // namespace

void InstallHtmlAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(HtmlFactory);
}

}  // namespace eb::html
