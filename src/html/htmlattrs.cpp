// Attributes into styles: the HTML 4 attributes of old pages (alignment, colours, sizes, table
// borders and padding, <font>, link colours) translated into properties at the attribute level,
// where author style sheets still win; keywords folded to lower case, spans clamped, the attribute
// styles kept across restyling, and the parse of each distinct list of them done once.
#include <litehtml.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "html/htmlfx.h"
#include "html/htmlinherit.h"
#include "html/htmlpath.h"

namespace eb::html {
namespace fx {

namespace {

// "12" -> "12px", "50%" -> "50%", "12px" stays; anything else is ignored.
std::optional<std::string> Length(const std::string& v) {
    std::size_t i = 0;
    while (i < v.size() && (std::isdigit(static_cast<unsigned char>(v[i])) || v[i] == '.')) ++i;
    if (i == 0) return std::nullopt;
    std::string num = v.substr(0, i);
    double d = std::atof(num.c_str());
    if (d > 100000) d = 100000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    std::string rest = Trim(v.substr(i));
    if (rest == "%") return std::string(buf) + "%";
    return std::string(buf) + "px";
}

// Colours as old pages write them: names, "#rrggbb", and "rrggbb" without the hash.
std::string Color(const std::string& v) {
    if (v.empty()) return v;
    if (v[0] != '#' && (v.size() == 6 || v.size() == 3) && std::all_of(v.begin(), v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return "#" + v;
    return v;
}

std::string Url(const std::string& v) {
    std::string s;
    for (char c : v)
        if (c != '"' && c != '\'' && c != '(' && c != ')') s.push_back(c);
    return "url(\"" + s + "\")";
}

// The HTML font sizes 1..7 in pixels for a default (size 3) font, by the legacy table browsers
// keep for old pages (x-small .. xxx-large, whole pixels, never below 9 px for defaults of 9..16).
int LegacyFontPx(int size, int defPx) {
    // Rows: default 9..16 px; columns: sizes 1..7 (x-small .. xxx-large).
    static const int table[8][7] = {{9, 9, 9, 11, 14, 18, 28},  {9, 9, 10, 12, 15, 20, 31}, {9, 9, 11, 13, 17, 22, 34},
                                    {9, 10, 12, 14, 18, 24, 37}, {9, 10, 13, 16, 20, 26, 40}, {9, 11, 14, 17, 21, 28, 42},
                                    {10, 12, 15, 17, 23, 30, 45}, {10, 13, 16, 18, 24, 32, 48}};
    static const double factor[] = {0.75, 0.89, 1.0, 1.2, 1.5, 2.0, 3.0};
    const int i = std::clamp(size, 1, 7) - 1;
    if (defPx >= 9 && defPx <= 16) return i == 2 ? defPx : table[defPx - 9][i];
    return std::max(1, static_cast<int>(std::lround(defPx * factor[i])));
}

const litehtml::element* Ancestor(const litehtml::element* el, std::initializer_list<const char*> tags, std::initializer_list<const char*> stopAt = {}) {
    for (auto p = el ? el->parent() : nullptr; p; p = p->parent()) {
        const char* t = p->get_tagName() ? p->get_tagName() : "";
        for (const char* s : stopAt)
            if (!std::strcmp(t, s)) return nullptr;
        for (const char* s : tags)
            if (!std::strcmp(t, s)) return p.get();
    }
    return nullptr;
}

// The engine's parse of one element's attribute styles, kept per distinct list: the cells of a
// table and the rows of one colour share theirs, and parsing is the dearest part of taking them.
// Values that refer to custom properties depend on the element and are not kept.
// The names of attribute styles are few: each is kept once for every element that takes it.
std::string_view InternName(const std::string& name) {
    thread_local std::unordered_set<std::string> names;
    auto it = names.find(name);
    if (it == names.end()) it = names.insert(name).first;
    return *it;
}

struct TParsedProps {
    litehtml::style style;
    bool distinct = true;  // no name comes twice
    // What each property of the list reads back after the parse (nullopt: not stored under its own name).
    std::vector<std::optional<std::string>> stored;
};
// The list as one string; empty when a value refers to custom properties.
std::string PropsKey(const Props& props) {
    std::string key;
    key.reserve(props.size() * 24 + 1);
    for (const auto& [name, value] : props) {
        if (value.find("var(") != std::string::npos) return {};
        key += name;
        key += '\x1f';
        key += value;
        key += '\x1e';
    }
    key += '\x1d';  // an empty list has a key too
    return key;
}
const TParsedProps* ParsedProps(const Props& props, const std::string& key) {
    thread_local std::unordered_map<std::string, TParsedProps> cache;
    if (key.empty()) return nullptr;
    if (auto it = cache.find(key); it != cache.end()) return &it->second;
    if (cache.size() >= 4096) cache.clear();  // hostile pages with endless variety stay bounded
    TParsedProps parsed;
    for (const auto& [name, value] : props) parsed.style.add_property(name.c_str(), value.c_str(), nullptr, false, nullptr);
    for (std::size_t i = 0; i < props.size(); ++i) {
        const char* v = parsed.style.get_property(props[i].first.c_str());
        parsed.stored.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        for (std::size_t k = 0; k < i; ++k)
            if (props[k].first == props[i].first) parsed.distinct = false;
    }
    return &cache.emplace(std::move(key), std::move(parsed)).first->second;
}

// Attributes whose values are keywords compared without case.
bool KeywordAttr(const std::string& tag, const std::string& name) {
    static const char* names[] = {"align", "valign", "clear", "nowrap", "noshade", "shape", "scrolling", "frameborder", "method", "dir", "rules", "frame"};
    for (const char* n : names)
        if (name == n) return true;
    if (name == "type" && tag != "ol" && tag != "li") return true;
    return false;
}

}  // namespace

// The styles a table's own attributes give each of its cells (cellpadding, border).
// Without cellpadding a cell keeps the default 1 px: given here rather than by the master sheet,
// whose rule the engine would parse again for every cell only to have cellpadding replace it.
void TableCellProps(const litehtml::element* table, Props& out) {
    const int pad = table && HasAttr(table, "cellpadding") ? std::clamp(Int(Attr(table, "cellpadding")).value_or(0), 0, 1000) : 1;
    for (const char* side : {"padding-left", "padding-right", "padding-top", "padding-bottom"}) out.emplace_back(side, PxString(pad));
    if (!table) return;
    if (HasAttr(table, "border")) {
        const std::string b = Attr(table, "border");
        const int bw = b.empty() ? 1 : Int(b).value_or(1);
        if (bw > 0) {
            const std::string bc = Attr(table, "bordercolor");
            for (const char* side : {"top", "right", "bottom", "left"}) {
                const std::string pre = std::string("border-") + side;
                out.emplace_back(pre + "-width", "1px");
                out.emplace_back(pre + "-style", bc.empty() ? "inset" : "solid");
                out.emplace_back(pre + "-color", bc.empty() ? kAttrBorderGrey : Color(bc));
            }
        }
    }
}

template <class Base>
void Fx<Base>::set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val) {
    if (!name || !val) return Base::set_attr(name, val);
    const std::string n = Lower(name);
    std::string v = val;
    if (n == "colspan" || n == "rowspan") {
        int span = Int(Trim(v)).value_or(1);
        v = std::to_string(std::clamp(span, 1, kMaxSpan));
    } else if (KeywordAttr(Lower(this->get_tagName() ? this->get_tagName() : ""), n)) {
        v = Lower(Trim(v));
    }
    Base::set_attr(name, v.c_str());
}

template <class Base>
void Fx<Base>::parse_attributes() {
    TStyleMemo* memo = kSharesStyles ? StyleMemo(container_) : nullptr;
    Props own;
    const Props* cell = memo ? CellProps(*memo) : nullptr;
    if (!cell) {
        Translate(own);
        ownPropsKey_ = PropsKey(own);
        propsKey_ = &ownPropsKey_;
        if (memo) propsId_ = memo->PropsId(ownPropsKey_);
    }
    const Props& props = cell ? *cell : own;
    std::string key = memo ? AttributesKey() : std::string();
    if (key.empty()) return TakeAttributes(props);
    // The references stay valid while the children add to the memo.
    std::shared_ptr<void>& taken = memo->attributes.try_emplace(std::move(key)).first->second;
    if (taken) {
        // The engine's own parse of the attributes reads nothing but them (and the children's
        // parse nothing of this element): what it adds to the properties is the same here.
        for (auto& child : this->m_children) child->parse_attributes();
        // The properties are copied in only when something reads them: of the elements alike
        // most never do (their style parse is taken too).
        takenStyle_ = std::static_pointer_cast<const TAttrResult>(taken);
        takenAttrs_ = takenStyle_;  // and the attribute styles only when something changes them
        gSharedParses.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    TakeAttributes(props);
    if (ownStyles_) return;
    auto r = std::make_shared<TAttrResult>();
    r->style = this->m_style;
    r->attrs = attr_;
    taken = std::move(r);
}

template <class Base>
void Fx<Base>::TakeAttributes(const Props& props) {
    std::vector<std::optional<std::string>> before;
    before.reserve(props.size());
    for (auto& p : props) {
        const char* b = this->m_style.get_property(p.first.c_str());
        before.push_back(b ? std::optional<std::string>(b) : std::nullopt);
    }
    Base::parse_attributes();
    if (props.empty()) return;
    attr_.reserve(attr_.size() + props.size());
    if (const TParsedProps* parsed = ParsedProps(props, *propsKey_)) {
        // The same properties as adding them one by one, parsed once. Only an important rule
        // of the master sheet could keep a value of its own here (inline styles come later):
        // without one, the values read back are the parse's own.
        this->m_style.combine(parsed->style);
        const bool known = !container_->LayerState().importantMaster;
        const bool fresh = attr_.empty() && parsed->distinct;  // no entry to update
        for (std::size_t i = 0; i < props.size(); ++i) {
            const auto& stored = parsed->stored[i];
            Record(props[i].first, props[i].second, std::move(before[i]), known && stored ? &*stored : nullptr, fresh);
        }
    } else {
        for (std::size_t i = 0; i < props.size(); ++i) Add(props[i].first, props[i].second, std::move(before[i]));
    }
}

template <class Base>
void Fx<Base>::AddAttrStyle(const std::string& name, const std::string& value) {
    ownStyles_ = true;  // a style of its own beside the attributes' list
    const char* b = Style().get_property(name.c_str());
    Add(name, value, b ? std::optional<std::string>(b) : std::nullopt);
}

template <class Base>
void Fx<Base>::RemarkVisited() {
    const char* tag = this->get_tagName();
    if (!tag || Lower(tag) != "a" || !this->get_attr("href")) return;
    Props props;
    TranslateCommon(this, container_, props);
    for (auto& p : props) {
        if (p.first != "color") continue;
        for (auto& a : Attrs()) {
            if (a.name != "color") continue;
            a.value = p.second;
            if (a.overridden) continue;  // the page's own style sheet colours this link
            Style().add_property("color", p.second.c_str(), nullptr, false, this);
            const char* stored = Style().get_property("color");
            a.stored = stored ? stored : "";
        }
    }
}

template <class Base>
void Fx<Base>::refresh_styles() {
    takenStyle_.reset();  // the properties are made anew from the rules
    Base::refresh_styles();
    for (auto& a : Attrs()) {
        if (a.overridden) continue;
        const char* cur = this->m_style.get_property(a.name.data());
        const std::optional<std::string> now = cur ? std::optional<std::string>(cur) : std::nullopt;
        if (now == a.before) this->m_style.add_property(a.name.data(), a.value.c_str(), nullptr, false, this);
    }
}

template <class Base>
void Fx<Base>::Add(const std::string& name, const std::string& value, std::optional<std::string> before) {
    Style().add_property(name.c_str(), value.c_str(), nullptr, false, this);
    Record(name, value, std::move(before));
}

// Remembers an attribute style taken, to tell later whether a style sheet overrode it.
template <class Base>
void Fx<Base>::Record(const std::string& name, const std::string& value, std::optional<std::string> before, const std::string* knownStored, bool fresh) {
    const char* stored = knownStored ? knownStored->c_str() : Style().get_property(name.c_str());
    if (!fresh)
        for (auto& a : Attrs()) {
            if (a.name != name) continue;
            a.value = value;
            a.stored = stored ? stored : "";
            a.present = stored != nullptr;
            return;
        }
    attr_.push_back({InternName(name), value, stored ? stored : "", std::move(before), false, stored != nullptr});
}

// A cell's attribute styles come from nothing but its own attributes and its table's: cells
// alike in a table share their translation (others are translated by the caller).
template <class Base>
const Props* Fx<Base>::CellProps(TStyleMemo& memo) {
    if constexpr (!std::is_same_v<Base, litehtml::el_td>) return nullptr;
    const std::string& tag = Tag();
    if (tag != "td" && tag != "th") return nullptr;
    std::string key;
    AppendPointer(key, Ancestor(this, {"table"}));
    key += tag;
    for (const auto& [name, value] : this->m_attrs) {
        key += '\x1d';
        key += name;
        key += '\x1f';
        key += value;
    }
    auto& entry = memo.cells[key];
    if (!entry.done) {
        Translate(entry.props);
        entry.key = PropsKey(entry.props);
        entry.id = memo.PropsId(entry.key);
        entry.done = true;
    }
    propsKey_ = &entry.key;  // the memo outlives the questions of the build
    propsId_ = entry.id;
    return &entry.props;
}

template <class Base>
void Fx<Base>::TranslateCommon(litehtml::element* el, TDocContainer* container, Props& out) {
    const std::string tag = Lower(el->get_tagName() ? el->get_tagName() : "");
    TDocContainer::TLayerState& st = container->LayerState();
    const int defPx = container->get_default_font_size();
    const std::string align = Attr(el, "align");
    const bool cell = tag == "td" || tag == "th";
    const bool rowish = tag == "tr" || tag == "tbody" || tag == "thead" || tag == "tfoot";

    // Block alignment.
    if (!align.empty()) {
        if (tag == "table") {
            if (align == "center") {
                out.emplace_back("margin-left", "auto");
                out.emplace_back("margin-right", "auto");
            } else if (align == "left" || align == "right") {
                out.emplace_back("float", align);
            }
        } else if (tag == "img" || tag == "select" || tag == "input") {
            if (align == "left" || align == "right") out.emplace_back("float", align);
            else if (align == "middle" || align == "absmiddle" || align == "center") out.emplace_back("vertical-align", "middle");
            else if (align == "top" || align == "texttop") out.emplace_back("vertical-align", "top");
            else if (align == "bottom" || align == "baseline" || align == "absbottom") out.emplace_back("vertical-align", "baseline");
        } else if (tag == "hr") {
            if (align == "left") {
                out.emplace_back("margin-left", "0");
                out.emplace_back("margin-right", "auto");
            } else if (align == "right") {
                out.emplace_back("margin-left", "auto");
                out.emplace_back("margin-right", "0");
            }
        } else if (align == "left" || align == "right" || align == "center" || align == "justify") {
            out.emplace_back("text-align", align);
        } else if (align == "middle") {
            out.emplace_back("text-align", "center");
        }
    }
    if (cell || rowish) {
        const std::string valign = Attr(el, "valign");
        if (valign == "top" || valign == "middle" || valign == "bottom" || valign == "baseline") out.emplace_back("vertical-align", valign);
        else if (valign == "center") out.emplace_back("vertical-align", "middle");
    }
    // Backgrounds.
    if (tag == "body" || tag == "table" || cell || rowish) {
        if (std::string bg = Attr(el, "bgcolor"); !bg.empty()) out.emplace_back("background-color", Color(bg));
        if (std::string img = Attr(el, "background"); !img.empty()) out.emplace_back("background-image", Url(img));
    }
    // Sizes.
    if (tag == "table" || cell || tag == "img" || tag == "hr" || tag == "col" || tag == "iframe" || tag == "select" || tag == "input") {
        if (auto w = Length(Attr(el, "width"))) out.emplace_back("width", *w);
        if (tag != "hr")
            if (auto h = Length(Attr(el, "height"))) out.emplace_back("height", *h);
    }
    if (cell) {
        if (HasAttr(el, "nowrap")) out.emplace_back("white-space", "nowrap");
        if (const litehtml::element* table = Ancestor(el, {"table"})) {
            if (const auto* styles = dynamic_cast<const ICellStyles*>(table)) {
                const Props& p = styles->CellProps();
                out.insert(out.end(), p.begin(), p.end());
            } else {
                TableCellProps(table, out);
            }
        } else {
            TableCellProps(nullptr, out);
        }
    }
    if (tag == "table" && align.empty()) {
        // A table takes the alignment of the nearest aligned block around it, through inline and
        // form wrappers (<center><font><table>), but not through another table.
        for (auto p = el->parent(); p; p = p->parent()) {
            const std::string t = Lower(p->get_tagName() ? p->get_tagName() : "");
            if (t == "table" || t == "body") break;
            const bool cellOrBlock = t == "td" || t == "th" || t == "div" || t == "p";
            const std::string a = t == "center" ? "center" : cellOrBlock ? Attr(p.get(), "align") : "";
            if (a == "center" || a == "middle") {
                out.emplace_back("margin-left", "auto");
                out.emplace_back("margin-right", "auto");
            } else if (a == "right") {
                out.emplace_back("margin-left", "auto");
                out.emplace_back("margin-right", "0");
            }
            if (!a.empty() || t == "td" || t == "th") break;
        }
    }
    if (tag == "table") {
        if (HasAttr(el, "border")) {
            const std::string b = Attr(el, "border");
            const int bw = std::clamp(b.empty() ? 1 : Int(b).value_or(1), 0, 100);
            const std::string bc = Attr(el, "bordercolor");
            for (const char* side : {"top", "right", "bottom", "left"}) {
                const std::string pre = std::string("border-") + side;
                out.emplace_back(pre + "-width", PxString(bw));
                out.emplace_back(pre + "-style", bw > 0 ? (bc.empty() ? "outset" : "solid") : "none");
                out.emplace_back(pre + "-color", bc.empty() ? kAttrBorderGrey : Color(bc));
            }
        }
        if (HasAttr(el, "cellspacing")) {
            const int sp = std::clamp(Int(Attr(el, "cellspacing")).value_or(2), 0, 1000);
            out.emplace_back("border-spacing", PxString(sp));
        }
    }
    // Text.
    if (tag == "font" || tag == "basefont") {
        if (std::string c = Attr(el, "color"); !c.empty()) out.emplace_back("color", Color(c));
        if (std::string f = Attr(el, "face"); !f.empty()) out.emplace_back("font-family", f);
        if (std::string s = Attr(el, "size"); !s.empty()) {
            if (auto n = Int(s)) {
                int size = (s[0] == '+' || s[0] == '-') ? st.baseFontSize + *n : *n;
                size = std::clamp(size, 1, 7);
                if (tag == "basefont") st.baseFontSize = size;
                out.emplace_back("font-size", PxString(LegacyFontPx(size, defPx)));
            }
        }
    }
    if (tag == "body") {
        if (std::string c = Attr(el, "text"); !c.empty()) out.emplace_back("color", Color(c));
        auto margin = [&](const char* a, std::initializer_list<const char*> sides) {
            if (auto v = Int(Attr(el, a)))
                for (const char* s : sides) out.emplace_back(s, PxString(std::clamp(*v, 0, 1000)));
        };
        margin("marginwidth", {"margin-left", "margin-right"});
        margin("marginheight", {"margin-top", "margin-bottom"});
        margin("leftmargin", {"margin-left"});
        margin("rightmargin", {"margin-right"});
        margin("topmargin", {"margin-top"});
        margin("bottommargin", {"margin-bottom"});
    }
    if (tag == "a" && HasAttr(el, "href")) {
        const litehtml::element* body = Ancestor(el, {"body"});
        const std::string expanded = ExpandLink(container->BaseFile(), LinkToPathBytes(Attr(el, "href")));
        const bool visited = container->isVisited && container->isVisited(expanded);
        std::string c = Attr(body, visited ? "vlink" : "link");
        const TViewSettings& s = container->Settings();
        if (c.empty()) c = (visited ? s.DefVisitedColor : s.DefHotSpotColor).name().toStdString();
        out.emplace_back("color", Color(c));
        if (s.NoLinkUnderline) out.emplace_back("text-decoration", "none");
    }
    if (tag == "img" || tag == "select" || tag == "input") {
        if (HasAttr(el, "border") && tag == "img") {
            const int b = std::clamp(Int(Attr(el, "border")).value_or(0), 0, 100);
            out.emplace_back("border-width", PxString(b));
            out.emplace_back("border-style", b > 0 ? "solid" : "none");
        }
        if (auto h = Int(Attr(el, "hspace"))) {
            out.emplace_back("margin-left", PxString(std::clamp(*h, 0, 1000)));
            out.emplace_back("margin-right", PxString(std::clamp(*h, 0, 1000)));
        }
        if (auto v = Int(Attr(el, "vspace"))) {
            out.emplace_back("margin-top", PxString(std::clamp(*v, 0, 1000)));
            out.emplace_back("margin-bottom", PxString(std::clamp(*v, 0, 1000)));
        }
    }
    if (tag == "hr") {
        const bool noshade = HasAttr(el, "noshade");
        const std::string color = Color(Attr(el, "color"));
        if (auto w = Length(Attr(el, "width"))) out.emplace_back("width", *w);
        int size = std::clamp(Int(Attr(el, "size")).value_or(2), 1, 1000);
        if (noshade || !color.empty()) {
            out.emplace_back("border-style", "solid");
            out.emplace_back("border-width", "0");
            out.emplace_back("height", PxString(size));
            out.emplace_back("background-color", color.empty() ? "#808080" : color);
        } else if (HasAttr(el, "size")) {
            out.emplace_back("height", PxString(std::max(0, size - 1)));
        }
    }
    if (tag == "br") {
        const std::string clear = Attr(el, "clear");
        if (clear == "left" || clear == "right") out.emplace_back("clear", clear);
        else if (clear == "all" || clear == "both") out.emplace_back("clear", "both");
    }
    if (tag == "ul" || tag == "ol") {
        const std::string type = Attr(el, "type");
        std::string lst;
        if (tag == "ul") {
            if (type == "disc" || type == "circle" || type == "square") lst = type;
        } else if (type == "1") lst = "decimal";
        else if (type == "a") lst = "lower-alpha";
        else if (type == "A") lst = "upper-alpha";
        else if (type == "i") lst = "lower-roman";
        else if (type == "I") lst = "upper-roman";
        if (!lst.empty()) out.emplace_back("list-style-type", lst);
    }
}

// The members above, for every engine class the layer derives from.
#define EB_FX_ATTRS(B) \
    template void Fx<B>::set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val); \
    template void Fx<B>::parse_attributes(); \
    template void Fx<B>::TakeAttributes(const Props& props); \
    template void Fx<B>::AddAttrStyle(const std::string& name, const std::string& value); \
    template void Fx<B>::RemarkVisited(); \
    template void Fx<B>::refresh_styles(); \
    template void Fx<B>::Add(const std::string& name, const std::string& value, std::optional<std::string> before); \
    template void Fx<B>::Record(const std::string& name, const std::string& value, std::optional<std::string> before, const std::string* knownStored, bool fresh); \
    template const Props* Fx<B>::CellProps(TStyleMemo& memo); \
    template void Fx<B>::TranslateCommon(litehtml::element* el, TDocContainer* container, Props& out);
EB_FX_BASES(EB_FX_ATTRS)
#undef EB_FX_ATTRS

}  // namespace fx

void RemarkVisitedLinks(const std::shared_ptr<litehtml::element>& root) {
    std::vector<std::shared_ptr<litehtml::element>> stack{root};
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        if (!el) continue;
        if (auto* styled = dynamic_cast<fx::IAttrStyled*>(el.get())) styled->RemarkVisited();
        for (std::size_t i = 0; i < el->get_children_count(); ++i) stack.push_back(el->get_child(static_cast<int>(i)));
    }
}

}  // namespace eb::html
