// Value readers on Windows-1251 description lines, positions 1-based.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe/folders.h"
#include "describe/values.h"

namespace eb {
namespace {

const RFolders kFolders = FoldersFromProgramFolder("d:\\run\\");

TEST(FoldersFromProgramFolder, DriveAndBookRoot) {
    struct Case {
        std::string exe, folder, drive, root;
    };
    const std::vector<Case> cases = {
        {"D:\\Run\\", "D:\\Run\\", "d:\\", "D:\\"},
        {"d:\\books\\birds\\run\\", "d:\\books\\birds\\run\\", "d:\\", "d:\\books\\birds\\"},
        // Only the first "run\" goes, whatever its case.
        {"e:\\Run\\run\\", "e:\\Run\\run\\", "e:\\", "e:\\run\\"},
        {"d:\\prog", "d:\\prog\\", "d:\\", "d:\\prog\\"},
        {"\\\\srv\\share\\run\\", "\\\\srv\\share\\run\\", "\\\\srv\\share\\", "\\\\srv\\share\\"},
    };
    for (const Case& c : cases) {
        RFolders f = FoldersFromProgramFolder(c.exe);
        EXPECT_EQ(f.exeFolder, c.folder) << c.exe;
        EXPECT_EQ(f.exeDrive, c.drive) << c.exe;
        EXPECT_EQ(f.bookRoot, c.root) << c.exe;
    }
}

TEST(FindKey, FirstOccurrenceAnywhere) {
    EXPECT_EQ(FindKey("fn1=fn2.bmp", "fn1"), 1u);
    // The key is found inside another key's value.
    EXPECT_EQ(FindKey("fn1=fn2.bmp", "fn2"), 5u);
    EXPECT_EQ(FindKey("  wav=a.wav wav=b.wav", "wav"), 3u);
    EXPECT_EQ(FindKey("vx=1", "vy"), 0u);
    EXPECT_EQ(FindKey("", "vx"), 0u);
}

TEST(ReadIntValue, Table) {
    struct Case {
        std::string line;
        std::size_t start;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {"vx=-12", 1, -12},
        {"vx=", 1, -1},
        {"vx=12px", 1, 12},
        {"vx=007", 1, 7},
        {"vx=--3", 1, -1},   // two minus signs
        {"vx=1-2", 1, -1},   // minus after a digit
        {"vx=-", 1, -1},
        {"vx=-0", 1, 0},
        {"vx=12;vy=5", 1, 12},
        {"vx=12 vy=5", 6, 5},  // a later start skips to the next number
        {"vx=5", 10, -1},      // start past the end
        {"vx=5", 0, 5},        // a start before the first character counts as 1
        {"vx=2147483647", 1, 2147483647},
        {"vx=-2147483648", 1, -2147483648},
        {"vx=2147483648", 1, -1},  // does not fit
        {"vx=99999999999999999999", 1, -1},
        {"no digits here", 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadIntValue(c.line, c.start), c.expected) << c.line << " @" << c.start;
}

TEST(ReadStringValue, Table) {
    struct Case {
        std::string line;
        std::size_t start;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"fn1=a.bmp", 5, "a.bmp"},
        {"fn1=  a b.bmp \t", 5, "a b.bmp"},
        {"hint=first; second", 6, "first"},
        {"hint=", 6, ""},
        {"hint=;x", 6, ""},
        {"hint", 6, ""},
        {"hint=x", 100, ""},
        {std::string("go=ab\0cd", 8), 4, "ab"},  // a NUL ends the line
        // The character after the key is skipped whatever it is.
        {"fn1:a.bmp", 5, "a.bmp"},
        {"title=\xea\xed\xe8\xe3\xe0", 7, "\xea\xed\xe8\xe3\xe0"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadStringValue(c.line, c.start), c.expected) << c.line;
}

TEST(ReadColorValue, Table) {
    struct Case {
        std::string line;
        std::uint8_t r, g, b;
    };
    const std::vector<Case> cases = {
        {"color=0,128,255", 0, 128, 255},
        {"color=010,0,0", 10, 0, 0},
        // The second component is read from inside the first ("0010" prints as "10").
        {"color=0010,5,5", 10, 0, 5},
        {"color = 1 ,  2 ,   3", 1, 2, 3},  // any separators
        {"color=1;2;3", 1, 2, 3},
        {"color=300,256,7", 300 & 0xFF, 0, 7},  // low 8 bits
        {"color=-5,1,1", 5, 1, 1},              // the leading minus is skipped
        {"color=1,-1,2", 1, 255, 2},            // -1 keeps its low 8 bits
        {"color=255", 255, 255, 255},           // missing components read as -1
        {"color=12,34", 12, 34, 255},
    };
    for (const Case& c : cases) {
        TColor col = ReadColorValue(c.line, 7);
        EXPECT_EQ(int(ColorRed(col)), int(c.r)) << c.line;
        EXPECT_EQ(int(ColorGreen(col)), int(c.g)) << c.line;
        EXPECT_EQ(int(ColorBlue(col)), int(c.b)) << c.line;
    }
    EXPECT_EQ(ReadColorValue("color=0,128,255", 7), RGBColor(0, 128, 255));
    EXPECT_EQ(RGBColor(1, 2, 3), 1u + 2u * 256u + 3u * 65536u);
    // No digit before the end of the line: black.
    EXPECT_EQ(ReadColorValue("color=none", 7), 0u);
    EXPECT_EQ(ReadColorValue("color=", 7), 0u);
    EXPECT_EQ(ReadColorValue("color=-", 7), 0u);
}

TEST(FontStyleAndOnOff, Table) {
    struct StyleCase {
        std::string line;
        TFontStyles expected;
    };
    const std::vector<StyleCase> styles = {
        {"s=bold", fsBold},
        {"s=italic, underline", TFontStyles(fsItalic | fsUnderline)},
        {"s=boldstrikeout", TFontStyles(fsBold | fsStrikeOut)},
        {"s=bold;italic", fsBold},  // the value ends at ";"
        {"s=normal", 0},
        {"s=", 0},
    };
    for (const StyleCase& c : styles) EXPECT_EQ(int(ReadFontStyleValue(c.line, 3)), int(c.expected)) << c.line;

    struct OnCase {
        std::string line;
        bool expected;
    };
    const std::vector<OnCase> flags = {
        {"state=on", true}, {"state= on ", true}, {"state=on;x", true}, {"state=off", false},
        {"state=onn", false}, {"state=", false},   {"state=yes", false},
    };
    for (const OnCase& c : flags) EXPECT_EQ(ReadOnOffValue(c.line, 7), c.expected) << c.line;
}

TEST(ReadListValue, Table) {
    struct Case {
        std::vector<std::string> lines;
        std::size_t index;
        std::vector<std::string> expected;
        std::size_t indexAfter;
    };
    const std::vector<Case> cases = {
        {{"x=[a.bmp;b.bmp]"}, 0, {"d:\\run\\a.bmp", "d:\\run\\b.bmp"}, 0},
        {{"x=[no]"}, 0, {"no"}, 0},
        {{"x=[]"}, 0, {}, 0},
        {{"x=[ ]"}, 0, {""}, 0},
        {{"x= no list here", "[a]"}, 0, {}, 0},
        {{"x=[ one ; two ]"}, 0, {"one", "two"}, 0},
        // A line break ends an element like ";".
        {{"x=[a", "b]"}, 0, {"a", "b"}, 1},
        // ";" at the end of a line, more on the next: an empty element between.
        {{"x=[a;", "b]"}, 0, {"a", "", "b"}, 1},
        {{"x=[a;b", "]", "after"}, 0, {"a", "b"}, 1},
        // A missing "]" ends the list with the file.
        {{"x=[a;b", "c"}, 0, {"a", "b", "c"}, 1},
        {{"junk", "k=[1;2] tail"}, 1, {"1", "2"}, 1},
        // A caption with a dot is taken for a relative path.
        {{"caption=[chapter 1. birds;index]"}, 0, {"d:\\run\\chapter 1. birds", "index"}, 0},
        {{"go=[html20=pages\\a.htm;popup=2]"}, 0, {"html20=d:\\run\\pages\\a.htm", "popup=2"}, 0},
        {{std::string("x=[a\0b;c", 8), "d]"}, 0, {"a", "d"}, 1},  // a NUL ends the line
    };
    for (const Case& c : cases) {
        std::size_t index = c.index;
        EXPECT_EQ(ReadListValue(c.lines, index, kFolders), c.expected) << c.lines[c.index];
        EXPECT_EQ(index, c.indexAfter) << c.lines[c.index];
    }
    std::size_t past = 3;
    EXPECT_TRUE(ReadListValue({"x=[a]"}, past, kFolders).empty());
    EXPECT_EQ(past, 3u);
}

TEST(ReadVertexRegion, Points) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<std::vector<RPoint>> expected;
        std::size_t indexAfter;
    };
    using P = std::vector<RPoint>;
    const std::vector<Case> cases = {
        {{"vertexmain=[0,0;800,0;800,600;0,600]"}, P{{0, 0}, {800, 0}, {800, 600}, {0, 600}}, 0},
        {{"vertexmain=[ 10,20", "-5,+6]"}, P{{10, 20}, {-5, 6}}, 1},
        // ";" at the end of a line leaves an empty element, which is no point.
        {{"vertexmain=[10,20;", "-5,+6]"}, std::nullopt, 1},
        {{"vertexmain=[]"}, P{}, 0},
        {{"vertexmain=none"}, P{}, 0},
        // A point that does not convert makes the whole outline unusable; the list is still
        // consumed so the reading goes on after it.
        {{"vertexmain=[0,0;1 0,5;", "7,7]"}, std::nullopt, 1},
        {{"vertexmain=[0,0;5]"}, std::nullopt, 0},
        {{"vertexmain=[0,0;5,]"}, std::nullopt, 0},
        {{"vertexmain=[0,0;5,5 ]"}, P{{0, 0}, {5, 5}}, 0},  // elements are trimmed
        {{"vertexmain=[0,0;5 ,5]"}, std::nullopt, 0},
        {{"vertexmain=[0,0;99999999999,5]"}, std::nullopt, 0},
        {{"vertexmain=[0,0;1,2,3]"}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        std::size_t index = 0;
        EXPECT_EQ(ReadVertexRegion(c.lines, index, kFolders), c.expected) << c.lines[0];
        EXPECT_EQ(index, c.indexAfter) << c.lines[0];
    }
}

TEST(ReadVertexRegion, KeepsTheFirst2000Points) {
    std::string line = "vertexmain=[";
    for (int k = 0; k < 2500; ++k) line += std::to_string(k) + "," + std::to_string(-k) + (k < 2499 ? ";" : "]");
    std::size_t index = 0;
    auto points = ReadVertexRegion({line}, index, kFolders);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), kMaxVertexPoints);
    EXPECT_EQ(points->back(), (RPoint{1999, -1999}));
}

TEST(ResolvePath, Table) {
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {"<cd>video\\a.avi", "d:\\video\\a.avi"},
        {"x<cd>y<cd>", "xd:\\y<cd>"},           // the first marker only
        {"<cd>c:\\x", "d:\\c:\\x"},             // the marker wins over a drive
        {"c:\\windows\\a.txt", "c:\\windows\\a.txt"},
        {"play=c:\\a.wav", "play=c:\\a.wav"},
        {"a.bmp", "d:\\run\\a.bmp"},
        {"pages\\p.htm", "d:\\run\\pages\\p.htm"},
        {"html20=pages\\ch1.htm", "html20=d:\\run\\pages\\ch1.htm"},
        {"a=b=pages\\x.htm", "a=b=d:\\run\\pages\\x.htm"},
        {"..\\pages\\p.htm", "d:\\run\\pages\\p.htm"},
        {"\\pages\\p.htm", "d:\\run\\pages\\p.htm"},
        {"no", "no"},
        {"12", "12"},
        {"minimize", "minimize"},
        {"bgsound=off", "bgsound=off"},
        {"", ""},
        // Anything with a dot counts as relative.
        {"http://www.example.org", "d:\\run\\http://www.example.org"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.text, kFolders), c.expected) << c.text;
}

TEST(CombinePath, FoldsStepsAboveTheFloor) {
    struct Case {
        std::string base, rel, expected;
    };
    const std::vector<Case> cases = {
        {"d:\\run\\", "a\\b.htm", "d:\\run\\a\\b.htm"},
        {"d:\\run\\", "  p.htm \t", "d:\\run\\p.htm"},
        {"d:\\run\\", "..\\p.htm", "d:\\run\\p.htm"},
        {"d:\\run\\", "..\\..\\..\\p.htm", "d:\\run\\p.htm"},
        {"d:\\run\\", "sub\\..\\p.htm", "d:\\run\\p.htm"},
        {"d:\\run\\sub\\", "..\\p.htm", "d:\\run\\p.htm"},
        {"d:\\run\\a\\b\\", "..\\..\\p.htm", "d:\\run\\p.htm"},
        {"d:\\run\\a\\b\\", "..\\c\\..\\p.htm", "d:\\run\\a\\p.htm"},
        {"d:\\run\\", "\\p.htm", "d:\\run\\p.htm"},
        {"d:\\run\\sub\\", "\\p.htm", "d:\\run\\p.htm"},
        {"d:\\", "..\\p.htm", "d:\\p.htm"},
        {"d:\\", "x\\..\\p.htm", "d:\\p.htm"},
        {"d:\\", "\\p.htm", "d:\\p.htm"},
        // The floor is found before the trailing "\" is added.
        {"d:\\run", "..\\p.htm", "d:\\p.htm"},
        {"\\a\\b\\", "..\\x", "\\a\\x"},
        {"run", "p", "run\\p"},
        {"d:\\run\\", "", "d:\\run\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(CombinePath(c.base, c.rel), c.expected) << c.base << " + " << c.rel;
}

TEST(CommandArguments, ValueBetweenAndAfterEquals) {
    struct Case {
        std::string text, between, after;
    };
    const std::vector<Case> cases = {
        {"noequals", "", ""},
        {"popup=3", "3", ""},
        {"html20=pages\\p.htm", "d:\\run\\pages\\p.htm", ""},
        {"open=a.htm=main", "d:\\run\\a.htm", "main"},
        {"verb=x=pages\\y.htm", "x", "d:\\run\\pages\\y.htm"},
        {"a=b=c=d", "b=c", "d"},
        {"a==", "", ""},
        {"=", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueBetweenEquals(c.text, kFolders), c.between) << c.text;
        EXPECT_EQ(ValueAfterLastEquals(c.text, kFolders), c.after) << c.text;
    }
}

TEST(ArraySearch, FindIntAndStringIn) {
    std::size_t index = 99;
    EXPECT_TRUE(FindIntInArray({5, 7, 7}, 7, index));
    EXPECT_EQ(index, 1u);
    index = 99;
    EXPECT_FALSE(FindIntInArray({5, 7, 7}, 9, index));
    EXPECT_EQ(index, 99u);
    EXPECT_FALSE(FindIntInArray({}, 0, index));

    EXPECT_TRUE(StringInArray({"Abc", "def"}, "aBC"));
    EXPECT_TRUE(StringInArray({"Abc", "def"}, "DEF"));
    EXPECT_FALSE(StringInArray({"Abc", "def"}, "ab"));
    EXPECT_FALSE(StringInArray({}, ""));
    // Only ASCII letters are folded: Cyrillic А (0xC0) and а (0xE0) differ.
    EXPECT_FALSE(StringInArray({"\xc0"}, "\xe0"));
}

}  // namespace
}  // namespace eb
