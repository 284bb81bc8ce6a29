#pragma once
// The contents trees: each tree shows a contents file of the book beside the HTML pane, opens the
// page of the item chosen and follows the page shown. A book has up to two trees in one place,
// swapped by "tree1" and "tree2"; "offtree" and "ontree" fold the column away and back.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTreeWidget>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/tree/TreeFile.h"
#include "describe/records.h"
#include "owners/Owners.h"

class QScrollBar;

namespace eb {

// What the trees need from the main window.
class TTreeHost {
public:
    virtual ~TTreeHost() = default;
    // The panel the trees dock in, and the splitter bar beside them.
    virtual QWidget* BackgroundPanel() = 0;
    virtual QWidget* Splitter() = 0;
    virtual int CurrentScreen() const = 0;
    // Windows form, ending with "\".
    virtual std::string ProgramFolder() const = 0;
    // The current screen's buttons: how many, the command of each, and its hint.
    virtual int ButtonCount() const = 0;
    virtual std::string ButtonCommand(int index) const = 0;
    virtual void SetButtonHint(int index, const QString& hint) = 0;
    // The skin's pointer handling (main-window coordinates; -1, -1 clears the hover marks).
    virtual void SkinMouseMove(int x, int y) = 0;
};

class TTreeColumn;

class TTreeViews : public QTreeWidget, public ITreeView, public THtmlFrameTree {
    Q_OBJECT
public:
    // A tree from a "_tree" element, docked at the left of the host's panel; its file (program
    // folder + "fn") is read through the content store, a missing one leaves the tree empty.
    TTreeViews(TTreeHost* host, TTreeColumn* column, const RTree& record, QWidget* parent);
    ~TTreeViews() override;

    // ITreeView.
    void ScreenChanged() override;
    void SetPendingTreePage(const std::string& page) override { pendingPage_ = page; }
    // Shown on the window: the tree and the panel it docks in (the tree's own flag alone stays
    // on while "tree1" or "tree2" marked it on a screen without the panel).
    bool TreeVisible() const override { return isVisibleTo(window()); }

    // Selects the item of a page without opening it ("fromhistory": the page shown).
    void SyncToPage(const std::string& origin);
    // The hints of the screen's "nextchapter" and "prevchapter" buttons.
    void UpdateChapterHints();
    // Selects and opens the next item (after the focused one, wrapping) whose caption contains the
    // text, case ignored; false when none does.
    bool FindItemByCaption(const QString& text);
    // Opens the selected page unless it is the page shown; sender: a tree, whose focused item is
    // then scrolled into view.
    void OpenSelectedPage(QObject* sender);
    // Folds the column away (on) or back.
    void SetCollapsed(bool on);

    // THtmlFrameTree: the chapter commands' walk.
    int ItemCount() const override { return static_cast<int>(entries_.size()); }
    int SelectedItem() const override;
    std::string ItemPage(int index) const override;
    void SelectItem(int index) override;
    void OpenSelectedPage() override { OpenSelectedPage(nullptr); }

    // State.
    bool Collapsed() const { return collapsed_; }
    bool Deselected() const { return deselected_; }
    void SetDeselected(bool on) { deselected_ = on; }
    const std::string& SelectedPage() const { return selectedPage_; }
    const std::string& PendingPage() const { return pendingPage_; }
    const std::vector<RTreeEntry>& Entries() const { return entries_; }
    QTreeWidgetItem* EntryItem(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    int FocusedItem() const;
    // The scroll bar drawn at the tree's left edge.
    QScrollBar* LeftScrollBar() const { return leftBar_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    int IndexOf(const QTreeWidgetItem* item) const;
    // Makes the item the focused and selected one without opening its page, then shows it.
    void Focus(int index);
    // The first item whose page reference equals the name (trimmed, case ignored); -1: none.
    int FirstWithPage(const std::string& name) const;
    void PlaceLeftBar();
    void SelectionChanged();

    TTreeHost* host_;
    TTreeColumn* column_;
    std::vector<RTreeEntry> entries_;
    std::vector<QTreeWidgetItem*> items_;
    // Lower-cased trimmed page reference -> the first item that has it.
    std::unordered_map<std::string, int> firstByPage_;
    bool collapsed_ = false;
    bool deselected_ = false;
    std::string selectedPage_;
    std::string pendingPage_;
    bool quiet_ = false;  // selection set by the program: the page is not opened
    QScrollBar* leftBar_ = nullptr;
};

// The column of trees: makes them from the "_tree" elements (one or two; more: none), registers
// them and the executor's tree commands, and keeps the pane rectangle saved at the first fold.
class TTreeColumn : public QObject, public ITreeCommands {
    Q_OBJECT
public:
    TTreeColumn(TTreeHost* host, const std::vector<RTree>& records, QObject* parent = nullptr);
    ~TTreeColumn() override;

    TTreeViews* MainTree() const { return main_; }
    TTreeViews* SecondaryTree() const { return secondary_; }
    // The tree the chapter commands, SyncToPage and the chapter hints use: the secondary tree when
    // it exists and is shown, else the main tree when shown, else whichever exists.
    TTreeViews* Active() const;
    // Program-wide: the pane's rectangle (main-window coordinates) at the first fold.
    // Saved once, never reset.
    const std::optional<QRect>& SavedPaneRect() const { return savedPaneRect_; }
    void SavePaneRect(const QRect& r) {
        if (!savedPaneRect_) savedPaneRect_ = r;
    }
    // The pane, on the screen where it sits beside the trees, takes the room they leave.
    void AlignPane() const;

    // ITreeCommands.
    void SelectMainTree() override;
    void SelectSecondaryTree() override;
    void ExpandTreeColumn() override;
    void CollapseTreeColumn() override;
    void SyncToPage(const std::string& origin) override;
    THtmlFrameTree* ActiveTree() override { return Active(); }
    bool FindItemByCaption(const QString& text) override;

private:
    void Select(TTreeViews* chosen, TTreeViews* other);

    TTreeHost* host_;
    QPointer<TTreeViews> main_;
    QPointer<TTreeViews> secondary_;
    std::optional<QRect> savedPaneRect_;
};

}  // namespace eb
