// The skinned window for a keyboard and a screen reader: the controls' accessible roles, names,
// states and actions; Tab, Enter, Space and the arrows pressing them exactly as a click does.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>

#include "shell_fixture.h"

namespace eb::test {
namespace {

const QPoint kBtnSample(77, 62);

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
    void SetUp() override {
        ShellTest::SetUp();
        WriteSkinBook(book_, Titled(UniqueTitle("access book")));
    }
    std::unique_ptr<TMainForm> Open() {
        auto f = OpenBook(book_);
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }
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
        EXPECT_EQ(a->actionInterface()->actionNames(), QStringList{r.action});
    }
    // The window lists them first, in reading order (the keyboard's walk).
    QAccessibleInterface* w = Iface(f.get());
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
    EXPECT_TRUE(f->Catalogue().screens[0].switchOnes[0].state);
    EXPECT_TRUE(Iface(sw)->state().checked);

    QWidget* grpB = f->SwthGrpPics()[1].control;
    Iface(grpB)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(Iface(grpB)->state().checked);
    EXPECT_FALSE(Iface(f->SwthGrpPics()[0].control)->state().checked);

    Iface(f->BtnPics()[2].control)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(cmds.list, (std::vector<std::string>{"caseon", "findtxtlimit", "2"}));
    EXPECT_EQ(f->CurrentScreen(), 1);
}

TEST_F(AccessTest, TabWalksTheControlsInOrderAndEnterOrSpacePressThem) {
    auto f = Open();
    Commands cmds(*f);
    std::vector<QWidget*> expected = {f->BtnPics()[0].control, f->BtnPics()[1].control, f->BtnPics()[2].control,
                                      f->SwthOnePics()[0].control, f->SwthGrpPics()[0].control, f->SwthGrpPics()[1].control};
    EXPECT_EQ(f->FocusWalk(), expected);
    for (QWidget* w : expected) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.get(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected.front());  // round again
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
    EXPECT_EQ(cmds.list, (std::vector<std::string>{"findtxtlimit", "caseon", "2"}));
    EXPECT_EQ(f->CurrentScreen(), 1);
}

TEST_F(AccessTest, TheFocusedControlShowsItsPointedAtLookWithAThinOutline) {
    auto f = Open();
    QWidget* next = f->BtnPics()[2].control;
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnUp);
    const QColor edgeBefore = Pixel(*f, 20, 50);
    next->setFocus(Qt::TabFocusReason);
    ticks_.RunUntilIdle();
    EXPECT_EQ(Pixel(*f, kBtnSample.x(), kBtnSample.y()), kBtnMv);
    const QColor edge = Pixel(*f, 20, 50);
    EXPECT_NE(edge, edgeBefore);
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
    QApplication::processEvents();
    const auto walk = f->FocusWalk();
    ASSERT_FALSE(walk.empty());
    EXPECT_EQ(QApplication::focusWidget(), walk.front());
}

TEST_F(AccessTest, TextLinesAndTheStatusLineAreLabelsOfTheirScreen) {
    auto text = [](int screen, const char* value, const char* ident, int number) {
        return "_text " + std::to_string(screen) + "\r\nvx=150 vy=100 vw=300\r\nfont=Liberation Sans\r\nsize=14\r\n" +
               "style=bold\r\ncolor=255,255,0\r\nvalue=" + value + "\r\nident=" + ident + "\r\nnumber=" + std::to_string(number) + "\r\n";
    };
    SkinBookOptions o = Titled(UniqueTitle("access texts"));
    o.extraLines = text(1, "Cover words", "", 1) + text(1, "", "statusline", 2) + text(2, "Inner words", "", 3);
    testsupport::FixtureBook book;
    WriteSkinBook(book, o);
    auto f = OpenBook(book);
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
    EXPECT_EQ(labels(), (Labels{{QAccessible::StaticText, "cover words"}, {QAccessible::StatusBar, ""}}));
    f->ShowStatus("Found 3");
    EXPECT_EQ(labels(), (Labels{{QAccessible::StaticText, "cover words"}, {QAccessible::StatusBar, "Found 3"}}));
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    EXPECT_EQ(labels(), (Labels{{QAccessible::StaticText, "inner words"}}));
}

}  // namespace
}  // namespace eb::test
