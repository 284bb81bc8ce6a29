#pragma once
// Records of the interface catalogue built from Struct.txt. Field names are the description keys
// where the description sets the field ("vx", "fn1", "go" ...). Fields the description does not
// set start as zero, empty or off; an integer key whose value cannot be read holds -1.
// Strings are Windows-1251 bytes as read from the lower-cased lines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "describe/values.h"
#include "store/arrays.h"

namespace eb {

// Bitmap button ("button"; also the window's minimize and close buttons).
struct RBtn {
    std::int32_t vx = 0, vy = 0;
    std::int32_t right = 0, bottom = 0;  // set by the skin when the up picture loads
    std::string textcaption;
    std::int32_t texttx = 0, textty = 0, textbx = 0, textby = 0;
    std::string textfontname;
    std::int32_t textfontsize = 0;
    TFontStyles textfontstyleup = 0, textfontstylemv = 0, textfontstyledn = 0;
    TColor textfontcolorup = 0, textfontcolormv = 0, textfontcolordn = 0;
    std::string fn1, fn2, fn3;  // up, pointer over, pressed
    std::string go;             // command, not resolved when read
    std::string hint;
    std::string wav;  // "no" or empty: no sound
    bool operator==(const RBtn&) const = default;
};

// Single on/off switch ("switchone").
struct RSwthOne {
    std::int32_t vx = 0, vy = 0;
    std::int32_t right = 0, bottom = 0;  // from the fn1 picture
    std::string fn1, fn2, fn3, fn4;      // off, off + pointer over, on + pointer over, on
    bool store = false;                  // state kept between runs
    std::string goup;                    // run when turned off (resolved)
    std::string godown;                  // run when turned on (resolved)
    std::string hint;
    std::string wav;
    bool pointerOver = false;  // run-time
    bool state = false;
    std::string textcaptionup, textcaptiondn;
    std::int32_t texttxup = 0, texttyup = 0, textbxup = 0, textbyup = 0;
    std::int32_t texttxdn = 0, texttydn = 0, textbxdn = 0, textbydn = 0;
    std::string textfontname;
    std::int32_t textfontsize = 0;
    TFontStyles textfontstyleup = 0, textfontstylemvup = 0, textfontstylemvdn = 0, textfontstyledn = 0;
    TColor textfontcolorup = 0, textfontcolormvup = 0, textfontcolormvdn = 0, textfontcolordn = 0;
    bool operator==(const RSwthOne&) const = default;
};

// Member of a switch group ("switchgrp"); switches of one screen with the same group number
// form a group.
struct RSwthGrp {
    std::int32_t vx = 0, vy = 0;
    std::int32_t right = 0, bottom = 0;
    std::string fn1, fn2, fn3, fn4;
    bool store = false;
    std::int32_t group = 0;
    std::string go;  // run when turned on (resolved)
    std::string hint;
    std::string wav;
    bool pointerOver = false;  // run-time
    bool state = false;
    std::string textcaptionup, textcaptiondn;
    std::int32_t texttx = 0, textty = 0, textbx = 0, textby = 0;
    std::string textfontname;
    std::int32_t textfontsize = 0;
    TFontStyles textfontstyleup = 0, textfontstylemvup = 0, textfontstylemvdn = 0, textfontstyledn = 0;
    TColor textfontcolorup = 0, textfontcolormvup = 0, textfontcolormvdn = 0, textfontcolordn = 0;
    bool operator==(const RSwthGrp&) const = default;
};

using TDynamicBtnArray = std::vector<RBtn>;
using TDynamicSwthOneArray = std::vector<RSwthOne>;
using TDynamicSwthGrpArray = std::vector<RSwthGrp>;

// HTML pane ("_html"). Rectangles: vx, vy, vw, vh are left, top, right, bottom edges.
struct RHTML {
    std::int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    std::string fn;  // start page (resolved)
    std::int32_t number = 0;
    std::int32_t screen = 0;  // 0-based screen index
    bool operator==(const RHTML&) const = default;
};

// Find-text field ("_findtxt").
struct RFindTxt {
    std::int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    std::string frame;              // HTML frame searched
    TDynamicStringArray nofiles;    // files not searched (resolved)
    std::int32_t number = 0;
    std::int32_t screen = 0;
    std::string hint;
    bool operator==(const RFindTxt&) const = default;
};

// Destination-path field ("_path").
struct RPathInput {
    std::int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    std::string pathdef;  // default path, as written
    std::int32_t screen = 0;
    std::string hint;
    bool operator==(const RPathInput&) const = default;
};

// Clip area ("_clip").
struct RClip {
    std::int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    TColor bgcolor = 0;
    std::int32_t html = 0;  // number of the associated HTML pane
    std::int32_t screen = 0;
    bool operator==(const RClip&) const = default;
};

// Text message ("_text"); number 1000 places it on the skinned dialog, ident "statusline"
// marks the status text.
struct RText {
    std::int32_t vx = 0, vy = 0, vw = 0;  // left, top, right
    std::int32_t reserved = 0;            // never set by the description
    std::string font;
    std::int32_t size = 0;
    std::string style;  // style words as written; applied by the widget
    TColor color = 0;
    std::string value;  // initial text
    std::int32_t number = 0;
    std::int32_t screen = 0;
    std::string ident;
    bool operator==(const RText&) const = default;
};

// Picture area ("_image").
struct RImage {
    std::int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    std::string dir;  // picture folder, resolved, ends with "\"
    std::int32_t screen = 0;
    bool operator==(const RImage&) const = default;
};

// Popup types other than the description's own numbers.
inline constexpr std::int32_t kPopupHistoryBack = -1;
inline constexpr std::int32_t kPopupHistoryForward = -2;
inline constexpr std::int32_t kPopupFavorite = -3;
// A request only: the favorites popup (-3) in delete mode, where choosing an item removes it.
inline constexpr std::int32_t kPopupFavoriteDelete = -4;
inline constexpr std::int32_t kPopupContextHtml = -5;

// Popup menu ("_popup"); held per screen.
struct RPopupData {
    std::int32_t xfon = 0, yfon = 0;
    std::string fnfon;
    std::int32_t xbtn = 0, ybtn = 0;
    TDynamicStringArray fnbtnup, fnbtnmove, fnbtndown;  // item pictures (resolved)
    std::string fontup, fontmv;
    std::int32_t sizeup = 0, sizemv = 0;
    std::string styleup, stylemv;  // style words as written
    TColor colorup = 0, colormv = 0;
    TDynamicStringArray caption;  // item captions (resolved like paths)
    TDynamicStringArray go;       // item commands (resolved like paths)
    std::string parent;
    std::int32_t type = 0;  // kPopup... or the description's number
    TDynamicStringArray vertex;  // outline points as text ("x,y")
    bool operator==(const RPopupData&) const = default;
};
using TPopupData = std::vector<RPopupData>;

// Contents tree ("_tree"); docked at the left, sized by its right and bottom edges.
struct RTree {
    std::int32_t vw = 0, vh = 0;
    TColor colorselect = 0;
    TColor colorselecttext = 0;
    std::string fn;  // contents file, as written (not resolved)
    std::int32_t screen = 0;
    bool operator==(const RTree&) const = default;
};

// Splitter ("_splitter").
struct RSplitter {
    TColor color = 0;
    std::int32_t screen = 0;
    bool operator==(const RSplitter&) const = default;
};

// Values of the interface header, read from every line of the file (a later line overrides).
struct RInterfaceHeader {
    std::string title;       // first character upper-cased (Windows-1251 aware)
    std::string codec;       // codecs to install ("indeo5", "mpegaudio")
    std::string rolic;       // start clip; "no" or empty: none
    std::int32_t helpwinVw = 0, helpwinVh = 0;  // help-window width and height
    std::string helpwinFn;                      // help file (resolved)
    std::string background;  // start-clip layout: "no" or empty framed, else full screen
    // Every "icon" value in file order; the window loads the program folder + value and keeps
    // the last that loads (a failure leaves the icon as it was).
    TDynamicStringArray icon;
    TDynamicStringArray bgsounddef;  // default background music (resolved)
    // Window outline: the last point list that converted; nullopt when none did.
    std::optional<std::vector<RPoint>> vertexmain;
    RBtn minimize;  // go "minimize" once read
    RBtn close;     // go "exit" once read
    bool operator==(const RInterfaceHeader&) const = default;
};

// Skin controls, background and popups of one screen.
struct RScreen {
    TDynamicBtnArray buttons;  // with copies of minimize and close after a "_screen" line
    TDynamicSwthOneArray switchOnes;
    TDynamicSwthGrpArray switchGroups;
    std::string background;  // background picture, as written
    TPopupData popups;
    bool operator==(const RScreen&) const = default;
};

// The whole catalogue. Screens are grown to cover the highest screen index any element names;
// pane and widget lists are flat, in file order, with the screen index in each record.
struct RCatalogue {
    RInterfaceHeader header;
    std::vector<RScreen> screens;
    std::vector<RHTML> htmls;
    std::vector<RFindTxt> findTxts;
    std::vector<RPathInput> pathInputs;
    std::vector<RClip> clips;
    std::vector<RText> texts;
    std::vector<RImage> images;
    std::vector<RTree> trees;
    std::vector<RSplitter> splitters;
    bool operator==(const RCatalogue&) const = default;
};

// Screens above this number are not created; their elements are dropped (a stray number in a
// header line must not allocate millions of screens).
inline constexpr std::int32_t kMaxScreens = 1000;

}  // namespace eb
