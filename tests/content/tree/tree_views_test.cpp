// The contents trees beside a real HTML pane on the offscreen platform: building from the file,
// opening pages by pointer, following the page shown, the pending page of "screen" commands,
// chapter steps and hints, the two trees and their column commands, the pane beside the column.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>

#include "tree_fixture.h"

namespace eb::treetest {
namespace {

class CountingPopups : public IPopupController {
public:
    void ShowPopup(int, const QPoint&) override {}
    void RebuildPopups() override {}
    void HideAllPopups() override { ++hides; }
    bool PopupKey(int, Qt::KeyboardModifiers) override { return false; }
    int hides = 0;
};

TEST_F(TreeTest, TheTreesComeFromTheirFilesWithTheElementsLook) {
    Make();
    ASSERT_NE(Contents(), nullptr);
    ASSERT_NE(Index(), nullptr);
    EXPECT_EQ(Owners().secondaryTree, Contents());
    EXPECT_EQ(Owners().mainTree, Index());
    EXPECT_EQ(Owners().trees, column.get());
    TTreeViews* t = Contents();
    ASSERT_EQ(t->ItemCount(), 7);
    EXPECT_EQ(t->topLevelItemCount(), 4);
    EXPECT_EQ(t->EntryItem(3)->text(0), QStringLiteral("Часть"));
    EXPECT_EQ(t->EntryItem(3)->parent(), t->EntryItem(2));
    EXPECT_EQ(t->EntryItem(2)->parent(), t->EntryItem(1));
    EXPECT_EQ(t->ItemPage(4), "pages\\deep.htm");
    // No header, no buttons, no frame; the element's selection colours; docked at the left.
    EXPECT_TRUE(t->isHeaderHidden());
    EXPECT_FALSE(t->rootIsDecorated());
    EXPECT_EQ(t->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(t->palette().color(QPalette::Active, QPalette::Highlight), QColor(32, 48, 112));
    EXPECT_EQ(t->palette().color(QPalette::Active, QPalette::HighlightedText), QColor(255, 216, 112));
    EXPECT_EQ(DockOf(t), TDock::Left);
    EXPECT_EQ(t->width(), 200);
    EXPECT_EQ(Index()->width(), 120);
    // On the first screen the column and its panel are away.
    EXPECT_TRUE(t->isHidden());
    EXPECT_TRUE(host.panelWidget->isHidden());
    EXPECT_FALSE(t->Deselected());

    Switch(1);
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(host.panelWidget->isVisible());
    EXPECT_EQ(t->geometry(), QRect(0, 0, 200, 421));  // as high as the panel
    // The start page's item is chosen, painted in the element's colours, without branch marks.
    ASSERT_EQ(t->SelectedItem(), 0);
    const QImage shot = t->viewport()->grab().toImage();
    const QRect row = t->visualItemRect(t->EntryItem(0));
    EXPECT_EQ(shot.pixelColor(row.right() - 2, row.center().y()), QColor(32, 48, 112));
    t->expandAll();
    const QImage open = t->viewport()->grab().toImage();
    const QRect child = t->visualItemRect(t->EntryItem(2));  // has children, one level in
    ASSERT_GT(child.left(), 0);
    for (int x = 0; x < child.left(); ++x)
        EXPECT_EQ(open.pixelColor(x, child.center().y()), t->palette().color(QPalette::Base)) << x;
}

TEST_F(TreeTest, TheScrollBarSitsAtTheLeftEdge) {
    // A file long enough to scroll.
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "p" + std::to_string(i) + ".htm;Item " + std::to_string(i) + "\r\n";
    book.Add({{"run/long.txt", lines}});
    Make({Tree("long.txt")});
    Switch(1);
    TTreeViews* t = Contents();
    ASSERT_EQ(t->ItemCount(), 200);
    EXPECT_EQ(t->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ASSERT_TRUE(t->LeftScrollBar()->isVisible());
    EXPECT_EQ(t->LeftScrollBar()->x(), 0);
    EXPECT_GE(t->viewport()->x(), t->LeftScrollBar()->width());
    EXPECT_GT(t->LeftScrollBar()->maximum(), 0);
    t->LeftScrollBar()->setValue(t->LeftScrollBar()->maximum());
    EXPECT_EQ(t->verticalScrollBar()->value(), t->verticalScrollBar()->maximum());
}

TEST_F(TreeTest, ClickingAnItemOpensItsPageAndThePageShownLoadsNothing) {
    Make();
    Switch(1);
    TTreeViews* t = Contents();
    ASSERT_EQ(Shown(), "d:\\run\\top.htm");
    const auto loads = [&] { return host.syncs.size(); };  // one per page change
    const std::size_t before = loads();
    Click(t, 0);  // top.htm: the page shown
    EXPECT_EQ(t->SelectedItem(), 0);
    EXPECT_EQ(loads(), before);
    EXPECT_EQ(frame->CurrentHistory().size(), 1u);

    Click(t, 1);  // a bare name: from the program folder
    EXPECT_EQ(Shown(), "d:\\run\\chapter.htm");
    EXPECT_EQ(t->SelectedPage(), "d:\\run\\chapter.htm");  // kept with its folder
    EXPECT_EQ(loads(), before + 1);
    Click(t, 1);  // again: nothing
    EXPECT_EQ(loads(), before + 1);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(50, t->viewport()->height() - 5));  // below the items
    EXPECT_EQ(t->SelectedItem(), 1);

    Click(t, 4);  // a relative folder: from the program folder
    EXPECT_EQ(Shown(), "d:\\run\\pages\\deep.htm");
    Click(t, 6);  // a full path: as written
    EXPECT_EQ(Shown(), "d:\\run\\pages\\abs.htm");
    EXPECT_EQ(t->SelectedItem(), 6);  // the page followed: the same item stays chosen
}

TEST_F(TreeTest, APageOpenedAnotherWayIsSelectedWithoutLoadingItAgain) {
    Make();
    Switch(1);
    TTreeViews* t = Contents();
    frame->NavigateTo("d:\\run\\CH2.HTM");
    EXPECT_EQ(t->SelectedItem(), 5);  // names compared without case
    EXPECT_EQ(frame->CurrentHistory().size(), 2u);
    EXPECT_TRUE(t->visualItemRect(t->EntryItem(5)).intersects(t->viewport()->rect()));
    // A page the tree does not list leaves the selection where it was.
    frame->NavigateTo("d:\\run\\elsewhere.htm");
    EXPECT_EQ(t->SelectedItem(), 5);
    // The main tree is put aside: the secondary one follows.
    column->SelectMainTree();
    frame->NavigateTo("d:\\run\\top.htm");
    EXPECT_EQ(Index()->SelectedItem(), 1);
    EXPECT_EQ(t->SelectedItem(), 5);
}

TEST_F(TreeTest, ThePendingPageIsSelectedAndOpenedAtEverySwitchToTheSecondScreen) {
    Make();
    // "screen2=chapter.htm" as the executor hands it on.
    Contents()->SetPendingTreePage("d:\\run\\chapter.htm");
    Switch(1);
    EXPECT_EQ(Contents()->SelectedItem(), 1);
    EXPECT_EQ(Shown(), "d:\\run\\chapter.htm");
    Click(Contents(), 5);
    EXPECT_EQ(Shown(), "d:\\run\\ch2.htm");
    Switch(0);
    EXPECT_TRUE(Contents()->isHidden());
    Switch(1);  // never cleared: chosen and opened again
    EXPECT_EQ(Contents()->SelectedItem(), 1);
    EXPECT_EQ(Shown(), "d:\\run\\chapter.htm");
    // Any other screen puts the column away and opens nothing in that screen's pane.
    Switch(2);
    EXPECT_TRUE(Contents()->isHidden());
    EXPECT_TRUE(host.panelWidget->isHidden());
    EXPECT_EQ(Contents()->PendingPage(), "d:\\run\\chapter.htm");
}

TEST_F(TreeTest, APendingPageWithAPartIsFoundByItsPagesCaption) {
    Make();
    Switch(1);
    Click(Contents(), 1);  // chapter.htm, "Глава"
    // "small.htm#part" is listed itself; "chapter.htm#part" is not: the item of chapter.htm gives
    // the caption, and the next item after the focused one whose caption holds it is chosen.
    Contents()->SetPendingTreePage("d:\\run\\small.htm#part");
    Switch(0);
    Switch(1);
    EXPECT_EQ(Contents()->SelectedItem(), 3);
    EXPECT_EQ(Shown(), "d:\\run\\small.htm");
    Click(Contents(), 1);
    Contents()->SetPendingTreePage("d:\\run\\chapter.htm#part");
    Switch(0);
    Switch(1);
    EXPECT_EQ(Contents()->SelectedItem(), 5);  // "Глава вторая", after "Глава"
    EXPECT_EQ(Shown(), "d:\\run\\ch2.htm");
    // A part of a page the tree does not list: nothing moves.
    Contents()->SetPendingTreePage("d:\\run\\missing.htm#part");
    Switch(0);
    Switch(1);
    EXPECT_EQ(Contents()->SelectedItem(), 5);
}

TEST_F(TreeTest, ChapterStepsWalkEveryItemAndTheHintsNameTheNeighbours) {
    host.buttons = {{"nextchapter", {}}, {"PrevChapter", {}}, {"html20=x.htm", QStringLiteral("untouched")}};
    Make();
    Switch(1);
    TTreeViews* t = Contents();
    EXPECT_EQ(t->SelectedItem(), 0);  // the start page
    EXPECT_EQ(host.buttons[0].hint, QStringLiteral("Глава"));
    EXPECT_EQ(host.buttons[1].hint, QStringLiteral("Первый раздел"));
    EXPECT_EQ(host.buttons[2].hint, QStringLiteral("untouched"));
    // Forward through every item, the part of small.htm included (the page shown stays with the
    // item that stands for it).
    std::vector<int> walked;
    for (int i = 0; i < 7; ++i) {
        frame->NextChapter();
        walked.push_back(t->SelectedItem());
    }
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3, 4, 5, 6, 6}));
    EXPECT_EQ(Shown(), "d:\\run\\pages\\abs.htm");
    EXPECT_EQ(host.buttons[0].hint, QStringLiteral("Последний раздел"));
    EXPECT_EQ(host.buttons[1].hint, QStringLiteral("Глава вторая"));
    frame->PrevChapter();
    frame->PrevChapter();
    EXPECT_EQ(t->SelectedItem(), 4);
    // An item with a parent is named with it.
    EXPECT_EQ(host.buttons[0].hint, QStringLiteral("Глава вторая"));
    EXPECT_EQ(host.buttons[1].hint, QStringLiteral("Малые тела : Часть"));
}

TEST_F(TreeTest, FoldingTheColumnWidensThePaneAndUnfoldingGivesItsRectangleBack) {
    Make();
    Switch(1);
    column->SelectSecondaryTree();
    const QRect beside = PaneRect();
    EXPECT_EQ(beside, QRect(203, 0, 470, 421));  // the tree, the bar, then the pane
    EXPECT_EQ(host.splitter->geometry(), QRect(200, 0, 3, 421));
    const QRect inWindow = frame->CurrentPaneRect();
    EXPECT_EQ(inWindow, QRect(33 + 203, 90, 470, 421));

    column->CollapseTreeColumn();  // "offtree"
    EXPECT_TRUE(Contents()->Collapsed());
    EXPECT_TRUE(Index()->Collapsed());
    EXPECT_TRUE(Contents()->isHidden());
    EXPECT_TRUE(host.splitter->isHidden());
    EXPECT_EQ(PaneRect(), QRect(0, 0, 673, 421));
    EXPECT_EQ(column->SavedPaneRect(), inWindow);
    EXPECT_FALSE(Contents()->TreeVisible());

    column->ExpandTreeColumn();  // "ontree"
    EXPECT_FALSE(Contents()->Collapsed());
    EXPECT_TRUE(Contents()->isVisible());
    EXPECT_TRUE(Index()->isHidden());  // put aside by "tree2", it stays away
    EXPECT_TRUE(host.splitter->isVisible());
    EXPECT_EQ(PaneRect(), beside);
    EXPECT_EQ(frame->CurrentPaneRect(), inWindow);

    // A second fold keeps the rectangle saved at the first.
    host.splitter->move(400, 0);
    Contents()->resize(260, 421);
    column->CollapseTreeColumn();
    EXPECT_EQ(column->SavedPaneRect(), inWindow);
    column->ExpandTreeColumn();
    EXPECT_EQ(PaneRect(), QRect(263, 0, 410, 421));
}

TEST_F(TreeTest, TheTwoTreesShareThePlaceAndTheCommandsSwapThem) {
    Make();
    Switch(1);
    column->SelectMainTree();  // "tree1": the index
    EXPECT_TRUE(Index()->isVisible());
    EXPECT_TRUE(Contents()->isHidden());
    EXPECT_TRUE(Contents()->Deselected());
    EXPECT_FALSE(Index()->Deselected());
    EXPECT_EQ(column->Active(), Index());
    EXPECT_EQ(PaneRect(), QRect(123, 0, 550, 421));  // beside the narrower tree
    column->SelectSecondaryTree();  // "tree2"
    EXPECT_TRUE(Contents()->isVisible());
    EXPECT_TRUE(Index()->isHidden());
    EXPECT_EQ(column->Active(), Contents());
    EXPECT_EQ(PaneRect(), QRect(203, 0, 470, 421));
    // Folded, a swap only marks which tree comes back.
    column->CollapseTreeColumn();
    column->SelectMainTree();
    EXPECT_TRUE(Index()->isHidden());
    EXPECT_TRUE(Contents()->isHidden());
    column->ExpandTreeColumn();
    EXPECT_TRUE(Index()->isVisible());
    EXPECT_TRUE(Contents()->isHidden());
    EXPECT_EQ(PaneRect(), QRect(123, 0, 550, 421));
}

TEST_F(TreeTest, WithASingleTreeTree1OnlyHidesItAndTree2ShowsIt) {
    Make({Tree("contents.txt")});
    EXPECT_EQ(Index(), nullptr);
    EXPECT_EQ(Owners().mainTree, nullptr);
    Switch(1);
    column->SelectMainTree();
    EXPECT_TRUE(Contents()->isHidden());
    EXPECT_TRUE(Contents()->Deselected());
    EXPECT_EQ(PaneRect(), QRect(3, 0, 670, 421));  // only the bar is left beside it
    EXPECT_EQ(column->Active(), Contents());  // still the tree the chapter steps walk
    column->SelectSecondaryTree();
    EXPECT_TRUE(Contents()->isVisible());
    EXPECT_FALSE(Contents()->Deselected());
    EXPECT_EQ(PaneRect(), QRect(203, 0, 470, 421));
}

TEST_F(TreeTest, MoreThanTwoTreeElementsGiveNoTree) {
    Make({Tree("contents.txt"), Tree("index.txt"), Tree("contents.txt")});
    EXPECT_EQ(Contents(), nullptr);
    EXPECT_EQ(Index(), nullptr);
    EXPECT_EQ(Owners().trees, nullptr);
    column->SelectMainTree();
    column->CollapseTreeColumn();
    column->SyncToPage("fromhistory");
    EXPECT_FALSE(column->FindItemByCaption(QStringLiteral("Глава")));
}

TEST_F(TreeTest, DraggingTheSplitterResizesTheTreeAndThePaneFollows) {
    Make();
    Switch(1);
    column->SelectSecondaryTree();
    const QPoint at = host.splitter->rect().center();
    QTest::mousePress(host.splitter, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(50, 0)), host.splitter->mapToGlobal(QPointF(at + QPoint(50, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(host.splitter, &move);
    QTest::mouseRelease(host.splitter, Qt::LeftButton, {}, at + QPoint(50, 0));
    EXPECT_EQ(Contents()->width(), 250);
    EXPECT_EQ(host.splitter->x(), 250);
    EXPECT_EQ(PaneRect(), QRect(253, 0, 420, 421));
}

TEST_F(TreeTest, TheContentsSearchFindsCaptionsAfterTheFocusedItemAndWraps) {
    Make();
    Switch(1);
    column->SelectSecondaryTree();
    EXPECT_TRUE(column->FindItemByCaption(QStringLiteral("глава")));  // case ignored
    EXPECT_EQ(Contents()->SelectedItem(), 1);
    EXPECT_EQ(Shown(), "d:\\run\\chapter.htm");
    EXPECT_TRUE(column->FindItemByCaption(QStringLiteral("ГЛАВА")));
    EXPECT_EQ(Contents()->SelectedItem(), 5);
    EXPECT_TRUE(column->FindItemByCaption(QStringLiteral("Глава")));  // from the end round to the start
    EXPECT_EQ(Contents()->SelectedItem(), 1);
    EXPECT_FALSE(column->FindItemByCaption(QStringLiteral("нет такого")));
    EXPECT_EQ(Contents()->SelectedItem(), 1);
    // The main tree when it shows.
    column->SelectMainTree();
    EXPECT_TRUE(column->FindItemByCaption(QStringLiteral("книги")));
    EXPECT_EQ(Index()->SelectedItem(), 1);
    EXPECT_EQ(Shown(), "d:\\run\\top.htm");
}

TEST_F(TreeTest, APressInATreeHidesThePopupsAndAMoveClearsTheSkinsHover) {
    CountingPopups popups;
    Owners().popups = &popups;
    Make();
    Switch(1);
    Click(Contents(), 2);
    EXPECT_GE(popups.hides, 1);
    host.moves.clear();
    QTest::mouseMove(Contents()->viewport(), QPoint(20, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 6), Contents()->viewport()->mapToGlobal(QPointF(20, 6)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Contents()->viewport(), &move);
    ASSERT_FALSE(host.moves.empty());
    EXPECT_EQ(host.moves.back(), QPoint(-1, -1));
    Owners().popups = nullptr;
}

TEST_F(TreeTest, BadFilesGiveTreesOfWhatCanBeReadAndEveryOperationStaysQuiet) {
    std::string hundredThousand;
    for (int i = 0; i < 100000; ++i) hundredThousand += std::string(static_cast<std::size_t>(i % 7), '\t') + "p" + std::to_string(i) + ".htm;Item\r\n";
    book.Add({{"run/big.txt", hundredThousand},
              {"run/nolineends.txt", "top.htm;Top\nch2.htm;Second\n"},
              {"run/missingpages.txt", TreeText({"nowhere.htm;Нигде", ";", "\t\t\t", "top.htm"})}});
    {
        Make({Tree("big.txt")});
        EXPECT_EQ(Contents()->ItemCount(), 100000);
        Switch(1);
        column->SyncToPage("d:\\run\\p99999.htm");
        EXPECT_EQ(Contents()->SelectedItem(), 99999);
        EXPECT_TRUE(column->FindItemByCaption(QStringLiteral("Item")));
        Reset();
    }
    {
        Make({Tree("nolineends.txt")});
        ASSERT_EQ(Contents()->ItemCount(), 1);
        EXPECT_EQ(Contents()->EntryItem(0)->text(0), QStringLiteral("Topch2.htm"));
        Reset();
    }
    {
        Make({Tree("missingpages.txt")});
        Switch(1);
        ASSERT_EQ(Contents()->ItemCount(), 4);
        Click(Contents(), 0);  // a page that does not exist: the pane keeps what it had
        EXPECT_EQ(Shown(), "d:\\run\\top.htm");
        Click(Contents(), 1);  // no page at all
        Click(Contents(), 2);
        EXPECT_EQ(Shown(), "d:\\run\\top.htm");
        frame->NextChapter();
        Reset();
    }
    {
        Make({Tree("absent.txt"), Tree("absent2.txt")});
        Switch(1);
        EXPECT_EQ(Contents()->ItemCount(), 0);
        column->SelectMainTree();
        column->CollapseTreeColumn();
        column->ExpandTreeColumn();
        column->SyncToPage("fromhistory");
        Contents()->UpdateChapterHints();
        EXPECT_FALSE(column->FindItemByCaption(QString()));
        frame->NextChapter();
        frame->PrevChapter();
        EXPECT_EQ(Shown(), "d:\\run\\top.htm");
    }
}

}  // namespace
}  // namespace eb::treetest
