/*
 * Parses the description lines of the About box into texts, buttons, a picture and an outline, and
 * turns a text marked "url" into a link.
 */
#include "describe/about.h"

#include "describe/keyreaders.h"
#include "describe/values.h"

namespace eb {

using namespace keyreaders;

// The link keeps the whole value while the display loses its query: "page?x=1" gives the target
// "page?x=1" and shows "page". Without a "?" the whole value is shown.
std::optional<RAboutLink> AboutLinkOf(const RAboutText& text) {
    if (text.idenf != "url") return std::nullopt;
    RAboutLink link;
    link.target = text.value.find('@') != std::string::npos ? "mailto:" + text.value : text.value;
    link.shown = text.value.substr(0, text.value.find('?'));
    return link;
}

RAboutDescription ParseAbout(const std::vector<std::string>& lines, const RFolders& folders, RAboutSources* sources) {
    RAboutDescription d;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Tested before "button", so a line holding both words is a text.
        if (line.find("text") != std::string::npos) {
            RAboutText t;
            const std::vector<RKeyReader> keys = {Int("vx", t.vx),           Int("vy", t.vy),
                                                  Str("font", t.font, 5),     Int("size", t.size),
                                                  Str("style", t.style, 6),   Color("color", t.color, 6),
                                                  Str("value", t.value, 6),   Str("idenf", t.idenf, 6)};
            RItemSource src;
            // Moves i through the item's block, so its key lines are not taken for new items.
            ReadKeyBlock(lines, i, keys, {}, &src);
            d.texts.push_back(std::move(t));
            if (sources) sources->texts.push_back(std::move(src));
            continue;
        }
        if (line.find("button") != std::string::npos) {
            RAboutBtn b;
            const std::vector<RKeyReader> keys = {Int("vx", b.vx),        Int("vy", b.vy),
                                                  Str("fn1", b.fn1, 4),   Str("fn2", b.fn2, 4),
                                                  Str("hint", b.hint, 5), Str("wav", b.wav, 4)};
            RItemSource src;
            ReadKeyBlock(lines, i, keys, {}, &src);
            d.buttons.push_back(std::move(b));
            if (sources) sources->buttons.push_back(std::move(src));
            continue;
        }
        if (const std::size_t pos = FindKey(line, "picture")) {
            // FindKey gives 0 for no match; pos + 8 passes the seven letters and the character
            // after them. A later picture replaces an earlier one.
            d.picture = ReadStringValue(line, pos + 8);
            if (sources) sources->picture = i + 1;
        }
        if (FindKey(line, "vertex")) {
            // An outline that fails to convert leaves the earlier one in place.
            if (auto points = ReadVertexRegion(lines, i, folders)) d.vertex = std::move(points);
        }
    }
    return d;
}

}  // namespace eb
