/*
 * Checks how book content is found and read: whole through TComprStream, piecewise through
 * TContentBlocks, then split by the line readers and SplitByDelimiter. The StreamTest cases build
 * a small book in a temporary folder, pack it if needed, change the loose files, and only then
 * mount it or set the virtual root, so that container and disk hold known, differing content.
 * Paths are then looked up through process-wide state, which is why the order of those steps
 * matters. The remaining tests need no book and work on in-memory streams and strings.
 */
#include "store/stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixture_book.h"
#include "store/bookpath.h"
#include "store/container_writer.h"

namespace {

using namespace eb;
using eb::testsupport::FixtureBook;

class StreamTest : public ::testing::Test {
protected:
    // The open container is global, so one left mounted would answer lookups in the next test. The
    // virtual root is not reset here; tests that need one set it up themselves.
    void TearDown() override { CloseContainer(); }
};

TEST_F(StreamTest, ContainerFirstThenDisk) {
    FixtureBook book({{"run/Struct.txt", "packed"}, {"run/pages/Index.htm", "page"}});
    // Packing before the writes below leaves the container with the old bytes, so the text that
    // comes back tells which source answered.
    book.Pack();
    book.Write("run/Struct.txt", "on disk");          // changed after packing
    book.Write("run/Extra/Only On Disk.TXT", "extra");
    book.Mount();

    EXPECT_EQ(TComprStream("d:\\run\\struct.txt").Bytes(), "packed");
    EXPECT_EQ(TComprStream("RUN\\PAGES\\INDEX.HTM").Bytes(), "page");
    // Not in the container: the disk, with every component matched ignoring case.
    EXPECT_EQ(TComprStream("d:\\RUN\\extra\\only on disk.txt").Bytes(), "extra");
    // A full native path works as well as a "d:\" one.
    EXPECT_EQ(TComprStream(book.Native("run/Extra/Only On Disk.TXT").string()).Bytes(), "extra");
    TComprStream s("d:\\run\\struct.txt", fmOpenRead);
    EXPECT_EQ(s.Position(), 0u);
    // Six bytes is "packed"; the disk copy, "on disk", has seven.
    EXPECT_EQ(s.Size(), 6u);

    EXPECT_THROW(TComprStream("d:\\run\\missing.htm"), EContentError);
    EXPECT_THROW(TComprStream("d:\\run\\pages"), EContentError);   // a folder of both
    EXPECT_THROW(TComprStream("d:\\run\\extra"), EContentError);   // a folder on disk only
    EXPECT_THROW(TComprStream(""), EContentError);
}

// Read in blocks, keeping a different tail of each view: the views put together give the file
// once, the tails lead the next views, and the last view says so. A kept tail larger than a block
// (a long line) still comes whole. From disk, from the container, and for an empty file.
TEST_F(StreamTest, BlocksGiveTheFileOnceWithTheKeptTailsLeading) {
    std::string big;
    // Gives "0\r\n7919,15838,23757,31676,39595\r\n" and so on. The numbers keep changing, so a
    // piece lost, repeated or out of order shows up in the final comparison.
    for (int i = 0; big.size() < 300000; ++i) big += std::to_string(i * 7919) + (i % 5 ? "," : "\r\n");
    FixtureBook book({{"run/big.idx", big}, {"run/empty.idx", ""}});
    // Disk must come first: Pack(true) leaves the files only in the container.
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "disk");
        if (packed) {
            book.Pack(true);
            book.Mount();
        } else {
            bookpath::SetVirtualRoot(book.Root());
        }
        // With 200000 the whole view is kept until it grows past that size, so the first rounds
        // may add nothing to got.
        for (const std::size_t keepEach : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{70000}, std::size_t{200000}}) {
            SCOPED_TRACE(keepEach);
            TContentBlocks blocks("d:\\run\\big.idx");
            std::string got;
            std::string_view view = blocks.Next(0);
            // The bound turns a reader that never reaches its end into a failed AtEnd() check
            // below instead of a hang.
            for (int guard = 0; guard < 100; ++guard) {
                // Everything but the kept tail is done with.
                const std::size_t keep = blocks.AtEnd() ? 0 : std::min(keepEach, view.size());
                // Copied into a string because the view does not own its bytes, and Next() may
                // move or overwrite them.
                const std::string tail(view.substr(view.size() - keep));
                got.append(view.substr(0, view.size() - keep));
                // At the end keep is 0, so the line above has already added the whole last view,
                // including the tail carried into it.
                if (blocks.AtEnd()) break;
                view = blocks.Next(keep);
                ASSERT_GE(view.size(), keep);
                EXPECT_EQ(view.substr(0, keep), tail);
            }
            EXPECT_TRUE(blocks.AtEnd());
            EXPECT_EQ(got, big);
        }
        TContentBlocks empty("d:\\run\\empty.idx");
        // AtEnd() is asked only after a first Next(), which for an empty file gives an empty view.
        EXPECT_TRUE(empty.Next(0).empty());
        EXPECT_TRUE(empty.AtEnd());
        EXPECT_THROW(TContentBlocks("d:\\run\\missing.idx"), EContentError);
        EXPECT_THROW(TContentBlocks("d:\\run"), EContentError);
    }
}

// Disk files are read whole, to the byte; one larger than the limit (here sparse: nothing is
// written) is refused as too large before anything is read.
TEST_F(StreamTest, DiskFilesReadWholeUpToTheLimit) {
    std::string odd;
    // Since 131 and 251 share no factor, each run of 251 bytes holds every value from 0 to 250
    // once: 0, 131, 11 and so on. NUL, CR and LF must therefore pass through unchanged.
    for (int i = 0; odd.size() < 200001; ++i) odd += static_cast<char>(i * 131 % 251);
    FixtureBook book({{"run/empty.bin", ""}, {"run/one.bin", "x"}, {"run/odd.bin", odd}});
    bookpath::SetVirtualRoot(book.Root());
    EXPECT_EQ(TComprStream("d:\\run\\empty.bin").Bytes(), "");
    EXPECT_EQ(TComprStream("d:\\run\\one.bin").Bytes(), "x");
    EXPECT_EQ(TComprStream("d:\\run\\odd.bin").Bytes(), odd);
    const auto huge = book.Root() / "run" / "huge.bin";
    {
        // The temporary stream is closed at the end of this statement, so the byte is on file
        // before the resize.
        std::ofstream(huge, std::ios::binary).put('h');
    }
    // One byte past the limit is the smallest size that must be refused.
    std::filesystem::resize_file(huge, std::uintmax_t{kMaxWholeEntry} + 1);
    EXPECT_THROW(TComprStream("d:\\run\\huge.bin"), EContentTooLarge);
}

TEST_F(StreamTest, ExistsAsksTheDiskFirstAndNeverCountsFolders) {
    FixtureBook book({{"run/a.htm", "a"}, {"run/sub/b.htm", "b"}});
    book.Pack(true);  // only the container has them now
    // Written after packing, so this file is on disk only, the reverse of a.htm.
    book.Write("run/disk.htm", "d");
    book.Mount();
    struct Case {
        const char* path;
        bool exists;
    } cases[] = {
        {"d:\\run\\a.htm", true},     {"run/A.HTM", true},        {"d:\\run\\sub\\b.htm", true},
        {"d:\\run\\disk.htm", true},  {"d:\\run\\sub", false},    {"d:\\run", false},
        {"d:\\run\\", false},         {"d:\\run\\nope.htm", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ContentExists(c.path), c.exists) << c.path;
    CloseContainer();
    // Its loose copy went with Pack(true), so without the container nothing is left to find.
    EXPECT_FALSE(ContentExists("d:\\run\\a.htm"));
    EXPECT_TRUE(ContentExists("d:\\run\\disk.htm"));   // a book still runs from plain files
}

TEST_F(StreamTest, RussianDescriptionReadsBackAsWindows1251Lines) {
    const std::string text = testsupport::Win1251("title=Книга о реках\r\nhint=Назад\r\n");
    FixtureBook book({{"run/Struct.txt", text}});
    book.Pack(true);
    book.Mount();
    TComprStream s("d:\\run\\struct.txt");
    std::string line;
    ASSERT_TRUE(ReadTextLine(s, line));
    EXPECT_EQ(line, testsupport::Win1251("title=Книга о реках"));
    ASSERT_TRUE(ReadTextLine(s, line));
    // Spelled out as bytes, so the Win1251 helper is checked against something other than itself.
    EXPECT_EQ(line, "hint=\xCD\xE0\xE7\xE0\xE4");
    // Characters outside the code page are refused, not replaced.
    EXPECT_THROW(testsupport::Win1251("日本"), std::invalid_argument);
}

TEST_F(StreamTest, CorruptEntryIsMissingContentNotACrash) {
    // The book starts without files, so no loose copy of the page can stand in for the damaged
    // one.
    FixtureBook book;
    container::TContainerWriter w;
    w.AddFile("run/page.htm", std::string(5000, 'p'));
    std::string bytes = w.Build();
    bytes[bytes.size() - 10] ^= 0x5A;  // inside the page's compressed stream
    testsupport::WriteNativeFile(book.ProgramFolder() / "interface.dat", bytes);
    book.Mount();
    // The directory is intact, so the lookup succeeds and the damage shows only when the data is
    // unpacked.
    ASSERT_GE(FindContainerEntry("run\\page.htm"), 0);
    EXPECT_THROW(TComprStream("d:\\run\\page.htm"), EContentError);
}

// Calls one reader until it returns false and records that last call too, since ReadIndexLine can
// return text together with false. Each expected list therefore ends with a false pair.
std::vector<std::pair<std::string, bool>> AllLines(const std::string& text, bool index) {
    TMemoryStream s(text);
    std::vector<std::pair<std::string, bool>> out;
    std::string line;
    for (int guard = 0; guard < 100; ++guard) {
        bool ok = index ? ReadIndexLine(s, line) : ReadTextLine(s, line);
        out.emplace_back(line, ok);
        if (!ok) break;
    }
    return out;
}

using Lines = std::vector<std::pair<std::string, bool>>;

// False means nothing was left to read, so an unterminated last line still returns true. In
// "\r\n\r\n" the first CR ends one empty line, the LF is skipped and the second CR ends another,
// and the last LF alone makes a third.
TEST(LineReaders, TextLines) {
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {"one\r\ntwo", {{"one", true}, {"two", true}, {"", false}}},
        // The LF after the last CR is still unread, so one empty line follows.
        {"one\r\ntwo\r\n", {{"one", true}, {"two", true}, {"", true}, {"", false}}},
        {"one\rtwo\r", {{"one", true}, {"two", true}, {"", false}}},
        {"a\nb\nc\n", {{"abc", true}, {"", false}}},           // LF alone never ends a line
        {"a\rb", {{"a", true}, {"b", true}, {"", false}}},
        {"\r\n\r\n", {{"", true}, {"", true}, {"", true}, {"", false}}},
        {"", {{"", false}}},
        {std::string("n\0l\r", 4), {{std::string("n\0l", 3), true}, {"", false}}},
        {"\xCF\xF0\xE8\r\n", {{"\xCF\xF0\xE8", true}, {"", true}, {"", false}}},
    };
    for (const auto& c : cases) EXPECT_EQ(AllLines(c.text, false), c.lines) << c.text;
}

// Here true means a CR was found. An unterminated "two" comes back with false but with its text,
// so a caller that stops at false must still look at the line. A leftover LF gives an empty line
// and false.
TEST(LineReaders, IndexLines) {
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {"one\r\ntwo", {{"one", true}, {"two", false}}},
        {"one\r\n", {{"one", true}, {"", false}}},
        {"one\r\ntwo\r\n", {{"one", true}, {"two", true}, {"", false}}},
        {"one\rtwo\r", {{"one", true}, {"two", true}, {"", false}}},
        {"a\nb", {{"ab", false}}},
        {"", {{"", false}}},
        {"\r\r", {{"", true}, {"", true}, {"", false}}},
    };
    for (const auto& c : cases) EXPECT_EQ(AllLines(c.text, true), c.lines) << c.text;
}

TEST(LineReaders, ReadingGoesOnFromTheStreamPosition) {
    TMemoryStream s("skip\rkeep\r");
    // "skip\r" is five bytes, so reading starts at the "k" of "keep".
    s.Seek(5);
    std::string line;
    EXPECT_TRUE(ReadTextLine(s, line));
    EXPECT_EQ(line, "keep");
    EXPECT_FALSE(ReadTextLine(s, line));
    // Seeking past the end stops at the size, here 10.
    s.Seek(1000);
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(MemoryStream, ReadWriteSeekAndSize) {
    TMemoryStream s;
    s.Write("hello", 5);
    s.Seek(1);
    s.Write("EY", 2);
    // Starts at position 3 of 5 bytes: two bytes are overwritten and two appended, giving size 7.
    s.Write("!!!!", 4);  // past the end: grows
    EXPECT_EQ(s.Bytes(), "hEY!!!!");
    EXPECT_EQ(s.Position(), 7u);
    s.SetSize(3);
    // Shrinking pulls the position back from 7 to the new end.
    EXPECT_EQ(s.Position(), 3u);
    s.SetSize(5);
    EXPECT_EQ(s.Bytes(), std::string("hEY\0\0", 5));
    s.Seek(1);
    char buf[8] = {};
    // Five bytes less position 1 leaves four, so a request for eight is cut short without an
    // error.
    EXPECT_EQ(s.Read(buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 2), "EY");
    EXPECT_EQ(s.Read(buf, 1), 0u);
}

// Tokens closed by a delimiter are trimmed and dropped if blank, while the text after the last
// delimiter keeps its blanks. An empty tail is kept in "a~" but not in "a~b~c~", so the number of
// tokens can't be worked out from the number of delimiters. A longer delimiter matches only as a
// whole: "#:" does not split on "#:#". An empty delimiter leaves the text in one piece.
TEST(Tokenizer, SplitByDelimiter) {
    using V = TDynamicStringArray;
    struct Case {
        std::string delim, text;
        V tokens;
    } cases[] = {
        {"~", "a~b", {"a", "b"}},
        {"~", "a~", {"a", ""}},
        {"~", "a~~b", {"a", "b"}},
        {"~", "~~", {}},
        {"~", "", {}},
        {"~", "~", {}},
        {"~", "abc", {"abc"}},
        {"~", "  a  ~  b  ", {"a", "  b  "}},        // the last token is not trimmed
        {"~", " \t~b", {"b"}},                       // a blank first token is dropped
        {"~", "~b", {"b", }},
        {"~", "a~b~c~", {"a", "b", "c"}},
        {"#:#", "x#:#y#z:#w#:#", {"x", "y#z:#w", }},
        {"#:#", "x#:y", {"x#:y"}},
        {"~", std::string("a~b\0~c", 6), {"a", "b"}},  // text ends at NUL
        {"~", "\xE0\xE1\xE2 ~ \xF0", {"\xE0\xE1\xE2", " \xF0"}},  // Cyrillic is not a blank
        {"", "a~b", {"a~b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitByDelimiter(c.delim, c.text), c.tokens) << c.text;
}

}  // namespace
