// Draw extents: the rows each element and its descendants can draw into, noted after layout, so
// that a clipped draw of a long page walks only the elements that reach the clip.
#include <litehtml.h>

#include <algorithm>
#include <limits>

#include "html/htmlfx.h"

namespace eb::html {
namespace fx {

template <class Base>
void Fx<Base>::NoteDrawExtent(int top, int bottom, bool keep) {
    inkTop_ = top;
    inkBottom_ = bottom;
    inkKeep_ = keep;
    inkKnown_ = true;
}

template <class Base>
bool Fx<Base>::DrawExtentOf(int& top, int& bottom, bool& keep) const {
    top = inkTop_, bottom = inkBottom_, keep = inkKeep_;
    return inkKnown_;
}

// A clipped draw leaves out the descendants that cannot reach the clip: the walk of a long
// page's elements costs what a screen of it shows (x, y: where this element's position counts from).
template <class Base>
void Fx<Base>::draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag, int zindex) {
    if (clip && inkKnown_ && !inkKeep_ && container_ && container_->ClippedDraw() &&
        (y + inkBottom_ < clip->y || y + inkTop_ >= clip->y + clip->height))
        return;
    Base::draw_children(hdc, x, y, clip, flag, zindex);
}

// The members above, for every engine class the layer derives from.
#define EB_FX_EXTENTS(B) \
    template void Fx<B>::NoteDrawExtent(int top, int bottom, bool keep); \
    template bool Fx<B>::DrawExtentOf(int& top, int& bottom, bool& keep) const; \
    template void Fx<B>::draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag, int zindex);
EB_FX_BASES(EB_FX_EXTENTS)
#undef EB_FX_EXTENTS

namespace {

struct TInk {
    int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    bool keep = false;
    void Add(int t, int b) {
        top = std::min(top, t);
        bottom = std::max(bottom, b);
    }
};

bool IsTablePart(litehtml::style_display d) {
    return d == litehtml::display_table_row_group || d == litehtml::display_table_header_group ||
           d == litehtml::display_table_footer_group || d == litehtml::display_table_row;
}

// The rows el and its descendants can draw into, in the coordinates el's position is given in.
// inGrid: el is a part of a table above its cells, whose children the table draws from its own
// origin (rows and cells are placed within the table, not within their parents).
TInk DrawExtent(litehtml::element& el, int fontSize, bool inGrid) {
    TInk ink;
    const litehtml::style_display display = el.get_display();
    if (display == litehtml::display_none) return ink;
    ink.keep = el.is_positioned();
    const int own = display == litehtml::display_inline_text ? 0 : el.get_font_size();
    if (own > 0) fontSize = own;
    // Glyphs stand out of their line (a line height below the font size, accents, underlines).
    const int margin = fontSize + 4;
    const litehtml::position& p = el.get_position();
    const int above = el.padding_top() + el.border_top(), below = el.padding_bottom() + el.border_bottom();
    // The parts of a table above its cells have no box of their own: a row draws its background
    // over its cells' boxes.
    const bool gridPart = inGrid && IsTablePart(display);
    if (!gridPart) ink.Add(p.y - above - margin, p.y + p.height + below + margin);
    auto* tag = display == litehtml::display_inline_text ? nullptr : dynamic_cast<litehtml::html_tag*>(&el);
    if (tag) {
        const bool table = display == litehtml::display_table || display == litehtml::display_inline_table;
        const bool childrenInGrid = table || gridPart;
        // The children count from this element's content box, or in a table from the table's.
        const int shift = gridPart ? 0 : p.y;
        for (const auto& child : tag->children()) {
            if (!child) continue;
            const TInk c = DrawExtent(*child, fontSize, childrenInGrid);
            ink.keep = ink.keep || c.keep;
            if (c.top <= c.bottom) ink.Add(c.top + shift - above, c.bottom + shift + below);
        }
    }
    if (auto* styled = dynamic_cast<IAttrStyled*>(&el)) {
        // A row without cells draws nothing.
        if (ink.top <= ink.bottom) styled->NoteDrawExtent(ink.top, ink.bottom, ink.keep);
        else styled->NoteDrawExtent(0, -1, ink.keep);
    }
    return ink;
}

}  // namespace

}  // namespace fx

void NoteDrawExtents(const std::shared_ptr<litehtml::element>& root) {
    if (root) fx::DrawExtent(*root, 16, false);
}

}  // namespace eb::html
