// Vertical margins of old pages in quirks mode: which blocks stand at the edge of a body or a cell,
// seen through the inline wrappers (<font>, <b>) old markup puts around them.
#include "html/htmlmargins.h"

#include <el_comment.h>

namespace eb::html {

namespace {

bool Skipped(const litehtml::element* c) {
    return !c || c->is_white_space() || c->get_display() == litehtml::display_none || dynamic_cast<const litehtml::el_comment*>(c);
}

bool BlockAtEdgeAt(const litehtml::element* el, bool top, int depth) {
    if (!el || depth > 8) return false;
    const int n = static_cast<int>(el->get_children_count());
    for (int k = 0; k < n; ++k) {
        auto c = el->get_child(top ? k : n - 1 - k);
        if (Skipped(c.get())) continue;
        if (c->get_float() != litehtml::float_none || c->get_element_position() == litehtml::element_position_absolute) continue;
        const auto d = c->get_display();
        if (d == litehtml::display_block || d == litehtml::display_list_item) return true;
        return d == litehtml::display_inline && !c->is_replaced() && !c->is_break() && BlockAtEdgeAt(c.get(), top, depth + 1);
    }
    return false;
}

}  // namespace

bool BlockAtEdge(const litehtml::element* el, bool top) { return BlockAtEdgeAt(el, top, 0); }

}  // namespace eb::html
