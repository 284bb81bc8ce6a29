// The status widgets inside the running main window: text lines on the face, the blinking
// status message, the scale bar on the skinned dialog's surface.
#include <QPainter>

#include "owners/Owners.h"
#include "shell_fixture.h"

namespace eb::test {
namespace {

// Opens a main window on a book generated for each test and judges the status widgets by the
// pixels they leave. Open writes the book with extra description lines and starts the window; the
// tests then drive the text, status and scale bar objects and count exact colours in one fixed
// rectangle. FakeDialog supplies a second drawing surface, which the window gets either by finding
// it in Owners() while opening or later through AttachDialogSurface.
const QColor kYellow(255, 255, 0), kCyan(0, 255, 255);
const QRect kTextArea(150, 100, 150, 30);  // where the texts of the book below are drawn

// The position vx=150 vy=100 is the top left corner of kTextArea, so the two must change together.
// The number is what SetTextMsg later uses to pick the text.
std::string TextElement(int screen, const char* colour, const char* value, const char* ident, int number) {
    return "_text " + std::to_string(screen) + "\r\nvx=150 vy=100 vw=300\r\nfont=Liberation Sans\r\nsize=14\r\n" +
           "style=bold\r\ncolor=" + colour + "\r\nvalue=" + value + "\r\nident=" + ident + "\r\nnumber=" +
           std::to_string(number) + "\r\n";
}

// Only exact matches count, so the smoothed edges of letters are missed; callers therefore test
// for zero or more than zero, not for a particular amount of text.
int Count(const QImage& img, const QRect& area, const QColor& c) {
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. For kTextArea
    // that is y 100 to 129 and x 150 to 299.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y) == c) ++n;
    return n;
}

// Dialog and surface in one object: Surface() returns the object itself, drawing lands in picture,
// and repaint requests are only counted.
struct FakeDialog final : ISkinnedDialog, TSkinSurface {
    QImage picture{400, 200, QImage::Format_RGB32};
    int repaints = 0;
    // A new QImage has undefined pixels; black also differs from the blue and white of the scale
    // bar.
    FakeDialog() { picture.fill(Qt::black); }
    void ShowDialog(int, const std::string&) override {}
    bool IsDialogVisible() const override { return false; }
    void CloseDialog() override {}
    TSkinSurface* Surface() override { return this; }
    QImage& BackgroundPicture() override { return picture; }
    void RepaintRect(const QRect&) override { ++repaints; }
};

class StatusWindowTest : public OwnersTest {
protected:
    // Pictures the window needs must be written to book_ before this call.
    std::unique_ptr<TMainForm> Open(const std::string& extra) {
        SkinBookOptions o = Titled(UniqueTitle("status"));
        o.extraLines = extra;
        WriteSkinBook(book_, o);
        return OpenBook(book_);
    }
    // The scale bar's two pictures, 150 x 6: white where it is empty, blue where it is filled.
    void WriteScaleBarPictures() {
        QImage up(150, 6, QImage::Format_RGB32), dn(150, 6, QImage::Format_RGB32);
        up.fill(Qt::white);
        dn.fill(Qt::blue);
        book_.Write("run/status_up.bmp", BmpBytes(up));
        book_.Write("run/status_dn.bmp", BmpBytes(dn));
    }
    testsupport::FixtureBook book_;
};

TEST_F(StatusWindowTest, TextsArePaintedOnTheFaceOfTheirScreen) {
    auto f = Open(TextElement(1, "255,255,0", "First", "", 1) + TextElement(2, "0,255,255", "Second", "", 2));
    ASSERT_NE(f->TextMsg(), nullptr);
    EXPECT_EQ(Owners().textMsg, f->TextMsg());
    // Texts of both screens are held in one list, though only those of the current screen are
    // painted.
    ASSERT_EQ(f->TextMsg()->Entries().size(), 2u);
    struct Case {
        const char* command;
        bool yellow, cyan;
    } cases[] = {{"1", true, false}, {"2", false, true}, {"1", true, false}};
    // The third case goes back to screen 1, which shows that its text returns and that of screen 2
    // is wiped.
    for (const Case& c : cases) {
        f->ExecuteCommand(c.command, "", 0, kKindButton, 1);
        const QImage shown = f->grab().toImage();
        EXPECT_EQ(Count(shown, kTextArea, kYellow) > 0, c.yellow) << c.command;
        EXPECT_EQ(Count(shown, kTextArea, kCyan) > 0, c.cyan) << c.command;
    }
}

TEST_F(StatusWindowTest, ReplacingATextRepaintsFromTheBackgroundOnlyWhenItChanges) {
    auto f = Open(TextElement(1, "255,255,0", "Same", "", 4));
    // The window paints its face from the background picture: darkened under the text, a repaint
    // shows it there. Paint requests of the window are counted.
    {
        QPainter p(&f->BackgroundPicture());
        p.fillRect(kTextArea, Qt::black);
    }
    // Paint requests still queued from opening are delivered before the filter is installed, so
    // they are not counted.
    QCoreApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            // False lets the event go on to the window, which still paints normally.
            return false;
        }
    } counter;
    f->installEventFilter(&counter);
    ASSERT_EQ(f->TextMsg()->Entries()[0].text, "same");  // description lines are lower-cased
    f->TextMsg()->SetTextMsg(std::string("same"), 4, true);
    // Requested repaints arrive only through the event loop; without this the zero below would
    // prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    f->TextMsg()->SetTextMsg(std::string("Other"), 4, true);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    const QImage shown = f->grab().toImage();
    EXPECT_GT(Count(shown, kTextArea, Qt::black), 0);
    EXPECT_GT(Count(shown, kTextArea, kYellow), 0);  // the new text over it
    EXPECT_EQ(f->TextMsg()->Entries()[0].text, "Other");
    f->removeEventFilter(&counter);
}

// Texts blend with the background in the face's own pixel format: the window shows exactly the
// face, whatever format the window paints in.
TEST_F(StatusWindowTest, TheWindowShowsItsFacePixelForPixel) {
    auto f = Open(TextElement(1, "255,255,0", "Sample text", "", 4));
    {
        // A background of many colours, as skins are: blends round differently by format there.
        QImage& bg = f->BackgroundPicture();
        // For example, the pixel at (50, 52) becomes (94, 4, 40): 350, 260 and 2600, each cut to
        // its low eight bits.
        for (int y = 0; y < bg.height(); ++y)
            for (int x = 0; x < bg.width(); ++x) bg.setPixelColor(x, y, QColor((x * 7) & 255, (y * 5) & 255, (x * y) & 255));
    }
    // The background was edited directly, so the face has to be redrawn from it before the first
    // comparison.
    f->FormPaint();
    auto same = [&](const char* what) {
        ticks_.RunUntilIdle();
        // QImage's comparison also requires equal formats, so the grabbed picture is converted to
        // RGB888 first.
        EXPECT_EQ(f->grab().toImage().convertToFormat(QImage::Format_RGB888), f->Face()) << what;
    };
    same("opened");
    f->TextMsg()->SetTextMsg(std::string("Другой текст"), 4, true);
    same("text replaced");
    QTest::mouseMove(f.get(), QPoint(50, 52));
    same("button pointed at");
    f->FormPaint();
    same("repainted");
}

TEST_F(StatusWindowTest, StatusMessageBlinksOnTheFaceAndEndsHidden) {
    // The text starts empty, so yellow pixels can only come from the status message.
    auto f = Open(TextElement(1, "255,255,0", "", "statusline", 3));
    TStatusLine* status = f->StatusLine();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Owners().statusLine, status);
    status->ShowStatus(QStringLiteral("Текст не найден"));
    EXPECT_GT(Count(f->Face(), kTextArea, kYellow), 0);
    int shown = 0, hidden = 0;
    // The message is visible before the first tick and each tick flips it: ticks 1, 3, up to 39
    // hide it (20) and 2, 4, up to 38 show it (19). The loop thus stops on a hidden phase, and the
    // fortieth tick below ends the blinking.
    for (int i = 0; i < 39; ++i) {
        status->Tick();
        (Count(f->Face(), kTextArea, kYellow) > 0 ? shown : hidden)++;
    }
    EXPECT_EQ(hidden, 20);
    EXPECT_EQ(shown, 19);
    EXPECT_EQ(Count(f->Face(), kTextArea, kYellow), 0);
    status->Tick();
    EXPECT_FALSE(status->Blinking());
}

TEST_F(StatusWindowTest, WithoutTextsTheStatusLineDoesNothing) {
    auto f = Open("");
    EXPECT_EQ(f->TextMsg(), nullptr);
    EXPECT_EQ(Owners().textMsg, nullptr);
    ASSERT_NE(f->StatusLine(), nullptr);
    const QImage before = f->Face().copy();
    f->StatusLine()->ShowStatus(QStringLiteral("Файл скопирован"));
    EXPECT_FALSE(f->StatusLine()->Blinking());
    EXPECT_EQ(f->Face(), before);
}

TEST_F(StatusWindowTest, ScaleBarFillsOnTheDialogSurfaceOfTheSecondScreen) {
    FakeDialog dialog;
    // Set before Open so that the window finds the dialog while it is being built; the dialog is
    // declared first and so outlives the window.
    Owners().dialog = &dialog;
    WriteScaleBarPictures();
    auto f = Open(TextElement(2, "255,255,0", "dialog text", "", 1000));
    TScaleBar* bar = f->ScaleBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Owners().scaleBar, bar);
    EXPECT_EQ(bar->Right(), bar->Left());  // built on the first screen: nothing loaded

    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    bar->RebuildScaleBar();  // as the dialog does when it is prepared
    EXPECT_EQ(bar->Right(), 33 + 150);
    bar->ResetScaleBar();
    // Each step fills one pixel column: 100 steps from x = 33 colour 33 to 132 blue and leave 133
    // as the first white one.
    for (int i = 0; i < 100; ++i) bar->StepScaleBar();
    for (int x = 33; x < 133; ++x) ASSERT_EQ(dialog.picture.pixelColor(x, 78), QColor(Qt::blue)) << x;
    EXPECT_EQ(dialog.picture.pixelColor(133, 78), QColor(Qt::white));

    // Texts numbered 1000 go to the dialog's surface, not to the window's face.
    const int repaints = dialog.repaints;
    const QImage face = f->Face().copy();
    f->TextMsg()->SetTextMsg(std::string("changed"), 1000, true);
    EXPECT_EQ(dialog.repaints, repaints + 1);
    EXPECT_EQ(f->Face(), face);
    EXPECT_EQ(Count(f->Face(), kTextArea, kYellow), 0);
}

TEST_F(StatusWindowTest, DialogMadeAfterTheWindowReceivesItsTextsAndBar) {
    WriteScaleBarPictures();
    auto f = Open(TextElement(2, "255,255,0", "dialog text", "", 1000));
    FakeDialog dialog;
    Owners().dialog = &dialog;
    // Hands the surface to a window that was opened without one; the text and the bar below both
    // draw on it.
    f->AttachDialogSurface();
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    f->TextMsg()->SetTextMsg(std::string("changed"), 1000, true);
    EXPECT_EQ(dialog.repaints, 1);
    f->ScaleBar()->RebuildScaleBar();
    // One step fills just the first column, x = 33.
    f->ScaleBar()->StepScaleBar();
    EXPECT_EQ(dialog.picture.pixelColor(33, 78), QColor(Qt::blue));
}

TEST_F(StatusWindowTest, ScaleBarWithoutTheDialogOnlyCounts) {
    auto f = Open("");
    f->ExecuteCommand("2", "", 0, kKindButton, 1);
    TScaleBar* bar = f->ScaleBar();
    ASSERT_NE(bar, nullptr);
    bar->RebuildScaleBar();
    bar->ResetScaleBar();
    for (int i = 0; i < 10; ++i) bar->StepScaleBar();
    // The position still advances by one per step with no surface to draw on, so ten steps end ten
    // past the left edge.
    EXPECT_EQ(bar->Position(), bar->Left() + 10);
}

}  // namespace
}  // namespace eb::test
