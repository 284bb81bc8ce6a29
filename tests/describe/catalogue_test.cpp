// The header and element passes over Struct.txt lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "describe/catalogue.h"

namespace eb {
namespace {

// These folders are the base of the expected paths: a resolved relative name starts with d:\run\,
// and a resolved "<cd>" becomes d:\.
const RFolders kFolders = FoldersFromProgramFolder("d:\\run\\");

// Lines as the shell keeps them: ASCII letters lower-cased, Cyrillic untouched.
std::vector<std::string> Lines(std::initializer_list<std::string> text) {
    std::vector<std::string> out;
    for (std::string s : text) {
        // Comparing against 'A' to 'Z' leaves bytes from 0x80 up alone whether char is signed or
        // not, and no locale takes part. s is a copy because the strings of an initializer_list
        // are const.
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        out.push_back(s);
    }
    return out;
}

// A book with every element kind on two screens.
const std::vector<std::string> kBook = Lines({
    "; Interface of the test book",
    "Title=\xea\xed\xe8\xe3\xe0 about birds",  // "книга about birds"
    "Codec=indeo5 mpegaudio",
    "Rolic=intro.avi",
    "HelpWin",
    "  vw=640 vh=480",
    "  fn=help\\help.htm",
    "Background=full",
    "Icon=book.ico",
    "BGSoundDef=[music\\a.mid;",
    "  music\\b.mid]",
    "VertexMain=[0,0;800,0;800,600;0,600]",
    "Minimize",
    "  vx=740 vy=5",
    "  fn1=sys\\min1.bmp",
    "  fn2=sys\\min2.bmp",
    "  fn3=sys\\min3.bmp",
    "  hint=\xd1\xe2\xe5\xf0\xed\xf3\xf2\xfc",  // "Свернуть"
    "  wav=click.wav",
    "Close",
    "  vx=770 vy=5",
    "  fn1=sys\\cls1.bmp",
    "  fn2=sys\\cls2.bmp",
    "  fn3=sys\\cls3.bmp",
    "  hint=\xc2\xfb\xf5\xee\xe4",  // "Выход"
    "  wav=no",
    "",
    "Button 1",
    "  vx=10 vy=20",
    "  TextCaption=Contents",
    "  TextTX=2",
    "  TextTY=3",
    "  TextBX=60",
    "  TextBY=18",
    "  fn1=btn\\c1.bmp",
    "  TextFontName=Arial",
    "  TextFontSize=10",
    "  fn2=btn\\c2.bmp; TextFontStyleUp=bold",
    "  TextFontStyleMv=bold,italic",
    "  TextFontStyleDn=underline",
    "  fn3=btn\\c3.bmp",
    "  TextFontColorUp=0,0,0",
    "  TextFontColorMv=255,0,0",
    "  TextFontColorDn=0,0,255",
    "  go=html20=pages\\toc.htm",
    "  hint=Table of contents",
    "  wav=click.wav; TextFontSize=14",
    "",
    "SwitchOne 1",
    "  vx=100",
    "  vy=20",
    "  fn1=sw\\off.bmp; fn2=sw\\offm.bmp",
    "  fn3=sw\\onm.bmp",
    "  fn4=sw\\on.bmp",
    "  state=on",
    "  store=on",
    "  TextCaptionUp=Music off",
    "  TextCaptionDn=Music on",
    "  TextTXUp=1 TextTYUp=2",
    "  TextBXUp=30",
    "  TextBYUp=12",
    "  TextTXDn=3",
    "  TextTYDn=4",
    "  TextBXDn=31",
    "  TextBYDn=13",
    "  TextFontName=Tahoma",
    "  TextFontSize=8",
    "  TextFontStyleUp=bold",
    "  TextFontStyleMvUp=italic",
    "  TextFontStyleMvDn=underline",
    "  TextFontStyleDn=strikeout",
    "  TextFontColorUp=1,2,3",
    "  TextFontColorMvUp=4,5,6",
    "  TextFontColorMvDn=7,8,9",
    "  TextFontColorDn=10,11,12",
    "  goup=bgsound=off",
    "  godown=play=music\\a.mid",
    "  hint=Background music",
    "  wav=no",
    "",
    "SwitchGrp 1",
    "  vx=300 vy=20",
    "  fn1=g\\a1.bmp",
    "  fn2=g\\a2.bmp",
    "  fn3=g\\a3.bmp",
    "  fn4=g\\a4.bmp",
    "  state=on",
    "  store=off",
    "  group=1",
    "  TextCaptionUp=Large",
    "  TextTX=5 TextTY=6 TextBX=50 TextBY=16",
    "  TextFontStyleMvUp=bold",
    "  TextFontColorMvDn=0,255,0",
    "  go=size=large",
    "  hint=Large print",
    "  wav=g.wav",
    "SwitchGrp 1",
    "  vx=360 vy=20",
    "  fn1=g\\b1.bmp",
    "  fn2=g\\b2.bmp",
    "  fn3=g\\b3.bmp",
    "  fn4=g\\b4.bmp",
    "  state=off",
    "  store=on",
    "  group=1",
    "  go=html20=pages\\small.htm",
    "  hint=Small print",
    "  wav=g.wav",
    "",
    "_Html 1",
    "  vx=200 vy=50 vw=780 vh=550",
    "  fn=pages\\start.htm",
    "  number=20",
    "_FindTxt 1",
    "  vx=10 vy=100 vw=110 vh=120",
    "  frame=main",
    "  nofiles=[pages\\toc.htm;",
    "    pages\\index.htm]",
    "  number=1",
    "  hint=Find",
    "_Text 1",
    "  vx=10 vy=580 vw=400",
    "  font=Arial",
    "  size=9",
    "  style=bold,italic",
    "  color=0,0,128",
    "  value=Ready",
    "  ident=statusline",
    "  number=1",
    "_Popup 1",
    "  xfon=10 yfon=12",
    "  fnfon=pop\\fon.bmp",
    "  xbtn=15 ybtn=17",
    "  fnbtnup=[pop\\u1.bmp;pop\\u2.bmp]",
    "  fnbtnmove=[pop\\m1.bmp;pop\\m2.bmp]",
    "  fnbtndown=[pop\\d1.bmp;pop\\d2.bmp]",
    "  fontup=Arial sizeup=9",
    "  styleup=bold",
    "  colorup=0,0,0",
    "  fontmv=Verdana",
    "  sizemv=10",
    "  stylemv=bold,underline",
    "  colormv=255,255,255",
    "  caption=[Chapter 1. Birds;Index]",
    "  go=[html20=pages\\a.htm;",
    "      popup=2]",
    "  parent=main",
    "  type=HistoryBack",
    "  vertex=[0,0;100,0;100,50]",
    "_Tree 1",
    "  vw=190 vh=560",
    "  colorselect=0,0,128",
    "  colorselecttext=255,255,255",
    "  fn=tree\\toc.txt",
    "_Splitter 1",
    "  color=128,128,128",
    "_screen1 fon1.bmp",
    "",
    "Button 2",
    "  vx=1 vy=2",
    "  fn1=b2.bmp",
    "  fn2=b2m.bmp",
    "  fn3=b2d.bmp",
    "  TextCaption=Go back",
    "  go=history=back",
    "  hint=Back",
    "  wav=no",
    "_screen=fon2.bmp",
    "Button 2",
    "  vx=5 vy=6",
    "  fn1=b3.bmp fn2=b3m.bmp fn3=b3d.bmp",
    "  go=screen=1",
    "  hint=Home",
    "  wav=no",
    "_Path 2",
    "  vx=10 vy=10 vw=300 vh=30",
    "  pathdef=c:\\books\\",
    "  hint=Folder",
    "_Clip 2",
    "  vx=20 vy=40 vw=340 vh=280",
    "  bgcolor=0,0,0",
    "  html=20",
    "_Image 2",
    "  vx=400 vy=40 vw=780 vh=400",
    "  dir=slides\\birds",
    "_Popup 2",
    "  xfon=1 yfon=2 fnfon=p2.bmp xbtn=3 ybtn=4",
    "  fnbtnup=[] fnbtnmove=[] fnbtndown=[]",
    "  fontup=a sizeup=1 styleup= colorup=1,1,1",
    "  fontmv=b sizemv=2 stylemv= colormv=2,2,2",
    "  caption=[one] go=[popup=3] parent=",
    "  type=7 vertex=[]",
    "_screen3 fon3.bmp",
    "SwitchGrp 3",
    "  vx=1 vy=1 fn1=q1.bmp;fn2=q2.bmp;fn3=q3.bmp;fn4=q4.bmp;state=on;store=on;group=2",
    "  go=<cd>video\\a.avi",
    "  hint=Video;wav=no",
    "_Tree 3 vw=100 vh=300 colorselect=255 colorselecttext=no fn=<cd>toc.txt",
});

// Written by hand in the order in which ParseStruct must deliver the records. Buttons, switches
// and popups sit inside their screen; the other kinds go into one list per kind for the whole book
// and carry a screen index from 0, so "_Path 2" gets 1. Fields not set here must equal the
// defaults, because the records are compared whole.
RCatalogue ExpectedBook() {
    RCatalogue c;
    RInterfaceHeader& h = c.header;
    h.title = "\xca\xed\xe8\xe3\xe0 about birds";  // first letter upper-cased: "Книга"
    h.codec = "indeo5 mpegaudio";
    h.rolic = "intro.avi";
    h.helpwinVw = 640;
    h.helpwinVh = 480;
    // The help file is resolved to a full path, but the button images below stay relative as
    // written.
    h.helpwinFn = "d:\\run\\help\\help.htm";
    // The key is looked for as text inside a line, and the character after it is skipped even when
    // it is not "=". So "hint=Background music" yields "music", which replaces the "full" read
    // earlier.
    h.background = "music";  // "background" is found again in the switch's hint
    h.icon = {"book.ico"};
    // ";" ends the first line, so an empty element stands between the two.
    h.bgsounddef = {"d:\\run\\music\\a.mid", "", "d:\\run\\music\\b.mid"};
    h.vertexmain = std::vector<RPoint>{{0, 0}, {800, 0}, {800, 600}, {0, 600}};
    h.minimize.vx = 740;
    h.minimize.vy = 5;
    h.minimize.fn1 = "sys\\min1.bmp";
    h.minimize.fn2 = "sys\\min2.bmp";
    h.minimize.fn3 = "sys\\min3.bmp";
    h.minimize.hint = "\xd1\xe2\xe5\xf0\xed\xf3\xf2\xfc";
    h.minimize.wav = "click.wav";
    // The Minimize and Close blocks have no go line; the parser supplies the command, here and for
    // "exit" below.
    h.minimize.go = "minimize";
    h.close.vx = 770;
    h.close.vy = 5;
    h.close.fn1 = "sys\\cls1.bmp";
    h.close.fn2 = "sys\\cls2.bmp";
    h.close.fn3 = "sys\\cls3.bmp";
    h.close.hint = "\xc2\xfb\xf5\xee\xe4";
    h.close.wav = "no";
    h.close.go = "exit";

    // s1 and s2 refer into the vector. The resize to 3 further down may move the elements, so
    // neither may be used after it.
    c.screens.resize(2);
    RScreen& s1 = c.screens[0];
    RScreen& s2 = c.screens[1];

    RBtn b;
    b.vx = 10;
    b.vy = 20;
    b.textcaption = "contents";
    b.texttx = 2;
    b.textty = 3;
    b.textbx = 60;
    b.textby = 18;
    b.fn1 = "btn\\c1.bmp";
    b.textfontname = "arial";
    b.textfontsize = 10;  // the 14 stands on the line of the last key
    b.fn2 = "btn\\c2.bmp";
    b.textfontstyleup = fsBold;
    b.textfontstylemv = fsBold | fsItalic;
    b.textfontstyledn = fsUnderline;
    b.fn3 = "btn\\c3.bmp";
    b.textfontcolorup = RGBColor(0, 0, 0);
    b.textfontcolormv = RGBColor(255, 0, 0);
    b.textfontcolordn = RGBColor(0, 0, 255);
    b.go = "html20=pages\\toc.htm";  // not resolved
    b.hint = "table of contents";
    b.wav = "click.wav";
    s1.buttons.push_back(b);
    // Minimize and close are copied into the screen when its "_screen" line is read. Button 1
    // stands above that line and comes first; on the second screen the button with "screen=1"
    // stands below it and comes last. h.minimize and h.close must be filled before this point,
    // since push_back copies them.
    s1.buttons.push_back(h.minimize);
    s1.buttons.push_back(h.close);
    s1.background = "fon1.bmp";

    RSwthOne o;
    o.vx = 100;
    o.vy = 20;
    o.fn1 = "sw\\off.bmp";
    o.fn2 = "sw\\offm.bmp";
    o.fn3 = "sw\\onm.bmp";
    o.fn4 = "sw\\on.bmp";
    o.state = true;
    o.store = true;
    o.textcaptionup = "music off";
    o.textcaptiondn = "music on";
    o.texttxup = 1;
    o.texttyup = 2;
    o.textbxup = 30;
    o.textbyup = 12;
    o.texttxdn = 3;
    o.texttydn = 4;
    o.textbxdn = 31;
    o.textbydn = 13;
    o.textfontname = "tahoma";
    o.textfontsize = 8;
    o.textfontstyleup = fsBold;
    o.textfontstylemvup = fsItalic;
    o.textfontstylemvdn = fsUnderline;
    o.textfontstyledn = fsStrikeOut;
    o.textfontcolorup = RGBColor(1, 2, 3);
    o.textfontcolormvup = RGBColor(4, 5, 6);
    o.textfontcolormvdn = RGBColor(7, 8, 9);
    o.textfontcolordn = RGBColor(10, 11, 12);
    o.goup = "bgsound=off";
    // The part after "play=" is a file name and gets the full path; "off" in goup is left alone. A
    // plain button keeps its go text unresolved, so the rule differs by element kind.
    o.godown = "play=d:\\run\\music\\a.mid";
    o.hint = "background music";
    o.wav = "no";
    s1.switchOnes.push_back(o);

    RSwthGrp g;
    g.vx = 300;
    g.vy = 20;
    g.fn1 = "g\\a1.bmp";
    g.fn2 = "g\\a2.bmp";
    g.fn3 = "g\\a3.bmp";
    g.fn4 = "g\\a4.bmp";
    g.state = true;
    g.store = false;
    g.group = 1;
    g.textcaptionup = "large";
    g.texttx = 5;
    g.textty = 6;
    g.textbx = 50;
    g.textby = 16;
    g.textfontstylemvup = fsBold;
    g.textfontcolormvdn = RGBColor(0, 255, 0);
    g.go = "size=large";
    g.hint = "large print";
    g.wav = "g.wav";
    s1.switchGroups.push_back(g);
    // A fresh record, because the second block names no text keys: none of the caption, position,
    // style or colour values of the block before may carry over.
    RSwthGrp g2;
    g2.vx = 360;
    g2.vy = 20;
    g2.fn1 = "g\\b1.bmp";
    g2.fn2 = "g\\b2.bmp";
    g2.fn3 = "g\\b3.bmp";
    g2.fn4 = "g\\b4.bmp";
    g2.state = false;
    g2.store = true;
    g2.group = 1;
    // The command word and its "=" stay in front and the path behind them is resolved:
    // html20=pages\small.htm becomes html20=d:\run\pages\small.htm.
    g2.go = "html20=d:\\run\\pages\\small.htm";
    g2.hint = "small print";
    g2.wav = "g.wav";
    s1.switchGroups.push_back(g2);

    // Braces fill the members in declaration order: vx, vy, vw, vh, fn, number, screen. Reordering
    // the numeric members of the record would shift these values without a compile error.
    c.htmls.push_back({200, 50, 780, 550, "d:\\run\\pages\\start.htm", 20, 0});
    RFindTxt f;
    f.vx = 10;
    f.vy = 100;
    f.vw = 110;
    f.vh = 120;
    f.frame = "main";
    // A list may run over several lines, and blanks before the next entry are dropped. The empty
    // middle entry stays empty and does not turn into the program folder.
    f.nofiles = {"d:\\run\\pages\\toc.htm", "", "d:\\run\\pages\\index.htm"};
    f.number = 1;
    f.screen = 0;
    f.hint = "find";
    c.findTxts.push_back(f);
    RText t;
    t.vx = 10;
    t.vy = 580;
    t.vw = 400;
    t.font = "arial";
    t.size = 9;
    // Here the style remains text, while buttons and switches turn the same words into fs flags.
    t.style = "bold,italic";
    t.color = RGBColor(0, 0, 128);
    t.value = "ready";
    t.ident = "statusline";
    t.number = 1;
    t.screen = 0;
    c.texts.push_back(t);

    RPopupData p;
    p.xfon = 10;
    p.yfon = 12;
    p.fnfon = "pop\\fon.bmp";
    p.xbtn = 15;
    p.ybtn = 17;
    p.fnbtnup = {"d:\\run\\pop\\u1.bmp", "d:\\run\\pop\\u2.bmp"};
    p.fnbtnmove = {"d:\\run\\pop\\m1.bmp", "d:\\run\\pop\\m2.bmp"};
    p.fnbtndown = {"d:\\run\\pop\\d1.bmp", "d:\\run\\pop\\d2.bmp"};
    p.fontup = "arial sizeup=9";  // a string runs to ";" or the end of the line
    p.sizeup = 9;
    p.styleup = "bold";
    p.colorup = RGBColor(0, 0, 0);
    p.fontmv = "verdana";
    p.sizemv = 10;
    p.stylemv = "bold,underline";
    p.colormv = RGBColor(255, 255, 255);
    // List entries are resolved too. The first caption contains a dot and comes back with the
    // program folder in front; "Index", without one, is just lower-cased.
    p.caption = {"d:\\run\\chapter 1. birds", "index"};
    p.go = {"html20=d:\\run\\pages\\a.htm", "", "popup=2"};
    p.parent = "main";
    // A type given by name becomes its constant; the popup on screen 2 gives a number, 7, which is
    // kept.
    p.type = kPopupHistoryBack;
    // ";" separates the entries and "," does not, so the points stay as text pairs, unlike
    // vertexmain in the header, which becomes RPoint values.
    p.vertex = {"0,0", "100,0", "100,50"};
    s1.popups.push_back(p);

    // The members in order are vw, vh, the two colours, fn and screen. The tree's fn is kept
    // relative, unlike the fn of _Html.
    c.trees.push_back({190, 560, RGBColor(0, 0, 128), RGBColor(255, 255, 255), "tree\\toc.txt", 0});
    c.splitters.push_back({RGBColor(128, 128, 128), 0});

    RBtn b2;
    b2.vx = 1;
    b2.vy = 2;
    b2.fn1 = "b2.bmp";
    b2.fn2 = "b2m.bmp";
    b2.fn3 = "b2d.bmp";
    b2.textcaption = "go back";
    // Both the caption line and the go line contain "go". Reading "go back" skips the blank and
    // leaves "back", and the later "history=back" is not taken.
    b2.go = "back";  // "go" is found inside the caption first
    b2.hint = "back";
    b2.wav = "no";
    s2.buttons.push_back(b2);
    s2.buttons.push_back(h.minimize);
    s2.buttons.push_back(h.close);
    s2.background = "fon2.bmp";  // its screen number comes from the file name
    RBtn b3;
    b3.vx = 5;
    b3.vy = 6;
    // No ";" separates the three names on this line, so fn1 runs to its end; fn2 starts at its own
    // key and takes the rest, and fn3, being last, comes out as one name.
    b3.fn1 = "b3.bmp fn2=b3m.bmp fn3=b3d.bmp";
    b3.fn2 = "b3m.bmp fn3=b3d.bmp";
    b3.fn3 = "b3d.bmp";
    b3.go = "screen=1";
    b3.hint = "home";
    b3.wav = "no";
    s2.buttons.push_back(b3);

    RPathInput pi;
    pi.vx = 10;
    pi.vy = 10;
    pi.vw = 300;
    pi.vh = 30;
    pi.pathdef = "c:\\books\\";
    pi.screen = 1;
    pi.hint = "folder";
    c.pathInputs.push_back(pi);
    c.clips.push_back({20, 40, 340, 280, RGBColor(0, 0, 0), 20, 1});
    // A directory is resolved like a file name and also gets a closing backslash.
    c.images.push_back({400, 40, 780, 400, "d:\\run\\slides\\birds\\", 1});

    // This popup packs several keys into one line. Numbers end where their digits end and come out
    // right; strings run on, as xbtn and ybtn inside fnfon show. Lists written as [] come out
    // empty.
    RPopupData p2;
    p2.xfon = 1;
    p2.yfon = 2;
    p2.fnfon = "p2.bmp xbtn=3 ybtn=4";
    p2.xbtn = 3;
    p2.ybtn = 4;
    p2.fontup = "a sizeup=1 styleup= colorup=1,1,1";
    p2.sizeup = 1;
    p2.styleup = "colorup=1,1,1";
    p2.colorup = RGBColor(1, 1, 1);
    p2.fontmv = "b sizemv=2 stylemv= colormv=2,2,2";
    p2.sizemv = 2;
    p2.stylemv = "colormv=2,2,2";
    p2.colormv = RGBColor(2, 2, 2);
    p2.caption = {"one"};
    p2.go = {"one"};  // every list key starts at the first "[" of its line
    p2.parent = "";
    p2.type = 7;
    s2.popups.push_back(p2);

    c.screens.resize(3);
    RScreen& s3 = c.screens[2];
    // Screen 3 has no Button block and still gets the two copies from the header.
    s3.buttons = {h.minimize, h.close};
    s3.background = "fon3.bmp";
    RSwthGrp g3;
    g3.vx = 1;
    g3.vy = 1;
    g3.fn1 = "q1.bmp";
    g3.fn2 = "q2.bmp";
    g3.fn3 = "q3.bmp";
    g3.fn4 = "q4.bmp";
    g3.state = true;
    g3.store = true;
    g3.group = 2;
    // "<cd>" is replaced by the book's root d:\, not by the program folder d:\run\. The tree below
    // keeps "<cd>" in its fn.
    g3.go = "d:\\video\\a.avi";
    g3.hint = "video";
    g3.wav = "no";
    s3.switchGroups.push_back(g3);
    // A single number is red with the missing components read as -1; no digit is black.
    c.trees.push_back({100, 300, RGBColor(255, 255, 255), 0, "<cd>toc.txt", 2});
    return c;
}

TEST(ParseStruct, BookWithEveryElementKind) {
    const RCatalogue actual = ParseStruct(kBook, kFolders);
    const RCatalogue expected = ExpectedBook();
    // A mismatch must stop the test here, because the rows below index screens[s] in both
    // catalogues.
    ASSERT_EQ(actual.screens.size(), expected.screens.size());
    // One row per record kind; each compares the whole list, record by record.
    struct Row {
        std::string what;
        std::function<bool(const RCatalogue&, const RCatalogue&, std::size_t&)> sameEach;
    };
    // rows turns a selector into a comparer, so the loop is written once for lists of different
    // record types. The selectors return const auto&; plain auto would copy the list on each call.
    auto rows = [](auto list) {
        return [list](const RCatalogue& a, const RCatalogue& e, std::size_t& bad) {
            const auto& la = list(a);
            const auto& le = list(e);
            if (la.size() != le.size()) {
                // When the lengths differ, bad is the first position without a partner: 2 for
                // lists of 3 and 2 records.
                bad = std::min(la.size(), le.size());
                return false;
            }
            // bad itself is the counter, so on return false it holds the position of the first
            // difference.
            for (bad = 0; bad < la.size(); ++bad)
                if (!(la[bad] == le[bad])) return false;
            return true;
        };
    };
    std::vector<Row> table = {
        {"html", rows([](const RCatalogue& c) -> const auto& { return c.htmls; })},
        {"findtxt", rows([](const RCatalogue& c) -> const auto& { return c.findTxts; })},
        {"path", rows([](const RCatalogue& c) -> const auto& { return c.pathInputs; })},
        {"clip", rows([](const RCatalogue& c) -> const auto& { return c.clips; })},
        {"text", rows([](const RCatalogue& c) -> const auto& { return c.texts; })},
        {"image", rows([](const RCatalogue& c) -> const auto& { return c.images; })},
        {"tree", rows([](const RCatalogue& c) -> const auto& { return c.trees; })},
        {"splitter", rows([](const RCatalogue& c) -> const auto& { return c.splitters; })},
    };
    for (std::size_t s = 0; s < expected.screens.size(); ++s) {
        std::string n = "screen " + std::to_string(s + 1) + " ";
        // s is captured by value because the function is called after this loop has ended.
        table.push_back({n + "buttons", rows([s](const RCatalogue& c) -> const auto& { return c.screens[s].buttons; })});
        table.push_back(
            {n + "switchone", rows([s](const RCatalogue& c) -> const auto& { return c.screens[s].switchOnes; })});
        table.push_back(
            {n + "switchgrp", rows([s](const RCatalogue& c) -> const auto& { return c.screens[s].switchGroups; })});
        table.push_back({n + "popups", rows([s](const RCatalogue& c) -> const auto& { return c.screens[s].popups; })});
    }
    for (const Row& r : table) {
        std::size_t bad = 0;
        // EXPECT rather than ASSERT lets the remaining rows report too. The call sets bad before
        // the message is put together.
        EXPECT_TRUE(r.sameEach(actual, expected, bad)) << r.what << ": record " << bad << " differs";
    }
    for (std::size_t s = 0; s < expected.screens.size(); ++s)
        EXPECT_EQ(actual.screens[s].background, expected.screens[s].background) << "screen " << s + 1;
    EXPECT_TRUE(actual.header == expected.header);
    EXPECT_EQ(actual.screens.size(), 3u);
    // Catches a difference in a member that no row covers; both catalogues are then printed as
    // JSON to compare by eye.
    EXPECT_TRUE(actual == expected) << "read:\n" << CatalogueToJson(actual) << "expected:\n" << CatalogueToJson(expected);
}

}  // namespace
}  // namespace eb
