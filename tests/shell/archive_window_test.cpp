// Archives in the main window as the reader meets them: a link to a RAR archive shows its
// listing in the pane, a file of the listing opens after unpacking, "unarc" unpacks into the
// folder of the path box, the history leaves the listing.
#include <QApplication>
#include <QLineEdit>

#include "content/pane/HtmlFrame.h"
#include "html/frameviewer.h"
#include "html/htmlviewer.h"
#include "install/Extractor.h"
#include "rar4_writer.h"
#include "shell_fixture.h"
#include "store/text1251.h"

namespace eb::test {
namespace {

std::string ArchiveStruct(const std::string& title) {
    return "title=" + title + "\r\n_screen1 bg1.bmp\r\n"
           "_html 1\r\nvx=10 vy=10 vw=309 vh=209\r\nfn=start.htm\r\nnumber=20\r\n"
           "_path 1\r\nvx=10 vy=215 vw=200 vh=237\r\npathdef=c:\\out\\\r\nhint=where to\r\n"
           "button 1\r\nvx=220 vy=215\r\nfn1=plate.bmp\r\nfn2=plate.bmp\r\nfn3=plate.bmp\r\ngo=unarc\r\nhint=\r\nwav=no\r\n"
           "button 1\r\nvx=270 vy=215\r\nfn1=plate.bmp\r\nfn2=plate.bmp\r\nfn3=plate.bmp\r\ngo=back\r\nhint=\r\nwav=no\r\n";
}

class ArchiveWindowTest : public OwnersTest {
protected:
    void SetUp() override {
        OwnersTest::SetUp();
        oldHome_ = qgetenv("HOME");
        oldTemp_ = qgetenv("TMPDIR");
        qputenv("HOME", QByteArray::fromStdString(home_.Path().string()));
        qputenv("TMPDIR", QByteArray::fromStdString(temp_.Path().string()));
    }
    void TearDown() override {
        qputenv("HOME", oldHome_);
        if (oldTemp_.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", oldTemp_);
        OwnersTest::TearDown();
    }
    std::unique_ptr<TMainForm> Open() {
        book_.Write("run/Struct.txt", ArchiveStruct(UniqueTitle("archive book")));
        book_.Write("run/bg1.bmp", BmpBytes(SolidImage(320, 240, kBg1)));
        book_.Write("run/plate.bmp", BmpBytes(SolidImage(40, 22, QColor(90, 90, 90))));
        book_.Write("run/start.htm",
                    "<html><body style=\"margin:0\"><p><a href=\"files\\a.rar\">archive</a></p></body></html>");
        const std::uint32_t t = fixture::DosDateTime(2024, 3, 20, 12, 0, 0);
        book_.Write("run/files/a.rar", fixture::WriteRar4Store({{"notes", "", true, t},
                                                                 {"notes\\moon.txt", "The Moon", false, t}}));
        auto f = OpenBook(book_);
        QApplication::processEvents();
        return f;
    }
    // Clicks the run of that word in a document viewer.
    static bool ClickWord(html::THTMLViewer* doc, const QString& word) {
        if (!doc) return false;
        for (const auto& run : doc->Document()->Runs())
            if (run.text == word) {
                QTest::mouseClick(doc->viewport(), Qt::LeftButton, {}, run.rect.center() - QPoint(0, doc->VScrollBarPosition()));
                QApplication::processEvents();
                return true;
            }
        return false;
    }
    testsupport::FixtureBook book_;
    testsupport::TempDir home_, temp_;
    QByteArray oldHome_, oldTemp_;
};

TEST_F(ArchiveWindowTest, ALinkedArchiveIsListedOpenedFromTheListingAndUnpackedIntoThePathBox) {
    auto f = Open();
    THtmlFrame* pane = f->HtmlPane();
    ASSERT_NE(pane, nullptr);
    auto* x = dynamic_cast<TExtractor*>(Owners().extractor);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->Boxes().Boxes().size(), 1u);
    EXPECT_TRUE(x->Boxes().Boxes()[0]->isVisible());
    // The book's c:\out\ as the folder below the home folder it stands for.
    EXPECT_EQ(x->Boxes().Boxes()[0]->text(), QString::fromStdString((home_.Path() / "out").string()) + "/");

    html::TFrameViewer* v = pane->Viewer(0);
    ASSERT_TRUE(ClickWord(v->ActiveViewer(), "archive"));
    EXPECT_NE(AsciiLower(v->CurrentFile()).find("as_a.rar.htm"), std::string::npos) << v->CurrentFile();
    EXPECT_TRUE(pane->IsArchiveListing());
    ASSERT_NE(x->UnRar(), nullptr);
    EXPECT_TRUE(x->UnRar()->ListingFolder().startsWith(QString::fromStdString(temp_.Path().string()) + "/ebook-shell-listings-"));

    // The root page lists the folder; its page lists the file; the file opens unpacked.
    html::THTMLViewer* bottom = v->FrameByName("Bot");
    ASSERT_NE(bottom, nullptr);
    ASSERT_TRUE(ClickWord(bottom, "notes"));
    bottom = v->FrameByName("Bot");
    ASSERT_TRUE(ClickWord(bottom, "moon.txt"));
    EXPECT_EQ(testsupport::ReadNativeFile((x->UnRar()->ListingFolder() + "notes/moon.txt").toStdString()), "The Moon");
    EXPECT_NE(AsciiLower(v->CurrentFile()).find("moon.txt"), std::string::npos) << v->CurrentFile();
    EXPECT_TRUE(pane->IsArchiveListing());

    // "unarc": into the path box's folder, below the home folder for a drive letter.
    ClickSkin(*f, QPoint(240, 226));
    EXPECT_EQ(testsupport::ReadNativeFile(home_.Path() / "out" / "a.rar" / "notes" / "moon.txt"), "The Moon");

    // Back to the page the archive was opened from: no longer a listing.
    for (int i = 0; i < 4 && pane->IsArchiveListing(); ++i) ClickSkin(*f, QPoint(290, 226));
    EXPECT_NE(AsciiLower(v->CurrentFile()).find("start.htm"), std::string::npos) << v->CurrentFile();
    EXPECT_FALSE(pane->IsArchiveListing());
}

}  // namespace
}  // namespace eb::test
