#include "describe/catalogue.h"

#include <array>
#include <string_view>

#include "describe/keyblock.h"
#include "describe/values.h"
#include "store/text1251.h"

namespace eb {

namespace {

using Lines = std::vector<std::string>;

// Key readers binding a key to a record field. off is the value start counted from the key's
// first character (0: integers and colours skip to their digits anyway).
RKeyReader Int(std::string_view key, std::int32_t& f, std::size_t off = 0) {
    return {key, [&f, off](const Lines& l, std::size_t& i, std::size_t pos) { f = ReadIntValue(l[i], pos + off); }};
}
RKeyReader Str(std::string_view key, std::string& f, std::size_t off) {
    return {key, [&f, off](const Lines& l, std::size_t& i, std::size_t pos) { f = ReadStringValue(l[i], pos + off); }};
}
RKeyReader Path(std::string_view key, std::string& f, std::size_t off, const RFolders& folders) {
    return {key, [&f, off, &folders](const Lines& l, std::size_t& i, std::size_t pos) {
                f = ResolvePath(ReadStringValue(l[i], pos + off), folders);
            }};
}
RKeyReader Color(std::string_view key, TColor& f, std::size_t off) {
    return {key, [&f, off](const Lines& l, std::size_t& i, std::size_t pos) { f = ReadColorValue(l[i], pos + off); }};
}
RKeyReader Style(std::string_view key, TFontStyles& f, std::size_t off) {
    return {key,
            [&f, off](const Lines& l, std::size_t& i, std::size_t pos) { f = ReadFontStyleValue(l[i], pos + off); }};
}
RKeyReader OnOff(std::string_view key, bool& f, std::size_t off) {
    return {key, [&f, off](const Lines& l, std::size_t& i, std::size_t pos) { f = ReadOnOffValue(l[i], pos + off); }};
}
RKeyReader List(std::string_view key, TDynamicStringArray& f, const RFolders& folders) {
    return {key, [&f, &folders](const Lines& l, std::size_t& i, std::size_t) { f = ReadListValue(l, i, folders); }};
}

std::vector<RKeyReader> BtnSubKeys(RBtn& b) {
    return {Int("vx", b.vx), Int("vy", b.vy),    Str("fn1", b.fn1, 4), Str("fn2", b.fn2, 4),
            Str("fn3", b.fn3, 4), Str("hint", b.hint, 5), Str("wav", b.wav, 4)};
}

void ReadButton(const Lines& lines, std::size_t& i, RBtn& b) {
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
    ReadKeyBlock(lines, i, keys, text);
}

void ReadSwitchOne(const Lines& lines, std::size_t& i, RSwthOne& s, const RFolders& folders) {
    const std::vector<RKeyReader> keys = {
        Int("vx", s.vx),          Int("vy", s.vy),           Str("fn1", s.fn1, 4),
        Str("fn2", s.fn2, 4),     Str("fn3", s.fn3, 4),      Str("fn4", s.fn4, 4),
        OnOff("state", s.state, 6), OnOff("store", s.store, 6), Path("goup", s.goup, 5, folders),
        Path("godown", s.godown, 7, folders), Str("hint", s.hint, 5), Str("wav", s.wav, 4)};
    const std::vector<RKeyReader> text = {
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
    };
    ReadKeyBlock(lines, i, keys, text);
}

void ReadSwitchGroup(const Lines& lines, std::size_t& i, RSwthGrp& s, const RFolders& folders) {
    const std::vector<RKeyReader> keys = {
        Int("vx", s.vx),          Int("vy", s.vy),           Str("fn1", s.fn1, 4),
        Str("fn2", s.fn2, 4),     Str("fn3", s.fn3, 4),      Str("fn4", s.fn4, 4),
        OnOff("state", s.state, 6), OnOff("store", s.store, 6), Int("group", s.group),
        Path("go", s.go, 3, folders), Str("hint", s.hint, 5), Str("wav", s.wav, 4)};
    const std::vector<RKeyReader> text = {
        Str("textcaptionup", s.textcaptionup, 14),
        Str("textcaptiondn", s.textcaptiondn, 14),
        Int("texttx", s.texttx, 3),
        Int("textty", s.textty, 3),
        Int("textbx", s.textbx, 3),
        Int("textby", s.textby, 3),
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
    };
    ReadKeyBlock(lines, i, keys, text);
}

void ReadPopup(const Lines& lines, std::size_t& i, RPopupData& p, const RFolders& folders) {
    RKeyReader type{"type", [&p](const Lines& l, std::size_t& at, std::size_t pos) {
                        std::string v = ReadStringValue(l[at], pos + 5);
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
    ReadKeyBlock(lines, i, keys);
}

enum class Word { Button, SwitchOne, SwitchGrp, Html, FindTxt, Path, Clip, Text, Image, Popup, Tree, Splitter, Screen };

constexpr std::array<std::pair<std::string_view, Word>, 13> kWords = {{
    {"button", Word::Button},
    {"switchone", Word::SwitchOne},
    {"switchgrp", Word::SwitchGrp},
    {"_html", Word::Html},
    {"_findtxt", Word::FindTxt},
    {"_path", Word::Path},
    {"_clip", Word::Clip},
    {"_text", Word::Text},
    {"_image", Word::Image},
    {"_popup", Word::Popup},
    {"_tree", Word::Tree},
    {"_splitter", Word::Splitter},
    {"_screen", Word::Screen},
}};

}  // namespace

void ParseInterfaceHeader(const Lines& lines, const RFolders& folders, RCatalogue& catalogue) {
    RInterfaceHeader& h = catalogue.header;
    const std::vector<RKeyReader> helpwin = {Int("vw", h.helpwinVw), Int("vh", h.helpwinVh),
                                             Path("fn", h.helpwinFn, 3, folders)};
    const std::vector<RKeyReader> minimize = BtnSubKeys(h.minimize);
    const std::vector<RKeyReader> close = BtnSubKeys(h.close);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t pos;
        if ((pos = FindKey(lines[i], "title")) != 0) {
            h.title = ReadStringValue(lines[i], pos + 6);
            if (!h.title.empty()) h.title.replace(0, 1, UpperCase1251(h.title.substr(0, 1)));
        }
        if ((pos = FindKey(lines[i], "codec")) != 0) h.codec = ReadStringValue(lines[i], pos + 6);
        if ((pos = FindKey(lines[i], "rolic")) != 0) h.rolic = ReadStringValue(lines[i], pos + 6);
        if (FindKey(lines[i], "helpwin") != 0 && !ReadKeyBlock(lines, i, helpwin)) break;
        if ((pos = FindKey(lines[i], "background")) != 0) h.background = ReadStringValue(lines[i], pos + 11);
        if ((pos = FindKey(lines[i], "icon")) != 0) h.icon.push_back(ReadStringValue(lines[i], pos + 5));
        if (FindKey(lines[i], "bgsounddef") != 0) h.bgsounddef = ReadListValue(lines, i, folders);
        if (FindKey(lines[i], "vertexmain") != 0) {
            if (auto points = ReadVertexRegion(lines, i, folders)) h.vertexmain = std::move(points);
        }
        if (FindKey(lines[i], "minimize") != 0) {
            h.minimize.go = "minimize";
            if (!ReadKeyBlock(lines, i, minimize)) break;
        }
        if (FindKey(lines[i], "close") != 0) {
            h.close.go = "exit";
            if (!ReadKeyBlock(lines, i, close)) break;
        }
    }
}

void ParseInterfaceElements(const Lines& lines, const RFolders& folders, RCatalogue& c) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const Word* word = nullptr;
        for (const auto& [text, w] : kWords)
            if (line.find(text) != std::string::npos) {
                word = &w;
                break;
            }
        if (!word) continue;
        // The screen is the first number of the header line, counted from 1. A line without a
        // usable number places the element on no screen: it is read (its lines are consumed)
        // and dropped.
        const std::int32_t number = ReadIntValue(line, 1);
        const bool onScreen = number >= 1 && number <= kMaxScreens;
        const std::int32_t screen = number - 1;
        if (onScreen && c.screens.size() <= std::size_t(screen)) c.screens.resize(std::size_t(screen) + 1);
        RScreen* s = onScreen ? &c.screens[std::size_t(screen)] : nullptr;
        switch (*word) {
            case Word::Button: {
                RBtn b;
                ReadButton(lines, i, b);
                if (s) s->buttons.push_back(std::move(b));
                break;
            }
            case Word::SwitchOne: {
                RSwthOne r;
                ReadSwitchOne(lines, i, r, folders);
                if (s) s->switchOnes.push_back(std::move(r));
                break;
            }
            case Word::SwitchGrp: {
                RSwthGrp r;
                ReadSwitchGroup(lines, i, r, folders);
                if (s) s->switchGroups.push_back(std::move(r));
                break;
            }
            case Word::Html: {
                RHTML r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {Int("vx", r.vx), Int("vy", r.vy), Int("vw", r.vw),
                                                      Int("vh", r.vh), Path("fn", r.fn, 3, folders),
                                                      Int("number", r.number)};
                ReadKeyBlock(lines, i, keys);
                if (s) c.htmls.push_back(std::move(r));
                break;
            }
            case Word::FindTxt: {
                RFindTxt r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {
                    Int("vx", r.vx),          Int("vy", r.vy),
                    Int("vw", r.vw),          Int("vh", r.vh),
                    Str("frame", r.frame, 6), List("nofiles", r.nofiles, folders),
                    Int("number", r.number),  Str("hint", r.hint, 5)};
                ReadKeyBlock(lines, i, keys);
                if (s) c.findTxts.push_back(std::move(r));
                break;
            }
            case Word::Path: {
                RPathInput r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {Int("vx", r.vx), Int("vy", r.vy),
                                                      Int("vw", r.vw), Int("vh", r.vh),
                                                      Str("pathdef", r.pathdef, 8), Str("hint", r.hint, 5)};
                ReadKeyBlock(lines, i, keys);
                if (s) c.pathInputs.push_back(std::move(r));
                break;
            }
            case Word::Clip: {
                RClip r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {Int("vx", r.vx), Int("vy", r.vy),
                                                      Int("vw", r.vw), Int("vh", r.vh),
                                                      Color("bgcolor", r.bgcolor, 8), Int("html", r.html)};
                ReadKeyBlock(lines, i, keys);
                if (s) c.clips.push_back(std::move(r));
                break;
            }
            case Word::Text: {
                RText r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {
                    Int("vx", r.vx),           Int("vy", r.vy),          Int("vw", r.vw),
                    Str("font", r.font, 5),    Int("size", r.size),      Str("style", r.style, 6),
                    Color("color", r.color, 6), Str("value", r.value, 6), Str("ident", r.ident, 6),
                    Int("number", r.number)};
                ReadKeyBlock(lines, i, keys);
                if (s) c.texts.push_back(std::move(r));
                break;
            }
            case Word::Image: {
                RImage r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {
                    Int("vx", r.vx), Int("vy", r.vy), Int("vw", r.vw), Int("vh", r.vh),
                    {"dir", [&r, &folders](const Lines& l, std::size_t& at, std::size_t pos) {
                         r.dir = ResolvePath(ReadStringValue(l[at], pos + 4), folders);
                         if (r.dir.empty() || r.dir.back() != '\\') r.dir += '\\';
                     }}};
                ReadKeyBlock(lines, i, keys);
                if (s) c.images.push_back(std::move(r));
                break;
            }
            case Word::Popup: {
                RPopupData r;
                ReadPopup(lines, i, r, folders);
                if (s) s->popups.push_back(std::move(r));
                break;
            }
            case Word::Tree: {
                RTree r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {Int("vw", r.vw), Int("vh", r.vh),
                                                      Color("colorselect", r.colorselect, 12),
                                                      Color("colorselecttext", r.colorselecttext, 16),
                                                      Str("fn", r.fn, 3)};
                ReadKeyBlock(lines, i, keys);
                if (s) c.trees.push_back(std::move(r));
                break;
            }
            case Word::Splitter: {
                RSplitter r;
                r.screen = screen;
                const std::vector<RKeyReader> keys = {Color("color", r.color, 6)};
                ReadKeyBlock(lines, i, keys);
                if (s) c.splitters.push_back(std::move(r));
                break;
            }
            case Word::Screen: {
                if (!s) break;
                s->buttons.push_back(c.header.minimize);
                s->buttons.push_back(c.header.close);
                s->background = ReadStringValue(line, FindKey(line, "screen") + 7);
                break;
            }
        }
    }
}

RCatalogue ParseStruct(const Lines& lines, const RFolders& folders) {
    RCatalogue c;
    ParseInterfaceHeader(lines, folders, c);
    ParseInterfaceElements(lines, folders, c);
    return c;
}

}  // namespace eb
