#pragma once
// Colours old markup hands down as the browsers of its day handed them down: the text colour a
// table starts from in quirks mode, and the colour of borders given by attributes (border=1).
#include <litehtml.h>

#include <functional>

namespace eb::html {

// The colour attribute borders of tables and cells are given until their text colour is known.
inline constexpr const char* kAttrBorderGrey = "#808080";

// Before `el` takes its own style (its parents have theirs): in quirks mode a table starts from
// the body's text colour, not from a <font> around it; attribute borders of tables and cells take
// the table's text colour (black ones stay grey, as browsers shade them), and the border of a
// picture the colour of the text around it (a link's colour in a link). The page's own rules win.
// `styleOf` gives the element's properties (reading them may copy them in); it is called only
// when MayInheritColours and the colour differs from what the attributes gave.
bool MayInheritColours(const litehtml::element* el, bool quirks);
void InheritColours(litehtml::element* el, const std::function<litehtml::style&()>& styleOf, bool quirks);

}  // namespace eb::html
