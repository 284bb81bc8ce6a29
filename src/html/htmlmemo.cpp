// The memo of elements alike: while a document is built, elements alike in everything the engine's
// parse reads (tag, attributes, rules applied, the parent's class) take the first one's parse of
// their attributes and style, its matched rules and its inherited values; style rules are parsed
// once per text, and selector steps are matched once per element while no state changes.
#include <litehtml.h>

#include <cstring>
#include <typeinfo>

#include "html/htmlfx.h"

namespace eb::html {
namespace fx {

std::atomic<unsigned long> gSharedParses{0};

namespace {

// The selector matches of elements while none of their states change (the build of a document,
// one pointer event). The engine matches a selector's steps left of the rightmost one again on
// every ancestor for every way the steps could fall: a rule of n descendant steps over a deep
// tree costs it the binomial of the depth over n. Each step's match of each element is kept
// here, so that a rule costs the elements times its steps.
struct TMatchMemo {
    struct Key {
        const void* el;
        const void* sel;
        bool pseudo;
        bool operator==(const Key& o) const { return el == o.el && sel == o.sel && pseudo == o.pseudo; }
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            const auto a = reinterpret_cast<std::uintptr_t>(k.el), b = reinterpret_cast<std::uintptr_t>(k.sel);
            return std::hash<std::uintptr_t>()(a * 0x9E3779B97F4A7C15ull ^ (b + (k.pseudo ? 1 : 0)));
        }
    };
    std::unordered_map<Key, int, Hash> selects;
    std::unordered_map<Key, std::pair<litehtml::element::ptr, bool>, Hash> ancestors;
    int nested = 0;  // inside a match: the steps asked for now are left parts of a rule
    unsigned long work = 0;  // steps matched against elements, and looked up here
    unsigned long budget = 0;
    void Step() {
        if (++work > budget) throw ETooLarge("style matching past its bound");
    }
    // Past this many matches kept the rest are worked out each time (the budget still holds).
    static constexpr std::size_t kMaxKept = 1u << 20;
    bool Full() const { return selects.size() + ancestors.size() >= kMaxKept; }
};

std::atomic<unsigned long> gMatchWork{0};

TMatchMemo* MatchMemo(TDocContainer* c) { return c ? static_cast<TMatchMemo*>(c->MatchCache().get()) : nullptr; }

std::atomic<bool> gLoadShortcuts{true};

// Whether a rule's text parsed on its own and then added to an element's properties gives what
// parsing it into them gives: not where values refer to custom properties (the element's) or the
// background shorthand takes part (it appends positions to one the element has already).
bool RuleParsesAlone(const std::string& text) {
    if (text.find("var(") != std::string::npos) return false;
    for (std::size_t p = text.find("background"); p != std::string::npos; p = text.find("background", p + 1))
        if (p + 10 >= text.size() || text[p + 10] != '-') return false;
    return true;
}

// A selector that reads nothing but the element it is tried on and that element's ancestors (no
// siblings, no position among them, no content before or after).
bool SelectorReadsAncestorsOnly(const litehtml::css_selector& selector) {
    for (const litehtml::css_selector* s = &selector; s; s = s->m_left.get()) {
        if (s->m_left && s->m_combinator != litehtml::combinator_descendant && s->m_combinator != litehtml::combinator_child) return false;
        for (const auto& a : s->m_right.m_attrs) {
            if (a.condition == litehtml::select_pseudo_element) return false;
            if (a.condition == litehtml::select_pseudo_class && a.val != "link" && a.val != "visited" && a.val != "hover" &&
                a.val != "active" && a.val != "focus")
                return false;
        }
    }
    return true;
}

}  // namespace

bool TStyleMemo::SheetAlone(const litehtml::css& sheet) {
    auto [it, fresh] = sheetsAlone.try_emplace(&sheet, true);
    if (fresh)
        for (const auto& sel : sheet.selectors())
            if (!sel || !SelectorReadsAncestorsOnly(*sel)) {
                it->second = false;
                break;
            }
    return it->second;
}

// The parent as the keys of elements alike name it: its class by `classOf` when it has one, else
// the parent itself.
void AppendParent(std::string& key, const litehtml::element* parent, long (IAttrStyled::*classOf)() const) {
    const auto* styled = dynamic_cast<const IAttrStyled*>(parent);
    const long c = styled ? (styled->*classOf)() : -1;
    if (c >= 0) {
        key += 'C';
        key += std::to_string(c);
    } else {
        key += 'P';
        AppendPointer(key, parent);
    }
}

// The style sheets hand their rules as text, parsed again for every element a rule applies
// to: each text is parsed once while the document is built.
template <class Base>
void Fx<Base>::add_style(const litehtml::tstring& style, const litehtml::tstring& baseurl) {
    Style();
    TStyleMemo* memo = StyleMemo(container_);
    if (!memo || !RuleParsesAlone(style)) return Base::add_style(style, baseurl);
    std::string key = style;
    key += '\0';
    key += baseurl;
    auto& parsed = memo->rules[key];
    if (!parsed) {
        parsed = std::make_unique<litehtml::style>();
        parsed->add(style.c_str(), baseurl.c_str(), this);
    }
    this->m_style.combine(*parsed);
}

// Steps of a rule: the rightmost one is tried once per element, the ones to its left are kept
// per element while the memo lives.
template <class Base>
int Fx<Base>::select(const litehtml::css_element_selector& selector, bool apply_pseudo) {
    if (TMatchMemo* memo = MatchMemo(container_)) memo->Step();
    gMatchWork.fetch_add(1, std::memory_order_relaxed);
    return Base::select(selector, apply_pseudo);
}

template <class Base>
int Fx<Base>::select(const litehtml::css_selector& selector, bool apply_pseudo) {
    TMatchMemo* memo = MatchMemo(container_);
    if (!memo) return Base::select(selector, apply_pseudo);
    struct Nest {
        int& n;
        explicit Nest(int& v) : n(v) { ++n; }
        ~Nest() { --n; }
    };
    if (memo->nested == 0) {
        Nest nest(memo->nested);
        return Base::select(selector, apply_pseudo);
    }
    const TMatchMemo::Key key{this, &selector, apply_pseudo};
    memo->Step();
    if (auto it = memo->selects.find(key); it != memo->selects.end()) return it->second;
    int r;
    {
        Nest nest(memo->nested);
        r = Base::select(selector, apply_pseudo);
    }
    if (!memo->Full()) memo->selects.emplace(key, r);
    return r;
}

// The ancestors are searched from the element a rule is tried on once for each rule: only the
// searches from its ancestors (for the steps further left) come again.
template <class Base>
litehtml::element::ptr Fx<Base>::find_ancestor(const litehtml::css_selector& selector, bool apply_pseudo, bool* is_pseudo) {
    TMatchMemo* memo = MatchMemo(container_);
    if (!memo || memo->nested < 2) return Base::find_ancestor(selector, apply_pseudo, is_pseudo);
    const TMatchMemo::Key key{this, &selector, apply_pseudo};
    memo->Step();
    auto it = memo->ancestors.find(key);
    if (it == memo->ancestors.end()) {
        bool pseudo = false;
        litehtml::element::ptr found = Base::find_ancestor(selector, apply_pseudo, &pseudo);
        if (memo->Full()) {
            if (is_pseudo && found) *is_pseudo = pseudo;
            return found;
        }
        it = memo->ancestors.emplace(key, std::make_pair(std::move(found), pseudo)).first;
    }
    if (is_pseudo && it->second.first) *is_pseudo = it->second.second;
    return it->second.first;
}

// The engine tries every selector of a sheet on every element. Where the sheet's selectors
// read nothing but the element and its ancestors, elements alike in these (tag, attributes,
// pseudo-classes, and a parent of one class) match the same rules: the first one's are taken.
// Otherwise as the engine's own: its rules matched in order, then the children.
template <class Base>
void Fx<Base>::apply_stylesheet(const litehtml::css& sheet) {
    matchClass_ = -1;
    TStyleMemo* memo = std::is_same_v<Base, litehtml::el_anchor> ? nullptr : StyleMemo(container_);
    if (!memo || !memo->SheetAlone(sheet)) return Base::apply_stylesheet(sheet);
    if (sheet.selectors().empty()) {
        // Nothing to match (a page without style sheets of its own).
        this->remove_before_after();
        for (auto& el : this->m_children)
            if (el->get_display() != litehtml::display_inline_text) el->apply_stylesheet(sheet);
        return;
    }
    auto [it, fresh] = memo->matchClasses.try_emplace(MatchKey(sheet), static_cast<long>(memo->matched.size()));
    matchClass_ = it->second;
    if (fresh) memo->matched.emplace_back();
    this->remove_before_after();
    TStyleMemo::TMatched& taken = memo->matched[static_cast<std::size_t>(matchClass_)];
    if (!fresh && taken.valid) {
        for (const auto& [sel, used] : taken.rules) {
            if (used) this->add_style(sel->m_style, sel->m_baseurl);
            this->m_used_styles.push_back(std::make_unique<litehtml::used_selector>(sel, used));
        }
        gSharedParses.fetch_add(1, std::memory_order_relaxed);
    } else {
        TStyleMemo::TMatched found;
        for (const auto& sel : sheet.selectors()) {
            const int apply = this->select(*sel, false);
            if (apply == litehtml::select_no_match) continue;
            auto us = std::make_unique<litehtml::used_selector>(sel, false);
            if (sel->is_media_valid()) {
                const bool pseudo = apply & litehtml::select_match_pseudo_class;
                if (!pseudo || this->select(*sel, true)) {
                    if (apply & (litehtml::select_match_with_after | litehtml::select_match_with_before)) {
                        found.valid = false;
                        const litehtml::element::ptr el =
                            apply & litehtml::select_match_with_after ? this->get_element_after() : this->get_element_before();
                        if (el) el->add_style(sel->m_style, sel->m_baseurl);
                    } else {
                        this->add_style(sel->m_style, sel->m_baseurl);
                        us->m_used = true;
                    }
                }
            }
            found.rules.emplace_back(sel, us->m_used);
            this->m_used_styles.push_back(std::move(us));
        }
        if (fresh) memo->matched[static_cast<std::size_t>(matchClass_)] = std::move(found);
    }
    for (auto& el : this->m_children)
        if (el->get_display() != litehtml::display_inline_text) el->apply_stylesheet(sheet);
}

// An inherited property is looked for up the tree, property map by property map, for every
// element and word below: while the document is built, elements of one class (whose own
// properties and ancestors' are alike) find the same value, looked for once.
template <class Base>
const litehtml::tchar_t* Fx<Base>::get_style_property(const litehtml::tchar_t* name, bool inherited, const litehtml::tchar_t* def) const {
    TStyleMemo* memo = inherited && name && styleClass_ >= 0 && !ownFontWeight_ ? StyleMemo(container_) : nullptr;
    if (!memo) {
        Style();
        return Base::get_style_property(name, inherited, def);
    }
    // The words of an element ask it for the same property one after another.
    if (lastAsked_ && lastAsked_->first == name) return lastAsked_->second ? lastAsked_->second->c_str() : def;
    std::string key;
    key.reserve(sizeof styleClass_ + 24);
    key.append(reinterpret_cast<const char*>(&styleClass_), sizeof styleClass_);
    key += name;
    // The reference stays valid while the parents add to the memo.
    auto [it, fresh] = memo->inherited.try_emplace(std::move(key));
    std::optional<std::string>& found = it->second;
    if (fresh) {
        Style();
        if (const char* v = Base::get_style_property(name, true, nullptr)) found = v;
    }
    lastAsked_.emplace(name, found ? &*found : nullptr);
    return found ? found->c_str() : def;
}

// The engine's parse of this element's style, taken from an element alike where there is one.
template <class Base>
void Fx<Base>::ParseOwnStyles(bool is_reparse) {
    styleClass_ = -1;
    lastAsked_.reset();
    TStyleMemo* memo = kSharesStyles && !is_reparse ? StyleMemo(container_) : nullptr;
    std::string key = memo ? StyleKey() : std::string();
    if (key.empty()) {
        Style();
        return Base::parse_styles(is_reparse);
    }
    auto [it, fresh] = memo->classes.try_emplace(std::move(key), static_cast<long>(memo->computed.size()));
    styleClass_ = it->second;
    if (!fresh) {
        if (const TComputedStyle* c = memo->computed[static_cast<std::size_t>(styleClass_)].get()) {
            Apply(*c);
            gSharedParses.fetch_add(1, std::memory_order_relaxed);
            for (auto& child : this->m_children) child->parse_styles();
            return;
        }
        Style();
        return Base::parse_styles(false);
    }
    memo->computed.emplace_back();
    Style();
    Base::parse_styles(false);
    // Pictures are loaded by the parse (a background, a list marker); an inline style is added
    // to the element's properties by it: elements with either parse their own.
    if (this->get_attr("style") || !this->m_bg.m_image.empty() || this->m_display == litehtml::display_list_item) return;
    memo->computed[static_cast<std::size_t>(styleClass_)] = Take();
}

// The element's class, tag, attributes, attribute styles and the rules applied to it so far,
// in the order they were applied, appended to `key`; false (nothing to share) when `noVar`
// and an attribute's value holds a custom property.
template <class Base>
bool Fx<Base>::AppendIdentity(std::string& key, bool noVar) const {
    key.reserve(key.size() + 128);
    AppendPointer(key, &typeid(*this));
    key += this->m_tag;
    key += '\x1d';
    for (const auto& [name, value] : this->m_attrs) {
        if (noVar && value.find("var(") != std::string::npos) return false;
        key += name;
        key += '\x1f';
        key += value;
        key += '\x1e';
    }
    key += '\x1d';
    if (propsId_ >= 0) {
        key += 'I';
        key.append(reinterpret_cast<const char*>(&propsId_), sizeof propsId_);
    } else {
        key += *propsKey_;
    }
    for (const auto& used : this->m_used_styles) {
        AppendPointer(key, used->m_selector.get());
        key += used->m_used ? '+' : '-';
    }
    return true;
}

// Everything taking the attributes reads, as one string (empty: this element takes its own):
// the attributes, the styles they give and the rules of the master sheet applied before.
template <class Base>
std::string Fx<Base>::AttributesKey() const {
    if (propsKey_->empty()) return {};
    for (const auto& child : this->m_children) {
        const char* t = child->get_tagName();
        if (t && !std::strcmp(t, "basefont")) return {};  // it adds its styles to this element
    }
    std::string key;
    if (!AppendIdentity(key, true)) return {};
    key += container_->LayerState().importantMaster ? '!' : '.';
    return key;
}

// Everything the parse reads, as one string (empty: this element parses its own).
template <class Base>
std::string Fx<Base>::StyleKey() const {
    if (propsKey_->empty() || ownStyles_) return {};
    std::string key;
    AppendIdentity(key, false);
    key += '\x1d';
    AppendParent(key, this->parent().get(), &IAttrStyled::StyleClass);
    return key;
}

template <class Base>
std::unique_ptr<TComputedStyle> Fx<Base>::Take() const {
    auto c = std::make_unique<TComputedStyle>();
    c->font = this->m_font;
    c->fontSize = this->m_font_size;
    c->metrics = this->m_font_metrics;
    c->exactSize = exactSize_;
    c->position = this->m_el_position;
    c->textAlign = this->m_text_align;
    c->overflow = this->m_overflow;
    c->whiteSpace = this->m_white_space;
    c->display = this->m_display;
    c->visibility = this->m_visibility;
    c->boxSizing = this->m_box_sizing;
    c->zIndex = this->m_z_index;
    c->verticalAlign = this->m_vertical_align;
    c->floating = this->m_float;
    c->clear = this->m_clear;
    c->textIndent = this->m_css_text_indent;
    c->width = this->m_css_width;
    c->height = this->m_css_height;
    c->minWidth = this->m_css_min_width;
    c->minHeight = this->m_css_min_height;
    c->maxWidth = this->m_css_max_width;
    c->maxHeight = this->m_css_max_height;
    c->offsets = this->m_css_offsets;
    c->cssMargins = this->m_css_margins;
    c->cssPadding = this->m_css_padding;
    c->cssBorders = this->m_css_borders;
    c->margins = this->m_margins;
    c->padding = this->m_padding;
    c->borders = this->m_borders;
    c->lineHeight = this->m_line_height;
    c->lineHeightPredefined = this->m_lh_predefined;
    c->listType = this->m_list_style_type;
    c->listPosition = this->m_list_style_position;
    c->background = this->m_bg;
    return c;
}

template <class Base>
void Fx<Base>::Apply(const TComputedStyle& c) {
    this->m_font = c.font;
    this->m_font_size = c.fontSize;
    this->m_font_metrics = c.metrics;
    exactSize_ = c.exactSize;
    this->m_el_position = c.position;
    this->m_text_align = c.textAlign;
    this->m_overflow = c.overflow;
    this->m_white_space = c.whiteSpace;
    this->m_display = c.display;
    this->m_visibility = c.visibility;
    this->m_box_sizing = c.boxSizing;
    this->m_z_index = c.zIndex;
    this->m_vertical_align = c.verticalAlign;
    this->m_float = c.floating;
    this->m_clear = c.clear;
    this->m_css_text_indent = c.textIndent;
    this->m_css_width = c.width;
    this->m_css_height = c.height;
    this->m_css_min_width = c.minWidth;
    this->m_css_min_height = c.minHeight;
    this->m_css_max_width = c.maxWidth;
    this->m_css_max_height = c.maxHeight;
    this->m_css_offsets = c.offsets;
    this->m_css_margins = c.cssMargins;
    this->m_css_padding = c.cssPadding;
    this->m_css_borders = c.cssBorders;
    this->m_margins = c.margins;
    this->m_padding = c.padding;
    this->m_borders = c.borders;
    this->m_line_height = c.lineHeight;
    this->m_lh_predefined = c.lineHeightPredefined;
    this->m_list_style_type = c.listType;
    this->m_list_style_position = c.listPosition;
    this->m_bg = c.background;
    // The engine lists the elements of tables for the layout it fixes up later.
    switch (this->m_display) {
        case litehtml::display_table:
        case litehtml::display_inline_table:
        case litehtml::display_table_caption:
        case litehtml::display_table_cell:
        case litehtml::display_table_column:
        case litehtml::display_table_column_group:
        case litehtml::display_table_footer_group:
        case litehtml::display_table_header_group:
        case litehtml::display_table_row:
        case litehtml::display_table_row_group:
            if (this->m_float == litehtml::float_none) this->get_document()->add_tabular(this->shared_from_this());
            break;
        default:
            break;
    }
}

// Everything the selectors of a sheet that reads only ancestors read of this element.
template <class Base>
std::string Fx<Base>::MatchKey(const litehtml::css& sheet) const {
    std::string key;
    key.reserve(128);
    AppendPointer(key, &sheet);
    AppendPointer(key, &typeid(*this));
    key += this->m_tag;
    key += '\x1d';
    for (const auto& [name, value] : this->m_attrs) {
        key += name;
        key += '\x1f';
        key += value;
        key += '\x1e';
    }
    key += '\x1d';
    for (const auto& p : this->m_pseudo_classes) {
        key += p;
        key += '\x1e';
    }
    key += '\x1d';
    AppendParent(key, this->parent().get(), &IAttrStyled::MatchClass);
    return key;
}

// The members above, for every engine class the layer derives from.
#define EB_FX_MEMO(B) \
    template void Fx<B>::add_style(const litehtml::tstring& style, const litehtml::tstring& baseurl); \
    template int Fx<B>::select(const litehtml::css_element_selector& selector, bool apply_pseudo); \
    template int Fx<B>::select(const litehtml::css_selector& selector, bool apply_pseudo); \
    template litehtml::element::ptr Fx<B>::find_ancestor(const litehtml::css_selector& selector, bool apply_pseudo, bool* is_pseudo); \
    template void Fx<B>::apply_stylesheet(const litehtml::css& sheet); \
    template const litehtml::tchar_t* Fx<B>::get_style_property(const litehtml::tchar_t* name, bool inherited, const litehtml::tchar_t* def) const; \
    template void Fx<B>::ParseOwnStyles(bool is_reparse); \
    template bool Fx<B>::AppendIdentity(std::string& key, bool noVar) const; \
    template std::string Fx<B>::AttributesKey() const; \
    template std::string Fx<B>::StyleKey() const; \
    template std::unique_ptr<TComputedStyle> Fx<B>::Take() const; \
    template void Fx<B>::Apply(const TComputedStyle& c); \
    template std::string Fx<B>::MatchKey(const litehtml::css& sheet) const;
EB_FX_BASES(EB_FX_MEMO)
#undef EB_FX_MEMO

}  // namespace fx

void SetLoadShortcuts(bool on) { fx::gLoadShortcuts.store(on, std::memory_order_relaxed); }
std::shared_ptr<void> NewBuildCache() {
    return fx::gLoadShortcuts.load(std::memory_order_relaxed) ? std::make_shared<fx::TStyleMemo>() : nullptr;
}
unsigned long SharedStyleParses() { return fx::gSharedParses.load(std::memory_order_relaxed); }
std::shared_ptr<void> NewMatchCache(unsigned long budget) {
    if (!fx::gLoadShortcuts.load(std::memory_order_relaxed)) return nullptr;
    auto memo = std::make_shared<fx::TMatchMemo>();
    memo->budget = budget;
    return memo;
}
unsigned long MatchWork() { return fx::gMatchWork.load(std::memory_order_relaxed); }

}  // namespace eb::html
