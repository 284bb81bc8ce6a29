// Path and text rules of the pane: drive replacement, chapter keys, file kinds, copies kept below
// their destination, settings colours.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

#include "content/pane/HtmlFrame.h"
#include "content/pane/PaneRules.h"
#include "fixture_book.h"
#include "store/bookpath.h"
#include "store/container.h"

namespace eb::pane {
namespace {

TEST(PaneRules, DriveReplacement) {
    struct Case {
        const char* full;
        const char* drive;
        const char* expected;
    } cases[] = {
        {"d:\\setup\\setup.exe", "e:\\", "e:\\setup\\setup.exe"},
        {"D:\\Setup\\Setup.exe", "e:\\", "e:\\Setup\\Setup.exe"},
        {"e:\\run\\a.exe", "e:\\", "e:\\run\\a.exe"},
        {"E:\\run\\a.exe", "e:\\", "E:\\run\\a.exe"},  // same drive in another case: unchanged
        {"\\run\\a.exe", "e:\\", "\\run\\a.exe"},
        {"/tmp/a.exe", "e:\\", "/tmp/a.exe"},
        {"d:\\a.exe", "\\", "d:\\a.exe"},  // a program folder without a drive replaces nothing
        {"", "e:\\", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceDrive(c.full, c.drive), c.expected) << c.full << " " << c.drive;
}

// Blanks, tabs and line ends are cut from both ends of the key. A trail that starts with a
// semicolon has nothing before it, so "; x" gives an empty key, the same as an empty trail.
TEST(PaneRules, ChapterKeyIsTheTrailUpToItsFirstSemicolonTrimmed) {
    struct Case {
        const char* trail;
        const char* key;
    } cases[] = {
        {"d:\\run\\ch1.htm; d:\\run\\ch1b.htm", "d:\\run\\ch1.htm"},
        {"  d:\\run\\ch1.htm\t\r\n", "d:\\run\\ch1.htm"},
        {"page.htm", "page.htm"},
        {"; x", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ChapterKey(c.trail), c.key) << c.trail;
}

TEST(PaneRules, ViewableExtensionsAreSubstringTests) {
    for (const char* ext : {".htm", ".html", ".txt", ".inf", ".diz", ".bmp", ".gif", ".jpg", ".jpeg", ".htm#x"})
        EXPECT_TRUE(IsViewableExtension(ext)) << ext;
    for (const char* ext : {"", ".exe", ".zip", ".rar", ".wav", ".pdf", ".png", ".doc"}) EXPECT_FALSE(IsViewableExtension(ext)) << ext;
}

TEST(PaneRules, NamesThatWouldLeaveTheFolder) {
    // Two dots count as a step up only when they are a whole path part, so a..b.txt and ..a are
    // ordinary names.
    for (const char* inside : {"a.htm", "page.files\\a.png", "page.files/sub/b.css", "a..b.txt", "..a"}) EXPECT_TRUE(StaysInside(inside)) << inside;
    // Both slashes separate parts. In x\..\..\a.htm the first step up cancels x and the second
    // leaves the folder. Rooted names and names with a drive are refused, even c:a.exe without a
    // slash, and so are names that end in no file: the empty one, "." and sub\.
    for (const char* outside : {"", "..", "..\\a.htm", "x\\..\\..\\a.htm", "a/../../b", "\\windows\\a.dll", "/etc/passwd", "c:\\a.exe",
                                "c:a.exe", "sub\\", "."})
        EXPECT_FALSE(StaysInside(outside)) << outside;
}

// The source is a book path and the destination a real folder on disk, so the results are read
// back with native file calls.
TEST(PaneRules, CopiesLandBelowTheDestinationOnly) {
    testsupport::FixtureBook book{{"run/docs/a.txt", "alpha"}};
    book.Pack(true);
    book.Mount();
    QTemporaryDir dest;
    const std::string folder = dest.path().toStdString() + "/";
    EXPECT_TRUE(CopyIntoFolder("d:\\run\\docs\\a.txt", folder, "a.txt"));
    // Neither deep nor er exists in the fresh temporary folder, so the copy has to create both.
    EXPECT_TRUE(CopyIntoFolder("d:\\run\\docs\\a.txt", folder, "deep\\er\\a.txt"));
    EXPECT_EQ(testsupport::ReadNativeFile(dest.filePath("a.txt").toStdString()), "alpha");
    EXPECT_EQ(testsupport::ReadNativeFile(dest.filePath("deep/er/a.txt").toStdString()), "alpha");
    EXPECT_FALSE(CopyIntoFolder("d:\\run\\docs\\a.txt", folder, "..\\escaped.txt"));
    // The return value alone would not show a file written before the refusal, so the parent
    // folder is checked too.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dest.path().toStdString()).parent_path() / "escaped.txt"));
    EXPECT_FALSE(CopyIntoFolder("d:\\run\\docs\\a.txt", "", "a.txt"));
    EXPECT_FALSE(CopyIntoFolder("d:\\run\\docs\\missing.txt", folder, "missing.txt"));
    // A missing source must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dest.filePath("missing.txt").toStdString()));
    // An existing file is overwritten.
    testsupport::WriteNativeFile(dest.filePath("b.txt").toStdString(), "old old old");
    // The old text has 11 characters and the new one 5. Comparing the whole content shows that the
    // file was cut to its new length; otherwise it would read "alphald old".
    EXPECT_TRUE(CopyIntoFolder("d:\\run\\docs\\a.txt", folder, "b.txt"));
    EXPECT_EQ(testsupport::ReadNativeFile(dest.filePath("b.txt").toStdString()), "alpha");
    // The call takes no object, so the open container is state shared by the process and would
    // stay open for the next test. PaneBook does this in its destructor; here it is done by hand.
    CloseContainer();
}

// The low byte is red, the next green, the third blue. 0x3366 is 0x003366: red 0x66, green 0x33,
// blue 0x00. Each row is checked in both directions, so the two conversions must undo each other.
TEST(PaneRules, SettingsColoursAreBlueGreenRedFromTheTop) {
    struct Case {
        qint32 value;
        QColor color;
    } cases[] = {
        {0x3366, QColor(0x66, 0x33, 0x00)},
        {0xFFFFFF, QColor(255, 255, 255)},
        {0, QColor(0, 0, 0)},
        {0xFF0000, QColor(0, 0, 255)},
        {0x0000FF, QColor(255, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorFromTColor(c.value), c.color) << std::hex << c.value;
        EXPECT_EQ(TColorFromColor(c.color), c.value) << std::hex << c.value;
    }
}

}  // namespace
}  // namespace eb::pane
