// Line and float quirks of old pages: floats met inside a line wait for its end where they do not
// fit beside it, quirks-mode lines of nothing but inline content go without the block's strut, a
// <br> that ends no line stands for an empty one; and the vertical margins of quirks mode (default
// margins dropped at the edge of a body or cell, seen through inline wrappers such as <font>; a
// first child's top margin counted once; empty paragraphs as one gap).
#include <litehtml.h>
#include <el_comment.h>
#include <el_text.h>

#include <algorithm>
#include <cstring>

#include "html/htmlfx.h"

namespace eb::html {
namespace fx {

namespace {

std::atomic<unsigned long> gBreakScans{0};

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

// True when the first (top) or last content of `el` is a block, directly or inside inline
// wrappers such as <font>: a block that stands at the edge of whatever holds `el`.
bool BlockAtEdge(const litehtml::element* el, bool top) { return BlockAtEdgeAt(el, top, 0); }

// A child that takes no room: white space, a comment, a hidden element, or an empty inline one
// (the <a name> anchors old generators put before every heading).
bool Ignorable(const litehtml::element* c) {
    if (!c || c->is_white_space() || c->get_display() == litehtml::display_none || dynamic_cast<const litehtml::el_comment*>(c)) return true;
    const char* tag = c->get_tagName();
    if (!tag || !*tag || c->is_replaced() || c->is_break()) return false;
    const char* d = c->get_style_property("display", false, "inline");
    if (!d || std::strcmp(d, "inline") != 0) return false;
    return CarriesNothing(c);
}

// The default vertical margins that quirks mode drops at the top and bottom of a body or a cell.
bool QuirkyMargin(const std::string& tag, const char* value) {
    static const char* tags[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "dir", "menu", "blockquote", "pre", "listing", "xmp"};
    if (!value || std::none_of(std::begin(tags), std::end(tags), [&](const char* t) { return tag == t; })) return false;
    const std::string v = value;
    return v == "1em" || v == ".67em" || v == ".83em" || v == "1.33em" || v == "1.67em" || v == "2.33em";
}

}  // namespace

// True when the element holds nothing that takes room on a line: only white space, comments and
// empty inline elements (the empty paragraphs that tag soup leaves behind).
bool CarriesNothing(const litehtml::element* el, int depth) {
    if (depth > 16) return false;
    const std::size_t n = el->get_children_count();
    for (std::size_t i = 0; i < n; ++i) {
        auto c = el->get_child(static_cast<int>(i));
        if (!c || c->is_white_space() || c->get_display() == litehtml::display_none || dynamic_cast<litehtml::el_comment*>(c.get()))
            continue;
        if (c->is_replaced() || c->is_break() || (c->get_children_count() == 0 && !(c->get_tagName() && *c->get_tagName()))) return false;
        if (!CarriesNothing(c.get(), depth + 1)) return false;
    }
    return true;
}

namespace {

// White space that keeps its line together: inside <nobr> or white-space: nowrap (or pre).
bool Kept(const litehtml::element* el) {
    const litehtml::white_space ws = el->get_white_space();
    return ws == litehtml::white_space_nowrap || ws == litehtml::white_space_pre;
}

// A character lines may break beside without a space: ideographs and the scripts around them
// (their words come one character each), and the end of a hyphen.
bool BreaksBeside(char32_t c) { return c >= 0x2E80 && !(c >= 0xFF01 && c <= 0xFF60); }

char32_t EdgeChar(const litehtml::element* word, bool last) {
    litehtml::tstring t;
    const_cast<litehtml::element*>(word)->get_text(t);
    if (t.empty()) return 0;
    std::size_t i = last ? t.size() - 1 : 0;
    if (last)
        while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    const auto* p = reinterpret_cast<const unsigned char*>(t.data() + i);
    const std::size_t left = t.size() - i;
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xE0) == 0xC0 && left >= 2) return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    if ((p[0] & 0xF0) == 0xE0 && left >= 3) return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if ((p[0] & 0xF8) == 0xF0 && left >= 4) return ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    return 0;
}

bool Word(const litehtml::element* el) {
    return el->get_display() == litehtml::display_inline_text && !el->is_space() && !el->is_break();
}

// Whether a line may not break between two items that follow each other on it. Browsers break
// at white space (not inside <nobr>) and beside pictures, not where one element's word runs on
// into the next one's ("`<b>cmd.gri</b>'"); the engine would break between any two items.
bool NoBreakBetween(const litehtml::element* prev, const litehtml::element* el, bool nowrapInlines) {
    if (!Word(prev) || !Word(el)) return nowrapInlines && Kept(prev) && Kept(el);
    if (nowrapInlines && Kept(prev) && Kept(el)) return true;
    if (prev->parent() == el->parent()) return false;  // the engine split them where lines break
    const char32_t a = EdgeChar(prev, true), b = EdgeChar(el, false);
    return a && b && a != '-' && !BreaksBeside(a) && !BreaksBeside(b);
}

std::size_t IndexOf(const litehtml::element& parent, const litehtml::element* el, TChildCursor& cursor) {
    const std::size_t n = parent.get_children_count();
    if (cursor.parent == &parent)
        for (std::size_t k = cursor.index; k < std::min(n, cursor.index + 3); ++k)
            if (parent.get_child(static_cast<int>(k)).get() == el) return cursor.index = k;
    std::size_t k = 0;
    while (k < n && parent.get_child(static_cast<int>(k)).get() != el) ++k;
    cursor.parent = &parent;
    cursor.index = k;
    return k;
}

// The item after `el` in the order of a block's lines, within inline elements up to `block`
// (null at the end of the block's inline content or at anything but an inline item).
const litehtml::element* NextInline(const litehtml::element* el, const litehtml::element* block, TChildCursor& cursor) {
    for (int depth = 0; el && depth < 32; ++depth) {
        auto parent = el->parent();
        if (!parent) return nullptr;
        const std::size_t n = parent->get_children_count();
        std::size_t k = depth == 0 ? IndexOf(*parent, el, cursor) : 0;
        if (depth > 0)
            while (k < n && parent->get_child(static_cast<int>(k)).get() != el) ++k;
        for (++k; k < n; ++k) {
            const litehtml::element* c = parent->get_child(static_cast<int>(k)).get();
            if (c->get_display() == litehtml::display_none) continue;
            // Down into inline elements to their first item.
            for (int d = 0; c && c->get_display() == litehtml::display_inline && d < 32; ++d) {
                if (c->get_children_count() == 0) break;
                c = c->get_child(0).get();
            }
            if (!c || c->get_display() == litehtml::display_inline) continue;  // an empty inline element
            if (c->get_float() != litehtml::float_none || c->get_element_position() == litehtml::element_position_absolute) return nullptr;
            return c->is_inline_box() && !c->is_break() ? c : nullptr;
        }
        if (parent.get() == block || parent->get_display() != litehtml::display_inline) return nullptr;
        el = parent.get();
    }
    return nullptr;
}

}  // namespace

template <class Base>
void Fx<Base>::BeginLines() {
    lastInline_ = nullptr;
    lastLine_ = nullptr;
    cursor_ = {};
    // Words of different elements meet only where the block holds inline elements; all its
    // lines may break anywhere the engine breaks them otherwise (unless <nobr> is about).
    mixedLines_ = container_->LayerState().nowrapInlines;
    for (std::size_t k = 0; k < this->m_children.size() && !mixedLines_; ++k)
        mixedLines_ = this->m_children[k]->get_display() == litehtml::display_inline;
}

// After the layout: justified lines take the room left on them at their spaces (the engine
// leaves them flush left). The last line of a block, and one a line break or a block ends, stays.
template <class Base>
void Fx<Base>::FinishLines() {
    lastInline_ = nullptr;
    lastLine_ = nullptr;
    if (this->m_text_align == litehtml::text_align_justify) Justify();
}

template <class Base>
void Fx<Base>::Justify() {
    const auto& boxes = this->m_boxes;
    std::vector<litehtml::element::ptr> items, next;
    for (std::size_t i = 0; i + 1 < boxes.size(); ++i) {
        const litehtml::box* line = boxes[i].get();
        const litehtml::box* after = boxes[i + 1].get();
        if (line->get_type() != litehtml::box_line || after->get_type() != litehtml::box_line) continue;
        next.clear();
        boxes[i + 1]->get_elements(next);
        if (!next.empty() && next.front()->is_break()) continue;
        items.clear();
        boxes[i]->get_elements(items);
        int spaces = 0;
        for (const auto& el : items)
            if (!el->skip() && el->is_white_space()) ++spaces;
        if (!spaces) continue;
        int left = 0, right = this->m_pos.width;
        this->get_line_left_right(line->top(), this->m_pos.width, left, right);
        const int room = right - line->right();
        if (room <= 0) continue;
        int passed = 0;
        int shift = 0;
        for (const auto& el : items) {
            if (el->skip()) continue;
            if (shift) el->get_position().x += shift;
            if (el->is_white_space()) {
                ++passed;
                shift = static_cast<int>((static_cast<long long>(room) * passed * 2 + spaces) / (2LL * spaces));
            }
        }
    }
}

// The width of `el` and of the items after it that the line may not break from.
template <class Base>
int Fx<Base>::UnbrokenWidth(const litehtml::element* el) const {
    const bool nowrapInlines = container_->LayerState().nowrapInlines;
    litehtml::size sz;
    const_cast<litehtml::element*>(el)->get_content_size(sz, 0);
    int width = sz.width;
    const litehtml::element* prev = el;
    TChildCursor cursor;
    for (int k = 0; k < 64; ++k) {
        const litehtml::element* next = NextInline(prev, this, cursor);
        if (!next || !NoBreakBetween(prev, next, nowrapInlines)) break;
        if (next->get_display() != litehtml::display_inline_text && !next->is_replaced()) break;
        const_cast<litehtml::element*>(next)->get_content_size(sz, 0);
        width += sz.width;
        prev = next;
    }
    return width;
}

// How far from the block's edge a word is looked past for a run it begins.
constexpr int kRunSlack = 160;

// An item of a line: it stays on the line of the item before it where the line may not break
// between them; the first of such a run begins a new line when the run does not fit.
template <class Base>
int Fx<Base>::PlaceInline(const litehtml::element::ptr& el, int max_width) {
    if (!mixedLines_) return Base::place_element(el, max_width);
    const litehtml::box* line = this->m_boxes.empty() ? nullptr : this->m_boxes.back().get();
    const bool onLine = line && line == lastLine_ && lastInline_ && line->get_type() == litehtml::box_line;
    const bool nowrapInlines = container_->LayerState().nowrapInlines;
    const litehtml::white_space own = this->m_white_space;
    const bool word = Word(el.get());
    if (onLine && own != litehtml::white_space_nowrap && own != litehtml::white_space_pre) {
        // Most items follow white space or are white space: a line breaks there.
        const bool held = (lastWord_ && word) || nowrapInlines ? NoBreakBetween(lastInline_, el.get(), nowrapInlines) : false;
        if (held) {
            this->m_white_space = litehtml::white_space_nowrap;  // the line holds it, as it holds all in a nowrap block
        } else if (word && line->right() + kRunSlack > max_width && !line->is_empty()) {
            // Near the line's end only, a word may begin a run the line cannot hold; one of this
            // block's own words that white space follows begins none.
            std::size_t at = std::string::npos;
            const bool spaced = Own(el.get(), at) && at + 1 < this->m_children.size() && this->m_children[at + 1]->is_space();
            const litehtml::element* next = spaced ? nullptr : NextInline(el.get(), this, cursor_);
            if (next && NoBreakBetween(el.get(), next, nowrapInlines)) {
                litehtml::size sz;
                el->get_content_size(sz, max_width);
                litehtml::position& pos = el->get_position();
                pos = sz;
                pos.width = UnbrokenWidth(el.get());
                const bool fits = line->can_hold(el, litehtml::white_space_normal);
                pos.width = sz.width;
                if (!fits) {
                    litehtml::line_context ctx{};
                    this->new_box(el, max_width, ctx);
                }
            }
        }
    }
    const int width = Base::place_element(el, max_width);
    this->m_white_space = own;
    lastInline_ = el.get();
    lastWord_ = word;
    lastLine_ = this->m_boxes.empty() ? nullptr : this->m_boxes.back().get();
    return width;
}

template <class Base>
int Fx<Base>::place_element(const litehtml::element::ptr& el, int max_width) {
    if (!el) return Base::place_element(el, max_width);
    const litehtml::element_position position =
        el->get_display() == litehtml::display_inline_text ? litehtml::element_position_static : el->get_element_position();
    if (position == litehtml::element_position_absolute || position == litehtml::element_position_fixed) {
        // The engine lays a positioned box out at its place already inside its margins, then
        // adds them again: without left or top given it stood off by margin, border and padding.
        const int width = Base::place_element(el, max_width);
        if (el->get_display() != litehtml::display_none) {
            litehtml::position& pos = el->get_position();
            pos.x -= el->content_margins_left();
            pos.y -= el->content_margins_top();
        }
        return width;
    }
    // The common case costs next to nothing: no float, nothing waiting, no quirks-mode line.
    if (pending_.empty() && !quirkLines_ && el->get_float() == litehtml::float_none) {
        const litehtml::style_display d = el->get_display();
        if (d == litehtml::display_inline) return Base::place_element(el, max_width);
        if (d == litehtml::display_inline_text || d == litehtml::display_inline_block || d == litehtml::display_inline_table)
            return PlaceInline(el, max_width);
        lastInline_ = nullptr;
        return Base::place_element(el, max_width);
    }
    const litehtml::style_display display = el->get_display();
    const bool floating = el->get_float() != litehtml::float_none;
    const bool quirks = quirkLines_;
    const bool inlineBox = display == litehtml::display_inline_text || display == litehtml::display_inline_block ||
                           display == litehtml::display_inline_table || display == litehtml::display_inline;
    if (display == litehtml::display_none || (pending_.empty() && !floating && (!quirks || display == litehtml::display_inline || !inlineBox))) {
        if (display == litehtml::display_none || display == litehtml::display_inline) return Base::place_element(el, max_width);
        if (inlineBox) return PlaceInline(el, max_width);
        lastInline_ = nullptr;
        return Base::place_element(el, max_width);
    }
    std::size_t at = std::string::npos;
    const bool own = Own(el.get(), at);
    int width = 0;
    if (display == litehtml::display_inline) {
        // Its content comes back here piece by piece.
        width = Base::place_element(el, max_width);
        if (!pending_.empty() && own && at == LastPlacedChild()) FlushFloats(max_width, nullptr);
        return width;
    }
    if (floating && el->get_element_position() != litehtml::element_position_absolute &&
        el->get_element_position() != litehtml::element_position_fixed && (!pending_.empty() || !CurrentLineEmpty())) {
        // A float met inside a line goes beside that line only where it fits next to what the line
        // holds already; otherwise it waits for the line's end (the engine would put it at the top
        // of the line and push the line's own content below it). Later floats wait behind it.
        litehtml::box* line = this->m_boxes.back().get();
        int left = 0, right = max_width;
        this->get_line_left_right(line->top(), max_width, left, right);
        if (!pending_.empty() || line->width() + el->render(0, 0, max_width) > right - left) {
            pending_.push_back({el, pending_.empty() ? line : pending_.front().line});
            if (own && at == LastPlacedChild()) FlushFloats(max_width, el);
            return 0;
        }
    }
    if (!pending_.empty() && !inlineBox && !floating) FlushFloats(max_width, nullptr);
    const bool text = display == litehtml::display_inline_text;
    const bool space = text && el->is_space() && this->m_white_space != litehtml::white_space_pre &&
                       this->m_white_space != litehtml::white_space_pre_wrap;
    if (floating) {
        width = Base::place_element(el, max_width);
    } else if (!inlineBox) {
        lastInline_ = nullptr;
        width = Base::place_element(el, max_width);
    } else if (!quirks) {
        width = PlaceInline(el, max_width);
    } else if (own && space && (CurrentLineEmpty() || EndsLine(at))) {
        // White space at the edge of a line shows nothing; in quirks mode it does not hold the
        // line to the block's height either.
        el->skip(true);
        lastInline_ = el.get();
        lastWord_ = false;
        lastLine_ = this->m_boxes.empty() ? nullptr : this->m_boxes.back().get();
    } else if (own && text && !space) {
        width = PlaceInline(el, max_width);
    } else {
        // Quirks mode: a line of nothing but nested inline content (small print, pictures) is as
        // tall as that content, not held to the block's own line height. A new line begins
        // without the block's strut; text of the block itself brings it back.
        const int outer = strutPhase_;
        strutPhase_ = 1;
        width = PlaceInline(el, max_width);
        if (strutPhase_ >= 3) {
            this->m_line_height = savedLineHeight_;
            this->m_font_metrics = savedMetrics_;
        }
        strutPhase_ = outer;
    }
    if (!pending_.empty() && !this->m_boxes.empty() && this->m_boxes.back().get() != pending_.front().line)
        FlushFloats(max_width, nullptr);
    else if (!pending_.empty() && own && at == LastPlacedChild())
        FlushFloats(max_width, el);
    return width;
}

template <class Base>
void Fx<Base>::get_line_left_right(int y, int def_right, int& ln_left, int& ln_right) {
    container_->LayoutStep();  // the engine walks up to the block that holds floats for each
    Base::get_line_left_right(y, def_right, ln_left, ln_right);
    // The engine asks for the line's room once as a leaf is placed, then again in making a new
    // line box after finishing the previous one: from then on the block shows no strut (a line
    // box takes it from the block's line height and font when it is made).
    if (strutPhase_ > 0 && ++strutPhase_ == 3) {
        savedLineHeight_ = this->m_line_height;
        savedMetrics_ = this->m_font_metrics;
        this->m_line_height = 0;
        this->m_font_metrics.height = this->m_font_metrics.ascent = this->m_font_metrics.descent = 0;
    }
}

template <class Base>
bool Fx<Base>::GiveTopMargin(int& px, bool& quirky) {
    if (gaveTop_) return false;
    const litehtml::css_length& m = this->m_css_margins.top;
    if (m.is_predefined()) return false;
    if (m.val() == 0) px = 0;
    else if (m.units() == litehtml::css_units_px) px = static_cast<int>(m.val());
    else if (m.units() == litehtml::css_units_em) px = static_cast<int>(std::lround(m.val() * this->get_font_size()));
    else return false;
    if (px < 0) return false;
    const std::string& tag = Tag();
    quirky = QuirkyMargin(tag, Style().get_property("margin-top")) || absorbedQuirky_;
    gaveTop_ = true;
    this->m_css_margins.top.set_value(0, litehtml::css_units_px);
    return true;
}

template <class Base>
void Fx<Base>::DropDefaultMargin(bool top) {
    const std::string& tag = Tag();
    if (!(top && absorbedQuirky_) && !QuirkyMargin(tag, Style().get_property(top ? "margin-top" : "margin-bottom"))) return;
    (top ? dropTop_ : dropBottom_) = true;
    (top ? this->m_css_margins.top : this->m_css_margins.bottom).set_value(0, litehtml::css_units_px);
}

// The engine adds a first child's top margin both to the block it collapses into and again
// inside it; the block takes the margin over here, so it counts once.
template <class Base>
void Fx<Base>::TakeTopMargin() {
    const char* pad = this->get_style_property("padding-top", false, "0");
    const char* border = this->get_style_property("border-top-style", false, "none");
    if ((pad && std::atof(pad) != 0) || (border && std::strcmp(border, "none") && std::strcmp(border, "hidden"))) return;
    if (absorbedTop_ < 0) {
        for (std::size_t k = 0; k < this->get_children_count(); ++k) {
            auto c = this->get_child(static_cast<int>(k));
            if (Ignorable(c.get())) continue;
            if (c->get_float() != litehtml::float_none || c->get_element_position() == litehtml::element_position_absolute) continue;
            const auto d = c->get_display();
            if (d != litehtml::display_block && d != litehtml::display_list_item) return;
            const std::string t = Lower(c->get_tagName() ? c->get_tagName() : "");
            if (t == "p" && CarriesNothing(c.get())) continue;
            auto* s = dynamic_cast<IAttrStyled*>(c.get());
            int px = 0;
            bool quirky = false;
            if (!s || !s->GiveTopMargin(px, quirky)) return;
            absorbedTop_ = px;
            absorbedQuirky_ = quirky;
            break;
        }
    }
    if (absorbedTop_ < 0) return;
    const litehtml::css_length& own = this->m_css_margins.top;
    int ownPx = 0;
    if (own.is_predefined()) return;
    if (own.val() == 0) ownPx = 0;
    else if (own.units() == litehtml::css_units_px) ownPx = static_cast<int>(own.val());
    else if (own.units() == litehtml::css_units_em) ownPx = static_cast<int>(std::lround(own.val() * this->get_font_size()));
    else return;
    if (ownPx != 0) absorbedQuirky_ = false;  // its own margin is not a default one to drop
    this->m_css_margins.top.set_value(static_cast<float>(std::max(ownPx, absorbedTop_)), litehtml::css_units_px);
}

template <class Base>
bool Fx<Base>::CurrentLineEmpty() const {
    return this->m_boxes.empty() || this->m_boxes.back()->get_type() != litehtml::box_line || this->m_boxes.back()->is_empty();
}

// Whether the element is a child of this one, and at which index: children are placed in
// order, so the few after the last one found are looked at first.
template <class Base>
bool Fx<Base>::Own(const litehtml::element* el, std::size_t& at) {
    const std::size_t n = this->m_children.size();
    for (std::size_t k = childAt_; k < std::min(n, childAt_ + 3); ++k)
        if (this->m_children[k].get() == el) {
            at = childAt_ = k;
            return true;
        }
    if (el->parent().get() != this) return false;
    at = ChildIndex(el);
    return true;
}

template <class Base>
std::size_t Fx<Base>::ChildIndex(const litehtml::element* el) {
    const std::size_t n = this->m_children.size();
    for (std::size_t k = childAt_; k < n; ++k)
        if (this->m_children[k].get() == el) return childAt_ = k;
    for (std::size_t k = 0; k < std::min(childAt_, n); ++k)
        if (this->m_children[k].get() == el) return childAt_ = k;
    return std::string::npos;
}

// The last child the engine places (it passes over white space that follows white space).
template <class Base>
std::size_t Fx<Base>::LastPlacedChild() const {
    for (std::size_t k = this->m_children.size(); k-- > 0;) {
        const auto& c = this->m_children[k];
        if (c->get_display() == litehtml::display_none) continue;
        if (c->is_white_space() && k > 0 && this->m_children[k - 1]->is_white_space()) continue;
        return k;
    }
    return std::string::npos;
}

// White space after which this block's line ends: nothing, or a block, follows it.
template <class Base>
bool Fx<Base>::EndsLine(std::size_t at) const {
    if (at == std::string::npos) return false;
    for (std::size_t k = at + 1; k < this->m_children.size(); ++k) {
        const auto& c = this->m_children[k];
        const litehtml::style_display d = c->get_display();
        if (d == litehtml::display_none || (d == litehtml::display_inline_text && c->is_space())) continue;
        if (c->get_float() != litehtml::float_none) continue;
        return d != litehtml::display_inline_text && d != litehtml::display_inline && d != litehtml::display_inline_block &&
               d != litehtml::display_inline_table;
    }
    return true;
}

// Floats that did not fit beside their line go below it: on the line that follows, or after the
// last line (a new, empty one is begun there for them).
template <class Base>
void Fx<Base>::FlushFloats(int max_width, const litehtml::element::ptr& last) {
    auto floats = std::move(pending_);
    pending_.clear();
    if (!this->m_boxes.empty() && this->m_boxes.back().get() == floats.front().line && this->m_boxes.back()->get_type() == litehtml::box_line) {
        litehtml::element::ptr opener = last && last->is_inline_box() ? last : nullptr;
        if (!opener) {
            std::vector<litehtml::element::ptr> items;
            this->m_boxes.back()->get_elements(items);
            for (auto& i : items)
                if (i->is_inline_box()) opener = i;
        }
        if (opener) {
            litehtml::line_context ctx{};
            this->new_box(opener, max_width, ctx);
        }
    }
    for (auto& f : floats) Base::place_element(f.el, max_width);
}

template <class Base>
bool Fx<Base>::StartsWithNewline(const litehtml::element* el) {
    for (int depth = 0; el && depth < 16; ++depth) {
        if (dynamic_cast<const litehtml::el_text*>(el)) {
            litehtml::tstring t;
            const_cast<litehtml::element*>(el)->get_text(t);
            return !t.empty() && t[0] == '\n';
        }
        const litehtml::element* next = nullptr;
        for (std::size_t k = 0; k < el->get_children_count() && !next; ++k) {
            auto c = el->get_child(static_cast<int>(k));
            if (c->get_display() == litehtml::display_none || dynamic_cast<const litehtml::el_comment*>(c.get())) continue;
            next = c.get();
        }
        el = next;
    }
    return false;
}

template <class Base>
bool Fx<Base>::NextIsBlock() const {
    auto parent = this->parent();
    if (!parent) return false;
    bool after = false;
    for (std::size_t i = 0; i < parent->get_children_count(); ++i) {
        auto c = parent->get_child(static_cast<int>(i));
        if (c.get() == this) {
            after = true;
            continue;
        }
        if (!after || Ignorable(c.get())) continue;
        // Later siblings have not taken their display yet: their style tells it.
        const char* d = c->get_style_property("display", false, "inline");
        return d && (!std::strcmp(d, "block") || !std::strcmp(d, "table") || !std::strcmp(d, "list-item"));
    }
    return false;
}

// Whether the block next to this one (after it, or before it) has a margin on the side that
// faces it: the gap of an empty paragraph between them joins theirs.
template <class Base>
bool Fx<Base>::SiblingMargin(bool next) const {
    auto parent = this->parent();
    if (!parent) return false;
    const int n = static_cast<int>(parent->get_children_count());
    int at = 0;
    while (at < n && parent->get_child(at).get() != this) ++at;
    for (int k = next ? at + 1 : at - 1; k >= 0 && k < n; k += next ? 1 : -1) {
        auto c = parent->get_child(k);
        if (Ignorable(c.get())) continue;
        const char* d = c->get_style_property("display", false, "inline");
        if (!d || (std::strcmp(d, "block") && std::strcmp(d, "table") && std::strcmp(d, "list-item"))) return false;
        const char* m = c->get_style_property(next ? "margin-top" : "margin-bottom", false, "0");
        return m && std::atof(m) != 0;
    }
    return false;
}

// The first (or last) blocks down the edge of a body or cell whose margins would collapse
// with the container's lose their default margin there.
template <class Base>
void Fx<Base>::DropAtEdge(litehtml::element* container, bool top) {
    litehtml::element* el = container;
    for (int depth = 0; el && depth < 8; ++depth) {
        litehtml::element* edge = nullptr;
        const std::size_t n = el->get_children_count();
        for (std::size_t k = 0; k < n; ++k) {
            auto c = el->get_child(static_cast<int>(top ? k : n - 1 - k));
            if (Ignorable(c.get())) continue;
            if (c->get_float() != litehtml::float_none || c->get_element_position() == litehtml::element_position_absolute) continue;
            const auto d = c->get_display();
            if (d == litehtml::display_inline && BlockAtEdge(c.get(), top)) {
                edge = c.get();  // an inline wrapper (<font>) whose content starts with a block
                break;
            }
            if (d != litehtml::display_block && d != litehtml::display_list_item) return;  // a line comes first
            const std::string t = Lower(c->get_tagName() ? c->get_tagName() : "");
            if (t == "p" && CarriesNothing(c.get())) {
                if (auto* s = dynamic_cast<IAttrStyled*>(c.get())) {
                    s->DropDefaultMargin(true);
                    s->DropDefaultMargin(false);
                }
                continue;
            }
            edge = c.get();
            break;
        }
        if (!edge) return;
        if (edge->get_display() == litehtml::display_inline) {
            el = edge;
            continue;
        }
        if (auto* s = dynamic_cast<IAttrStyled*>(edge)) s->DropDefaultMargin(top);
        // A padding or a border keeps the margins below apart from the container's.
        const char* pad = edge->get_style_property(top ? "padding-top" : "padding-bottom", false, "0");
        const char* border = edge->get_style_property(top ? "border-top-style" : "border-bottom-style", false, "none");
        if ((pad && std::atof(pad) != 0) || (border && std::strcmp(border, "none") && std::strcmp(border, "hidden"))) return;
        el = edge;
    }
}

// The members above, for every engine class the layer derives from.
#define EB_FX_LINES(B) \
    template int Fx<B>::place_element(const litehtml::element::ptr& el, int max_width); \
    template void Fx<B>::BeginLines(); \
    template void Fx<B>::FinishLines(); \
    template void Fx<B>::Justify(); \
    template int Fx<B>::PlaceInline(const litehtml::element::ptr& el, int max_width); \
    template int Fx<B>::UnbrokenWidth(const litehtml::element* el) const; \
    template void Fx<B>::get_line_left_right(int y, int def_right, int& ln_left, int& ln_right); \
    template bool Fx<B>::GiveTopMargin(int& px, bool& quirky); \
    template void Fx<B>::DropDefaultMargin(bool top); \
    template void Fx<B>::TakeTopMargin(); \
    template bool Fx<B>::CurrentLineEmpty() const; \
    template bool Fx<B>::Own(const litehtml::element* el, std::size_t& at); \
    template std::size_t Fx<B>::ChildIndex(const litehtml::element* el); \
    template std::size_t Fx<B>::LastPlacedChild() const; \
    template bool Fx<B>::EndsLine(std::size_t at) const; \
    template void Fx<B>::FlushFloats(int max_width, const litehtml::element::ptr& last); \
    template bool Fx<B>::StartsWithNewline(const litehtml::element* el); \
    template bool Fx<B>::NextIsBlock() const; \
    template bool Fx<B>::SiblingMargin(bool next) const; \
    template void Fx<B>::DropAtEdge(litehtml::element* container, bool top);
EB_FX_BASES(EB_FX_LINES)
#undef EB_FX_LINES

namespace {

// A line break is a block of its own here; one that ends no line of text (at the start of its
// block or after another break) stands for an empty line, as browsers draw it.
class FxBreak : public Fx<litehtml::el_break> {
public:
    using Fx::Fx;
    int render(int x, int y, int max_width, bool second_pass) override {
        const int w = Fx::render(x, y, max_width, second_pass);
        if (EndsNoLine()) m_pos.height = std::max(m_pos.height, line_height());
        return w;
    }

    void parse_styles(bool is_reparse) override {
        known_ = false;
        Fx::parse_styles(is_reparse);
    }

private:
    // Worked out for all the breaks of the parent in one walk of its children: a walk for each
    // would cost a block of many breaks the square of their number.
    bool EndsNoLine() {
        if (known_) return endsNoLine_;
        auto parent = this->parent();
        if (!parent) return false;
        litehtml::element* prev = nullptr;
        const std::size_t n = parent->get_children_count();
        gBreakScans.fetch_add(n, std::memory_order_relaxed);
        for (std::size_t i = 0; i < n; ++i) {
            auto c = parent->get_child(static_cast<int>(i));
            if (auto* br = dynamic_cast<FxBreak*>(c.get())) {
                br->endsNoLine_ = EndsNoLineAfter(prev);
                br->known_ = true;
            }
            if (c->is_white_space() || c->get_display() == litehtml::display_none) continue;
            if (c->get_float() != litehtml::float_none || c->get_element_position() == litehtml::element_position_absolute) continue;
            prev = c.get();
        }
        return known_ && endsNoLine_;
    }
    static bool EndsNoLineAfter(const litehtml::element* prev) {
        if (!prev) return true;
        if (prev->is_break()) return true;
        const auto d = prev->get_display();
        return d == litehtml::display_block || d == litehtml::display_table || d == litehtml::display_list_item;
    }
    bool known_ = false;
    bool endsNoLine_ = false;
};

}  // namespace

std::shared_ptr<litehtml::element> NewBreak(const std::shared_ptr<litehtml::document>& doc, TDocContainer* c) {
    return std::make_shared<FxBreak>(doc, c);
}

}  // namespace fx

unsigned long BreakScans() { return fx::gBreakScans.load(std::memory_order_relaxed); }

}  // namespace eb::html
