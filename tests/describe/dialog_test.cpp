// The reader of Dialog.txt: element words and their precedence, dialog numbers, the fixed key
// order, switch-group captions, dropped and unfinished elements, and the JSON authors see.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "describe/catalogue.h"
#include "describe/dialog.h"

namespace eb {
namespace {

// Relative paths in the tests resolve against this folder: the switch command "pages\find.htm"
// comes back below as "d:\run\pages\find.htm".
const RFolders kFolders = FoldersFromProgramFolder("d:\\run\\");

const std::vector<std::string> kMessage = {
    "_picture=dlg\\dlg1.bmp", "_text 1", "vx=16 vy=40 vw=384", "font=arial", "size=11", "style=bold italic",
    "color=232,236,255",      "value=unused",
    "_button 1",              "vx=160 vy=92", "align=middle", "fn1=ok-1.bmp", "fn2=ok-2.bmp", "fn3=ok-3.bmp",
    "go=yes",                 "hint=close it", "wav=click.wav"};

// Builds one complete switch group for the given dialog, varying just the state and the command.
// The four style values and the four colours all differ, so a reader that mixed up the up,
// move-up, move-down and down fields would be caught. The caption keys stand between "vy" and
// "fn1", outside the fixed order, and "wav" comes last to complete the element.
std::vector<std::string> Member(int dialog, const char* state, const char* go) {
    return {"switchgrp " + std::to_string(dialog),
            "vx=16 vy=88",
            "textcaptionup=by index; textcaptiondn=on; textfontname=arial; textfontsize=9",
            "texttx=26 textty=4 textbx=116 textby=20",
            "textfontstyleup=; textfontstylemvup=bold; textfontstylemvdn=italic; textfontstyledn=underline",
            "textfontcolorup=1,2,3; textfontcolormvup=4,5,6; textfontcolormvdn=7,8,9; textfontcolordn=10,11,12",
            "fn1=sw-1.bmp",
            "fn2=sw-2.bmp",
            "fn3=sw-3.bmp",
            "fn4=sw-4.bmp",
            std::string("state=") + state,
            "store=on",
            "group=1",
            std::string("go=") + go,
            "hint=mode",
            "wav=no"};
}

// The first list is taken by value, so the shared constants passed in stay unchanged and calls can
// be nested.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DialogReader, MessageDialogReadsEveryKey) {
    const RDialogCatalogue c = ParseDialogs(kMessage, kFolders);
    ASSERT_EQ(c.dialogs.size(), 1u);
    const RDialog& d = c.dialogs[0];
    EXPECT_EQ(d.picture, "dlg\\dlg1.bmp");
    EXPECT_EQ(d.text, (RDialogText{16, 40, 384, "arial", 11, "bold italic", RGBColor(232, 236, 255), "unused"}));
    ASSERT_EQ(d.buttons.size(), 1u);
    EXPECT_EQ(d.buttons[0], (RDialogBtn{160, 92, "middle", "ok-1.bmp", "ok-2.bmp", "ok-3.bmp", "yes", "close it",
                                        "click.wav"}));
    EXPECT_TRUE(d.switches.empty());
}

TEST(DialogReader, SwitchGroupMembersWithCaptions) {
    // Both blocks name dialog 2, so they must gather in one record as two switches in file order,
    // not replace each other as pictures do.
    const RDialogCatalogue c =
        ParseDialogs(Join(Member(2, "on", "findtxtall"), Member(2, "off", "pages\\find.htm")), kFolders);
    ASSERT_EQ(c.dialogs.size(), 2u);
    EXPECT_TRUE(c.dialogs[0] == RDialog{});  // dialog 1 never described
    ASSERT_EQ(c.dialogs[1].switches.size(), 2u);
    const RSwthGrp& s = c.dialogs[1].switches[0];
    EXPECT_EQ(s.vx, 16);
    EXPECT_EQ(s.vy, 88);
    EXPECT_EQ(s.fn4, "sw-4.bmp");
    EXPECT_TRUE(s.state);
    EXPECT_TRUE(s.store);
    EXPECT_EQ(s.group, 1);
    EXPECT_EQ(s.go, "findtxtall");
    EXPECT_EQ(s.textcaptionup, "by index");
    EXPECT_EQ(s.textcaptiondn, "on");
    EXPECT_EQ(s.textfontsize, 9);
    EXPECT_EQ(s.textbx, 116);
    // The key is present with an empty value, which means no style bits at all.
    EXPECT_EQ(s.textfontstyleup, 0);
    EXPECT_EQ(s.textfontstylemvup, fsBold);
    EXPECT_EQ(s.textfontstylemvdn, fsItalic);
    EXPECT_EQ(s.textfontstyledn, fsUnderline);
    EXPECT_EQ(s.textfontcolormvdn, RGBColor(7, 8, 9));
    EXPECT_FALSE(c.dialogs[1].switches[1].state);
    // A switch command is resolved like a path.
    EXPECT_EQ(c.dialogs[1].switches[1].go, "d:\\run\\pages\\find.htm");
}

TEST(DialogReader, Table) {
    // Each check is a void lambda, so a failing ASSERT inside it leaves just that lambda and the
    // loop goes on with the next row.
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        std::function<void(const RDialogCatalogue&)> check;
    };
    // Checks that use at(0) throw when the list is too short, where plain indexing would read past
    // its end. Those that index directly first assert the size.
    const std::vector<Case> cases = {
        {"the picture line's number may be in the file name",
         {"_picture dlg\\dlg3.bmp"},
         [](const RDialogCatalogue& c) {
             // The number is the 3 in "dlg3", so the list grows to three and the first two entries
             // stay default records.
             ASSERT_EQ(c.dialogs.size(), 3u);
             EXPECT_EQ(c.dialogs[2].picture, "dlg\\dlg3.bmp");
         }},
        {"the picture name ends at \";\" and is trimmed",
         {"_picture=  pic 1.bmp ; note"},
         [](const RDialogCatalogue& c) {
             // The value is cut at ";" to "  pic 1.bmp " and then trimmed at both ends; the inner
             // space stays. The 1 in the name makes it dialog 1.
             ASSERT_EQ(c.dialogs.size(), 1u);
             EXPECT_EQ(c.dialogs[0].picture, "pic 1.bmp");
         }},
        {"a later picture of the same dialog replaces the earlier",
         {"_picture=a1.bmp", "_picture=b1.bmp"},
         [](const RDialogCatalogue& c) { EXPECT_EQ(c.dialogs.at(0).picture, "b1.bmp"); }},
        {"\"_picture\" wins over \"_button\" in one line",
         {"_picture=_button1.bmp"},
         [](const RDialogCatalogue& c) {
             // The whole value is kept as the file name although it contains an element word, and
             // its 1 gives the dialog number.
             EXPECT_EQ(c.dialogs.at(0).picture, "_button1.bmp");
             EXPECT_TRUE(c.dialogs.at(0).buttons.empty());
         }},
        {"dialog numbers out of range drop the element but consume its lines",
         Join({"_button 0", "vx=1 vy=2", "align=left", "fn1=a", "fn2=b", "fn3=c", "go=no", "hint=h", "wav=w",
               "_picture=x1001.bmp", "_text -3"},
              {"vx=1", "vy=2", "vw=3", "font=f", "size=1", "style=", "color=1,1,1", "value=", "_picture=ok2.bmp"}),
         [](const RDialogCatalogue& c) {
             // Three elements are dropped: button 0, picture 1001 and text -3. The button still
             // takes its lines up to "wav=w" and the text up to "value=", so reading resumes at
             // "_picture=ok2.bmp", which is dialog 2. Slot 1 exists just because the list grew to
             // two.
             ASSERT_EQ(c.dialogs.size(), 2u);
             EXPECT_TRUE(c.dialogs[0] == RDialog{});
             EXPECT_EQ(c.dialogs[1].picture, "ok2.bmp");
         }},
        {"lines without the due key are skipped",
         {"_button 1", "comment", "vx=5", "noise", "vy=6", "align=right", "fn1=a", "fn2=b", "fn3=c", "go=findnext1",
          "hint=h", "wav=w"},
         [](const RDialogCatalogue& c) {
             // While "vx" is due, "comment" is passed over, and "noise" likewise while "vy" is
             // due. Unknown lines therefore neither end an element nor shift its keys.
             ASSERT_EQ(c.dialogs.at(0).buttons.size(), 1u);
             EXPECT_EQ(c.dialogs[0].buttons[0].vx, 5);
             EXPECT_EQ(c.dialogs[0].buttons[0].vy, 6);
             EXPECT_EQ(c.dialogs[0].buttons[0].go, "findnext1");
         }},
        {"an element lacking a key reads to the end and keeps what it read",
         {"_text 1", "vx=7 vy=8", "font=arial", "_picture=late1.bmp"},
         [](const RDialogCatalogue& c) {
             // After "vy" the due key is "vw", so the font line is no match and the search runs
             // off the end of the lines. The unfinished text is still stored with its two
             // coordinates.
             ASSERT_EQ(c.dialogs.size(), 1u);
             EXPECT_EQ(c.dialogs[0].text.vx, 7);
             EXPECT_EQ(c.dialogs[0].text.vy, 8);
             EXPECT_EQ(c.dialogs[0].picture, "");  // eaten by the search for "vw"
         }},
        {"a file without line ends is one line: only its first element",
         {"_picture=dlg1.bmp _text 1 vx=1 vy=2 vw=3 font=f size=4 style= color=1,2,3 value="},
         [](const RDialogCatalogue& c) {
             ASSERT_EQ(c.dialogs.size(), 1u);
             // With no ";" and no line end to stop it, the picture value takes the rest of the
             // line, and the text element inside it is never started.
             EXPECT_EQ(c.dialogs[0].picture, "dlg1.bmp _text 1 vx=1 vy=2 vw=3 font=f size=4 style= color=1,2,3 value=");
             EXPECT_EQ(c.dialogs[0].text, RDialogText{});
         }},
        {"absurd numbers are read as written, unreadable ones as -1",
         {"_button 1 vx=99999999999 vy=-2147483648 align=x fn1= fn2= fn3= go= hint= wav="},
         [](const RDialogCatalogue& c) {
             ASSERT_EQ(c.dialogs.at(0).buttons.size(), 1u);
             // 99999999999 does not fit in 32 bits and counts as unreadable, while -2147483648 is
             // the lowest value that does fit and must come through exactly.
             EXPECT_EQ(c.dialogs[0].buttons[0].vx, -1);
             // Written as a subtraction because 2147483648 alone does not fit in a 32-bit int.
             EXPECT_EQ(c.dialogs[0].buttons[0].vy, -2147483647 - 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(ParseDialogs(c.lines, kFolders));
    }
}

TEST(DialogReader, SourcesGiveLinesForTheChecker) {
    std::vector<RDialogSource> sources;
    const auto lines = Join(Join(kMessage, {"_button 0", "vx=1"}), {});
    ParseDialogs(lines, kFolders, &sources);
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0].kind, TDialogElement::Picture);
    EXPECT_EQ(sources[0].line, 1u);
    EXPECT_EQ(sources[2].kind, TDialogElement::Button);
    // Dialog indexes in the source list are zero-based, so dialog 1 is 0 and a dropped element is
    // -1.
    EXPECT_EQ(sources[2].dialog, 0);
    EXPECT_EQ(KeyLine(sources[2].keys, "fn3"), 14u);
    // Button 0 is dropped from the catalogue but keeps its entry here. It is also unfinished: "vx"
    // was found, then the search for "vy" ran to the end.
    EXPECT_EQ(sources[3].dialog, -1);
    EXPECT_TRUE(sources[3].ranToEnd);
    EXPECT_EQ(sources[3].missing, "vy");
}

TEST(DialogReader, JsonListsTheDialogsAfterTheScreens) {
    const RDialogCatalogue c = ParseDialogs(Join(kMessage, Member(1, "on", "findtxtall")), kFolders);
    const std::string json = CatalogueToJson(RCatalogue{}, &c);
    const std::size_t dialogs = json.find("\"dialogs\": [");
    ASSERT_NE(dialogs, std::string::npos);
    // The offset of the dialogs array is also where the searches below start, so a match in the
    // screens part cannot satisfy them.
    EXPECT_LT(json.find("\"screens\""), dialogs);
    // The backslash of the file name must be escaped in the JSON, and the style text "bold italic"
    // is split into an array of two words.
    for (const char* part : {"\"_picture\": \"dlg\\\\dlg1.bmp\"", "\"style\": [\"bold\", \"italic\"]",
                             "\"align\": \"middle\"", "\"textcaptionup\": \"by index\"", "\"go\": \"findtxtall\""})
        EXPECT_NE(json.find(part, dialogs), std::string::npos) << part;
    // Without a dialog catalogue the key is left out altogether, not written as an empty array.
    EXPECT_EQ(CatalogueToJson(RCatalogue{}).find("dialogs"), std::string::npos);
}

}  // namespace
}  // namespace eb
