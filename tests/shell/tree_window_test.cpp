// The contents trees in the main window: a "screen2=page" button shows the second screen with the
// page chosen in the contents tree, the switch group swaps the two trees, a single switch folds
// the column, the chapter buttons walk the tree shown and carry its neighbours as hints.
#include <QAccessible>
#include <QApplication>
#include <QToolBar>
#include <QTreeWidget>

#include "content/pane/HtmlFrame.h"
#include "content/tree/TreeViews.h"
#include "html/frameviewer.h"
#include "owners/Owners.h"
#include "shell_fixture.h"

namespace eb::test {
namespace {

const QColor kPageA(0, 160, 0), kPageB(160, 0, 160), kBgOne(90, 90, 200), kBgTwo(20, 40, 60);
const QColor kPlate(90, 90, 90), kOff(40, 40, 40), kOn(240, 240, 240);

std::string PageOf(const char* title, const QColor& bg) {
    return "<html><head><title>" + std::string(title) + "</title></head><body bgcolor=\"" + bg.name().toStdString() +
           "\"><p>" + title + "</p></body></html>";
}

QPoint ButtonAt(int column) { return QPoint(10 + 60 * column + 25, 52); }
std::string Button(int screen, int column, const std::string& go) {
    return "button " + std::to_string(screen) + "\r\nvx=" + std::to_string(10 + 60 * column) +
           " vy=40\r\nfn1=plate.bmp\r\nfn2=plate.bmp\r\nfn3=plate.bmp\r\ngo=" + go + "\r\nhint=Описание\r\nwav=no\r\n";
}
QPoint SwitchAt(int x, int y) { return QPoint(x + 20, y + 12); }
std::string One(int screen, int x, int y, const char* up, const char* down) {
    return "switchone " + std::to_string(screen) + "\r\nvx=" + std::to_string(x) + " vy=" + std::to_string(y) +
           "\r\nfn1=off.bmp\r\nfn2=off.bmp\r\nfn3=on.bmp\r\nfn4=on.bmp\r\nstate=off\r\nstore=off\r\ngoup=" + up +
           "\r\ngodown=" + down + "\r\nhint=\r\nwav=no\r\n";
}
std::string Member(int x, const char* go, bool on) {
    return "switchgrp 2\r\nvx=" + std::to_string(x) + " vy=522\r\nfn1=off.bmp\r\nfn2=off.bmp\r\nfn3=on.bmp\r\nfn4=on.bmp\r\nstate=" +
           (on ? "on" : "off") + "\r\nstore=off\r\ngroup=1\r\ngo=" + go + "\r\nhint=\r\nwav=no\r\n";
}
std::string TreeElement(int vw, const char* fn) {
    return "_tree 2\r\nvw=" + std::to_string(vw) + " vh=511\r\ncolorselect=0,0,128\r\ncolorselecttext=255,255,255\r\nfn=" + fn +
           "\r\n";
}

class TreeWindowTest : public OwnersTest {
protected:
    // `coverSwitch`: the cover's switch between the trees (whose start-up command needs them).
    std::unique_ptr<TMainForm> Open(bool coverSwitch = true) {
        const std::string title = UniqueTitle("tree book");
        std::string s = "title=" + title + "\r\n_screen1 bg1.bmp\r\n";
        s += Button(1, 0, "screen2=b.htm") + Button(1, 1, "2") + (coverSwitch ? One(1, 100, 100, "tree1", "tree2") : "");
        s += "_screen2 bg2.bmp\r\n_html 2\r\nvx=33 vy=90 vw=706 vh=511\r\nfn=a.htm\r\nnumber=20\r\n";
        s += TreeElement(233, "contents.txt") + TreeElement(173, "index.txt");
        s += Button(2, 0, "1") + Button(2, 1, "nextchapter") + Button(2, 2, "prevchapter");
        s += Member(200, "tree2", true) + Member(250, "tree1", false) + One(2, 640, 522, "ontree", "offtree");
        book_.Write("run/Struct.txt", s);
        book_.Write("run/bg1.bmp", BmpBytes(SolidImage(800, 560, kBgOne)));
        book_.Write("run/bg2.bmp", BmpBytes(SolidImage(800, 560, kBgTwo)));
        book_.Write("run/plate.bmp", BmpBytes(SolidImage(50, 24, kPlate)));
        book_.Write("run/off.bmp", BmpBytes(SolidImage(40, 24, kOff)));
        book_.Write("run/on.bmp", BmpBytes(SolidImage(40, 24, kOn)));
        book_.Write("run/a.htm", PageOf("A", kPageA));
        book_.Write("run/b.htm", PageOf("B", kPageB));
        book_.Write("run/contents.txt", testsupport::Win1251("a.htm;Начало\r\nb.htm;Вторая\r\n\tc.htm;Третья\r\n"));
        book_.Write("run/index.txt", testsupport::Win1251("b.htm;Б\r\na.htm;А\r\n"));
        auto f = OpenBook(book_);
        QApplication::processEvents();
        return f;
    }
    static TTreeViews* Tree(ITreeView* t) { return dynamic_cast<TTreeViews*>(t); }
    static std::string Shown() { return Owners().htmlPane->CurrentFile(); }
    static QString Hint(TMainForm& f, int button) { return f.BtnPics()[static_cast<std::size_t>(button)].control->toolTip(); }
    // The page's colour where the pane starts, the tree's white just left of it.
    void ExpectPaneFrom(TMainForm& f, int x, const QColor& page) {
        f.repaint();
        QApplication::processEvents();
        const QImage shot = f.grab().toImage();
        EXPECT_EQ(shot.pixelColor(33 + x + 12, 480), page) << x;
        if (x > 10) {
            EXPECT_NE(shot.pixelColor(33 + x - 8, 480), page) << x;
        }
    }
    testsupport::FixtureBook book_;
};

// What the window holds, in its stacking order: the kind and visibility of each widget of the
// window and of the panel behind the panes, with the places of those shown.
std::vector<std::string> Layout(TMainForm& f) {
    std::vector<std::string> out;
    for (QWidget* parent : {static_cast<QWidget*>(&f), static_cast<QWidget*>(f.PanelBkgrd())})
        for (QObject* o : parent->children())
            if (auto* w = qobject_cast<QWidget*>(o)) {
                std::string s = w->metaObject()->className();
                if (w->isVisibleTo(&f)) {
                    const QRect g = w->geometry();
                    s += " " + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
                         std::to_string(g.height());
                } else {
                    s += " hidden";
                }
                out.push_back(s);
            }
    return out;
}

// The parts of the reading screen wait until the cover has been painted; then they are made in
// the places among the window's widgets they would have had, and the reading screen looks as it
// does when they are made at once. A command given before that makes them first.
TEST_F(TreeWindowTest, TheReadingScreensPartsComeOnceTheCoverIsPaintedEachInItsPlace) {
    auto readingScreen = [&](TMainForm& f, std::vector<std::string>& layout) {
        ClickSkin(f, ButtonAt(1));  // "2"
        EXPECT_EQ(f.CurrentScreen(), 1);
        f.repaint();
        QApplication::processEvents();
        layout = Layout(f);
        return f.grab().toImage();
    };
    std::vector<std::string> reference, referenceReading, reading;
    QImage referenceShot;
    TMainForm::latePartsWait = false;
    {
        auto f = Open(false);
        f->CreateSkinnedDialog();
        ASSERT_NE(Owners().htmlPane, nullptr);
        ASSERT_NE(Owners().dialog, nullptr);
        reference = Layout(*f);
        referenceShot = readingScreen(*f, referenceReading);
    }
    TMainForm::latePartsWait = true;
    Owners() = ROwners{};
    {
        auto f = MakeForm(book_);
        ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
        f->CreateSkinnedDialog();  // the skinned dialog waits with them
        ticks_.RunUntilIdle();
        EXPECT_EQ(Owners().htmlPane, nullptr);
        EXPECT_EQ(Owners().trees, nullptr);
        EXPECT_EQ(Owners().dialog, nullptr);
        for (int i = 0; i < 200 && !Owners().dialog; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_NE(Owners().htmlPane, nullptr);
        ASSERT_NE(Owners().trees, nullptr);
        ASSERT_NE(Owners().dialog, nullptr);
        EXPECT_EQ(Layout(*f), reference);
        EXPECT_EQ(readingScreen(*f, reading), referenceShot);
        EXPECT_EQ(reading, referenceReading);
    }
    Owners() = ROwners{};
    {
        auto f = MakeForm(book_);
        ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
        f->ExecuteCommand("2", "", 0, kKindButton, 1);
        EXPECT_NE(Owners().htmlPane, nullptr);
        EXPECT_NE(Owners().trees, nullptr);
        EXPECT_EQ(f->CurrentScreen(), 1);
    }
}

TEST_F(TreeWindowTest, TheReadingScreenShowsTheChosenTreeBesideThePane) {
    auto f = Open();
    TTreeViews* contents = Tree(Owners().secondaryTree);
    TTreeViews* index = Tree(Owners().mainTree);
    ASSERT_TRUE(contents && index);
    EXPECT_EQ(contents->parentWidget(), f->PanelBkgrd());
    EXPECT_FALSE(f->PanelBkgrd()->isVisible());

    // The cover's "tree2" switch is dead while neither tree shows.
    ClickSkin(*f, SwitchAt(100, 100));
    EXPECT_FALSE(f->Catalogue().screens[0].switchOnes[0].state);

    ClickSkin(*f, ButtonAt(0));  // screen2=b.htm
    ASSERT_EQ(f->CurrentScreen(), 1);
    EXPECT_TRUE(contents->isVisible());
    EXPECT_FALSE(index->isVisible());  // the group's "tree2" member is on
    EXPECT_EQ(contents->SelectedItem(), 1);
    EXPECT_EQ(Shown(), f->Folders().exeFolder + "b.htm");
    html::TFrameViewer* v = Owners().htmlPane->CurrentViewer();
    EXPECT_EQ(v->parentWidget(), f->PanelBkgrd());
    EXPECT_EQ(v->geometry(), QRect(203, 0, 470, 421));
    ExpectPaneFrom(*f, 203, kPageB);
    // The chapter buttons' hints name the neighbours of the item chosen.
    EXPECT_EQ(Hint(*f, 3), QStringLiteral("Вторая : Третья"));
    EXPECT_EQ(Hint(*f, 4), QStringLiteral("Начало"));

    ClickSkin(*f, QPoint(270, 534));  // "tree1": the index, narrower
    EXPECT_TRUE(index->isVisible());
    EXPECT_FALSE(contents->isVisible());
    ExpectPaneFrom(*f, 143, kPageB);
    ClickSkin(*f, ButtonAt(1));  // the chapter step walks the tree shown
    EXPECT_EQ(index->SelectedItem(), 1);
    EXPECT_EQ(Shown(), f->Folders().exeFolder + "a.htm");
    EXPECT_EQ(Hint(*f, 3), QStringLiteral("Последний раздел"));

    ClickSkin(*f, SwitchAt(640, 522));  // "offtree"
    EXPECT_FALSE(index->isVisible());
    EXPECT_FALSE(f->PanelBkgrd()->Splitter()->isVisible());
    ExpectPaneFrom(*f, 0, kPageA);
    ClickSkin(*f, SwitchAt(640, 522));  // "ontree"
    EXPECT_TRUE(index->isVisible());
    EXPECT_FALSE(contents->isVisible());
    ExpectPaneFrom(*f, 143, kPageA);

    ClickSkin(*f, QPoint(220, 534));  // "tree2"
    EXPECT_TRUE(contents->isVisible());
    ExpectPaneFrom(*f, 203, kPageA);
    ClickSkin(*f, ButtonAt(0));  // "1": the cover, the column away
    EXPECT_EQ(f->CurrentScreen(), 0);
    EXPECT_FALSE(f->PanelBkgrd()->isVisible());
    EXPECT_FALSE(contents->TreeVisible());
    f.reset();
    EXPECT_EQ(Owners().trees, nullptr);
    EXPECT_EQ(Owners().mainTree, nullptr);
    EXPECT_EQ(Owners().secondaryTree, nullptr);
}

// For a screen reader the column and the page are one panel of what it shows: the bar, the tree
// chosen, the page.
TEST_F(TreeWindowTest, TheReadingScreensPanelListsWhatItShows) {
    auto f = Open();
    ClickSkin(*f, ButtonAt(0));  // screen2=b.htm
    ASSERT_EQ(f->CurrentScreen(), 1);
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(f->PanelBkgrd());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->role(), QAccessible::Pane);
    auto listed = [&] {
        std::vector<QObject*> out;
        for (int i = 0; i < panel->childCount(); ++i) {
            EXPECT_EQ(panel->indexOfChild(panel->child(i)), i);
            EXPECT_FALSE(panel->child(i)->state().invisible);
            out.push_back(panel->child(i)->object());
        }
        return out;
    };
    auto holds = [](const std::vector<QObject*>& all, QObject* o) { return std::find(all.begin(), all.end(), o) != all.end(); };
    QWidget* contents = Tree(Owners().secondaryTree);
    QWidget* index = Tree(Owners().mainTree);
    QWidget* bar = f->PanelBkgrd()->Splitter();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::Separator);
    auto shown = listed();
    EXPECT_TRUE(holds(shown, bar));
    EXPECT_TRUE(holds(shown, contents));
    EXPECT_FALSE(holds(shown, index));
    EXPECT_TRUE(holds(shown, Owners().htmlPane->CurrentViewer()));
    ClickSkin(*f, QPoint(270, 534));  // "tree1": the index instead
    shown = listed();
    EXPECT_TRUE(holds(shown, index));
    EXPECT_FALSE(holds(shown, contents));
}

// Back from the standard layout the reading screen is as it was: the column with its tree beside
// the pane, and no switch's command run again.
TEST_F(TreeWindowTest, TheStandardLayoutAndBackLeaveTheTreeColumnAsItWas) {
    auto f = Open();
    ClickSkin(*f, ButtonAt(1));  // "2"
    ASSERT_EQ(f->CurrentScreen(), 1);
    for (const bool folded : {false, true}) {
        if (folded) ClickSkin(*f, SwitchAt(640, 522));  // "offtree"
        ticks_.RunUntilIdle();
        f->repaint();
        QApplication::processEvents();
        const QImage before = f->grab().toImage();
        const std::string page = Shown();
        std::vector<std::string> commands;
        auto c = QObject::connect(f.get(), &TMainForm::commandIssued,
                                  [&](const QString& cmd, int, int, int) { commands.push_back(cmd.toStdString()); });
        f->ExecuteCommand("standartwin", "", 0, kKindButton, 1);
        QApplication::processEvents();
        ASSERT_TRUE(f->InStandardLayout());
        commands.clear();
        f->StandardToolBar()->actions().back()->trigger();  // "Свернуть"
        QApplication::processEvents();
        QObject::disconnect(c);
        ASSERT_FALSE(f->InStandardLayout());
        EXPECT_TRUE(commands.empty()) << folded << " " << commands.front();
        EXPECT_EQ(Shown(), page);
        f->repaint();
        QApplication::processEvents();
        EXPECT_EQ(f->grab().toImage(), before) << folded;
    }
}

}  // namespace
}  // namespace eb::test
