/*
 * Checks the two-way translation between Windows-style book paths, with a drive letter and
 * Windows-1251 names, and native paths in UTF-8. ToNative turns a book path into a file below the
 * virtual root and matches existing names on disk without regard to case, so the tests create real
 * files with FixtureBook first. ToBookPath goes the other way. The root given to SetVirtualRoot is
 * kept between calls, so a test that maps drive paths sets it before converting.
 */
#include "store/bookpath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fixture_book.h"

namespace {

namespace fs = std::filesystem;
using namespace eb;
using eb::testsupport::FixtureBook;

TEST(BookPath, WindowsFormMapsBelowTheVirtualRootIgnoringCase) {
    FixtureBook book({{"run/Struct.txt", "s"},
                      {"run/Pages/Ch01.HTM", "c"},
                      {"Resource/\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0.mp3", "m"}});  // Музыка.mp3
    bookpath::SetVirtualRoot(book.Root());
    const fs::path r = book.Root();
    struct Case {
        std::string in;
        fs::path out;
    } cases[] = {
        {"d:\\run\\struct.txt", r / "run/Struct.txt"},
        {"D:\\RUN\\PAGES\\ch01.htm", r / "run/Pages/Ch01.HTM"},
        {"e:\\run\\struct.txt", r / "run/Struct.txt"},          // any drive letter
        {"d:/run/pages/ch01.htm", r / "run/Pages/Ch01.HTM"},
        {"\\run\\Struct.txt", r / "run/Struct.txt"},            // drive-relative
        {"d:\\resource\\\xEC\xF3\xE7\xFB\xEA\xE0.MP3",           // музыка.MP3 in 1251
         r / "Resource/\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0.mp3"},
        {"d:\\run\\missing\\New.htm", r / "run/missing/New.htm"},  // missing keeps its spelling
        {"d:\\run\\.\\pages\\..\\struct.txt", r / "run/Struct.txt"},
        {"d:\\..\\..\\etc\\passwd", r / "etc/passwd"},          // ".." stops at the drive root
        {"d:\\", r},
        {"d:\\run\\", r / "run"},
    };
    for (const auto& c : cases) {
        auto got = bookpath::ToNative(c.in);
        // Checked with ASSERT because the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(got.has_value()) << c.in;
        EXPECT_EQ(got->lexically_normal(), c.out.lexically_normal()) << c.in;
    }
    EXPECT_FALSE(bookpath::ToNative("").has_value());
    EXPECT_FALSE(bookpath::ToNative("\\\\server\\share\\x").has_value());
    // The length 6 keeps the NUL inside the string; a plain literal would end at it and test d:\a
    // instead.
    EXPECT_FALSE(bookpath::ToNative(std::string("d:\\a\0b", 6)).has_value());
}

TEST(BookPath, NativeAbsolutePathsPassThrough) {
    FixtureBook book({{"run/a.txt", "a"}});
    // The root is the run folder, so Temp Folder beside it is outside and its paths have to be
    // taken as native ones.
    bookpath::SetVirtualRoot(book.Root() / "run");
    fs::path tmp = book.Root() / "Temp Folder";
    fs::create_directories(tmp);
    EXPECT_EQ(*bookpath::ToNative(tmp.string()), tmp);
    // Separators as a book writes them after a native folder.
    EXPECT_EQ(*bookpath::ToNative(tmp.string() + "/as_1\\page.htm"), tmp / "as_1/page.htm");
    // Lower-cased on the way (links of a listing page): found on disk without case.
    fs::create_directories(tmp / "Notes");
    eb::testsupport::WriteNativeFile(tmp / "Notes/Moon.TXT", "m");
    std::string lower = (tmp / "notes/moon.txt").string();
    // tolower is undefined for negative values other than EOF, hence the cast. The whole path is
    // lowered, so Temp Folder too has to be found again without case.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(*bookpath::ToNative(lower), tmp / "Notes/Moon.TXT");
    EXPECT_EQ(*bookpath::ToNative(tmp.string() + "/missing/New.htm"), tmp / "missing/New.htm");
}

TEST(BookPath, RelativePathsStartAtTheCurrentFolder) {
    FixtureBook book({{"run/Pages/P.htm", "p"}});
    fs::path old = fs::current_path();
    fs::current_path(book.Root() / "run");
    auto a = bookpath::ToNative("pages\\p.HTM");
    auto b = bookpath::ToNative("..\\run\\pages\\p.htm");
    // The current folder belongs to the whole process, so it is restored before the ASSERT, which
    // could leave the test early.
    fs::current_path(old);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, book.Root() / "run/Pages/P.htm");
    EXPECT_EQ(b->lexically_normal(), (book.Root() / "run/Pages/P.htm").lexically_normal());
}

TEST(BookPath, NativeToWindowsForm) {
    FixtureBook book;
    bookpath::SetVirtualRoot(book.Root(), 'E');
    EXPECT_EQ(bookpath::VirtualDrive(), 'e');
    const fs::path r = book.Root();
    EXPECT_EQ(bookpath::ToBookPath(r / "run", true), "e:\\run\\");
    EXPECT_EQ(bookpath::ToBookPath(r, true), "e:\\");
    EXPECT_EQ(bookpath::ToBookPath(r / "run/Pages/x.htm"), "e:\\run\\Pages\\x.htm");
    EXPECT_EQ(bookpath::ToBookPath(r / "run/./Pages/../y.htm"), "e:\\run\\y.htm");
    EXPECT_EQ(bookpath::ToBookPath(r / "\xD0\x90.txt"), "e:\\\xC0.txt");  // А.txt to 1251
    fs::path outside = r.parent_path() / "elsewhere";
    // Outside the root there is no drive form, so the native spelling comes back, with "/" as the
    // separator when one is asked for.
    EXPECT_EQ(bookpath::ToBookPath(outside / "f.txt"), (outside / "f.txt").string());
    EXPECT_EQ(bookpath::ToBookPath(outside, true), outside.string() + "/");
    // A root's sibling that shares its name as a prefix is outside.
    fs::path sibling = r.string() + "x";
    EXPECT_EQ(bookpath::ToBookPath(sibling / "f"), (sibling / "f").string());
    // Round trip through both directions.
    book.Write("run/Sub/F.txt", "f");
    EXPECT_EQ(*bookpath::ToNative(bookpath::ToBookPath(r / "run/Sub/F.txt")), r / "run/Sub/F.txt");
}

}  // namespace
