/*
 * Checks the skin's texts, the blinking status line and the progress bar without a real window. A
 * fake surface stands in for the main window or the dialog: it lends out a picture to draw on and
 * logs the rectangles it is asked to repaint. Texts are changed by number and then judged by their
 * entries, by that log or by the pixels they paint into a scratch image. The status line works
 * through the text list it is given a pointer to, so the list is made first. The bar draws into
 * the dialog's picture, where its columns are read back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include "skin/StatusWidgets.h"

using namespace eb;

namespace {

// Repaint requests are only recorded, so a test can count them. The picture is handed out by
// reference, so what a widget draws there can be read back from the same member.
struct FakeSurface : TSkinSurface {
    QImage picture{400, 200, QImage::Format_RGB32};
    std::vector<QRect> repaints;
    FakeSurface() { picture.fill(Qt::white); }
    QImage& BackgroundPicture() override { return picture; }
    void RepaintRect(const QRect& r) override { repaints.push_back(r); }
};

// All texts start at (10, 20) in a red that RedPixels recognises; a test varies just what it
// addresses them by, their words and their style.
RText Text(int number, int screen, const std::string& ident, const std::string& value,
           const std::string& style = "") {
    RText t;
    t.vx = 10;
    t.vy = 20;
    t.font = "arial";
    t.size = 10;
    t.style = style;
    t.color = RGBColor(200, 0, 0);
    t.value = value;
    t.number = number;
    t.screen = screen;
    t.ident = ident;
    return t;
}

// Counts nearly solid text pixels. On white, an edge pixel covered by half has green near 128 and
// is left out, while one covered by 70% has about 76 and counts.
int RedPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c = img.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++n;
        }
    return n;
}

}  // namespace

TEST(TextMsg, ReplacingTextRepaintsOnlyOnChangeAndOnlyTheTarget) {
    FakeSurface mainWin, dialog;
    TTextMsg texts({Text(1, 0, "", "one"), Text(kTextOnDialog, 0, "", "dlg")});
    // Main window first, dialog second: the text numbered kTextOnDialog is repainted on the second
    // surface, the other one on the first.
    texts.SetSurfaces(&mainWin, &dialog);

    texts.SetTextMsg(std::string("one"), 1, true);  // same text: nothing
    EXPECT_TRUE(mainWin.repaints.empty());

    texts.SetTextMsg(std::string("a much longer text"), 1, true);
    ASSERT_EQ(mainWin.repaints.size(), 1u);
    EXPECT_TRUE(dialog.repaints.empty());
    // The repainted area covers the new, wider text from its left/top.
    EXPECT_EQ(mainWin.repaints[0].topLeft(), QPoint(10, 20));
    // Just a lower bound, as the exact width depends on the font the machine has.
    EXPECT_GT(mainWin.repaints[0].width(), 50);

    texts.SetTextMsg(std::string("changed"), kTextOnDialog, true);
    EXPECT_EQ(dialog.repaints.size(), 1u);
    texts.SetTextMsg(std::string("quiet"), 1, false);  // no repaint asked
    // Still one: neither the dialog's change nor the quiet one reached the main window.
    EXPECT_EQ(mainWin.repaints.size(), 1u);
    EXPECT_EQ(texts.Entries()[0].text, "quiet");

    texts.SetTextMsg(std::string("x"), 7, true);  // no text of that number
    EXPECT_EQ(mainWin.repaints.size(), 1u);
}

TEST(TextMsg, StatusTextsAndNumbersAreAddressedSeparately) {
    TTextMsg texts({Text(1, 0, "StatusLine", ""), Text(2, 0, "other", "b"), Text(3, 1, "statusline", ""),
                    Text(2, 0, "", "second of number 2")});
    // The number -1 addresses the texts whose ident is "statusline" in either letter case, on both
    // screens at once; the ident "other" is passed over.
    texts.SetTextMsg(std::string("msg"), -1, false);
    EXPECT_EQ(texts.Entries()[0].text, "msg");
    EXPECT_EQ(texts.Entries()[1].text, "b");
    EXPECT_EQ(texts.Entries()[2].text, "msg");
    texts.SetTextMsg(std::string("new"), 2, false);  // only the first of that number
    EXPECT_EQ(texts.Entries()[1].text, "new");
    EXPECT_EQ(texts.Entries()[3].text, "second of number 2");
}

TEST(TextMsg, PaintsOnlyTheCurrentScreenAndItsOwnSurface) {
    TTextMsg texts({Text(1, 0, "", "XXXX"), Text(kTextOnDialog, 1, "", "YYYY")});
    // A text needs both its screen and its surface to match: the dialog's text belongs to screen
    // 1, so it stays away when the main window paints that screen.
    struct Case { int screen; bool dialog; bool painted; } cases[] = {
        {0, false, true}, {1, false, false}, {0, true, false}, {1, true, true}};
    for (const Case& c : cases) {
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        texts.PaintTexts(p, c.screen, c.dialog);
        p.end();
        EXPECT_EQ(RedPixels(img) > 0, c.painted) << "screen " << c.screen << " dialog " << c.dialog;
    }
}

// Every pixel the texts change lies in their ink area, asked before they were ever painted
// (measured) and after a change of text, for upright, italic and large texts.
TEST(TextMsg, InkAreaHoldsEveryPixelTheTextsChange) {
    // Slanted letters and descenders can reach outside the box their advance widths give, the more
    // so at a large size.
    RText big = Text(2, 0, "", "Wg|jy", "italic");
    big.size = 28;
    TTextMsg texts({Text(1, 0, "", "Щёлкните «Читать» jgy"), Text(3, 0, "", "fffj", "bold italic"), big,
                    Text(4, 1, "", "other screen")});
    // The area is asked for before painting, so it cannot lean on what this paint finds out. A
    // failed ASSERT leaves just the lambda, and the test goes on.
    auto check = [&](const char* what) {
        const QRegion ink = texts.InkArea(0, false);
        QImage img(400, 120, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        texts.PaintTexts(p, 0, false);
        p.end();
        int changed = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                    ++changed;
                    ASSERT_TRUE(ink.contains(QPoint(x, y))) << what << " " << x << "," << y;
                }
        // Without this, texts that painted nothing would pass the loop above unnoticed.
        EXPECT_GT(changed, 0) << what;
    };
    check("before the first paint");
    // A longer text under the same number: an area kept from the old words could be too narrow.
    texts.SetTextMsg(QStringLiteral("A much longer text than before, Щ"), 1, false);
    check("after a change");
    EXPECT_TRUE(texts.InkArea(2, false).isEmpty());
}

TEST(TextMsg, StyleWordsSetTheFont) {
    // Style words may be parted by a space or a comma. The shared number does no harm, as the
    // entries are read by index.
    TTextMsg texts({Text(1, 0, "", "a", ""), Text(1, 0, "", "a", "bold italic"), Text(1, 0, "", "a", "underline,strikeout")});
    const auto& e = texts.Entries();
    EXPECT_FALSE(e[0].font.bold() || e[0].font.italic() || e[0].font.underline() || e[0].font.strikeOut());
    EXPECT_TRUE(e[1].font.bold() && e[1].font.italic());
    EXPECT_TRUE(e[2].font.underline() && e[2].font.strikeOut());
}

TEST(StatusLine, BlinksFor39TicksAndEndsHidden) {
    TTextMsg texts({Text(1, 0, "statusline", "")});
    TStatusLine status(&texts);
    status.ShowStatus(QStringLiteral("Файл скопирован"));
    EXPECT_EQ(texts.Entries()[0].text, QStringLiteral("Файл скопирован"));
    EXPECT_TRUE(status.Blinking());
    int shown = 0, hidden = 0;
    // The counts fit a blink that hides on odd ticks and shows on even ones: 1 to 39 holds 20 odd
    // and 19 even numbers, and ends hidden.
    for (int i = 0; i < 39; ++i) {
        status.Tick();
        (texts.Entries()[0].text.isEmpty() ? hidden : shown)++;
    }
    EXPECT_EQ(hidden, 20);
    EXPECT_EQ(shown, 19);
    EXPECT_TRUE(texts.Entries()[0].text.isEmpty());
    EXPECT_TRUE(status.Blinking());
    status.Tick();  // the 40th tick stops it
    EXPECT_FALSE(status.Blinking());

    // Shown again: blinking restarts from the beginning.
    status.ShowStatus(QStringLiteral("again"));
    // By that rhythm the fifth tick hides the text, so showing it again has to bring back the
    // words as well as set the counter to 1.
    for (int i = 0; i < 5; ++i) status.Tick();
    status.ShowStatus(QStringLiteral("again"));
    EXPECT_EQ(status.Counter(), 1);
    EXPECT_EQ(texts.Entries()[0].text, "again");

    status.ClearStatus();
    EXPECT_FALSE(status.Blinking());
    EXPECT_TRUE(texts.Entries()[0].text.isEmpty());
}

TEST(ScaleBar, HundredStepsFillHundredColumnsOnItsScreenOnly) {
    QTemporaryDir dir;
    QImage up(150, 6, QImage::Format_RGB32), dn(150, 6, QImage::Format_RGB32);
    up.fill(Qt::white);
    dn.fill(Qt::blue);
    ASSERT_TRUE(up.save(dir.filePath("status_up.bmp")));
    ASSERT_TRUE(dn.save(dir.filePath("status_dn.bmp")));
    // The closing slash belongs to the folder passed in.
    const std::string folder = QDir(dir.path()).absolutePath().toStdString() + "/";

    int screen = 1;
    FakeSurface dialog;
    // Black, so that the white found at (33, 75) must come from the bar and not from the surface's
    // own white fill.
    dialog.picture.fill(Qt::black);
    // The screen is captured by reference, so changing the variable later moves the bar to another
    // screen.
    TScaleBar bar(folder, [&] { return screen; });
    // The dialog is set before the rebuild, which draws the empty bar into its picture.
    bar.SetDialog(&dialog);
    bar.RebuildScaleBar();
    EXPECT_EQ(bar.Left(), 33);
    EXPECT_EQ(bar.Right(), 33 + 150);
    EXPECT_EQ(bar.Bottom(), 75 + 6);
    EXPECT_EQ(dialog.picture.pixelColor(33, 75), QColor(Qt::white));  // empty bar drawn

    for (int i = 0; i < 100; ++i) bar.StepScaleBar();
    EXPECT_EQ(bar.Position(), 133);
    // Each step fills one column from 33 on, so 100 steps fill 33 to 132 and column 133 is the
    // first still empty. Row 78 lies inside the bar's rows 75 to 80.
    for (int x = 33; x < 133; ++x) ASSERT_EQ(dialog.picture.pixelColor(x, 78), QColor(Qt::blue)) << x;
    EXPECT_EQ(dialog.picture.pixelColor(133, 78), QColor(Qt::white));

    bar.ResetScaleBar();
    EXPECT_EQ(bar.Position(), 33);
    // Column 40 was blue after the steps, so the reset must have redrawn the empty bar.
    EXPECT_EQ(dialog.picture.pixelColor(40, 78), QColor(Qt::white));

    // On another screen the bar draws nothing but still advances.
    screen = 0;
    const QImage before = dialog.picture.copy();
    for (int i = 0; i < 10; ++i) bar.StepScaleBar();
    EXPECT_EQ(bar.Position(), 43);
    EXPECT_EQ(dialog.picture, before);
}

TEST(ScaleBar, MissingPicturesLeaveTheBarInvisible) {
    int screen = 1;
    // The dialog and the screen are in order here, so the lack of repaints is down to the
    // pictures. With no width the right edge falls on the left one, yet a step still counts from
    // 33 to 34.
    FakeSurface dialog;
    TScaleBar bar("/nonexistent-folder-for-bar/", [&] { return screen; });
    bar.SetDialog(&dialog);
    bar.RebuildScaleBar();
    EXPECT_EQ(bar.Right(), bar.Left());
    bar.StepScaleBar();
    EXPECT_EQ(bar.Position(), 34);
    EXPECT_TRUE(dialog.repaints.empty());
}
