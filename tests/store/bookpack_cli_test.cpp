/*
 * Runs the bookpack program through its command line and judges it by exit code, output, error
 * text and the files it leaves. FixtureBook supplies a book on disk to pack, and the fixture's
 * temporary folder takes the results. Containers come from the pack command itself or, when an odd
 * one is wanted, from a hand-filled RawDirectory. Exit code 1 stands for input that could not be
 * handled fully and 2 for a wrong command line.
 */
#include <gtest/gtest.h>

#include <map>

#include "fixture_book.h"
#include "run_program.h"
#include "store/container_writer.h"

namespace {

namespace fs = std::filesystem;
using eb::testsupport::FixtureBook;
using eb::testsupport::ReadNativeFile;
using eb::testsupport::TempDir;
using eb::testsupport::WriteNativeFile;

using Result = eb::testsupport::ProgramResult;

class BookpackTest : public ::testing::Test {
protected:
    Result Run(const std::vector<std::string>& args) {
        return eb::testsupport::RunProgram(BOOKPACK_EXE, args, io_.Path());
    }
    TempDir io_;
};

// Maps relative path to content, so two trees compare equal whatever order the iterator visits
// them in. Folders are left out, so an empty one goes unnoticed.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = ReadNativeFile(e.path());
    return out;
}

// The contents are chosen to differ: CRLF text, a page that compresses well, a Cyrillic name in
// UTF-8, and bytes starting with NUL, whose explicit length of 4 keeps the string from ending up
// empty.
FixtureBook SampleBook() {
    return FixtureBook({{"run/Struct.txt", "title=test\r\n"},
                        {"run/pages/index.htm", std::string(4000, 'i')},
                        {"run/\xD1\x81\xD1\x82\xD1\x80.htm", "str"},  // стр.htm
                        {"Resource/a.bin", std::string("\0\1\2\3", 4)}});
}

TEST_F(BookpackTest, HostileNamesAreShownEscapedAndSkippedEntriesCounted) {
    using namespace eb::container;
    // A name that would clear the terminal, and a chain of folders past the path limit.
    RawDirectory d;
    const int levels = 30;
    d.folders.push_back({0, 2});
    d.entries.push_back({"\x1b[2JEVIL.TXT", 0, 1, 1, kKindFile});
    d.entries.push_back({std::string(40, 'N'), 1, 0, 0, kKindFolder});
    for (int i = 1; i <= levels; ++i) {
        // The start index is taken before the two entries are pushed: for i = 1 it is 2, covering
        // entries 2 and 3, and entry 3 points on to folder 2. The file F in folder 30 would have a
        // path of 30 * 41 + 1 = 1231 characters.
        d.folders.push_back({static_cast<std::int32_t>(d.entries.size()), 2});
        d.entries.push_back({"F", 0, 1, 1, kKindFile});
        d.entries.push_back({std::string(40, 'N'), static_cast<std::uint32_t>(i + 1), 0, 0, kKindFolder});
    }
    // The last link points to folder 31, which must exist; an empty range ends the chain there.
    d.folders.push_back({static_cast<std::int32_t>(d.entries.size()), 0});
    const fs::path dat = io_.Path() / "hostile.dat";
    WriteNativeFile(dat, AssembleContainer(EncodeDirectory(d), "x", false));

    Result l = Run({"list", dat.string()});
    // Listing still succeeds with entries left out, whereas verify and unpack below report them
    // and exit with 1.
    EXPECT_EQ(l.code, 0) << l.err;
    EXPECT_EQ(l.out.find('\x1b'), std::string::npos);
    EXPECT_NE(l.out.find("\\x1b[2JEVIL.TXT"), std::string::npos) << l.out;

    Result v = Run({"verify", dat.string()});
    EXPECT_EQ(v.code, 1) << v.out;
    EXPECT_EQ(v.out.find("all read back"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("entries not read"), std::string::npos) << v.out;
    EXPECT_EQ(v.out.find('\x1b'), std::string::npos);

    Result u = Run({"unpack", dat.string(), (io_.Path() / "unpacked").string()});
    EXPECT_EQ(u.code, 1);
    EXPECT_NE(u.err.find("entries not unpacked"), std::string::npos) << u.err;
}

TEST_F(BookpackTest, PackListCatUnpackRoundTrip) {
    FixtureBook book = SampleBook();
    fs::path dat = book.Root() / "book.dat";
    // The program folder stands for the book root.
    Result p = Run({"pack", book.ProgramFolder().string(), dat.string()});
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_NE(p.out.find("packed 4 files"), std::string::npos) << p.out;

    Result l = Run({"list", dat.string()});
    EXPECT_EQ(l.code, 0);
    // Packed in name order, listed depth first.
    EXPECT_EQ(l.out, "RESOURCE\\A.BIN\nRUN\\STRUCT.TXT\nRUN\\PAGES\\INDEX.HTM\nRUN\\\xD0\xA1\xD0\xA2\xD0\xA0.HTM\n");

    for (const char* path : {"run\\struct.txt", "d:\\RUN\\Struct.txt", "run/Struct.txt", "\\run\\struct.txt"}) {
        Result c = Run({"cat", dat.string(), path});
        EXPECT_EQ(c.code, 0) << path;
        EXPECT_EQ(c.out, "title=test\r\n") << path;
    }
    Result cyr = Run({"cat", dat.string(), "run/\xD1\x81\xD1\x82\xD1\x80.htm"});
    EXPECT_EQ(cyr.out, "str");

    // A folder of its own, because Tree takes in everything below the root.
    TempDir back;
    Result u = Run({"unpack", dat.string(), back.Path().string()});
    ASSERT_EQ(u.code, 0) << u.err;
    // Unpacked names keep the container's upper case, not the spelling of the source files.
    std::map<std::string, std::string> want = {
        {"RUN/STRUCT.TXT", "title=test\r\n"},
        {"RUN/PAGES/INDEX.HTM", std::string(4000, 'i')},
        {"RUN/\xD0\xA1\xD0\xA2\xD0\xA0.HTM", "str"},
        {"RESOURCE/A.BIN", std::string("\0\1\2\3", 4)},
    };
    EXPECT_EQ(Tree(back.Path()), want);

    Result v = Run({"verify", book.Root().string()});  // a book folder finds its container... none here
    EXPECT_EQ(v.code, 1);
    EXPECT_NE(v.err.find("no interface.dat"), std::string::npos) << v.err;
}

TEST_F(BookpackTest, VerifyNamesCorruptEntries) {
    FixtureBook book = SampleBook();
    fs::path dat = book.ProgramFolder() / "interface.dat";
    // The output lies inside the folder being packed, yet the count of 4 files checked below shows
    // that it does not take itself in.
    ASSERT_EQ(Run({"pack", book.Root().string(), dat.string()}).code, 0);
    Result ok = Run({"verify", book.Root().string()});  // found through the book root
    EXPECT_EQ(ok.code, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find("4 files"), std::string::npos) << ok.out;

    // Damage the compressed page: the data area holds it first.
    std::string bytes = ReadNativeFile(dat);
    // Compressing the same 4000 bytes again gives the byte pattern to look for, which works as
    // long as the packer compresses with the same settings.
    std::size_t at = bytes.find(eb::container::Deflate(std::string(4000, 'i')));
    ASSERT_NE(at, std::string::npos);
    // One flipped bit leaves the length as it was, so the directory and the offsets of the other
    // entries stay valid and just this page is damaged.
    bytes[at + 5] ^= 0x40;
    WriteNativeFile(dat, bytes);
    Result bad = Run({"verify", dat.string()});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.out.find("corrupt entry: RUN\\PAGES\\INDEX.HTM"), std::string::npos) << bad.out;
    EXPECT_EQ(bad.out.find("corrupt entry: RUN\\STRUCT.TXT"), std::string::npos) << bad.out;
    Result cat = Run({"cat", dat.string(), "run/pages/index.htm"});
    EXPECT_EQ(cat.code, 1);
    EXPECT_NE(cat.err.find("corrupt entry"), std::string::npos);
    Result un = Run({"unpack", dat.string(), (io_.Path() / "u").string()});
    EXPECT_EQ(un.code, 1);
    EXPECT_NE(un.err.find("corrupt entry: RUN\\PAGES\\INDEX.HTM"), std::string::npos) << un.err;
    EXPECT_EQ(ReadNativeFile(io_.Path() / "u/RUN/STRUCT.TXT"), "title=test\r\n");  // the rest still comes out
}

TEST_F(BookpackTest, BadInputGivesAMessageAndAnExitCode) {
    FixtureBook book = SampleBook();
    WriteNativeFile(book.Root() / "junk.dat", "this is not a container at all");
    // The Chinese character has no code in Windows-1251, the code page of stored names.
    FixtureBook badName({{"run/Struct.txt", "t"}, {"run/\xE4\xB8\xAD.htm", "cjk"}});
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string errPart;
    } cases[] = {
        {{}, 2, "usage"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"pack", book.Root().string()}, 2, "usage: bookpack pack"},
        {{"pack", "/no/such/folder", (io_.Path() / "x.dat").string()}, 1, "not a folder"},
        {{"pack", badName.Root().string(), (io_.Path() / "x.dat").string()}, 1, "no Windows-1251 form"},
        {{"list"}, 2, "usage: bookpack list"},
        {{"list", "/no/such/file.dat"}, 1, "no such file"},
        {{"list", (book.Root() / "junk.dat").string()}, 1, "corrupt container"},
        {{"verify", (book.Root() / "junk.dat").string()}, 1, "corrupt container"},
        {{"cat", (book.Root() / "junk.dat").string(), "x"}, 1, "corrupt container"},
        {{"unpack", "/no/such/file.dat", io_.Path().string()}, 1, "no such file"},
    };
    for (const auto& c : cases) {
        Result r = Run(c.args);
        // The first row has no arguments, so args[0] would be out of range there.
        std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.code, c.code) << shown << ": " << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << shown << ": " << r.err;
    }
    // Two rows above name x.dat as their output; a failed pack must not leave a file there.
    EXPECT_FALSE(fs::exists(io_.Path() / "x.dat"));

    ASSERT_EQ(Run({"pack", book.Root().string(), (io_.Path() / "ok.dat").string()}).code, 0);
    Result missing = Run({"cat", (io_.Path() / "ok.dat").string(), "run/nothing.htm"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("not in the container: run/nothing.htm"), std::string::npos) << missing.err;
    Result folder = Run({"cat", (io_.Path() / "ok.dat").string(), "run/pages"});
    EXPECT_EQ(folder.code, 1);
}

}  // namespace
