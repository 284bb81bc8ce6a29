#pragma once
// The About box of About.txt: a background picture, an optional outline, texts drawn onto the
// picture (some of them links) and picture buttons that light up. Lines lower-cased as
// ReadDescriptionLines gives them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "describe/folders.h"
#include "describe/keyblock.h"
#include "describe/records.h"

namespace eb {

// A line containing "text".
struct RAboutText {
    std::int32_t vx = 0, vy = 0;
    std::string font;
    std::int32_t size = 0;
    std::string style;  // style words as written
    TColor color = 0;
    std::string value;
    std::string idenf;  // "url": the text is a link
    bool operator==(const RAboutText&) const = default;
};

// A line containing "button" and not "text".
struct RAboutBtn {
    std::int32_t vx = 0, vy = 0;
    std::string fn1, fn2;  // normal and lit pictures, relative to the program folder
    std::string hint;
    std::string wav;
    bool operator==(const RAboutBtn&) const = default;
};

struct RAboutDescription {
    std::string picture;                       // background; sets the window size
    std::optional<std::vector<RPoint>> vertex;  // outline of the window, when one converted
    std::vector<RAboutText> texts;
    std::vector<RAboutBtn> buttons;
    bool operator==(const RAboutDescription&) const = default;
};

// A text item that is a link: its target and the text shown for it.
struct RAboutLink {
    std::string target;  // "mailto:" + value when the value holds "@", else the value
    std::string shown;   // the value cut before its first "?"
};
std::optional<RAboutLink> AboutLinkOf(const RAboutText& text);

// Where the items stood (for bookpack check).
struct RAboutSources {
    std::size_t picture = 0;  // 1-based line of the kept "picture"; 0: none
    std::vector<RItemSource> texts, buttons;
};

RAboutDescription ParseAbout(const std::vector<std::string>& lines, const RFolders& folders,
                             RAboutSources* sources = nullptr);

}  // namespace eb
