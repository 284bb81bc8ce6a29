/*
 * Turns the lines of an interface description into a catalogue: header values first, then the
 * elements of each screen. An element is recognised by a word in its line; a table of key readers
 * bound to the fields of a fresh record then goes to ReadKeyBlock, which fills the record and
 * moves the line index on. Buttons, switches and popups are stored inside their screen, the other
 * records in lists for the whole catalogue that carry a screen number. The header has to be parsed
 * before the elements, because a "_screen" line copies the header's minimize and close buttons. An
 * optional source map notes the line each item came from.
 */
#include "describe/catalogue.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "describe/keyblock.h"
#include "describe/keyreaders.h"
#include "describe/values.h"
#include "store/text1251.h"

namespace eb {

namespace {

using namespace keyreaders;

// The readers write straight into b, so b must outlive the list. There is no "go" key:
// ParseInterfaceHeader sets the command of these two buttons itself.
std::vector<RKeyReader> BtnSubKeys(RBtn& b) {
    return {Int("vx", b.vx), Int("vy", b.vy),    Str("fn1", b.fn1, 4), Str("fn2", b.fn2, 4),
            Str("fn3", b.fn3, 4), Str("hint", b.hint, 5), Str("wav", b.wav, 4)};
}

// The number given with a Str key is the key's length plus one, where the value starts: 4 for
// "fn1", 12 for "textcaption". A renamed key needs its number changed too.
void ReadButton(const Lines& lines, std::size_t& i, RBtn& b, RItemSource* src) {
    const std::vector<RKeyReader> keys = {Int("vx", b.vx),         Int("vy", b.vy),         Str("fn1", b.fn1, 4),
                                          Str("fn2", b.fn2, 4),    Str("fn3", b.fn3, 4),    Str("go", b.go, 3),
                                          Str("hint", b.hint, 5),  Str("wav", b.wav, 4)};
    const std::vector<RKeyReader> text = {
        Str("textcaption", b.textcaption, 12),
        Int("texttx", b.texttx, 3),
        Int("textty", b.textty, 3),
        Int("textbx", b.textbx, 3),
        Int("textby", b.textby, 3),
        Str("textfontname", b.textfontname, 13),
        Int("textfontsize", b.textfontsize, 13),
        Style("textfontstyleup", b.textfontstyleup, 16),
        Style("textfontstylemv", b.textfontstylemv, 16),
        Style("textfontstyledn", b.textfontstyledn, 16),
        Color("textfontcolorup", b.textfontcolorup, 14),
        Color("textfontcolormv", b.textfontcolormv, 14),
        Color("textfontcolordn", b.textfontcolordn, 14),
    };
    ReadKeyBlock(lines, i, keys, text, src);
}

// The caption font keys, the same for single switches and switch-group members.
template <class TSwitch>
void AddSwitchFontKeys(std::vector<RKeyReader>& text, TSwitch& s) {
    // Works for any record with these field names; the caption texts and positions differ between
    // the two switch kinds and are listed by the callers before this is added.
    text.insert(text.end(), {
        Str("textfontname", s.textfontname, 13),
        Int("textfontsize", s.textfontsize, 13),
        Style("textfontstyleup", s.textfontstyleup, 16),
        Style("textfontstyledn", s.textfontstyledn, 16),
        Style("textfontstylemvup", s.textfontstylemvup, 18),
        Style("textfontstylemvdn", s.textfontstylemvdn, 18),
        Color("textfontcolorup", s.textfontcolorup, 14),
        Color("textfontcolordn", s.textfontcolordn, 14),
        Color("textfontcolormvup", s.textfontcolormvup, 16),
        Color("textfontcolormvdn", s.textfontcolormvdn, 16),
    });
}

// A single switch has its own caption position for each state (up and dn) and two targets, "goup"
// and "godown"; a group member has one position and one "go".
void ReadSwitchOne(const Lines& lines, std::size_t& i, RSwthOne& s, const RFolders& folders, RItemSource* src) {
    const std::vector<RKeyReader> keys = {
        Int("vx", s.vx),          Int("vy", s.vy),           Str("fn1", s.fn1, 4),
        Str("fn2", s.fn2, 4),     Str("fn3", s.fn3, 4),      Str("fn4", s.fn4, 4),
        OnOff("state", s.state, 6), OnOff("store", s.store, 6), Path("goup", s.goup, 5, folders),
        Path("godown", s.godown, 7, folders), Str("hint", s.hint, 5), Str("wav", s.wav, 4)};
    std::vector<RKeyReader> text = {
        Str("textcaptionup", s.textcaptionup, 14),
        Str("textcaptiondn", s.textcaptiondn, 14),
        Int("texttxup", s.texttxup, 3),
        Int("texttyup", s.texttyup, 3),
        Int("textbxup", s.textbxup, 3),
        Int("textbyup", s.textbyup, 3),
        Int("texttxdn", s.texttxdn, 3),
        Int("texttydn", s.texttydn, 3),
        Int("textbxdn", s.textbxdn, 3),
        Int("textbydn", s.textbydn, 3),
    };
    AddSwitchFontKeys(text, s);
    ReadKeyBlock(lines, i, keys, text, src);
}

// Hands back the result of ReadKeyBlock for ReadSwitchGroupBlock; ParseInterfaceElements does not
// use it.
bool ReadSwitchGroup(const Lines& lines, std::size_t& i, RSwthGrp& s, const RFolders& folders, RItemSource* src) {
    const std::vector<RKeyReader> keys = {
        Int("vx", s.vx),          Int("vy", s.vy),           Str("fn1", s.fn1, 4),
        Str("fn2", s.fn2, 4),     Str("fn3", s.fn3, 4),      Str("fn4", s.fn4, 4),
        OnOff("state", s.state, 6), OnOff("store", s.store, 6), Int("group", s.group),
        Path("go", s.go, 3, folders), Str("hint", s.hint, 5), Str("wav", s.wav, 4)};
    std::vector<RKeyReader> text = {
        Str("textcaptionup", s.textcaptionup, 14),
        Str("textcaptiondn", s.textcaptiondn, 14),
        Int("texttx", s.texttx, 3),
        Int("textty", s.textty, 3),
        Int("textbx", s.textbx, 3),
        Int("textby", s.textby, 3),
    };
    AddSwitchFontKeys(text, s);
    return ReadKeyBlock(lines, i, keys, text, src);
}

void ReadPopup(const Lines& lines, std::size_t& i, RPopupData& p, const RFolders& folders, RItemSource* src) {
    // A popup type may be a word or a number. "type=favorite" sets kPopupFavorite; a value that
    // matches none of the four words, such as "type=2", is read again as a number from the key's
    // position.
    RKeyReader type{"type", [&p](const Lines& l, std::size_t& at, std::size_t pos) {
                        std::string v = ReadStringValue(l[at], pos + 5);
                        // Folds ASCII letters only, which is enough for the four words compared
                        // below.
                        for (char& c : v)
                            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
                        if (v == "historyback")
                            p.type = kPopupHistoryBack;
                        else if (v == "historyforward")
                            p.type = kPopupHistoryForward;
                        else if (v == "favorite")
                            p.type = kPopupFavorite;
                        else if (v == "contexthtml")
                            p.type = kPopupContextHtml;
                        else
                            p.type = ReadIntValue(l[at], pos);
                    }};
    const std::vector<RKeyReader> keys = {
        Int("xfon", p.xfon),
        Int("yfon", p.yfon),
        Str("fnfon", p.fnfon, 6),
        Int("xbtn", p.xbtn),
        Int("ybtn", p.ybtn),
        List("fnbtnup", p.fnbtnup, folders),
        List("fnbtnmove", p.fnbtnmove, folders),
        List("fnbtndown", p.fnbtndown, folders),
        Str("fontup", p.fontup, 7),
        Int("sizeup", p.sizeup),
        Str("styleup", p.styleup, 8),
        Color("colorup", p.colorup, 8),
        Str("fontmv", p.fontmv, 7),
        Int("sizemv", p.sizemv),
        Str("stylemv", p.stylemv, 8),
        Color("colormv", p.colormv, 8),
        List("caption", p.caption, folders),
        List("go", p.go, folders),
        Str("parent", p.parent, 7),
        type,
        List("vertex", p.vertex, folders),
    };
    ReadKeyBlock(lines, i, keys, {}, src);
}

// The order decides: a line is searched for these words from the top and the first one found wins,
// wherever in the line it stands. A line with both "button" and "_text" is therefore a button.
// ElementWord reads the same table the other way round.
constexpr std::array<std::pair<std::string_view, TElementKind>, 13> kWords = {{
    {"button", TElementKind::Button},
    {"switchone", TElementKind::SwitchOne},
    {"switchgrp", TElementKind::SwitchGrp},
    {"_html", TElementKind::Html},
    {"_findtxt", TElementKind::FindTxt},
    {"_path", TElementKind::Path},
    {"_clip", TElementKind::Clip},
    {"_text", TElementKind::Text},
    {"_image", TElementKind::Image},
    {"_popup", TElementKind::Popup},
    {"_tree", TElementKind::Tree},
    {"_splitter", TElementKind::Splitter},
    {"_screen", TElementKind::Screen},
}};

// The index an element's record takes (see RElementSource::index).
std::size_t NextIndex(TElementKind kind, const RScreen* s, const RCatalogue& c, const RSourceMap& sources,
                      std::int32_t screen) {
    // The record has not been stored yet, so the size of its list is the index it will get. Lists
    // inside a screen count from 0 on each screen, the others run through the catalogue: if screen
    // 1 has one button and one "_html", the first button on screen 2 gets index 0 but its first
    // "_html" gets 1.
    if (s) {
        switch (kind) {
            case TElementKind::Button: return s->buttons.size();
            case TElementKind::SwitchOne: return s->switchOnes.size();
            case TElementKind::SwitchGrp: return s->switchGroups.size();
            case TElementKind::Popup: return s->popups.size();
            case TElementKind::Html: return c.htmls.size();
            case TElementKind::FindTxt: return c.findTxts.size();
            case TElementKind::Path: return c.pathInputs.size();
            case TElementKind::Clip: return c.clips.size();
            case TElementKind::Text: return c.texts.size();
            case TElementKind::Image: return c.images.size();
            case TElementKind::Tree: return c.trees.size();
            case TElementKind::Splitter: return c.splitters.size();
            case TElementKind::Screen: break;
        }
    }
    // "_screen" lines and elements on no screen have no list to measure, so the entries noted
    // before with the same kind and screen are counted. The new entry must not be in the map yet.
    return std::size_t(std::count_if(sources.elements.begin(), sources.elements.end(), [&](const RElementSource& e) {
        return e.kind == kind && e.screen == screen;
    }));
}

}  // namespace

bool ReadSwitchGroupBlock(const std::vector<std::string>& lines, std::size_t& index, RSwthGrp& member,
                          const RFolders& folders, RItemSource* source) {
    return ReadSwitchGroup(lines, index, member, folders, source);
}

// The tests are not exclusive: one line may answer to several keys, and after a block has been
// read the remaining tests look at the line where i now stands. A block reader that returns false
// ends the whole header. Repeated keys overwrite the earlier value, except "icon", which collects
// every line. Keys guarded by full are read only from the Struct file.
void ParseInterfaceHeader(const Lines& lines, const RFolders& folders, RCatalogue& catalogue, RSourceMap* sources,
                          TDescriptionFile file) {
    const bool full = file == TDescriptionFile::Struct;
    RInterfaceHeader& h = catalogue.header;
    RHeaderSource* hs = sources ? &sources->header : nullptr;
    const std::vector<RKeyReader> helpwin = {Int("vw", h.helpwinVw), Int("vh", h.helpwinVh),
                                             Path("fn", h.helpwinFn, 3, folders)};
    // Built once and used for each occurrence, since the readers stay bound to the same header
    // fields.
    const std::vector<RKeyReader> minimize = BtnSubKeys(h.minimize);
    const std::vector<RKeyReader> close = BtnSubKeys(h.close);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The line of a value read now; called before a reader moves i on.
        auto seen = [&](std::string_view key) {
            if (hs) hs->keys.insert_or_assign(std::string(key), i + 1);
        };
        // A header item read again is recorded afresh: its values are those of the last reading.
        auto restart = [hs](RItemSource RHeaderSource::*item) -> RItemSource* {
            // Clears the chosen member of the header sources and returns its address, or null when
            // no sources are wanted, which ReadKeyBlock is then given.
            if (!hs) return nullptr;
            hs->*item = {};
            return &(hs->*item);
        };
        std::size_t pos;
        if ((pos = FindKey(lines[i], "title")) != 0) {
            seen("title");
            h.title = ReadStringValue(lines[i], pos + 6);
            // The lines arrive in lower case, so the first letter of the title is raised again. In
            // code page 1251 a letter is one byte, which makes replacing a single char enough for
            // Cyrillic too.
            if (!h.title.empty()) h.title.replace(0, 1, UpperCase1251(h.title.substr(0, 1)));
        }
        if (full && (pos = FindKey(lines[i], "codec")) != 0) {
            seen("codec");
            h.codec = ReadStringValue(lines[i], pos + 6);
        }
        if (full && (pos = FindKey(lines[i], "rolic")) != 0) {
            seen("rolic");
            h.rolic = ReadStringValue(lines[i], pos + 6);
        }
        // The order of the conditions matters: the block is read, and its old source record
        // cleared, only once the key has been found.
        if (full && FindKey(lines[i], "helpwin") != 0 &&
            !ReadKeyBlock(lines, i, helpwin, {}, restart(&RHeaderSource::helpwin)))
            break;
        if (full && (pos = FindKey(lines[i], "background")) != 0) {
            seen("background");
            h.background = ReadStringValue(lines[i], pos + 11);
        }
        if ((pos = FindKey(lines[i], "icon")) != 0) {
            if (hs) hs->icon.push_back(i + 1);
            h.icon.push_back(ReadStringValue(lines[i], pos + 5));
        }
        if (full && FindKey(lines[i], "bgsounddef") != 0) {
            seen("bgsounddef");
            h.bgsounddef = ReadListValue(lines, i, folders);
        }
        if (full && FindKey(lines[i], "vertexmain") != 0) {
            // ReadVertexRegion may move i, so the starting line is kept for the source map. Value
            // and line change together, and only when the outline converts; a failed one leaves
            // both as they were.
            const std::size_t at = i;
            if (auto points = ReadVertexRegion(lines, i, folders)) {
                h.vertexmain = std::move(points);
                if (hs) hs->keys.insert_or_assign("vertexmain", at + 1);
            }
        }
        if (FindKey(lines[i], "minimize") != 0) {
            // Set here because the block's readers know no "go" key; the copies placed on each
            // screen carry this command with them.
            h.minimize.go = "minimize";
            if (!ReadKeyBlock(lines, i, minimize, {}, restart(&RHeaderSource::minimize))) break;
        }
        if (FindKey(lines[i], "close") != 0) {
            h.close.go = "exit";
            if (!ReadKeyBlock(lines, i, close, {}, restart(&RHeaderSource::close))) break;
        }
    }
}

// The element words Tesaurus.txt knows; the others are not even looked for there.
static bool ThesaurusElement(TElementKind kind) {
    // Skipping a word can change what a line is: one holding "switchone" and "_text" is a switch
    // in the Struct file but a text in the thesaurus.
    return kind == TElementKind::Button || kind == TElementKind::Html || kind == TElementKind::FindTxt ||
           kind == TElementKind::Text || kind == TElementKind::Screen;
}

// Takes each line with a known word as the head of an element, reads the element into a local
// record and stores it if its screen number is usable. Lines without such a word are passed over.
void ParseInterfaceElements(const Lines& lines, const RFolders& folders, RCatalogue& c, RSourceMap* sources,
                            TDescriptionFile file) {
    const bool thesaurus = file == TDescriptionFile::Thesaurus;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const TElementKind* word = nullptr;
        for (const auto& [text, w] : kWords)
            if ((!thesaurus || ThesaurusElement(w)) && line.find(text) != std::string::npos) {
                word = &w;
                break;
            }
        if (!word) continue;
        // The screen is the first number of the header line, counted from 1. A line without a
        // usable number places the element on no screen: it is read (its lines are consumed)
        // and dropped.
        // The thesaurus window places its panes, fields and texts on the screen it builds, the first.
        const bool firstScreen = thesaurus && *word != TElementKind::Button && *word != TElementKind::Screen;
        const std::int32_t number = firstScreen ? 1 : ReadIntValue(line, 1);
        const bool onScreen = number >= 1 && number <= kMaxScreens;
        const std::int32_t screen = number - 1;
        // Screens come into being on first mention, and skipped numbers get empty ones: "button 3"
        // in a fresh catalogue makes three screens and uses index 2. The upper limit checked above
        // also bounds this growth.
        if (onScreen && c.screens.size() <= std::size_t(screen)) c.screens.resize(std::size_t(screen) + 1);
        // Stays valid for this element only: the next element may enlarge c.screens and move its
        // contents.
        RScreen* s = onScreen ? &c.screens[std::size_t(screen)] : nullptr;
        RElementSource* src = nullptr;
        if (sources) {
            RElementSource e;
            e.kind = *word;
            e.screen = onScreen ? screen : -1;
            // Has to run before the push_back below and before the record is stored, because it
            // counts what is already there.
            e.index = NextIndex(*word, s, c, *sources, e.screen);
            e.line = i + 1;
            sources->elements.push_back(std::move(e));
            // Points into the vector, so it holds only until the next element is added; the
            // readers below finish with it before that.
            src = &sources->elements.back();
        }
        // The cases share one pattern: the block is read whether or not s is set, so that i passes
        // its lines, and only the storing depends on s.
        switch (*word) {
            case TElementKind::Button: {
                RBtn b;
                ReadButton(lines, i, b, src);
                if (s) s->buttons.push_back(std::move(b));
                break;
            }
            case TElementKind::SwitchOne: {
                RSwthOne r;
                ReadSwitchOne(lines, i, r, folders, src);
                if (s) s->switchOnes.push_back(std::move(r));
                break;
            }
            case TElementKind::SwitchGrp: {
                RSwthGrp r;
                ReadSwitchGroup(lines, i, r, folders, src);
                if (s) s->switchGroups.push_back(std::move(r));
                break;
            }
            case TElementKind::Html: {
                RHTML r;
                // The list is shared by all screens, so the record itself must say where it
                // belongs. With an unusable number the value means nothing, but the record is then
                // dropped.
                r.screen = screen;
                const std::vector<RKeyReader> keys = {Int("vx", r.vx), Int("vy", r.vy), Int("vw", r.vw),
                                                      Int("vh", r.vh), Path("fn", r.fn, 3, folders),
                                                      Int("number", r.number)};
                ReadKeyBlock(lines, i, keys, {}, src);
                if (s) c.htmls.push_back(std::move(r));
                break;
            }
            case TElementKind::FindTxt: {
                RFindTxt r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {
                    Int("vx", r.vx),          Int("vy", r.vy),
                    Int("vw", r.vw),          Int("vh", r.vh),
                    Str("frame", r.frame, 6), List("nofiles", r.nofiles, folders),
                    Int("number", r.number),  Str("hint", r.hint, 5)};
                ReadKeyBlock(lines, i, keys, {}, src);
                if (s) c.findTxts.push_back(std::move(r));
                break;
            }
            case TElementKind::Path: {
                RPathInput r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {Int("vx", r.vx), Int("vy", r.vy),
                                                      Int("vw", r.vw), Int("vh", r.vh),
                                                      Str("pathdef", r.pathdef, 8), Str("hint", r.hint, 5)};
                ReadKeyBlock(lines, i, keys, {}, src);
                if (s) c.pathInputs.push_back(std::move(r));
                break;
            }
            case TElementKind::Clip: {
                RClip r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {Int("vx", r.vx), Int("vy", r.vy),
                                                      Int("vw", r.vw), Int("vh", r.vh),
                                                      Color("bgcolor", r.bgcolor, 8), Int("html", r.html)};
                ReadKeyBlock(lines, i, keys, {}, src);
                if (s) c.clips.push_back(std::move(r));
                break;
            }
            case TElementKind::Text: {
                RText r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {
                    Int("vx", r.vx),           Int("vy", r.vy),          Int("vw", r.vw),
                    Str("font", r.font, 5),    Int("size", r.size),      Str("style", r.style, 6),
                    Color("color", r.color, 6), Str("value", r.value, 6), Str("ident", r.ident, 6),
                    Int("number", r.number)};
                ReadKeyBlock(lines, i, keys, {}, src);
                if (s) c.texts.push_back(std::move(r));
                break;
            }
            case TElementKind::Image: {
                RImage r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {
                    Int("vx", r.vx), Int("vy", r.vy), Int("vw", r.vw), Int("vh", r.vh),
                    {"dir", [&r, &folders](const Lines& l, std::size_t& at, std::size_t pos) {
                         // The folder is stored with a closing "\", so a file name can be appended
                         // directly: "c:\book\pics" becomes "c:\book\pics\". An empty result
                         // becomes "\".
                         r.dir = ResolvePath(ReadStringValue(l[at], pos + 4), folders);
                         if (r.dir.empty() || r.dir.back() != '\\') r.dir += '\\';
                     }}};
                ReadKeyBlock(lines, i, keys, {}, src);
                if (s) c.images.push_back(std::move(r));
                break;
            }
            case TElementKind::Popup: {
                RPopupData r;
                ReadPopup(lines, i, r, folders, src);
                if (s) s->popups.push_back(std::move(r));
                break;
            }
            case TElementKind::Tree: {
                RTree r;
                r.screen = screen;
                // "fn" is kept as written and not resolved against the folders, because TTreeViews
                // puts the program folder in front of it.
                const std::vector<RKeyReader> keys = {Int("vw", r.vw), Int("vh", r.vh),
                                                      Color("colorselect", r.colorselect, 12),
                                                      Color("colorselecttext", r.colorselecttext, 16),
                                                      Str("fn", r.fn, 3)};
                ReadKeyBlock(lines, i, keys, {}, src);
                if (s) c.trees.push_back(std::move(r));
                break;
            }
            case TElementKind::Splitter: {
                RSplitter r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {Color("color", r.color, 6)};
                ReadKeyBlock(lines, i, keys, {}, src);
                if (s) c.splitters.push_back(std::move(r));
                break;
            }
            case TElementKind::Screen: {
                // A "_screen" element is a single line with no block to read, so nothing needs to
                // be consumed when it has no screen.
                if (!s) break;
                // The two header buttons join the list where the "_screen" line stands, and this
                // shifts later indices: after two ordinary buttons (0 and 1) minimize is 2, close
                // is 3 and the next button in the file is 4, as NextIndex also reports.
                s->buttons.push_back(c.header.minimize);
                s->buttons.push_back(c.header.close);
                // The offset is the six letters of "screen" plus one, which puts the read at the
                // start of the value.
                s->background = ReadStringValue(line, FindKey(line, "screen") + 7);
                break;
            }
        }
    }
}

// A map used before is emptied first, since the parsers only add to it, and leftover elements
// would upset the counting in NextIndex.
RCatalogue ParseStruct(const Lines& lines, const RFolders& folders, RSourceMap* sources) {
    RCatalogue c;
    if (sources) *sources = {};
    ParseInterfaceHeader(lines, folders, c, sources);
    ParseInterfaceElements(lines, folders, c, sources);
    return c;
}

// Gives an empty view for a kind that is not in the table.
std::string_view ElementWord(TElementKind kind) {
    for (const auto& [text, k] : kWords)
        if (k == kind) return text;
    return {};
}

// The index must be counted the way NextIndex does it: within the screen for buttons, switches and
// popups, through the whole catalogue for the other stored records. Elements on no screen are
// found with screen -1. The pointer returned goes into elements and is lost when that vector
// grows.
const RElementSource* RSourceMap::Find(TElementKind kind, std::int32_t screen, std::size_t index) const {
    for (const RElementSource& e : elements)
        if (e.kind == kind && e.screen == screen && e.index == index) return &e;
    return nullptr;
}

}  // namespace eb
