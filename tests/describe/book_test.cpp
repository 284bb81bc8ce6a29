// Reading a book from disk and from its container, listing its files, and the JSON for authors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe/book.h"
#include "describe/catalogue.h"
#include "describe/values.h"
#include "fixture_book.h"
#include "store/bookpath.h"
#include "store/container.h"

namespace eb {
namespace {

using testsupport::FixtureBook;

class ListFilesTest : public ::testing::Test {
protected:
    // book is a member and is therefore complete before SetUp runs. From here on a path such as
    // d:\run\fonts is looked up as run/fonts under Root().
    void SetUp() override { bookpath::SetVirtualRoot(book.Root()); }
    FixtureBook book{
        {"run/fonts/A.TTF", "a"},
        {"run/fonts/b.ttf", "b"},
        {"run/fonts/ab.ttf", "ab"},
        {"run/fonts/c.otf", "c"},
        {"run/fonts/README", "r"},
        {"run/fonts/\xd0\xa8\xd1\x80\xd0\xb8\xd1\x84\xd1\x82.ttf", "cyr"},  // "Шрифт.ttf" in UTF-8 on disk
        {"run/fonts/sub/d.ttf", "d"},
        {"run/fonts/sub/deeper/e.TTF", "e"},
        {"run/fonts/Sub2/f.txt", "f"},
    };
};

TEST_F(ListFilesTest, BreadthFirstOncePerMaskWithFolders) {
    TDynamicStringArray masks = {"*.TTF", "*.otf"};
    // The folder comes in with other letter case than on disk and without a closing backslash. The
    // result keeps the caller's spelling, adds the backslash, and takes the names below it, such
    // as A.TTF and Sub2, from the disk.
    const TDynamicStringArray got = ListFiles("d:\\RUN\\Fonts", masks, true, true);
    const std::string f = "d:\\RUN\\Fonts\\";
    // The folder itself comes first, then its *.ttf matches, then its *.otf matches, then the next
    // folder. Sub2 stands before sub\deeper because one level is finished before the next begins.
    // "sub" before "Sub2" shows that sorting ignores case: by byte value "S" would come first.
    const TDynamicStringArray expected = {
        f,
        f + "A.TTF",
        f + "ab.ttf",
        f + "b.ttf",
        f + "\xd8\xf0\xe8\xf4\xf2.ttf",  // the name comes back in Windows-1251
        f + "c.otf",
        f + "sub\\",
        f + "sub\\d.ttf",
        f + "Sub2\\",
        f + "sub\\deeper\\",
        f + "sub\\deeper\\e.TTF",
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(masks, (TDynamicStringArray{"*.ttf", "*.otf"}));  // lower-cased for the caller
}

TEST_F(ListFilesTest, MasksAndFlags) {
    struct Case {
        std::string folder;
        TDynamicStringArray masks;
        bool recurse, folders;
        TDynamicStringArray expected;
    };
    const std::string f = "d:\\run\\fonts\\";
    // A file that fits two masks is listed twice: A.TTF and ab.ttf match both *.ttf and a*. "?"
    // stands for exactly one character, so ab.ttf drops out, while *.* also takes README, which
    // has no dot. With folders wanted, a missing folder still yields its own name, but an empty
    // folder string yields nothing.
    const std::vector<Case> cases = {
        {"d:\\run\\fonts\\", {"*.ttf", "a*"}, false, false,
         {f + "A.TTF", f + "ab.ttf", f + "b.ttf", f + "\xd8\xf0\xe8\xf4\xf2.ttf", f + "A.TTF", f + "ab.ttf"}},
        {"d:\\run\\fonts\\", {"?.ttf"}, false, false, {f + "A.TTF", f + "b.ttf"}},
        {"d:\\run\\fonts\\", {"*.*"}, false, false,
         {f + "A.TTF", f + "ab.ttf", f + "b.ttf", f + "c.otf", f + "README", f + "\xd8\xf0\xe8\xf4\xf2.ttf"}},
        {"d:\\run\\fonts\\", {"\xd8*"}, false, false, {f + "\xd8\xf0\xe8\xf4\xf2.ttf"}},  // Cyrillic without case
        {"d:\\run\\fonts\\sub2", {"*.ttf"}, true, false, {}},
        {"d:\\run\\fonts\\missing\\", {"*.*"}, true, true, {"d:\\run\\fonts\\missing\\"}},
        {"", {"*.*"}, true, true, {}},
    };
    for (const Case& c : cases) {
        // ListFiles rewrites the masks it is given, so it gets a copy and the table row stays as
        // written.
        TDynamicStringArray masks = c.masks;
        EXPECT_EQ(ListFiles(c.folder, masks, c.recurse, c.folders), c.expected) << c.folder << " " << c.masks[0];
    }
}

TEST_F(ListFilesTest, NativeFolderKeepsNativeSeparators) {
    TDynamicStringArray masks = {"*.otf", "*.txt"};
    const std::string native = (book.Root() / "run" / "fonts").string();
    EXPECT_EQ(ListFiles(native, masks, true, false),
              (TDynamicStringArray{native + "/c.otf", native + "/Sub2/f.txt"}));
}

const std::string kStruct =
    "Title=Birds of the north\r\n"
    "VertexMain=[0,0;10,0;10,10]\r\n"
    "_Screen1 Fon.bmp\r\n"
    "Button 1\r\n"
    "  vx=1 vy=2\r\n"
    "  fn1=Btn\\Up.bmp\r\n"
    "  fn2=Btn\\Mv.bmp\r\n"
    "  fn3=Btn\\Dn.bmp\r\n"
    "  go=html20=Pages\\P.htm\r\n"
    "  hint=\xcf\xf2\xe8\xf6\xfb\r\n"  // "Птицы": Cyrillic keeps its case
    "  wav=no\r\n";

TEST(ReadBookCatalogue, FromDiskAndFromTheContainer) {
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "plain");
        FixtureBook book{{"run/Struct.txt", kStruct}};
        if (packed) book.Pack(true);
        // The book's root and its program folder must both lead to the same folders and catalogue,
        // so the checks run four times in all.
        for (const auto& folder : {book.Root(), book.ProgramFolder()}) {
            RFolders folders;
            const RCatalogue c = ReadBookCatalogue(folder, &folders);
            EXPECT_EQ(folders.exeFolder, "d:\\run\\");
            EXPECT_EQ(folders.bookRoot, "d:\\");
            EXPECT_EQ(c.header.title, "Birds of the north");
            ASSERT_EQ(c.screens.size(), 1u);
            EXPECT_EQ(c.screens[0].background, "fon.bmp");
            // The _Screen1 line stands above Button 1, and reading it adds the two copies, so the
            // book's own button lands at index 2.
            ASSERT_EQ(c.screens[0].buttons.size(), 3u);  // minimize and close copies come first
            EXPECT_EQ(c.screens[0].buttons[2].fn1, "btn\\up.bmp");
            EXPECT_EQ(c.screens[0].buttons[2].go, "html20=pages\\p.htm");
            EXPECT_EQ(c.screens[0].buttons[2].hint, "\xcf\xf2\xe8\xf6\xfb");
        }
        // The open container is state outside book, so it is closed before book goes away and
        // before the next pass reads its own files.
        CloseContainer();
    }
}

TEST(ReadBookCatalogue, NotABook) {
    FixtureBook book;  // run/ without Struct.txt
    EXPECT_THROW(ReadBookCatalogue(book.ProgramFolder()), EContentError);  // empty run/: not a program folder
    EXPECT_THROW(ReadBookCatalogue(book.Root()), EContentError);           // run/ holds no Struct.txt
    EXPECT_THROW(ReadBookCatalogue(book.Root() / "nowhere"), EContentError);
    EXPECT_FALSE(FindBookFolders(book.Root() / "nowhere"));
}

TEST(ReadDescriptionLines, CrEndsLinesAsciiLowered) {
    FixtureBook book{{"run/Dialog.txt", "Title=A\r\nB=\xc0\xe0\r\n\r\nLast"}};
    book.Mount(book.Pack());
    // The line feed after a CR is dropped, an empty line keeps its place, and the last line counts
    // although no CR ends it. Byte C0 is a Cyrillic capital in Windows-1251 and stays, since
    // lowering covers A to Z.
    EXPECT_EQ(ReadDescriptionLines("d:\\run\\dialog.txt"),
              (std::vector<std::string>{"title=a", "b=\xc0\xe0", "", "last"}));
    EXPECT_THROW(ReadDescriptionLines("d:\\run\\missing.txt"), EContentError);
    CloseContainer();
}

TEST(CatalogueToJson, NamesValuesAndEscapes) {
    RCatalogue c;
    c.header.title = "\xca\xed\xe8\xe3\xe0 \"1\"\\";
    c.header.vertexmain = std::vector<RPoint>{{1, 2}, {3, -4}};
    c.screens.resize(2);
    RSwthGrp g;
    g.textfontstyleup = fsBold | fsStrikeOut;
    g.textfontcolorup = RGBColor(1, 2, 3);
    g.hint = "tab\there";
    c.screens[1].switchGroups.push_back(g);
    // Screen indexes in the records count from 0 while the JSON counts from 1, so index 1 puts the
    // splitter under "screen": 2.
    c.splitters.push_back({RGBColor(9, 8, 7), 1});
    c.texts.push_back({});  // screen index 0: listed under screen 1
    const std::string json = CatalogueToJson(c);
    // The fragments include line breaks and indentation, so a change of layout fails here too. The
    // title goes in as Windows-1251 and comes out as UTF-8.
    const std::vector<std::string> wanted = {
        "\"title\": \"\xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0 \\\"1\\\"\\\\\"",
        "\"vertexmain\": [[1, 2], [3, -4]]",
        "\"minimize\": {\n      \"vx\": 0,",
        "\"screen\": 2,",
        "\"textfontstyleup\": [\"bold\", \"strikeout\"]",
        "\"textfontcolorup\": [1, 2, 3]",
        "\"hint\": \"tab\\u0009here\"",
        "\"_splitter\": [\n        {\n          \"color\": [9, 8, 7],\n          \"screenindex\": 1\n        }\n      ]",
        "\"_text\": [\n        {\n          \"vx\": 0,",
        "\"pointerover\": false",
    };
    for (const std::string& w : wanted) EXPECT_NE(json.find(w), std::string::npos) << w << "\n" << json;
    // Screen 2's text list is empty; the splitter is not listed under screen 1.
    const std::size_t screen2 = json.find("\"screen\": 2,");
    EXPECT_NE(json.find("\"_text\": []", screen2), std::string::npos);
    // The loop above has shown that the text occurs, so equal first and last positions mean
    // exactly one occurrence; the next check places it under screen 2.
    EXPECT_EQ(json.find("\"color\": [9, 8, 7]"), json.rfind("\"color\": [9, 8, 7]"));
    EXPECT_GT(json.find("\"color\": [9, 8, 7]"), screen2);
    EXPECT_EQ(json.find("\"vertexmain\": null"), std::string::npos);
    // An outline that is not set is written as null, which keeps it apart from one with points.
    c.header.vertexmain.reset();
    EXPECT_NE(CatalogueToJson(c).find("\"vertexmain\": null"), std::string::npos);
}

}  // namespace
}  // namespace eb
