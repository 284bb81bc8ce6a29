// The readers of About.txt and Tesaurus.txt: item words and key order, links (mail for "@", cut
// at "?"), the thesaurus's reduced element set, its panes on the page it was started with, and
// the JSON authors see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe/about.h"
#include "describe/catalogue.h"
#include "describe/thesaurus.h"

namespace eb {
namespace {

// Worked out from the path text, so the readers can be tested without a book on disk. Relative
// page names are resolved against it: pages\other.htm becomes d:\run\pages\other.htm.
const RFolders kFolders = FoldersFromProgramFolder("d:\\run\\");

// The first text spreads its keys over five lines and the next two hold theirs on one, so both
// layouts are covered. The last text has a "?" in its value but an empty idenf, which makes it
// plain text and not a link.
const std::vector<std::string> kAbout = {
    "picture=about\\back.bmp",
    "vertex=[0,0; 300,0; 300,200; 0,200]",
    "text vx=20 vy=30",
    "font=arial; size=12 style=bold underline",
    "color=0,0,255",
    "value=info@example.com?subject=hi",
    "idenf=url",
    "text vx=20 vy=60 font=arial; size=10 style=; color=0,0,0 value=https://example.com/book; idenf=url",
    "text vx=20 vy=90 font=arial; size=10 style=italic; color=0,0,0 value=version 1.0? yes; idenf=",
    "button vx=250 vy=160",
    "fn1=about\\ok1.bmp; fn2=about\\ok2.bmp",
    "hint=close; wav=click.wav",
};

TEST(AboutReader, ReadsPictureOutlineTextsAndButtons) {
    RAboutSources src;
    const RAboutDescription d = ParseAbout(kAbout, kFolders, &src);
    EXPECT_EQ(d.picture, "about\\back.bmp");
    ASSERT_TRUE(d.vertex);
    EXPECT_EQ(d.vertex->size(), 4u);
    ASSERT_EQ(d.texts.size(), 3u);
    // Collected from five lines. The value is kept whole, with its "?subject=hi"; cutting it is
    // left to AboutLinkOf.
    EXPECT_EQ(d.texts[0], (RAboutText{20, 30, "arial", 12, "bold underline", RGBColor(0, 0, 255),
                                      "info@example.com?subject=hi", "url"}));
    EXPECT_EQ(d.texts[2].value, "version 1.0? yes");
    ASSERT_EQ(d.buttons.size(), 1u);
    EXPECT_EQ(d.buttons[0], (RAboutBtn{250, 160, "about\\ok1.bmp", "about\\ok2.bmp", "close", "click.wav"}));
    EXPECT_EQ(src.picture, 1u);
    ASSERT_EQ(src.texts.size(), 3u);
    EXPECT_EQ(src.texts[1].line, 8u);
    ASSERT_EQ(src.buttons.size(), 1u);
    EXPECT_EQ(src.buttons[0].line, 10u);
    // ranToEnd stays false because every key of the button was found before the lines ran out.
    EXPECT_FALSE(src.buttons[0].ranToEnd);
}

TEST(AboutReader, LinksAreMailForAtAndShownUpToTheQuestionMark) {
    const RAboutDescription d = ParseAbout(kAbout, kFolders);
    // text is an index into d.texts. The first case shows that the target keeps the query while
    // the shown text stops before the "?".
    struct Case {
        std::size_t text;
        bool link;
        std::string target, shown;
    } cases[] = {
        {0, true, "mailto:info@example.com?subject=hi", "info@example.com"},
        {1, true, "https://example.com/book", "https://example.com/book"},
        {2, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The result is empty when the text is no link, as for the third text, whose idenf is
        // empty.
        const auto link = AboutLinkOf(d.texts[c.text]);
        ASSERT_EQ(link.has_value(), c.link);
        if (!link) continue;
        EXPECT_EQ(link->target, c.target);
        EXPECT_EQ(link->shown, c.shown);
    }
}

TEST(AboutReader, BadInputGivesWhatCanBeRead) {
    // Empty; one single line (no CR ends); a button whose keys run out; a text line wins over "button".
    EXPECT_EQ(ParseAbout({}, kFolders), RAboutDescription{});
    const RAboutDescription one =
        ParseAbout({"picture=a.bmp; text vx=1 vy=2 font=x; size=3 style=; color=1,2,3 value=v; idenf=url"}, kFolders);
    // The picture is not taken from this single line, yet the text on the same line is still read.
    EXPECT_TRUE(one.picture.empty());
    ASSERT_EQ(one.texts.size(), 1u);
    RAboutSources src;
    const RAboutDescription cut = ParseAbout({"picture=b.bmp", "button vx=5 vy=6", "fn1=x.bmp"}, kFolders, &src);
    EXPECT_EQ(cut.picture, "b.bmp");
    ASSERT_EQ(cut.buttons.size(), 1u);
    EXPECT_EQ(cut.buttons[0].fn1, "x.bmp");
    // The button is kept with the keys it has, and the sources record the first key that could not
    // be found, here fn2.
    EXPECT_TRUE(src.buttons[0].ranToEnd);
    EXPECT_EQ(src.buttons[0].missing, "fn2");
    // "textbutton" contains both element words, and a single text comes out of it.
    const RAboutDescription both = ParseAbout({"textbutton vx=1"}, kFolders);
    EXPECT_EQ(both.texts.size(), 1u);
    EXPECT_TRUE(both.buttons.empty());
}

// Read by both ParseThesaurus and ParseStruct, so it mixes elements the thesaurus keeps with ones
// it ignores: background, switchone and _clip. The number after an element's name is its screen,
// counted from 1.
const std::vector<std::string> kThesaurus = {
    "title=whatever",
    "icon=tes.ico",
    "minimize vx=10 vy=2 fn1=min1.bmp; fn2=min2.bmp; fn3=min3.bmp; hint=down; wav=no",
    "close vx=30 vy=2 fn1=cl1.bmp; fn2=cl2.bmp; fn3=cl3.bmp; hint=shut; wav=no",
    "background=ignored.bmp",
    "_screen=tes\\back1.bmp",
    "button 1 vx=50 vy=400 fn1=b1.bmp; fn2=b2.bmp; fn3=b3.bmp; go=back; hint=back; wav=no",
    "button 2 vx=60 vy=400 fn1=c1.bmp; fn2=c2.bmp; fn3=c3.bmp; go=forward; hint=fwd; wav=no",
    "switchone 1 vx=1 vy=1 fn1=a; fn2=b; fn3=c; fn4=d; state=on; store=on; goup=x; godown=y; hint=h; wav=no",
    "_html 3 vx=10 vy=30 vw=400 vh=300 fn=pages\\other.htm; number=1",
    "_findtxt 2 vx=10 vy=340 vw=200 vh=20 frame=on; nofiles=[] number=1 hint=find",
    "_text 4 vx=220 vy=340 vw=400 font=arial; size=9 style=; color=0,0,0 value=hi; ident=x; number=1",
    "_clip 1 vx=1 vy=1 vw=1 vh=1 bgcolor=0,0,0 html=1",
};

TEST(ThesaurusReader, ReducedElementSetOnTheStartPage) {
    // The anchor is part of the page name and has to reach the pane unchanged.
    const std::string page = "d:\\run\\tes\\start.htm#top";
    RSourceMap sources;
    const RCatalogue c = ParseThesaurus(kThesaurus, kFolders, &page, &sources);
    // The title is a constant; the "title=whatever" line has no effect here.
    EXPECT_EQ(c.header.title, kThesaurusTitle1251);
    EXPECT_EQ(c.header.icon, (TDynamicStringArray{"tes.ico"}));
    EXPECT_TRUE(c.header.background.empty());
    // The close line has no go key, so "exit" is supplied by the reader.
    EXPECT_EQ(c.header.close.go, "exit");
    // Only two screens, although _html names 3 and _text names 4: those elements move to the first
    // screen and create none of their own.
    ASSERT_EQ(c.screens.size(), 2u);
    EXPECT_EQ(c.screens[0].background, "tes\\back1.bmp");
    // The screen's minimize and close copies first, then its own button; the switch is not read.
    ASSERT_EQ(c.screens[0].buttons.size(), 3u);
    EXPECT_EQ(c.screens[0].buttons[0].go, "minimize");
    EXPECT_EQ(c.screens[0].buttons[1].go, "exit");
    EXPECT_EQ(c.screens[0].buttons[2].go, "back");
    // The minimize and close copies go to the first screen only, so the second has just its own
    // button.
    EXPECT_EQ(c.screens[1].buttons.size(), 1u);
    EXPECT_TRUE(c.screens[0].switchOnes.empty());
    EXPECT_TRUE(c.clips.empty());
    // Panes, fields and texts all on the first screen, the pane on the page given.
    ASSERT_EQ(c.htmls.size(), 1u);
    EXPECT_EQ(c.htmls[0].screen, 0);
    EXPECT_EQ(c.htmls[0].fn, page);
    ASSERT_EQ(c.findTxts.size(), 1u);
    EXPECT_EQ(c.findTxts[0].screen, 0);
    ASSERT_EQ(c.texts.size(), 1u);
    EXPECT_EQ(c.texts[0].screen, 0);
    EXPECT_EQ(c.texts[0].value, "hi");
    // Without a page (the authors' tool) the pane keeps what it says.
    EXPECT_EQ(ParseThesaurus(kThesaurus, kFolders).htmls[0].fn, "d:\\run\\pages\\other.htm");
    // No lines give no screens, not even an empty first one.
    EXPECT_EQ(ParseThesaurus({}, kFolders).screens.size(), 0u);
}

TEST(ThesaurusReader, StructReadingIsUnchanged) {
    // The same lines read as Struct.txt keep every element and header value.
    const RCatalogue c = ParseStruct(kThesaurus, kFolders);
    EXPECT_EQ(c.header.background, "ignored.bmp");
    // Here the screen numbers count: _text 4 brings the number of screens to four, and _html 3
    // lands at index 2.
    EXPECT_EQ(c.screens.size(), 4u);
    EXPECT_EQ(c.screens[0].switchOnes.size(), 1u);
    EXPECT_EQ(c.clips.size(), 1u);
    EXPECT_EQ(c.htmls.at(0).screen, 2);
}

TEST(ThesaurusReader, JsonShowsThesaurusAndAbout) {
    const RCatalogue t = ParseThesaurus(kThesaurus, kFolders);
    const RAboutDescription a = ParseAbout(kAbout, kFolders);
    // The main catalogue is empty, so the thesaurus and about values found below can only come
    // from the two extra arguments.
    const std::string json = CatalogueToJson(RCatalogue{}, nullptr, &t, &a);
    EXPECT_NE(json.find("\"thesaurus\": {"), std::string::npos);
    // The title is held in Windows-1251 but must come out of the JSON as UTF-8, the encoding of
    // this literal.
    EXPECT_NE(json.find("\"title\": \"Тезаурус\""), std::string::npos);
    EXPECT_NE(json.find("\"about\": {"), std::string::npos);
    EXPECT_NE(json.find("\"link\": \"mailto:info@example.com?subject=hi\""), std::string::npos);
    EXPECT_NE(json.find("\"shown\": \"info@example.com\""), std::string::npos);
    // Without a description passed in, the section is left out altogether and not written empty.
    EXPECT_EQ(CatalogueToJson(RCatalogue{}).find("\"about\""), std::string::npos);
}

}  // namespace
}  // namespace eb
