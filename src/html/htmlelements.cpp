// The presentational-attribute layer: elements of our own that translate the HTML 4 attributes of
// old pages into styles at the attribute level (author style sheets still win), fold the case of
// enumerated values, clamp table spans and keep the attribute styles across :hover restyling.
#include <litehtml.h>
#include <el_anchor.h>
#include <el_base.h>
#include <el_body.h>
#include <el_break.h>
#include <el_comment.h>
#include <el_div.h>
#include <el_font.h>
#include <el_image.h>
#include <el_link.h>
#include <el_para.h>
#include <el_style.h>
#include <el_table.h>
#include <el_td.h>
#include <el_text.h>
#include <el_title.h>
#include <el_tr.h>
#include <iterators.h>

#include <QFontMetrics>
#include <QLoggingCategory>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <limits>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "html/htmlcontainer.h"
#include "html/htmlcssread.h"
#include "html/htmlinherit.h"
#include "html/htmlmargins.h"
#include "html/htmlpath.h"

Q_DECLARE_LOGGING_CATEGORY(lcHtml)

namespace eb::html {

namespace {

using Props = std::vector<std::pair<std::string, std::string>>;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trim(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.erase(s.begin());
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

std::string Attr(const litehtml::element* el, const char* name) {
    const char* v = el ? el->get_attr(name) : nullptr;
    return v ? Trim(v) : std::string();
}
bool HasAttr(const litehtml::element* el, const char* name) { return el && el->get_attr(name) != nullptr; }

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

std::optional<int> Int(const std::string& v) {
    std::size_t i = 0;
    bool neg = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) neg = v[i++] == '-';
    long n = 0;
    std::size_t start = i;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && n < 1000000) n = n * 10 + (v[i++] - '0');
    if (i == start) return std::nullopt;
    return static_cast<int>(neg ? -n : n);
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

std::string PxString(double px) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dpx", static_cast<int>(std::lround(px)));
    return buf;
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


// True when the element holds nothing that takes room on a line: only white space, comments and
// empty inline elements (the empty paragraphs that tag soup leaves behind).
bool CarriesNothing(const litehtml::element* el, int depth = 0) {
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

// Whole pixels from widths in floating point, summing as their total rounds.
std::vector<int> Rounded(const std::vector<double>& w) {
    std::vector<int> out(w.size());
    double sum = 0;
    long done = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        sum += w[i];
        const long upto = std::lround(sum);
        out[i] = static_cast<int>(upto - done);
        done = upto;
    }
    return out;
}

// A table column as the auto layout sees it: the widths of its narrowest and widest content, and
// the width the page gives it (fixed pixels, or a percentage of the table).
struct TColumnFit {
    int min = 0;
    int max = 0;
    bool fixed = false;
    double percent = 0;
};

// Column widths for a table of this width, as browsers split it (their auto table layout): from
// every column at its narrowest, percentage columns take their share first, then fixed columns
// their widths, then auto columns grow towards their widest content in proportion to how much
// they can grow; a table wider than all that spreads the rest by the columns' widest content.
std::vector<int> DistributeColumns(const std::vector<TColumnFit>& cols, int target) {
    const std::size_t n = cols.size();
    std::vector<double> w(n);
    std::vector<double> pct(n, 0);
    double percentLeft = 100;
    double gMin = 0, gPct = 0, gSpec = 0, gMax = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TColumnFit& c = cols[i];
        if (c.percent > 0 && percentLeft > 0) {
            const double p = std::min(c.percent, percentLeft);
            percentLeft -= p;
            pct[i] = std::max<double>(c.min, p * target / 100.0);
        }
        const bool percent = pct[i] > 0;
        gMin += c.min;
        gPct += percent ? pct[i] : c.min;
        gSpec += percent ? pct[i] : c.fixed ? c.max : c.min;
        gMax += percent ? pct[i] : c.max;
    }
    auto lerp = [](double from, double to, double t) { return from + (to - from) * t; };
    for (std::size_t i = 0; i < n; ++i) {
        const TColumnFit& c = cols[i];
        const bool percent = pct[i] > 0;
        if (target <= gMin) w[i] = c.min;
        else if (target <= gPct) w[i] = percent ? lerp(c.min, pct[i], (target - gMin) / (gPct - gMin)) : c.min;
        else if (target <= gSpec) w[i] = percent ? pct[i] : c.fixed ? lerp(c.min, c.max, (target - gPct) / (gSpec - gPct)) : c.min;
        else if (target <= gMax) w[i] = percent ? pct[i] : c.fixed ? c.max : lerp(c.min, c.max, (target - gSpec) / (gMax - gSpec));
        else w[i] = percent ? pct[i] : c.max;
    }
    if (target > gMax) {
        // What is left goes to the auto columns by their widest content, else to the fixed ones by
        // their widths, else to the percentage ones by their percentages.
        const double excess = target - gMax;
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<std::size_t> take;
            double weight = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const bool percent = pct[i] > 0;
                if ((kind == 0 && !percent && !cols[i].fixed) || (kind == 1 && !percent && cols[i].fixed) || (kind == 2 && percent)) {
                    take.push_back(i);
                    weight += kind == 2 ? cols[i].percent : cols[i].max;
                }
            }
            if (take.empty()) continue;
            for (std::size_t i : take) {
                const double share = weight > 0 ? (kind == 2 ? cols[i].percent : cols[i].max) / weight : 1.0 / take.size();
                w[i] += excess * share;
            }
            break;
        }
    }
    return Rounded(w);
}

}  // namespace

namespace {

// What the engine's own parse of an element's style (html_tag::parse_styles, before its children)
// leaves in the element. That parse reads nothing but the element's properties, its inline style,
// its tag, what its parent hands down (the parent's properties for inherited values, its font) and
// the document: elements alike in all of these - the cells of a table, the rows of one colour -
// come out the same, and the first one's result is taken for the others.
struct TComputedStyle {
    litehtml::uint_ptr font = 0;
    int fontSize = 0;
    litehtml::font_metrics metrics{};
    double exactSize = 0;
    litehtml::element_position position{};
    litehtml::text_align textAlign{};
    litehtml::overflow overflow{};
    litehtml::white_space whiteSpace{};
    litehtml::style_display display{};
    litehtml::visibility visibility{};
    litehtml::box_sizing boxSizing{};
    int zIndex = 0;
    litehtml::vertical_align verticalAlign{};
    litehtml::element_float floating{};
    litehtml::element_clear clear{};
    litehtml::css_length textIndent, width, height, minWidth, minHeight, maxWidth, maxHeight;
    litehtml::css_offsets offsets;
    litehtml::css_margins cssMargins, cssPadding;
    litehtml::css_borders cssBorders;
    litehtml::margins margins, padding, borders;
    int lineHeight = 0;
    bool lineHeightPredefined = false;
    litehtml::list_style_type listType{};
    litehtml::list_style_position listPosition{};
    litehtml::background background;
};

// The classes of elements alike for that parse, in the document being built.
struct TStyleMemo {
    std::unordered_map<std::string, long> classes;
    // By class; null where the parse does more than set the element's fields (loads a picture,
    // adds an inline style), so that each element of the class parses its own.
    std::vector<std::unique_ptr<TComputedStyle>> computed;
    // What elements alike have after taking their attributes (an Fx<...>::TAttrResult; the key
    // tells the type).
    std::unordered_map<std::string, std::shared_ptr<void>> attributes;
    // The attribute styles of table cells, by table, tag and attributes.
    struct TCellProps {
        Props props;
        std::string key;
        long id = -1;
        bool done = false;
    };
    std::unordered_map<std::string, TCellProps> cells;
    // The lists of attribute styles, by number: keys of elements alike hold the number.
    std::unordered_map<std::string, long> propsIds;
    long PropsId(const std::string& key) { return propsIds.try_emplace(key, static_cast<long>(propsIds.size())).first->second; }
    // Inherited properties as elements of a class find them (by class and name; nullopt: none).
    std::unordered_map<std::string, std::optional<std::string>> inherited;
    // The rules of the style sheets, parsed (by text and base address).
    std::unordered_map<std::string, std::unique_ptr<litehtml::style>> rules;
    // Elements alike for a style sheet's selectors (by sheet, element and parent's class), and the
    // rules that matched the first of each class, in order, with whether each applied.
    std::unordered_map<std::string, long> matchClasses;
    struct TMatched {
        std::vector<std::pair<litehtml::css_selector::ptr, bool>> rules;
        bool valid = true;  // false: the first one's match did more (before/after content)
    };
    std::vector<TMatched> matched;
    // Whether a sheet's selectors read nothing but the element and its ancestors (by sheet).
    std::unordered_map<const litehtml::css*, bool> sheetsAlone;
    bool SheetAlone(const litehtml::css& sheet);
};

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
std::atomic<unsigned long> gBreakScans{0};

TMatchMemo* MatchMemo(TDocContainer* c) { return c ? static_cast<TMatchMemo*>(c->MatchCache().get()) : nullptr; }

std::atomic<bool> gLoadShortcuts{true};
std::atomic<unsigned long> gSharedParses{0};

// The memo of the document being built (null once it is built, or with the shortcuts off).
TStyleMemo* StyleMemo(TDocContainer* c) { return c ? static_cast<TStyleMemo*>(c->BuildCache().get()) : nullptr; }

// Whether a rule's text parsed on its own and then added to an element's properties gives what
// parsing it into them gives: not where values refer to custom properties (the element's) or the
// background shorthand takes part (it appends positions to one the element has already).
bool RuleParsesAlone(const std::string& text) {
    if (text.find("var(") != std::string::npos) return false;
    for (std::size_t p = text.find("background"); p != std::string::npos; p = text.find("background", p + 1))
        if (p + 10 >= text.size() || text[p + 10] != '-') return false;
    return true;
}

// The rows of cells of a table's grid. The engine keeps them to itself and, for every cell it
// adds, looks through all the rows above for one reaching down into it: on long tables most of
// building the document goes there. The grid is filled here as the engine fills it, with what
// reaches down from above kept per column.
using TGridRows = litehtml::table_grid::rows;
TGridRows& GridRows(litehtml::table_grid& grid);
template <TGridRows litehtml::table_grid::*Rows>
struct TGridRowsOf {
    friend TGridRows& GridRows(litehtml::table_grid& grid) { return grid.*Rows; }
};
template struct TGridRowsOf<&litehtml::table_grid::m_cells>;

void FillGrid(litehtml::table_grid& grid, const litehtml::element::ptr& table) {
    litehtml::go_inside_table inside;
    litehtml::table_rows_selector rowSelector;
    litehtml::table_cells_selector cellSelector;
    TGridRows& rows = GridRows(grid);
    std::vector<long long> reach;  // by column: the last row a cell above spans down to
    litehtml::elements_iterator rowIt(table, &inside, &rowSelector);
    for (litehtml::element::ptr row = rowIt.next(false); row; row = rowIt.next(false)) {
        grid.begin_row(row);
        const long long r = static_cast<long long>(rows.size()) - 1;
        litehtml::elements_iterator cellIt(row, &inside, &cellSelector);
        for (litehtml::element::ptr el = cellIt.next(); el; el = cellIt.next(false)) {
            litehtml::table_cell cell;
            cell.el = el;
            cell.colspan = std::atoi(el->get_attr("colspan", "1"));
            cell.rowspan = std::atoi(el->get_attr("rowspan", "1"));
            cell.borders = el->get_borders();
            std::vector<litehtml::table_cell>& line = rows.back();
            while (line.size() < reach.size() && reach[line.size()] >= r) line.emplace_back();
            if (cell.rowspan > 1) {
                if (reach.size() <= line.size()) reach.resize(line.size() + 1, -1);
                reach[line.size()] = std::max(reach[line.size()], r + cell.rowspan - 1);
            }
            const int colspan = cell.colspan;
            line.push_back(std::move(cell));
            for (int i = 1; i < colspan; ++i) line.emplace_back();
        }
    }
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

void AppendPointer(std::string& key, const void* p) {
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

// A table works out once the styles its attributes give every cell.
class ICellStyles {
public:
    virtual const Props& CellProps() const = 0;

protected:
    ~ICellStyles() = default;
};

// Elements of the layer can take attribute styles from their children (<basefont>).
class IAttrStyled {
public:
    virtual void AddAttrStyle(const std::string& name, const std::string& value) = 0;
    // The rows [top, bottom] that the element's descendants can draw into, in the coordinates
    // its own position is given in; keep: one of them is positioned.
    virtual void NoteDrawExtent(int top, int bottom, bool keep) = 0;
    // What NoteDrawExtent noted; false before the first layout.
    virtual bool DrawExtentOf(int& top, int& bottom, bool& keep) const = 0;
    // Links take the colour of their visited state again.
    virtual void RemarkVisited() = 0;
    // Quirks mode: the default margin on this side goes (first or last block of a body or a cell).
    virtual void DropDefaultMargin(bool top) = 0;
    // The font size before it is cut to whole pixels: relative sizes below compound on it.
    virtual double ExactFontSize() const = 0;
    // The top margin in pixels handed to the parent it collapses with (false: none to hand over);
    // quirky: a default one that quirks mode drops at the edge of a body or cell.
    virtual bool GiveTopMargin(int& px, bool& quirky) = 0;
    // The class of elements whose style parse comes out the same (-1: of its own).
    virtual long StyleClass() const = 0;
    // The class of elements the selectors of the sheet last applied match alike (-1: of its own).
    virtual long MatchClass() const = 0;

protected:
    ~IAttrStyled() = default;
};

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

template <class Base>
class Fx : public Base, public IAttrStyled {
    template <class>
    friend class Fx;  // a table hands its cells their widths

public:
    Fx(const std::shared_ptr<litehtml::document>& doc, TDocContainer* c) : Base(doc), container_(c) {}

    void NoteDrawExtent(int top, int bottom, bool keep) override {
        inkTop_ = top;
        inkBottom_ = bottom;
        inkKeep_ = keep;
        inkKnown_ = true;
    }
    bool DrawExtentOf(int& top, int& bottom, bool& keep) const override {
        top = inkTop_, bottom = inkBottom_, keep = inkKeep_;
        return inkKnown_;
    }

    // A clipped draw leaves out the descendants that cannot reach the clip: the walk of a long
    // page's elements costs what a screen of it shows (x, y: where this element's position counts from).
    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                       int zindex) override {
        if (clip && inkKnown_ && !inkKeep_ && container_ && container_->ClippedDraw() &&
            (y + inkBottom_ < clip->y || y + inkTop_ >= clip->y + clip->height))
            return;
        Base::draw_children(hdc, x, y, clip, flag, zindex);
    }

    void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val) override {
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

    void parse_attributes() override {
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

    void TakeAttributes(const Props& props) {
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

    // The style sheets hand their rules as text, parsed again for every element a rule applies
    // to: each text is parsed once while the document is built.
    void add_style(const litehtml::tstring& style, const litehtml::tstring& baseurl) override {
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

    void AddAttrStyle(const std::string& name, const std::string& value) override {
        ownStyles_ = true;  // a style of its own beside the attributes' list
        const char* b = Style().get_property(name.c_str());
        Add(name, value, b ? std::optional<std::string>(b) : std::nullopt);
    }

    void RemarkVisited() override {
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

    void parse_styles(bool is_reparse) override {
        if (!is_reparse && !checked_) {
            checked_ = true;
            // Only the page's style sheets change a property after it was taken; without any the
            // answer is known from taking it.
            const bool sheets = container_->LayerState().authorSheets;
            if (!sheets && takenAttrs_) {
                attrsChecked_ = true;
            } else {
                for (auto& a : Attrs()) {
                    if (!sheets) {
                        a.overridden = !a.present;
                        continue;
                    }
                    const char* cur = Style().get_property(a.name.data());
                    a.overridden = !cur || a.stored != cur;
                }
            }
        }
        if (MayInheritColours(this, container_->Quirks()))
            InheritColours(this, [this]() -> litehtml::style& { return Style(); }, container_->Quirks());
        ParseOwnStyles(is_reparse);
        const std::string& tag = Tag();
        if (tag == "p" && CarriesNothing(this) && !this->get_css_height().val()) {
            // An empty paragraph collapses to one gap, which the margin of the block after it joins
            // (the engine collapses a bottom margin with the next top one only), else the one before.
            // At the edge of a body or a cell it goes with theirs.
            const float gap = std::max(this->m_css_margins.top.val(), this->m_css_margins.bottom.val());
            const auto units = this->m_css_margins.top.units();
            const bool beforeBlock = NextIsBlock();
            this->m_css_margins.top.set_value(beforeBlock ? 0 : gap, units);
            this->m_css_margins.bottom.set_value(beforeBlock ? gap : 0, units);
        }
        if (gaveTop_) this->m_css_margins.top.set_value(0, litehtml::css_units_px);
        if (tag == "div" || tag == "center" || tag == "form" || tag == "blockquote" || tag == "dl") TakeTopMargin();
        if (dropTop_) this->m_css_margins.top.set_value(0, litehtml::css_units_px);
        if (dropBottom_) this->m_css_margins.bottom.set_value(0, litehtml::css_units_px);
        if ((tag == "td" || tag == "th" || tag == "body") && container_->Quirks()) {
            DropAtEdge(this, true);
            DropAtEdge(this, false);
        }
    }

    int render(int x, int y, int max_width, bool second_pass) override {
        container_->LayoutStep();
        if constexpr (std::is_same_v<Base, litehtml::el_td>) {
            // The table measures its cells itself; the engine's own measuring gets those widths back.
            if (replayWidth_ >= 0 && replayCalls_ < 2) {
                ++replayCalls_;
                return replayWidth_;
            }
        }
        if constexpr (std::is_same_v<Base, litehtml::el_table>) {
            if (this->m_grid && this->m_grid->cols_count() > 1) return RenderTable(x, y, max_width, second_pass);
        }
        pending_.clear();
        childAt_ = 0;
        // Only a block with inline elements or pictures of its own can have a line without its own text.
        quirkLines_ = false;
        if (container_->Quirks())
            for (const auto& c : this->m_children) {
                const litehtml::style_display d = c->get_display();
                if (d == litehtml::display_inline || d == litehtml::display_inline_block || d == litehtml::display_inline_table) {
                    quirkLines_ = true;
                    break;
                }
            }
        const int w = Base::render(x, y, max_width, second_pass);
        // Floats still waiting (the block ended in a way not foreseen) are placed rather than lost.
        if (!pending_.empty()) {
            auto floats = std::move(pending_);
            pending_.clear();
            for (auto& f : floats) Base::place_element(f.el, this->m_pos.width);
        }
        // The engine lets the first line of a <pre> absorb a newline that begins its text; browsers
        // drop only the one right after the start tag (the parser has done that) and show the rest.
        if (Tag() == "pre" && StartsWithNewline(this)) {
            const int shift = this->line_height();
            for (auto& b : this->m_boxes) b->y_shift(shift);
            this->m_pos.height += shift;
        }
        return w;
    }

    int place_element(const litehtml::element::ptr& el, int max_width) override {
        // The common case costs next to nothing: no float, nothing waiting, no quirks-mode line.
        if (!el || (pending_.empty() && !quirkLines_ && el->get_float() == litehtml::float_none)) return Base::place_element(el, max_width);
        const litehtml::style_display display = el->get_display();
        const bool floating = el->get_float() != litehtml::float_none;
        const bool quirks = quirkLines_;
        const bool inlineBox = display == litehtml::display_inline_text || display == litehtml::display_inline_block ||
                               display == litehtml::display_inline_table || display == litehtml::display_inline;
        if (display == litehtml::display_none || (pending_.empty() && !floating && (!quirks || display == litehtml::display_inline || !inlineBox)))
            return Base::place_element(el, max_width);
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
        if (!quirks || !inlineBox) {
            width = Base::place_element(el, max_width);
        } else if (own && space && (CurrentLineEmpty() || EndsLine(at))) {
            // White space at the edge of a line shows nothing; in quirks mode it does not hold the
            // line to the block's height either.
            el->skip(true);
        } else if (own && text && !space) {
            width = Base::place_element(el, max_width);
        } else {
            // Quirks mode: a line of nothing but nested inline content (small print, pictures) is as
            // tall as that content, not held to the block's own line height. A new line begins
            // without the block's strut; text of the block itself brings it back.
            const int outer = strutPhase_;
            strutPhase_ = 1;
            width = Base::place_element(el, max_width);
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

    void get_line_left_right(int y, int def_right, int& ln_left, int& ln_right) override {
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

    // Steps of a rule: the rightmost one is tried once per element, the ones to its left are kept
    // per element while the memo lives.
    int select(const litehtml::css_element_selector& selector, bool apply_pseudo) override {
        if (TMatchMemo* memo = MatchMemo(container_)) memo->Step();
        gMatchWork.fetch_add(1, std::memory_order_relaxed);
        return Base::select(selector, apply_pseudo);
    }
    int select(const litehtml::css_selector& selector, bool apply_pseudo) override {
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
    litehtml::element::ptr find_ancestor(const litehtml::css_selector& selector, bool apply_pseudo, bool* is_pseudo) override {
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

    double ExactFontSize() const override { return exactSize_ > 0 ? exactSize_ : this->get_font_size(); }
    long StyleClass() const override { return styleClass_; }
    long MatchClass() const override { return matchClass_; }

    // The engine tries every selector of a sheet on every element. Where the sheet's selectors
    // read nothing but the element and its ancestors, elements alike in these (tag, attributes,
    // pseudo-classes, and a parent of one class) match the same rules: the first one's are taken.
    // Otherwise as the engine's own: its rules matched in order, then the children.
    void apply_stylesheet(const litehtml::css& sheet) override {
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
    const litehtml::tchar_t* get_style_property(const litehtml::tchar_t* name, bool inherited,
                                                const litehtml::tchar_t* def = nullptr) const override {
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

    // Percentages and ems of the font size are taken of the parent's unrounded size and rounded,
    // not cut: 70% of 11 px is 8 px, and 80% of that is 6, as in browsers, not 5.
    void init_font() override {
        // Numeric weights the engine would read as normal go to it as the keywords of the weight.
        if (const char* kw = FontWeightKeyword(this->get_style_property("font-weight", true, nullptr))) {
            const char* ownWeight = Style().get_property("font-weight");
            const std::string weight = ownWeight ? ownWeight : "inherit";
            this->m_style.add((std::string("font-weight:") + kw).c_str(), nullptr, this);
            ownFontWeight_ = true;  // the memo of inherited values knows the page's value only
            InitExactFont();
            ownFontWeight_ = false;
            this->m_style.add(("font-weight:" + weight).c_str(), nullptr, this);
        } else {
            InitExactFont();
        }
    }

    // The engine's font, from a size in exact pixels where a percentage or em would be rounded.
    void InitExactFont() {
        auto parent = this->parent();
        const auto* styledParent = dynamic_cast<const IAttrStyled*>(parent.get());
        const double parentExact = styledParent ? styledParent->ExactFontSize()
                                   : parent     ? parent->get_font_size()
                                                : this->get_document()->container()->get_default_font_size();
        const char* own = Style().get_property("font-size");
        const std::string value = own ? own : "";
        double exact = -1;
        if (value.empty()) exact = parentExact;
        else if (value.size() > 1 && value.back() == '%') exact = parentExact * std::atof(value.c_str()) / 100;
        else if (value.size() > 2 && value.compare(value.size() - 2, 2, "em") == 0) exact = parentExact * std::atof(value.c_str());
        if (exact > 0 && own && exact < 10000) {
            this->m_style.add_property("font-size", PxString(exact).c_str(), nullptr, false, this);
            Base::init_font();
            this->m_style.add_property("font-size", value.c_str(), nullptr, false, this);
        } else {
            Base::init_font();
        }
        exactSize_ = exact > 0 ? exact : this->get_font_size();
    }

    bool GiveTopMargin(int& px, bool& quirky) override {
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

    void DropDefaultMargin(bool top) override {
        const std::string& tag = Tag();
        if (!(top && absorbedQuirky_) && !QuirkyMargin(tag, Style().get_property(top ? "margin-top" : "margin-bottom"))) return;
        (top ? dropTop_ : dropBottom_) = true;
        (top ? this->m_css_margins.top : this->m_css_margins.bottom).set_value(0, litehtml::css_units_px);
    }

    void refresh_styles() override {
        takenStyle_.reset();  // the properties are made anew from the rules
        Base::refresh_styles();
        for (auto& a : Attrs()) {
            if (a.overridden) continue;
            const char* cur = this->m_style.get_property(a.name.data());
            const std::optional<std::string> now = cur ? std::optional<std::string>(cur) : std::nullopt;
            if (now == a.before) this->m_style.add_property(a.name.data(), a.value.c_str(), nullptr, false, this);
        }
    }

protected:
    virtual void Translate(Props& out) { TranslateCommon(this, container_, out); }
    TDocContainer* container_;
    int inkTop_ = 0, inkBottom_ = 0;
    bool inkKeep_ = false, inkKnown_ = false;

private:
    struct AttrStyle {
        std::string_view name;  // interned: ends in a zero
        std::string value, stored;
        std::optional<std::string> before;
        bool overridden = false;
        bool present = false;  // the property was there when taken
    };
    void Add(const std::string& name, const std::string& value, std::optional<std::string> before) {
        Style().add_property(name.c_str(), value.c_str(), nullptr, false, this);
        Record(name, value, std::move(before));
    }
    // Remembers an attribute style taken, to tell later whether a style sheet overrode it.
    void Record(const std::string& name, const std::string& value, std::optional<std::string> before,
                const std::string* knownStored = nullptr, bool fresh = false) {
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
    // The engines whose parse of the style is html_tag's own (pictures and tables add to it).
    static constexpr bool kSharesStyles = !std::is_same_v<Base, litehtml::el_image> && !std::is_same_v<Base, litehtml::el_table>;

    // The engine's parse of this element's style, taken from an element alike where there is one.
    void ParseOwnStyles(bool is_reparse) {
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

    // A cell's attribute styles come from nothing but its own attributes and its table's: cells
    // alike in a table share their translation (others are translated by the caller).
    const Props* CellProps(TStyleMemo& memo) {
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

    // The properties and attribute styles an element has after taking its attributes.
    struct TAttrResult {
        litehtml::style style;
        std::vector<AttrStyle> attrs;
    };
    // The properties of an element alike this one took, not yet copied into its own.
    mutable std::shared_ptr<const TAttrResult> takenStyle_;
    // Its attribute styles, not yet copied into this one's own; checked: as found without style
    // sheets of the page (each overridden where the property was not there when taken).
    std::shared_ptr<const TAttrResult> takenAttrs_;
    bool attrsChecked_ = false;
    std::vector<AttrStyle>& Attrs() {
        if (takenAttrs_) {
            attr_ = takenAttrs_->attrs;
            takenAttrs_.reset();
            if (attrsChecked_)
                for (auto& a : attr_) a.overridden = !a.present;
        }
        return attr_;
    }
    // The element's properties, copied in from the element alike first where they were taken.
    litehtml::style& Style() const {
        auto* self = const_cast<Fx*>(this);
        if (takenStyle_) {
            self->m_style = takenStyle_->style;
            takenStyle_.reset();
        }
        return self->m_style;
    }

    // The element's class, tag, attributes, attribute styles and the rules applied to it so far,
    // in the order they were applied, appended to `key`; false (nothing to share) when `noVar`
    // and an attribute's value holds a custom property.
    bool AppendIdentity(std::string& key, bool noVar) const {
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
    std::string AttributesKey() const {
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
    std::string StyleKey() const {
        if (propsKey_->empty() || ownStyles_) return {};
        std::string key;
        AppendIdentity(key, false);
        key += '\x1d';
        AppendParent(key, this->parent().get(), &IAttrStyled::StyleClass);
        return key;
    }

    std::unique_ptr<TComputedStyle> Take() const {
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

    void Apply(const TComputedStyle& c) {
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

    std::string ownPropsKey_;
    const std::string* propsKey_ = &ownPropsKey_;  // the attributes' styles as one string; empty: not shared
    long propsId_ = -1;  // its number in the memo
    long matchClass_ = -1;
    // The inherited property last asked for while the document is built, and the value found
    // (in the memo, which outlives the build's questions).
    mutable std::optional<std::pair<std::string, const std::string*>> lastAsked_;
    // Everything the selectors of a sheet that reads only ancestors read of this element.
    std::string MatchKey(const litehtml::css& sheet) const {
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
    bool ownStyles_ = false;
    long styleClass_ = -1;
    std::vector<AttrStyle> attr_;
    bool checked_ = false;
    bool dropTop_ = false, dropBottom_ = false;
    bool gaveTop_ = false, absorbedQuirky_ = false;
    bool ownFontWeight_ = false;
    std::string tag_;
    bool tagKnown_ = false;
    const std::string& Tag() {
        if (!tagKnown_) {
            tag_ = Lower(this->get_tagName() ? this->get_tagName() : "");
            tagKnown_ = true;
        }
        return tag_;
    }
    int absorbedTop_ = -1;

    // The engine adds a first child's top margin both to the block it collapses into and again
    // inside it; the block takes the margin over here, so it counts once.
    void TakeTopMargin() {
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
    double exactSize_ = 0;
    int strutPhase_ = 0;
    bool quirkLines_ = false;
    int savedLineHeight_ = 0;
    litehtml::font_metrics savedMetrics_{};
    int replayWidth_ = -1, replayCalls_ = 0;

    // The engine splits a table's width among its columns by a rule of its own (growing columns by
    // how much their content can shrink, capping the widest content at the table's room, ignoring
    // the widths of fixed and percentage columns past a point). The cells are measured here, the
    // columns split as browsers split them, and the engine's layout then runs with each cell
    // reporting its column's width for both its narrowest and its widest content, so that its own
    // split lands on the same widths; its positioning, rows and heights stay as they are.
    int RenderTable(int x, int y, int max_width, bool second_pass) {
        litehtml::table_grid& grid = *this->m_grid;
        const int ncols = grid.cols_count(), nrows = grid.rows_count();
        this->calc_outlines(max_width);
        const bool fixedWidth = !this->m_css_width.is_predefined();
        int room = max_width;
        if (fixedWidth) room = this->calc_width(max_width) - this->m_padding.width() - this->m_borders.width();
        else if (room) room -= this->content_margins_left() + this->content_margins_right();
        int spacing = 0;
        if (this->m_border_collapse == litehtml::border_collapse_separate) {
            spacing = this->m_border_spacing_x * (ncols + 1);
        } else {
            spacing -= std::min(this->border_left(), grid.column(0).border_left);
            spacing -= std::min(this->border_right(), grid.column(ncols - 1).border_right);
            for (int c = 1; c < ncols; ++c) spacing -= std::min(grid.column(c).border_left, grid.column(c - 1).border_right);
        }
        const int avail = std::max(1, room - spacing);
        constexpr int kWide = 1 << 20;

        std::vector<TColumnFit> cols(ncols);
        std::vector<bool> covered(ncols, false);
        struct Span {
            int col, span, min, max;
        };
        std::vector<Span> spans;
        for (int c = 0; c < ncols; ++c) {
            const litehtml::css_length& w = grid.column(c).css_width;
            if (w.is_predefined()) continue;
            if (w.units() == litehtml::css_units_percentage) cols[c].percent = std::max(0.0f, w.val());
            else cols[c].fixed = true;
        }
        for (int r = 0; r < nrows; ++r)
            for (int c = 0; c < ncols; ++c) {
                litehtml::table_cell* cell = grid.cell(c, r);
                if (!cell || !cell->el) continue;
                // The narrowest and the widest content, the widest not cut at the table's room;
                // content that grows with any room (percentage widths) is measured at the room.
                int mn = cell->el->render(0, 0, 1);
                int mx = cell->el->render(0, 0, kWide);
                if (mx >= kWide / 10 * 9) mx = cell->el->render(0, 0, avail);
                const int span = std::clamp(cell->colspan, 1, ncols - c);
                if (span > 1) {
                    spans.push_back({c, span, mn, mx});
                    continue;
                }
                const litehtml::css_length& w = grid.column(c).css_width;
                if (cols[c].fixed && w.units() != litehtml::css_units_percentage) {
                    // A fixed width (of the cell's content, its padding and frame come on top) is the
                    // widest a column wants; nowrap holds it as the narrowest too.
                    const int fixed = w.calc_percent(room) + cell->el->content_margins_left() + cell->el->content_margins_right();
                    if (cell->el->get_attr("nowrap")) mn = std::max(mn, fixed);
                    mx = std::max(mn, fixed);
                }
                covered[c] = true;
                cols[c].min = std::max(cols[c].min, mn);
                cols[c].max = std::max(cols[c].max, std::max(mx, mn));
            }
        // Every column needs a cell of its own for the engine to take its width back.
        if (std::find(covered.begin(), covered.end(), false) != covered.end()) return Base::render(x, y, max_width, second_pass);
        std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.span < b.span; });
        for (const Span& sp : spans) {
            const int inner = this->m_border_collapse == litehtml::border_collapse_separate ? this->m_border_spacing_x * (sp.span - 1) : 0;
            for (int pass = 1; pass >= 0; --pass) {  // the widest first, by the columns' own widest content
                const int want = (pass == 0 ? sp.min : std::max(sp.min, sp.max)) - inner;
                double have = 0, weight = 0;
                for (int c = sp.col; c < sp.col + sp.span; ++c) {
                    have += pass == 0 ? cols[c].min : cols[c].max;
                    weight += cols[c].max;
                }
                if (want <= have) continue;
                std::vector<double> add(sp.span);
                for (int k = 0; k < sp.span; ++k) add[k] = (want - have) * (weight > 0 ? cols[sp.col + k].max / weight : 1.0 / sp.span);
                const std::vector<int> grow = Rounded(add);
                for (int k = 0; k < sp.span; ++k) {
                    TColumnFit& col = cols[sp.col + k];
                    (pass == 0 ? col.min : col.max) += grow[k];
                }
            }
            for (int c = sp.col; c < sp.col + sp.span; ++c) cols[c].max = std::max(cols[c].max, cols[c].min);
        }
        double colsMin = 0, colsMax = 0;
        for (const TColumnFit& c : cols) {
            colsMin += c.min;
            colsMax += c.max;
        }
        int target = 0;
        if (fixedWidth) {
            target = std::max<int>(room - spacing, static_cast<int>(colsMin));
        } else {
            // Percentage columns widen an auto table until each gets its share of it.
            double percentSum = 0, otherMax = 0, widest = colsMax;
            for (const TColumnFit& c : cols) {
                if (c.percent > 0) widest = std::max(widest, c.max * 100.0 / c.percent);
                else otherMax += c.max;
                percentSum += c.percent;
            }
            if (percentSum > 0) widest = percentSum < 100 ? std::max(widest, otherMax * 100.0 / (100 - percentSum)) : (otherMax > 0 ? kWide : widest);
            target = static_cast<int>(std::max(colsMin, std::min(widest, static_cast<double>(avail))));
        }
        const std::vector<int> widths = DistributeColumns(cols, target);

        // The engine's layout, each cell reporting the width found for it.
        std::vector<litehtml::css_length> saved(ncols);
        for (int c = 0; c < ncols; ++c) {
            saved[c] = grid.column(c).css_width;
            grid.column(c).css_width.predef(0);
        }
        std::vector<Fx<litehtml::el_td>*> replayed;
        for (int r = 0; r < nrows; ++r)
            for (int c = 0; c < ncols; ++c) {
                litehtml::table_cell* cell = grid.cell(c, r);
                auto* fx = cell ? dynamic_cast<Fx<litehtml::el_td>*>(cell->el.get()) : nullptr;
                if (!fx) continue;
                const int span = std::clamp(cell->colspan, 1, ncols - c);
                int w = 0;
                for (int k = c; k < c + span; ++k) w += widths[k];
                fx->replayWidth_ = w;
                fx->replayCalls_ = 0;
                replayed.push_back(fx);
            }
        Base::render(x, y, max_width, second_pass);
        for (auto* fx : replayed) fx->replayWidth_ = -1;
        for (int c = 0; c < ncols; ++c) grid.column(c).css_width = saved[c];
        // What the table asks of the block around it: its width at this room, with its frame.
        return target + spacing + this->m_padding.width() + this->m_borders.width();
    }

    struct PendingFloat {
        litehtml::element::ptr el;
        const litehtml::box* line;
    };
    std::vector<PendingFloat> pending_;
    std::size_t childAt_ = 0;

    bool CurrentLineEmpty() const {
        return this->m_boxes.empty() || this->m_boxes.back()->get_type() != litehtml::box_line || this->m_boxes.back()->is_empty();
    }
    // Whether the element is a child of this one, and at which index: children are placed in
    // order, so the few after the last one found are looked at first.
    bool Own(const litehtml::element* el, std::size_t& at) {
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
    std::size_t ChildIndex(const litehtml::element* el) {
        const std::size_t n = this->m_children.size();
        for (std::size_t k = childAt_; k < n; ++k)
            if (this->m_children[k].get() == el) return childAt_ = k;
        for (std::size_t k = 0; k < std::min(childAt_, n); ++k)
            if (this->m_children[k].get() == el) return childAt_ = k;
        return std::string::npos;
    }
    // The last child the engine places (it passes over white space that follows white space).
    std::size_t LastPlacedChild() const {
        for (std::size_t k = this->m_children.size(); k-- > 0;) {
            const auto& c = this->m_children[k];
            if (c->get_display() == litehtml::display_none) continue;
            if (c->is_white_space() && k > 0 && this->m_children[k - 1]->is_white_space()) continue;
            return k;
        }
        return std::string::npos;
    }
    // White space after which this block's line ends: nothing, or a block, follows it.
    bool EndsLine(std::size_t at) const {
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
    void FlushFloats(int max_width, const litehtml::element::ptr& last) {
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
    static bool StartsWithNewline(const litehtml::element* el) {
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

    bool NextIsBlock() const {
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

    // The first (or last) blocks down the edge of a body or cell whose margins would collapse
    // with the container's lose their default margin there.
    static void DropAtEdge(litehtml::element* container, bool top) {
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

public:
    static void TranslateCommon(litehtml::element* el, TDocContainer* container, Props& out);
};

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

namespace {

class FxTable : public Fx<litehtml::el_table>, public ICellStyles {
public:
    using Fx::Fx;
    // The engine's own init, with the grid filled without its search up the rows (see FillGrid).
    void init() override {
        if (!StyleMemo(container_) || (m_display != litehtml::display_table && m_display != litehtml::display_inline_table))
            return Fx::init();
        if (m_grid) m_grid->clear();
        else m_grid = std::make_unique<litehtml::table_grid>();
        FillGrid(*m_grid, shared_from_this());
        for (auto& el : m_children)
            if (el->get_display() == litehtml::display_table_caption) m_grid->captions().push_back(el);
        m_grid->finish();
        for (auto& el : m_children) el->init();
    }
    const Props& CellProps() const override {
        if (!cellProps_) {
            cellProps_.emplace();
            TableCellProps(this, *cellProps_);
        }
        return *cellProps_;
    }

    // The rows take the extents of their cells (rows are drawn from the table's origin, as its
    // cells are): a clipped draw walks only the rows that reach the clip.
    void NoteDrawExtent(int top, int bottom, bool keep) override {
        Fx::NoteDrawExtent(top, bottom, keep);
        rowExtents_.clear();
        if (keep || !m_grid) return;
        for (int r = 0; r < m_grid->rows_count(); ++r) {
            const auto* row = dynamic_cast<const IAttrStyled*>(m_grid->row(r).el_row.get());
            int t = 0, b = 0;
            bool k = false;
            if (!row || !row->DrawExtentOf(t, b, k) || k) {
                rowExtents_.clear();
                return;
            }
            rowExtents_.emplace_back(t, b);
        }
    }

    // The engine's walk of a table (captions, then each row's background and cells) over the
    // rows that reach the clip.
    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                       int zindex) override {
        if (!clip || !container_ || !container_->ClippedDraw() || !m_grid || rowExtents_.empty() ||
            rowExtents_.size() != static_cast<std::size_t>(m_grid->rows_count()) ||
            (m_display != litehtml::display_table && m_display != litehtml::display_inline_table))
            return Fx::draw_children(hdc, x, y, clip, flag, zindex);
        if (y + inkBottom_ < clip->y || y + inkTop_ >= clip->y + clip->height) return;
        litehtml::position pos = m_pos;
        pos.x += x;
        pos.y += y;
        for (auto& caption : m_grid->captions()) {
            if (flag == litehtml::draw_block) caption->draw(hdc, pos.x, pos.y, clip);
            caption->draw_children(hdc, pos.x, pos.y, clip, flag, zindex);
        }
        for (int row = 0; row < m_grid->rows_count(); ++row) {
            const auto [top, bottom] = rowExtents_[static_cast<std::size_t>(row)];
            if (pos.y + bottom < clip->y || pos.y + top >= clip->y + clip->height) continue;
            if (flag == litehtml::draw_block) m_grid->row(row).el_row->draw_background(hdc, pos.x, pos.y, clip);
            for (int col = 0; col < m_grid->cols_count(); ++col) {
                litehtml::table_cell* cell = m_grid->cell(col, row);
                if (!cell || !cell->el) continue;
                if (flag == litehtml::draw_block) cell->el->draw(hdc, pos.x, pos.y, clip);
                cell->el->draw_children(hdc, pos.x, pos.y, clip, flag, zindex);
            }
        }
    }

private:
    mutable std::optional<Props> cellProps_;
    std::vector<std::pair<int, int>> rowExtents_;  // per row of the grid, as the rows noted them
};

// <basefont> changes the text of its container (usually the whole body).
class FxBaseFont : public Fx<litehtml::html_tag> {
public:
    using Fx::Fx;
    void parse_attributes() override {
        Props props;
        TranslateCommon(this, container_, props);
        if (auto* parent = dynamic_cast<IAttrStyled*>(this->parent().get()))
            for (auto& p : props) parent->AddAttrStyle(p.first, p.second);
        html_tag::parse_attributes();
    }
};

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

// A picture that cannot be shown is a framed box with its alternative text, as old browsers drew it.
class FxImage : public Fx<litehtml::el_image> {
public:
    using Fx::Fx;
    void parse_attributes() override {
        Fx::parse_attributes();
        const char* src = get_attr("src");
        const QString alt = QString::fromUtf8(get_attr("alt", "")).simplified();
        missing_ = !src || !*src || !container_->Settings().ViewImages || container_->Picture(container_->Resolve(src, nullptr)).isNull();
        if (!missing_ || alt.isEmpty()) return;
        QFontMetrics m(Font());
        if (!get_attr("width")) AddAttrStyle("width", PxString(std::min(m.horizontalAdvance(alt) + 8, 2000)));
        if (!get_attr("height")) AddAttrStyle("height", PxString(m.height() + 6));
    }
    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override {
        if (!missing_) return Fx::draw(hdc, x, y, clip);
        auto* p = reinterpret_cast<QPainter*>(hdc);
        if (!p || m_pos.width <= 0 || m_pos.height <= 0) return;
        const QRect r(m_pos.x + x, m_pos.y + y, m_pos.width, m_pos.height);
        p->save();
        p->setClipRect(r, Qt::IntersectClip);
        p->setPen(QColor(128, 128, 128));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->setPen(Qt::black);
        p->setFont(Font());
        p->drawText(r.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(get_attr("alt", "")).simplified());
        p->restore();
    }

private:
    QFont Font() const {
        return container_->ResolveFont(container_->Settings().DefFontName, std::max(9, container_->get_default_font_size() - 2), 400,
                                       false, 0);
    }
    bool missing_ = false;
};

// <style> whose whole text is wrapped in <!-- --> (the old way of hiding it) loses the markers.
class FxStyle : public litehtml::el_style {
public:
    explicit FxStyle(const std::shared_ptr<litehtml::document>& doc) : el_style(doc) {}
    bool appendChild(const ptr& el) override {
        kids_.push_back(el);
        return el_style::appendChild(el);
    }
    void parse_attributes() override {
        auto* container = dynamic_cast<TDocContainer*>(get_document() ? get_document()->container() : nullptr);
        if (container && !container->AuthorStyles()) return;
        std::string text;
        for (auto& k : kids_) k->get_text(text);
        for (const char* marker : {"<!--", "-->"}) {
            for (std::size_t p = text.find(marker); p != std::string::npos; p = text.find(marker, p)) text.replace(p, std::strlen(marker), " ");
        }
        if (container) {
            std::size_t dropped = 0;
            text = BoundSheet(text, container->SelectorsLeft(), dropped);
            if (dropped) qCDebug(lcHtml) << "style rules left out of the page (too many, or selectors too long):" << dropped;
        }
        if (auto doc = get_document()) {
            doc->add_stylesheet(text.c_str(), nullptr, get_attr("media"));
            if (container) container->LayerState().authorSheets = true;
        }
    }

private:
    litehtml::elements_vector kids_;
};

// A form control: the layout reserves its box (like a picture), the viewer puts a real widget there.
class FxControl : public Fx<litehtml::el_image> {
public:
    FxControl(const std::shared_ptr<litehtml::document>& doc, TDocContainer* c, int id) : Fx(doc, c) {
        key_ = "eb-control:" + std::to_string(id);
        el_image::set_attr("src", key_.c_str());
    }
    void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val) override {
        if (name && Lower(name) == "src") return;  // the reserved-box key stays
        Fx::set_attr(name, val);
    }
    void parse_attributes() override {
        container_->SetControlSize(key_, MeasureControl());
        Fx::parse_attributes();
    }
    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override {
        auto* p = reinterpret_cast<QPainter*>(hdc);
        if (!p) return;
        litehtml::position pos = m_pos;
        pos.x += x;
        pos.y += y;
        const QRect r(pos.x, pos.y, pos.width, pos.height);
        if (clip && !r.intersects(QRect(clip->x, clip->y, clip->width, clip->height))) return;
        // The printed (and widget-less) form, drawn as the controls look on the screen.
        const std::string tag = Lower(get_tagName() ? get_tagName() : "");
        const std::string type = tag == "input" ? Lower(get_attr("type", "text")) : std::string();
        if (type == "checkbox" || type == "radio") return DrawMark(p, r, type == "radio");
        if (type == "submit" || type == "reset" || type == "button") return DrawButton(p, r);
        p->save();
        p->setPen(QColor(128, 128, 128));
        p->setBrush(Qt::white);
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->setPen(Qt::black);
        p->setFont(Font());
        p->drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, CurrentText());
        p->restore();
    }
    const std::string& Key() const { return key_; }
    QString CurrentText() const {
        const std::string tag = Lower(get_tagName() ? get_tagName() : "");
        if (tag == "textarea") {
            litehtml::tstring t;
            for (auto& child : m_children) child->get_text(t);
            return QString::fromUtf8(t.c_str());
        }
        if (tag != "select") {
            const std::string type = Lower(get_attr("type", "text"));
            if (type == "checkbox" || type == "radio") return get_attr("checked") ? QStringLiteral("x") : QString();
            QString v = QString::fromUtf8(get_attr("value", ""));
            if (v.isEmpty() && type == "submit") v = QStringLiteral("Submit");
            if (v.isEmpty() && type == "reset") v = QStringLiteral("Reset");
            if (type == "password") v.fill(QChar('*'));
            return v;
        }
        QString first, selected;
        for (auto& child : m_children) {
            if (Lower(child->get_tagName() ? child->get_tagName() : "") != "option") continue;
            litehtml::tstring t;
            child->get_text(t);
            if (first.isNull()) first = QString::fromUtf8(t.c_str()).simplified();
            if (child->get_attr("selected")) selected = QString::fromUtf8(t.c_str()).simplified();
        }
        return selected.isNull() ? first : selected;
    }

private:
    // A raised grey face with its caption in the middle.
    void DrawButton(QPainter* p, const QRect& r) const {
        p->save();
        p->fillRect(r, QColor(224, 224, 224));
        p->fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::white);
        p->fillRect(QRect(r.left(), r.top(), 1, r.height()), Qt::white);
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(64, 64, 64));
        p->fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(64, 64, 64));
        p->fillRect(QRect(r.left() + 1, r.bottom() - 1, r.width() - 2, 1), QColor(160, 160, 160));
        p->fillRect(QRect(r.right() - 1, r.top() + 1, 1, r.height() - 2), QColor(160, 160, 160));
        p->setPen(Qt::black);
        p->setFont(Font());
        p->drawText(r, Qt::AlignCenter, CurrentText());
        p->restore();
    }
    // A sunken white box (a circle for radios) with a tick (a dot) when checked.
    void DrawMark(QPainter* p, const QRect& r, bool radio) const {
        const int side = std::min({13, r.width(), r.height()});
        const QRectF box(r.center().x() - side / 2.0 + 0.5, r.center().y() - side / 2.0 + 0.5, side - 1, side - 1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(QColor(112, 112, 112), 1));
        p->setBrush(Qt::white);
        if (radio) p->drawEllipse(box);
        else p->drawRect(box);
        if (get_attr("checked")) {
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::black);
            if (radio) {
                p->drawEllipse(box.center(), side / 5.0, side / 5.0);
            } else {
                p->setPen(QPen(Qt::black, 2));
                p->setBrush(Qt::NoBrush);
                const QPointF c = box.center();
                const double u = side / 13.0;
                p->drawPolyline(QPolygonF({c + QPointF(-3.5 * u, 0), c + QPointF(-1 * u, 2.5 * u), c + QPointF(3.5 * u, -3 * u)}));
            }
        }
        p->restore();
    }
    QFont Font() const { return QFont(container_->ResolveFamily(container_->Settings().DefFontName), -1); }
    QSize MeasureControl() const {
        QFont f = container_->ResolveFont(container_->Settings().DefFontName, container_->get_default_font_size(), 400, false, 0);
        QFontMetrics m(f);
        const std::string tag = Lower(get_tagName() ? get_tagName() : "");
        const int avg = std::max(1, m.averageCharWidth());
        auto number = [&](const char* attr, int def, int hi) { return std::clamp(Int(Attr(this, attr)).value_or(def), 1, hi); };
        if (tag == "textarea")
            return QSize(std::min(number("cols", 20, 500) * avg + 12, 4000), std::min(number("rows", 2, 500) * m.lineSpacing() + 10, 4000));
        if (tag == "input") {
            const std::string type = Lower(get_attr("type", "text"));
            if (type == "checkbox" || type == "radio") return QSize(18, 18);
            if (type == "submit" || type == "reset" || type == "button")
                return QSize(std::min(m.horizontalAdvance(CurrentText()) + 20, 2000), m.height() + 10);
            return QSize(std::min(number("size", 20, 500) * avg + 10, 4000), m.height() + 8);
        }
        int w = 0;
        for (auto& child : m_children) {
            litehtml::tstring t;
            child->get_text(t);
            w = std::max(w, m.horizontalAdvance(QString::fromUtf8(t.c_str()).simplified()));
        }
        return QSize(std::min(w + 32, 2000), m.height() + 8);
    }
    std::string key_;
};

}  // namespace

void SetLoadShortcuts(bool on) { gLoadShortcuts.store(on, std::memory_order_relaxed); }
std::shared_ptr<void> NewBuildCache() {
    return gLoadShortcuts.load(std::memory_order_relaxed) ? std::make_shared<TStyleMemo>() : nullptr;
}
unsigned long SharedStyleParses() { return gSharedParses.load(std::memory_order_relaxed); }
std::shared_ptr<void> NewMatchCache(unsigned long budget) {
    if (!gLoadShortcuts.load(std::memory_order_relaxed)) return nullptr;
    auto memo = std::make_shared<TMatchMemo>();
    memo->budget = budget;
    return memo;
}
unsigned long MatchWork() { return gMatchWork.load(std::memory_order_relaxed); }
unsigned long BreakScans() { return gBreakScans.load(std::memory_order_relaxed); }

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

void NoteDrawExtents(const std::shared_ptr<litehtml::element>& root) {
    if (root) DrawExtent(*root, 16, false);
}

void RemarkVisitedLinks(const std::shared_ptr<litehtml::element>& root) {
    std::vector<std::shared_ptr<litehtml::element>> stack{root};
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        if (!el) continue;
        if (auto* styled = dynamic_cast<IAttrStyled*>(el.get())) styled->RemarkVisited();
        for (std::size_t i = 0; i < el->get_children_count(); ++i) stack.push_back(el->get_child(static_cast<int>(i)));
    }
}

QString ControlText(const litehtml::element* el) {
    auto* c = dynamic_cast<const FxControl*>(el);
    return c ? c->CurrentText() : QString();
}
std::string ControlKey(const litehtml::element* el) {
    auto* c = dynamic_cast<const FxControl*>(el);
    return c ? c->Key() : std::string();
}

std::shared_ptr<litehtml::element> CreateFidelityElement(const std::string& rawTag, const litehtml::string_map& attributes,
                                                         const std::shared_ptr<litehtml::document>& doc, TDocContainer* c) {
    const std::string tag = Lower(rawTag);
    using namespace litehtml;
    if (tag == "br") return std::make_shared<FxBreak>(doc, c);
    if (tag == "p") return std::make_shared<Fx<el_para>>(doc, c);
    if (tag == "img") return std::make_shared<FxImage>(doc, c);
    if (tag == "table") return std::make_shared<FxTable>(doc, c);
    if (tag == "td" || tag == "th") return std::make_shared<Fx<el_td>>(doc, c);
    if (tag == "tr") return std::make_shared<Fx<el_tr>>(doc, c);
    if (tag == "style") return std::make_shared<FxStyle>(doc);
    if (tag == "a") return std::make_shared<Fx<el_anchor>>(doc, c);
    if (tag == "body") return std::make_shared<Fx<el_body>>(doc, c);
    if (tag == "div") return std::make_shared<Fx<el_div>>(doc, c);
    if (tag == "font") return std::make_shared<Fx<el_font>>(doc, c);
    if (tag == "basefont") return std::make_shared<FxBaseFont>(doc, c);
    if (tag == "select" || tag == "textarea") return std::make_shared<FxControl>(doc, c, ++c->LayerState().controlCounter);
    if (tag == "input") {
        // Image buttons are pictures; hidden fields take no space (the master sheet hides them).
        for (auto& [name, value] : attributes)
            if (Lower(name) == "type" && Lower(Trim(value)) == "image") return std::make_shared<FxImage>(doc, c);
        return std::make_shared<FxControl>(doc, c, ++c->LayerState().controlCounter);
    }
    if (tag == "hr" || tag == "ul" || tag == "ol" || tag == "tbody" || tag == "thead" || tag == "tfoot" || tag == "center" ||
        tag == "h1" || tag == "h2" || tag == "h3" || tag == "h4" || tag == "h5" || tag == "h6" || tag == "caption" || tag == "col" ||
        tag == "span" || tag == "blockquote" || tag == "dl" || tag == "pre" || tag == "dir" || tag == "menu" || tag == "listing" ||
        tag == "xmp" || tag == "form" || tag == "dd" || tag == "dt" || tag == "small" || tag == "big" || tag == "sub" || tag == "sup")
        return std::make_shared<Fx<html_tag>>(doc, c);
    return nullptr;  // the engine's own element (li, link, title, base, script, ...)
}

}  // namespace eb::html
