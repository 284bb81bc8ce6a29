// The source map the passes fill on request: where each element, header item and key stood.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe/catalogue.h"

namespace eb {
namespace {

// None of the tests below looks at a resolved path; the parser just needs some folders to work
// with.
const RFolders kFolders = FoldersFromProgramFolder("d:\\run\\");

using K = TElementKind;

// Line numbers are 1-based, as tools report them.
const std::vector<std::string> kBook = {
    "title=book",                                                     // 1
    "helpwin vw=300",                                                 // 2
    "vh=200; fn=help\\h.htm",                                         // 3
    "icon=a.ico",                                                     // 4
    "minimize vx=1 vy=2 fn1=a fn2=b fn3=c hint=h wav=w",              // 5
    "_screen1 s1.bmp",                                                // 6  adds buttons 0 and 1 of screen 1
    "button 1 textfontsize=9",                                        // 7  a text key in the header line
    "vx=10 vy=20",                                                    // 8
    "fn1=a.bmp fn2=b.bmp fn3=c.bmp texttx=5",                         // 9  a text key after the due key failed
    "go=exit",                                                        // 10
    "hint=h",                                                         // 11
    "wav=w textcaption=never",                                        // 12 the last key's line ends the block
    "_html 1 vx=0 vy=0 vw=9 vh=9 fn=p.htm number=20",                 // 13 a whole element on one line
    "_popup 1 xfon=1 yfon=1 fnfon=f xbtn=1 ybtn=1 fnbtnup=[a;",       // 14 a list over two lines
    "b] fnbtnmove=[] fnbtndown=[] fontup=a sizeup=1 styleup=a colorup=1",                              // 15
    "fontmv=a sizemv=1 stylemv=a colormv=1 caption=[x] go=[exit] parent=no type=favorite vertex=[]",  // 16
    "button",                                                         // 17 no screen: read, dropped
    "vx=1 vy=1 fn1=a fn2=a fn3=a go=a hint=a wav=a",                  // 18
    "icon=b.ico",                                                     // 19
    "_screen2 s2.bmp",                                                // 20
    "button 2",                                                       // 21
    "vx=1 vy=1 fn1=a fn2=a fn3=a go=a hint=a wav=a",                  // 22
    "_screen1 again.bmp",                                             // 23 a second line for screen 1
    "_image 2 vx=1 vy=1 vw=1 vh=1",                                   // 24
    "dir=pics",                                                       // 25
    "switchgrp 2 vx=1 vy=1 fn1=a fn2=a",                              // 26
    "fn3=a fn4=a state=on store=off group=1 go=1",                    // 27
    "hint=a wav=a",                                                   // 28
    "_html 2 vx=0 vy=0 vw=9 vh=9 fn=q.htm number=21",                 // 29 flat lists run across screens
    "_text 1",                                                        // 30 lacks "style": runs to the end
    "vx=1 vy=1 vw=1 font=a",                                          // 31
    "size=9",                                                         // 32
};

// Makes the expected key map for a block whose keys all stand on one line.
TKeyLines AllOn(std::size_t line, std::initializer_list<const char*> keys) {
    TKeyLines out;
    for (const char* k : keys) out[k] = line;
    return out;
}

// The keys of a screen's button. The header's own buttons have no "go", so their expected maps
// below spell out a shorter list.
const std::initializer_list<const char*> kButtonKeys = {"vx", "vy", "fn1", "fn2", "fn3", "go", "hint", "wav"};

// Screens are zero-based here, with -1 for an element without a valid screen. The index counts
// within the screen for buttons, switches, popups and "_screen" lines, but through the whole list
// for panes, images and texts. For an element that ran to the end, "missing" names the key it was
// looking for.
struct ElementCase {
    K kind;
    std::int32_t screen;
    std::size_t index;
    std::size_t line;
    TKeyLines keys;
    bool ranToEnd;
    std::string missing;
};

TEST(SourceMap, ElementsByKindScreenAndIndex) {
    RSourceMap sources;
    ParseStruct(kBook, kFolders, &sources);
    const std::vector<ElementCase> cases = {
        {K::Screen, 0, 0, 6, {}, false, ""},
        {K::Button, 0, 2, 7,
         {{"textfontsize", 7}, {"vx", 8}, {"vy", 8}, {"fn1", 9}, {"fn2", 9}, {"fn3", 9}, {"texttx", 9},
          {"go", 10}, {"hint", 11}, {"wav", 12}},
         false, ""},
        {K::Html, 0, 0, 13, AllOn(13, {"vx", "vy", "vw", "vh", "fn", "number"}), false, ""},
        {K::Popup, 0, 0, 14,
         {{"xfon", 14},    {"yfon", 14},    {"fnfon", 14},  {"xbtn", 14},    {"ybtn", 14},   {"fnbtnup", 14},
          {"fnbtnmove", 15}, {"fnbtndown", 15}, {"fontup", 15}, {"sizeup", 15}, {"styleup", 15}, {"colorup", 15},
          {"fontmv", 16},  {"sizemv", 16},  {"stylemv", 16}, {"colormv", 16}, {"caption", 16}, {"go", 16},
          {"parent", 16},  {"type", 16},    {"vertex", 16}},
         false, ""},
        {K::Button, -1, 0, 17, AllOn(18, kButtonKeys), false, ""},
        {K::Screen, 1, 0, 20, {}, false, ""},
        {K::Button, 1, 2, 21, AllOn(22, kButtonKeys), false, ""},
        {K::Screen, 0, 1, 23, {}, false, ""},
        {K::Image, 1, 0, 24, {{"vx", 24}, {"vy", 24}, {"vw", 24}, {"vh", 24}, {"dir", 25}}, false, ""},
        {K::SwitchGrp, 1, 0, 26,
         {{"vx", 26},
          {"vy", 26},
          {"fn1", 26},
          {"fn2", 26},
          {"fn3", 27},
          {"fn4", 27},
          {"state", 27},
          {"store", 27},
          {"group", 27},
          {"go", 27},
          {"hint", 28},
          {"wav", 28}},
         false, ""},
        {K::Html, 1, 1, 29, AllOn(29, {"vx", "vy", "vw", "vh", "fn", "number"}), false, ""},
        {K::Text, 0, 0, 30, {{"vx", 31}, {"vy", 31}, {"vw", 31}, {"font", 31}, {"size", 32}}, true, "style"},
    };
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(std::string(ElementWord(c.kind)) + " screen " + std::to_string(c.screen) + " index " +
                     std::to_string(c.index));
        const RElementSource* e = sources.Find(c.kind, c.screen, c.index);
        // The pointer is used right below, so a missing entry has to end the test here.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->line, c.line);
        EXPECT_EQ(e->keys, c.keys);
        EXPECT_EQ(e->ranToEnd, c.ranToEnd);
        EXPECT_EQ(e->missing, c.missing);
    }
    // Nothing else: the entries are these, in file order.
    ASSERT_EQ(sources.elements.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(sources.elements[i].line, cases[i].line) << i;
}

TEST(SourceMap, EveryRecordHasItsEntryButTheHeaderButtonCopies) {
    RSourceMap sources;
    const RCatalogue c = ParseStruct(kBook, kFolders, &sources);
    ASSERT_EQ(c.screens.size(), 2u);
    // Goes from the records to the map, where the test above went from the map's expected entries,
    // so a record stored without an entry shows up here.
    for (std::int32_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const RScreen& screen = c.screens[std::size_t(s)];
        for (std::size_t i = 0; i < screen.buttons.size(); ++i) {
            const bool copy = screen.buttons[i] == c.header.minimize || screen.buttons[i] == c.header.close;
            // The map has no entry for a copy, as the copy has no line of its own, but its place
            // is still counted in the index of the buttons after it.
            EXPECT_EQ(sources.Find(K::Button, s, i) == nullptr, copy) << i;
        }
        // One past the last record must find nothing, so the map holds no more entries than there
        // are records.
        EXPECT_EQ(sources.Find(K::Button, s, screen.buttons.size()), nullptr);
        EXPECT_EQ(sources.Find(K::SwitchGrp, s, screen.switchGroups.size()), nullptr);
        EXPECT_EQ(sources.Find(K::Popup, s, screen.popups.size()), nullptr);
    }
    // Screen 1: copies from line 6, the button of line 7, copies from line 23.
    EXPECT_EQ(c.screens[0].buttons.size(), 5u);
    EXPECT_EQ(c.screens[0].buttons[2].vx, 10);
    // Flat lists are indexed across screens: the second pane, on screen 2, is index 1.
    ASSERT_EQ(c.htmls.size(), 2u);
    EXPECT_EQ(c.htmls[1].screen, 1);
    EXPECT_EQ(c.htmls[1].number, 21);
    // Screen and index must both fit. The pane on screen 2 is found as screen 1, index 1, so
    // neither index 0 there nor index 1 on the first screen has an entry.
    EXPECT_EQ(sources.Find(K::Html, 1, 0), nullptr);
    EXPECT_EQ(sources.Find(K::Html, 0, 1), nullptr);
    EXPECT_EQ(sources.Find(K::Html, 1, 2), nullptr);
    // Screen 1 has two "_screen" lines, 6 and 23, which are indexes 0 and 1.
    EXPECT_EQ(sources.Find(K::Screen, 0, 2), nullptr);
}

TEST(SourceMap, Header) {
    // Parts left unset in the expected record must come out at their defaults, so a row also
    // proves that nothing else was noted.
    struct HeaderCase {
        std::string name;
        std::vector<std::string> lines;
        RHeaderSource expected;
    };
    RHeaderSource book;
    // Single-value keys go in this map; icons and the header's items have places of their own.
    book.keys = {{"title", 1}};
    book.icon = {4, 19};
    book.helpwin = {2, false, "", {{"vw", 2}, {"vh", 3}, {"fn", 3}}};
    book.minimize = {5, false, "", AllOn(5, {"vx", "vy", "fn1", "fn2", "fn3", "hint", "wav"})};

    RHeaderSource again;  // the last reading of an item replaces the earlier one whole
    again.close = {3, false, "", AllOn(3, {"vx", "vy", "fn1", "fn2", "fn3", "hint", "wav"})};
    // The keys stand on the line as codec, rolic, background, while the reader has an order of its
    // own. All three are found, because each search looks at the whole line.
    again.keys = {{"codec", 2}, {"rolic", 2}, {"background", 2}};

    RHeaderSource stops;  // an item that runs to the end stops the pass: the icon after it is not read
    stops.keys = {{"title", 1}};
    stops.helpwin = {2, true, "fn", {{"vw", 2}, {"vh", 3}}};

    RHeaderSource lists;  // a list counts from its key's line; only an outline that converts is kept
    lists.keys = {{"bgsounddef", 1}, {"vertexmain", 3}};

    const std::vector<HeaderCase> cases = {
        {"the book", kBook, book},
        {"read again",
         {"close vx=1 vy=1 fn1=a fn2=b fn3=c hint=h wav=w", "codec=a; rolic=b; background=c",
          "close vx=2 vy=2 fn1=a fn2=b fn3=c hint=h wav=w"},
         again},
        {"runs to the end", {"title=t", "helpwin vw=1", "vh=2 icon=a.ico"}, stops},
        {"lists",
         {"bgsounddef=[a.mid;", "b.mid]", "vertexmain=[0,0;5,5;5,0]", "vertexmain=[x,y]"},
         lists},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        RSourceMap sources;
        ParseStruct(c.lines, kFolders, &sources);
        // The parts are compared one by one, so a failure shows which of them differs.
        EXPECT_EQ(sources.header.keys, c.expected.keys);
        EXPECT_EQ(sources.header.icon, c.expected.icon);
        EXPECT_EQ(sources.header.helpwin, c.expected.helpwin);
        EXPECT_EQ(sources.header.minimize, c.expected.minimize);
        EXPECT_EQ(sources.header.close, c.expected.close);
    }
}

TEST(SourceMap, SameCatalogueAndAFreshMapEachTime) {
    RSourceMap sources;
    const RCatalogue withMap = ParseStruct(kBook, kFolders, &sources);
    // Asking for the map must not change what is read, so the catalogue with it equals the one
    // without.
    EXPECT_EQ(withMap, ParseStruct(kBook, kFolders));
    // The copy is taken before the next call writes into the same map; without it the comparison
    // would be of the map with itself.
    const RSourceMap first = sources;
    ParseStruct(kBook, kFolders, &sources);  // a reused map holds one reading, not two
    EXPECT_EQ(sources.elements, first.elements);
    EXPECT_EQ(sources.header, first.header);
    // The two passes run apart, as the shell runs them, fill the same map.
    RCatalogue c;
    RSourceMap apart;
    // The header pass has to run first, on the same catalogue: the element pass copies minimize
    // and close from it into the screens.
    ParseInterfaceHeader(kBook, kFolders, c, &apart);
    ParseInterfaceElements(kBook, kFolders, c, &apart);
    EXPECT_EQ(c, withMap);
    EXPECT_EQ(apart.elements, first.elements);
    // Checked after both passes, so it also shows that the element pass leaves the header part of
    // the map as it was.
    EXPECT_EQ(apart.header, first.header);
}

TEST(SourceMap, ElementWords) {
    // The words include the leading underscore where the file format has one; button, switchone
    // and switchgrp go without. A new element kind needs its row here.
    const std::pair<K, const char*> words[] = {
        {K::Button, "button"}, {K::SwitchOne, "switchone"}, {K::SwitchGrp, "switchgrp"}, {K::Html, "_html"},
        {K::FindTxt, "_findtxt"}, {K::Path, "_path"}, {K::Clip, "_clip"}, {K::Text, "_text"},
        {K::Image, "_image"}, {K::Popup, "_popup"}, {K::Tree, "_tree"}, {K::Splitter, "_splitter"},
        {K::Screen, "_screen"}};
    for (const auto& [kind, word] : words) EXPECT_EQ(ElementWord(kind), word);
}

}  // namespace
}  // namespace eb
