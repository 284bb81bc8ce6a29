// bookpack check, run as a program on fixture books: a broken book with one planted fault of
// each kind, and a clean book, both from plain files and from the container alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_book.h"
#include "run_program.h"
#include "store/text1251.h"

namespace {

namespace fs = std::filesystem;
using eb::testsupport::FixtureBook;
using eb::testsupport::FixtureFiles;
using eb::testsupport::ReadNativeFile;
using eb::testsupport::TempDir;
using eb::testsupport::Win1251;

using Result = eb::testsupport::ProgramResult;

// The folder is made on the first call and kept in a static, so one folder serves the runs of the
// whole test process. It is separate from the fixture book's own folder, and check therefore never
// meets it as book content.
Result RunBookpack(const std::vector<std::string>& args) {
    static TempDir io;
    return eb::testsupport::RunProgram(BOOKPACK_EXE, args, io.Path());
}

// Splits on LF alone. A last line without a line end still counts, and empty text gives no lines
// at all. A blank line in the middle comes back as an empty string, which ExpectFindings then
// treats as a line that nobody expected.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Description lines joined with CR LF, as authors' editors write them.
std::string Crlf(const std::vector<std::string>& lines) {
    // The last line gets its CR LF too, and an empty list gives an empty file. Element i of the
    // list, counted from 0, becomes line i + 1 of the description, which is how the numbers noted
    // beside the fixture lines are meant.
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Starts with the bitmap signature but holds no decodable picture. The clean book passes with it,
// so check asks whether a picture is there and not whether it can be drawn.
const std::string kPicture = "BM picture bytes";

// Files every fixture book holds; each test adds its own Struct.txt and pages.
FixtureFiles CommonFiles() {
    // The page a.htm links back to index.htm, which is not in this list. A test that builds on
    // these files must add run/pages/index.htm itself, even an empty one, or that link becomes a
    // finding it did not plan. The list is returned by value, so a test can append to its copy
    // without touching another test's book.
    return {
        {"run/btn/up.bmp", kPicture},
        {"run/btn/dn.bmp", kPicture},
        {"run/skin/s1.bmp", kPicture},
        {"run/skin/s2.bmp", kPicture},
        {"run/skin/book.ico", kPicture},
        {"run/pop/bg.bmp", kPicture},
        {"run/pop/i.bmp", kPicture},
        {"run/music/a.wav", "RIFF"},
        {"run/theme", "RIFF"},
        {"run/sounds/click.wav", "RIFF"},
        {"run/clips/intro.avi", "RIFF"},
        {"run/slides/one.bmp", kPicture},
        {"run/pages/a.htm", "<html><body><a href=\"index.htm#top\">back</a></body></html>"},
        // A page named in Cyrillic; links name it in another case.
        {"run/pages/\xD1\x84.htm", "<html><body>f</body></html>"},  // ф.htm
    };
}

// One fault of every kind, each on a line of its own; the table below names them.
FixtureBook BrokenBook() {
    // The number noted beside a line is its line number in Struct.txt and is what kBrokenFindings
    // expects. Inserting or removing a line shifts those after it, so the notes, the table's line
    // numbers and the "of line N" parts of its messages have to change together. A new fault also
    // needs its own entry in the table, because ExpectFindings rejects findings that are not
    // listed.
    FixtureFiles files = CommonFiles();
    files.push_back({"run/Struct.txt",
                     Crlf({
                         "title=broken",                                  // 1
                         "icon=skin\\none.ico",                           // 2  icon that never loads
                         "rolic=clips\\gone.avi",                         // 3  start clip missing
                         "bgsounddef=[music\\a.wav; music\\gone.wav]",    // 4  one song missing
                         "_screen1 skin\\s1.bmp",                         // 5
                         "button 1",                                      // 6
                         "vx=10 vy=10",                                   // 7
                         "fn1=btn\\up.bmp",                               // 8
                         "fn2=btn\\missing-mv.bmp",                       // 9  picture missing
                         "fn3=btn\\dn.bmp",                               // 10
                         "go=html20=pages\\nothere.htm",                  // 11 page missing
                         "hint=a",                                        // 12
                         "wav=sounds\\nope.wav",                          // 13 sound missing
                         "button 1",                                      // 14
                         "vx=1 vy=1; fn1=btn\\up.bmp; fn2=btn\\up.bmp",   // 15
                         "fn3=btn\\up.bmp",                               // 16
                         "go=frobnicate",                                 // 17 no word, no number
                         "hint=b; wav=no",                                // 18
                         "button 1",                                      // 19
                         "vx=1 vy=1; fn1=btn\\up.bmp; fn2=btn\\up.bmp",   // 20
                         "fn3=btn\\up.bmp",                               // 21
                         "go=7",                                          // 22 screen beyond the last
                         "hint=c; wav=no",                                // 23
                         "switchone 1",                                   // 24
                         "vx=1 vy=1; fn1=btn\\up.bmp; fn2=btn\\up.bmp",   // 25
                         "fn3=btn\\up.bmp; fn4=btn\\up.bmp",              // 26
                         "state=off; store=off",                          // 27
                         "goup=screen5=pages\\a.htm",                     // 28 screen form beyond the last
                         "godown=nextsong",                               // 29 playlist word
                         "hint=d; wav=no",                                // 30
                         "_html 2",                                       // 31
                         "vx=0 vy=0 vw=10 vh=10",                         // 32
                         "fn=pages\\index.htm; number=20",                // 33
                         "_screen2 skin\\s2.bmp",                         // 34
                         "_popup 2",                                      // 35
                         "xfon=0 yfon=0; fnfon=pop\\bg.bmp",              // 36
                         "xbtn=1 ybtn=1",                                 // 37
                         "fnbtnup=[pop\\i.bmp]",                          // 38
                         "fnbtnmove=[pop\\i.bmp]",                        // 39
                         "fnbtndown=[pop\\gone.bmp]",                     // 40 item picture missing
                         "fontup=arial; sizeup=8; styleup=bold; colorup=0,0,0",  // 41
                         "fontmv=arial; sizemv=8; stylemv=bold; colormv=0,0,0",  // 42
                         "caption=[one; two]",                            // 43
                         "go=[contextmenu9; html=pages\\lost.htm]",       // 44 no popup 9; page missing
                         "parent=no; type=3",                             // 45
                         "vertex=[0,0]",                                  // 46
                         "_tree 2",                                       // 47
                         "vw=100; vh=100; colorselect=0,0,0; colorselecttext=0,0,0",  // 48
                         "fn=contents.txt",                               // 49
                         "_image 2",                                      // 50
                         "vx=0 vy=0 vw=1 vh=1",                           // 51
                         "dir=slides\\none",                              // 52 picture folder missing
                         "_splitter",                                     // 53 no screen number
                         "color=1,2,3",                                   // 54
                         "button 3",                                      // 55 screen 3 has no _screen line
                         "vx=1 vy=1",                                     // 56
                         "fn1=btn\\up.bmp",                               // 57 block lacks fn2
                         "helpwin vw=100 vh=200",                         // 58 header item lacks fn
                     })});
    files.push_back({"run/contents.txt", "pages\\index.htm;Index\r\n\tpages\\gone.htm;Gone\r\n\r\n;No page\r\n"});
    files.push_back({"run/pages/index.htm",
                     "<html><head><title>i</title></head><body>\n"                                        // 1
                     "<a href=\"a.htm\">ok</a> <a href=\"" + Win1251("Ф") + ".htm\">ef</a>\n"              // 2
                     "<a href=\"missing.htm#x\">bad</a>\n"                                                 // 3
                     "<a href=\"#top\">t</a> <a href=\"http://example.org/x.htm\">w</a> <a "
                     "href=\"mailto:a@b\">m</a> <a href=\"copylist:serial\">c</a>\n"                       // 4
                     "<img src=\"../pics/none.gif\">\n"                                                   // 5
                     "<a href=\"big.jpg\" target=\"_blank\">big</a>\n"                                     // 6
                     "<a href=\"printhtml:gone.htm\">p</a>\n"                                              // 7
                     "<a href=\"copy:nofile.txt\">c</a>\n"                                                 // 8
                     "<!-- <a href=\"commented.htm\"> --><script>var s='<a href=\"script.htm\">';</script>\n"  // 9
                     "<a href=\"a%2Ehtm\">encoded</a></body></html>\n"});                                  // 10
    return FixtureBook(files);
}

// One finding that check must print. The file and line form the start of the output line, and the
// text may stand anywhere in it, so an entry quotes just the part of the message that identifies
// the fault.
struct Expected {
    const char* file;  // lower case: the container shows names upper-cased
    // Counted from 1, as check prints it.
    std::size_t line;
    const char* text;  // a part of the message
};

const Expected kBrokenFindings[] = {
    {"run/struct.txt", 2, "icon \"skin\\none.ico\""},
    {"run/struct.txt", 3, "start clip \"clips\\gone.avi\""},
    {"run/struct.txt", 4, "song \"d:\\run\\music\\gone.wav\""},
    {"run/struct.txt", 9, "picture \"btn\\missing-mv.bmp\" (button of line 6)"},
    {"run/struct.txt", 11, "page \"d:\\run\\pages\\nothere.htm\""},
    {"run/struct.txt", 13, "sound \"sounds\\nope.wav\""},
    {"run/struct.txt", 17, "command \"frobnicate\" (button of line 14) matches no command word"},
    {"run/struct.txt", 22, "command \"7\" (button of line 19) names screen 7, but the screens are 1 to 3"},
    {"run/struct.txt", 28, "names screen 5, but the screens are 1 to 3"},
    {"run/struct.txt", 29, "command \"nextsong\" (switchone of line 24) is a playlist word without an action"},
    {"run/struct.txt", 40, "picture \"d:\\run\\pop\\gone.bmp\" (_popup of line 35)"},
    {"run/struct.txt", 44, "command \"contextmenu9\" (_popup of line 35) shows popup 9"},
    {"run/struct.txt", 44, "page \"d:\\run\\pages\\lost.htm\" (_popup of line 35)"},
    {"run/struct.txt", 52, "picture folder \"d:\\run\\slides\\none\\\""},
    {"run/struct.txt", 53, "\"_splitter\" line names no screen number"},
    {"run/struct.txt", 55, "\"button\" lacks the key \"fn2\": its block runs to the end of the file"},
    {"run/struct.txt", 55, "screen 3 has no \"_screen\" line"},
    {"run/struct.txt", 58, "\"helpwin\" lacks the key \"fn\""},
    {"run/contents.txt", 2, "page \"pages\\gone.htm\""},
    {"run/pages/index.htm", 3, "link \"missing.htm#x\" (a href) leads to \"d:\\run\\pages\\missing.htm\""},
    {"run/pages/index.htm", 5, "link \"../pics/none.gif\" (img src) leads to \"d:\\run\\pics\\none.gif\""},
    {"run/pages/index.htm", 6, "link \"big.jpg\" (a href, target _blank)"},
    {"run/pages/index.htm", 7, "link \"printhtml:gone.htm\""},
    {"run/pages/index.htm", 8, "link \"copy:nofile.txt\""},
};

// Every expected finding is reported exactly once, and nothing else is.
void ExpectFindings(const Result& r, const Expected* begin, const Expected* end) {
    // Exit code 1 stands for a finished check with findings, as against 0 for a clean book and 2
    // for bad arguments. A failed ASSERT leaves this function alone and not the calling test, so a
    // test that calls it twice still makes its second run. ASSERT also requires the function to
    // return void.
    ASSERT_EQ(r.code, 1) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    std::vector<bool> used(lines.size(), false);
    for (const Expected* e = begin; e != end; ++e) {
        const std::string head = std::string(e->file) + ":" + std::to_string(e->line) + ": ";
        int hits = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Names read from the container come upper-cased; compare without case.
            const std::string lower = eb::AsciiLower(lines[i]);
            // rfind with position 0 tests whether the line starts with head, without searching
            // further along. The expected text is lower-cased here as well, so the tables may keep
            // the message's own spelling, such as "CR" or a mixed-case name.
            if (lower.rfind(head, 0) == 0 && lower.find(eb::AsciiLower(e->text)) != std::string::npos && !used[i]) {
                used[i] = true;
                ++hits;
                // Stopping at the first free match leaves hits at 0 or 1. A finding printed twice
                // therefore shows up below as an unexpected line, not as a second hit here. The
                // order of the output need not follow the order of the table.
                break;
            }
        }
        EXPECT_EQ(hits, 1) << "not reported: " << head << e->text << "\nout:\n" << r.out << "\nerr:\n" << r.err;
    }
    // What is still unmarked was printed without being expected: a false alarm, a repeated finding
    // or even a blank line. This half of the comparison is what proves that the near misses
    // planted in the fixtures stay silent.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(used[i]) << "unexpected: " << lines[i];
}

// Reads the book from its plain files, before anything is packed. The test below expects the same
// table from the packed book.
TEST(BookpackCheck, BrokenBookReportsEveryPlantedFault) {
    FixtureBook book = BrokenBook();
    ExpectFindings(RunBookpack({"check", book.Root().string()}), std::begin(kBrokenFindings),
                   std::end(kBrokenFindings));
}

TEST(BookpackCheck, BrokenBookFromTheContainerAloneReportsTheSame) {
    FixtureBook book = BrokenBook();
    book.Pack(/*removePlainFiles=*/true);
    // Makes sure the plain description is really gone. Were it still on disk, the run below could
    // pass by reading it and would prove nothing about the container.
    ASSERT_FALSE(fs::exists(book.Native("run/Struct.txt")));
    // The program folder stands for the book as well.
    ExpectFindings(RunBookpack({"check", book.ProgramFolder().string()}), std::begin(kBrokenFindings),
                   std::end(kBrokenFindings));
}

// The counterpart of BrokenBook: values that look doubtful but must pass. Among them are wav=no,
// an empty wav= and an empty godown=, a bare screen number in goup=1, and a picture folder that
// exists through slides/one.bmp. Keys stand several to a line, parted by semicolons or spaces, or
// one to a line. No finding is expected, so line numbers play no part and lines can be added
// freely as long as they are faultless.
FixtureBook CleanBook() {
    FixtureFiles files = CommonFiles();
    files.push_back({"run/Struct.txt",
                     Crlf({
                         "title=clean",
                         "icon=skin\\missing.ico",  // a later icon loads: the window keeps that one
                         "icon=skin\\book.ico",
                         "rolic=no",
                         "bgsounddef=[music\\a.wav; theme]",  // a bare name is taken in the program folder
                         "minimize vx=1 vy=1; fn1=btn\\up.bmp; fn2=btn\\up.bmp",
                         "fn3=btn\\dn.bmp; hint=min; wav=sounds\\click.wav",
                         "_screen1 skin\\s1.bmp",
                         "button 1",
                         "vx=10 vy=10; fn1=btn\\up.bmp; fn2=btn\\up.bmp; fn3=btn\\dn.bmp",
                         "go=html20=pages\\a.htm",
                         "hint=a; wav=sounds\\click.wav",
                         "button 1",
                         "vx=1 vy=1; fn1=btn\\up.bmp; fn2=btn\\up.bmp; fn3=btn\\dn.bmp",
                         "go=contextmenu3",
                         "hint=b; wav=no",
                         "button 1",
                         "vx=1 vy=1; fn1=btn\\up.bmp; fn2=btn\\up.bmp; fn3=btn\\dn.bmp",
                         "go=clip=clips\\intro.avi=pages\\a.htm",
                         "hint=c; wav=",
                         "switchgrp 1",
                         "vx=1 vy=1; fn1=btn\\up.bmp; fn2=btn\\up.bmp; fn3=btn\\up.bmp; fn4=btn\\up.bmp",
                         "state=on; store=off; group=1",
                         "go=screen2=pages\\a.htm",
                         "hint=d; wav=no",
                         "switchone 2",
                         "vx=1 vy=1; fn1=btn\\up.bmp; fn2=btn\\up.bmp; fn3=btn\\up.bmp; fn4=btn\\up.bmp",
                         "state=off; store=off",
                         "goup=1",
                         "godown=",
                         "hint=e; wav=no",
                         "_popup 1",
                         "xfon=0 yfon=0; fnfon=pop\\bg.bmp",
                         "xbtn=1 ybtn=1",
                         "fnbtnup=[pop\\i.bmp]",
                         "fnbtnmove=[pop\\i.bmp]",
                         "fnbtndown=[pop\\i.bmp]",
                         "fontup=arial; sizeup=8; styleup=bold; colorup=0,0,0",
                         "fontmv=arial; sizemv=8; stylemv=bold; colormv=0,0,0",
                         "caption=[one; two; three]",
                         "go=[html=pages\\a.htm; selectallhtml; exit]",
                         "parent=no; type=3",
                         "vertex=[0,0]",
                         "_html 1",
                         "vx=0 vy=0 vw=10 vh=10",
                         "fn=pages\\index.htm; number=20",
                         "_screen2 skin\\s2.bmp",
                         "_tree 2",
                         "vw=100; vh=100; colorselect=0,0,0; colorselecttext=0,0,0",
                         "fn=contents.txt",
                         "_image 2",
                         "vx=0 vy=0 vw=1 vh=1",
                         "dir=slides",
                     })});
    // The fragment is not part of the file name: pages\a.htm#part has to resolve to pages\a.htm.
    // That page holds no anchor called "part", and the book still counts as clean, so check looks
    // for the page and not for the place in it.
    files.push_back({"run/contents.txt", "pages\\index.htm;Index\r\n\tpages\\a.htm#part;A\r\n"});
    // Links that must resolve in spite of their form: a name in capitals, a Cyrillic name in
    // Windows-1251 bytes, a path that climbs out of pages into slides, a printhtml: link to a
    // present page and a link with a target. The fragment, web and javascript links name no file
    // and must be passed over.
    files.push_back({"run/pages/index.htm",
                     "<html><body><a href=\"A.HTM\">a</a> <a href=\"" + Win1251("Ф") +
                         ".htm\">f</a> <a href=\"#x\">x</a> <a href=\"https://example.org/\">w</a>\n"
                         "<a href=\"a.htm\" target=\"_blank\">a</a> <a href=\"printhtml:a.htm\">p</a> "
                         "<a href=\"../slides/one.bmp\">s</a> <a href=\"javascript:void(0)\">j</a></body></html>\n"});
    return FixtureBook(files);
}

// Findings go to stdout and the closing remark to stderr. A clean book must leave stdout empty, so
// a script can read stdout as a plain list of faults.
TEST(BookpackCheck, CleanBookChecksClean) {
    FixtureBook book = CleanBook();
    Result r = RunBookpack({"check", book.Root().string()});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("clean"), std::string::npos);
}

TEST(BookpackCheck, CleanBookFromTheContainerAloneChecksClean) {
    FixtureBook book = CleanBook();
    // From here on, the pages, pictures and sounds named in the description have to be found in
    // the container, whose names are in capitals, while the book spells them mostly in lower case.
    book.Pack(/*removePlainFiles=*/true);
    Result r = RunBookpack({"check", book.Root().string()});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
}

// Covers a book that is partly packed: a page lying on disk is both checked itself and allowed to
// link into the container.
TEST(BookpackCheck, FileOnlyOnDiskBesideTheContainerCounts) {
    FixtureBook book = CleanBook();
    // Packing comes first so that extra.htm, written afterwards, stays out of the container. Its
    // link to a.htm can be met from the container alone, while nowhere.htm exists in neither
    // place.
    book.Pack(/*removePlainFiles=*/true);
    // Content the container lacks is read from disk, as the shell does.
    book.Write("run/pages/extra.htm", "<a href=\"a.htm\">a</a>\n<a href=\"nowhere.htm\">n</a>\n");
    Result r = RunBookpack({"check", book.Root().string()});
    EXPECT_EQ(r.code, 1);
    // Compared whole rather than through ExpectFindings, which fixes the full wording, the
    // lower-case name of a page read from disk and the absence of further lines. The link stands
    // on the page's second line, hence the 2.
    EXPECT_EQ(r.out,
              "run/pages/extra.htm:2: link \"nowhere.htm\" (a href) leads to \"d:\\run\\pages\\nowhere.htm\", which is "
              "neither in the container nor on disk\n");
}

TEST(BookpackCheck, DescriptionWithoutCarriageReturnsIsOneLine) {
    FixtureBook book({{"run/Struct.txt", "title=lf\n_screen 1 s.bmp\n"}});
    Result r = RunBookpack({"check", book.Root().string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("run/Struct.txt:1: the file has no CR line ends"), std::string::npos) << r.out;
}

// Dialog.txt: missing pictures and sounds, an element naming no dialog, a dialog without a
// background, an element that runs to the end of the file.
TEST(BookpackCheck, DialogDescriptionReportsItsFaults) {
    FixtureFiles files = CommonFiles();
    files.push_back({"run/Struct.txt", Crlf({"title=dialogs", "_screen1 skin\\s1.bmp"})});
    files.push_back({"run/pages/index.htm", "<html></html>"});
    files.push_back({"run/Dialog.txt", Crlf({
                                           "_picture=skin\\s1.bmp",         // 1  dialog 1: present
                                           "_button 1",                     // 2
                                           "vx=1 vy=2",                     // 3
                                           "align=middle",                  // 4
                                           "fn1=btn\\up.bmp",               // 5
                                           "fn2=btn\\gone.bmp",             // 6  picture missing
                                           "fn3=btn\\dn.bmp",               // 7
                                           "go=yes",                        // 8
                                           "hint=ok",                       // 9
                                           "wav=sounds\\none.wav",          // 10 sound missing
                                           "_picture=dlg\\dlg2.bmp",        // 11 background missing
                                           "_button 0",                     // 12 no dialog
                                           "vx=1 vy=1 align=left fn1=a fn2=b fn3=c go=no hint=h wav=no",
                                           "_text 3",                       // 14 no picture for 3; runs to the end
                                           "vx=1 vy=2",
                                       })});
    FixtureBook book(files);
    const Expected expected[] = {
        {"run/dialog.txt", 6, "picture \"btn\\gone.bmp\" (_button of line 2)"},
        {"run/dialog.txt", 10, "sound \"sounds\\none.wav\" (_button of line 2)"},
        {"run/dialog.txt", 11, "background \"dlg\\dlg2.bmp\""},
        {"run/dialog.txt", 12, "\"_button\" line names no dialog number"},
        {"run/dialog.txt", 14, "\"_text\" lacks the key \"vw\""},
        {"run/dialog.txt", 14, "dialog 3 has no \"_picture\" line"},
    };
    ExpectFindings(RunBookpack({"check", book.Root().string()}), std::begin(expected), std::end(expected));
    // Packing follows the first run, so the same fixture and the same table serve both ways of
    // reading a book. Doing it earlier would leave the plain files untested.
    book.Pack(/*removePlainFiles=*/true);
    ExpectFindings(RunBookpack({"check", book.Root().string()}), std::begin(expected), std::end(expected));
}

// Tesaurus.txt and About.txt: missing pictures and sounds, unfinished items, a link the box
// cannot open; the thesaurus's switch line is not one of its elements and is not checked.
TEST(BookpackCheck, ThesaurusAndAboutReportTheirFaults) {
    FixtureFiles files = CommonFiles();
    files.push_back({"run/Struct.txt", Crlf({"title=extras", "_screen1 skin\\s1.bmp"})});
    files.push_back({"run/pages/index.htm", "<html></html>"});
    files.push_back({"run/Tesaurus.txt", Crlf({
                                             "close vx=1 vy=1 fn1=btn\\up.bmp; fn2=btn\\up.bmp; fn3=btn\\x.bmp; hint=c; wav=no",  // 1
                                             "_screen=skin\\tz1.bmp",                                         // 2 missing
                                             "button 1 vx=1 vy=2 fn1=btn\\up.bmp; fn2=btn\\dn.bmp; fn3=btn\\no.bmp; go=back; hint=b; wav=no",
                                             "switchone 1 vx=1 vy=1 fn1=gone.bmp",                              // 4 not read
                                         })});
    files.push_back({"run/About.txt", Crlf({
                                          "picture=about\\back.bmp",                 // 1 missing
                                          "text vx=1 vy=2 font=a; size=3 style=; color=1,2,3",
                                          "value=ftp://example.org/; idenf=url",     // 3 not opened
                                          "text vx=1 vy=2 font=a; size=3 style=; color=1,2,3 value=a@b.c; idenf=url",
                                          "button vx=5 vy=6 fn1=btn\\up.bmp; fn2=about\\lit.bmp; hint=h",  // 5
                                          "wav=sounds\\none.wav",                     // 6
                                          "button vx=1 vy=1 fn1=btn\\up.bmp",          // 7 runs to the end
                                      })});
    FixtureBook book(files);
    // The close item is named in its message without a line number, unlike the buttons, which are
    // named by the line they start on.
    const Expected expected[] = {
        {"run/tesaurus.txt", 1, "picture \"btn\\x.bmp\" (close)"},
        {"run/tesaurus.txt", 2, "background \"skin\\tz1.bmp\""},
        {"run/tesaurus.txt", 3, "picture \"btn\\no.bmp\" (button of line 3)"},
        {"run/about.txt", 1, "background \"about\\back.bmp\""},
        {"run/about.txt", 3, "link \"ftp://example.org/\" is neither http, https nor mailto"},
        {"run/about.txt", 5, "picture \"about\\lit.bmp\" (button of line 5)"},
        {"run/about.txt", 6, "sound \"sounds\\none.wav\" (button of line 5)"},
        {"run/about.txt", 7, "\"button\" lacks the key \"fn2\""},
    };
    ExpectFindings(RunBookpack({"check", book.Root().string()}), std::begin(expected), std::end(expected));
    book.Pack(/*removePlainFiles=*/true);
    ExpectFindings(RunBookpack({"check", book.Root().string()}), std::begin(expected), std::end(expected));
}

// Exit code 2 keeps a run that could not start apart from a check that found faults, which gives
// 1. The message belongs on stderr, and stdout stays empty so that nothing can be taken for a
// finding.
TEST(BookpackCheck, ArgumentErrors) {
    // Exists but holds no book, so the third case gets past the argument count and fails on the
    // folder itself. It must outlive the loop that runs the program on it.
    TempDir empty;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"check"}, "usage: bookpack check <book-folder>"},
        {{"check", "a", "b"}, "usage: bookpack check <book-folder>"},
        {{"check", empty.Path().string()}, "not a book folder"},
    };
    for (const Case& c : cases) {
        Result r = RunBookpack(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Fixes just the program name in front and the line end behind, so a new version number needs no
// change here.
TEST(Bookpack, SaysItsVersion) {
    Result r = RunBookpack({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("bookpack ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.err, "");
}

// An author rendering a page in a plain terminal session (no runtime folder in the environment,
// no display) gets the picture and its size, and nothing on stderr.
TEST(Bookpack, RenderSaysNothingButTheResult) {
    // The page lies in the run folder, and the command below names it as page.htm, relative to
    // that folder and not to the book's root.
    FixtureBook book{{"run/Struct.txt", "title=render\r\n"}, {"run/page.htm", "<html><body><p>page</p></body></html>"}};
    TempDir home;
    const fs::path out = home.Path() / "page.png";
    // Keeps a variable's former state for the time after the run. The flag tells a variable that
    // was not set from one set to an empty value, which value alone could not. The text is copied
    // because the pointer from getenv may stop being valid once the environment is changed.
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    } saved[] = {{"XDG_RUNTIME_DIR", {}, false}, {"XDG_CACHE_HOME", {}, false}, {"DISPLAY", {}, false},
                 {"WAYLAND_DISPLAY", {}, false}, {"QT_QPA_PLATFORM", {}, false}};
    // The comma joins both assignments into the one statement under the if, so a variable that is
    // not set keeps its empty value and its false flag.
    for (Saved& v : saved)
        if (const char* e = std::getenv(v.name)) v.value = e, v.set = true;
    // XDG_CACHE_HOME is missing from this list because it is redirected below instead of removed.
    // It still has to be among the saved ones, since it is changed as well.
    for (const char* v : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(v);
    // Points the cache into this test's own folder, so the run neither uses nor fills the cache of
    // whoever runs the tests.
    setenv("XDG_CACHE_HOME", (home.Path() / "cache").c_str(), 1);
    Result r = RunBookpack({"render", book.Root().string(), "page.htm", out.string()});
    // The environment belongs to the whole test process, so it is put back right after the run,
    // before the results are looked at. Tests that follow would otherwise run without a display
    // setting and with a cache path in a folder made for this test.
    for (const Saved& v : saved) {
        if (v.set) setenv(v.name, v.value.c_str(), 1);
        else unsetenv(v.name);
    }
    EXPECT_EQ(r.code, 0) << r.err;
    // Fixes the path and the width of 800 but leaves the height open by taking it from the output
    // itself. For "page.png: 800x600" with a line end, the text after the last x is "600" and the
    // line end, and the rebuilt line is equal. With a width of 640 the rebuilt line would still
    // say 800 and differ. Without any x, rfind gives npos, adding 1 wraps it to 0, and the whole
    // output is appended, which cannot match either.
    EXPECT_EQ(r.out, out.string() + ": 800x" + r.out.substr(r.out.rfind('x') + 1)) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(out));
}

}  // namespace

#ifdef EB_DEMO_BOOK
namespace {

// Built only when EB_DEMO_BOOK is defined, as the path of a book folder. The unnamed namespace
// opened again here is the same one as above within this source file, which is why RunBookpack can
// be called.
TEST(BookpackCheck, DemoBookChecksClean) {
    Result r = RunBookpack({"check", EB_DEMO_BOOK});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
#endif
