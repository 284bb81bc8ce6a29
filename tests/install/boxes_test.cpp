// The destination path boxes on a window: texts from the settings, the screen rule, the standard
// layout, the destination they give and "unarc" into it.
#include <gtest/gtest.h>

#include <QTest>

#include "archive_fixture.h"
#include "install/Extractor.h"
#include "platform/fake/fake_settings.h"
#include "store/text1251.h"

namespace eb::test {
namespace {

RPathInput Box(int screen, int x, const char* pathdef, const char* hint) {
    RPathInput r;
    r.vx = x, r.vy = 10, r.vw = x + 200, r.vh = 32;  // right and bottom edges, outside the box
    r.screen = screen;
    r.pathdef = *Utf8ToCp1251(pathdef);
    r.hint = *Utf8ToCp1251(hint);
    return r;
}

class BoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        window_.resize(800, 300);
        window_.show();
        settings_.WriteString("PathInstall1", "/srv/stored");
        settings_.WriteString("PathInstall2", "");
    }
    std::unique_ptr<TExtractor> Make() {
        auto x = std::make_unique<TExtractor>(&window_, elements_, &settings_, [this] { return screen_; },
                                              dir_.filePath("private"), dir_.filePath("home"));
        x->setParent(nullptr);
        return x;
    }

    QTemporaryDir dir_;
    QWidget window_;
    MemorySettingsStore settings_;
    int screen_ = 0;
    std::vector<RPathInput> elements_ = {Box(0, 10, "c:\\Солнечная система\\", "Папка"), Box(1, 10, "d:\\one\\", ""),
                                         Box(1, 300, "e:\\two\\", "")};
};

TEST_F(BoxesTest, BoxesTakeTheirTextsAndLooksAndWriteTheTextBack) {
    auto x = Make();
    EXPECT_EQ(Owners().extractor, x.get());
    const auto& boxes = x->Boxes().Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    // The book's drive-letter folders show as the native folders they stand for.
    EXPECT_EQ(boxes[0]->text(), dir_.filePath(QString::fromUtf8("home/Солнечная система/")));
    EXPECT_EQ(boxes[1]->text(), "/srv/stored");
    EXPECT_EQ(boxes[2]->text(), dir_.filePath("home/two/"));  // stored empty: the default
    EXPECT_EQ(boxes[0]->geometry(), QRect(10, 10, 200, 22));
    EXPECT_EQ(boxes[0]->font().pixelSize(), 21);
    EXPECT_EQ(boxes[0]->toolTip(), QString::fromUtf8("Папка"));
    EXPECT_FALSE(boxes[0]->hasFrame());
    for (auto* b : boxes) EXPECT_FALSE(b->isVisible());

    boxes[0]->setFocus();
    QTest::keyClicks(boxes[0], "x");
    EXPECT_EQ(settings_.ReadString("PathInstall0"), dir_.filePath(QString::fromUtf8("home/Солнечная система/x")));

    int moves = 0;
    boxes[0]->onPointerMove = [&] { ++moves; };
    x->ShowScreenPathBoxes();
    QTest::mouseMove(boxes[0], QPoint(5, 5));
    QTest::mouseMove(boxes[0], QPoint(9, 6));
    EXPECT_GE(moves, 1);
    x.reset();
    EXPECT_EQ(Owners().extractor, nullptr);
}

TEST_F(BoxesTest, ADriveLetterFolderKeptFromAnEarlierRunShowsNativeToo) {
    settings_.WriteString("PathInstall1", QString::fromUtf8("D:\\Книги\\Мои"));
    auto x = Make();
    EXPECT_EQ(x->Boxes().Boxes()[1]->text(), dir_.filePath(QString::fromUtf8("home/Книги/Мои/")));
    screen_ = 1;
    EXPECT_EQ(FromCp1251(x->DestinationFolder()), dir_.filePath(QString::fromUtf8("home/Книги/Мои/")));
    EXPECT_EQ(ShownDestination("relative\\folder", "/h"), "relative\\folder");
    EXPECT_EQ(ShownDestination("c:", "/h"), "/h/");
}

TEST_F(BoxesTest, TheCurrentScreensBoxesShowAndTheStandardLayoutHidesThem) {
    auto x = Make();
    const auto& b = x->Boxes().Boxes();
    x->ShowScreenPathBoxes();
    EXPECT_TRUE(b[0]->isVisible());
    EXPECT_FALSE(b[1]->isVisible());
    screen_ = 1;
    x->ShowScreenPathBoxes();
    EXPECT_FALSE(b[0]->isVisible());
    EXPECT_TRUE(b[1]->isVisible());
    EXPECT_TRUE(b[2]->isVisible());
    x->HidePathBoxes(true);
    EXPECT_FALSE(b[1]->isVisible());
    EXPECT_FALSE(b[2]->isVisible());
    x->HidePathBoxes(false);
    EXPECT_TRUE(b[2]->isVisible());
    EXPECT_FALSE(b[0]->isVisible());
    // Selecting the screen shown again hides its boxes, as it hides its picture and clip areas;
    // the next switch to it shows them.
    x->ShowScreenPathBoxes();
    EXPECT_FALSE(b[1]->isVisible());
    EXPECT_FALSE(b[2]->isVisible());
    screen_ = 0;
    x->ShowScreenPathBoxes();
    screen_ = 1;
    x->ShowScreenPathBoxes();
    EXPECT_TRUE(b[1]->isVisible());
}

TEST_F(BoxesTest, TheDestinationIsTheFirstBoxOfTheScreenBelowTheHomeFolder) {
    auto x = Make();
    EXPECT_TRUE(x->HasPathBoxes());
    // The drive "c:" is dropped and the rest is placed below the home folder, while the absolute
    // path on screen 1 is kept and just gains its closing slash.
    EXPECT_EQ(FromCp1251(x->DestinationFolder()), dir_.filePath(QString::fromUtf8("home/Солнечная система/")));
    screen_ = 1;
    EXPECT_EQ(FromCp1251(x->DestinationFolder()), "/srv/stored/");
    screen_ = 2;
    EXPECT_EQ(x->DestinationFolder(), "");
}

TEST_F(BoxesTest, UnarcUnpacksTheListedArchiveIntoTheTypedFolder) {
    const QString a = dir_.filePath("books/a.rar");
    WriteBytes(a, WriteRar4Store({{"notes\\n.txt", "note", false, DosDateTime(2024, 1, 1, 0, 0, 0)}}));
    auto x = Make();
    x->ExtractArchive(true, false);  // no archive opened yet: nothing
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("home")));
    x->OpenArchive(ToCp1251(a), "d:\\run\\files\\index.htm");
    ASSERT_NE(x->UnRar(), nullptr);
    x->ExtractArchive(true, false);
    EXPECT_EQ(ReadBytes(dir_.filePath(QString::fromUtf8("home/Солнечная система/a.rar/notes/n.txt"))), "note");

    // Without boxes "unarc" has no destination and does nothing.
    x.reset();
    elements_.clear();
    auto none = Make();
    none->OpenArchive(ToCp1251(a), "d:\\run\\files\\index.htm");
    // Taken after OpenArchive, because opening writes listing pages below the same temporary
    // folder.
    const QStringList before = Tree(dir_.path());
    none->ExtractArchive(true, false);
    EXPECT_EQ(Tree(dir_.path()), before);
}

}  // namespace
}  // namespace eb::test
