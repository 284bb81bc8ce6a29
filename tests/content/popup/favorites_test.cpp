// Favorites in the settings and the history lists: the stored form, the limits, failed writes, and
// the real HTML pane reached through the popups (history jumps, the page menu, a favorite reopened
// at its scroll position after a restart).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "content/pane/pane_test_host.h"
#include "popup_fixture.h"

namespace eb::popuptest {
namespace {

TEST(FavoriteValue, CaptionBetweenTheFirstBracesCommandAfterTheFirstClosingBrace) {
    struct Case {
        const char* stored;
        const char* caption;
        const char* command;
    };
    // In the fifth row the first "}" is at position 4, so the caption is "A{B" and the second "}"
    // already belongs to the command. In the fourth the first "}" is at position 1, before any
    // "{", and the command starts right after it.
    const Case cases[] = {
        {"{Page}htmlpos=d:\\run\\a.htm=12", "Page", "htmlpos=d:\\run\\a.htm=12"},
        {"Page}htmlpos=x=1", "Page", "htmlpos=x=1"},         // no "{": the text before "}"
        {"{Page htmlpos=x=1", "", "{Page htmlpos=x=1"},       // no "}": no caption, all command
        {"a}b{c}d", "", "b{c}d"},                             // "}" before "{": no caption
        {"{A{B}}c", "A{B", "}c"},
        {"{}", "", ""},
    };
    for (const Case& c : cases) {
        const RFavoriteCaption f = ParseFavoriteValue(QString::fromUtf8(c.stored));
        EXPECT_EQ(f.caption, QString::fromUtf8(c.caption)) << c.stored;
        EXPECT_EQ(f.command, c.command) << c.stored;
    }
    // A round trip with letters outside ASCII, which must survive both directions.
    const RFavoriteCaption cyr{QStringLiteral("Земля"), "htmlpos=d:\\run\\earth.htm=5"};
    EXPECT_EQ(ParseFavoriteValue(FavoriteValue(cyr)), cyr);
}

// Titles containing "}" are the hard ones. Stored plainly, "a}htmlpos=x=1" would become
// "{a}htmlpos=x=1}htmlpos=...", which reads back as the caption "a" with a wrong command. The list
// puts the brace at the start, in the middle, at the end and doubled, and adds the empty title.
TEST(FavoriteValue, EveryTitleReadsBackWholeAndPlainValuesReadAsBefore) {
    for (const char* title : {"Plain", "a}b", "}", "}}", "end}", "{x}", "{a}}b}", "a}htmlpos=x=1", ""}) {
        const RFavoriteCaption f{QString::fromUtf8(title), "htmlpos=d:\\run\\a.htm=7"};
        EXPECT_EQ(ParseFavoriteValue(FavoriteValue(f)), f) << title << " stored as " << FavoriteValue(f).toStdString();
    }
    // A title without "}" is stored in the plain form, as it always was.
    EXPECT_EQ(FavoriteValue({QStringLiteral("Page"), "htmlpos=x=1"}), QStringLiteral("{Page}htmlpos=x=1"));
    // A value of the plain form whose command begins with "}" still reads as it did.
    EXPECT_EQ(ParseFavoriteValue(QStringLiteral("{A}}c")), (RFavoriteCaption{QStringLiteral("A"), "}c"}));
}

// Positions run from Favorite0 to Favorite16. Only Favorite1 holds a usable value here, so it
// loads as list[0] and is saved as Favorite0.
TEST(FavoriteStore, AMissingPositionIsSkippedAndTheSaveCloseTheGap) {
    MemorySettingsStore store;
    store.WriteString("Favorite1", "{One}htmlpos=d:\\run\\1.htm=0");
    store.WriteString("Favorite5", "");  // empty counts as missing
    store.Plant("Favorite7", QVariant::fromValue(QStringList{"x", "y"}));  // not a string
    store.WriteString("Favorite17", "{Beyond}x");                           // never read
    const TDynamicFavoriteCaption list = LoadFavorites(store);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].caption, "One");
    ASSERT_TRUE(SaveFavorites(store, list));
    EXPECT_EQ(store.ReadString("Favorite0"), QString("{One}htmlpos=d:\\run\\1.htm=0"));
    // Saving one entry also removes the positions after it, including the old Favorite1 and the
    // planted Favorite7. Favorite17 lies outside the range and is left alone.
    for (int n = 1; n < kMaxFavorites; ++n) EXPECT_FALSE(store.Contains(QString("Favorite%1").arg(n))) << n;
    EXPECT_TRUE(store.Contains("Favorite17"));
}

// Saving a list of one over two stored entries would normally rewrite Favorite0 and delete
// Favorite1. When the write fails, the deletion must not happen either, or the reader would lose a
// favorite that was stored nowhere else.
TEST(FavoriteStore, AFailedWriteDeletesNothing) {
    MemorySettingsStore store;
    store.WriteString("Favorite0", "{A}a");
    store.WriteString("Favorite1", "{B}b");
    store.SetWritesFail(true);
    EXPECT_FALSE(SaveFavorites(store, {{"B", "b"}}));
    store.SetWritesFail(false);
    EXPECT_EQ(LoadFavorites(store).size(), 2u);
}

TEST(FavoriteList, TheSameCaptionIgnoringCaseChangesNothingAndTheEighteenthDropsTheOldest) {
    THtmlFavorite f(nullptr, {{"Earth page", "htmlpos=e=0"}});
    // The caption alone decides what counts as a duplicate. The new command is dropped and the old
    // one stays.
    f.Add("EARTH PAGE", "htmlpos=other=99");
    ASSERT_EQ(f.Favorites().size(), 1u);
    EXPECT_EQ(f.Favorites()[0].command, "htmlpos=e=0");
    f.Add(QStringLiteral("Земля"), "z");
    f.Add(QStringLiteral("ЗЕМЛЯ"), "z2");  // Cyrillic letters fold too
    EXPECT_EQ(f.Favorites().size(), 2u);
    // Two entries are present, and i from 2 to 16 adds fifteen more, which fills the list to
    // exactly 17.
    for (int i = 2; i < kMaxFavorites; ++i) f.Add(QString("P%1").arg(i), "c" + std::to_string(i));
    ASSERT_EQ(f.Favorites().size(), 17u);
    // The oldest entry, "Earth page", goes out at the front and the new one joins at the back.
    f.Add("Newest", "n");
    ASSERT_EQ(f.Favorites().size(), 17u);
    EXPECT_EQ(f.Favorites().front().caption, QStringLiteral("Земля"));
    EXPECT_EQ(f.Favorites().back().caption, "Newest");
    // With 17 entries the valid indexes are 0 to 16, so 17 and -1 test both sides of the range.
    f.DeleteFavorite(17);  // beyond the last: nothing
    f.DeleteFavorite(-1);
    EXPECT_EQ(f.Favorites().size(), 17u);
    f.DeleteFavorite(0);
    EXPECT_EQ(f.Favorites().front().caption, "P2");
}

// Entry 0 is the newest page and higher numbers are older. At index 2 of 5, the back list starts
// with entries 3 and 4 in its first slots, while the forward list puts entries 1 and 0 in slots 6
// and 7. At index 9 there are nine newer pages for eight slots, so the nearest eight are listed
// and entry 0 is left out.
TEST(HistoryLists, BackNearestFirstForwardFillingTheLastItems) {
    // Entry 1 has no title and entry 4 has one longer than a list item may show. Both are used
    // after the loop.
    const QStringList titles = {"t0", "", "t2", "t3", QString(100, 'x')};
    struct Case {
        int size, index;
        std::vector<std::string> back, forward;  // commands, "" for a hidden item
    };
    const Case cases[] = {
        {5, 0, {"history=1", "history=2", "history=3", "history=4", "", "", "", ""}, {"", "", "", "", "", "", "", ""}},
        {5, 2, {"history=3", "history=4", "", "", "", "", "", ""}, {"", "", "", "", "", "", "history=1", "history=0"}},
        {0, 0, {"", "", "", "", "", "", "", ""}, {"", "", "", "", "", "", "", ""}},
        {10, 9, {"", "", "", "", "", "", "", ""},
         {"history=8", "history=7", "history=6", "history=5", "history=4", "history=3", "history=2", "history=1"}},
    };
    for (const Case& c : cases) {
        const auto back = HistoryBackItems(titles, c.size, c.index);
        const auto forward = HistoryForwardItems(titles, c.size, c.index);
        for (int i = 0; i < kHistoryListItems; ++i) {
            const auto k = std::size_t(i);
            EXPECT_EQ(back[k].shown, !c.back[k].empty()) << c.index << " back " << i;
            EXPECT_EQ(back[k].command, c.back[k]) << c.index << " back " << i;
            EXPECT_EQ(forward[k].shown, !c.forward[k].empty()) << c.index << " forward " << i;
            EXPECT_EQ(forward[k].command, c.forward[k]) << c.index << " forward " << i;
        }
    }
    // From index 0, slot i of the back list shows entry i + 1, so slot 0 is the untitled entry and
    // slot 3 the overlong title, cut to kHistoryTitleChars.
    const auto back = HistoryBackItems(titles, 5, 0);
    EXPECT_EQ(back[0].caption, QStringLiteral("Без названия"));
    EXPECT_EQ(back[1].caption, "t2");
    EXPECT_EQ(back[3].caption, QString(kHistoryTitleChars, 'x'));
    // Slot 3 from index 4 is entry 8, but only five titles are given, so the placeholder must
    // appear without reading past the list.
    EXPECT_EQ(HistoryBackItems(titles, 9, 4)[3].caption, QStringLiteral("Без названия"));  // no title known
}

// The real pane with the popups beside it.
class PaneAndPopupsTest : public ::testing::Test {
protected:
    // The tests click the page menu by position: 0 copies, 1 selects all, 2 adds a favorite and 3
    // carries a command that is not the pane's.
    void SetUp() override {
        s.window.resize(700, 500);
        s.window.show();
        s.screens.resize(1);
        s.screens[0].popups = {Popup(kPopupHistoryBack), Popup(kPopupHistoryForward), Popup(kPopupFavorite),
                               Popup(kPopupContextHtml, {"Copy", "All", "Add", "Elsewhere"},
                                     {"copyclipboardhtml", "selectallhtml", "addtofavorite", "screen3"})};
    }
    // The controller goes first because its popups act on the pane. Its destruction also saves the
    // favorites, so the store must still exist then.
    void TearDown() override {
        controller.reset();
        frame.reset();
    }
    // The pane and the popups get separate hosts and are never handed to each other here.
    // Animation is off, so a popup is fully shown as soon as it opens.
    void Start(const std::string& page) {
        frame = std::make_unique<THtmlFrame>(std::vector<RHTML>{panetest::Pane(20, 0, QRect(0, 0, 600, 300), page)},
                                             &host);
        controller = std::make_unique<TControlPopupWindow>(std::make_unique<TestPopupHost>(s));
        controller->SetAnimationOffered(false);
        controller->RebuildPopups();
        QApplication::processEvents();
    }
    // Both objects are destroyed before Start runs. Its assignments alone would build each new
    // object while the old one was still alive. The store in s survives, and that is what carries
    // the favorites over.
    void Restart(const std::string& page) {
        controller.reset();
        frame.reset();
        Start(page);
    }
    // Delete mode has no window of its own: kPopupFavoriteDelete opens the favorites popup, so
    // that is the one looked up. Fetch the popup again after a Restart, as the old controller is
    // gone.
    TPopupWindow& Shown(int number) {
        controller->ShowPopup(number, QPoint(100, 100));
        TPopupWindow* p = controller->FindPopup(number == kPopupFavoriteDelete ? kPopupFavorite : number);
        EXPECT_TRUE(p && p->isVisible()) << number;
        return *p;
    }

    // Members are destroyed in reverse order, so the book, the host and the shared state outlive
    // the pane and the controller that use them.
    PopupBook book;
    panetest::TestHost host;
    TestPopupHost::RShared s;
    std::unique_ptr<THtmlFrame> frame;
    std::unique_ptr<TControlPopupWindow> controller;
};

TEST_F(PaneAndPopupsTest, AFavoriteReopensItsPageAtItsScrollPositionAfterARestart) {
    Start(kLong);
    frame->SetScrollPosition(400);
    ASSERT_EQ(frame->ScrollPosition(), 400);
    // Added from the page menu, as the reader does it.
    ClickItem(Shown(kPopupContextHtml), 2);
    ASSERT_EQ(controller->Favorite()->Favorites().size(), 1u);
    // Comes back on a different page, so that finding kLong open later can only be the work of the
    // favorite.
    Restart(kShort);
    // The caption is the page's title, and the command joins the file and the scroll position with
    // "=".
    EXPECT_EQ(s.store.ReadString("Favorite0"), QString("{Long page}htmlpos=d:\\run\\pages\\long.htm=400"));
    ASSERT_EQ(frame->CurrentFile(), kShort);

    TPopupWindow& fav = Shown(kPopupFavorite);
    ASSERT_EQ(fav.ItemCount(), 1);
    EXPECT_EQ(fav.Item(0).Caption(), "Long page");
    ClickItem(fav, 0);
    EXPECT_FALSE(fav.isVisible());
    EXPECT_EQ(frame->CurrentFile(), kLong);
    EXPECT_EQ(frame->ScrollPosition(), 400);
}

TEST_F(PaneAndPopupsTest, HistoryListsFollowThePaneAndJumpInIt) {
    // After three pages the history holds kShort as entry 0, kLong as 1 and kThird as 2, so the
    // back list has two items.
    Start(kThird);
    frame->NavigateTo(kLong);
    frame->NavigateTo(kShort);
    controller->RefillHistoryPopups();
    TPopupWindow& back = Shown(kPopupHistoryBack);
    ASSERT_TRUE(back.Item(0).shown && back.Item(1).shown);
    EXPECT_FALSE(back.Item(2).shown);
    EXPECT_EQ(back.Item(0).Caption(), "Long page");
    EXPECT_EQ(back.Item(1).Caption(), QStringLiteral("Без названия"));
    controller->ShowPopup(kPopupHistoryForward, QPoint(1, 1));  // nothing newer: stays hidden
    EXPECT_FALSE(controller->FindPopup(kPopupHistoryForward)->isVisible());

    // Item 1 carries history=2. The jump moves within the history and keeps the newer pages, so
    // both can appear in the forward list afterwards.
    ClickItem(back, 1);
    EXPECT_EQ(frame->CurrentFile(), kThird);
    // The lists are refilled after the jump, before the forward one is opened, so that they match
    // the new place in the history.
    controller->RefillHistoryPopups();
    TPopupWindow& forward = Shown(kPopupHistoryForward);
    // Two newer pages fill slots 6 and 7, which leaves the first six hidden.
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(forward.Item(i).shown) << i;
    EXPECT_EQ(forward.Item(6).Caption(), "Long page");
    EXPECT_EQ(forward.Item(7).Caption(), "Short");
    EXPECT_EQ(forward.Item(6).Rect().top(), 5);  // the first shown item sits at the margin
    ClickItem(forward, 7);
    EXPECT_EQ(frame->CurrentFile(), kShort);
}

TEST_F(PaneAndPopupsTest, ThePageMenuSelectsCopiesAndHandsOtherCommandsToTheExecutor) {
    Start(kShort);
    // Emptied first, so text left by something else cannot satisfy the check below.
    QGuiApplication::clipboard()->clear();
    // Item 1 selects everything and item 0 then copies it, so the order of these two clicks
    // matters. The pane handles both, and the executor records no run until "screen3" is chosen.
    ClickItem(Shown(kPopupContextHtml), 1);
    ClickItem(Shown(kPopupContextHtml), 0);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("short page"));
    EXPECT_TRUE(s.runs.empty());
    ClickItem(Shown(kPopupContextHtml), 3);
    ASSERT_EQ(s.runs.size(), 1u);
    EXPECT_EQ(s.runs[0].command, "screen3");
}

// The only copy of the new favorite is in memory while writes fail, so a rebuild that read the
// list back from the store would lose it.
TEST_F(PaneAndPopupsTest, FavoritesSurviveAFailedWriteAcrossScreenRebuilds) {
    Start(kLong);
    s.store.SetWritesFail(true);
    controller->AddFavorite();
    ASSERT_EQ(controller->Favorite()->Favorites().size(), 1u);
    controller->RebuildPopups();  // the save fails: the list is kept, not read back
    ASSERT_NE(controller->Favorite(), nullptr);
    ASSERT_EQ(controller->Favorite()->Favorites().size(), 1u);
    EXPECT_EQ(controller->FindPopup(kPopupFavorite)->ItemCount(), 1);
    // With writes working again, destroying the controller saves the list that was kept. The page
    // was never scrolled, hence the position 0.
    s.store.SetWritesFail(false);
    controller.reset();
    EXPECT_EQ(s.store.ReadString("Favorite0"), QString("{Long page}htmlpos=d:\\run\\pages\\long.htm=0"));
}

// Start is not called, so no pane exists and the controller is built by hand.
TEST_F(PaneAndPopupsTest, WithoutAPaneHistoryAndPageCommandsDoNothing) {
    controller = std::make_unique<TControlPopupWindow>(std::make_unique<TestPopupHost>(s));
    controller->SetAnimationOffered(false);
    controller->RebuildPopups();
    ASSERT_EQ(Owners().htmlPane, nullptr);
    controller->AddFavorite();
    EXPECT_TRUE(controller->Favorite()->Favorites().empty());
    // Select all stays a pane command even without a pane: it is dropped and not passed on to the
    // executor, as the empty run list shows.
    ClickItem(Shown(kPopupContextHtml), 1);
    controller->RefillHistoryPopups();
    EXPECT_TRUE(s.runs.empty());
}

}  // namespace
}  // namespace eb::popuptest
