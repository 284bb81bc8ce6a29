// The main window with its skinned dialog, and two rules of the window itself: a close request
// while the window still opens is refused, and a press goes to the first button under the
// pointer that is not pressed yet.
#include <QSignalSpy>

#include "dialogs/CoolDialog.h"
#include "shell_fixture.h"

namespace eb::test {
namespace {

const QColor kDlgBg(30, 30, 60), kSwOff(90, 0, 0), kSwOn(0, 90, 0);

struct Commands {
    explicit Commands(TMainForm& f) {
        QObject::connect(&f, &TMainForm::commandIssued,
                         [this](const QString& c, int, int, int) { list.push_back(c.toStdString()); });
    }
    std::vector<std::string> list;
};

class DialogWindowTest : public OwnersTest {
protected:
    void WriteBook(const std::string& extra = {}) {
        SkinBookOptions o = Titled(UniqueTitle("dialog window"));
        o.extraLines = extra;
        WriteSkinBook(book_, o);
        auto crlf = [](std::initializer_list<const char*> lines) {
            std::string s;
            for (const char* l : lines) s += std::string(l) + "\r\n";
            return s;
        };
        book_.Write("run/Dialog.txt",
                    crlf({"_picture=d1.bmp", "_text 1", "vx=10 vy=10 vw=190", "font=liberation sans", "size=9",
                          "style=", "color=255,255,255", "value=", "switchgrp 1", "vx=10 vy=60", "fn1=w1.bmp",
                          "fn2=w1.bmp", "fn3=w4.bmp", "fn4=w4.bmp", "state=off", "store=off", "group=1",
                          "go=findtxtall", "hint=index", "wav=no", "switchgrp 1", "vx=60 vy=60", "fn1=w1.bmp",
                          "fn2=w1.bmp", "fn3=w4.bmp", "fn4=w4.bmp", "state=on", "store=off", "group=1",
                          "go=findtxtlimit", "hint=pages", "wav=no"}));
        book_.Write("run/d1.bmp", BmpBytes(SolidImage(200, 100, kDlgBg)));
        book_.Write("run/w1.bmp", BmpBytes(SolidImage(40, 20, kSwOff)));
        book_.Write("run/w4.bmp", BmpBytes(SolidImage(40, 20, kSwOn)));
    }
    testsupport::FixtureBook book_;
};

TEST_F(DialogWindowTest, UnarcShowsTheMessageDialogAndItsCommandsStayInTheDialog) {
    WriteBook();
    auto f = OpenBook(book_);
    f->CreateSkinnedDialog();
    auto* dialog = dynamic_cast<TCoolDialog*>(Owners().dialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), f.get());
    Commands cmds(*f);

    // Nothing to unpack: the message dialog, centred over the window.
    f->ExecuteCommand("unarc", "no", 0, kKindButton, 0);
    ticks_.RunUntilIdle();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->ShownKind(), 0);
    EXPECT_EQ(dialog->frameGeometry().center(), f->frameGeometry().center());
    EXPECT_EQ(cmds.list, std::vector<std::string>{"unarc"});

    // "findtxtall" is the dialog's search mode, not the executor's command of that name.
    const QPoint index = dialog->SwitchRects().at(0).center();
    QTest::mouseMove(dialog, index);
    QTest::mousePress(dialog, Qt::LeftButton, {}, index);
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, index);
    ticks_.RunUntilIdle();
    EXPECT_TRUE(dialog->Dialogs().dialogs[0].switches[0].state);
    EXPECT_FALSE(dialog->Dialogs().dialogs[0].switches[1].state);
    EXPECT_EQ(dialog->grab().toImage().pixelColor(index), kSwOn);
    EXPECT_EQ(cmds.list, std::vector<std::string>{"unarc"});
    EXPECT_TRUE(dialog->isVisible());

    // The closing sequence closes the dialog before the window shrinks.
    f->close();
    EXPECT_TRUE(f->ClosingRunning());
    EXPECT_FALSE(dialog->isVisible());
    ticks_.RunUntilIdle();
    EXPECT_EQ(appEnds_, 1);
}

TEST_F(DialogWindowTest, TextsNumbered1000PaintOnTheDialog) {
    WriteBook("_text 1\r\nvx=20 vy=30 vw=180\r\nfont=Liberation Sans\r\nsize=14\r\nstyle=bold\r\n"
              "color=255,255,0\r\nvalue=\r\nident=\r\nnumber=1000\r\n");
    auto f = OpenBook(book_);
    f->CreateSkinnedDialog();
    auto* dialog = dynamic_cast<TCoolDialog*>(Owners().dialog);
    ASSERT_NE(dialog, nullptr);
    dialog->ShowDialog(0, std::string());
    ticks_.RunUntilIdle();
    auto yellow = [](const QImage& img) {
        int n = 0;
        for (int y = 30; y < 60; ++y)
            for (int x = 20; x < 180; ++x) n += img.pixelColor(x, y) == QColor(255, 255, 0);
        return n;
    };
    EXPECT_EQ(yellow(dialog->grab().toImage()), 0);
    const QImage face = f->Face().copy();
    f->TextMsg()->SetTextMsg(std::string("Found 3"), 1000, true);
    EXPECT_GT(yellow(dialog->grab().toImage()), 0);
    EXPECT_EQ(f->Face(), face);  // not on the window
}

TEST_F(DialogWindowTest, WithoutDialogTxtThereIsNoDialog) {
    WriteBook();
    book_.Remove("run/Dialog.txt");
    auto f = OpenBook(book_);
    // The program entry makes it only when the file exists; made anyway it has no dialogs.
    f->CreateSkinnedDialog();
    ASSERT_NE(Owners().dialog, nullptr);
    Owners().dialog->ShowDialog(0, "text");
    EXPECT_FALSE(Owners().dialog->IsDialogVisible());
}

TEST_F(DialogWindowTest, CloseRequestWhileTheWindowOpensIsRefused) {
    WriteBook();
    auto f = MakeForm(book_);
    ASSERT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
    ASSERT_TRUE(f->AnimationTimer().Enabled());  // the opening animation runs
    f->close();
    EXPECT_FALSE(f->ClosingRunning());
    EXPECT_TRUE(f->isVisible());
    ticks_.RunUntilIdle();
    EXPECT_EQ(appEnds_, 0);
    EXPECT_TRUE(f->mask() == f->Outline());  // opened to the end
    f->close();
    EXPECT_TRUE(f->ClosingRunning());
    ticks_.RunUntilIdle();
    EXPECT_EQ(appEnds_, 1);
}

TEST_F(DialogWindowTest, PressGoesToTheFirstHitButtonNotYetPressed) {
    // A second button over the "next" button.
    WriteBook("button 1\r\nvx=30 vy=45\r\nfn1=bup.bmp\r\nfn2=bmv.bmp\r\nfn3=bdn.bmp\r\ngo=caseon\r\nhint=over\r\nwav=no\r\n");
    auto f = OpenBook(book_);
    const auto& buttons = f->Catalogue().screens[0].buttons;
    std::size_t next = buttons.size(), over = buttons.size();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].go == "2") next = i;
        if (buttons[i].go == "caseon") over = i;
    }
    ASSERT_LT(next, over);
    ASSERT_LT(over, buttons.size());
    const QPoint both(50, 52);
    QTest::mouseMove(f.get(), both);
    QTest::mousePress(f.get(), Qt::LeftButton, {}, both);
    EXPECT_TRUE(f->BtnPics()[next].pressed);
    EXPECT_FALSE(f->BtnPics()[over].pressed);
    // A second press before the release: the first button is pressed already, the next one takes it.
    QTest::mousePress(f.get(), Qt::RightButton, {}, both);
    EXPECT_TRUE(f->BtnPics()[over].pressed);
    EXPECT_FALSE(f->Dragging());
    // A third finds both pressed: still no drag, since buttons were hit.
    QTest::mousePress(f.get(), Qt::MiddleButton, {}, both);
    EXPECT_FALSE(f->Dragging());
}

}  // namespace
}  // namespace eb::test
