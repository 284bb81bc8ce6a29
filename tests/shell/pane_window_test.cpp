// The HTML pane inside the main window: real skin buttons and switches drive it, screen switches
// move and hide it, its page title reaches text line 1, a picture query is answered through the
// window's messages, and a book without "_html" elements gets no pane at all.
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include "content/pane/HtmlFrame.h"
#include "html/frameviewer.h"
#include "html/htmlviewer.h"
#include "platform/instance_bus.h"
#include "owners/Owners.h"
#include "picture_bytes.h"
#include "shell_fixture.h"
#include "store/text1251.h"

namespace eb::test {
namespace {

// Page backgrounds: a grabbed pixel tells which page a pane shows.
const QColor kStartPage(0, 192, 0), kChapterPage(192, 0, 192), kGalleryPage(0, 0, 192);
const QColor kBg3(230, 180, 40);
const QColor kPlate(90, 90, 90), kMember(40, 40, 40), kMemberOn(240, 240, 240);

// Pane 20 on the first screen, pane 30 on the second, none on the third.
const QRect kPane20(10, 80, 140, 120);
const QRect kPane30(160, 80, 150, 120);
// Buttons 50 x 24 on the row y = 40; switch-group members 40 x 24 on the row y = 210.
QPoint ButtonAt(int column) { return QPoint(10 + 60 * column + 25, 52); }
QPoint MemberAt(int column) { return QPoint(200 + 50 * column + 20, 222); }

// first: what the page starts with, at its top-left corner.
std::string PageOf(const char* title, const QColor& bg, const std::string& first = {}) {
    return "<html><head><title>" + std::string(title) + "</title></head><body bgcolor=\"" +
           bg.name().toStdString() + "\" style=\"margin:0\">" + first + "<p>" + title +
           "</p><p style=\"height:400px\">&nbsp;</p></body></html>";
}

// Every element names its screen (from 1) in its header line and lists all its keys in order.
std::string Button(int screen, int column, const std::string& go) {
    return "button " + std::to_string(screen) + "\r\nvx=" + std::to_string(10 + 60 * column) + " vy=40\r\nfn1=plate.bmp\r\nfn2=plate.bmp\r\n"
           "fn3=plate.bmp\r\ngo=" + go + "\r\nhint=\r\nwav=no\r\n";
}

std::string Member(int column, const std::string& go, bool on) {
    return "switchgrp 1\r\nvx=" + std::to_string(200 + 50 * column) +
           " vy=210\r\nfn1=m1.bmp\r\nfn2=m1.bmp\r\nfn3=m4.bmp\r\nfn4=m4.bmp\r\nstate=" + (on ? "on" : "off") +
           "\r\nstore=off\r\ngroup=1\r\ngo=" + go + "\r\nhint=\r\nwav=no\r\n";
}

std::string PaneStruct(const std::string& title, bool panes) {
    std::string s = "title=" + title + "\r\n";
    s += "_screen1 bg1.bmp\r\n";
    if (panes) s += "_html 1\r\nvx=10 vy=80 vw=150 vh=200\r\nfn=start.htm\r\nnumber=20\r\n";
    s += "_text 1\r\nvx=10 vy=210 vw=190\r\nfont=Liberation Sans\r\nsize=9\r\nstyle=\r\ncolor=0,0,0\r\nvalue=none\r\n"
         "ident=\r\nnumber=1\r\n";
    s += Button(1, 0, "html20=page.htm") + Button(1, 1, "back") + Button(1, 2, "forward") + Button(1, 3, "2");
    s += Member(0, "html20=start.htm", true) + Member(1, "html20=page.htm", false);
    s += "_screen2 bg2.bmp\r\n";
    if (panes) s += "_html 2\r\nvx=160 vy=80 vw=310 vh=200\r\nfn=gallery.htm\r\nnumber=30\r\n";
    s += Button(2, 0, "3") + Button(2, 1, "1");
    s += "_screen3 bg3.bmp\r\n";
    s += Button(3, 0, "1");
    return s;
}

void WritePaneBook(testsupport::FixtureBook& book, const std::string& title, bool panes = true) {
    book.Write("run/Struct.txt", PaneStruct(title, panes));
    book.Write("run/bg1.bmp", BmpBytes(SolidImage(320, 240, kBg1)));
    book.Write("run/bg2.bmp", BmpBytes(SolidImage(320, 240, kBg2)));
    book.Write("run/bg3.bmp", BmpBytes(SolidImage(320, 240, kBg3)));
    book.Write("run/plate.bmp", BmpBytes(SolidImage(50, 24, kPlate)));
    book.Write("run/m1.bmp", BmpBytes(SolidImage(40, 24, kMember)));
    book.Write("run/m4.bmp", BmpBytes(SolidImage(40, 24, kMemberOn)));
    book.Write("run/start.htm", PageOf("Start page", kStartPage));
    book.Write("run/page.htm", PageOf("Chapter page", kChapterPage));
    book.Write("run/gallery.htm",
               PageOf("Gallery", kGalleryPage,
                      "<a href=\"big.png\" target=\"_blank\"><img src=\"big.png\" width=\"60\" height=\"40\" "
                      "style=\"display:block\"></a>"));
    QImage big(60, 40, QImage::Format_RGB32);
    big.fill(Qt::red);
    book.Write("run/big.png", testsupport::EncodePicture(big, "PNG"));
}

class PaneWindowTest : public ShellTest {
protected:
    std::unique_ptr<TMainForm> Open(bool panes = true) {
        title_ = UniqueTitle("pane book");
        WritePaneBook(book_, title_, panes);
        auto f = OpenBook(book_);
        QApplication::processEvents();
        return f;
    }

    static void Click(TMainForm& f, QPoint p) { ClickSkin(f, p); }

    static std::string FileName(const std::string& path) {
        const auto p = path.find_last_of("\\/");
        return AsciiLower(p == std::string::npos ? path : path.substr(p + 1));
    }

    // The page a viewer shows and what the window's face shows at the middle of a rectangle.
    static std::string Shows(const THtmlFrame& pane, int viewer) {
        return FileName(pane.Viewer(viewer)->CurrentFile());
    }
    QColor Middle(TMainForm& f, const QRect& r) { return Pixel(f, r.center().x(), r.center().y() + 30); }

    static QString TextOne(TMainForm& f) {
        for (const TTextEntry& e : f.TextMsg()->Entries())
            if (e.number == 1) return e.text;
        return QString();
    }

    testsupport::FixtureBook book_;
    std::string title_;
};

TEST_F(PaneWindowTest, AButtonOpensItsPageAndBackReturns) {
    auto f = Open();
    THtmlFrame* pane = f->HtmlPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(Owners().htmlPane, pane);
    ASSERT_EQ(pane->ViewerCount(), 2);
    html::TFrameViewer* v = pane->Viewer(0);
    EXPECT_EQ(v->parentWidget(), f.get());
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->geometry(), kPane20);
    EXPECT_EQ(Shows(*pane, 0), "start.htm");
    EXPECT_EQ(Middle(*f, kPane20), kStartPage);

    Click(*f, ButtonAt(0));  // html20=page.htm
    EXPECT_EQ(Shows(*pane, 0), "page.htm");
    EXPECT_EQ(Middle(*f, kPane20), kChapterPage);
    // The page title, with two blanks, on text line 1.
    EXPECT_EQ(TextOne(*f), QStringLiteral("Chapter page  "));

    Click(*f, ButtonAt(1));  // back
    EXPECT_EQ(Shows(*pane, 0), "start.htm");
    EXPECT_EQ(Middle(*f, kPane20), kStartPage);
    EXPECT_EQ(TextOne(*f), QStringLiteral("Start page  "));

    Click(*f, ButtonAt(2));  // forward
    EXPECT_EQ(Shows(*pane, 0), "page.htm");
    EXPECT_EQ(Middle(*f, kPane20), kChapterPage);
}

TEST_F(PaneWindowTest, HistoryStepsRePressTheSwitchOfTheChapterShown) {
    auto f = Open();
    THtmlFrame* pane = f->HtmlPane();
    ASSERT_NE(pane, nullptr);
    auto members = [&] {
        const auto& g = f->Catalogue().screens[0].switchGroups;
        return std::make_pair(bool(g[0].state), bool(g[1].state));
    };
    ASSERT_EQ(members(), std::make_pair(true, false));

    Click(*f, MemberAt(1));  // html20=page.htm through the group's second member
    EXPECT_EQ(Shows(*pane, 0), "page.htm");
    EXPECT_EQ(members(), std::make_pair(false, true));

    // Back to the first chapter: its member is pressed again by the pane, through the window's
    // own pointer handling, and without running its command a second time.
    QSignalSpy commands(f.get(), &TMainForm::commandIssued);
    Click(*f, ButtonAt(1));
    EXPECT_EQ(Shows(*pane, 0), "start.htm");
    EXPECT_EQ(members(), std::make_pair(true, false));
    EXPECT_EQ(commands.count(), 1);  // "back" alone
    EXPECT_EQ(Pixel(*f, MemberAt(0).x(), MemberAt(0).y()), kMemberOn);
    EXPECT_EQ(Pixel(*f, MemberAt(1).x(), MemberAt(1).y()), kMember);
    EXPECT_FALSE(f->Dragging());

    Click(*f, ButtonAt(2));  // forward: the second member again
    EXPECT_EQ(Shows(*pane, 0), "page.htm");
    EXPECT_EQ(members(), std::make_pair(false, true));
}

TEST_F(PaneWindowTest, ScreenSwitchesMoveAndHideThePane) {
    auto f = Open();
    THtmlFrame* pane = f->HtmlPane();
    ASSERT_NE(pane, nullptr);
    html::TFrameViewer* first = pane->Viewer(0);
    html::TFrameViewer* second = pane->Viewer(1);
    EXPECT_EQ(pane->ViewerScreens(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(second->isVisible());
    // page.htm in the first screen's pane, through the member that stays selected: coming back,
    // the screen's switches run again and find the page in the history.
    Click(*f, MemberAt(1));

    Click(*f, ButtonAt(3));  // "2"
    ASSERT_EQ(f->CurrentScreen(), 1);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->geometry(), kPane30);
    EXPECT_EQ(Shows(*pane, 1), "gallery.htm");
    EXPECT_EQ(Middle(*f, kPane30), kGalleryPage);
    EXPECT_EQ(Middle(*f, kPane20), kBg2);

    Click(*f, ButtonAt(0));  // "3": a screen without panes
    ASSERT_EQ(f->CurrentScreen(), 2);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(Middle(*f, kPane20), kBg3);
    EXPECT_EQ(Middle(*f, kPane30), kBg3);

    Click(*f, ButtonAt(0));  // "1": the first pane again, with the page it showed
    ASSERT_EQ(f->CurrentScreen(), 0);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(first->geometry(), kPane20);
    EXPECT_EQ(Shows(*pane, 0), "page.htm");
    EXPECT_EQ(Middle(*f, kPane20), kChapterPage);
}

TEST_F(PaneWindowTest, TheTitleLineFollowsTheViewerOfTheCurrentScreen) {
    auto f = Open();
    THtmlFrame* pane = f->HtmlPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(TextOne(*f), "Start page  ");
    Click(*f, MemberAt(1));
    EXPECT_EQ(TextOne(*f), "Chapter page  ");
    // A page preloaded into the second screen's hidden viewer leaves the line alone.
    f->ExecuteCommand("html30=start.htm", "", 0, kKindButton, 1);
    ASSERT_EQ(Shows(*pane, 1), "start.htm");
    EXPECT_EQ(TextOne(*f), "Chapter page  ");
    // Showing that screen shows its page's title; coming back, the first screen's again.
    Click(*f, ButtonAt(3));
    ASSERT_EQ(f->CurrentScreen(), 1);
    EXPECT_EQ(TextOne(*f), "Start page  ");
    Click(*f, ButtonAt(1));
    ASSERT_EQ(f->CurrentScreen(), 0);
    EXPECT_EQ(TextOne(*f), "Chapter page  ");
}

// A contents tree in the spirit of the real one: it shows the background panel on the second
// screen and hides it on the first.
class PanelTree final : public ITreeView {
public:
    explicit PanelTree(TMainForm& f) : f_(f) {}
    void ScreenChanged() override {
        if (!f_.PanelBkgrd()) return;
        if (f_.CurrentScreen() == 1) f_.PanelBkgrd()->show();
        if (f_.CurrentScreen() == 0) f_.PanelBkgrd()->hide();
    }
    void SetPendingTreePage(const std::string&) override {}

private:
    TMainForm& f_;
};

TEST_F(PaneWindowTest, TheSecondScreensPaneSitsInTheBackgroundPanelOnlyWithATree) {
    for (const bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "with a tree" : "without a tree");
        auto f = Open();
        PanelTree panelTree(*f);
        if (tree) Owners().mainTree = &panelTree;
        Click(*f, ButtonAt(3));  // "2"
        ASSERT_EQ(f->CurrentScreen(), 1);
        html::TFrameViewer* v = f->HtmlPane()->Viewer(1);
        EXPECT_TRUE(v->isVisible());
        if (tree) {
            EXPECT_EQ(v->parentWidget(), f->PanelBkgrd());
            // Aligned to fill the room the panel's docked children leave: here the splitter bar.
            const QRect panel = f->PanelBkgrd()->rect();
            const int bar = f->PanelBkgrd()->Splitter()->width();
            EXPECT_EQ(v->geometry(), panel.adjusted(bar, 0, 0, 0));
        } else {
            EXPECT_EQ(v->parentWidget(), f.get());
            EXPECT_EQ(v->geometry(), kPane30);
        }
        EXPECT_EQ(Middle(*f, kPane30), kGalleryPage);
        Owners().mainTree = nullptr;
    }
}

TEST_F(PaneWindowTest, ABookWithoutPanesGetsNone) {
    auto f = Open(false);
    EXPECT_EQ(f->HtmlPane(), nullptr);
    EXPECT_EQ(Owners().htmlPane, nullptr);
    EXPECT_TRUE(f->findChildren<html::TFrameViewer*>().isEmpty());
    QSignalSpy commands(f.get(), &TMainForm::commandIssued);
    Click(*f, ButtonAt(0));
    Click(*f, ButtonAt(1));
    EXPECT_EQ(commands.count(), 2);  // they ran, and did nothing
    EXPECT_EQ(f->CurrentScreen(), 0);
    EXPECT_EQ(Middle(*f, kPane20), kBg1);
    EXPECT_EQ(TextOne(*f), QStringLiteral("none"));
}

TEST_F(PaneWindowTest, ThePaneReadsItsFontSettingsAtStartAndWritesThemAtDestruction) {
    title_ = UniqueTitle("Pane fonts");  // the settings key: the title with a capital first letter
    WritePaneBook(book_, title_);
    {
        QtSettingsStore s(QString::fromStdString(title_));
        s.WriteInt(QStringLiteral("FontSize"), 12);
        s.WriteInt(QStringLiteral("HotSpotColor"), 0x0000ff);
    }
    auto f = OpenBook(book_);
    ASSERT_NE(f->HtmlPane(), nullptr);
    EXPECT_EQ(f->HtmlPane()->Viewer(0)->Settings().DefFontSize, 12);
    EXPECT_EQ(f->HtmlPane()->Viewer(0)->Settings().DefHotSpotColor, QColor(255, 0, 0));
    {
        QtSettingsStore s(QString::fromStdString(title_));
        EXPECT_FALSE(s.ReadString(QStringLiteral("FontName")).has_value());
    }
    f.reset();
    EXPECT_EQ(Owners().htmlPane, nullptr);
    QtSettingsStore s(QString::fromStdString(title_));
    EXPECT_EQ(s.ReadString(QStringLiteral("FontName")), QStringLiteral("Arial"));
    EXPECT_EQ(s.ReadInt(QStringLiteral("FontSize")), 12);
    EXPECT_EQ(s.ReadInt(QStringLiteral("HotSpotColor")), 0x0000ff);
    EXPECT_EQ(s.ReadInt(QStringLiteral("Background")), 0xffffff);
}

TEST_F(PaneWindowTest, PointerOverThePaneTakesTheHoverOffTheSkin) {
    auto f = Open();
    ASSERT_NE(f->HtmlPane(), nullptr);
    QTest::mouseMove(f.get(), ButtonAt(0));
    // The screen's first two buttons are the window's minimize and close buttons.
    ASSERT_TRUE(f->BtnPics()[2].pointerOver);
    QWidget* viewport = f->HtmlPane()->Viewer(0)->ActiveViewer()->viewport();
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_FALSE(f->BtnPics()[2].pointerOver);
}

TEST_F(PaneWindowTest, APressHandedInByThePaneNeverDragsTheWindow) {
    auto f = Open();
    const QPoint bare(300, 20);  // no control there
    f->SkinMouseDown(Qt::LeftButton, Qt::ShiftModifier, bare.x(), bare.y());
    EXPECT_FALSE(f->Dragging());
    QTest::mousePress(f.get(), Qt::LeftButton, {}, bare);  // the reader's own press does
    EXPECT_TRUE(f->Dragging());
    QTest::mouseRelease(f.get(), Qt::LeftButton, {}, bare);
}

// A "_blank" picture link asks the picture windows of other copies; their answer arrives as a
// message to this window.
TEST_F(PaneWindowTest, PictureWindowsAnswerThroughTheWindowsMessages) {
    struct Case {
        const char* name;
        bool showsIt;
        bool activated, started;
    };
    const Case cases[] = {
        {"a window showing it is brought forward", true, true, false},
        {"a window showing another picture: a new copy", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = Open();
        const WindowHandle own = bus_.HandleOf(f.get());
        ASSERT_FALSE(own.IsNull());
        WindowHandle picture;
        InstanceHandlers h;
        h.record = [&](const InstanceRecord& r, const WindowHandle& sender) {
            EXPECT_EQ(sender, own);
            EXPECT_EQ(r.kind, InstanceRecord::kPictureQuery);
            bus_.SendUserMessage(sender, kMsgPictureReply, c.showsIt ? 1 : 0, picture);
        };
        picture = bus_.AddForeignWindow(QString::fromUtf8("Увеличенная картинка"), h);
        bus_.ClearLog();
        const std::size_t startedBefore = shell_.StartedPrograms().size();

        Click(*f, ButtonAt(3));  // the gallery screen, whose page holds the link
        html::TFrameViewer* v = f->HtmlPane()->Viewer(1);
        ASSERT_TRUE(v->isVisible());
        QWidget* viewport = v->ActiveViewer()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(30, 20));  // on the picture
        QApplication::processEvents();

        EXPECT_TRUE(f->PictureReplyReceived());
        EXPECT_EQ(f->PictureReplyPositive(), c.showsIt);
        bool activated = false, asked = false;
        for (const auto& d : bus_.Log()) {
            activated |= d.kind == FakeInstanceBus::Delivery::kActivate && d.target == picture;
            asked |= d.kind == FakeInstanceBus::Delivery::kRecord && d.target == picture;
        }
        EXPECT_TRUE(asked);
        EXPECT_EQ(activated, c.activated);
        EXPECT_EQ(shell_.StartedPrograms().size() > startedBefore, c.started);
        bus_.RemoveForeignWindow(picture);
    }
}

TEST_F(PaneWindowTest, OnlyThePictureReplySetsTheReplyState) {
    auto f = Open();
    const WindowHandle own = bus_.HandleOf(f.get());
    struct Case {
        quint32 code;
        qint64 param;
        bool received, positive;
    };
    const Case cases[] = {
        {kMsgPictureReply, 1, true, true},
        {kMsgPictureReply, 0, true, false},
        {kMsgPictureReply, 2, true, false},
        {kMsgPageShown, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code * 10 + c.param);
        f->ClearPictureReply();
        bus_.SendUserMessage(own, c.code, c.param, {});
        EXPECT_EQ(f->PictureReplyReceived(), c.received);
        EXPECT_EQ(f->PictureReplyPositive(), c.positive);
    }
}

}  // namespace
}  // namespace eb::test
