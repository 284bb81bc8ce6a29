// The popups on the offscreen platform: built from a packed fixture book, shown at points, clicked
// with the pointer; what they show is read back from grabbed pixels.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>

#include "owners/Owners.h"
#include "popup_fixture.h"

namespace eb::popuptest {
namespace {

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.window.resize(700, 500);
        // Moved off the origin so that main window coordinates and screen coordinates differ.
        s.window.move(40, 30);
        s.window.show();
    }
    // Destroying the controller saves the favorites into s.store, so it is done while the rest of
    // the fixture is still whole.
    void TearDown() override { controller.reset(); }
    // Screen 0 holds the popups given; more screens may follow.
    void Make(std::vector<RPopupData> popups, int screens = 1) {
        s.screens.resize(std::size_t(screens));
        s.screens[0].popups = std::move(popups);
        controller = std::make_unique<TControlPopupWindow>(std::make_unique<TestPopupHost>(s));
        // Without the slide, a popup is whole as soon as it is shown and can be grabbed at once.
        controller->SetAnimationOffered(false);
        controller->RebuildPopups();
    }
    QRect Desktop() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    PopupBook book;
    TestPopupHost::RShared s;
    std::unique_ptr<TControlPopupWindow> controller;
};

TEST_F(PopupTest, AWideCaptionEndsInDotsAndTheFullCaptionBecomesTheHint) {
    // 120 wide letters cannot fit an item of 180 pixels, while "Short" does and therefore needs no
    // hint.
    const std::string wide(120, 'W');
    Make({Popup(1, {"Short", wide}, {"a", "b"})});
    TPopupWindow* p = controller->FindPopup(1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->ItemCount(), 2);
    EXPECT_TRUE(p->Item(0).Hint().isEmpty());
    EXPECT_EQ(p->Item(1).Hint(), QString::fromStdString(wide));

    // The caption colour (white on the up picture) reaches the last seven columns of neither, and
    // the wide one ends with three separate dots: three runs of white in its rightmost caption part.
    const QImage& up = p->Item(1).Up();
    // The up picture's own colour has a lightness of (160 + 40) / 2 = 100 and the caption is
    // white, so a threshold of 200 picks out the letters alone.
    auto whiteColumn = [&](int x) {
        for (int y = 0; y < up.height(); ++y)
            if (up.pixelColor(x, y).lightness() > 200) return true;
        return false;
    };
    for (int x = kItemW - 7; x < kItemW; ++x) EXPECT_FALSE(whiteColumn(x)) << x;
    // A run starts where a white column follows one without white. Columns 140 to 172 are scanned,
    // the stretch just before the seven empty ones.
    int runs = 0;
    bool in = false;
    for (int x = kItemW - 40; x < kItemW - 7; ++x) {
        const bool w = whiteColumn(x);
        if (w && !in) ++runs;
        in = w;
    }
    EXPECT_GE(runs, 3);  // the end of a "W" may show before the dots

    // The hint is what the pointer's tooltip shows.
    controller->ShowPopup(1, QPoint(100, 100));
    // The tooltip event is sent directly instead of waiting for the pointer to rest, with the same
    // point in popup and in global coordinates.
    QHelpEvent help(QEvent::ToolTip, p->Item(1).Rect().center(), p->mapToGlobal(p->Item(1).Rect().center()));
    QApplication::sendEvent(p, &help);
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(wide));
}

TEST_F(PopupTest, ThreeItemsWithOnePictureListAllShowThatPictureStackedBelowTheMargin) {
    Make({Popup(2, {"One", "Two", "Three"}, {"c1", "c2", "c3"})});
    TPopupWindow* p = controller->FindPopup(2);
    ASSERT_NE(p, nullptr);
    controller->ShowPopup(2, QPoint(100, 100));
    ASSERT_TRUE(p->isVisible());
    // Not shaped: the popup shrinks to its items and margins.
    EXPECT_EQ(p->height(), 3 * kItemH + 2 * 5);
    const QImage face = p->grab().toImage();
    for (int i = 0; i < 3; ++i) {
        const QRect r = p->Item(i).Rect();
        // The left edge is (200 - 180) / 2 = 10 and the tops are 5, 29 and 53: items touch, with
        // no gap between them.
        EXPECT_EQ(r, QRect((kBackW - kItemW) / 2, 5 + i * kItemH, kItemW, kItemH)) << i;
        // Two pixels in from the corner is inside the picture but clear of the caption.
        EXPECT_EQ(face.pixelColor(r.left() + 2, r.top() + 2), kUp) << i;
    }
    EXPECT_EQ(face.pixelColor(2, 2), kBack);
    EXPECT_EQ(face.pixelColor(2, face.height() - 2), kBack);  // the background's bottom rows kept

    // Pointer over the second item: its pointed-at look; pressing the third runs its command
    // through the executor, silently, and hides the popup.
    QTest::mouseMove(p, p->Item(1).Rect().center());
    EXPECT_TRUE(p->Item(1).hover);
    EXPECT_EQ(p->grab().toImage().pixelColor(p->Item(1).Rect().topLeft() + QPoint(2, 2)), kMove);
    ClickItem(*p, 2);
    EXPECT_FALSE(p->isVisible());
    ASSERT_EQ(s.runs.size(), 1u);
    EXPECT_EQ(s.runs[0].command, "c3");
    // The executor receives the command text a second time as the sound argument.
    EXPECT_EQ(s.runs[0].sound, "c3");
    EXPECT_EQ(s.runs[0].silent, 1);
    EXPECT_EQ(s.runs[0].kind, 0);
}

TEST_F(PopupTest, BackListOpensLeftOfThePointFavoritesRightOfIt) {
    s.store.WriteString("Favorite0", "{Page}htmlpos=d:\\run\\a.htm=0");
    Make({Popup(kPopupHistoryBack), Popup(kPopupFavorite)});
    TPopupWindow* back = controller->FindPopup(kPopupHistoryBack);
    TPopupWindow* fav = controller->FindPopup(kPopupFavorite);
    ASSERT_TRUE(back && fav);
    // The history popup has its full number of items from the start, although its record names
    // none; they stay hidden until filled.
    ASSERT_EQ(back->ItemCount(), kHistoryListItems);
    back->SetItem("Earlier", "history=1", 0);
    // SetItem only fills the item. It must also be marked as shown, or the popup has nothing
    // visible and does not open.
    back->SetItemShown(true, 0);
    const QPoint at(400, 200);
    controller->ShowPopup(kPopupHistoryBack, at);
    controller->ShowPopup(kPopupFavorite, at);
    ASSERT_TRUE(back->isVisible() && fav->isVisible());
    // QRect::right() is the last column inside the rectangle, so one more gives the edge that
    // touches the point.
    EXPECT_EQ(back->geometry().right() + 1, at.x());
    EXPECT_EQ(back->y(), at.y());
    EXPECT_EQ(fav->x(), at.x());
    EXPECT_EQ(fav->y(), at.y());
    // Hidden items do not count: one item, one height.
    EXPECT_EQ(back->height(), kItemH + 10);
}

TEST_F(PopupTest, APopupNearTheDesktopEdgesMovesInwardsAndOneTallerThanTheDesktopStaysOnIt) {
    // 500 items of 24 pixels and the margins would need 12010 pixels, more than the desktop is
    // expected to offer.
    std::vector<std::string> many(500, "item"), go(500, "x");
    Make({Popup(1, {"a", "b"}, {"1", "2"}), Popup(2, many, go)});
    const QRect d = Desktop();
    TPopupWindow* p = controller->FindPopup(1);
    // The points overflow at the bottom right, at the top left and at the right edge only, so each
    // axis is corrected in both directions.
    for (const QPoint at : {QPoint(d.right() - 5, d.bottom() - 5), QPoint(d.left() - 300, d.top() - 300),
                            QPoint(d.right() - 5, d.top() + 10)}) {
        controller->ShowPopup(1, at);
        EXPECT_TRUE(d.contains(p->geometry())) << at.x() << "," << at.y();
    }
    controller->ShowPopup(1, QPoint(d.right() - 5, d.top() + 10));
    // Only the axis that overflows is corrected: x moves in until the right edges meet, while y
    // stays as asked.
    EXPECT_EQ(p->geometry().right(), d.right());
    EXPECT_EQ(p->y(), d.top() + 10);

    TPopupWindow* tall = controller->FindPopup(2);
    ASSERT_EQ(tall->ItemCount(), 500);
    controller->ShowPopup(2, QPoint(d.left() + 10, d.top() + 10));
    EXPECT_TRUE(tall->isVisible());
    EXPECT_TRUE(d.contains(tall->geometry()));
    // The popup is cut to the desktop, yet its first item is still drawn in place.
    EXPECT_EQ(tall->grab().toImage().pixelColor(tall->Item(0).Rect().topLeft() + QPoint(2, 2)), kUp);
}

TEST_F(PopupTest, AFixedPositionIsInMainWindowCoordinates) {
    RPopupData fixed = Popup(1, {"a"}, {"1"});
    fixed.xfon = 30;
    fixed.yfon = 40;
    Make({fixed});
    // The point given here has to be ignored, since the record fixes the position.
    controller->ShowPopup(1, QPoint(500, 400));
    EXPECT_EQ(controller->FindPopup(1)->pos(), s.window.mapToGlobal(QPoint(30, 40)));
}

TEST_F(PopupTest, DeleteModeRemovesTheItemAndTheFavoriteAndHidesAnEmptyPopup) {
    s.store.WriteString("Favorite0", "{First}htmlpos=d:\\run\\a.htm=0");
    s.store.WriteString("Favorite1", "{Second}htmlpos=d:\\run\\b.htm=10");
    Make({Popup(kPopupFavorite)});
    TPopupWindow* p = controller->FindPopup(kPopupFavorite);
    ASSERT_EQ(p->ItemCount(), 2);
    // The delete number opens the same favorites popup, but a click then removes the item instead
    // of running its command.
    controller->ShowPopup(kPopupFavoriteDelete, QPoint(100, 100));
    EXPECT_TRUE(p->DeleteMode());
    const int tall = p->height();
    // The popup's items and the favorites list must lose the same entry, or the indexes of later
    // clicks would point at different favorites. The second entry moves to index 0, which is why
    // the next click uses 0 again.
    ClickItem(*p, 0);
    EXPECT_TRUE(p->isVisible());
    ASSERT_EQ(p->ItemCount(), 1);
    EXPECT_EQ(p->Item(0).Caption(), "Second");
    EXPECT_EQ(p->Item(0).command, "htmlpos=d:\\run\\b.htm=10");
    // The popup stays open and shrinks by exactly one item.
    EXPECT_EQ(p->height(), tall - kItemH);
    ASSERT_EQ(controller->Favorite()->Favorites().size(), 1u);
    EXPECT_EQ(controller->Favorite()->Favorites()[0].caption, "Second");
    EXPECT_TRUE(s.runs.empty());  // deleting runs nothing

    // Removing the last item also ends delete mode, so a later showing does not start in it.
    ClickItem(*p, 0);
    EXPECT_EQ(p->ItemCount(), 0);
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(p->DeleteMode());
    EXPECT_TRUE(controller->Favorite()->Favorites().empty());
    controller->ShowPopup(kPopupFavorite, QPoint(100, 100));  // nothing left to show
    EXPECT_FALSE(p->isVisible());

    // Leaving the screen saves the list: nothing remains stored.
    controller.reset();
    EXPECT_FALSE(s.store.Contains("Favorite0"));
    EXPECT_FALSE(s.store.Contains("Favorite1"));
}

TEST_F(PopupTest, AShapedPopupKeepsItsHeightAndGetsItsOutlineOnTheFirstScreen) {
    RPopupData shaped = Popup(1, {"a", "b"}, {"1", "2"});
    // The outline covers 200 by 100 of a background 150 high, so the popup's height and the
    // outline's height can be told apart.
    shaped.vertex = {"0,0", "200,0", "200,100", "0,100"};
    RPopupData plain = Popup(2, {"a", "b"}, {"1", "2"});
    plain.vertex = {"0,0"};  // one point: not shaped
    Make({shaped, plain});
    TPopupWindow* p = controller->FindPopup(1);
    TPopupWindow* q = controller->FindPopup(2);
    EXPECT_TRUE(p->Shaped());
    EXPECT_FALSE(q->Shaped());
    EXPECT_EQ(p->height(), kBackH);
    // Without an outline the height follows the items: 2 * 24 + 10 = 58.
    EXPECT_EQ(q->height(), 2 * kItemH + 10);
    controller->ShowPopup(1, QPoint(50, 50));
    controller->ShowPopup(2, QPoint(300, 50));
    // Showing must not shrink a shaped popup to its items, as it does with a plain one.
    EXPECT_EQ(p->height(), kBackH);
    EXPECT_EQ(p->mask(), QRegion(QPolygon({QPoint(0, 0), QPoint(200, 0), QPoint(200, 100), QPoint(0, 100)})));
    EXPECT_TRUE(q->mask().isEmpty());  // no outline from a single point
    EXPECT_EQ(q->grab().toImage().pixelColor(q->Item(1).Rect().topLeft() + QPoint(2, 2)), kUp);
}

TEST_F(PopupTest, SlidesInOnTheSecondScreenOnlyAfterAPauseSinceTheLastShowing) {
    // Make is not used here because it turns the slide off and builds for screen 0, and this test
    // needs the slide on and screen index 1.
    s.screens.resize(2);
    s.screens[1].popups = {Popup(1, {"a"}, {"1"})};
    controller = std::make_unique<TControlPopupWindow>(std::make_unique<TestPopupHost>(s));
    controller->SetAnimationOffered(true);
    s.screen = 1;
    controller->RebuildPopups();
    TPopupWindow* p = controller->FindPopup(1);
    ASSERT_NE(p, nullptr);
    // Nothing was shown before, so the first showing counts as coming after a pause.
    controller->ShowPopup(1, QPoint(100, 100));
    EXPECT_TRUE(p->SlidIn());
    p->HidePopup();
    controller->ShowPopup(1, QPoint(100, 100));  // within 250 ms
    EXPECT_FALSE(p->SlidIn());
    QTest::qWait(300);
    EXPECT_EQ(p->grab().toImage().pixelColor(p->Item(0).Rect().topLeft() + QPoint(2, 2)), kUp);
    p->HidePopup();
    // This wait lies after the hiding, so more than 250 ms have passed whether counted from the
    // showing or from the hiding.
    QTest::qWait(300);
    controller->ShowPopup(1, QPoint(100, 100));
    EXPECT_TRUE(p->SlidIn());
    QTest::qWait(200);  // the slide has ended: the whole popup shows again
    EXPECT_TRUE(p->mask().isEmpty());

    // With the offer withdrawn, even a long enough pause gives no slide.
    controller->SetAnimationOffered(false);
    p->HidePopup();
    QTest::qWait(300);
    controller->ShowPopup(1, QPoint(100, 100));
    EXPECT_FALSE(p->SlidIn());
}

TEST_F(PopupTest, PopupsNeverTakeTheFocusFromTheMainWindow) {
    Make({Popup(1, {"a", "b"}, {"1", "2"})});
    s.window.activateWindow();
    QApplication::processEvents();
    // The active window is remembered and compared afterwards, so the check does not depend on the
    // platform having activated the main window.
    QWidget* before = QApplication::activeWindow();
    TPopupWindow* p = controller->FindPopup(1);
    controller->ShowPopup(1, QPoint(100, 100));
    QApplication::processEvents();
    EXPECT_TRUE(p->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(p->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(p->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(QApplication::activeWindow(), before);
    EXPECT_NE(QApplication::activeWindow(), p);
}

TEST_F(PopupTest, KeysWalkTheShownItemsWithTheirPointedAtLookAndChooseAsAClickDoes) {
    Make({Popup(1, {"One", "Two", "Three", "Four"}, {"c1", "c2", "c3", "c4"}), Popup(2, {"x"}, {"cx"})});
    TPopupWindow* p = controller->FindPopup(1);
    p->SetItemShown(false, 2);  // "Three" is no part of the menu
    // No popup shown: the keys are not the popups'.
    EXPECT_FALSE(controller->PopupKey(Qt::Key_Down, Qt::NoModifier));
    controller->ShowPopup(1, QPoint(100, 100));
    ASSERT_TRUE(p->isVisible());
    EXPECT_EQ(p->KeyItem(), -1);  // opened by the pointer: nothing marked
    auto look = [&](int i) { return p->grab().toImage().pixelColor(p->Item(i).Rect().topLeft() + QPoint(2, 2)); };
    struct Step {
        int key;
        int marked;
    };
    const Step steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 3}, {Qt::Key_Down, 0},
                          {Qt::Key_Up, 3},   {Qt::Key_Home, 0}, {Qt::Key_End, 3},  {Qt::Key_Up, 1}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.key);
        EXPECT_TRUE(controller->PopupKey(st.key, Qt::NoModifier));
        EXPECT_EQ(p->KeyItem(), st.marked);
        for (int i : {0, 1, 3}) EXPECT_EQ(look(i), i == st.marked ? kMove : kUp) << i;
    }
    // Keys with modifiers and keys of no meaning here stay the window's.
    EXPECT_FALSE(controller->PopupKey(Qt::Key_Down, Qt::ShiftModifier));
    EXPECT_FALSE(controller->PopupKey(Qt::Key_Left, Qt::NoModifier));
    EXPECT_FALSE(controller->PopupKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(p->KeyItem(), 1);
    // The pointer takes the mark where it goes; the keys go on from there.
    QTest::mouseMove(p, p->Item(3).Rect().center());
    EXPECT_EQ(p->KeyItem(), 3);
    EXPECT_FALSE(p->Item(1).hover);
    EXPECT_TRUE(controller->PopupKey(Qt::Key_Up, Qt::NoModifier));
    EXPECT_EQ(p->KeyItem(), 1);

    // Enter chooses the marked item as a click: hidden, its command run silently.
    EXPECT_TRUE(controller->PopupKey(Qt::Key_Return, Qt::NoModifier));
    QApplication::processEvents();
    EXPECT_FALSE(p->isVisible());
    ASSERT_EQ(s.runs.size(), 1u);
    EXPECT_EQ(s.runs[0].command, "c2");
    EXPECT_EQ(s.runs[0].silent, 1);
    EXPECT_FALSE(controller->PopupKey(Qt::Key_Return, Qt::NoModifier));  // nothing shown any more

    // Shown again: nothing marked, Space chooses nothing until an item is marked, then Space on
    // the keypad's Enter alike.
    controller->ShowPopup(1, QPoint(100, 100));
    EXPECT_EQ(p->KeyItem(), -1);
    EXPECT_TRUE(controller->PopupKey(Qt::Key_Space, Qt::NoModifier));
    QApplication::processEvents();
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(s.runs.size(), 1u);
    EXPECT_TRUE(controller->PopupKey(Qt::Key_End, Qt::NoModifier));
    EXPECT_TRUE(controller->PopupKey(Qt::Key_Enter, Qt::KeypadModifier));
    QApplication::processEvents();
    ASSERT_EQ(s.runs.size(), 2u);
    EXPECT_EQ(s.runs[1].command, "c4");

    // Two popups up: the keys go to the one shown last.
    TPopupWindow* other = controller->FindPopup(2);
    controller->ShowPopup(1, QPoint(100, 100));
    controller->ShowPopup(2, QPoint(400, 100));
    EXPECT_TRUE(controller->PopupKey(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(other->KeyItem(), 0);
    EXPECT_EQ(p->KeyItem(), -1);
    other->HidePopup();  // then to the one still up
    EXPECT_TRUE(controller->PopupKey(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(p->KeyItem(), 0);
}

TEST_F(PopupTest, DeletingByKeyKeepsTheMarkAtItsPlace) {
    s.store.WriteString("Favorite0", "{First}htmlpos=d:\\run\\a.htm=0");
    s.store.WriteString("Favorite1", "{Second}htmlpos=d:\\run\\b.htm=10");
    Make({Popup(kPopupFavorite)});
    TPopupWindow* p = controller->FindPopup(kPopupFavorite);
    controller->ShowPopup(kPopupFavoriteDelete, QPoint(100, 100));
    EXPECT_TRUE(controller->PopupKey(Qt::Key_Down, Qt::NoModifier));
    EXPECT_TRUE(controller->PopupKey(Qt::Key_Space, Qt::NoModifier));
    ASSERT_EQ(p->ItemCount(), 1);
    EXPECT_EQ(p->KeyItem(), 0);
    EXPECT_TRUE(p->Item(0).hover);  // "Second" came up under the mark
    EXPECT_TRUE(controller->PopupKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_FALSE(p->isVisible());
    EXPECT_TRUE(controller->Favorite()->Favorites().empty());
    EXPECT_TRUE(s.runs.empty());
}

TEST_F(PopupTest, AScreenReaderSeesAMenuOfItsShownItemsNamedByTheirWholeCaptions) {
    const std::string wide(120, 'W');
    Make({Popup(1, {"One", wide, "Three"}, {"c1", "c2", "c3"})});
    TPopupWindow* p = controller->FindPopup(1);
    p->SetItemShown(false, 2);
    controller->ShowPopup(1, QPoint(100, 100));
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(p);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    ASSERT_EQ(menu->childCount(), 2);
    const QString names[] = {"One", QString::fromStdString(wide)};  // not as cut for the picture
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* item = menu->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_EQ(item->text(QAccessible::Name), names[i]);
        EXPECT_EQ(item->parent(), menu);
        EXPECT_EQ(menu->indexOfChild(item), i);
        EXPECT_EQ(item->rect(), QRect(p->mapToGlobal(p->Item(i).Rect().topLeft()), p->Item(i).Rect().size()));
        EXPECT_TRUE(item->state().focusable);
        EXPECT_FALSE(item->state().focused);
        ASSERT_NE(item->actionInterface(), nullptr);
        EXPECT_EQ(item->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    }
    // The keyboard's mark is the focused item.
    controller->PopupKey(Qt::Key_Down, Qt::NoModifier);
    controller->PopupKey(Qt::Key_Down, Qt::NoModifier);
    EXPECT_TRUE(menu->child(1)->state().focused);
    EXPECT_FALSE(menu->child(0)->state().focused);
    EXPECT_EQ(menu->focusChild(), menu->child(1));
    // A hidden item leaves the menu; one shown again comes back in its place.
    p->SetItemShown(false, 0);
    ASSERT_EQ(menu->childCount(), 1);
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name), names[1]);
    p->SetItemShown(true, 0);
    ASSERT_EQ(menu->childCount(), 2);
    // Its press chooses the item as a click does.
    menu->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_FALSE(p->isVisible());
    ASSERT_EQ(s.runs.size(), 1u);
    EXPECT_EQ(s.runs[0].command, "c1");
    EXPECT_TRUE(menu->child(0)->state().invisible);
    // Hidden, the popup chooses nothing.
    menu->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_EQ(s.runs.size(), 1u);
}

TEST_F(PopupTest, ScreensAfterTheLastOneWithPopupsKeepWhatWasBuiltButFindNothing) {
    s.store.WriteString("Favorite0", "{Kept}htmlpos=d:\\run\\a.htm=0");
    Make({Popup(kPopupFavorite), Popup(1, {"a"}, {"1"})}, 3);
    // Added after Make, so the popups built so far are those of screen 0, and screen 1 becomes the
    // last one that declares any.
    s.screens[1].popups = {Popup(7, {"x"}, {"y"})};
    TPopupWindow* first = controller->FindPopup(1);
    ASSERT_NE(first, nullptr);
    // Counted after building, so that any write made by the next rebuild shows up as a difference.
    const int writes = s.store.WriteCount();

    s.screen = 2;  // beyond the last screen that declares a popup
    controller->RebuildPopups();
    EXPECT_EQ(controller->Popups().size(), 2u);  // the old ones stay
    // The windows still exist in Popups(), but the lookup gives null on such a screen, and that
    // keeps ShowPopup from opening them.
    EXPECT_EQ(controller->FindPopup(1), nullptr);
    controller->ShowPopup(1, QPoint(10, 10));
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(s.store.WriteCount(), writes);  // favorites neither saved nor read again
    ASSERT_NE(controller->Favorite(), nullptr);

    s.screen = 1;  // declares a popup: rebuilt, the favorites saved
    // This rebuild replaces the old popups, so the pointer in first is not used from here on.
    controller->RebuildPopups();
    ASSERT_EQ(controller->Popups().size(), 1u);
    EXPECT_NE(controller->FindPopup(7), nullptr);
    // Screen 1 declares no favorites popup, so there is no list in memory and the favorites exist
    // only in the store.
    EXPECT_EQ(controller->Favorite(), nullptr);
    EXPECT_EQ(s.store.ReadString("Favorite0"), QString("{Kept}htmlpos=d:\\run\\a.htm=0"));
}

TEST_F(PopupTest, BadInputShowsWhatItCan) {
    // Two captions meet three commands: the item count follows the longer list, and the item left
    // without a caption gets an empty one.
    RPopupData broken = Popup(1, {"", "Named"}, {"1", "2", "3"});
    broken.fnfon = "pop\\missing.png";
    broken.fnbtnup = {"d:\\run\\pop\\none.png"};
    broken.fnbtnmove.clear();
    broken.fnbtndown = {"d:\\run\\pop\\menu.png", "d:\\run\\pop\\none.png"};
    Make({broken});
    TPopupWindow* p = controller->FindPopup(1);
    ASSERT_EQ(p->ItemCount(), 3);  // the third item has no caption at all
    EXPECT_EQ(p->Item(2).Caption(), "");
    // The first down picture does exist and is 150 high, yet the items keep the fallback height:
    // without an up picture, the down picture does not set the size.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p->Item(i).Rect().height(), kFallbackItemHeight) << i;
    controller->ShowPopup(1, QPoint(100, 100));
    ASSERT_TRUE(p->isVisible());
    EXPECT_EQ(p->height(), 3 * kFallbackItemHeight + 10);
    // The caption still shows (white pixels inside the second item).
    const QImage face = p->grab().toImage();
    const QRect r = p->Item(1).Rect();
    // Neither the background nor the item pictures could be loaded, so light pixels in the item's
    // rectangle are taken as the caption.
    bool white = false;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) white = white || face.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(white);
    // Neither number belongs to a popup of this screen, and the call has to return without effect.
    controller->ShowPopup(-9, QPoint(1, 1));  // no such popup
    controller->ShowPopup(kPopupContextHtml, QPoint(1, 1));
}

TEST_F(PopupTest, StoredFavoritesWithAHugeCaptionOrWithoutBracesStillShow) {
    // A caption of a million characters makes sure that drawing and the tooltip cope with a stored
    // value far beyond a normal title.
    const QString huge(1'000'000, QChar(u'Ж'));
    s.store.WriteString("Favorite0", "{" + huge + "}htmlpos=d:\\run\\a.htm=0");
    s.store.WriteString("Favorite1", "no braces at all");
    Make({Popup(kPopupFavorite)});
    TPopupWindow* p = controller->FindPopup(kPopupFavorite);
    ASSERT_EQ(p->ItemCount(), 2);
    // The item keeps the full caption as its hint; only the displayed tooltip is shortened.
    EXPECT_EQ(p->Item(0).Hint(), huge);
    // Without "}" the whole stored string becomes the command and the caption is empty, but the
    // favorite still gets its item.
    EXPECT_EQ(p->Item(1).Caption(), "");
    EXPECT_EQ(p->Item(1).command, "no braces at all");
    controller->ShowPopup(kPopupFavorite, QPoint(100, 100));
    ASSERT_TRUE(p->isVisible());
    EXPECT_TRUE(Desktop().contains(p->geometry()));
    QHelpEvent help(QEvent::ToolTip, p->Item(0).Rect().center(), p->mapToGlobal(p->Item(0).Rect().center()));
    QApplication::sendEvent(p, &help);
    // The tooltip is cut to 512 characters and three more mark the cut, 515 in all.
    EXPECT_EQ(QToolTip::text().size(), 512 + 3);
}

}  // namespace
}  // namespace eb::popuptest
