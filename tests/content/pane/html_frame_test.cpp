// THtmlFrame on a packed fixture book with a real main window: panes per screen, page opening and
// preloading, chapter trails and history steps, the link handler's branches, copies, printing,
// fonts and settings, the image hint, keys and pointer.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <filesystem>

#include "pane_fixture.h"
#include "pane_test_host.h"
#include "pdf_readback.h"
#include "platform/settings.h"
#include "skin/DockLayout.h"
#include "store/stream.h"

namespace eb::panetest {
namespace {

// Drives a THtmlFrame through a TestHost that records what the pane asks of its surroundings, then
// compares those records and the state of the viewers with the expected result. A test usually
// sets the host's switches, calls Make to build the frame, and acts by calling the frame or by
// clicking and pointing at elements of the page. The current viewer depends on host.screen, so a
// test changes that before ShowScreenPane. Pages are named by book paths under d:\run\, while
// programs and documents handed to the system are checked as native paths below the book's root.
const std::string kCh1 = "d:\\run\\pages\\ch1.htm";
const std::string kCh1b = "d:\\run\\pages\\ch1b.htm";
const std::string kCh2 = "d:\\run\\pages\\ch2.htm";
const std::string kStart0 = "d:\\run\\pages\\start0.htm";
const std::string kStart1 = "d:\\run\\pages\\start1.htm";
const std::string kOther = "d:\\run\\pages\\other.htm";

// The frame is declared last and therefore destroyed first, while the host it was given a pointer
// to and the book it reads from still exist.
class HtmlFrameTest : public ::testing::Test {
protected:
    // Screen 0: panes 20 and 21 (one viewer); screen 2: pane 30.
    void Make(std::vector<RHTML> records = {}) {
        // An empty list stands for the default set of three panes, so a frame that really has no
        // panes cannot be built through Make.
        if (records.empty())
            records = {Pane(20, 0, QRect(10, 20, 600, 400), kStart0), Pane(21, 0, QRect(50, 60, 300, 200), kStart0),
                       Pane(30, 2, QRect(5, 5, 500, 300), kStart1)};
        // Events still queued by the construction are processed here, so that the checks see the
        // widgets in their settled state.
        frame = std::make_unique<THtmlFrame>(records, &host);
        QApplication::processEvents();
    }
    html::TFrameViewer* Current() { return frame->CurrentViewer(); }
    PaneBook book;
    TestHost host;
    std::unique_ptr<THtmlFrame> frame;
};

// The settings store, path boxes and destination are all supplied, so a call that failed to notice
// the lack of a pane would leave a trace in one of the host's records checked at the end.
TEST_F(HtmlFrameTest, WithoutPanesNothingIsBuiltAndEveryOperationIsQuiet) {
    MemorySettingsStore settings;
    host.settings = &settings;
    host.pathBoxes = true;
    host.destination = "/nonexistent-pane-dest/";
    frame = std::make_unique<THtmlFrame>(std::vector<RHTML>{}, &host);
    EXPECT_EQ(frame->ViewerCount(), 0);
    EXPECT_EQ(Owners().htmlPane, nullptr);  // no pane for the executor to call
    EXPECT_EQ(frame->CurrentViewer(), nullptr);
    frame->ShowScreenPane();
    frame->NoteChapterStart(kCh1);
    frame->OpenPage(20, kCh1);
    TDynamicSwthOneArray noSingles;
    TDynamicSwthGrpArray noGroups;
    frame->GoBack(noSingles, noGroups);
    frame->GoForward(noSingles, noGroups);
    frame->NavigateTo(kCh1);
    frame->GoToHistoryIndex(0);
    frame->SetArchiveListing(true);
    // The archive listing mark does not stick when there is no pane to carry it.
    EXPECT_FALSE(frame->IsArchiveListing());
    frame->FillPanel();
    frame->RestorePaneBounds();
    frame->SelectAllText();
    frame->SavePageCopy();
    frame->PrintPage({});
    frame->PrintPage(kCh1);
    frame->ChooseFont();
    frame->ScrollToTop();
    frame->NextChapter();
    frame->PrevChapter();
    // Destroying the frame is the moment when font settings are written back, so it has to happen
    // before the store is checked for being empty.
    frame.reset();
    EXPECT_EQ(host.beeps, 0);
    EXPECT_TRUE(host.statuses.isEmpty());
    EXPECT_TRUE(host.printed.empty());
    EXPECT_FALSE(host.fontDialogOpenedWith.has_value());
    EXPECT_EQ(host.window.findChildren<html::TFrameViewer*>().size(), 0);
    EXPECT_TRUE(settings.Values().isEmpty());  // nothing to write back either
}

TEST_F(HtmlFrameTest, OneViewerPerScreenShownAtTheFirstPaneOfTheScreen) {
    Make();
    EXPECT_EQ(Owners().htmlPane, frame.get());
    // Three panes give two viewers because panes 20 and 21 lie on the same screen. Viewer indexes
    // follow the list of screens, so index 1 means screen 2 here.
    ASSERT_EQ(frame->ViewerCount(), 2);
    EXPECT_EQ(frame->ViewerScreens(), (std::vector<int>{0, 2}));
    html::TFrameViewer* v = Current();
    ASSERT_EQ(v, frame->Viewer(0));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->geometry(), QRect(10, 20, 600, 400));
    EXPECT_EQ(v->parentWidget(), &host.window);
    EXPECT_EQ(v->CurrentFile(), kStart0);
    EXPECT_TRUE(frame->Viewer(1)->isHidden());
    // A screen's start page is not loaded until that screen is shown, so the hidden viewer has no
    // history yet.
    EXPECT_TRUE(frame->Viewer(1)->History().empty());
    EXPECT_EQ(frame->CurrentEntry(), 0);
    frame.reset();
    // The destructor withdraws the frame from the shared owners, which would otherwise keep a
    // pointer to a deleted object.
    EXPECT_EQ(Owners().htmlPane, nullptr);
}

TEST_F(HtmlFrameTest, TwoPanesOfOneScreenShareTheViewerAndHtmlMovesIt) {
    Make();
    html::TFrameViewer* v = Current();
    frame->NoteChapterStart(kCh2);
    // The pane number selects the rectangle, not a viewer: pane 21 moves the viewer that pane 20
    // was using, and the same object is expected afterwards.
    frame->OpenPage(21, kCh2);
    EXPECT_EQ(Current(), v);
    EXPECT_EQ(frame->ViewerCount(), 2);
    EXPECT_EQ(v->geometry(), QRect(50, 60, 300, 200));
    EXPECT_EQ(v->CurrentFile(), kCh2);
    EXPECT_EQ(frame->CurrentEntry(), 1);
    EXPECT_TRUE(v->isVisible());
    // Back to the first rectangle; the page already in the history is reached by a jump.
    const auto historyBefore = v->History();
    frame->OpenPage(20, kStart0);
    EXPECT_EQ(v->geometry(), QRect(10, 20, 600, 400));
    EXPECT_EQ(v->CurrentFile(), kStart0);
    // Reopening a page that is already in the history must not add an entry; only the current
    // position moves from 1 back to 0.
    EXPECT_EQ(v->History(), historyBefore);
    EXPECT_EQ(frame->CurrentEntry(), 0);
    // An unknown pane number does nothing.
    frame->OpenPage(99, kCh1);
    EXPECT_EQ(v->CurrentFile(), kStart0);
}

TEST_F(HtmlFrameTest, HtmlForAnotherScreenPreloadsItsHiddenViewerAndTheSwitchShowsItAtTheTop) {
    Make();
    html::TFrameViewer* other = frame->Viewer(1);
    // Pane 30 belongs to screen 2 while screen 0 is shown, so the page is loaded into the hidden
    // viewer without showing it.
    frame->OpenPage(30, kOther);
    EXPECT_TRUE(other->isHidden());
    EXPECT_EQ(other->CurrentFile(), kOther);
    EXPECT_EQ(Current()->CurrentFile(), kStart0);  // the shown pane keeps its page
    // The scroll position is moved away from 0 first; otherwise the later check that the switch
    // shows the page at its top would pass without any reset.
    other->SetVScrollBarPosition(200);
    host.screen = 2;
    frame->ShowScreenPane();
    QApplication::processEvents();
    EXPECT_EQ(Current(), other);
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(other->geometry(), QRect(5, 5, 500, 300));
    // The start page is meant for a viewer that has no document yet. Here it would overwrite the
    // page that was opened in advance.
    EXPECT_EQ(other->CurrentFile(), kOther);  // not the start page
    EXPECT_EQ(other->VScrollBarPosition(), 0);
    EXPECT_TRUE(frame->Viewer(0)->isHidden());
    // Returning keeps the pane and its page.
    host.screen = 0;
    frame->ShowScreenPane();
    EXPECT_TRUE(frame->Viewer(0)->isVisible());
    EXPECT_EQ(frame->Viewer(0)->CurrentFile(), kStart0);
    EXPECT_TRUE(other->isHidden());
    host.screen = 0;
    frame->ShowScreenPane();
    EXPECT_TRUE(frame->Viewer(0)->isVisible());
}

TEST_F(HtmlFrameTest, AScreenWithoutPanesHidesThePreviousViewerAndAMissingPageHidesItsViewer) {
    Make();
    // Screen 1 has no record in the default set, so there is no current viewer, and the one shown
    // before must not stay on top of the new screen.
    host.screen = 1;
    frame->ShowScreenPane();
    EXPECT_EQ(frame->CurrentViewer(), nullptr);
    EXPECT_TRUE(frame->Viewer(0)->isHidden());
    host.screen = 0;
    frame->ShowScreenPane();
    EXPECT_TRUE(frame->Viewer(0)->isVisible());
    frame->OpenPage(20, "d:\\run\\pages\\missing.htm");
    EXPECT_TRUE(frame->Viewer(0)->isHidden());
    // A start page that does not exist leaves the screen's viewer hidden.
    frame.reset();
    Make({Pane(20, 0, QRect(0, 0, 100, 100), "d:\\run\\pages\\missing.htm")});
    EXPECT_TRUE(frame->Viewer(0)->isHidden());
}

TEST_F(HtmlFrameTest, TheSecondScreenPutsThePaneIntoTheBackgroundPanelBesideItsDockedColumn) {
    QWidget panel(&host.window);
    panel.setGeometry(100, 50, 400, 300);
    panel.show();
    host.panel = &panel;
    // The record's own rectangle, 200 by 100, plays no part on this screen while the panel exists:
    // the viewer becomes a child of the panel and takes its whole area.
    Make({Pane(20, 1, QRect(120, 60, 200, 100), kStart1)});
    host.screen = 1;
    frame->ShowScreenPane();
    html::TFrameViewer* v = Current();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->parentWidget(), &panel);
    EXPECT_EQ(v->geometry(), panel.rect());
    panel.resize(420, 320);
    EXPECT_EQ(v->geometry(), QRect(0, 0, 420, 320));
    // Opening a page keeps it filling the panel.
    frame->OpenPage(20, kCh2);
    EXPECT_EQ(v->CurrentFile(), kCh2);
    EXPECT_EQ(v->geometry(), QRect(0, 0, 420, 320));
    // The viewer's geometry is relative to the panel, so the panel's position (100, 50) is added
    // to get window coordinates.
    EXPECT_EQ(frame->CurrentPaneRect(), QRect(100, 50, 420, 320));  // in the window's coordinates

    // A column docked at the left of the panel, with its bar: the pane takes the room beside them,
    // and follows the column as it is resized, hidden and shown.
    QWidget column(&panel);
    // The column and its bar are declared after the panel, so they are destroyed before it. In the
    // opposite order the panel's destructor would try to delete these stack objects as its
    // children.
    column.resize(120, 10);
    SetDock(&column, TDock::Left);
    TSplitterBar bar(&panel, Qt::red);
    bar.move(121, 0);
    column.show();  // made after the panel showed
    bar.show();
    EXPECT_EQ(column.geometry(), QRect(0, 0, 120, 320));
    EXPECT_EQ(bar.geometry(), QRect(120, 0, 3, 320));
    // The column takes 120 pixels and the bar 3, so the pane starts at 123 and keeps 420 - 123 =
    // 297 of the panel's width.
    EXPECT_EQ(v->geometry(), QRect(123, 0, 297, 320));
    EXPECT_EQ(frame->CurrentPaneRect(), QRect(100 + 123, 50, 297, 320));
    column.resize(150, 320);
    // Widening the column to 150 moves the pane to 150 + 3 = 153 and leaves it 420 - 153 = 267.
    EXPECT_EQ(v->geometry(), QRect(153, 0, 267, 320));
    column.hide();
    bar.hide();
    // Hidden neighbours take no room, so the pane has the full width again until they are shown.
    EXPECT_EQ(v->geometry(), QRect(0, 0, 420, 320));
    column.show();
    bar.show();
    EXPECT_EQ(v->geometry(), QRect(153, 0, 267, 320));
    frame->FillPanel();  // already aligned: stays beside the column
    EXPECT_EQ(v->geometry(), QRect(153, 0, 267, 320));

    // Back from the standard layout the pane is beside the column again, never over it, and
    // still follows it.
    frame->RestorePaneBounds();
    EXPECT_EQ(v->geometry(), QRect(153, 0, 267, 320));
    EXPECT_EQ(frame->CurrentPaneRect(), QRect(100 + 153, 50, 267, 320));
    // Both sizes change after RestorePaneBounds to prove that the pane is still aligned: 60 + 3 =
    // 63 on the left and 300 - 63 = 237 in width.
    panel.resize(300, 300);
    column.resize(60, 300);
    EXPECT_EQ(v->geometry(), QRect(63, 0, 237, 300));
    // The viewer is a child of the local panel, whose destructor would delete it while the frame,
    // a member that outlives this function, still referred to it.
    frame.reset();  // before the panel goes
}

TEST_F(HtmlFrameTest, FillPanelAndRestorePaneBoundsInTheStandardLayout) {
    Make();
    html::TFrameViewer* v = Current();
    frame->FillPanel();
    EXPECT_EQ(v->geometry(), host.window.rect());
    host.window.resize(900, 700);
    EXPECT_EQ(v->geometry(), QRect(0, 0, 900, 700));
    // The call gives the pane the rectangle of pane 21, but while the pane is aligned the window's
    // size wins.
    frame->OpenPage(21, kCh2);  // an aligned pane stays aligned whatever rectangle it is given
    EXPECT_EQ(v->geometry(), QRect(0, 0, 900, 700));
    // Opening through pane 20 while aligned decides which rectangle comes back: RestorePaneBounds
    // then gives 10, 20, 600, 400 and not the rectangle of pane 21.
    frame->OpenPage(20, kCh1);
    frame->RestorePaneBounds();
    EXPECT_EQ(v->geometry(), QRect(10, 20, 600, 400));
    // After the restore the alignment is off, so a change of the window's size must leave the pane
    // where it is.
    host.window.resize(800, 600);
    EXPECT_EQ(v->geometry(), QRect(10, 20, 600, 400));
}

TEST_F(HtmlFrameTest, BackWithNothingToGoBackToBeepsAndChangesNothing) {
    Make();
    TDynamicSwthOneArray singles(1);
    // This switch names the very page that is shown, so a history step that wrongly went ahead
    // would have something to press and be noticed.
    singles[0].godown = "html20=" + kStart0;
    TDynamicSwthGrpArray groups;
    frame->NoteChapterStart(kStart0);
    frame->GoBack(singles, groups);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(Current()->CurrentFile(), kStart0);
    EXPECT_TRUE(host.presses.empty());
    frame->GoForward(singles, groups);
    EXPECT_EQ(host.beeps, 2);
    EXPECT_EQ(Current()->CurrentFile(), kStart0);
}

TEST_F(HtmlFrameTest, ChapterTrailsGrowWithThePagesShownAndHistoryStepsRePressTheChapterSwitch) {
    Make();
    frame->NoteChapterStart(kCh1);
    frame->OpenPage(20, kCh1);
    // The chapter is not announced again before this click, so the page reached by the link joins
    // the trail of the chapter that is current.
    ClickElement(Current(), "#next");  // followed by the viewer
    ASSERT_EQ(Current()->CurrentFile(), kCh1b);
    frame->NoteChapterStart(kCh2);
    frame->OpenPage(20, kCh2);
    // A trail is one string of the pages seen in a chapter, joined by "; ". The announced chapter
    // page is not entered a second time when it is then opened.
    const auto& trails = frame->ChapterTrails(0);
    ASSERT_EQ(trails.size(), 2u);
    EXPECT_EQ(trails[0], kCh1 + "; " + kCh1b);  // the chapter's own page is in it already
    EXPECT_EQ(trails[1], kCh2);
    EXPECT_EQ(frame->ChapterIndex(), 1);
    // A page already in a trail selects that trail instead of adding one.
    frame->NoteChapterStart(kCh1);
    EXPECT_EQ(frame->ChapterIndex(), 0);
    EXPECT_EQ(frame->ChapterTrails(0).size(), 2u);
    frame->NoteChapterStart(kCh2);

    // A single switch is matched by godown while it is off and by goup while it is on. The second
    // one is on and only its godown names the chapter, so it must not be pressed.
    TDynamicSwthOneArray singles(3);
    singles[0].vx = 10, singles[0].vy = 11, singles[0].state = false, singles[0].godown = "html20=" + kCh1;
    singles[1].vx = 20, singles[1].vy = 21, singles[1].state = true, singles[1].godown = "html20=" + kCh1;  // on: goup counts
    singles[2].vx = 30, singles[2].vy = 31, singles[2].state = true, singles[2].goup = "html20=" + kCh1;
    TDynamicSwthGrpArray groups(2);
    groups[0].vx = 40, groups[0].vy = 41, groups[0].go = "html20=" + kCh1;
    groups[1].vx = 50, groups[1].vy = 51, groups[1].go = "html20=" + kCh2;
    // The step goes from ch2 to ch1b, which lies in the first trail, so the switches are searched
    // for the chapter page ch1 and not for ch1b itself.
    frame->GoBack(singles, groups);
    EXPECT_EQ(Current()->CurrentFile(), kCh1b);
    EXPECT_EQ(frame->ChapterIndex(), 0);
    ASSERT_EQ(host.presses.size(), 3u);
    // Each press lands one pixel inside the switch's corner: 10, 11 becomes 11, 12. Singles come
    // before groups.
    EXPECT_EQ(QPoint(host.presses[0].x, host.presses[0].y), QPoint(11, 12));
    EXPECT_EQ(QPoint(host.presses[1].x, host.presses[1].y), QPoint(31, 32));
    EXPECT_EQ(QPoint(host.presses[2].x, host.presses[2].y), QPoint(41, 42));
    EXPECT_EQ(host.presses[0].mods, Qt::ShiftModifier);
    host.presses.clear();
    frame->GoForward(singles, groups);
    EXPECT_EQ(Current()->CurrentFile(), kCh2);
    ASSERT_EQ(host.presses.size(), 1u);
    // Going forward returns to the second trail, and only the second group names ch2, hence a
    // single press at 50 + 1, 51 + 1.
    EXPECT_EQ(QPoint(host.presses[0].x, host.presses[0].y), QPoint(51, 52));
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(HtmlFrameTest, AnEmptyChapterKeyPressesNothing) {
    Make();
    // With an empty key no switch may be pressed, even though the group below names the page that
    // the step goes back to.
    frame->NoteChapterStart("");
    frame->OpenPage(20, kCh1);
    frame->OpenPage(20, kCh2);
    TDynamicSwthOneArray singles;
    TDynamicSwthGrpArray groups(1);
    groups[0].go = "html20=" + kCh1;
    frame->GoBack(singles, groups);
    EXPECT_EQ(Current()->CurrentFile(), kCh1);
    EXPECT_TRUE(host.presses.empty());
}

TEST_F(HtmlFrameTest, EveryPageChangeReachesTheTextLineHistoryControlsTreeListingAndFontFolder) {
    host.textMessages = true;
    host.extractor = true;
    Make();
    // Building the frame has already opened the start page and filled these lists, so they are
    // emptied; the refresh count is saved and compared by difference instead.
    host.texts.clear();
    host.syncs.clear();
    host.listingUpdates.clear();
    host.fontFolders.clear();
    const int refreshes = host.refreshes;
    frame->OpenPage(20, kCh2);
    ASSERT_FALSE(host.texts.empty());
    // The two trailing blanks belong to the text sent to the text line and are part of the
    // expectation.
    EXPECT_EQ(host.texts.back(), std::make_pair(1, QStringLiteral("Chapter two  ")));
    EXPECT_EQ(host.refreshes, refreshes + 1);
    EXPECT_EQ(host.syncs, (std::vector<std::string>{"fromhistory"}));
    EXPECT_EQ(host.listingUpdates, (std::vector<std::string>{kCh2}));
    EXPECT_EQ(host.fontFolders, (std::vector<std::string>{kCh2}));
    // Without text lines or extractor those owners are left alone.
    host.textMessages = false;
    host.extractor = false;
    host.texts.clear();
    // After ch2 was opened, index 1 reaches the start page, so these indexes count from the newest
    // page, whereas CurrentEntry gives 0 for the start page.
    frame->GoToHistoryIndex(1);
    EXPECT_EQ(Current()->CurrentFile(), kStart0);
    EXPECT_TRUE(host.texts.empty());
    EXPECT_EQ(host.listingUpdates.size(), 1u);
    // The history controls are synchronised whether or not there are text lines or an extractor,
    // so their count rises to 2 while the listing stays at 1.
    EXPECT_EQ(host.syncs.size(), 2u);
}

TEST_F(HtmlFrameTest, NavigateToLoadsNewPagesAndJumpsToKnownOnesAtTheTop) {
    Make();
    html::TFrameViewer* v = Current();
    frame->NavigateTo(kCh2);
    EXPECT_EQ(v->CurrentFile(), kCh2);
    EXPECT_TRUE(v->IsVisited(kCh2));
    // The position is changed before leaving the page, so that finding 0 on the return shows a
    // jump to the top and not a remembered place.
    v->SetVScrollBarPosition(150);
    frame->NavigateTo(kStart0);
    frame->NavigateTo(kCh2);
    // Three navigations touched two pages, and the return to a known page added no entry.
    EXPECT_EQ(v->History().size(), 2u);
    EXPECT_EQ(v->VScrollBarPosition(), 0);
    v->hide();
    frame->NavigateTo(kOther);
    EXPECT_EQ(v->CurrentFile(), kCh2);  // a hidden pane opens nothing
}

TEST_F(HtmlFrameTest, AnAnchorLinkIsFollowedByTheViewerAndTheStatusBarShowsFileAndAnchor) {
    host.statusBar = true;
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    QTest::mouseMove(v->ActiveViewer()->viewport(), ElementPoint(v, "#anchor"));
    EXPECT_EQ(host.statusText, QString::fromStdString(kCh1) + "#sec");
    QTest::mouseMove(v->ActiveViewer()->viewport(), ElementPoint(v, "#framed"));
    // A link aimed at a frame is shown in a longer form that also names its target; a link without
    // one is shown as the bare path, with any anchor.
    EXPECT_EQ(host.statusText, QStringLiteral("Url: d:\\run\\pages\\ch2.htm  Target: right"));
    frame->SetArchiveListing(true);
    QTest::mouseMove(v->ActiveViewer()->viewport(), ElementPoint(v, "#next"));
    EXPECT_EQ(host.statusText, QString());
    frame->SetArchiveListing(false);
    ClickElement(v, "#anchor");
    EXPECT_EQ(v->CurrentFile(), kCh1);
    // The anchor lies far down the page, so a large scroll position proves that the viewer
    // followed the link although the page did not change.
    EXPECT_GT(v->VScrollBarPosition(), 400);
    EXPECT_FALSE(v->IsVisited(kCh1 + "#sec"));  // not marked by the pane
}

TEST_F(HtmlFrameTest, TheCopyLinkStatusNamesTheDestinationOnlyWithPathBoxes) {
    host.statusBar = true;
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    // The relative address is resolved against the folder of the shown page: ../docs from
    // d:\run\pages leads to d:\run\docs.
    frame->HotSpotTargetCovered(v, "", "copy:../docs/manual.pdf");
    EXPECT_EQ(host.statusText, QStringLiteral("d:\\run\\docs\\manual.pdf"));
    host.pathBoxes = true;
    host.destination = "c:\\dest\\";
    frame->HotSpotTargetCovered(v, "", "copy:../docs/manual.pdf");
    EXPECT_EQ(host.statusText, QStringLiteral("Копирование файла \"d:\\run\\docs\\manual.pdf\" в каталог \"c:\\dest\\\""));
    frame->HotSpotTargetCovered(v, "", "http://example.org/");
    EXPECT_EQ(host.statusText, QStringLiteral("http://example.org/"));
    frame->HotSpotTargetCovered(v, "", "");
    EXPECT_EQ(host.statusText, QString());
    host.statusBar = false;
    // A marker text is planted because an empty string could not show whether the handler left the
    // status alone or cleared it.
    host.statusText = "kept";
    frame->HotSpotTargetCovered(v, "", "ch2.htm");
    EXPECT_EQ(host.statusText, QStringLiteral("kept"));
}

// Links that leave the viewer: what reaches the system or the owners beside the pane.
TEST_F(HtmlFrameTest, OutsideLinksGoToTheirHandlers) {
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    // The history is kept for comparison at the end: none of the links clicked below may count as
    // moving to another page.
    const auto pagesBefore = v->History();

    ClickElement(v, "#web");
    ClickElement(v, "#mail");
    ASSERT_EQ(host.shell.OpenedUrls().size(), 2u);
    EXPECT_EQ(host.shell.OpenedUrls()[0], QUrl("http://example.org/x"));
    EXPECT_EQ(host.shell.OpenedUrls()[1], QUrl("mailto:reader@example.org"));
    // A secure web address is a web address too, never a program named by its ending.
    ClickElement(v, "#secure");
    ASSERT_EQ(host.shell.OpenedUrls().size(), 3u);
    EXPECT_EQ(host.shell.OpenedUrls()[2], QUrl("https://example.org/s.com"));
    EXPECT_TRUE(host.shell.StartedPrograms().empty());
    // A file link that merely contains "http:" opens nothing.
    ClickElement(v, "#fakeweb");
    EXPECT_EQ(host.shell.OpenedUrls().size(), 3u);
    EXPECT_TRUE(host.shell.OpenedFiles().isEmpty());

    ClickElement(v, "#exe");
    ASSERT_EQ(host.shell.StartedPrograms().size(), 1u);
    const auto& started = host.shell.StartedPrograms()[0];
    // The shell must receive the native path of the file, not the book path with its drive letter.
    // The program also gets its own folder as the working folder.
    const auto nativeExe = book.book->Root() / "run" / "tools" / "setup.exe";
    EXPECT_EQ(started.program.toStdString(), nativeExe.string());
    EXPECT_TRUE(started.arguments.isEmpty());
    EXPECT_EQ(started.workingFolder.toStdString(), nativeExe.parent_path().string());
    EXPECT_EQ(host.shell.CurrentFolders().back().toStdString(), nativeExe.parent_path().string());

    ClickElement(v, "#doc");
    ASSERT_EQ(host.shell.OpenedFiles().size(), 1u);
    EXPECT_EQ(host.shell.OpenedFiles()[0].toStdString(), (book.book->Root() / "run" / "docs" / "manual.pdf").string());

    ClickElement(v, "#wav");
    // Sounds and archives go to the owners as book paths. The archive is passed together with the
    // page that held the link.
    EXPECT_EQ(host.sounds, (std::vector<std::string>{"d:\\run\\snd\\bell.wav"}));
    ClickElement(v, "#rar");
    ASSERT_EQ(host.archives.size(), 1u);
    EXPECT_EQ(host.archives[0], std::make_pair(std::string("d:\\run\\arc\\data.rar"), kCh1));

    EXPECT_EQ(v->CurrentFile(), kCh1);
    EXPECT_EQ(v->History(), pagesBefore);
    for (const char* visited : {"d:\\run\\tools\\setup.exe", "d:\\run\\docs\\manual.pdf", "http://example.org/x", "d:\\run\\snd\\bell.wav"})
        EXPECT_TRUE(v->IsVisited(visited)) << visited;
}

TEST_F(HtmlFrameTest, OutsideLinksTheSystemCannotOpenAreSaidToHaveFailed) {
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    // Handed on and opened: nothing to say.
    ClickElement(v, "#web");
    ClickElement(v, "#exe");
    ClickElement(v, "#doc");
    EXPECT_TRUE(host.statuses.isEmpty());
    host.shell.SetSucceed(false);
    ClickElement(v, "#web");
    ClickElement(v, "#mail");
    ClickElement(v, "#exe");
    ClickElement(v, "#doc");
    // The failures come in the order of the clicks. Web and mail links share the first message,
    // while a program and a document have their own.
    EXPECT_EQ(host.statuses, (QStringList{QStringLiteral("Не удалось открыть ссылку"), QStringLiteral("Не удалось открыть ссылку"),
                                          QStringLiteral("Не удалось запустить программу"),
                                          QStringLiteral("Не удалось открыть файл")}));
}

TEST_F(HtmlFrameTest, AProgramOfABookAuthoredOnAnotherDriveStartsFromTheProgramDrive) {
    // The drive has to be set before the frame is built and the link clicked, so that the whole
    // test runs as a book started from e:\.
    host.drive = "e:\\";
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    bool handled = false;
    frame->HotSpotTargetClick(v, "", "D:\\Run\\Tools\\Setup.exe", handled);
    EXPECT_TRUE(handled);
    ASSERT_EQ(host.shell.StartedPrograms().size(), 1u);
    // e:\ is the drive the book runs from: the same folders below it.
    EXPECT_EQ(host.shell.StartedPrograms()[0].program.toStdString(), (book.book->Root() / "run" / "tools" / "setup.exe").string());
    // The visited mark is found under the d: path written in the link, not under the drive the
    // program was started from.
    EXPECT_TRUE(v->IsVisited("d:\\run\\tools\\setup.exe"));
}

TEST_F(HtmlFrameTest, AZipLinkIsSavedWhereTheReaderChoosesAndTheFolderIsRemembered) {
    QTemporaryDir out;
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    ClickElement(v, "#zip");  // cancelled
    ASSERT_EQ(host.saveAsked.size(), 1u);
    EXPECT_EQ(host.saveAsked[0].name, "pack.zip");
    EXPECT_EQ(host.saveAsked[0].filter, QStringLiteral("Zip файлы (*.zip);;Все файлы (*.*)"));
    // The folder is static and may hold what an earlier test left, so its present value is read
    // instead of assuming a fixed one.
    const QString before = THtmlFrame::LastZipFolder();
    EXPECT_EQ(host.saveAsked[0].folder, before);
    host.saveAnswer = out.filePath("saved.zip");
    // Only now does the host have an answer. A completed save stores the archive's bytes under the
    // chosen name and moves the remembered folder, which the third click then offers.
    ClickElement(v, "#zip");
    EXPECT_EQ(testsupport::ReadNativeFile(out.filePath("saved.zip").toStdString()), "PK zip bytes");
    EXPECT_EQ(THtmlFrame::LastZipFolder(), out.path());
    ClickElement(v, "#zip");
    EXPECT_EQ(host.saveAsked.back().folder, out.path());
}

TEST_F(HtmlFrameTest, CopyLinksCopyIntoTheDestinationOnlyWhenPathBoxesExist) {
    QTemporaryDir dest;
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    // The destination is set before the first click, so that the missing path boxes are the only
    // reason why nothing is copied.
    host.destination = dest.path().toStdString() + "/";
    ClickElement(v, "#copy");  // no path boxes: marked visited, nothing copied
    EXPECT_TRUE(v->IsVisited("copy:../docs/manual.pdf"));
    EXPECT_TRUE(QDir(dest.path()).isEmpty());
    EXPECT_EQ(v->CurrentFile(), kCh1);
    host.pathBoxes = true;
    ClickElement(v, "#copy");
    EXPECT_EQ(testsupport::ReadNativeFile(dest.filePath("manual.pdf").toStdString()), "%PDF-1.0 manual");
    // A name that climbs out of the destination is not copied.
    bool handled = false;
    frame->HotSpotTargetClick(v, "", "copy:..", handled);
    EXPECT_TRUE(handled);
    // The one entry is manual.pdf from the earlier copy; the refused name added neither a file nor
    // a folder.
    EXPECT_EQ(QDir(dest.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Dirs).size(), 1);
}

TEST_F(HtmlFrameTest, CopyListPutsTheSelectedSerialOnTheClipboard) {
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    // A known text is put there first, so that a click that copies nothing cannot pass on what the
    // clipboard held before.
    QGuiApplication::clipboard()->setText("before");
    ClickElement(v, "#copylist");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "BBB-222");
    EXPECT_EQ(host.statuses, QStringList{QStringLiteral("Серийный номер скопирован")});
    EXPECT_EQ(v->CurrentFile(), kCh1);
    bool handled = false;
    host.statuses.clear();
    // A list that does not exist still counts as handled, which keeps the viewer from trying to
    // open the address as a page, but no success is announced.
    frame->HotSpotTargetClick(v, "", "copylist:nosuchbox", handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(host.statuses.isEmpty());
}

TEST_F(HtmlFrameTest, ThePageNumberKeepsItsPlaceOnTheSheetAtEveryResolution) {
    QTemporaryDir out;
    Make();
    frame->OpenPage(20, kCh1);
    // 50 and 40 pixels of a 96 dpi screen from the printable area's right and top edges.
    QPrinter a4(QPrinter::HighResolution);
    a4.setOutputFormat(QPrinter::PdfFormat);
    const QRectF page = a4.pageRect(QPrinter::Point);
    for (int dpi : {150, 300, 1200}) {
        host.printDpi = dpi;
        host.pdf = out.filePath(QString("page%1.pdf").arg(dpi));
        frame->PrintPage({});
        const auto words = testsupport::PdfWords(host.pdf);
        bool found = false;
        // Comparing i + 1 with the size avoids subtracting from an unsigned zero when the page
        // yields no words.
        for (std::size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].text == QStringLiteral("Страница") && words[i + 1].text == "1") {
                found = true;
                // Screen pixels become points by 72 / 96: 50 pixels are 37.5 points from the right
                // edge and 40 pixels are 30 points from the top, whatever the printer's
                // resolution.
                EXPECT_NEAR(words[i + 1].box.right(), page.right() - 50 * 72.0 / 96, 1.5) << dpi;
                EXPECT_NEAR(words[i].box.top(), page.top() + 40 * 72.0 / 96, 2.0) << dpi;
            }
        EXPECT_TRUE(found) << dpi;
    }
}

TEST_F(HtmlFrameTest, PrintLinksAndThePrintCommandOpenThePreviewOfTheirViewer) {
    QTemporaryDir out;
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    // No output file is set yet, so the preview opens and closes without printing, but the linked
    // page is marked as visited all the same.
    ClickElement(v, "#print");  // the preview is closed without printing
    ASSERT_EQ(host.printed.size(), 1u);
    EXPECT_FALSE(host.printed[0].first);
    EXPECT_EQ(v->CurrentFile(), kCh1);
    EXPECT_TRUE(v->IsVisited(kCh1b));
    // Printed from the preview: the linked page with its page number, on the sheet.
    host.pdf = out.filePath("page.pdf");
    ClickElement(v, "#print");
    EXPECT_EQ(host.printedPages, 1);
    QString text = testsupport::PdfText(host.pdf);
    EXPECT_TRUE(text.contains("second part")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1")));
    // Text of the page that holds the link must be absent: the linked page is printed while the
    // shown one stays as it is.
    EXPECT_FALSE(text.contains("anchorlink"));
    // The print viewer is gone again.
    EXPECT_EQ(host.window.findChildren<html::TFrameViewer*>().size(), 2);
    // The current page, and a picture page as a picture with the last picture size.
    host.pdf = out.filePath("current.pdf");
    frame->PrintPage({});
    text = testsupport::PdfText(host.pdf);
    EXPECT_TRUE(text.contains("anchorlink"));
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 2")));
    EXPECT_FALSE(host.printed.back().first);
    frame->NavigateTo("d:\\run\\pics\\photo.jpg");
    host.pdf = out.filePath("photo.pdf");
    frame->PrintPage({});
    EXPECT_TRUE(host.printed.back().first);
    EXPECT_EQ(host.printed.back().second, QSize(64, 48));
    // At 72 dpi one pixel of the image is one point of the sheet, so the picture should cover
    // about 48 x 36 = 1728 pixels.
    const QImage sheet = testsupport::PdfPageImage(host.pdf, 1, 72);
    int blue = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            // The limits leave room for colour shifts from compression and scaling, and the check
            // below asks for just over 100 such pixels.
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60 ? 1 : 0;
        }
    EXPECT_GT(blue, 100);  // 64 x 48 screen pixels are 48 x 36 points
    // A stored file from another copy: printed as a picture of the given size, then the mark goes.
    frame->SetPrintAsPicture(true);
    // The size given here applies to the picture passed by name. The mark is used up by one print,
    // so it has to be set again before each such call.
    frame->SetPrintSize(640, 480);
    frame->PrintPage("d:\\run\\pics\\red.png");
    EXPECT_TRUE(host.printed.back().first);
    EXPECT_EQ(host.printed.back().second, QSize(640, 480));
    EXPECT_FALSE(frame->PrintAsPicture());
}

TEST_F(HtmlFrameTest, ThePageHeaderNumbersPagesAtTheRightEdge) {
    Make();
    QImage page(600, 120, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read, so the drawing is complete
        // and the image is free again.
        QPainter p(&page);
        frame->PrintHeader(&p, 3, 600);
    }
    auto inkIn = [&](QRect r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(page.pixel(x, y)) < 128) return true;
        return false;
    };
    // The header ends at 600 - 50 = 550. Ink is expected just left of that, none from 551 on and
    // none in the top 36 rows.
    EXPECT_TRUE(inkIn(QRect(450, 38, 100, 20)));
    EXPECT_FALSE(inkIn(QRect(551, 0, 49, 120)));  // right-aligned at x = width - 50
    EXPECT_FALSE(inkIn(QRect(0, 0, 600, 36)));
    // Without a current viewer the panes' header draws nothing.
    host.screen = 1;
    QImage empty(600, 120, QImage::Format_RGB32);
    empty.fill(Qt::white);
    {
        QPainter p(&empty);
        frame->PrintHeader(&p, 3, 600);
    }
    // inkIn refers to the variable page, so the second image is assigned to it before the same
    // check is used again.
    page = empty;
    EXPECT_FALSE(inkIn(QRect(0, 0, 600, 120)));
}

TEST_F(HtmlFrameTest, AnArchiveListingExtractsAMissingMemberBeforeOpeningIt) {
    host.extractor = true;
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    frame->SetArchiveListing(true);
    // The member appears only while the extraction runs. The page can therefore open only if the
    // pane extracts first and looks for the file afterwards.
    host.onExtract = [&] { book.book->Write("run/pages/unpacked.htm", "<title>Unpacked</title><p>out of the archive</p>"); };
    bool handled = false;
    frame->HotSpotTargetClick(v, "", "unpacked.htm", handled);
    // One extraction request is expected, with exactly these two flags; the pane then opens the
    // page itself and reports the click as handled.
    EXPECT_EQ(host.extractions, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_TRUE(handled);
    EXPECT_EQ(v->CurrentFile(), "d:\\run\\pages\\unpacked.htm");
    // The listing's own pages ("as_" in the name) are left to the viewer.
    handled = false;
    frame->HotSpotTargetClick(v, "", "as_frame.htm", handled);
    EXPECT_FALSE(handled);
    // Outside a listing, a viewable page is the viewer's.
    frame->SetArchiveListing(false);
    handled = false;
    frame->HotSpotTargetClick(v, "", "ch2.htm", handled);
    EXPECT_FALSE(handled);
    // The two requests come from unpacked.htm and as_frame.htm; ch2.htm was clicked outside the
    // listing and added none.
    EXPECT_EQ(host.extractions.size(), 2u);  // the as_ page did not exist either
}

TEST_F(HtmlFrameTest, BlankPictureLinksWithoutAnotherCopy) {
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    // The target does not exist, so no second copy is started and the page stays. The next click
    // has an existing picture and must start one.
    ClickElement(v, "#blankmissing");
    EXPECT_TRUE(host.shell.StartedPrograms().empty());
    EXPECT_EQ(v->CurrentFile(), kCh1);
    ClickElement(v, "#blank");
    ASSERT_EQ(host.shell.StartedPrograms().size(), 1u);
    EXPECT_TRUE(host.shell.StartedPrograms()[0].self);
    // The second copy is told what to show by the book path, not by a native one. The picture
    // counts as visited here although this pane did not open it.
    EXPECT_EQ(host.shell.StartedPrograms()[0].arguments, QStringList{"d:\\run\\pics\\red.png"});
    EXPECT_EQ(v->CurrentFile(), kCh1);
    EXPECT_TRUE(v->IsVisited("d:\\run\\pics\\red.png"));
}

TEST_F(HtmlFrameTest, NextAndPreviousChapterWalkTheActiveTree) {
    Make();
    frame->NextChapter();  // no tree: nothing
    TestTree tree;
    // Items 0 and 1 name the same page and items 2 and 4 are blank, so walking forward stops at 0,
    // 3 and 5.
    tree.pages = {"a.htm", "a.htm", "  ", "b.htm", "", "c.htm"};
    host.tree = &tree;
    frame->NextChapter();  // no selection: the first item
    EXPECT_EQ(tree.selected, 0);
    EXPECT_EQ(tree.opened, (std::vector<int>{0}));
    frame->NextChapter();  // skips the same page and the blank one
    EXPECT_EQ(tree.selected, 3);
    frame->NextChapter();
    EXPECT_EQ(tree.selected, 5);
    frame->NextChapter();  // nothing further: stays
    EXPECT_EQ(tree.selected, 5);
    frame->PrevChapter();
    EXPECT_EQ(tree.selected, 3);
    // Going back from item 3 skips the blank item 2 and stops at item 1, the nearest one with
    // another page, even though item 0 names the same page.
    frame->PrevChapter();
    EXPECT_EQ(tree.selected, 1);
    // Six calls were made with a tree and six pages were opened, so the call at the end of the
    // list opened its item again instead of doing nothing.
    EXPECT_EQ(tree.opened.size(), 6u);
}

TEST_F(HtmlFrameTest, PointerAndKeysInThePane) {
    Make();
    frame->OpenPage(20, kCh1);
    html::TFrameViewer* v = Current();
    QWidget* port = v->ActiveViewer()->viewport();
    QTest::mouseMove(port, QPoint(300, 200));
    ASSERT_FALSE(host.moves.empty());
    // A move inside the pane is passed on as -1, -1 and not as a position in the window.
    EXPECT_EQ(host.moves.back(), QPoint(-1, -1));
    QTest::mouseClick(port, Qt::RightButton, {}, QPoint(300, 200));
    EXPECT_GE(host.popupHides, 1);
    ASSERT_EQ(host.popups.size(), 1u);
    EXPECT_EQ(host.popups[0].first, -5);
    // The menu needs screen coordinates, so the click's place in the viewport is mapped before it
    // is compared.
    EXPECT_EQ(host.popups[0].second, port->mapToGlobal(QPoint(300, 200)));
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(host.popups.size(), 1u);
    QTest::keyClick(v->ActiveViewer(), Qt::Key_Return);
    QTest::keyClick(v->ActiveViewer(), Qt::Key_Enter);
    // The main key and the one on the number pad have different codes, and both must reach the
    // same handler.
    EXPECT_EQ(host.enters, 2);
    frame->SelectAllText();
    EXPECT_TRUE(v->ActiveViewer()->HasSelection());
    QGuiApplication::clipboard()->setText("before");
    // Copying needs the selection made just above. The clipboard was given another text first, so
    // the filler text can only come from this key.
    QTest::keyClick(v->ActiveViewer(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("filler line 3"));
    v->SetVScrollBarPosition(300);
    frame->ScrollToTop();
    EXPECT_EQ(v->VScrollBarPosition(), 0);
}

TEST_F(HtmlFrameTest, ChooseFontAppliesToEveryViewerAndReloadsTheShownPage) {
    Make();
    frame->OpenPage(30, kOther);  // a document in the other screen's viewer too
    TPaneFonts chosen{QStringLiteral("Liberation Serif"), QColor(0, 128, 0), 14, QColor(200, 0, 0), QColor(255, 255, 0)};
    host.fontChoice = chosen;
    const int heightBefore = Current()->ActiveViewer()->DocumentHeight();
    // Without a settings store the dialog opens with the defaults. The choice must reach the
    // hidden viewers too, since they are not rebuilt when their screen is shown.
    frame->ChooseFont();
    ASSERT_TRUE(host.fontDialogOpenedWith.has_value());
    EXPECT_EQ(*host.fontDialogOpenedWith, TPaneFonts{});  // the defaults of a first run
    EXPECT_EQ(frame->Fonts(), chosen);
    for (int i = 0; i < frame->ViewerCount(); ++i) {
        EXPECT_EQ(frame->Viewer(i)->Settings().DefFontSize, 14);
        EXPECT_EQ(frame->Viewer(i)->Settings().DefBackground, QColor(255, 255, 0));
    }
    EXPECT_EQ(frame->Viewer(1)->ActiveViewer()->Settings().DefFontName, "Liberation Serif");
    (void)heightBefore;
    const QImage shot = Current()->ActiveViewer()->viewport()->grab().toImage();
    // A pixel near the lower right corner is sampled for the new background. It shows that the
    // page was drawn again, not merely that the setting was stored.
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 30, shot.height() - 5)), QColor(255, 255, 0));  // reloaded
    // Cancelled: nothing changes.
    host.fontChoice.reset();
    frame->ChooseFont();
    EXPECT_EQ(frame->Fonts(), chosen);
}

TEST_F(HtmlFrameTest, TheFiveFontSettingsSurviveARestart) {
    QTemporaryDir folder;
    // Settings are redirected to a temporary folder before a store is opened, so the test neither
    // reads nor changes the user's own.
    SetSettingsLocation(folder.path());
    {
        QtSettingsStore store(QStringLiteral("Pane test book"));
        host.settings = &store;
        Make();
        EXPECT_EQ(Current()->Settings().DefFontName, "Arial");
        EXPECT_EQ(Current()->Settings().DefFontSize, 8);
        EXPECT_EQ(Current()->Settings().DefHotSpotColor, QColor(0x66, 0x33, 0x00));
        EXPECT_EQ(Current()->Settings().DefBackground, QColor(255, 255, 255));
        host.fontChoice = TPaneFonts{QStringLiteral("Liberation Mono"), QColor(1, 2, 3), 11, QColor(4, 5, 6), QColor(7, 8, 9)};
        frame->ChooseFont();
        // The values are written when the frame is destroyed. The reset has to come before they
        // are read and before the local store goes out of scope.
        frame.reset();
        EXPECT_EQ(store.ReadString("FontName"), QStringLiteral("Liberation Mono"));
        // Colours are stored with red in the lowest byte: 1, 2, 3 becomes 0x030201.
        EXPECT_EQ(store.ReadInt("FontColor"), 0x030201);
        EXPECT_EQ(store.ReadInt("FontSize"), 11);
        EXPECT_EQ(store.ReadInt("HotSpotColor"), 0x060504);
        EXPECT_EQ(store.ReadInt("Background"), 0x090807);
    }
    {
        // A new store under the same name stands for the next start of the program, so the values
        // below can only come from what was saved.
        QtSettingsStore store(QStringLiteral("Pane test book"));
        host.settings = &store;
        Make();
        const auto& s = Current()->Settings();
        EXPECT_EQ(s.DefFontName, "Liberation Mono");
        EXPECT_EQ(s.DefFontColor, QColor(1, 2, 3));
        EXPECT_EQ(s.DefFontSize, 11);
        EXPECT_EQ(s.DefHotSpotColor, QColor(4, 5, 6));
        EXPECT_EQ(s.DefBackground, QColor(7, 8, 9));
        EXPECT_EQ(frame->Viewer(1)->Settings().DefFontSize, 11);
        frame.reset();
    }
}

TEST_F(HtmlFrameTest, MissingOrUnreadableSettingsTakeTheirDefaults) {
    MemorySettingsStore store;
    // An empty font name and a size that is not a number count as missing, giving Arial and 8. The
    // valid background beside them is still used, so one bad value does not discard the rest.
    store.Plant("FontName", QString());
    store.Plant("FontSize", QStringLiteral("big"));
    store.Plant("Background", 0x00ff00);
    host.settings = &store;
    Make();
    EXPECT_EQ(frame->Fonts().name, "Arial");
    EXPECT_EQ(frame->Fonts().size, 8);
    EXPECT_EQ(frame->Fonts().color, QColor(0, 0, 0));
    EXPECT_EQ(frame->Fonts().background, QColor(0, 255, 0));
    store.SetWritesFail(true);
    // The destructor tries to save while writes fail. It must neither throw nor disturb what is
    // stored, so the planted text is still there.
    frame.reset();  // failed writes are ignored
    EXPECT_EQ(store.Raw("FontSize").toString(), QStringLiteral("big"));
}

class ImageHintTest : public HtmlFrameTest {
protected:
    void SetUp() override {
        QCursor::setPos(0, 0);  // off every picture, whatever the test before left
        Make();
        frame->OpenPage(20, kCh1);
        v = Current();
        port = v->ActiveViewer()->viewport();
    }
    // Both steps are needed: the move event starts the timer through the viewer, while the timer's
    // tick looks at the real cursor position to see whether it is still on the picture.
    void PointAt(const char* selector) {
        const QPoint p = ElementPoint(v, selector);
        QCursor::setPos(port->mapToGlobal(p));
        QTest::mouseMove(port, p);
    }
    html::TFrameViewer* v = nullptr;
    QWidget* port = nullptr;
};

// The hint's window, with its style sheet, is made when a hint first shows, not with the pane.
TEST_F(ImageHintTest, TheHintWindowIsMadeAtTheFirstHint) {
    EXPECT_EQ(frame->HintWindow(), nullptr);
    PointAt("#alt");
    // The tests call the tick directly, so the delay of two ticks is counted exactly and does not
    // depend on how fast the machine is.
    frame->HintTimerTick();
    EXPECT_EQ(frame->HintWindow(), nullptr);  // not before the hint shows
    frame->HintTimerTick();
    ASSERT_NE(frame->HintWindow(), nullptr);
    QLabel* const first = frame->HintWindow();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->styleSheet().contains("#FFFFE1"));
    EXPECT_TRUE(first->wordWrap());
}

TEST_F(ImageHintTest, APictureWithAlternativeTextShowsItsHintAfterTwoTicksAndHidesItAfterAboutFourSeconds) {
    PointAt("#alt");
    ASSERT_TRUE(frame->HintTimer().isActive());
    EXPECT_EQ(frame->HintTimer().interval(), 200);
    frame->HintTimerTick();
    EXPECT_FALSE(frame->HintShown());
    frame->HintTimerTick();
    ASSERT_TRUE(frame->HintShown());
    EXPECT_TRUE(frame->HintWindow()->isVisible());
    EXPECT_EQ(frame->HintWindow()->text(), "Red box");
    EXPECT_EQ(frame->HintWindow()->pos(), QCursor::pos() + QPoint(0, 18));
    EXPECT_LE(frame->HintWindow()->width(), 310);
    int ticks = 2;
    // The count starts at the two ticks already given and runs until the timer stops by itself.
    // The bound of 100 ends the loop if it never does. 21 ticks of 200 ms make 4.2 seconds.
    while (frame->HintTimer().isActive() && ticks < 100) {
        frame->HintTimerTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 21);  // 21 ticks of 200 ms
    EXPECT_FALSE(frame->HintShown());
    EXPECT_FALSE(frame->HintWindow()->isVisible());
    // Staying on the same picture does not start it again.
    PointAt("#alt");
    EXPECT_FALSE(frame->HintTimer().isActive());
}

TEST_F(ImageHintTest, APictureWithoutAlternativeTextNeverShowsAHint) {
    PointAt("#noalt");
    EXPECT_FALSE(frame->HintTimer().isActive());
    // Even when the timer runs from another picture, the pointer on this one hides the hint.
    PointAt("#alt");
    ASSERT_TRUE(frame->HintTimer().isActive());
    // The timer is already running for the first picture, so it is the next tick that finds a
    // picture without text and stops.
    PointAt("#noalt");
    frame->HintTimerTick();
    frame->HintTimerTick();
    EXPECT_FALSE(frame->HintShown());
    EXPECT_FALSE(frame->HintTimer().isActive());
}

TEST_F(ImageHintTest, LeavingThePictureHidesTheHint) {
    PointAt("#alt");
    frame->HintTimerTick();
    frame->HintTimerTick();
    ASSERT_TRUE(frame->HintShown());
    // Only the cursor is moved and no move event is sent, so the tick itself has to notice that
    // the pointer has left the picture.
    QCursor::setPos(port->mapToGlobal(QPoint(port->width() - 3, port->height() - 3)));
    frame->HintTimerTick();
    EXPECT_FALSE(frame->HintShown());
    EXPECT_FALSE(frame->HintTimer().isActive());
}

TEST_F(ImageHintTest, TheTimerShowsTheHintOnItsOwn) {
    PointAt("#alt");
    // Here the real timer runs. Two ticks take about 400 ms, so the limit of 3000 ms leaves room
    // for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->HintShown(); }, 3000));
    EXPECT_GE(frame->HintTicks(), 2);
}

TEST_F(HtmlFrameTest, SavePageCopyCopiesThePageWithItsCompanionFolder) {
    QTemporaryDir dest;
    // The page and its folder of companion files share the name "saved". One file lies a level
    // deeper, to show that the folder is copied with its subfolders.
    book.book->Write("run/pages/saved.htm", "<title>Saved</title><img src=\"saved.files/a.png\">");
    book.book->Write("run/pages/saved.files/a.png", "PNGA");
    book.book->Write("run/pages/saved.files/sub/b.css", "p{}");
    Make();
    frame->OpenPage(20, "d:\\run\\pages\\saved.htm");
    frame->SavePageCopy();  // no path boxes: nothing
    EXPECT_TRUE(QDir(dest.path()).isEmpty());
    EXPECT_TRUE(host.statuses.isEmpty());
    host.pathBoxes = true;
    host.destination = dest.path().toStdString() + "/";
    frame->SavePageCopy();
    EXPECT_EQ(testsupport::ReadNativeFile(dest.filePath("saved.htm").toStdString()), "<title>Saved</title><img src=\"saved.files/a.png\">");
    EXPECT_EQ(testsupport::ReadNativeFile(dest.filePath("saved.files/a.png").toStdString()), "PNGA");
    EXPECT_EQ(testsupport::ReadNativeFile(dest.filePath("saved.files/sub/b.css").toStdString()), "p{}");
    EXPECT_EQ(host.statuses, QStringList{QStringLiteral("Файл скопирован")});
    // A screen without a box: the reader is asked; cancelled, nothing is written or said.
    host.destination.clear();
    host.statuses.clear();
    frame->SavePageCopy();
    ASSERT_EQ(host.saveAsked.size(), 1u);
    EXPECT_EQ(host.saveAsked[0].name, QStringLiteral("saved.htm"));
    // A cancelled question must not fall back to the bare file name, which would land in the
    // working folder.
    EXPECT_FALSE(std::filesystem::exists("saved.htm"));
    EXPECT_TRUE(host.statuses.isEmpty());
    // Answered: the page under the chosen name, its companion folder beside it.
    QTemporaryDir chosen;
    // The page takes the chosen name but the companion folder keeps its own, because the copied
    // page still refers to saved.files.
    host.saveAnswer = chosen.filePath("копия.htm");
    frame->SavePageCopy();
    EXPECT_EQ(testsupport::ReadNativeFile(chosen.filePath("копия.htm").toStdString()), "<title>Saved</title><img src=\"saved.files/a.png\">");
    EXPECT_EQ(testsupport::ReadNativeFile(chosen.filePath("saved.files/sub/b.css").toStdString()), "p{}");
    EXPECT_EQ(host.statuses, QStringList{QStringLiteral("Файл скопирован")});
    // A destination that takes no files: the copy is reported as not made.
    host.statuses.clear();
    // The /proc file system accepts no new files even from a privileged user, so the copy fails
    // wherever the test runs.
    host.destination = "/proc/";
    frame->SavePageCopy();
    EXPECT_EQ(host.statuses, QStringList{QStringLiteral("Файл не скопирован")});
}

}  // namespace
}  // namespace eb::panetest
