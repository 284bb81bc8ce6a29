// The skinned window for a keyboard and a screen reader: the controls' accessible roles, names,
// states and actions; Tab, Enter, Space and the arrows pressing them exactly as a click does.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "content/popup/PopupWin.h"
#include "shell_fixture.h"

namespace eb::test {
namespace {

// Drives the skinned window through its accessible interfaces and key events, then compares the
// results with the form's catalogue, focus, commands and pixels. Each test opens a form from a
// written skin book. The tests that move the keyboard focus wait for an active window first,
// because Qt gives no widget the focus without one. Ticks are played out before pixels are read.
// The point here lies inside the third button's picture, in window coordinates.
const QPoint kBtnSample(77, 62);

// Collects the commands a form issues, in order, leaving out those whose last argument is not 0.
// The lambda holds the address of this object, so it must not be copied or moved and must live as
// long as commands are issued.
struct Commands {
    explicit Commands(TMainForm& f) {
        QObject::connect(&f, &TMainForm::commandIssued, [this](const QString& c, int, int, int silent) {
            if (silent == 0) list.push_back(c.toStdString());
        });
    }
    std::vector<std::string> list;
};

class AccessTest : public ShellTest {
protected:
    // The base fixture is set up first; the book must be written before Open() can read it.
    void SetUp() override {
        ShellTest::SetUp();
        WriteSkinBook(book_, Titled(UniqueTitle("access book")));
    }
    // Shows the form and waits until it is active, since setFocus on a widget of an inactive
    // window does not make it the application's focus widget. EXPECT is used because gtest's
    // ASSERT needs a function returning void.
    std::unique_ptr<TMainForm> Open() {
        auto f = OpenBook(book_);
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }
    // Qt keeps one interface per object in its cache and owns it, so the pointers can be compared
    // and must not be deleted.
    static QAccessibleInterface* Iface(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }
    testsupport::FixtureBook book_;
};

TEST_F(AccessTest, EachControlIsAButtonToggleOrRadioNamedByItsCaptionOrHint) {
    auto f = Open();
    struct Row {
        QWidget* control;
        QAccessible::Role role;
        QString name, description;
        bool checkable, checked;
        QString action;
    };
    const QString press = QAccessibleActionInterface::pressAction(), toggle = QAccessibleActionInterface::toggleAction();
    // The order of the rows matters too: the last loop expects the window's children in this same
    // order. A caption wins as the name and the hint becomes the description, as with "2D" and
    // "all pages"; without a caption the hint is the name.
    const std::vector<Row> rows = {
        // Texts as the window shows them (the description lines' Latin letters read in lower case).
        {f->BtnPics()[0].control, QAccessible::Button, "fold", "", false, false, press},
        {f->BtnPics()[1].control, QAccessible::Button, "quit", "", false, false, press},
        {f->BtnPics()[2].control, QAccessible::Button, "next", QString::fromUtf8("Далее"), false, false, press},
        {f->SwthOnePics()[0].control, QAccessible::CheckBox, "match case", "", true, false, toggle},
        {f->SwthGrpPics()[0].control, QAccessible::RadioButton, "2D", "all pages", true, true, toggle},  // as drawn
        {f->SwthGrpPics()[1].control, QAccessible::RadioButton, "some pages", "", true, false, toggle},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name.toStdString());
        QAccessibleInterface* a = Iface(r.control);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), r.role);
        EXPECT_EQ(a->text(QAccessible::Name), r.name);
        EXPECT_EQ(a->text(QAccessible::Description), r.description);
        EXPECT_EQ(a->state().checkable, r.checkable);
        EXPECT_EQ(a->state().checked, r.checked);
        EXPECT_TRUE(a->state().focusable);
        ASSERT_NE(a->actionInterface(), nullptr);
        // The whole list is compared, so an additional action beside press or toggle would fail
        // here.
        EXPECT_EQ(a->actionInterface()->actionNames(), QStringList{r.action});
    }
    // The window lists them first, in reading order (the keyboard's walk).
    QAccessibleInterface* w = Iface(f.get());
    // Both directions are checked: child(i) gives the control and indexOfChild gives i back, for 0
    // to 5. Children after these six are not looked at.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(w->child(static_cast<int>(i)), Iface(rows[i].control));
        EXPECT_EQ(w->indexOfChild(Iface(rows[i].control)), static_cast<int>(i));
    }
}

TEST_F(AccessTest, TheActionsPressAndToggleAsAClickDoes) {
    auto f = Open();
    Commands cmds(*f);
    QWidget* sw = f->SwthOnePics()[0].control;
    Iface(sw)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // The action must reach the form's own switch state as well as the state the reader is told.
    EXPECT_TRUE(f->Catalogue().screens[0].switchOnes[0].state);
    EXPECT_TRUE(Iface(sw)->state().checked);

    QWidget* grpB = f->SwthGrpPics()[1].control;
    Iface(grpB)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(Iface(grpB)->state().checked);
    // Choosing the second radio button has to release the first, which starts checked.
    EXPECT_FALSE(Iface(f->SwthGrpPics()[0].control)->state().checked);

    Iface(f->BtnPics()[2].control)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // One command for each action, in the order taken. Button commands number screens from one and
    // CurrentScreen counts from zero, so "2" leads to screen 1.
    EXPECT_EQ(cmds.list, (std::vector<std::string>{"caseon", "findtxtlimit", "2"}));
    EXPECT_EQ(f->CurrentScreen(), 1);
}

TEST_F(AccessTest, TabWalksTheControlsInOrderAndEnterOrSpacePressThem) {
    auto f = Open();
    Commands cmds(*f);
    // Buttons come first, then the single switch, then the group; indexes 4 and 5 below are the
    // two group members.
    std::vector<QWidget*> expected = {f->BtnPics()[0].control, f->BtnPics()[1].control, f->BtnPics()[2].control,
                                      f->SwthOnePics()[0].control, f->SwthGrpPics()[0].control, f->SwthGrpPics()[1].control};
    EXPECT_EQ(f->FocusWalk(), expected);
    for (QWidget* w : expected) {
        // Nothing has the focus before the first Tab, so that key goes to the form itself; later
        // ones go to the control reached so far.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.get(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected.front());  // round again
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so both are sent. From the
    // first control it wraps to the last, the second group member, where the arrows start.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), expected.back());

    // Arrows move within the group and no further.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), expected[4]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), expected[5]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(f->Catalogue().screens[0].switchGroups[1].state);

    expected[3]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(expected[3], Qt::Key_Space);
    EXPECT_TRUE(f->Catalogue().screens[0].switchOnes[0].state);

    expected[2]->setFocus(Qt::TabFocusReason);
    ticks_.RunUntilIdle();
    QTest::keyClick(expected[2], Qt::Key_Return);
    // The group was pressed before the single switch here, hence the order. Exactly three entries
    // also mean that moving by Tab and arrows issued no command of its own.
    EXPECT_EQ(cmds.list, (std::vector<std::string>{"findtxtlimit", "caseon", "2"}));
    EXPECT_EQ(f->CurrentScreen(), 1);
}

TEST_F(AccessTest, TheFocusedControlShowsItsPointedAtLookWithAThinOutline) {
    auto f = Open();
    QWidget* next = f->BtnPics()[2].control;
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnUp);
    // A point on the button's outline, read before focusing so that both the change and the later
    // restoration can be measured against it.
    const QColor edgeBefore = Pixel(*f, 20, 50);
    next->setFocus(Qt::TabFocusReason);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnMv);
    const QColor edge = Pixel(*f, 20, 50);
    EXPECT_NE(edge, edgeBefore);
    // Either colour passes, as the outline may be light or dark; the check before it makes sure
    // the pixel really changed.
    EXPECT_TRUE(edge == QColor(Qt::white) || edge == QColor(Qt::black));
    // Leaving it restores the rest look.
    f->SwthOnePics()[0].control->setFocus(Qt::TabFocusReason);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnUp);
    EXPECT_EQ(Pixel(*f, 20, 50), edgeBefore);
}

TEST_F(AccessTest, AScreenChangeMovesTheFocusToTheNewScreensFirstControl) {
    auto f = Open();
    QWidget* next = f->BtnPics()[2].control;
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Space);
    ASSERT_EQ(f->CurrentScreen(), 1);
    // Pending events run first, so a focus move that was queued is also counted.
    QApplication::processEvents();
    // The walk is taken after the change, so it belongs to the new screen; it must not be empty,
    // as front() would then be undefined.
    const auto walk = f->FocusWalk();
    ASSERT_FALSE(walk.empty());
    EXPECT_EQ(QApplication::focusWidget(), walk.front());
}

TEST_F(AccessTest, AMenuOpenedByAKeyOpensAtItsButtonWithItsFirstItemMarkedAndTakesTheKeys) {
    SkinBookOptions o = Titled(UniqueTitle("access menu"));
    // Adds to the first screen a three-item menu and a fourth button whose command, contextmenu1,
    // opens it. Captions and commands pair up by position: One with caseoff, Two with caseon,
    // Three with 2.
    o.extraLines = std::string("_popup 1\r\nxfon=-1 yfon=-1\r\nfnfon=menu.bmp\r\nxbtn=4 ybtn=4\r\n") +
                   "fnbtnup=[item1.bmp]\r\nfnbtnmove=[item2.bmp]\r\nfnbtndown=[item3.bmp]\r\n" +
                   "fontup=Liberation Sans\r\nsizeup=9\r\nstyleup=\r\ncolorup=255,255,255\r\n" +
                   "fontmv=Liberation Sans\r\nsizemv=9\r\nstylemv=bold\r\ncolormv=255,255,0\r\n" +
                   "caption=[One; Two; Three]\r\ngo=[caseoff; caseon; 2]\r\nparent=no\r\ntype=1\r\nvertex=[]\r\n" +
                   "button 1\r\ntextcaption=Chapters\r\ntexttx=4 textty=4 textbx=56 textby=22\r\n" +
                   "textfontname=Liberation Sans\r\ntextfontsize=9\r\nvx=20 vy=80\r\n" +
                   "fn1=bup.bmp\r\nfn2=bmv.bmp\r\nfn3=bdn.bmp\r\ngo=contextmenu1\r\nhint=\r\nwav=no\r\n";
    testsupport::FixtureBook book;
    WriteSkinBook(book, o);
    book.Write("run/menu.bmp", BmpBytes(SolidImage(100, 80, kBg2)));
    for (const char* n : {"item1", "item2", "item3"})
        book.Write(std::string("run/") + n + ".bmp", BmpBytes(SolidImage(90, 20, kBtnUp)));
    // Open() reads the fixture's book, so this test repeats its steps with its own.
    auto f = OpenBook(book);
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    std::vector<std::string> cmds;
    // Unlike Commands, this records silent commands as well.
    QObject::connect(f.get(), &TMainForm::commandIssued, [&](const QString& c, int, int, int) { cmds.push_back(c.toStdString()); });
    // Searches the application's top-level windows, so it finds the menu only once it exists and
    // returns null before that.
    auto menu = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TPopupWindow*>(w)) return p;
        return static_cast<TPopupWindow*>(nullptr);
    };
    QWidget* button = f->BtnPics()[3].control;
    ASSERT_EQ(Iface(button)->text(QAccessible::Name), "chapters");
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    TPopupWindow* p = menu();
    ASSERT_TRUE(p && p->isVisible());
    // At the pressed control, as a click at its centre would open it, and named by it.
    EXPECT_EQ(p->pos(), button->mapToGlobal(button->rect().center()));
    EXPECT_EQ(Iface(p)->text(QAccessible::Name), "chapters");
    EXPECT_EQ(p->KeyItem(), 0);
    EXPECT_TRUE(Iface(p)->child(0)->state().focused);
    // The arrows walk the menu, not the window's controls; Enter chooses as a click does.
    QTest::keyClick(button, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(p->KeyItem(), 1);
    QTest::keyClick(button, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(p->isVisible());
    // Item 1 is Two, so its command is caseon. The button's own command appears once: the second
    // Enter chose an item and did not press the button again.
    EXPECT_EQ(cmds, (std::vector<std::string>{"contextmenu1", "caseon"}));
    EXPECT_EQ(f->CurrentScreen(), 0);
    // Esc closes it; the keys are the window's again.
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(p->isVisible());
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_FALSE(p->isVisible());
    QTest::keyClick(button, Qt::Key_Down);
    // With the menu closed, Down must leave it unmarked; -1 means no marked item.
    EXPECT_EQ(p->KeyItem(), -1);
    // A click opens it at the pointer with nothing marked.
    const QPoint c = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, c);
    QTest::mouseRelease(button, Qt::LeftButton, {}, c);
    ASSERT_TRUE(p->isVisible());
    EXPECT_EQ(p->KeyItem(), -1);
    // The name taken from the button at the keyboard opening must not linger when a click opens
    // the same menu.
    EXPECT_TRUE(Iface(p)->text(QAccessible::Name).isEmpty());
    // Closes the menu while its form is still alive.
    Owners().popups->HideAllPopups();
}

TEST_F(AccessTest, TheWindowListsOnlyWhatItShows) {
    SkinBookOptions o = Titled(UniqueTitle("access shown"));
    o.extraLines = "_findtxt 2\r\nvx=16 vy=34 vw=200 vh=30\r\nframe=\r\nnofiles=[]\r\nnumber=1\r\nhint=Word\r\n";
    testsupport::FixtureBook book;
    WriteSkinBook(book, o);
    auto f = OpenBook(book);
    f->show();
    auto* field = f->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // Walks the window's children afresh at each call, so the list can be compared before and
    // after a screen change. Painted items have no QObject behind them and are left out of the
    // result.
    auto listed = [&] {
        std::vector<QObject*> out;
        QAccessibleInterface* w = Iface(f.get());
        for (int i = 0; i < w->childCount(); ++i) {
            QAccessibleInterface* c = w->child(i);
            EXPECT_FALSE(c->state().invisible) << i << " " << c->text(QAccessible::Name).toStdString();
            // No picture without a picture: an empty label says nothing.
            if (auto* l = qobject_cast<QLabel*>(c->object())) {
                EXPECT_FALSE(l->text().isEmpty() && l->pixmap().isNull() && !l->movie());
            }
            if (c->object()) out.push_back(c->object());
        }
        return out;
    };
    auto holds = [](const std::vector<QObject*>& all, QWidget* w) {
        // The field may sit inside a container that is listed in its place, so an ancestor counts
        // as holding it.
        return std::any_of(all.begin(), all.end(), [w](QObject* o) { return o == w || (o->isWidgetType() && static_cast<QWidget*>(o)->isAncestorOf(w)); });
    };
    EXPECT_FALSE(holds(listed(), field));  // the second screen's field, hidden on the first
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    // isVisibleTo asks whether the field would show if the form does, so it does not depend on the
    // form's own visibility.
    ASSERT_TRUE(field->isVisibleTo(f.get()));
    EXPECT_TRUE(holds(listed(), field));
}

TEST_F(AccessTest, TextLinesAndTheStatusLineAreLabelsOfTheirScreen) {
    // Builds one text section of the description; the screen is numbered from one, and the ident
    // "statusline" marks the line that shows status messages.
    auto text = [](int screen, const char* value, const char* ident, int number) {
        return "_text " + std::to_string(screen) + "\r\nvx=150 vy=100 vw=300\r\nfont=Liberation Sans\r\nsize=14\r\n" +
               "style=bold\r\ncolor=255,255,0\r\nvalue=" + value + "\r\nident=" + ident + "\r\nnumber=" + std::to_string(number) + "\r\n";
    };
    SkinBookOptions o = Titled(UniqueTitle("access texts"));
    o.extraLines = text(1, "Cover words", "", 1) + text(1, "", "statusline", 2) + text(2, "Inner words", "", 3);
    testsupport::FixtureBook book;
    WriteSkinBook(book, o);
    auto f = OpenBook(book);
    // Gathers role and name of the painted text lines on the current screen, and checks for each
    // that its index and parent lead back to the window.
    auto labels = [&] {
        std::vector<std::pair<QAccessible::Role, QString>> out;
        QAccessibleInterface* w = Iface(f.get());
        for (int i = 0; i < w->childCount(); ++i) {
            QAccessibleInterface* c = w->child(i);
            // The painted lines (the window's label widgets, such as its busy picture, aside).
            if (!c || c->object() || (c->role() != QAccessible::StaticText && c->role() != QAccessible::StatusBar)) continue;
            EXPECT_EQ(w->indexOfChild(c), i);
            EXPECT_EQ(c->parent(), w);
            out.emplace_back(c->role(), c->text(QAccessible::Name));
        }
        return out;
    };
    using Labels = std::vector<std::pair<QAccessible::Role, QString>>;
    // The status line is listed even while it has nothing to say. The description's text arrives
    // in lower case, whereas a message given to ShowStatus below keeps its capitals.
    EXPECT_EQ(labels(), (Labels{{QAccessible::StaticText, "cover words"}, {QAccessible::StatusBar, ""}}));
    f->ShowStatus("Found 3");
    EXPECT_EQ(labels(), (Labels{{QAccessible::StaticText, "cover words"}, {QAccessible::StatusBar, "Found 3"}}));
    // The blink shows nothing by turns; the reader hears the message all along.
    f->StatusLine()->Tick();
    // Entry 1 is the status line. One tick has blanked its painted text, which proves that the
    // name compared next does not come from what is drawn.
    ASSERT_TRUE(f->TextMsg()->Entries()[1].text.isEmpty());
    EXPECT_EQ(labels(), (Labels{{QAccessible::StaticText, "cover words"}, {QAccessible::StatusBar, "Found 3"}}));
    f->StatusLine()->ClearStatus();
    EXPECT_EQ(labels(), (Labels{{QAccessible::StaticText, "cover words"}, {QAccessible::StatusBar, ""}}));
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    // Both lines of the first screen are gone from the list, the status line included, since it
    // was placed on that screen.
    EXPECT_EQ(labels(), (Labels{{QAccessible::StaticText, "inner words"}}));
}

}  // namespace
}  // namespace eb::test
