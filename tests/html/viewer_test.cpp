// THTMLViewer as a real widget on pages packed into a container: pixels, pointer, keys, clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

#include "fixture_book.h"
#include "html/htmlviewer.h"
#include "html_test_util.h"
#include "picture_bytes.h"
#include "store/container.h"

namespace eb::html {
namespace {

using test::HasColor;

// Drives a THTMLViewer with pages from a packed book and checks what it paints, selects and
// reports. The fixture packs and mounts the book and shows a viewer of 500 by 300 before a test,
// then drops the viewer and closes the container after it. A typical test loads a page, finds an
// element or a text run in document coordinates, subtracts the scroll position to get a place in
// the viewport, and sends mouse or key events there or reads the grabbed pixels. Fonts decide
// where text lands, so most places are taken from the layout and not written as numbers.
std::string LongText(const char* word, int lines) { return testsupport::NumberedParagraphs(word, lines); }

// Several tests rely on the order of this page. "Needle" stands near the top and "needle" far
// below it, for searches with and without case. The anchor has 60 paragraphs above it and 40
// below, so the view can bring it to the top edge without running into the end. "cell text" comes
// first and "to second" last, which is how the select-all tests recognise the whole text.
const std::string kIndex =
    "<html><head><title>Index page</title></head><body>"
    "<table cellpadding=8 bgcolor=#ff0000><tr><td id=cell bgcolor=#0000ff>cell text</td></tr></table>"
    "<p><img id=pic src=\"../pics/red.png\" alt=\"Red box\" width=40 height=30> <img id=plain src=\"../pics/red.png\"></p>"
    "<form><select name=serial><option>AAA-111<option selected>BBB-222<option>CCC-333</select></form>"
    "<p id=words>alpha beta gamma Needle</p>" +
    LongText("filler", 60) + "<a name=far></a><p>Far place needle</p>" + LongText("tail", 40) +
    "<p><a id=lnk href=\"second.htm\" target=other>to second</a></p></body></html>";

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        book_ = std::make_unique<testsupport::FixtureBook>(testsupport::FixtureFiles{
            {"run/pages/index.htm", kIndex},
            {"run/pages/second.htm", "<title>Second</title><p>second page</p>"},
            {"run/pics/red.png", testsupport::SolidPicture("PNG", QColor(255, 0, 0), 40, 30)},
            {"run/pages/notes.txt", "plain <text> file"},
            {"run/pages/form.htm", "<form><input name=who value=\"Ivan\" size=10> <input type=PASSWORD name=pw value=secret>"
                                   "<input type=checkbox name=agree checked> <input type=submit value=\"Send it\">"
                                   "<input type=hidden name=h value=x><textarea name=note rows=3>first line</textarea>"
                                   "<input type=image name=go src=\"../pics/red.png\"></form>"},
        });
        // After Pack(true) the index page is no longer on the disk, as the first test asserts, so
        // loading it has to go through the container. Mounting comes after packing and before the
        // first load.
        book_->Pack(true);
        book_->Mount();
        viewer_ = std::make_unique<THTMLViewer>();
        viewer_->resize(500, 300);
        viewer_->show();
        // Lets the events posted by resize and show be handled, so the viewport has its real size
        // before a test loads a page.
        QApplication::processEvents();
    }
    // The viewer goes first, while the container its page came from is still open. The book is
    // destroyed later, together with the fixture object, when the container has been closed.
    void TearDown() override {
        viewer_.reset();
        CloseContainer();
    }
    // Grabs the viewport alone, without the frame and scroll bars of the widget, so its pixel
    // coordinates are those ViewPos returns. The conversion matters where whole images are
    // compared, because QImage equality takes the format into account.
    QImage Grab() { return viewer_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Gives the centre of an element's box in viewport coordinates: a centre at y = 1200 with the
    // page scrolled by 1000 becomes 200. The result can lie outside the view, so the element must
    // be scrolled into it before its pixels are read. Links are found by their text runs instead.
    QPoint ViewPos(const char* selector) {
        QRect r = ElementRect(viewer_->Document()->Doc()->root()->select_one(selector));
        return r.center() - QPoint(0, viewer_->VScrollBarPosition());
    }
    // The event names the left button as its cause, while buttons tells which ones are held
    // afterwards: Qt::LeftButton for a press or a drag, Qt::NoButton for a release or a plain
    // move. sendEvent delivers at once, so the next line of a test already sees the effect.
    void SendMouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, viewer_->viewport()->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewer_->viewport(), &e);
    }
    std::unique_ptr<testsupport::FixtureBook> book_;
    std::unique_ptr<THTMLViewer> viewer_;
};

TEST_F(ViewerTest, LoadsFromTheContainerAndPaints) {
    ASSERT_FALSE(std::filesystem::exists(book_->Native("run/pages/index.htm")));
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    EXPECT_EQ(viewer_->CurrentFile(), "d:\\run\\pages\\index.htm");
    EXPECT_EQ(viewer_->DocumentTitle(), "Index page");
    const QImage img = Grab();
    const QPoint cell = ViewPos("#cell");
    // The middle of the cell is covered by letters, so the sample lies 30 to 24 pixels to the left
    // of it. The blue found there also shows that the cell's colour wins over the red of the
    // table.
    EXPECT_TRUE(HasColor(img, QRect(cell.x() - 30, cell.y() - 3, 6, 6), QColor(0, 0, 255), 10));
    const QPoint pic = ViewPos("#pic");
    EXPECT_EQ(img.pixelColor(pic), QColor(255, 0, 0));
    EXPECT_EQ(LastPictureSize(), QSize(40, 30));
}

TEST_F(ViewerTest, PagesOnDiskAndInTheContainerTogether) {
    // A page only on disk, with its picture only in the container.
    book_->Write("run/pages/disk.htm", "<title>On disk</title><p><img id=pic src=\"../pics/red.png\"> disk page</p>");
    viewer_->LoadFromFile("d:\\run\\pages\\disk.htm");
    EXPECT_EQ(viewer_->DocumentTitle(), "On disk");
    EXPECT_EQ(Grab().pixelColor(ViewPos("#pic")), QColor(255, 0, 0));
}

TEST_F(ViewerTest, LinksExpandAgainstTheDocumentAndItsBase) {
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    EXPECT_EQ(viewer_->HTMLExpandFilename("../pics/x.gif"), "d:\\run\\pics\\x.gif");
    // The base is relative itself. It is resolved against the folder of based.htm, giving
    // d:\run\pics\, and the names on the page are then resolved against that.
    viewer_->LoadFromString("<base href=\"../pics/\"><p><img id=pic src=red.png></p>", "d:\\run\\pages\\based.htm");
    EXPECT_EQ(viewer_->HTMLExpandFilename("x.gif"), "d:\\run\\pics\\x.gif");
    EXPECT_EQ(Grab().pixelColor(ViewPos("#pic")), QColor(255, 0, 0));
}

TEST_F(ViewerTest, ZeroBoundsViewerLaysOutWhenItGetsASize) {
    viewer_->resize(0, 0);
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    EXPECT_TRUE(viewer_->Document()->Runs().empty());
    // The page is not loaded again: the new size alone must bring about the layout that was put
    // off while the width was 0.
    viewer_->resize(420, 300);
    QApplication::processEvents();
    ASSERT_FALSE(viewer_->Document()->Runs().empty());
    EXPECT_LE(viewer_->Document()->Width(), 420);
    // Positions asked for before a size come from a default layout.
    viewer_->resize(0, 0);
    viewer_->LoadFromFile("d:\\run\\pages\\second.htm");
    EXPECT_TRUE(viewer_->FindEx("second", true));
    EXPECT_EQ(viewer_->SelText(), "second");
}

TEST_F(ViewerTest, MissingPageRaisesALoadError) {
    EXPECT_THROW(viewer_->LoadFromFile("d:\\run\\pages\\nowhere.htm"), ELoadError);
}

TEST_F(ViewerTest, PicturesAndTextFilesOpenAsPages) {
    viewer_->LoadFromFile("d:\\run\\pics\\red.png");
    EXPECT_EQ(Grab().pixelColor(10, 10), QColor(255, 0, 0));
    viewer_->LoadFromFile("d:\\run\\pages\\notes.txt");
    // The angle brackets must come through as text. Read as markup, <text> would be an unknown tag
    // and vanish.
    EXPECT_TRUE(viewer_->DocumentText().contains("plain <text> file"));
}

TEST_F(ViewerTest, PictureUnderThePointerWithItsAlternativeText) {
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    const TObjectInfo pic = viewer_->ObjectAtPoint(ViewPos("#pic"));
    EXPECT_EQ(pic.kind, TObjectInfo::Image);
    EXPECT_EQ(pic.alt, "Red box");
    EXPECT_EQ(pic.path, "d:\\run\\pics\\red.png");
    const TObjectInfo plain = viewer_->ObjectAtPoint(ViewPos("#plain"));
    EXPECT_EQ(plain.kind, TObjectInfo::Image);
    EXPECT_TRUE(plain.alt.isEmpty());
    // Both pictures show the same file, so the id has to tell elements apart and not picture
    // files.
    EXPECT_NE(plain.id, pic.id);
    EXPECT_NE(viewer_->ObjectAtPoint(ViewPos("#words")).kind, TObjectInfo::Image);
}

TEST_F(ViewerTest, SelectBoxIsARealComboOverItsReservedSpace) {
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    const auto controls = viewer_->FormControlList();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].name, "serial");
    // The chosen option is the second one, which tells a selection read from the page from a combo
    // box that merely shows its first entry.
    EXPECT_EQ(controls[0].Text(), "BBB-222");
    EXPECT_EQ(viewer_->FormControlText("SERIAL"), "BBB-222");
    auto* combo = qobject_cast<QComboBox*>(controls[0].widget);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_TRUE(combo->isVisible());
    QRect reserved = ElementRect(viewer_->Document()->Doc()->root()->select_one("select"));
    // The layout reserves the space in document coordinates, while the widget is placed in the
    // viewport, hence the shift by the scroll position.
    EXPECT_EQ(combo->geometry(), reserved.translated(0, -viewer_->VScrollBarPosition()));
    combo->setCurrentIndex(2);
    EXPECT_EQ(viewer_->FormControlText("serial"), "CCC-333");
    // The combo follows the scrolled document.
    viewer_->SetVScrollBarPosition(20);
    EXPECT_EQ(combo->geometry().top(), reserved.top() - 20);
}

TEST_F(ViewerTest, ImageMapAreasAreLinks) {
    viewer_->LoadFromString("<p><img id=m src=\"../pics/red.png\" usemap=\"#nav\" alt=Menu></p><map name=NAV>"
                            "<area shape=rect coords=\"0,0,20,30\" href=second.htm>"
                            "<area shape=circle coords=\"30,15,5\" href=\"index.htm\" target=side alt=\"Circle\"></map>",
                            "d:\\run\\pages\\map.htm");
    // Area coordinates count from the top left corner of the picture. (5,5) lies in the rectangle
    // from 0,0 to 20,30. (31,14) is about 1.4 from the centre 30,15 of the circle, within its
    // radius of 5. (38,2) is right of the rectangle and about 15 from that centre, so the picture
    // itself answers there. The map is called NAV and asked for as #nav, so case does not matter.
    const QRect img = ElementRect(viewer_->Document()->Doc()->root()->select_one("#m"));
    const TObjectInfo left = viewer_->ObjectAtPoint(img.topLeft() + QPoint(5, 5));
    EXPECT_TRUE(left.fromMap);
    EXPECT_EQ(left.href, "second.htm");
    const TObjectInfo circle = viewer_->ObjectAtPoint(img.topLeft() + QPoint(31, 14));
    EXPECT_EQ(circle.href, "index.htm");
    EXPECT_EQ(circle.target, "side");
    EXPECT_EQ(circle.alt, "Circle");
    const TObjectInfo none = viewer_->ObjectAtPoint(img.topLeft() + QPoint(38, 2));
    EXPECT_EQ(none.kind, TObjectInfo::Image);
    EXPECT_FALSE(none.fromMap);
    EXPECT_EQ(none.alt, "Menu");
    std::string clicked;
    bool handle = true;
    // The handler answers through its last argument. With true the viewer leaves the page as it
    // is; with false it follows the link itself, which the second click shows.
    viewer_->OnHotSpotClick = [&](THTMLViewer*, const std::string& t, const std::string& u, bool& handled) {
        clicked = t + "|" + u;
        handled = handle;
    };
    QTest::mouseClick(viewer_->viewport(), Qt::LeftButton, {}, img.topLeft() + QPoint(31, 14));
    EXPECT_EQ(clicked, "side|index.htm");
    handle = false;
    QTest::mouseClick(viewer_->viewport(), Qt::LeftButton, {}, img.topLeft() + QPoint(5, 5));
    EXPECT_EQ(viewer_->CurrentFile(), "d:\\run\\pages\\second.htm");
}

TEST_F(ViewerTest, InputControlsAreRealWidgets) {
    viewer_->LoadFromFile("d:\\run\\pages\\form.htm");
    std::map<QString, TFormControl> byName;
    // Controls are collected by name. The submit button has no name and ends up under the empty
    // string, which works because it is the only nameless one.
    for (auto& c : viewer_->FormControlList()) byName[c.name] = c;
    ASSERT_EQ(byName.size(), 6u);  // the image button is a picture
    EXPECT_EQ(byName["who"].Text(), "Ivan");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(byName["who"].widget));
    auto* pw = qobject_cast<QLineEdit*>(byName["pw"].widget);
    ASSERT_TRUE(pw);
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    EXPECT_EQ(byName["agree"].Text(), "on");
    EXPECT_EQ(byName["note"].Text(), "first line");
    EXPECT_EQ(qobject_cast<QPushButton*>(byName[""].widget)->text(), "Send it");
    // A hidden input is listed with its value but has no widget, so code that walks the controls
    // has to test the pointer first, as the loop below does.
    EXPECT_EQ(byName["h"].widget, nullptr);
    const QRect reserved = ElementRect(viewer_->Document()->Doc()->root()->select_one("input[name=who]"));
    EXPECT_EQ(byName["who"].widget->geometry(), reserved);
    // Their text is the page's control size, 8/3 px below its default (13 px of 16), not the desktop's.
    const int controlPx = static_cast<int>(std::lround(std::lround(viewer_->Settings().DefFontSize * 96.0 / 72) - 8.0 / 3));
    // The size in points is turned into whole pixels before 8/3 is taken off, and the result is
    // rounded again. A default of 8 points would give 10.67, then 11, then 8.33 and in the end 8.
    for (auto& [name, c] : byName) {
        if (c.widget) {
            EXPECT_EQ(QFontInfo(c.widget->font()).pixelSize(), controlPx) << name.toStdString();
        }
    }
    // Typing into the field is what the page reads back.
    auto* who = qobject_cast<QLineEdit*>(byName["who"].widget);
    who->setFocus();
    // Selecting the old text makes the typed name replace "Ivan"; otherwise it would be added to
    // it.
    who->selectAll();
    QTest::keyClicks(who, "Olga");
    EXPECT_EQ(viewer_->FormControlText("who"), "Olga");
    // The image button got no widget above, so the red seen here is painted by the page.
    EXPECT_EQ(Grab().pixelColor(ViewPos("input[name=go]")), QColor(255, 0, 0));
}

TEST_F(ViewerTest, CharactersOfTextBetweenWholePixelsAreWhereTheyAreDrawn) {
    // 7.7 px text: twenty m's are 128 px wide (133 at 8 px); the last one ends where the run does.
    viewer_->Settings().DefFontSize = 8;
    // The 8 points come to 10.67 px and are rounded to 11, of which 70% is 7.7.
    viewer_->LoadFromString("<style>body {font-size: 70%}</style><p>mmmmmmmmmmmmmmmmmmmm</p>", "d:\\run\\pages\\y.htm");
    const auto& runs = viewer_->Document()->Runs();
    ASSERT_EQ(runs.size(), 1u);
    const QRect run = runs[0].rect.translated(0, -viewer_->VScrollBarPosition());
    EXPECT_EQ(viewer_->CharacterRect(0).left(), run.left());
    EXPECT_NEAR(viewer_->CharacterRect(19).right(), run.right(), 1);
    // Twenty equal letters put the start of number 10 at half the run, 64 px for a run of 128.
    // Measured at 8 px it would come to about 66.5, outside the tolerance of 1.
    EXPECT_NEAR(viewer_->CharacterRect(10).left(), run.left() + run.width() / 2.0, 1);
}

TEST_F(ViewerTest, RemarkingVisitedLinksKeepsThePageAndItsControls) {
    std::set<std::string> visited;
    // The callback looks into a set that the test fills later. It is asked with the expanded name,
    // d:\run\pages\x.htm, and not with the x.htm of the markup.
    viewer_->IsVisited = [&](const std::string& e) { return visited.count(e) > 0; };
    viewer_->Settings().DefHotSpotColor = QColor(0, 0, 255);
    viewer_->Settings().DefVisitedColor = QColor(255, 0, 0);
    viewer_->LoadFromString("<form><select name=s><option>one<option>two</select></form><p><a href=x.htm>linked</a></p>",
                            "d:\\run\\pages\\v.htm");
    auto* combo = qobject_cast<QComboBox*>(viewer_->FormControlList().at(0).widget);
    combo->setCurrentIndex(1);
    // The pointer is kept to show that marking the links again works on the loaded document. A
    // rebuilt one would also lose the choice made in the combo box.
    const THtmlDocument* doc = viewer_->Document();
    // The run is looked up afresh at each call. Without such a run the rectangle is empty.
    auto runRect = [&] {
        for (auto& r : viewer_->Document()->Runs())
            if (r.text == "linked") return r.rect;
        return QRect();
    };
    EXPECT_TRUE(HasColor(Grab(), runRect(), QColor(0, 0, 255), 30));
    visited.insert("d:\\run\\pages\\x.htm");
    viewer_->CheckVisitedLinks();
    EXPECT_EQ(viewer_->Document(), doc);
    EXPECT_EQ(viewer_->FormControlText("s"), "two");
    EXPECT_TRUE(HasColor(Grab(), runRect(), QColor(255, 0, 0), 30));
    // Red alone would not be enough: blue left over from the earlier painting would mean that the
    // old pixels were not cleared.
    EXPECT_FALSE(HasColor(Grab(), runRect(), QColor(0, 0, 255), 30));
}

// The screen is drawn from bands of pixels kept between repaints: at every scroll position they
// show what the engine draws directly, and a hovered link far down the page changes colour and
// changes back although its band was drawn before.
TEST_F(ViewerTest, KeptBandsMatchTheEngineAndFollowHover) {
    viewer_->Settings().OverLinksActive = true;
    viewer_->Settings().DefHotSpotColor = QColor(0, 0, 255);
    viewer_->Settings().DefOverLinkColor = QColor(255, 0, 0);
    // The lambda is called on the spot and builds 120 rows. Their backgrounds alternate, so a band
    // shown at the wrong height gives wrong colours, and the link sits in row 70, far below the
    // first view.
    viewer_->LoadFromString("<body bgcolor=#ffffee><table border=1 cellpadding=4 width=100%>" + [] {
        std::string rows;
        for (int i = 0; i < 120; ++i)
            rows += "<tr><td bgcolor=#" + std::string(i % 2 ? "ddeeff" : "ffffff") + ">row " + std::to_string(i) + "</td><td>" +
                    (i == 70 ? "<a id=deep href=deep.htm>deep link here</a>" : "text") + "</td></tr>";
        return rows;
    }() + "</table></body>", "d:\\run\\pages\\bands.htm");
    THtmlDocument* doc = viewer_->Document();
    ASSERT_GT(doc->Height(), 2000);
    const QSize view = viewer_->viewport()->size();
    for (int y : {0, 300, 511, 1000, 1700, doc->Height() - view.height()}) {
        viewer_->SetVScrollBarPosition(y);
        // The position is read back because the scroll bar may limit what it was given, and the
        // direct drawing has to start from the same top.
        const int top = viewer_->VScrollBarPosition();
        const QImage shown = Grab();
        QImage direct(view, QImage::Format_RGB32);
        {
            QPainter p(&direct);
            p.fillRect(direct.rect(), doc->Background());
            // The translation by -top moves the line of the document at the top of the view to y =
            // 0 of the image, as on the screen. The painter ends with the block, before the pixels
            // are read.
            doc->Draw(&p, QRect(QPoint(0, top), view), QPoint(0, -top));
        }
        ASSERT_EQ(shown.size(), direct.size());
        int differing = 0;
        for (int py = 0; py < shown.height(); ++py)
            for (int px = 0; px < shown.width(); ++px) {
                const QColor a = shown.pixelColor(px, py), b = direct.pixelColor(px, py);
                // The differences of the three channels are added up and may reach 24 in all: a
                // pixel off by 8 in each still passes, one off by 9 in each gives 27 and counts.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24) ++differing;
            }
        EXPECT_EQ(differing, 0) << "scrolled to " << top;
    }
    // The rectangle is worked out at each call with the current scroll position, since the view
    // moves between its uses. It covers the word "deep", the first of the link's text.
    auto linkRun = [&] {
        for (auto& r : doc->Runs())
            if (r.text == "deep") return r.rect.translated(0, -viewer_->VScrollBarPosition());
        return QRect();
    };
    EXPECT_TRUE(doc->HoldsBands());
    // Puts the link about 100 px below the top of the view. The pointer later moves 150 px down
    // from it, which leaves the link and still stays inside a view close to 300 high.
    viewer_->SetVScrollBarPosition(ElementRect(doc->Doc()->root()->select_one("#deep")).top() - 100);
    EXPECT_TRUE(HasColor(Grab(), linkRun(), QColor(0, 0, 255), 30));
    SendMouse(QEvent::MouseMove, linkRun().center(), Qt::NoButton);
    EXPECT_TRUE(HasColor(Grab(), linkRun(), QColor(255, 0, 0), 30));
    EXPECT_FALSE(HasColor(Grab(), linkRun(), QColor(0, 0, 255), 30));
    SendMouse(QEvent::MouseMove, linkRun().center() + QPoint(0, 150), Qt::NoButton);
    EXPECT_TRUE(HasColor(Grab(), linkRun(), QColor(0, 0, 255), 30));
    EXPECT_FALSE(HasColor(Grab(), linkRun(), QColor(255, 0, 0), 30));
}

// A page that fits its view is drawn straight by the engine and keeps no pixels: it shows what
// the engine draws, hover included.
TEST_F(ViewerTest, APageThatFitsItsViewKeepsNoBandsAndFollowsHover) {
    viewer_->Settings().OverLinksActive = true;
    viewer_->Settings().DefHotSpotColor = QColor(0, 0, 255);
    viewer_->Settings().DefOverLinkColor = QColor(255, 0, 0);
    viewer_->LoadFromString("<body bgcolor=#ffffee><p>short page</p><p><a href=next.htm>near link</a></p></body>",
                            "d:\\run\\pages\\short.htm");
    THtmlDocument* doc = viewer_->Document();
    const QSize view = viewer_->viewport()->size();
    // The test means nothing for a page that has to scroll, so it stops here if the text came out
    // taller than the view.
    ASSERT_LE(doc->Height(), view.height());
    const QImage shown = Grab();
    QImage direct(view, QImage::Format_RGB32);
    {
        QPainter p(&direct);
        p.fillRect(direct.rect(), doc->Background());
        doc->Draw(&p, QRect(QPoint(0, 0), view), QPoint(0, 0));
    }
    // Here the images must be equal to the last pixel, without the tolerance used for bands,
    // because both come from the engine directly.
    EXPECT_EQ(shown, direct);
    EXPECT_FALSE(doc->HoldsBands());
    auto linkRun = [&] {
        for (auto& r : doc->Runs())
            if (r.text == "near") return r.rect;
        return QRect();
    };
    ASSERT_FALSE(linkRun().isEmpty());
    EXPECT_TRUE(HasColor(shown, linkRun(), QColor(0, 0, 255), 30));
    SendMouse(QEvent::MouseMove, linkRun().center(), Qt::NoButton);
    EXPECT_TRUE(HasColor(Grab(), linkRun(), QColor(255, 0, 0), 30));
    SendMouse(QEvent::MouseMove, linkRun().center() + QPoint(0, 150), Qt::NoButton);
    EXPECT_TRUE(HasColor(Grab(), linkRun(), QColor(0, 0, 255), 30));
    // Repainting for the pointer must not have started to keep bands either.
    EXPECT_FALSE(doc->HoldsBands());
}

TEST_F(ViewerTest, OnlyTheShownPageHasControlWidgets) {
    // Widgets of a replaced document are hidden at once and destroyed once posted deletions run.
    auto combos = [&](bool visibleOnly) {
        // deleteLater only posts an event, so old combo boxes would still be found among the
        // children. A null receiver runs the posted deletions of all objects in this thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        for (auto* c : viewer_->findChildren<QComboBox*>())
            if (!visibleOnly || c->isVisible()) ++n;
        return n;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int combos;
    };
    // The steps run in this order on one viewer and build on one another: both reloads act on the
    // index page loaded just before them, and clearing has two combo boxes to remove.
    const std::vector<Step> steps = {
        {"page with a select", [&] { viewer_->LoadFromFile("d:\\run\\pages\\index.htm"); }, 1},
        {"page without controls", [&] { viewer_->LoadFromFile("d:\\run\\pages\\second.htm"); }, 0},
        {"the select again", [&] { viewer_->LoadFromFile("d:\\run\\pages\\index.htm"); }, 1},
        {"reload", [&] { viewer_->Reload(); }, 1},
        {"reload twice", [&] { viewer_->Reload(); }, 1},
        {"page text", [&] { viewer_->LoadFromString("<p>no form</p>", "d:\\run\\pages\\x.htm"); }, 0},
        {"two selects", [&] { viewer_->LoadFromString("<select name=a><option>1</select><select name=b><option>2</select>", "d:\\run\\pages\\y.htm"); }, 2},
        {"cleared", [&] { viewer_->Clear(); }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Visible widgets, existing widgets and listed controls must agree in number. A hidden
        // leftover would show in the second count, and a stale entry in the list in the third.
        EXPECT_EQ(combos(true), step.combos);
        EXPECT_EQ(combos(false), step.combos);
        EXPECT_EQ(static_cast<int>(viewer_->FormControlList().size()), step.combos);
    }
    // A re-laid-out page keeps its one set in the new places.
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    auto* combo = qobject_cast<QComboBox*>(viewer_->FormControlList().at(0).widget);
    viewer_->resize(300, 300);
    QApplication::processEvents();
    EXPECT_EQ(combos(false), 1);
    // This has to stop the test on failure: another widget here would mean that combo may be
    // destroyed, and the next line reads from it.
    ASSERT_EQ(viewer_->FormControlList().at(0).widget, combo);
    EXPECT_EQ(combo->geometry(), ElementRect(viewer_->Document()->Doc()->root()->select_one("select")).translated(0, -viewer_->VScrollBarPosition()));
}

TEST_F(ViewerTest, AnchorsScrollIntoPlace) {
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    EXPECT_EQ(viewer_->VScrollBarPosition(), 0);
    ASSERT_TRUE(viewer_->PositionTo("far"));  // an empty <a name>: the text after it marks the place
    const int pos = viewer_->VScrollBarPosition();
    EXPECT_GT(pos, 500);
    const auto& runs = viewer_->Document()->Runs();
    // The anchor is empty, so the expected place is taken from the first word after it. Sixty
    // paragraphs above it put that place beyond 500.
    auto far = std::find_if(runs.begin(), runs.end(), [](const TTextRun& r) { return r.text == "Far"; });
    ASSERT_NE(far, runs.end());
    EXPECT_EQ(far->rect.top(), pos);
    EXPECT_FALSE(viewer_->PositionTo("nothing"));
    // An unknown anchor is reported as false and must not move the view.
    EXPECT_EQ(viewer_->VScrollBarPosition(), pos);
    // A fragment in the file name scrolls too.
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm#far");
    EXPECT_EQ(viewer_->VScrollBarPosition(), pos);
}

TEST_F(ViewerTest, FindWithAndWithoutMatchCaseSelectsAndScrolls) {
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    ASSERT_TRUE(viewer_->FindEx("needle", true));
    EXPECT_EQ(viewer_->SelText(), "needle");  // the lower-case one, far down
    const int pos = viewer_->VScrollBarPosition();
    EXPECT_GT(pos, 500);
    EXPECT_FALSE(viewer_->FindEx("needle", true));  // nothing after the selection
    // A search goes on from the selection. With it cleared, the next one starts at the top of the
    // page and meets "Needle" before "needle".
    viewer_->ClearSelection();
    ASSERT_TRUE(viewer_->FindEx("NEEDLE", false));
    EXPECT_EQ(viewer_->SelText(), "Needle");  // the first one, near the top
    EXPECT_LT(viewer_->VScrollBarPosition(), pos);
    ASSERT_TRUE(viewer_->FindEx("needle", false));
    EXPECT_EQ(viewer_->SelText(), "needle");
    // No text matches in this case. The checks that follow also show that a failed search leaves
    // the earlier hit selected and in view.
    EXPECT_FALSE(viewer_->FindEx("NEEDLE", true));
    // The hit is drawn selected.
    const QImage img = Grab();
    const auto& runs = viewer_->Document()->Runs();
    auto hit = std::find_if(runs.begin(), runs.end(), [](const TTextRun& r) { return r.text == "needle"; });
    ASSERT_NE(hit, runs.end());
    const QRect onScreen = hit->rect.translated(0, -viewer_->VScrollBarPosition());
    ASSERT_TRUE(img.rect().contains(onScreen));
    EXPECT_TRUE(HasColor(img, onScreen, QColor(155, 200, 240), 60));
}

TEST_F(ViewerTest, FindsPhrasesAcrossLineEndsAndBackwards) {
    // At 120 px the first paragraph has to wrap, so a phrase can have a line end where the search
    // text has a space.
    viewer_->resize(120, 300);
    viewer_->LoadFromString("<p>one two three four five six seven</p><p>eight nine</p>", "d:\\run\\pages\\x.htm");
    ASSERT_TRUE(viewer_->DocumentText().contains('\n'));
    EXPECT_TRUE(viewer_->FindEx("four five six", false));
    EXPECT_TRUE(viewer_->FindEx("seven eight", false));  // across the paragraph end too
    // The third argument turns the search round. It goes up from "seven eight", the last hit, to a
    // word above it.
    EXPECT_TRUE(viewer_->FindEx("two", false, true));
    EXPECT_EQ(viewer_->SelText(), "two");
}

TEST_F(ViewerTest, PointerSelectionCopyAndSelectAll) {
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    const auto& runs = viewer_->Document()->Runs();
    auto find = [&](const char* w) { return std::find_if(runs.begin(), runs.end(), [&](const TTextRun& r) { return r.text == w; }); };
    auto alpha = find("alpha"), gamma = find("gamma");
    ASSERT_TRUE(alpha != runs.end() && gamma != runs.end());
    // The drag starts one pixel inside the first letter and ends at the right edge of "gamma",
    // both at half the height of the line, so the ends fall on the outer sides of the two words.
    const QPoint from = alpha->rect.topLeft() + QPoint(1, alpha->rect.height() / 2);
    const QPoint to = gamma->rect.topRight() + QPoint(0, gamma->rect.height() / 2);
    SendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    SendMouse(QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_EQ(viewer_->SelText(), "alpha beta gamma");
    // Cleared first, so that text from an earlier copy cannot satisfy the check. The key goes to
    // the viewer itself, not to its viewport.
    QApplication::clipboard()->clear();
    QTest::keyClick(viewer_.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha beta gamma");
    // Ctrl with Shift is not the copy key.
    QApplication::clipboard()->clear();
    QTest::keyClick(viewer_.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    viewer_->SelectAll();
    viewer_->CopyToClipboard();
    const QString all = QApplication::clipboard()->text();
    EXPECT_TRUE(all.startsWith("cell text"));
    // The end of a paragraph is copied as a line break, while words within a line are parted by a
    // space.
    EXPECT_TRUE(all.contains("alpha beta gamma Needle\n"));
    EXPECT_TRUE(all.endsWith("to second"));
}

TEST_F(ViewerTest, CopyAndSelectAllKeysWorkUnderARussianLayout) {
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    ASSERT_TRUE(viewer_->FindEx("alpha beta", false));
    // The C and A keys type "с" and "ф" there.
    auto ctrl = [&](int key, const QString& text) {
        // The event is built by hand because Qt reports a letter key by the code of its capital:
        // 0x421 for С and 0x424 for Ф, while the text carries the small letter.
        QKeyEvent e(QEvent::KeyPress, key, Qt::ControlModifier, text);
        QCoreApplication::sendEvent(viewer_.get(), &e);
    };
    QApplication::clipboard()->clear();
    ctrl(0x421, QStringLiteral("с"));
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha beta");
    ctrl(0x424, QStringLiteral("ф"));
    EXPECT_TRUE(viewer_->SelText().startsWith("cell text"));
    EXPECT_TRUE(viewer_->SelText().endsWith("to second"));
}

TEST_F(ViewerTest, DoubleClickSelectsAWordAndCellsReadApart) {
    viewer_->LoadFromString("<p>first second-third</p><table><tr><td>left</td><td>right</td></tr></table>", "d:\\run\\pages\\w.htm");
    const auto& runs = viewer_->Document()->Runs();
    auto second = std::find_if(runs.begin(), runs.end(), [](const TTextRun& r) { return r.text.startsWith("second"); });
    ASSERT_NE(second, runs.end());
    // The run found starts with "second", and the click lands 3 px into it. The selection must
    // stop at the hyphen, though no space stands there.
    QTest::mouseDClick(viewer_->viewport(), Qt::LeftButton, {}, second->rect.topLeft() + QPoint(3, second->rect.height() / 2));
    EXPECT_EQ(viewer_->SelText(), "second");
    viewer_->SelectAll();
    // There is no space between the cells in the markup, so the one in the result comes from the
    // viewer.
    EXPECT_TRUE(viewer_->SelText().endsWith("left right")) << viewer_->SelText().toStdString();
}

TEST_F(ViewerTest, LinkEventsCarryTargetAndLink) {
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    viewer_->PositionTo("far");
    // The height of the document is more than the bar can take, so the view stops at its end,
    // where the link stands.
    viewer_->SetVScrollBarPosition(viewer_->Document()->Height());
    const auto& runs = viewer_->Document()->Runs();
    auto second = std::find_if(runs.begin(), runs.end(), [](const TTextRun& r) { return r.text == "second"; });
    ASSERT_NE(second, runs.end());
    const QPoint link = second->rect.center() - QPoint(0, viewer_->VScrollBarPosition());
    std::vector<std::pair<std::string, std::string>> covered;
    // The calls are recorded in order. Entering the link reports its target and the link as
    // written in the page; leaving it reports two empty strings.
    viewer_->OnHotSpotCovered = [&](THTMLViewer*, const std::string& t, const std::string& u) { covered.push_back({t, u}); };
    std::string clickedTarget, clickedUrl;
    bool handle = true;
    viewer_->OnHotSpotClick = [&](THTMLViewer*, const std::string& t, const std::string& u, bool& handled) {
        clickedTarget = t;
        clickedUrl = u;
        handled = handle;
    };
    SendMouse(QEvent::MouseMove, link, Qt::NoButton);
    ASSERT_FALSE(covered.empty());
    EXPECT_EQ(covered.back(), std::make_pair(std::string("other"), std::string("second.htm")));
    EXPECT_EQ(viewer_->viewport()->cursor().shape(), Qt::PointingHandCursor);
    SendMouse(QEvent::MouseMove, QPoint(2, 2), Qt::NoButton);
    EXPECT_EQ(covered.back(), std::make_pair(std::string(), std::string()));
    QTest::mouseClick(viewer_->viewport(), Qt::LeftButton, {}, link);
    EXPECT_EQ(clickedUrl, "second.htm");
    EXPECT_EQ(clickedTarget, "other");
    EXPECT_EQ(viewer_->CurrentFile(), "d:\\run\\pages\\index.htm");  // handled by the caller
    handle = false;
    QTest::mouseClick(viewer_->viewport(), Qt::LeftButton, {}, link);
    EXPECT_EQ(viewer_->CurrentFile(), "d:\\run\\pages\\second.htm");  // followed by the viewer
    EXPECT_EQ(viewer_->DocumentTitle(), "Second");
}

TEST_F(ViewerTest, HiddenModeReadsTextWithoutLayout) {
    // Set before loading, so that no document is built. The title and the text are still read from
    // the page, and searching works on that text, with case respected when asked for.
    viewer_->SetHiddenMode(true);
    viewer_->LoadFromFile("d:\\run\\pages\\index.htm");
    EXPECT_EQ(viewer_->Document(), nullptr);
    EXPECT_EQ(viewer_->DocumentTitle(), "Index page");
    EXPECT_TRUE(viewer_->FindEx("Far place", true));
    EXPECT_FALSE(viewer_->FindEx("far PLACE", true));
}

}  // namespace
}  // namespace eb::html
