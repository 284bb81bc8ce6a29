#pragma once
// Colours old markup hands down as the browsers of its day handed them down: the text colour a
// table starts from in quirks mode, and the colour of borders given by attributes (border=1).
#include <litehtml.h>

namespace eb::html {

// The colour attribute borders of tables and cells are given until their text colour is known.
inline constexpr const char* kAttrBorderGrey = "#808080";

// Before `el` takes its own style (its parents have theirs): in quirks mode a table starts from
// the body's text colour, not from a <font> around it; attribute borders of tables and cells take
// the table's text colour (black ones stay grey, as browsers shade them), and the border of a
// picture the colour of the text around it (a link's colour in a link). The page's own rules win.
void InheritColours(litehtml::element* el, litehtml::style& style, bool quirks);

}  // namespace eb::html
