#pragma once
// The two passes over Struct.txt. Both take the file's lines already lower-cased (ASCII only,
// as ReadDescriptionLines gives them) and the folders values are resolved against.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "describe/folders.h"
#include "describe/keyblock.h"
#include "describe/records.h"

namespace eb {

struct RDialogCatalogue;

// The element words of the element pass, in the order they are searched.
enum class TElementKind { Button, SwitchOne, SwitchGrp, Html, FindTxt, Path, Clip, Text, Image, Popup, Tree, Splitter, Screen };

// The word of a kind as the description writes it ("button", "_html" ...).
std::string_view ElementWord(TElementKind kind);

// Where one element of the element pass stood.
struct RElementSource : RItemSource {
    TElementKind kind = TElementKind::Button;
    std::int32_t screen = -1;  // 0-based; -1 when the header line named no usable screen (dropped)
    // Position of the record in the list it went to: the screen's buttons, switchOnes,
    // switchGroups or popups, else the catalogue's flat list of its kind. A "_screen" line and a
    // dropped element count the earlier ones of their kind and screen.
    std::size_t index = 0;
    bool operator==(const RElementSource&) const = default;
};

// Which description a pass reads: the book's Struct.txt, or the thesaurus window's Tesaurus.txt
// (header "title", "icon", "minimize", "close"; elements "button", "_html", "_findtxt", "_text",
// "_screen", the panes, fields and texts all on the first screen).
enum class TDescriptionFile { Struct, Thesaurus };

// Where the header values the catalogue keeps were read.
struct RHeaderSource {
    // Line of the kept value of "title", "codec", "rolic", "background", "bgsounddef" (the line
    // of its key) and "vertexmain" (the last outline that converted).
    TKeyLines keys;
    std::vector<std::size_t> icon;         // line of every "icon" value, parallel to header.icon
    RItemSource helpwin, minimize, close;  // the last reading of each
    bool operator==(const RHeaderSource&) const = default;
};

// Lines of the description behind a catalogue, filled by the passes on request. The minimize and
// close copies a "_screen" line appends to a screen's buttons have no entry: theirs is the header's.
struct RSourceMap {
    RHeaderSource header;
    std::vector<RElementSource> elements;  // in file order, dropped elements included

    // The element whose record is at index in its list on screen (-1: the dropped ones); nullptr
    // when there is none.
    const RElementSource* Find(TElementKind kind, std::int32_t screen, std::size_t index) const;
};

// Header pass: every line, every header key ("title", "codec", "rolic", "helpwin", "background",
// "icon", "bgsounddef", "vertexmain", "minimize", "close"), later lines overriding earlier ones.
// Fills catalogue.header only (and sources->header when given).
void ParseInterfaceHeader(const std::vector<std::string>& lines, const RFolders& folders, RCatalogue& catalogue,
                          RSourceMap* sources = nullptr, TDescriptionFile file = TDescriptionFile::Struct);

// Element pass: "button", "switchone", "switchgrp", "_html", "_findtxt", "_path", "_clip", "_text",
// "_image", "_popup", "_tree", "_splitter", "_screen". Uses catalogue.header's minimize and close
// buttons for the "_screen" copies, so run it after ParseInterfaceHeader. Appends to the lists
// (and to sources->elements when given).
void ParseInterfaceElements(const std::vector<std::string>& lines, const RFolders& folders, RCatalogue& catalogue,
                            RSourceMap* sources = nullptr, TDescriptionFile file = TDescriptionFile::Struct);

// Both passes on a fresh catalogue and, when given, a fresh source map.
RCatalogue ParseStruct(const std::vector<std::string>& lines, const RFolders& folders,
                       RSourceMap* sources = nullptr);

// One switch-group member from its element line on (Struct.txt and Dialog.txt read them alike);
// index as ReadKeyBlock leaves it. True when every key was read.
bool ReadSwitchGroupBlock(const std::vector<std::string>& lines, std::size_t& index, RSwthGrp& member,
                          const RFolders& folders, RItemSource* source = nullptr);

// A description file read through the content store (container first, then disk) into lines,
// each lower-cased (ASCII letters only). Throws EContentError when the file cannot be opened.
std::vector<std::string> ReadDescriptionLines(const std::string& path);

// The catalogue as JSON (UTF-8, strings converted from Windows-1251) for authors: header values,
// then per screen every record with every field, named by its description key where it has one.
// With dialogs, the dialogs of Dialog.txt follow under "dialogs".
// With a thesaurus catalogue (Tesaurus.txt) and an About box (About.txt), they follow under
// "thesaurus" and "about".
struct RAboutDescription;
std::string CatalogueToJson(const RCatalogue& catalogue, const RDialogCatalogue* dialogs = nullptr,
                            const RCatalogue* thesaurus = nullptr, const RAboutDescription* about = nullptr);

}  // namespace eb
