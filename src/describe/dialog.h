#pragma once
// The numbered dialogs of Dialog.txt: per dialog a background picture, one text area, bitmap
// buttons and switch-group members. Lines lower-cased as ReadDescriptionLines gives them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "describe/folders.h"
#include "describe/keyblock.h"
#include "describe/records.h"
#include "describe/values.h"

namespace eb {

// Dialog numbers run from 1 to this, like screen numbers.
inline constexpr std::int32_t kMaxDialogs = kMaxScreens;

// "_text": the message area. vw is the right edge of the box.
struct RDialogText {
    std::int32_t vx = 0, vy = 0, vw = 0;
    std::string font;
    std::int32_t size = 0;
    std::string style;  // style words as written (lower case)
    TColor color = 0;
    std::string value;  // read and kept, never drawn
    bool operator==(const RDialogText&) const = default;
};

// "_button".
struct RDialogBtn {
    std::int32_t vx = 0, vy = 0;
    std::string align;  // "left", "middle", anything else: right
    std::string fn1, fn2, fn3;
    std::string go;
    std::string hint;
    std::string wav;
    bool operator==(const RDialogBtn&) const = default;
};

struct RDialog {
    std::string picture;  // background, relative to the program folder
    RDialogText text;
    std::vector<RDialogBtn> buttons;
    TDynamicSwthGrpArray switches;  // "switchgrp" members, state as described
    bool operator==(const RDialog&) const = default;
};

// Dialog n is dialogs[n - 1] (shown as kind n - 1); numbers never used leave empty dialogs.
struct RDialogCatalogue {
    std::vector<RDialog> dialogs;
    bool operator==(const RDialogCatalogue&) const = default;
};

enum class TDialogElement { Picture, Text, Button, SwitchGrp };
const char* DialogElementWord(TDialogElement kind);

// Where one element of Dialog.txt stood (for bookpack check).
struct RDialogSource : RItemSource {
    TDialogElement kind = TDialogElement::Picture;
    std::int32_t dialog = -1;  // 0-based; -1: the line named no usable dialog number (dropped)
    std::size_t index = 0;     // position in its dialog's buttons or switches
    bool operator==(const RDialogSource&) const = default;
};

RDialogCatalogue ParseDialogs(const std::vector<std::string>& lines, const RFolders& folders,
                              std::vector<RDialogSource>* sources = nullptr);

}  // namespace eb
