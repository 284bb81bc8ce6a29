// Focused behaviours of the header and element passes: the key rule's quirks, the end of the
// file, screens, popup types, picture folders.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "describe/catalogue.h"

namespace eb {
namespace {

// Help files, sounds and picture folders in the expected values are resolved against this folder,
// for example "help\h.htm" to "d:\run\help\h.htm".
const RFolders kFolders = FoldersFromProgramFolder("d:\\run\\");

// One row: a name for failure messages, the input and the expectations. The parser is handed the
// lines as they are, so write the element words and keys in lower case.
struct Case {
    std::string name;
    std::vector<std::string> lines;  // already lower-cased
    std::function<void(const RCatalogue&)> check;
};

// ParseStruct covers both the header and the element reading, so a row may check either. A failing
// ASSERT leaves the row's lambda, not this loop, and the trace names the row.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(ParseStruct(c.lines, kFolders));
    }
}

// The body of a button without its header line, so a row can put it under any "button N". The pair
// 50 and 60 tells this button from the others in a row, and "wav" comes last because it completes
// the element.
const std::vector<std::string> kFullButton = {"vx=50 vy=60", "fn1=x.bmp", "fn2=y.bmp", "fn3=z.bmp", "go=exit",
                                              "hint=h",      "wav=w.wav"};

// Returns a new list; the constants given to it are not changed.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(HeaderPass, Table) {
    // In the first row the byte b8 becomes a8 and the three bytes after it stay as they are, so
    // upper-casing must work on single bytes beyond ASCII. In the third row "title" is found
    // inside the text's value; one character after the key is skipped, here a space, which leaves
    // "page" and gives "Page".
    RunCases({
        {"a later line overrides; the first letter is upper-cased, Cyrillic too",
         {"title=first", "title=\xb8\xeb\xea\xe0"},
         [](const RCatalogue& c) { EXPECT_EQ(c.header.title, "\xa8\xeb\xea\xe0"); }},
        {"an empty title stays empty", {"title="}, [](const RCatalogue& c) { EXPECT_EQ(c.header.title, ""); }},
        {"a header key inside another value is read",
         {"title=book", "_text 1 vx=1 vy=1 vw=1 font=a size=1 style= color=1 value=title page"},
         [](const RCatalogue& c) { EXPECT_EQ(c.header.title, "Page"); }},
        {"helpwin lacking its file keeps what it read until the end of the file",
         {"helpwin vw=300", "vh=200", "title=late"},
         [](const RCatalogue& c) {
             // The keys "vw" and "vh" are found on the first two lines. The search for "fn" then
             // passes over "title=late" and reaches the end.
             EXPECT_EQ(c.header.helpwinVw, 300);
             EXPECT_EQ(c.header.helpwinVh, 200);
             EXPECT_EQ(c.header.helpwinFn, "");
             // The sub-key search ran through the rest of the file: nothing after it is read.
             EXPECT_EQ(c.header.title, "");
         }},
        {"helpwin file is resolved",
         {"helpwin", "vw=1", "vh=2", "fn=help\\h.htm"},
         [](const RCatalogue& c) { EXPECT_EQ(c.header.helpwinFn, "d:\\run\\help\\h.htm"); }},
        {"a go value \"minimize\" reads the minimize button again from that line on",
         Join({"minimize vx=1 vy=2 fn1=a fn2=b fn3=c hint=d wav=e", "button 1", "vx=3 vy=4 fn1=f fn2=g fn3=h",
               "go=minimize", "hint=i", "wav=j", "button 1"},
              kFullButton),
         [](const RCatalogue& c) {
             // The line "go=minimize" contains the header word, so the item is read a second time
             // from there. Its first key is "vx", and the next line with one is in the last
             // button, so "hint=i" and "wav=j" are passed over and all values come from
             // kFullButton. The first reading, with 1 and 2, is replaced.
             const RBtn& m = c.header.minimize;
             // This go is set by the reader; kFullButton has "go=exit", which a header button does
             // not take over.
             EXPECT_EQ(m.go, "minimize");
             EXPECT_EQ(m.vx, 50);
             EXPECT_EQ(m.vy, 60);
             EXPECT_EQ(m.fn1, "x.bmp");
             EXPECT_EQ(m.fn3, "z.bmp");
             EXPECT_EQ(m.hint, "h");
             EXPECT_EQ(m.wav, "w.wav");
             ASSERT_EQ(c.screens.size(), 1u);
             // The second reading of the header item takes nothing from the element pass, which
             // still finds both buttons.
             EXPECT_EQ(c.screens[0].buttons.size(), 2u);
             EXPECT_EQ(c.screens[0].buttons[0].go, "minimize");
         }},
        {"close buttons get go exit; a missing close keeps the zero record",
         {"close", "vx=9", "vy=8", "fn1=a", "fn2=b", "fn3=c", "hint=d", "wav=e"},
         [](const RCatalogue& c) {
             // The lines hold no "go" key; the reader supplies the value.
             EXPECT_EQ(c.header.close.go, "exit");
             EXPECT_EQ(c.header.close.vx, 9);
             EXPECT_EQ(c.header.close.wav, "e");
             EXPECT_EQ(c.header.minimize, RBtn{});
         }},
        {"an outline point that does not convert leaves no outline; reading goes on",
         {"vertexmain=[0,0;a,b;5,5]", "title=after"},
         [](const RCatalogue& c) {
             // The middle point "a,b" fails, and the two good points around it are discarded with
             // it. Unlike an item with a missing key, a bad outline does not use up the lines that
             // follow.
             EXPECT_FALSE(c.header.vertexmain.has_value());
             EXPECT_EQ(c.header.title, "After");
         }},
        {"a bad later outline leaves the one applied before",
         {"vertexmain=[0,0;10,0;10,10]", "vertexmain=[1,x]"},
         [](const RCatalogue& c) {
             // The second outline replaces the first just when all of it converts, so the three
             // points stay.
             ASSERT_TRUE(c.header.vertexmain.has_value());
             EXPECT_EQ(c.header.vertexmain->size(), 3u);
         }},
        {"every icon value is kept in file order",
         {"icon=a.ico", "icon=b.ico"},
         [](const RCatalogue& c) { EXPECT_EQ(c.header.icon, (TDynamicStringArray{"a.ico", "b.ico"})); }},
        {"after a list the later keys are searched where it ended, the earlier ones not",
         {"bgsounddef=[a.mid;b.mid", "c.mid] rolic=intro.avi close vx=1 vy=2 fn1=x fn2=y fn3=z hint=h wav=w"},
         [](const RCatalogue& c) {
             // The list is opened on the first line and closed on the second. Both ";" and the
             // line break separate entries, and each entry is resolved on its own.
             EXPECT_EQ(c.header.bgsounddef,
                       (TDynamicStringArray{"d:\\run\\a.mid", "d:\\run\\b.mid", "d:\\run\\c.mid"}));
             // In the fixed order "rolic" comes before "bgsounddef", so it is not looked for again
             // on the line where the list closed. "close" comes later and is still found there.
             EXPECT_EQ(c.header.rolic, "");
             EXPECT_EQ(c.header.close.hint, "h wav=w");  // a string runs to ";" or the line end
         }},
        {"keys of one line in their fixed order",
         {"rolic=clip.avi; codec=indeo5; background=no"},
         [](const RCatalogue& c) {
             // Here ";" ends each value; without it the first would run on over the other two
             // keys.
             EXPECT_EQ(c.header.rolic, "clip.avi");
             EXPECT_EQ(c.header.codec, "indeo5");
             EXPECT_EQ(c.header.background, "no");
         }},
    });
}

TEST(ElementPass, KeyRule) {
    RunCases({
        {"both coordinates on one line",
         Join({"button 1"}, kFullButton),
         [](const RCatalogue& c) {
             // "vx" and "vy" share a line, so finding one key must not move the search on to the
             // next line.
             ASSERT_EQ(c.screens.at(0).buttons.size(), 1u);
             EXPECT_EQ(c.screens[0].buttons[0].vx, 50);
             EXPECT_EQ(c.screens[0].buttons[0].vy, 60);
             EXPECT_EQ(c.screens[0].buttons[0].go, "exit");
         }},
        {"a value holding a later key: fn1=fn2.bmp",
         {"button 1", "vx=1 vy=1", "fn1=fn2.bmp", "fn3=c.bmp", "go=g", "hint=h", "wav=w"},
         [](const RCatalogue& c) {
             // The search for "fn2" starts on the line where "fn1" was found and hits the file
             // name. One character after the key, here the ".", is skipped as if it were "=",
             // which leaves "bmp". "fn3" is then found on its own line as usual.
             const RBtn& b = c.screens.at(0).buttons.at(0);
             EXPECT_EQ(b.fn1, "fn2.bmp");
             EXPECT_EQ(b.fn2, "bmp");
             EXPECT_EQ(b.fn3, "c.bmp");
         }},
        {"text keys in any order on lines of their own, not on the last key's line",
         {"switchone 1", "textfontsize=9", "vx=1", "textcaptiondn=on", "vy=2", "fn1=a", "fn2=b", "fn3=c",
          "fn4=d textbydn=7", "state=off", "store=on", "goup=x", "godown=y", "hint=h",
          "wav=w textcaptionup=never"},
         [](const RCatalogue& c) {
             // Optional text keys are picked up while the reader looks for the due key, as on the
             // lines before "vx" and "vy" and on the line of "fn4". "wav" is the last due key and
             // ends the element at once, so the "textcaptionup" behind it stays unread.
             const RSwthOne& s = c.screens.at(0).switchOnes.at(0);
             EXPECT_EQ(s.textfontsize, 9);
             EXPECT_EQ(s.textcaptiondn, "on");
             EXPECT_EQ(s.textbydn, 7);
             EXPECT_EQ(s.textcaptionup, "");
             EXPECT_FALSE(s.state);
             EXPECT_TRUE(s.store);
         }},
        {"an element lacking a key ends with the file and keeps what it read",
         {"button 1", "vx=5", "vy=6", "fn1=a.bmp"},
         [](const RCatalogue& c) {
             // The search for "fn2" reaches the end of the lines. The button is stored all the
             // same, with the remaining fields at their defaults.
             ASSERT_EQ(c.screens.at(0).buttons.size(), 1u);
             const RBtn& b = c.screens[0].buttons[0];
             EXPECT_EQ(b.vx, 5);
             EXPECT_EQ(b.fn1, "a.bmp");
             EXPECT_EQ(b.fn2, "");
             EXPECT_EQ(b.wav, "");
         }},
        {"an unreadable integer is -1, an absent field 0",
         {"_html 1", "vx=", "vy=x", "vw=3", "vh=4", "fn=p.htm", "number=20"},
         [](const RCatalogue& c) {
             ASSERT_EQ(c.htmls.size(), 1u);
             // Both an empty value and the letter "x" give -1, so an author's mistake can be told
             // from a key that was never read.
             EXPECT_EQ(c.htmls[0].vx, -1);
             EXPECT_EQ(c.htmls[0].vy, -1);
             EXPECT_EQ(c.htmls[0].vw, 3);
             EXPECT_EQ(c.htmls[0].fn, "d:\\run\\p.htm");
         }},
        {"a whole element on its header line",
         {"_clip 2 vx=1 vy=2 vw=3 vh=4 bgcolor=10,20,30 html=20", "_splitter 2 color=1,2,3"},
         [](const RCatalogue& c) {
             ASSERT_EQ(c.clips.size(), 1u);
             // The last number is the zero-based screen, 1 for "_clip 2". The 20 before it is the
             // pane number from "html=20", kept as written although these lines define no such
             // pane.
             EXPECT_EQ(c.clips[0], (RClip{1, 2, 3, 4, RGBColor(10, 20, 30), 20, 1}));
             ASSERT_EQ(c.splitters.size(), 1u);
             EXPECT_EQ(c.splitters[0], (RSplitter{RGBColor(1, 2, 3), 1}));
             // Clips and splitters live in lists of their own, yet naming screen 2 still grows the
             // screen list to two.
             EXPECT_EQ(c.screens.size(), 2u);
         }},
        {"the first element word in the fixed order decides",
         {"_html 1 button", "vx=1 vy=2 fn1=a", "fn2=b", "fn3=c", "go=d", "hint=e", "wav=f"},
         [](const RCatalogue& c) {
             // The line holds both words. "button" is tried before "_html", so it wins although it
             // stands later in the line; the 1 is still taken as its screen number.
             EXPECT_TRUE(c.htmls.empty());
             EXPECT_EQ(c.screens.at(0).buttons.size(), 1u);
         }},
        {"a find field 10,20,110,40 is 100 wide and 20 high",
         {"_findtxt 1 vx=10 vy=20 vw=110 vh=40 frame=main nofiles=[] number=1 hint=find"},
         [](const RCatalogue& c) {
             // Here "vw" and "vh" are the right and bottom edges, not sizes: 110 - 10 = 100 and 40
             // - 20 = 20. Code that uses them as a width and height would make the field too
             // large.
             const RFindTxt& f = c.findTxts.at(0);
             EXPECT_EQ(f.vw - f.vx, 100);
             EXPECT_EQ(f.vh - f.vy, 20);
             // "[]" is a list without entries, not a list holding one empty name.
             EXPECT_TRUE(f.nofiles.empty());
             EXPECT_EQ(f.hint, "find");
         }},
        {"a tree's file is not resolved",
         {"_tree 1", "vw=100 vh=200", "colorselect=1,2,3", "colorselecttext=4,5,6", "fn=trees\\toc.txt"},
         [](const RCatalogue& c) {
             // A pane's "fn" is resolved, but a tree's comes through relative, so whoever opens
             // the file has to resolve it.
             EXPECT_EQ(c.trees.at(0), (RTree{100, 200, RGBColor(1, 2, 3), RGBColor(4, 5, 6), "trees\\toc.txt", 0}));
         }},
        {"a text's style is kept as written",
         {"_text 1", "vx=1 vy=2 vw=3", "font=arial", "size=9", "style=bold italic", "color=0,0,0", "value=hi",
          "ident=statusline", "number=1000"},
         [](const RCatalogue& c) {
             const RText& t = c.texts.at(0);
             // The record keeps the text, and the style bits are worked out on demand by
             // FontStylesFromText, as the next check does.
             EXPECT_EQ(t.style, "bold italic");
             EXPECT_EQ(FontStylesFromText(t.style), fsBold | fsItalic);
             EXPECT_EQ(t.number, 1000);
             EXPECT_EQ(t.ident, "statusline");
             EXPECT_EQ(t.reserved, 0);
         }},
    });
}

TEST(ElementPass, Screens) {
    RunCases({
        {"a header line without a number: read, then dropped",
         Join({"button", "vx=1 vy=2", "fn1=a", "fn2=b", "fn3=c", "go=d", "hint=see _html", "wav=f", "button 1"},
              kFullButton),
         [](const RCatalogue& c) {
             // The numberless button takes all lines up to "wav=f" before it is dropped. Were it
             // dropped at its header line, "hint=see _html" would be read as the start of a pane.
             ASSERT_EQ(c.screens.size(), 1u);
             ASSERT_EQ(c.screens[0].buttons.size(), 1u);
             EXPECT_EQ(c.screens[0].buttons[0].vx, 50);
             EXPECT_TRUE(c.htmls.empty());  // the dropped block's lines start no element
         }},
        {"screen 0, a negative and a huge screen number are dropped",
         {"_html 0 vx=1 vy=1 vw=1 vh=1 fn=a number=1", "_screen -3 x.bmp", "_screen 99999999 y.bmp",
          "_image 1001 vx=1 vy=1 vw=1 vh=1 dir=a"},
         [](const RCatalogue& c) {
             // The range check has to come before the list grows: an empty screen list shows that
             // neither 99999999 nor 1001 made room for itself.
             EXPECT_TRUE(c.screens.empty());
             EXPECT_TRUE(c.htmls.empty());
             EXPECT_TRUE(c.images.empty());
         }},
        {"the lists grow to the highest screen; a screen may stay empty",
         {"_screen3 fon3.bmp", "_screen1 fon1.bmp"},
         [](const RCatalogue& c) {
             // Screen 3 is read first and creates all three records; screen 1 then fills its own
             // without shrinking the list.
             ASSERT_EQ(c.screens.size(), 3u);
             EXPECT_EQ(c.screens[0].background, "fon1.bmp");
             EXPECT_TRUE(c.screens[1].buttons.empty());
             EXPECT_EQ(c.screens[1].background, "");
             EXPECT_EQ(c.screens[2].background, "fon3.bmp");
             // The "_screen" line adds both copies even though the header here defines neither
             // item, so they are default records. Positions in a button list must allow for them.
             EXPECT_EQ(c.screens[2].buttons.size(), 2u);  // minimize and close copies
         }},
        {"the background starts at the second character after _screen",
         {"_screen1=fon1.bmp; rest", "_screen=fon2.bmp", "_screen 3 fon3.bmp"},
         [](const RCatalogue& c) {
             // One character after the word is skipped, whatever it is. "_screen1=fon1.bmp" loses
             // the 1 and keeps "=", "_screen=fon2.bmp" loses the "=", and "_screen 3 fon3.bmp"
             // loses the space and keeps the 3. The screen number is looked for separately, so
             // "fon2" is enough to make it screen 2.
             ASSERT_EQ(c.screens.size(), 3u);
             EXPECT_EQ(c.screens[0].background, "=fon1.bmp");
             EXPECT_EQ(c.screens[1].background, "fon2.bmp");
             EXPECT_EQ(c.screens[2].background, "3 fon3.bmp");
         }},
        {"copies of minimize and close follow the buttons read so far",
         Join(Join({"minimize vx=1 vy=1 fn1=m fn2=m fn3=m hint=m wav=m", "button 2"}, kFullButton),
              {"_screen2 f.bmp", "button 2", "vx=7 vy=7 fn1=a fn2=a fn3=a go=a hint=a wav=a"}),
         [](const RCatalogue& c) {
             ASSERT_EQ(c.screens.size(), 2u);
             // The copies go to the screen named on the "_screen" line and to no other.
             EXPECT_TRUE(c.screens[0].buttons.empty());
             const auto& b = c.screens[1].buttons;
             ASSERT_EQ(b.size(), 4u);
             // The order is that of reading: the first button, the two copies added by "_screen2",
             // then the button that follows it. Here the copies sit at 1 and 2, not in front.
             EXPECT_EQ(b[0].vx, 50);
             EXPECT_EQ(b[1], c.header.minimize);
             EXPECT_EQ(b[2], c.header.close);
             EXPECT_EQ(b[3].vx, 7);
         }},
        {"a second popup on screen 2 goes to screen 2's list only",
         {"_popup 1 xfon=1 yfon=1 fnfon=a xbtn=1 ybtn=1 fnbtnup=[] fnbtnmove=[] fnbtndown=[] fontup=a sizeup=1 "
          "styleup=a colorup=1 fontmv=a sizemv=1 stylemv=a colormv=1 caption=[] go=[] parent=a type=1 vertex=[]",
          "_popup 2 xfon=2 yfon=1 fnfon=a xbtn=1 ybtn=1 fnbtnup=[] fnbtnmove=[] fnbtndown=[] fontup=a sizeup=1 "
          "styleup=a colorup=1 fontmv=a sizemv=1 stylemv=a colormv=1 caption=[] go=[] parent=a type=2 vertex=[]"},
         [](const RCatalogue& c) {
             // Popups are kept per screen, so each one has index 0 in its own list.
             ASSERT_EQ(c.screens.size(), 2u);
             ASSERT_EQ(c.screens[0].popups.size(), 1u);
             ASSERT_EQ(c.screens[1].popups.size(), 1u);
             EXPECT_EQ(c.screens[1].popups[0].xfon, 2);
             EXPECT_EQ(c.screens[1].popups[0].type, 2);
         }},
    });
}

TEST(ElementPass, PopupTypes) {
    struct TypeCase {
        std::string value;
        std::int32_t type;
    };
    // The words match in either case but have to match whole: "favorites" is no known word and
    // holds no number, so it gives -1, as the empty value does. Otherwise a number in the value is
    // used, 7 as it stands and 12 out of "menu 12".
    const std::vector<TypeCase> cases = {
        {"historyback", kPopupHistoryBack}, {"HistoryBack", kPopupHistoryBack},
        {"historyforward", kPopupHistoryForward}, {"favorite", kPopupFavorite},
        {"contexthtml", kPopupContextHtml}, {"7", 7},
        {"favorites", -1}, {"", -1},
        {"menu 12", 12},
    };
    for (const TypeCase& t : cases) {
        // All keys of a popup are given in their due order, with "type" next to last. If one were
        // missing, the search for it would run past the type line and the case would test nothing.
        std::vector<std::string> lines = {"_popup 1", "xfon=1 yfon=1 fnfon=a", "xbtn=1 ybtn=1",
                                          "fnbtnup=[] fnbtnmove=[] fnbtndown=[]", "fontup=a", "sizeup=1",
                                          "styleup=a", "colorup=1", "fontmv=a", "sizemv=1", "stylemv=a",
                                          "colormv=1", "caption=[]", "go=[]", "parent=a", "type=" + t.value,
                                          "vertex=[]"};
        RCatalogue c = ParseStruct(lines, kFolders);
        // These asserts stand in the test body, not in a lambda, so a failure ends the test with
        // the remaining cases unrun; the streamed value shows which one failed.
        ASSERT_EQ(c.screens.size(), 1u) << t.value;
        ASSERT_EQ(c.screens[0].popups.size(), 1u) << t.value;
        EXPECT_EQ(c.screens[0].popups[0].type, t.type) << t.value;
    }
}

TEST(ElementPass, PictureFolders) {
    struct DirCase {
        std::string value, dir;
    };
    // A value is resolved once it holds a backslash, so "slides" stays relative while "pics\" goes
    // under the program folder. "<cd>" gives the root of the program's drive, and a full path is
    // kept. A closing backslash is added where there is none, which turns the empty value into
    // "\".
    const std::vector<DirCase> cases = {
        {"slides", "slides\\"},  // a plain word is not resolved, only closed
        {"pics\\", "d:\\run\\pics\\"},
        {"pics\\birds", "d:\\run\\pics\\birds\\"},
        {"<cd>img", "d:\\img\\"},
        {"c:\\photos", "c:\\photos\\"},
        {"", "\\"},
    };
    for (const DirCase& d : cases) {
        // "dir" stands on a line of its own, so the value is exactly the text of the case,
        // including the empty one.
        RCatalogue c = ParseStruct({"_image 1 vx=1 vy=1 vw=1 vh=1", "dir=" + d.value}, kFolders);
        ASSERT_EQ(c.images.size(), 1u) << d.value;
        EXPECT_EQ(c.images[0].dir, d.dir) << d.value;
    }
}

}  // namespace
}  // namespace eb
