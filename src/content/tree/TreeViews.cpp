/*
 * Fills tree widgets from contents-tree files and keeps their selection in step with the page in
 * the HTML pane. A reader's choice runs through SelectionChanged to OpenSelectedPage and on to the
 * pane; a page shown by other means comes back through SyncToPage, which moves the selection under
 * quiet_ so the move itself opens nothing. entries_, items_ and the number stored in each item
 * share one numbering, the file order, and lookups and chapter steps rely on it. TTreeColumn holds
 * up to two trees, switches and collapses them, and registers them in Owners().
 */
#include "content/tree/TreeViews.h"
#include "platform/qtext.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include "describe/values.h"
#include "html/frameviewer.h"
#include "skin/DockLayout.h"
#include "store/text1251.h"

namespace eb {

namespace {

QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

// Both sides of a page comparison must pass through this key: firstByPage_ is filled with it and
// searched with it, so " Ch1.HTM" and "ch1.htm" meet.
std::string PageKey(const std::string& page) { return LowerCase1251(TrimBlanks(page)); }

// Without a "#" find gives npos and the whole string comes back.
std::string CutAtHash(const std::string& s) { return s.substr(0, s.find('#')); }

bool IsAbsolute(const std::string& path) {
    return path.find(":\\") != std::string::npos || path.find(":/") != std::string::npos ||
           (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

html::TFrameViewer* PaneViewer() {
    IHtmlPane* pane = Owners().htmlPane;
    return pane ? pane->CurrentViewer() : nullptr;
}

}  // namespace

// ---- TTreeViews ----

TTreeViews::TTreeViews(TTreeHost* host, TTreeColumn* column, const RTree& record, QWidget* parent)
    : QTreeWidget(parent), host_(host), column_(column) {
    hide();
    setObjectName(QStringLiteral("ContentsTree"));
    setMinimumWidth(30);
    // The record's size is cut by fixed amounts and kept from going below the minimum: vw 283 and
    // vh 590 give 250 by 500, while vw 50 would give 17 and is raised to 30.
    setGeometry(0, 0, std::max(30, record.vw - 33), std::max(0, record.vh - 90));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(false);  // no buttons
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(true);
    // Without tracking, moves with no button pressed would not reach mouseMoveEvent, which passes
    // them to the host.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The element's selection colours, whether or not the window is the active one (the window
    // system decides that, not the reader's focus).
    QPalette pal = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, ToQColor(record.colorselect));
        pal.setColor(group, QPalette::HighlightedText, ToQColor(record.colorselecttext));
    }
    setPalette(pal);

    // The vertical scroll bar on the side opposite to the usual one.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The built-in bar is out of sight but still holds the range and position of the view; this
    // one mirrors it. The two valueChanged connections below do not chase each other, because
    // setValue with an unchanged value emits nothing.
    leftBar_ = new QScrollBar(Qt::Vertical, this);
    leftBar_->hide();
    QScrollBar* inner = verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this](int, int) { PlaceLeftBar(); });
    connect(inner, &QScrollBar::valueChanged, leftBar_, &QScrollBar::setValue);
    connect(leftBar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    // Auto-expand: the item that becomes current opens its children.
    connect(this, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* now, QTreeWidgetItem*) {
        if (now && now->childCount() > 0) now->setExpanded(true);
    });

    // A file that is absent or fails to read leaves entries_ empty: the tree then exists without
    // items, and the methods below have to cope with that.
    const std::string file = host_->ProgramFolder() + record.fn;
    try {
        if (ContentExists(file)) {
            TComprStream s(file);
            entries_ = ReadTreeStream(s);
        }
    } catch (...) {
        entries_.clear();
    }
    // Items are linked to their parents before any of them joins the view, which keeps a
    // large file quick to show.
    items_.reserve(entries_.size());
    QList<QTreeWidgetItem*> top;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const RTreeEntry& e = entries_[i];
        const QString caption = FromCp1251(e.caption);
        // The parser takes a parent from the entries before the line, so e.parent is smaller than
        // i and its item is already in items_.
        QTreeWidgetItem* item = e.parent < 0 ? new QTreeWidgetItem(QStringList(caption))
                                             : new QTreeWidgetItem(items_[static_cast<std::size_t>(e.parent)],
                                                                   QStringList(caption));
        // The entry number travels with the item; IndexOf reads it to get from a Qt item back to
        // entries_.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        if (e.parent < 0) top.push_back(item);
        items_.push_back(item);
        // try_emplace leaves an existing key alone, so of several entries with the same page the
        // first in the file is the one found by name.
        firstByPage_.try_emplace(PageKey(e.page), static_cast<int>(i));
    }
    addTopLevelItems(top);

    SetDock(this, TDock::Left);
    ScreenChanged();
    // Set after ScreenChanged, which marks the tree deselected on any screen but 1: a new tree
    // starts out neither collapsed nor deselected, even if it is hidden.
    collapsed_ = false;
    deselected_ = false;
}

TTreeViews::~TTreeViews() {
    // The base class clears the items after this class's members are gone; blocked signals keep
    // the selection handlers from running on them.
    blockSignals(true);
    ROwners& o = Owners();
    // Compared first, so that a tree registered later in the same place stays registered.
    if (o.mainTree == this) o.mainTree = nullptr;
    if (o.secondaryTree == this) o.secondaryTree = nullptr;
}

// Gives -1 for no item, for one without a number and for a number outside entries_, so callers
// need a single test before indexing.
int TTreeViews::IndexOf(const QTreeWidgetItem* item) const {
    if (!item) return -1;
    bool ok = false;
    const int i = item->data(0, Qt::UserRole).toInt(&ok);
    return ok && i >= 0 && i < ItemCount() ? i : -1;
}

int TTreeViews::SelectedItem() const {
    const auto sel = selectedItems();
    return sel.isEmpty() ? -1 : IndexOf(sel.front());
}

int TTreeViews::FocusedItem() const { return IndexOf(currentItem()); }

std::string TTreeViews::ItemPage(int index) const {
    if (index < 0 || index >= ItemCount()) return {};
    return entries_[static_cast<std::size_t>(index)].page;
}

void TTreeViews::SelectItem(int index) { Focus(index); }

// Selects without opening: quiet_ lets SelectionChanged note the page but holds back
// OpenSelectedPage. Callers that want the page shown call OpenSelectedPage themselves afterwards.
// The auto-expand handler does not look at quiet_, so the item still opens its children.
void TTreeViews::Focus(int index) {
    if (index < 0 || index >= ItemCount()) return;
    QTreeWidgetItem* item = items_[static_cast<std::size_t>(index)];
    quiet_ = true;
    setCurrentItem(item);
    item->setSelected(true);
    quiet_ = false;
    scrollToItem(item);
}

void TTreeViews::SelectionChanged() {
    const int i = SelectedItem();
    // With nothing selected, selectedPage_ keeps the page noted last.
    if (i < 0) return;
    selectedPage_ = entries_[static_cast<std::size_t>(i)].page;
    if (!quiet_) OpenSelectedPage(this);
}

int TTreeViews::FirstWithPage(const std::string& name) const {
    const auto it = firstByPage_.find(PageKey(name));
    return it == firstByPage_.end() ? -1 : it->second;
}

void TTreeViews::ScreenChanged() {
    const int screen = host_->CurrentScreen();
    QWidget* panel = host_->BackgroundPanel();
    if (screen == 1) {
        if (panel) panel->show();
        show();
        deselected_ = false;
    } else {
        // Every screen but the reading one puts the column away, as the first does: it stays off
        // the other screens, and a pending page is never opened in their panes.
        if (panel) panel->hide();
        hide();
        deselected_ = true;
        collapsed_ = false;
    }
    // isHidden asks about the tree's own flag, not whether it can be seen, so a tree shown inside
    // a window that is not yet visible goes on to the pending page.
    if (isHidden() || pendingPage_.empty()) return;
    // Looked up first with its anchor, then without: "text\ch2.htm#s3" is tried as "ch2.htm#s3",
    // then as "ch2.htm". Since the folder is dropped here and not in the index, only entries
    // written as bare names can match.
    const int found = FirstWithPage(TreeFileName(pendingPage_));
    if (found >= 0) {
        Focus(found);
        OpenSelectedPage(nullptr);
        return;
    }
    if (pendingPage_.find('#') == std::string::npos) return;
    const int page = FirstWithPage(TreeFileName(CutAtHash(pendingPage_)));
    if (page >= 0) FindItemByCaption(items_[static_cast<std::size_t>(page)]->text(0));
}

// Opens selectedPage_, which need not be the page of the current item. A null sender means the
// call came from code that has already scrolled, and the scroll at the end is left out.
void TTreeViews::OpenSelectedPage(QObject* sender) {
    IHtmlPane* pane = Owners().htmlPane;
    if (pane && !TrimBlanks(selectedPage_).empty()) {
        // A bare name opens from the program folder; a relative folder is taken from there too
        // (the folder the book's program runs in); a full path is used as written.
        if (TreeFileName(selectedPage_) == selectedPage_) selectedPage_ = host_->ProgramFolder() + selectedPage_;
        const std::string page =
            IsAbsolute(selectedPage_) ? selectedPage_ : CombinePath(host_->ProgramFolder(), selectedPage_);
        // A page already in the pane is not loaded again, so following the pane's own page does
        // not restart it. The comparison ignores case.
        if (!SameText1251(pane->CurrentFile(), page)) {
            html::TFrameViewer* v = pane->CurrentViewer();
            if (v && !v->isHidden())
                pane->NavigateTo(page);
            else
                pane->OpenPage(20, page);
        }
    }
    if (sender && focusPolicy() != Qt::NoFocus && currentItem()) scrollToItem(currentItem());
}

// The origin decides both page and action. A page name is looked up and selected only;
// "fromhistory" stands for the pane's current file, also selected only; an empty origin takes the
// current file too, but opens the matching entry's page.
void TTreeViews::SyncToPage(const std::string& origin) {
    html::TFrameViewer* v = PaneViewer();
    auto expanded = [v](const std::string& s) { return v ? v->HTMLExpandFilename(s) : s; };
    const std::string trimmed = TrimBlanks(origin);
    std::string name;
    if (!trimmed.empty() && AsciiLower(trimmed) != "fromhistory") {
        name = CutAtHash(TreeFileName(expanded(origin)));
    } else {
        IHtmlPane* pane = Owners().htmlPane;
        name = TreeFileName(expanded(pane ? pane->CurrentFile() : std::string()));
    }
    name = TrimBlanks(name);
    // An empty name has to stop here, because entries without a page are indexed under the empty
    // key and one of them would be chosen.
    if (name.empty()) return;
    // An item that already stands for the page keeps the selection: the anchors of one page
    // ("page.htm#part") and repeated entries stay chosen when their page is shown.
    int match = SelectedItem();
    // With "ch2.htm#s3" selected and "Ch2.htm" shown, both keys are "ch2.htm" and the selection
    // stays; otherwise the first entry for the page is taken.
    if (match < 0 || PageKey(CutAtHash(entries_[static_cast<std::size_t>(match)].page)) != PageKey(name))
        match = FirstWithPage(name);
    if (match < 0) {
        UpdateChapterHints();
        return;
    }
    Focus(match);
    if (trimmed.empty()) OpenSelectedPage(nullptr);
    UpdateChapterHints();
}

// Names the neighbouring chapters in the hints of the step buttons. With nothing selected it first
// selects entry 0, without opening it, so there is a place to count from.
void TTreeViews::UpdateChapterHints() {
    if (entries_.empty()) return;
    int selected = SelectedItem();
    if (selected < 0) {
        Focus(0);
        selected = SelectedItem();
        if (selected < 0) return;
    }
    const std::string& ref = entries_[static_cast<std::size_t>(selected)].page;
    // Steps through the file order, which crosses tree levels, past headings without a page and
    // entries repeating the selected reference. For pages "a", "a", "", "b" the step forward from
    // 0 gives 3. References are compared as written, so "a#1" is a different chapter from "a". -1
    // means the end was reached.
    auto chapter = [&](int from, int step) {
        for (int i = from + step; i >= 0 && i < ItemCount(); i += step) {
            const std::string& page = entries_[static_cast<std::size_t>(i)].page;
            if (!TrimBlanks(page).empty() && page != ref) return i;
        }
        return -1;
    };
    auto text = [this](int i) {
        const QTreeWidgetItem* item = items_[static_cast<std::size_t>(i)];
        return item->parent() ? item->parent()->text(0) + QStringLiteral(" : ") + item->text(0) : item->text(0);
    };
    const int prev = chapter(selected, -1), next = chapter(selected, 1);
    for (int b = 0; b < host_->ButtonCount(); ++b) {
        const std::string go = host_->ButtonCommand(b);
        if (SameText1251(go, "nextchapter"))
            host_->SetButtonHint(b, next >= 0 ? text(next) : QStringLiteral("Последний раздел"));
        else if (SameText1251(go, "prevchapter"))
            host_->SetButtonHint(b, prev >= 0 ? text(prev) : QStringLiteral("Первый раздел"));
    }
}

// Searches once round the tree, starting after the focused item and ending with it: with 5 items
// and focus on 3 the order is 4, 0, 1, 2, 3. Repeated calls therefore step through the matches. An
// empty text matches the first item tried.
bool TTreeViews::FindItemByCaption(const QString& text) {
    const int n = ItemCount();
    if (n == 0) return false;
    const int focused = FocusedItem();
    const int start = focused < 0 ? 0 : focused + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (items_[static_cast<std::size_t>(i)]->text(0).contains(text, Qt::CaseInsensitive)) {
            Focus(i);
            OpenSelectedPage(nullptr);
            return true;
        }
    }
    return false;
}

void TTreeViews::SetCollapsed(bool on) {
    QWidget* splitter = host_->Splitter();
    IHtmlPane* pane = Owners().htmlPane;
    if (!on) {
        // Both trees of a column are expanded together; the deselected one only drops its
        // collapsed mark and stays hidden.
        if (!deselected_) {
            show();
            if (splitter) {
                splitter->move(width() + 1, splitter->y());
                splitter->show();
            }
        }
        if (column_->SavedPaneRect()) column_->AlignPane();
    } else {
        // The rectangle the pane has beside the column, before it widens.
        if (pane) column_->SavePaneRect(pane->CurrentPaneRect());
        hide();
        if (splitter) splitter->hide();
        // The pane widens to the whole panel and lays its text out again for the new width.
        column_->AlignPane();
    }
    collapsed_ = on;
}

void TTreeViews::PlaceLeftBar() {
    const QScrollBar* inner = verticalScrollBar();
    // The range goes in before the value, since a scroll bar clamps its value to the range it has
    // at that moment.
    leftBar_->setRange(inner->minimum(), inner->maximum());
    leftBar_->setPageStep(inner->pageStep());
    leftBar_->setSingleStep(inner->singleStep());
    leftBar_->setValue(inner->value());
    const bool need = inner->maximum() > inner->minimum();
    const int w = need ? leftBar_->sizeHint().width() : 0;
    // Changing the margins resizes the viewport, which leads back here through resizeEvent; the
    // comparison ends that round as soon as the width is right.
    if (viewportMargins().left() != w) setViewportMargins(w, 0, 0, 0);
    leftBar_->setVisible(need);
    if (need) leftBar_->setGeometry(frameWidth(), frameWidth(), w, viewport()->height());
}

void TTreeViews::resizeEvent(QResizeEvent* e) {
    QTreeWidget::resizeEvent(e);
    PlaceLeftBar();
}

void TTreeViews::mousePressEvent(QMouseEvent* e) {
    if (IPopupController* p = Owners().popups) p->HideAllPopups();
    // A press below the last item keeps the selection (the chapter steps walk from it).
    if (!itemAt(e->position().toPoint())) return;
    QTreeWidget::mousePressEvent(e);
}

// No lines and no buttons: items open as they are chosen.
void TTreeViews::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {}

void TTreeViews::mouseReleaseEvent(QMouseEvent* e) {
    QTreeWidget::mouseReleaseEvent(e);
    if (IPopupController* p = Owners().popups) p->HideAllPopups();
}

void TTreeViews::mouseMoveEvent(QMouseEvent* e) {
    QTreeWidget::mouseMoveEvent(e);
    host_->SkinMouseMove(-1, -1);
}

// ---- TTreeColumn ----

TTreeColumn::TTreeColumn(TTreeHost* host, const std::vector<RTree>& records, QObject* parent)
    : QObject(parent), host_(host) {
    // With no records, or more than two, no tree is made and nothing is registered; the other
    // methods test both pointers for that reason.
    if (!host_ || records.empty() || records.size() > 2) return;
    QWidget* panel = host_->BackgroundPanel();
    // The first record becomes the secondary tree, so a book with a single tree has secondary_ and
    // no main_.
    secondary_ = new TTreeViews(host_, this, records[0], panel);
    if (records.size() == 2) main_ = new TTreeViews(host_, this, records[1], panel);
    // What a screen reader calls each tree (its hidden column header says the same).
    auto name = [](TTreeViews* t, const QString& n) {
        if (!t) return;
        t->setAccessibleName(n);
        t->setHeaderLabels({n});
    };
    // The first tree of the book is its contents; a second one, its index.
    name(secondary_, QString::fromUtf8("Содержание"));
    name(main_, QString::fromUtf8("Указатель"));
    // The bar starts beside the column.
    if (QWidget* s = host_->Splitter()) s->move(secondary_->width() + 1, 0);
    ROwners& o = Owners();
    o.secondaryTree = secondary_;
    o.mainTree = main_;
    o.trees = this;
}

TTreeColumn::~TTreeColumn() {
    ROwners& o = Owners();
    if (o.trees == this) o.trees = nullptr;
    delete main_.data();
    delete secondary_.data();
}

// A tree on show wins, the secondary before the main. When both are hidden one is still returned,
// so that the selection can follow the page while the column is away.
TTreeViews* TTreeColumn::Active() const {
    if (secondary_ && !secondary_->isHidden()) return secondary_;
    if (main_ && !main_->isHidden()) return main_;
    if (secondary_) return secondary_;
    return main_;
}

void TTreeColumn::AlignPane() const {
    IHtmlPane* pane = Owners().htmlPane;
    if (pane && host_->CurrentScreen() == 1) pane->FillPanel();
}

// In a collapsed column this changes only the deselected marks; SetCollapsed(false) later shows
// the tree chosen here. A null chosen still puts the other tree away.
void TTreeColumn::Select(TTreeViews* chosen, TTreeViews* other) {
    if (chosen) {
        if (!chosen->Collapsed()) {
            chosen->show();
            if (other) other->hide();
            if (QWidget* s = host_->Splitter()) s->move(chosen->width() + 1, s->y());
            AlignPane();
        }
        chosen->SetDeselected(false);
    }
    if (other) {
        if (!other->Collapsed()) other->hide();
        other->SetDeselected(true);
    }
}

void TTreeColumn::SelectMainTree() { Select(main_, secondary_); }

void TTreeColumn::SelectSecondaryTree() { Select(secondary_, main_); }

void TTreeColumn::ExpandTreeColumn() {
    for (TTreeViews* t : {main_.data(), secondary_.data()})
        if (t && t->Collapsed()) t->SetCollapsed(false);
}

void TTreeColumn::CollapseTreeColumn() {
    // Trees already collapsed are passed over, so a repeated call does not save the pane's
    // rectangle again.
    for (TTreeViews* t : {main_.data(), secondary_.data()})
        if (t && !t->Collapsed()) t->SetCollapsed(true);
}

void TTreeColumn::SyncToPage(const std::string& origin) {
    if (TTreeViews* t = Active()) t->SyncToPage(origin);
}

bool TTreeColumn::FindItemByCaption(const QString& text) {
    // Unlike Active, this prefers the main tree when it is on show, and falls back to the
    // secondary one even if hidden.
    TTreeViews* t = main_ && !main_->isHidden() ? main_.data() : secondary_.data();
    return t && t->FindItemByCaption(text);
}

}  // namespace eb
