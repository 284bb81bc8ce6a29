#pragma once
// Vertical margins of old pages in quirks mode: which blocks stand at the edge of a body or a cell
// (where their default margins go), seen through the inline wrappers old markup puts around them.
#include <litehtml.h>

namespace eb::html {

// True when the first (top) or last content of `el` is a block, directly or inside inline
// wrappers such as <font>: a block that stands at the edge of whatever holds `el`.
bool BlockAtEdge(const litehtml::element* el, bool top);

}  // namespace eb::html
