// Headless rendering of whole pages, as bookpack render does it.
#include <gtest/gtest.h>

#include <QImage>
#include <QFile>
#include <QProcess>

#include "fixture_book.h"
#include "html/frameviewer.h"
#include "html/htmlrender.h"
#include "html/htmlviewer.h"
#include "store/container.h"

namespace eb::html {
namespace {

// Renders fixture pages to pictures in two ways, by calling RenderPage in this process and by
// starting the bookpack program with its render command, and checks sizes and single pixels. A
// test that reads pages builds a book and packs it first; the in-process tests also mount it and
// end with CloseContainer, while the program is handed the book's folder and works without a
// mount. The pages have solid body colours, so one pixel near the bottom edge shows that the
// background reaches the end of the picture.
TEST(RenderPage, WholePageHeightFromTheContainer) {
    std::string tall = "<body bgcolor=#00ff00><p>top</p><div style=\"height:3000px\"></div><p>bottom</p></body>";
    testsupport::FixtureBook book{
        {"run/pages/tall.htm", tall},
        {"run/pages/set.htm", "<frameset cols=\"50%,*\"><frame src=tall.htm><frame src=tall.htm></frameset>"},
    };
    book.Pack(true);
    book.Mount();
    const QImage img = RenderPage("d:\\run\\pages\\tall.htm", 320);
    EXPECT_EQ(img.width(), 320);
    EXPECT_GT(img.height(), 3000);
    EXPECT_EQ(img.pixelColor(160, img.height() - 2), QColor(0, 255, 0));
    // A frameset takes its height from the last argument, here 300. With cols 50%,* and a width of
    // 400 the frames are about 200 wide, so x = 100 and x = 300 fall in the middle of the left and
    // the right one.
    const QImage set = RenderPage("d:\\run\\pages\\set.htm", 400, PaneDefaults(), StoreContentSource(), 300);
    EXPECT_EQ(set.size(), QSize(400, 300));
    EXPECT_EQ(set.pixelColor(100, 150), QColor(0, 255, 0));
    EXPECT_EQ(set.pixelColor(300, 150), QColor(0, 255, 0));
    EXPECT_THROW(RenderPage("d:\\run\\pages\\none.htm", 300), ELoadError);
    CloseContainer();
}

// Pages past the read cap (sparse files: they take no room on the disk) show the message in
// their place, alone, in a frame and drawn by bookpack render.
TEST(RenderPage, PagesPastTheReadCapShowTheMessage) {
    testsupport::FixtureBook book{
        {"run/pages/set.htm", "<frameset cols=\"50%,*\"><frame src=small.htm><frame src=huge.htm></frameset>"},
        {"run/pages/small.htm", "<p>small</p>"},
    };
    book.Pack(false);
    for (const char* name : {"huge.htm", "huge.txt"}) {
        const auto file = book.ProgramFolder() / "pages" / name;
        testsupport::WriteNativeFile(file, "<p>text");
        // The text is written first, then the file is lengthened to 256 * 1048576 + 1 = 268435457
        // bytes; the added part reads as zeros.
        std::filesystem::resize_file(file, (std::uintmax_t(256) << 20) + 1);
    }
    book.Mount();
    const QString message = QString::fromUtf8("Страница слишком велика для показа.");
    for (const char* page : {"d:\\run\\pages\\huge.htm", "d:\\run\\pages\\huge.txt"}) {
        THTMLViewer v;
        v.resize(400, 300);
        ASSERT_NO_THROW(v.LoadFromFile(page)) << page;
        // The message can wrap at this width, so simplified() turns line breaks into single spaces
        // before the comparison.
        EXPECT_TRUE(v.DocumentText().simplified().contains(message)) << page << ": " << v.DocumentText().toStdString();
        TFrameViewer fv;
        fv.resize(400, 300);
        ASSERT_NO_THROW(fv.LoadFromFile(page)) << page;
        ASSERT_NE(fv.ActiveViewer(), nullptr);
        EXPECT_TRUE(fv.ActiveViewer()->DocumentText().simplified().contains(message)) << page;
        EXPECT_NO_THROW(RenderPage(page, 300)) << page;
    }
    TFrameViewer set;
    set.resize(400, 300);
    set.LoadFromFile("d:\\run\\pages\\set.htm");
    const auto frames = set.Viewers();
    ASSERT_EQ(frames.size(), 2u);
    // The small page must keep its own text: a page past the cap takes the place of its own frame,
    // not of the whole set.
    EXPECT_TRUE(frames[0]->DocumentText().contains("small"));
    EXPECT_TRUE(frames[1]->DocumentText().simplified().contains(message)) << frames[1]->DocumentText().toStdString();
    CloseContainer();
}

TEST(RenderPage, PaneDefaultsAreThePaneSettings) {
    const TViewSettings s = PaneDefaults();
    EXPECT_EQ(s.DefFontName, "Arial");
    EXPECT_EQ(s.DefFontSize, 8);
    EXPECT_EQ(s.DefHotSpotColor, QColor(0x66, 0x33, 0x00));
    EXPECT_EQ(s.DefBackground, QColor(255, 255, 255));
}

struct CommandCase {
    const char* name;
    QStringList args;  // {root} and {out} are replaced
    int exitCode;
    int width;  // of the picture written, 0 for none
};

TEST(RenderCommand, RendersABookPageToPng) {
    testsupport::FixtureBook book{
        {"run/Struct.txt", "title=Test\r\n"},
        {"run/pages/page.htm", "<body bgcolor=#0000ff><p>page</p><div style=\"height:900px\"></div></body>"},
    };
    book.Pack(true);
    const QString root = QString::fromStdString(book.Root().string());
    const QString out = QString::fromStdString((book.Root() / "out.png").string());
    // Exit code 0 goes with a picture, 1 with a page that cannot be loaded and 2 with arguments
    // that are refused. The second case gives no --width and expects 800, the command's default.
    const CommandCase cases[] = {
        {"book root", {"render", "{root}", "pages\\page.htm", "{out}", "--width", "320"}, 0, 320},
        {"program folder, forward slashes", {"render", "{root}/run", "pages/page.htm", "{out}"}, 0, 800},
        {"missing page", {"render", "{root}", "pages/none.htm", "{out}"}, 1, 0},
        {"bad width", {"render", "{root}", "pages/page.htm", "{out}", "--width", "0"}, 2, 0},
        {"missing arguments", {"render", "{root}"}, 2, 0},
    };
    for (const auto& c : cases) {
        // The cases share one output file. A picture left by an earlier case would make a failing
        // one look as if it had written something.
        QFile::remove(out);
        QStringList args;
        for (QString a : c.args) args << a.replace("{root}", root).replace("{out}", out);
        QProcess p;
        p.start(EB_BOOKPACK_EXE, args);
        ASSERT_TRUE(p.waitForFinished(60000)) << c.name;
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.name << ": " << p.readAllStandardError().toStdString();
        const QImage img(out);
        // A file that is absent loads as a null image, which counts as width 0 and so matches the
        // failing cases.
        EXPECT_EQ(img.isNull() ? 0 : img.width(), c.width) << c.name;
        if (!img.isNull()) {
            EXPECT_GT(img.height(), 900) << c.name;
            EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() - 2), QColor(0, 0, 255)) << c.name;
        }
    }
}

}  // namespace
}  // namespace eb::html
