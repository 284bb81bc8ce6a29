#pragma once
// The element layer's own header, for its files only: the element template Fx every element of
// ours derives from, the interfaces elements talk to each other through, the memo of elements
// alike and the small helpers the files share. Each member of Fx is defined in the file of its
// concern (attributes, tables, lines, memo, extents) and instantiated there for every engine class
// in EB_FX_BASES.
#include <litehtml.h>
#include <el_anchor.h>
#include <el_body.h>
#include <el_break.h>
#include <el_div.h>
#include <el_font.h>
#include <el_image.h>
#include <el_para.h>
#include <el_table.h>
#include <el_td.h>
#include <el_tr.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "html/htmlcontainer.h"

namespace eb::html::fx {

// The engine classes the layer derives its elements from.
#define EB_FX_BASES(X)                                                                                   \
    X(litehtml::html_tag) X(litehtml::el_para) X(litehtml::el_image) X(litehtml::el_table) X(litehtml::el_td) \
    X(litehtml::el_tr) X(litehtml::el_anchor) X(litehtml::el_body) X(litehtml::el_div) X(litehtml::el_font)   \
    X(litehtml::el_break)

using Props = std::vector<std::pair<std::string, std::string>>;

inline std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

inline std::string Trim(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.erase(s.begin());
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

inline std::string Attr(const litehtml::element* el, const char* name) {
    const char* v = el ? el->get_attr(name) : nullptr;
    return v ? Trim(v) : std::string();
}
inline bool HasAttr(const litehtml::element* el, const char* name) { return el && el->get_attr(name) != nullptr; }

inline std::optional<int> Int(const std::string& v) {
    std::size_t i = 0;
    bool neg = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) neg = v[i++] == '-';
    long n = 0;
    std::size_t start = i;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && n < 1000000) n = n * 10 + (v[i++] - '0');
    if (i == start) return std::nullopt;
    return static_cast<int>(neg ? -n : n);
}

inline std::string PxString(double px) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%dpx", static_cast<int>(std::lround(px)));
    return buf;
}

// True when the element holds nothing that takes room on a line: only white space, comments and
// empty inline elements (the empty paragraphs that tag soup leaves behind).
bool CarriesNothing(const litehtml::element* el, int depth = 0);

// The styles a table's own attributes give each of its cells (cellpadding, border).
// Without cellpadding a cell keeps the default 1 px: given here rather than by the master sheet,
// whose rule the engine would parse again for every cell only to have cellpadding replace it.
void TableCellProps(const litehtml::element* table, Props& out);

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

// Elements whose style the memo gave, counted for the tests.
extern std::atomic<unsigned long> gSharedParses;

// The memo of the document being built (null once it is built, or with the shortcuts off).
inline TStyleMemo* StyleMemo(TDocContainer* c) { return c ? static_cast<TStyleMemo*>(c->BuildCache().get()) : nullptr; }

inline void AppendPointer(std::string& key, const void* p) {
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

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
    enum : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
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
    // A table whose borders collapse: these sides (kLeft...) lose their borders to a hidden one.
    virtual void HideBorders(unsigned sides) = 0;
    // The class of elements whose style parse comes out the same (-1: of its own).
    virtual long StyleClass() const = 0;
    // The class of elements the selectors of the sheet last applied match alike (-1: of its own).
    virtual long MatchClass() const = 0;

protected:
    ~IAttrStyled() = default;
};

// Where a look-up last found an element among its parent's children: lines are set in order,
// so the next one is looked for right after it.
struct TChildCursor {
    const litehtml::element* parent = nullptr;
    std::size_t index = 0;
};

template <class Base>
class Fx : public Base, public IAttrStyled {
    template <class>
    friend class Fx;  // a table hands its cells their widths

public:
    Fx(const std::shared_ptr<litehtml::document>& doc, TDocContainer* c) : Base(doc), container_(c) {}

    // htmlelements.cpp: the style parse, the layout's entry, fonts.
    void parse_styles(bool is_reparse) override;
    int render(int x, int y, int max_width, bool second_pass) override;
    void init_font() override;
    void InitExactFont();
    double ExactFontSize() const override { return exactSize_ > 0 ? exactSize_ : this->get_font_size(); }

    // htmlattrs.cpp: attributes into styles.
    void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val) override;
    void parse_attributes() override;
    void TakeAttributes(const Props& props);
    void AddAttrStyle(const std::string& name, const std::string& value) override;
    void RemarkVisited() override;
    void refresh_styles() override;

    // htmlmemo.cpp: elements alike.
    void add_style(const litehtml::tstring& style, const litehtml::tstring& baseurl) override;
    int select(const litehtml::css_element_selector& selector, bool apply_pseudo) override;
    int select(const litehtml::css_selector& selector, bool apply_pseudo) override;
    litehtml::element::ptr find_ancestor(const litehtml::css_selector& selector, bool apply_pseudo, bool* is_pseudo) override;
    void apply_stylesheet(const litehtml::css& sheet) override;
    const litehtml::tchar_t* get_style_property(const litehtml::tchar_t* name, bool inherited,
                                                const litehtml::tchar_t* def = nullptr) const override;
    long StyleClass() const override { return styleClass_; }
    long MatchClass() const override { return matchClass_; }

    // htmllines.cpp: line, float and margin quirks.
    int place_element(const litehtml::element::ptr& el, int max_width) override;
    void BeginLines();
    void FinishLines();
    void get_line_left_right(int y, int def_right, int& ln_left, int& ln_right) override;
    bool GiveTopMargin(int& px, bool& quirky) override;
    void DropDefaultMargin(bool top) override;

    // htmlextents.cpp: draw extents.
    void NoteDrawExtent(int top, int bottom, bool keep) override;
    bool DrawExtentOf(int& top, int& bottom, bool& keep) const override;
    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                       int zindex) override;

    // htmltables.cpp: borders of collapsed tables.
    void HideBorders(unsigned sides) override;

    // htmlattrs.cpp
    static void TranslateCommon(litehtml::element* el, TDocContainer* container, Props& out);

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
    // The properties and attribute styles an element has after taking its attributes.
    struct TAttrResult {
        litehtml::style style;
        std::vector<AttrStyle> attrs;
    };
    struct PendingFloat {
        litehtml::element::ptr el;
        const litehtml::box* line;
    };
    // The engines whose parse of the style is html_tag's own (pictures and tables add to it).
    static constexpr bool kSharesStyles = !std::is_same_v<Base, litehtml::el_image> && !std::is_same_v<Base, litehtml::el_table>;

    // htmlattrs.cpp
    void Add(const std::string& name, const std::string& value, std::optional<std::string> before);
    void Record(const std::string& name, const std::string& value, std::optional<std::string> before,
                const std::string* knownStored = nullptr, bool fresh = false);
    const Props* CellProps(TStyleMemo& memo);

    // htmlmemo.cpp
    void ParseOwnStyles(bool is_reparse);
    bool AppendIdentity(std::string& key, bool noVar) const;
    std::string AttributesKey() const;
    std::string StyleKey() const;
    std::unique_ptr<TComputedStyle> Take() const;
    void Apply(const TComputedStyle& c);
    std::string MatchKey(const litehtml::css& sheet) const;

    // htmllines.cpp
    int PlaceInline(const litehtml::element::ptr& el, int max_width);
    int UnbrokenWidth(const litehtml::element* el) const;
    void Justify();
    void TakeTopMargin();
    bool CurrentLineEmpty() const;
    bool Own(const litehtml::element* el, std::size_t& at);
    std::size_t ChildIndex(const litehtml::element* el);
    std::size_t LastPlacedChild() const;
    bool EndsLine(std::size_t at) const;
    void FlushFloats(int max_width, const litehtml::element::ptr& last);
    static bool StartsWithNewline(const litehtml::element* el);
    bool NextIsBlock() const;
    bool SiblingMargin(bool next) const;
    static void DropAtEdge(litehtml::element* container, bool top);

    // htmltables.cpp (tables only)
    int RenderTable(int x, int y, int max_width, bool second_pass);
    // htmltables.cpp
    void ApplyHiddenBorders();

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
    const std::string& Tag() {
        if (!tagKnown_) {
            tag_ = Lower(this->get_tagName() ? this->get_tagName() : "");
            tagKnown_ = true;
        }
        return tag_;
    }

    // The properties of an element alike this one took, not yet copied into its own.
    mutable std::shared_ptr<const TAttrResult> takenStyle_;
    // Its attribute styles, not yet copied into this one's own; checked: as found without style
    // sheets of the page (each overridden where the property was not there when taken).
    std::shared_ptr<const TAttrResult> takenAttrs_;
    bool attrsChecked_ = false;
    std::string ownPropsKey_;
    const std::string* propsKey_ = &ownPropsKey_;  // the attributes' styles as one string; empty: not shared
    long propsId_ = -1;  // its number in the memo
    long matchClass_ = -1;
    // The inherited property last asked for while the document is built, and the value found
    // (in the memo, which outlives the build's questions).
    mutable std::optional<std::pair<std::string, const std::string*>> lastAsked_;
    bool ownStyles_ = false;
    long styleClass_ = -1;
    std::vector<AttrStyle> attr_;
    bool checked_ = false;
    bool dropTop_ = false, dropBottom_ = false;
    bool gaveTop_ = false, absorbedQuirky_ = false;
    bool ownFontWeight_ = false;
    std::string tag_;
    bool tagKnown_ = false;
    int absorbedTop_ = -1;
    double exactSize_ = 0;
    int strutPhase_ = 0;
    bool quirkLines_ = false;
    int savedLineHeight_ = 0;
    litehtml::font_metrics savedMetrics_{};
    int replayWidth_ = -1, replayCalls_ = 0;
    unsigned hiddenSides_ = 0;  // borders a hidden one of its collapsed table wins over
    std::vector<PendingFloat> pending_;
    std::size_t childAt_ = 0;
    // The last item placed on a line of this block, and that line: whether a line may break
    // between it and the next one.
    const litehtml::element* lastInline_ = nullptr;
    const litehtml::box* lastLine_ = nullptr;
    bool lastWord_ = false;
    bool mixedLines_ = false;  // the block's lines hold items of inline elements of its own
    TChildCursor cursor_;
};

// The elements of the concerns' own files.
std::shared_ptr<litehtml::element> NewTable(const std::shared_ptr<litehtml::document>& doc, TDocContainer* c);
std::shared_ptr<litehtml::element> NewBreak(const std::shared_ptr<litehtml::document>& doc, TDocContainer* c);
std::shared_ptr<litehtml::element> NewControl(const std::shared_ptr<litehtml::document>& doc, TDocContainer* c, int id);

}  // namespace eb::html::fx
