// Colours old markup hands down as the browsers of its day handed them down: the text colour a
// table starts from in quirks mode, and the colour of the borders attributes give tables, cells and
// pictures (the text colour, so the link colour around a linked picture).
#include "html/htmlinherit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <strings.h>

namespace eb::html {

namespace {

std::string Hex(const litehtml::web_color& c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.red, c.green, c.blue);
    return buf;
}

bool IsTag(const litehtml::element* el, const char* tag) {
    const char* t = el ? el->get_tagName() : nullptr;
    return t && strcasecmp(t, tag) == 0;
}

// The text colour of an element whose style is taken, as a CSS value.
std::string ColorOf(const litehtml::element* el) {
    const char* c = el ? el->get_style_property("color", true, nullptr) : nullptr;
    if (c && *c && std::strcmp(c, "inherit") != 0) return c;
    auto doc = el ? el->get_document() : nullptr;
    return Hex(doc ? doc->get_def_color() : litehtml::web_color(0, 0, 0));
}

std::string Tint(const litehtml::element* el, const std::string& color) {
    auto doc = el->get_document();
    const litehtml::web_color c = litehtml::web_color::from_string(color.c_str(), doc ? doc->container() : nullptr);
    return c.red == 0 && c.green == 0 && c.blue == 0 ? std::string(kAttrBorderGrey) : color;
}

// Whether the borders are still of the attributes' grey on every side.
bool AttrGrey(const litehtml::style& style) {
    for (const char* side : {"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"}) {
        const char* v = style.get_property(side);
        if (!v || std::strcmp(v, kAttrBorderGrey) != 0) return false;
    }
    return true;
}

// Borders of the attributes' grey take the tint of this colour (grey again for black text, the
// common case, which costs no parse).
void ColourAttrBorders(const litehtml::element* el, litehtml::style& style, const std::string& color) {
    const std::string tint = Tint(el, color);
    if (tint != kAttrBorderGrey) style.add(("border-color:" + tint).c_str(), nullptr, nullptr);
}

}  // namespace

bool MayInheritColours(const litehtml::element* el, bool quirks) {
    if (IsTag(el, "table")) return quirks || el->get_attr("border");
    if (IsTag(el, "img")) return el->get_attr("border");
    return IsTag(el, "td") || IsTag(el, "th");
}

void InheritColours(litehtml::element* el, const std::function<litehtml::style&()>& styleOf, bool quirks) {
    if (!el) return;
    auto parent = el->parent();
    if (IsTag(el, "td") || IsTag(el, "th")) {
        // Most cells take no colour: their style is not read for nothing (it is copied in on reading).
        auto table = parent;
        while (table && !IsTag(table.get(), "table")) table = table->parent();
        if (!table || !table->get_attr("border") || table->get_attr("bordercolor")) return;
        const std::string tint = Tint(el, ColorOf(table.get()));
        if (tint == kAttrBorderGrey) return;
        litehtml::style& style = styleOf();
        if (AttrGrey(style)) style.add(("border-color:" + tint).c_str(), nullptr, nullptr);
        return;
    }
    litehtml::style& style = styleOf();
    if (IsTag(el, "table")) {
        if (quirks && !style.get_property("color")) {
            auto body = parent;
            while (body && !IsTag(body.get(), "body")) body = body->parent();
            if (body) style.add(("color:" + ColorOf(body.get())).c_str(), nullptr, nullptr);
        }
        if (el->get_attr("border") && !el->get_attr("bordercolor") && AttrGrey(style)) {
            const char* own = style.get_property("color");
            ColourAttrBorders(el, style, own && std::strcmp(own, "inherit") != 0 ? std::string(own) : ColorOf(parent.get()));
        }
    } else if (IsTag(el, "img")) {
        const char* b = el->get_attr("border");
        if (b && std::atoi(b) > 0 && !style.get_property("border-top-color") && !style.get_property("border-color"))
            style.add(("border-color:" + ColorOf(parent.get())).c_str(), nullptr, nullptr);
    }
}

}  // namespace eb::html
