// TFrameViewer: frame sets, link targets, history and visited links, as real widgets.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "fixture_book.h"
#include "platform/nested_loop.h"
#include "html/frameviewer.h"
#include "html_test_util.h"
#include "store/container.h"

namespace eb::html {
namespace {

using test::HasColor;

// The 2000 px paragraph makes a page far taller than the 400 px viewer, so a test can scroll it
// and check that the position comes back. The number goes into the title, which lets the title
// history be told apart entry by entry.
std::string Page(int i) {
    return "<title>Page " + std::to_string(i) + "</title><p>page number " + std::to_string(i) + "</p>" +
           "<p><a id=next href=\"p" + std::to_string(i + 1) + ".htm\">next</a></p>" + std::string(40, '\n') + "<p style=\"height:2000px\">tall</p>";
}

// Each test gets its own mounted book of small pages and a visible 600 by 400 viewer; the pixel
// sizes and positions expected in the tests follow from that size.
class FramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::FixtureFiles files = {
            {"run/pages/frames.htm", "<html><head><title>The set</title></head><frameset cols=\"150,*\" border=0>"
                                     "<frame name=toc src=toc.htm><frame name=main src=a.htm></frameset></html>"},
            {"run/pages/toc.htm", "<p><a id=tob href=b.htm target=main>Bee</a></p><p><a id=top href=a.htm target=_top>Whole</a></p>"},
            {"run/pages/a.htm", "<title>A</title><p>page a</p>"},
            {"run/pages/b.htm", "<title>B</title><p>page b</p>"},
            {"run/pages/jumps.htm", "<frameset cols=\"150,*\"><frame name=side src=jump.htm><frame name=body src=long.htm></frameset>"},
            {"run/pages/jump.htm", "<p><a id=there href=\"#far\" target=body>Far</a></p><p><a id=own href=\"#far\">Own</a></p>"
                                   "<p style=\"height:2000px\">side</p><a name=far></a><p style=\"height:2000px\">side end</p>"},
            {"run/pages/long.htm", "<form><select name=pick><option>one<option>two</select></form><p style=\"height:1500px\">top</p>"
                                   "<a name=far></a><p>far place</p><p style=\"height:2000px\">rest</p>"},
            {"run/pages/grid.htm", "<frameset rows=\"100,*\" cols=\"200,*\" border=0><frame name=g1 src=a.htm scrolling=no>"
                                   "<frame name=g2 src=b.htm><frame name=g3 src=a.htm frameborder=0><frame name=g4 src=b.htm></frameset>"},
            {"run/pages/nested.htm", "<frameset rows=\"40,*\"><frame name=head src=a.htm><frameset cols=\"50%,*\">"
                                     "<frame name=left src=b.htm><frame name=right src=toc.htm></frameset></frameset>"},
        };
        // all.htm links to p0.htm through p24.htm. The texts link0 to link24 are all different,
        // because runs are looked up by their text.
        std::string all = "<title>All</title>";
        for (int i = 0; i < 25; ++i) {
            files.push_back({"run/pages/p" + std::to_string(i) + ".htm", Page(i)});
            all += "<p><a id=l" + std::to_string(i) + " href=p" + std::to_string(i) + ".htm>link" + std::to_string(i) + "</a></p>";
        }
        files.push_back({"run/pages/all.htm", all});
        book_ = std::make_unique<testsupport::FixtureBook>(files);
        // The book has to be packed and mounted before a test loads a page, since the pages are
        // read by their path in the book.
        book_->Pack(true);
        book_->Mount();
        fv_ = std::make_unique<TFrameViewer>();
        // Both limits are small enough for the tests to overflow: 14 pages are loaded against 10
        // history entries, and 21 links are added against 20 visited ones.
        fv_->SetHistoryMaxCount(10);
        fv_->VisitedMaxCount = 20;
        // Pure blue and pure red can't be mistaken for each other when a test searches a grabbed
        // image for the colour of a link.
        fv_->Settings().DefHotSpotColor = QColor(0, 0, 255);
        fv_->Settings().DefVisitedColor = QColor(255, 0, 0);
        fv_->resize(600, 400);
        fv_->show();
        // Lets the show and resize events be handled before a test measures widgets or clicks in
        // them.
        QApplication::processEvents();
    }
    // The viewer goes first, while the container its pages came from is still open. Left to the
    // fixture's destructor, it would be destroyed only after CloseContainer.
    void TearDown() override {
        fv_.reset();
        CloseContainer();
    }
    // Gives the full name a page is loaded and reported under: the fixture's run/pages/a.htm is
    // d:\run\pages\a.htm here.
    static std::string P(const std::string& name) { return "d:\\run\\pages\\" + name; }
    // Clicks the link with this id in a viewer.
    static void ClickLink(THTMLViewer* v, const char* id) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on and its later checks fail too.
        auto el = v->Document()->Doc()->root()->select_one(std::string("#") + id);
        ASSERT_TRUE(el);
        litehtml::tstring text;
        el->get_text(text);
        const auto& runs = v->Document()->Runs();
        // Takes the first run whose text equals the whole text of the link. The link text must
        // therefore be a single run, and no earlier run on the page may have the same text.
        auto run = std::find_if(runs.begin(), runs.end(), [&](const TTextRun& r) { return r.text == QString::fromUtf8(text.c_str()); });
        ASSERT_NE(run, runs.end());
        // Run rectangles are in document coordinates, while the click is in viewport coordinates,
        // so the scroll position is subtracted: a run centred at y 1000 is clicked at 700 when the
        // page is scrolled by 300. Nothing uses v after this, because the click may replace the
        // viewer.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, run->rect.center() - QPoint(0, v->VScrollBarPosition()));
        QApplication::processEvents();
    }
    std::unique_ptr<testsupport::FixtureBook> book_;
    std::unique_ptr<TFrameViewer> fv_;
};

TEST_F(FramesTest, TwoFrameSetWithALinkTargetedAtTheOtherFrame) {
    fv_->LoadFromFile(P("frames.htm"));
    ASSERT_EQ(fv_->FrameCount(), 2);
    THTMLViewer* toc = fv_->FrameByName("toc");
    // Asked for in capitals although the page says name=main: frame names are matched without
    // regard to case.
    THTMLViewer* main = fv_->FrameByName("MAIN");
    ASSERT_TRUE(toc && main);
    // cols="150,*" in a 600 px viewer gives 150 and 600 - 150 = 450; with border=0 no pixels are
    // lost between the frames.
    EXPECT_EQ(toc->width(), 150);
    EXPECT_EQ(main->width(), 450);
    EXPECT_EQ(main->CurrentFile(), P("a.htm"));
    EXPECT_EQ(fv_->DocumentTitle(), "The set");
    std::vector<std::string> clicked;
    // The handler leaves the handled flag alone, so the viewer follows the link itself. It
    // receives the address as written in the page, b.htm, not the full path.
    fv_->OnHotSpotTargetClick = [&](TFrameViewer*, const std::string& target, const std::string& url, bool&) {
        clicked.push_back(target + "|" + url);
    };
    ClickLink(toc, "tob");
    EXPECT_EQ(clicked, std::vector<std::string>{"main|b.htm"});
    EXPECT_EQ(fv_->FrameByName("main")->CurrentFile(), P("b.htm"));
    EXPECT_EQ(fv_->FrameByName("toc")->CurrentFile(), P("toc.htm"));
    // After a targeted link the current file is the page loaded into the frame, although the set
    // around it stays. The history gets an entry for that page in front of the one for the set.
    EXPECT_EQ(fv_->CurrentFile(), P("b.htm"));
    EXPECT_EQ(fv_->History(), (std::vector<std::string>{P("b.htm"), P("frames.htm")}));
    EXPECT_EQ(fv_->TitleHistory(), (QStringList{"B", "The set"}));
    EXPECT_TRUE(fv_->IsVisited(P("b.htm")));
    // Going back undoes only the change inside the set: the main frame shows a.htm again and the
    // current file is the set's own once more.
    fv_->GoBack();
    EXPECT_EQ(fv_->FrameByName("main")->CurrentFile(), P("a.htm"));
    EXPECT_EQ(fv_->CurrentFile(), P("frames.htm"));
    fv_->GoFwd();
    EXPECT_EQ(fv_->FrameByName("main")->CurrentFile(), P("b.htm"));
    // _top replaces the whole set.
    ClickLink(fv_->FrameByName("toc"), "top");
    EXPECT_EQ(fv_->FrameCount(), 1);
    EXPECT_EQ(fv_->CurrentFile(), P("a.htm"));
}

TEST_F(FramesTest, NewSettingsRedrawEveryFrameInPlace) {
    fv_->LoadFromFile(P("frames.htm"));
    THTMLViewer* main = fv_->FrameByName("main");
    // Pixel (5, 5) has to be bare background, outside the page's text, for the comparison to mean
    // anything.
    EXPECT_EQ(main->viewport()->grab().toImage().pixelColor(5, 5), QColor(255, 255, 255));
    fv_->Settings().DefBackground = QColor(0, 0, 128);
    // The viewers must survive this call: main was fetched before it and is used again after it.
    fv_->ApplySettings();
    EXPECT_EQ(main->viewport()->grab().toImage().pixelColor(5, 5), QColor(0, 0, 128));
    EXPECT_EQ(fv_->FrameByName("toc")->viewport()->grab().toImage().pixelColor(5, 5), QColor(0, 0, 128));
    EXPECT_EQ(main->CurrentFile(), P("a.htm"));
}

TEST_F(FramesTest, NewSettingsKeepOneSetOfControlsPerFrame) {
    fv_->LoadFromFile(P("jumps.htm"));
    THTMLViewer* body = fv_->FrameByName("body");
    ASSERT_TRUE(body);
    // Returns the visible combo boxes and all of them. Deferred deletions are carried out first,
    // since a control given to deleteLater stays a child until then and would be counted. A
    // leftover hidden control shows up in the second number only.
    auto combos = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        for (auto* c : fv_->findChildren<QComboBox*>())
            if (c->isVisible()) ++n;
        return std::pair(n, static_cast<int>(fv_->findChildren<QComboBox*>().size()));
    };
    EXPECT_EQ(combos(), std::pair(1, 1));
    fv_->ApplySettings();
    EXPECT_EQ(combos(), std::pair(1, 1));
    fv_->ApplySettings();
    EXPECT_EQ(combos(), std::pair(1, 1));
    EXPECT_EQ(body->FormControlList().size(), 1u);
}

TEST_F(FramesTest, AnchorLinksScrollTheFrameTheyTarget) {
    fv_->LoadFromFile(P("jumps.htm"));
    THTMLViewer* side = fv_->FrameByName("side");
    THTMLViewer* body = fv_->FrameByName("body");
    ASSERT_TRUE(side && body);
    // Both pages have an anchor called far, at different heights, so the scroll positions tell
    // which frame a link moved. The 2000 px that follow each anchor leave room to bring it to the
    // top of the 400 px viewer.
    const int bodyFar = body->Document()->AnchorTop("far");
    const int sideFar = side->Document()->AnchorTop("far");
    ASSERT_GT(bodyFar, 1000);
    ASSERT_GT(sideFar, 1000);
    ASSERT_NE(bodyFar, sideFar);
    struct Case {
        const char* link;
        int side, body;  // scroll positions after the click
    };
    // The cases run in order on the same viewers. The first scrolls only the body; the second
    // scrolls the side frame and expects the body still where the first left it.
    for (const Case& c : {Case{"there", 0, bodyFar}, Case{"own", sideFar, bodyFar}}) {
        SCOPED_TRACE(c.link);
        ClickLink(side, c.link);
        EXPECT_EQ(side->VScrollBarPosition(), c.side);
        EXPECT_EQ(body->VScrollBarPosition(), c.body);
        // Nothing was loaded and nothing visited.
        EXPECT_EQ(fv_->FrameByName("side"), side);
        EXPECT_EQ(fv_->FrameByName("body"), body);
        EXPECT_EQ(body->CurrentFile(), P("long.htm"));
        EXPECT_EQ(side->CurrentFile(), P("jump.htm"));
        EXPECT_TRUE(fv_->Visited().empty());
        // The one entry is the first load of jumps.htm; jumps to an anchor add none.
        EXPECT_EQ(fv_->History().size(), 1u);
    }
}

TEST_F(FramesTest, HandledClicksAreLeftToTheCaller) {
    fv_->LoadFromFile(P("frames.htm"));
    // Setting handled stops the viewer from following the link, so the main frame keeps a.htm and
    // the history keeps only the entry for the set.
    fv_->OnHotSpotTargetClick = [](TFrameViewer*, const std::string&, const std::string&, bool& handled) { handled = true; };
    ClickLink(fv_->FrameByName("toc"), "tob");
    EXPECT_EQ(fv_->FrameByName("main")->CurrentFile(), P("a.htm"));
    EXPECT_EQ(fv_->History().size(), 1u);
}

// The set is replaced while the click on one of its links is still being handled, so code of the
// old viewer is still on the stack and the viewer must not be deleted until that code has
// returned.
TEST_F(FramesTest, ViewersReplacedDuringAWaitTheirLinkStartedStayUntilItIsOver) {
    fv_->LoadFromFile(P("frames.htm"));
    // A QPointer turns null when its object is deleted, which lets the test ask whether the viewer
    // is alive without touching a dangling pointer.
    QPointer<THTMLViewer> toc = fv_->FrameByName("toc");
    ASSERT_TRUE(toc);
    bool aliveAfterWait = false;
    int mouseUps = 0;
    fv_->OnMouseUp = [&](THTMLViewer*, QMouseEvent*) { ++mouseUps; };
    fv_->OnHotSpotTargetClick = [&](TFrameViewer*, const std::string&, const std::string&, bool& handled) {
        handled = true;
        // A wait, as the print preview's, in which another page replaces the whole set.
        QEventLoop loop;
        // The zero timer fires only once the nested loop runs, so the load happens inside the
        // wait. The further 20 ms give a deletion that came too early the time to happen and be
        // noticed.
        QTimer::singleShot(0, &loop, [&] {
            fv_->LoadFromFile(P("a.htm"));
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
        });
        // The wait goes through RunNestedLoop instead of a bare loop.exec(), as the viewer's
        // survival during the wait is what is being tested.
        RunNestedLoop([&] { return loop.exec(); });
        aliveAfterWait = !toc.isNull();
    };
    ClickLink(toc, "tob");
    EXPECT_TRUE(aliveAfterWait);
    EXPECT_EQ(mouseUps, 0);  // a viewer that left the set reports nothing
    EXPECT_EQ(fv_->FrameCount(), 1);
    EXPECT_EQ(fv_->CurrentFile(), P("a.htm"));
    EXPECT_FALSE(fv_->Shows(toc));
    QApplication::processEvents();
    EXPECT_TRUE(toc.isNull());  // gone from the event loop once the click is over
    // Nothing may remain held back once the click has unwound, or replaced viewers would pile up.
    EXPECT_EQ(ObjectsKeptForUnwinding(), 0);
}

TEST_F(FramesTest, NestedFrameSetsAndPlainPages) {
    fv_->LoadFromFile(P("nested.htm"));
    ASSERT_EQ(fv_->FrameCount(), 3);
    EXPECT_EQ(fv_->FrameByName("head")->height(), 40);
    EXPECT_EQ(fv_->FrameByName("left")->CurrentFile(), P("b.htm"));
    // 50% and * share the width evenly, but the two frames need not agree to the pixel, so a
    // difference of up to 6 is accepted.
    EXPECT_NEAR(fv_->FrameByName("left")->width(), fv_->FrameByName("right")->width(), 6);
    fv_->LoadFromFile(P("a.htm"));
    EXPECT_EQ(fv_->FrameCount(), 1);
    EXPECT_EQ(fv_->ActiveViewer()->CurrentFile(), P("a.htm"));
    EXPECT_EQ(fv_->ActiveViewer()->width(), 600);
    // A load that fails throws and leaves the viewer on the page it had.
    EXPECT_THROW(fv_->LoadFromFile(P("absent.htm")), ELoadError);
    EXPECT_EQ(fv_->CurrentFile(), P("a.htm"));
}

TEST_F(FramesTest, HistoryKeepsTenNewestFirstWithBackAndForwardStates) {
    int changes = 0;
    fv_->OnHistoryChange = [&](TFrameViewer*) { ++changes; };
    EXPECT_FALSE(fv_->BackButtonEnabled());
    // Loads p0 to p13. With room for ten entries the oldest four, p0 to p3, drop out, which leaves
    // p13 at index 0 and p4 at index 9.
    for (int i = 0; i < 14; ++i) fv_->LoadFromFile(P("p" + std::to_string(i) + ".htm"));
    EXPECT_EQ(changes, 14);
    auto history = fv_->History();
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front(), P("p13.htm"));
    EXPECT_EQ(history.back(), P("p4.htm"));
    EXPECT_EQ(fv_->TitleHistory().front(), "Page 13");
    EXPECT_EQ(fv_->HistoryIndex(), 0);
    EXPECT_TRUE(fv_->BackButtonEnabled());
    EXPECT_FALSE(fv_->FwdButtonEnabled());

    // Scrolls p13.htm away from the top before leaving it, so that returning to it can show
    // whether the position was restored.
    fv_->SetVScrollBarPosition(300);
    fv_->GoBack();
    fv_->GoBack();
    // The index counts back from the newest entry: p13 is 0, p12 is 1 and p11 is 2.
    EXPECT_EQ(fv_->HistoryIndex(), 2);
    EXPECT_EQ(fv_->CurrentFile(), P("p11.htm"));
    EXPECT_TRUE(fv_->FwdButtonEnabled());
    fv_->GoFwd();
    fv_->GoFwd();
    EXPECT_EQ(fv_->CurrentFile(), P("p13.htm"));
    EXPECT_EQ(fv_->VScrollBarPosition(), 300);  // the place is kept with the entry

    const int beforeJump = changes;
    // Jumping over several entries at once reports a single change, and index 9 is the oldest
    // entry, so there is nothing left to go back to.
    fv_->SetHistoryIndex(9);
    EXPECT_EQ(changes, beforeJump + 1);
    EXPECT_EQ(fv_->CurrentFile(), P("p4.htm"));
    EXPECT_FALSE(fv_->BackButtonEnabled());
    const int before = changes;
    fv_->GoBack();  // nothing older
    EXPECT_EQ(changes, before);
    // Index 3 is p10. The load that follows drops p13, p12 and p11, keeps the seven entries p10 to
    // p4 and puts p20 in front, which makes eight.
    fv_->SetHistoryIndex(3);
    // A new page drops the entries newer than the current one.
    fv_->LoadFromFile(P("p20.htm"));
    history = fv_->History();
    EXPECT_EQ(history.size(), 8u);
    EXPECT_EQ(history[0], P("p20.htm"));
    EXPECT_EQ(history[1], P("p10.htm"));
    EXPECT_FALSE(fv_->FwdButtonEnabled());
}

TEST_F(FramesTest, VisitedLinksKeepTwentyAndAreDrawnInTheVisitedColour) {
    // Adds p0 to p20, newest first. The twenty-first pushes out the oldest, p0, which is why link0
    // is drawn as unvisited further down.
    for (int i = 0; i < 21; ++i) fv_->AddVisitedLink(P("p" + std::to_string(i) + ".htm"));
    ASSERT_EQ(fv_->Visited().size(), 20u);
    EXPECT_EQ(fv_->Visited().front(), P("p20.htm"));
    EXPECT_FALSE(fv_->IsVisited(P("p0.htm")));
    EXPECT_TRUE(fv_->IsVisited(P("P1.HTM")));  // case does not matter
    fv_->AddVisitedLink(P("p5.htm"));           // present: moves to the front
    EXPECT_EQ(fv_->Visited().front(), P("p5.htm"));
    EXPECT_EQ(fv_->Visited().size(), 20u);

    fv_->LoadFromFile(P("all.htm"));
    THTMLViewer* v = fv_->ActiveViewer();
    const QImage img = v->viewport()->grab().toImage();
    // Gives the run's place in the grabbed viewport, or an empty rectangle if no run has this
    // text. It captures v by reference, so after v is set again it measures the new viewer.
    auto runRect = [&](const QString& text) {
        for (auto& r : v->Document()->Runs())
            if (r.text == text) return r.rect.translated(0, -v->VScrollBarPosition());
        return QRect();
    };
    EXPECT_TRUE(HasColor(img, runRect("link0"), QColor(0, 0, 255), 30));
    EXPECT_FALSE(HasColor(img, runRect("link0"), QColor(255, 0, 0), 30));
    EXPECT_TRUE(HasColor(img, runRect("link3"), QColor(255, 0, 0), 30));

    // Following a link marks it visited and re-marks the pages shown.
    fv_->AddVisitedLink(P("zz.htm"));
    ClickLink(v, "l0");
    EXPECT_EQ(fv_->Visited().front(), P("p0.htm"));
    fv_->GoBack();
    // Fetched again because loading another page and going back may have put a different viewer in
    // place.
    v = fv_->ActiveViewer();
    const QImage after = v->viewport()->grab().toImage();
    EXPECT_TRUE(HasColor(after, runRect("link0"), QColor(255, 0, 0), 30));
}

// One division of a frame set: the sizes as written in the page, the number of frames, the pixels
// to share out, and the pixels each frame should get.
struct SizeCase {
    std::vector<std::string> fs;
    int count, extent;
    std::vector<int> expected;
};

TEST(FrameSizes, FixedPercentAndRelativeParts) {
    const SizeCase cases[] = {
        {{"150", "*"}, 2, 600, {150, 450}},
        {{"30%", "*"}, 2, 500, {150, 350}},
        {{"*", "2*"}, 2, 300, {100, 200}},
        {{"100", "200"}, 2, 600, {200, 400}},  // no relative part: fixed parts share in proportion
        {{"50"}, 3, 250, {50, 100, 100}},       // missing sizes count as "*"
        {{"900", "*"}, 2, 300, {900, 0}},
    };
    // Fixed and percentage parts are taken first: 30% of 500 is 150, leaving 350. Relative parts
    // share the rest by weight, so * and 2* split 300 into 100 and 200. Without a relative part
    // the sizes are scaled to fill the extent: 100 and 200 become 200 and 400. A fixed part larger
    // than the extent is not cut, and the relative part gets 0.
    for (const auto& c : cases) EXPECT_EQ(FrameSizes(c.fs, c.count, c.extent), c.expected);
}

TEST_F(FramesTest, GridOfRowsAndColumnsWithoutBordersOrScrollBars) {
    fv_->LoadFromFile(P("grid.htm"));
    ASSERT_EQ(fv_->FrameCount(), 4);
    // Positions are mapped to the outer viewer, so they hold however deeply the frame widgets are
    // nested. Frames fill the grid row by row, which puts g4 at (200, 100) with the remaining 400
    // by 300 pixels.
    const QRect g1(fv_->FrameByName("g1")->mapTo(fv_.get(), QPoint()), fv_->FrameByName("g1")->size());
    const QRect g4(fv_->FrameByName("g4")->mapTo(fv_.get(), QPoint()), fv_->FrameByName("g4")->size());
    EXPECT_EQ(g1, QRect(0, 0, 200, 100));
    EXPECT_EQ(g4, QRect(200, 100, 400, 300));
    EXPECT_EQ(fv_->FrameByName("g2")->CurrentFile(), P("b.htm"));
    EXPECT_EQ(fv_->FrameByName("g1")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(fv_->FrameByName("g2")->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    for (const char* name : {"g1", "g2", "g3", "g4"}) EXPECT_EQ(fv_->FrameByName(name)->frameShape(), QFrame::NoFrame) << name;
    // A frame's own frameborder=0 in a bordered set.
    auto fs = ParseFrameSet("<frameset cols=*,*><frame src=a.htm frameborder=0><frame src=b.htm></frameset>");
    ASSERT_TRUE(fs);
    EXPECT_FALSE(fs->items[0].frameBorder);
    EXPECT_TRUE(fs->items[1].frameBorder);
}

TEST(FrameSets, ParsedFromTheDocumentTree) {
    // Tags and attributes in capitals, a space inside the ROWS list and FRAMEBORDER=no are all
    // accepted; the space is not kept in the sizes, and the last gives a border of 0.
    auto fs = ParseFrameSet("<FRAMESET ROWS=\"40, *\" FRAMEBORDER=no><FRAME NAME=top SRC=t.htm><frameset cols=*,*>"
                              "<frame name=l src=l.htm><frame src=r.htm></frameset></FRAMESET>");
    ASSERT_TRUE(fs);
    EXPECT_TRUE(fs->rows);
    EXPECT_EQ(fs->sizes, (std::vector<std::string>{"40", "*"}));
    EXPECT_EQ(fs->border, 0);
    ASSERT_EQ(fs->items.size(), 2u);
    EXPECT_EQ(fs->items[0].name, "top");
    EXPECT_EQ(fs->items[0].src, "t.htm");
    ASSERT_TRUE(fs->items[1].nested);
    EXPECT_FALSE(fs->items[1].nested->rows);
    EXPECT_EQ(fs->items[1].nested->items[1].src, "r.htm");
    // No set is returned when the word occurs only in text, nor when the frameset stands inside a
    // body; such documents count as plain pages.
    EXPECT_FALSE(ParseFrameSet("<p>frameset is just a word here</p>"));
    EXPECT_FALSE(ParseFrameSet("<body><frameset cols=*><frame src=a.htm></frameset></body>"));
}

}  // namespace
}  // namespace eb::html
