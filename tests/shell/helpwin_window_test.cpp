// Keys, dropped files, the standard layout, help and picture windows and the records copies send.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include "content/pane/HtmlFrame.h"
#include "html/frameviewer.h"
#include "html/htmlviewer.h"
#include "picture_bytes.h"
#include "platform/instance_record.h"
#include "platform/qtext.h"
#include "shell_fixture.h"
#include "store/text1251.h"

namespace eb::test {
namespace {

// The title is also the only text of the body, so a test can recognise a page by its caption or by
// its selected text.
std::string Page(const char* title) {
    return std::string("<html><head><title>") + title + "</title></head><body><p>" + title + "</p></body></html>";
}

// A switch on the second screen: off by default, running `goup`/`godown`.
std::string SwitchOnScreen2(int x, const std::string& go) {
    // The same command stands in goup and godown, so turning the switch on and turning it off both
    // name it.
    return "switchone 2\r\nvx=" + std::to_string(x) +
           " vy=100\r\nfn1=s1.bmp\r\nfn2=s2.bmp\r\nfn3=s3.bmp\r\nfn4=s4.bmp\r\nstate=off\r\nstore=off\r\ngoup=" + go +
           "\r\ngodown=" + go + "\r\nhint=\r\nwav=no\r\n";
}

// Fixture that writes one skin book and opens it either as the book's main window or as a copy
// started with arguments. A test may open several forms in turn; before the next one it destroys
// the form and then resets Owners(), which outlives the form and would carry its state over.
class HelpWindowTest : public OwnersTest {
protected:
    // The extra text goes after the _screen3 section, so it can open sections of its own. The help
    // argument changes only the name in the fn= line: run/help.htm is written in any case, and
    // another name therefore gives a book whose help file is absent.
    void WriteBook(const std::string& extra = "", const char* help = "help.htm") {
        SkinBookOptions o = Titled(UniqueTitle("help book"));
        // The order of the two switches matters: the reading keys test reads tree1 as entry 0 and
        // OffTree as entry 1 of the second screen.
        o.extraLines = "helpwin\r\nvw=400 vh=300\r\nfn=" + std::string(help) + "\r\n"
                       "_html 1\r\nvx=10 vy=80 vw=150 vh=200\r\nfn=start.htm\r\nnumber=20\r\n"
                       "_html 2\r\nvx=10 vy=80 vw=150 vh=200\r\nfn=second.htm\r\nnumber=30\r\n" +
                       SwitchOnScreen2(100, "tree1") + SwitchOnScreen2(150, "OffTree") + "_screen3 bg2.bmp\r\n" + extra;
        WriteSkinBook(book_, o);
        book_.Write("run/start.htm", Page("Start"));
        book_.Write("run/second.htm", Page("Second"));
        book_.Write("run/help.htm", Page("Help"));
        book_.Write("run/notes.txt.bak", "plain notes");
        // The mixed case of this name is deliberate: it makes the drop test meet an upper-case
        // extension.
        book_.Write("run/Photo.JPG", testsupport::EncodePicture(SolidImage(30, 20, Qt::red), "JPG"));
        // A single pure colour in a lossless format, so the picture's pixels can be counted by
        // exact comparison.
        book_.Write("run/pics/shot.bmp", BmpBytes(SolidImage(200, 100, Qt::blue)));
        // Only 100 by 80, while its window is expected at 780 by 550: the size of a scheme window
        // does not come from the picture.
        book_.Write("run/pics/scheme_lux.bmp", BmpBytes(SolidImage(100, 80, Qt::green)));
    }
    // Pending events are run before the form is returned, so a test sees the window after its
    // first round of events.
    std::unique_ptr<TMainForm> OpenMain(const std::string& extra = "", const char* help = "help.htm") {
        WriteBook(extra, help);
        auto f = OpenBook(book_);
        QApplication::processEvents();
        return f;
    }
    // Writes the default book again first, which undoes changes a test made to the standard pages.
    // A test that needs another help.htm must write it after this call. FormCreate has to report
    // Running, since a copy could also end at once.
    std::unique_ptr<TMainForm> OpenCopy(QStringList args) {
        WriteBook();
        auto f = MakeForm(book_, std::move(args));
        EXPECT_EQ(f->FormCreate(), TMainForm::TCreateResult::Running);
        QApplication::processEvents();
        return f;
    }
    // The path is relative to the program folder, so what was written as run/pics/shot.bmp is
    // asked for as pics/shot.bmp.
    QString Native(const char* rel) const { return QString::fromStdString((book_.ProgramFolder() / rel).string()); }
    // Cuts after the last slash of either kind and lowers ASCII letters: "d:\run\Photo.JPG" gives
    // "photo.jpg", and a bare name is returned whole. Checks made through it therefore say nothing
    // about the folder or the letter case.
    static std::string FileName(const std::string& path) {
        const auto p = path.find_last_of("\\/");
        return AsciiLower(p == std::string::npos ? path : path.substr(p + 1));
    }
    // Sends the key to the widget that has the focus, as the window system would, and to the form
    // only when nothing has it. Events that the key sets off are run before returning, so the
    // caller can check the result at once.
    static void Key(TMainForm& f, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &f;
        // Qt's named keys start at Key_Escape, far above the character codes. Latin letters and
        // named keys go through QTest; a code in between, such as 0x42F, takes the other branch.
        if (key < 0x80 || key >= Qt::Key_Escape) {
            QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
        } else {
            // A letter of another script, as a non-Latin layout reports its key.
            const QString text(QChar(static_cast<char16_t>(key)));
            // sendEvent delivers at once and does not take ownership, so both events can live on
            // the stack.
            QKeyEvent press(QEvent::KeyPress, key, mods, text), release(QEvent::KeyRelease, key, mods, text);
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
        }
        QApplication::processEvents();
    }
    // Shared by the forms of one test, so a path taken from an earlier form still points into the
    // same folder for a later one.
    testsupport::FixtureBook book_;
};

TEST_F(HelpWindowTest, PictureWindowsAreSizedToThePictureAndCaptionedForTheOtherCopies) {
    struct RCase {
        const char* file;
        QStringList extra;
        QSize size;
        QString caption;
    } cases[] = {
        {"pics/shot.bmp", {}, QSize(200, 100), QStringLiteral("Увеличенная картинка")},
        {"pics/scheme_lux.bmp", {}, QSize(780, 550), QStringLiteral("Увеличенная картинка")},
        {"help.htm", {QStringLiteral("/h")}, QSize(640, 480), QStringLiteral("Помощь")},
    };
    // The work area decides the expected position. With one 800 by 800 in size, a 780 by 550
    // window would end at 820 across and so goes to x = 0, while 30 + 550 = 580 fits and y stays
    // 30.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.file);
        QStringList args{Native(c.file)};
        args += c.extra;
        auto f = OpenCopy(args);
        EXPECT_EQ(f->RunMode(), TMainForm::TRunMode::HelpWindow);
        EXPECT_EQ(f->windowTitle(), c.caption);
        ASSERT_NE(f->HtmlPane(), nullptr);
        // Only the names are compared, because the pane may spell the path differently from the
        // argument.
        EXPECT_EQ(FileName(f->HtmlPane()->CurrentFile()), FileName(c.file));
        // The pane takes the room below the toolbar; "Свернуть" is no button of a copy.
        html::TFrameViewer* viewer = f->HtmlPane()->CurrentViewer();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 below the tool bar
        // and the - 1 against the form's height.
        const QRect pane = viewer->geometry();
        EXPECT_EQ(pane.top(), f->StandardToolBar()->geometry().bottom() + 1);
        EXPECT_EQ(pane.bottom(), f->height() - 1);
        // A picture fills its pane: no band beside or below it, no scroll bar; the schemes and
        // the help window have sizes of their own.
        const bool fits = c.size != QSize(780, 550) && c.caption != QStringLiteral("Помощь");
        // For a fitted picture the tool bar's height comes on top: with the pane starting at row
        // 30, the 200 by 100 picture needs a window of 200 by 130. The other sizes are those of
        // the whole window.
        const QSize expected = fits ? QSize(c.size.width(), c.size.height() + pane.top()) : c.size;
        EXPECT_EQ(f->size(), expected);
        if (fits) {
            EXPECT_EQ(pane.size(), c.size);
            // The pane is drawn into an image and its blue pixels counted. All 200 * 100 = 20000
            // must be there, so a scroll bar, a margin or a shifted picture would lower the count.
            const QImage shown = viewer->grab().toImage();
            int blue = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) blue += shown.pixelColor(x, y) == QColor(Qt::blue);
            EXPECT_EQ(blue, c.size.width() * c.size.height()) << "the picture's pixels in its pane";
        }
        // Left 40, top 30, or 0 where the window would leave the work area.
        EXPECT_EQ(f->pos(), QPoint(40 + expected.width() > work.width() ? 0 : 40, 30 + expected.height() > work.height() ? 0 : 30));
        // The tests find this action by its place as the last one in the tool bar; an action added
        // after it would change what they check and trigger.
        EXPECT_FALSE(f->StandardToolBar()->actions().back()->isVisible());
        f.reset();
        Owners() = ROwners{};
    }
}

// The answer is 1 only if the type is 0 and the path equals the shown file's letter for letter.
// The second case differs in case alone and the third in type alone, and each is refused.
TEST_F(HelpWindowTest, APictureQueryIsAnsweredYesOnlyForTheExactFile) {
    auto f = OpenCopy({Native("pics/shot.bmp")});
    const WindowHandle asker = bus_.AddForeignWindow(QStringLiteral("asker"));
    struct RCase {
        std::string text;
        std::uint32_t type;
        qint64 answer;
    } cases[] = {
        {ToCp1251(Native("pics/shot.bmp")), 0, 1},
        {ToCp1251(Native("pics/SHOT.bmp")), 0, 0},
        {ToCp1251(Native("pics/shot.bmp")), 1, 0},
        {"d:\\run\\other.bmp", 0, 0},
    };
    for (const RCase& c : cases) {
        InstanceRecord r;
        r.kind = InstanceRecord::kPictureQuery;
        r.type[0] = c.type;
        r.text[0] = c.text;
        // Without this, the reply to the previous case could stand in for one that was not sent.
        bus_.ClearLog();
        f->InstanceRecordReceived(r, asker);
        ASSERT_FALSE(bus_.Log().empty()) << c.text;
        EXPECT_EQ(bus_.Log().back().code, kMsgPictureReply);
        EXPECT_EQ(bus_.Log().back().param, c.answer) << c.text;
    }
}

TEST_F(HelpWindowTest, AnOpenPageRecordOnTheFirstScreenShowsTheSecondAndIsAnsweredWithAPost) {
    auto f = OpenMain();
    // Screens count from 0 here but from 1 in commands and book sections: command "2" leads to
    // CurrentScreen() 1.
    ASSERT_EQ(f->CurrentScreen(), 0);
    const WindowHandle sender = bus_.AddForeignWindow(QStringLiteral("asker"));
    InstanceRecord r;
    r.kind = InstanceRecord::kOpenPage;
    r.text[0] = "help.htm";
    // The first record only has to bring up the second screen and get its reply. The page itself
    // is checked after the second record, sent when that screen is already showing.
    f->InstanceRecordReceived(r, sender);
    EXPECT_EQ(f->CurrentScreen(), 1);
    ASSERT_FALSE(bus_.Log().empty());
    EXPECT_EQ(bus_.Log().back().code, kMsgPageShown);
    // On the second screen the page goes into its viewer.
    f->InstanceRecordReceived(r, sender);
    EXPECT_EQ(FileName(f->HtmlPane()->CurrentFile()), "help.htm");
}

TEST_F(HelpWindowTest, TheReadingKeysNeedTheSecondScreenAndTheirExactModifiers) {
    auto f = OpenMain();
    // Reads the catalogue anew on each call, so it gives the state after the latest key.
    auto switchState = [&](int i) { return f->Catalogue().screens[1].switchOnes[static_cast<std::size_t>(i)].state; };
    // First screen: off.
    Key(*f, Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_FALSE(switchState(0));
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    ASSERT_EQ(f->CurrentScreen(), 1);
    struct RCase {
        Qt::KeyboardModifiers mods;
        bool tree1, offTree;
    } cases[] = {
        {Qt::ShiftModifier | Qt::AltModifier, false, false},
        {Qt::ShiftModifier, true, false},
        {Qt::ControlModifier | Qt::ShiftModifier, true, true},
        {Qt::ControlModifier, true, true},
    };
    // The cases build on each other, each row giving the states left after its key. Shift+Alt
    // changes nothing, Shift turns tree1 on, Ctrl+Shift turns OffTree on, and Ctrl alone leaves
    // both on. Reordering the rows would break the expected values.
    for (const RCase& c : cases) {
        Key(*f, Qt::Key_Z, c.mods);
        EXPECT_EQ(switchState(0), c.tree1) << c.mods.toInt();
        EXPECT_EQ(switchState(1), c.offTree) << c.mods.toInt();
    }
    // The same key under a Russian layout, where it types "Я": each switch goes back.
    Key(*f, 0x42F, Qt::ShiftModifier);
    EXPECT_FALSE(switchState(0));
    EXPECT_TRUE(switchState(1));
    Key(*f, 0x42F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(switchState(0));
    EXPECT_FALSE(switchState(1));
    // Ctrl+A where that key types "ф": the page's text is selected.
    html::THTMLViewer* viewer = f->HtmlPane()->CurrentViewer()->ActiveViewer();
    ASSERT_NE(viewer, nullptr);
    // Starts from no selection, so the text found below can only come from the key.
    viewer->ClearSelection();
    Key(*f, 0x424, Qt::ControlModifier);
    EXPECT_TRUE(viewer->SelText().contains("Second")) << viewer->SelText().toStdString();
    // Shift+Home: the first screen.
    Key(*f, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(f->CurrentScreen(), 0);
}

TEST_F(HelpWindowTest, F1OpensTheTopicOfTheScreenAndEscEndsASecondaryCopy) {
    auto f = OpenMain();
    QStringList topics;
    // The handler notes the topic of each help request, so the list compared at the end shows
    // their order and also that the third screen added none.
    f->OnOpenHelp = [&](const std::string& file, const QString& topic) {
        EXPECT_EQ(FileName(file), "help.htm");
        topics << topic;
    };
    Key(*f, Qt::Key_F1);
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    Key(*f, Qt::Key_F1);
    f->ExecuteCommand("help", "", 0, kKindButton, 1);
    f->ExecuteCommand("3", "", 0, kKindButton, 1);
    Key(*f, Qt::Key_F1);  // a third screen has no topic
    // The list's last entry, Topic18, comes from this call: the preview asks for its own topic,
    // whatever screen is showing.
    Owners().help->PreviewHelpKeyPressed();
    EXPECT_EQ(topics, (QStringList{"Topic12", "Topic13", "Topic13", "Topic18"}));
    // Esc in the book's window does not end it.
    Key(*f, Qt::Key_Escape);
    EXPECT_EQ(appEnds_, 0);
    f.reset();
    Owners() = ROwners{};

    auto copy = OpenCopy({Native("pics/shot.bmp")});
    Key(*copy, Qt::Key_Escape);
    // The count runs on from the first form, where it was checked to be 0, so 1 means that this
    // Esc alone ended a copy.
    EXPECT_EQ(appEnds_, 1);
}

TEST_F(HelpWindowTest, TheStandardLayoutAndBackRestoreOutlineSizeAndPane) {
    auto f = OpenMain();
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    const QRegion outline = f->WindowRegion();
    const QSize size = f->size();
    const QRect pane = f->HtmlPane()->CurrentViewer()->geometry();
    // An outline that was empty from the start would make the later checks of its removal and
    // return prove nothing.
    ASSERT_FALSE(outline.isEmpty());
    // The second round starts from the restored window, so a size or outline that was saved
    // wrongly or not put back in full shows up there.
    for (int round = 0; round < 2; ++round) {
        f->ExecuteCommand("standartwin", "", 0, kKindButton, 1);
        QApplication::processEvents();
        ASSERT_TRUE(f->InStandardLayout());
        EXPECT_TRUE(f->WindowRegion().isEmpty());
        EXPECT_FALSE(f->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(f->HtmlPane()->CurrentViewer()->geometry(), f->StandardRoom());
        EXPECT_TRUE(f->StandardToolBar()->actions().back()->isVisible());  // "Свернуть"
        // The reader and the window manager size this layout: the skin's fixed size is lifted.
        f->resize(size.width() + 150, size.height() + 90);
        EXPECT_EQ(f->size(), QSize(size.width() + 150, size.height() + 90));
        // Zero and QWIDGETSIZE_MAX are Qt's values for a widget without size limits.
        EXPECT_EQ(f->minimumSize(), QSize(0, 0));
        EXPECT_EQ(f->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        f->StandardToolBar()->actions().back()->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(f->InStandardLayout());
        EXPECT_EQ(f->WindowRegion(), outline);
        // The 150 by 90 pixels added in the standard layout must not come back with the skin,
        // whose minimum and maximum are again both equal to its size.
        EXPECT_EQ(f->size(), size);
        EXPECT_EQ(f->minimumSize(), size);
        EXPECT_EQ(f->maximumSize(), size);
        EXPECT_EQ(f->HtmlPane()->CurrentViewer()->geometry(), pane);
        EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
    }
}

TEST_F(HelpWindowTest, TheStandardLayoutPutsThePathBoxesAwayAndLeavingItRunsNoCommand) {
    auto f = OpenMain("_path 2\r\nvx=200 vy=210 vw=300 vh=230\r\npathdef=c:\\out\\\r\n");
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    ASSERT_NE(Owners().extractor, nullptr);
    // Only line edits placed straight on the form are wanted, not ones inside the tool bar or
    // other child widgets.
    const QList<QLineEdit*> boxes = f->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    QLineEdit* box = nullptr;
    for (QLineEdit* b : boxes)
        if (b->text().endsWith(QStringLiteral("/out/"))) box = b;  // c:\out\ as the native folder
    // The box is recognised by its text, so this also proves that the default path of the book was
    // put into it.
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    const std::string page = f->HtmlPane()->CurrentFile();
    std::vector<QString> commands;
    QObject::connect(f.get(), &TMainForm::commandIssued, [&](const QString& c, int, int, int) { commands.push_back(c); });
    f->ExecuteCommand("standartwin", "", 0, kKindButton, 1);
    QApplication::processEvents();
    ASSERT_TRUE(f->InStandardLayout());
    EXPECT_FALSE(box->isVisible());
    // A press between the tool bar's buttons is the tool bar's, not a drag of the window.
    QToolBar* bar = f->StandardToolBar();
    const QPoint empty(bar->width() - 3, bar->height() / 2);
    // Makes sure that the point, 3 pixels from the right edge, lies on the bar itself; over a
    // button the press would test something else.
    ASSERT_EQ(bar->childAt(empty), nullptr);
    QTest::mousePress(bar, Qt::LeftButton, {}, empty);
    EXPECT_FALSE(f->Dragging());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, empty);
    // Entering the layout may have issued commands of its own; only those issued while leaving it
    // count below.
    commands.clear();
    f->StandardToolBar()->actions().back()->trigger();  // "Свернуть"
    QApplication::processEvents();
    EXPECT_FALSE(f->InStandardLayout());
    EXPECT_TRUE(box->isVisible());
    // Back on the skin nothing is run again: the switches' commands and the page stay as they were.
    EXPECT_TRUE(commands.empty()) << commands.front().toStdString();
    EXPECT_EQ(f->HtmlPane()->CurrentFile(), page);
}

TEST_F(HelpWindowTest, WithoutItsHelpFileF1ShowsNothing) {
    // Both names are absent from the book's folder, one for each kind of help file.
    for (const char* help : {"missing.htm", "missing.hlp"}) {
        // A status line on the second screen, where F1 is pressed.
        auto f = OpenMain("_text 2\r\nvx=150 vy=100 vw=300\r\nfont=Liberation Sans\r\nsize=14\r\ncolor=255,255,0\r\n"
                          "value=\r\nident=statusline\r\nnumber=3\r\n",
                          help);
        f->ExecuteCommand("2", "", 0, kKindButton, 1);
        // Without a status line the checks below, that it shows no message and does not blink,
        // would have nothing to look at.
        ASSERT_NE(f->StatusLine(), nullptr);
        Key(*f, Qt::Key_F1);
        EXPECT_TRUE(shell_.StartedPrograms().empty()) << help;
        EXPECT_TRUE(shell_.OpenedFiles().empty()) << help;
        EXPECT_EQ(f->StatusLine()->Message(), QString()) << help;
        EXPECT_FALSE(f->StatusLine()->Blinking()) << help;
        f.reset();
        Owners() = ROwners{};
    }
}

TEST_F(HelpWindowTest, TheHistoryMenusHoldSevenEntriesAndAnUntitledEntryShowsItsFile) {
    auto f = OpenCopy({Native("help.htm"), QStringLiteral("/h")});
    // With the start page this makes ten entries, and index 0 is the newest. While p8 is showing,
    // the back menu lists p7 down to p1, so its entry 3 is p4; index 3 is p5, with p6, p7 and p8
    // ahead of it.
    for (int i = 0; i < 9; ++i) {
        book_.Write("run/p" + std::to_string(i) + ".htm", i == 4 ? std::string("<p>no title</p>") : Page(("Page " + std::to_string(i)).c_str()));
        // One page by the book's own drive form: the menus name it as the reader's system does.
        f->HtmlPane()->NavigateTo(i == 7 ? "d:\\run\\p7.htm" : ToCp1251(Native(("p" + std::to_string(i) + ".htm").c_str())));
    }
    // Hidden actions are skipped, so the counts are of what the reader sees and not of what the
    // menu holds.
    auto visible = [](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions())
            if (a->isVisible()) out << a->text();
        return out;
    };
    const QStringList back = visible(f->BackMenu());
    ASSERT_EQ(back.size(), 7);
    // An entry is the title, "--" and the native path, cut to 80 characters in all; a long test
    // folder can reach that limit, so the expected text is cut too.
    EXPECT_EQ(back[0], (QStringLiteral("Page 7--") + Native("p7.htm")).left(80)) << back[0].toStdString();
    EXPECT_FALSE(back[3].contains("--")) << back[3].toStdString();  // p4.htm has no title
    EXPECT_TRUE(back[3].endsWith("p4.htm"));
    EXPECT_TRUE(visible(f->ForwardMenu()).isEmpty());
    f->HtmlPane()->GoToHistoryIndex(3);
    const QStringList forward = visible(f->ForwardMenu());
    ASSERT_EQ(forward.size(), 3);
    EXPECT_TRUE(forward[0].startsWith("Page 6--"));  // the nearest newer entry first
    // Moving through the history changes the application's display name but not the caption of the
    // help window.
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Помощь"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Page 5"));
    // An untitled page names itself by its file's name alone.
    f->HtmlPane()->GoToHistoryIndex(4);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("p4.htm"));
}

TEST_F(HelpWindowTest, DroppedFilesOpenByTheirType) {
    auto f = OpenMain();
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    // The upper-case extension must be recognised as a picture too.
    f->FileDropped(Native("Photo.JPG"));
    EXPECT_EQ(FileName(f->HtmlPane()->CurrentFile()), "photo.jpg");
    f->FileDropped(Native("notes.txt.bak"));
    EXPECT_EQ(FileName(f->HtmlPane()->CurrentFile()), "notes.txt.bak");
    // Missing files and unknown types change nothing.
    f->FileDropped(Native("missing.htm"));
    f->FileDropped(Native("pics"));  // a folder
    // Neither drop above may clear the pane or replace its page, so the last file opened is still
    // there.
    EXPECT_EQ(FileName(f->HtmlPane()->CurrentFile()), "notes.txt.bak");
}

TEST_F(HelpWindowTest, TheHelpOpensInAHelpCopyAtTheTopicAndWebLinksForANewWindowGoToTheBrowser) {
    auto f = OpenMain();
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    Key(*f, Qt::Key_F1);
    ASSERT_EQ(shell_.StartedPrograms().size(), 1u);
    const QStringList args = shell_.StartedPrograms()[0].arguments;
    // The arguments are the help file with the topic after "#", then the help flag. They are kept
    // as a copy because they start the second form below.
    ASSERT_EQ(args.size(), 2);
    EXPECT_TRUE(args[0].toLower().endsWith("help.htm#topic13")) << args[0].toStdString();
    EXPECT_EQ(args[1], "/h");

    // The help copy made from those arguments shows the help page at the anchor.
    f.reset();
    Owners() = ROwners{};
    auto help = OpenCopy(args);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Помощь"));
    EXPECT_TRUE(help->HelpFlag());
    EXPECT_EQ(FileName(help->HtmlPane()->CurrentFile()), "help.htm");
    // The caption names the page as the reader's system does, not by a drive of the book.
    // Qt puts it after the window's own: «Помощь — Help», no path.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Help"));
    // F1 in the help window shows the topic in it: no copy closes it, none is started.
    book_.Write("run/help.htm", "<html><head><title>Help</title></head><body><p>top</p>"
                                "<div style=\"height:3000px\"></div><a name=\"Topic12\">topic</a>"
                                "<div style=\"height:3000px\"></div></body></html>");
    // Loads the page again, since the viewer still shows the one read before the rewrite.
    help->HtmlPane()->NavigateTo(ToCp1251(Native("help.htm")));
    const int top = help->HtmlPane()->CurrentViewer()->VScrollBarPosition();
    Key(*help, Qt::Key_F1);
    // The one program counted is the copy that the first form's F1 started; the shell's record
    // runs on across both forms.
    EXPECT_EQ(shell_.StartedPrograms().size(), 1u);
    EXPECT_EQ(appEnds_, 0);  // not closed by a request to the help window
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(FileName(help->HtmlPane()->CurrentFile()), "help.htm");
    // The anchor lies some 3000 pixels below the top, so a move of over 1000 shows that the topic
    // was reached without depending on exact font heights.
    EXPECT_GT(help->HtmlPane()->CurrentViewer()->VScrollBarPosition(), top + 1000);

    bool handled = false;
    // The click is handed straight to the pane, so the test needs no link on the page and no mouse
    // position.
    help->HtmlPane()->HotSpotTargetClick(help->HtmlPane()->CurrentViewer(), "_blank", "http://www.example.org/", handled);
    ASSERT_EQ(shell_.OpenedUrls().size(), 1u);
    EXPECT_EQ(shell_.OpenedUrls()[0], QUrl("http://www.example.org/"));
    EXPECT_EQ(shell_.StartedPrograms().size(), 1u);  // no picture copy for it
}

}  // namespace
}  // namespace eb::test
