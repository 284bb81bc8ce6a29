// The element layer: our own elements in place of the engine's for the tags old pages lean on.
// Here: which element each tag gets, the style parse that the attribute, memo and margin work
// hooks into, the layout's entry, fonts of exact sizes, pictures that cannot be shown and <style>
// text hidden in comments. The concerns have their own files: htmlattrs (attributes into styles),
// htmlmemo (elements alike), htmltables, htmllines (line, float and margin quirks), htmlextents
// (draw extents) and htmlcontrols (form controls).
#include <litehtml.h>
#include <el_style.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include <QFontMetrics>
#include <QLoggingCategory>
#include <QPainter>

#include "html/htmlcssread.h"
#include "html/htmlfx.h"
#include "html/htmlinherit.h"

Q_DECLARE_LOGGING_CATEGORY(lcHtml)

namespace eb::html {
namespace fx {

template <class Base>
void Fx<Base>::parse_styles(bool is_reparse) {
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
    if (this->m_display == litehtml::display_inline &&
        (this->m_white_space == litehtml::white_space_nowrap || this->m_white_space == litehtml::white_space_pre))
        container_->LayerState().nowrapInlines = true;
    const std::string& tag = Tag();
    if (tag == "p" && CarriesNothing(this) && !this->get_css_height().val()) {
        // An empty paragraph collapses to one gap, which the margin of the block after it joins
        // (the engine collapses a bottom margin with the next top one only), else the one before;
        // between two blocks with margins of their own it is theirs alone. At the edge of a body
        // or a cell it goes with theirs.
        const float gap = std::max(this->m_css_margins.top.val(), this->m_css_margins.bottom.val());
        const auto units = this->m_css_margins.top.units();
        const bool beforeBlock = NextIsBlock();
        const bool afterMargin = beforeBlock && SiblingMargin(false);
        const bool intoNext = beforeBlock && !afterMargin;
        const bool none = afterMargin && SiblingMargin(true);
        this->m_css_margins.top.set_value(intoNext || none ? 0 : gap, units);
        this->m_css_margins.bottom.set_value(intoNext && !none ? gap : 0, units);
        // The engine collapses neighbours' margins only: it stands aside for theirs to meet.
        if (none) this->m_display = litehtml::display_none;
    }
    if (gaveTop_) this->m_css_margins.top.set_value(0, litehtml::css_units_px);
    if (tag == "div" || tag == "center" || tag == "form" || tag == "blockquote" || tag == "dl") TakeTopMargin();
    if (dropTop_) this->m_css_margins.top.set_value(0, litehtml::css_units_px);
    if (dropBottom_) this->m_css_margins.bottom.set_value(0, litehtml::css_units_px);
    if ((tag == "td" || tag == "th" || tag == "body") && container_->Quirks()) {
        DropAtEdge(this, true);
        DropAtEdge(this, false);
    }
    if (hiddenSides_) ApplyHiddenBorders();
}

template <class Base>
int Fx<Base>::render(int x, int y, int max_width, bool second_pass) {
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
    BeginLines();
    const int w = Base::render(x, y, max_width, second_pass);
    // Floats still waiting (the block ended in a way not foreseen) are placed rather than lost.
    if (!pending_.empty()) {
        auto floats = std::move(pending_);
        pending_.clear();
        for (auto& f : floats) Base::place_element(f.el, this->m_pos.width);
    }
    FinishLines();
    // The engine lets the first line of a <pre> absorb a newline that begins its text; browsers
    // drop only the one right after the start tag (the parser has done that) and show the rest.
    if (Tag() == "pre" && StartsWithNewline(this)) {
        const int shift = this->line_height();
        for (auto& b : this->m_boxes) b->y_shift(shift);
        this->m_pos.height += shift;
    }
    return w;
}

// Percentages and ems of the font size are taken of the parent's exact size, and points are not
// rounded to pixels: 70% of 11 px is 7.7 px, 80% of that 6.16, and 11 pt 14.67 px, as in browsers.
template <class Base>
void Fx<Base>::init_font() {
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
template <class Base>
void Fx<Base>::InitExactFont() {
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
    else if (value.size() > 2 && value.compare(value.size() - 2, 2, "pt") == 0) exact = std::atof(value.c_str()) * 96 / 72;
    else if (value.size() > 2 && value.compare(value.size() - 2, 2, "px") == 0) exact = std::atof(value.c_str());
    if (exact > 0 && own && exact < 10000) {
        this->m_style.add_property("font-size", PxString(exact).c_str(), nullptr, false, this);
        Base::init_font();
        this->m_style.add_property("font-size", value.c_str(), nullptr, false, this);
    } else {
        Base::init_font();
    }
    exactSize_ = exact > 0 ? exact : this->get_font_size();
    // Text is measured and drawn at the size itself: 7.7 px is 4 % narrower than 8.
    if (std::abs(exactSize_ - this->m_font_size) >= 1.0 / 64)
        this->m_font = container_->ExactFont(this->m_font, exactSize_, &this->m_font_metrics);
}

// The members above, for every engine class the layer derives from.
#define EB_FX_CORE(B) \
    template void Fx<B>::parse_styles(bool is_reparse); \
    template int Fx<B>::render(int x, int y, int max_width, bool second_pass); \
    template void Fx<B>::init_font(); \
    template void Fx<B>::InitExactFont();
EB_FX_BASES(EB_FX_CORE)
#undef EB_FX_CORE

namespace {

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

// A list item numbers itself among the items of its list before its first layout (the engine's own
// list item, which does this, is not among the classes the layer can derive from).
class FxListItem : public Fx<litehtml::html_tag> {
public:
    using Fx::Fx;
    int render(int x, int y, int max_width, bool second_pass) override {
        if (!numbered_ && m_list_style_type >= litehtml::list_style_type_armenian) {
            numbered_ = true;
            if (auto list = parent()) {
                int n = std::atoi(list->get_attr("start", "1"));
                for (std::size_t i = 0; i < list->get_children_count(); ++i) {
                    auto item = list->get_child(static_cast<int>(i));
                    if (item.get() == this) {
                        set_attr("list_index", std::to_string(n).c_str());
                        break;
                    }
                    const char* t = item->get_tagName();
                    if (t && !std::strcmp(t, "li")) ++n;
                }
            }
        }
        return Fx::render(x, y, max_width, second_pass);
    }

private:
    bool numbered_ = false;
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

}  // namespace

}  // namespace fx

std::shared_ptr<litehtml::element> CreateFidelityElement(const std::string& rawTag, const litehtml::string_map& attributes,
                                                         const std::shared_ptr<litehtml::document>& doc, TDocContainer* c) {
    using namespace fx;
    using namespace litehtml;
    const std::string tag = Lower(rawTag);
    if (tag == "br") return NewBreak(doc, c);
    if (tag == "p") return std::make_shared<Fx<el_para>>(doc, c);
    if (tag == "img") return std::make_shared<FxImage>(doc, c);
    if (tag == "table") return NewTable(doc, c);
    if (tag == "td" || tag == "th") return std::make_shared<Fx<el_td>>(doc, c);
    if (tag == "tr") return std::make_shared<Fx<el_tr>>(doc, c);
    if (tag == "style") return std::make_shared<FxStyle>(doc);
    if (tag == "a") return std::make_shared<Fx<el_anchor>>(doc, c);
    if (tag == "body") return std::make_shared<Fx<el_body>>(doc, c);
    if (tag == "div") return std::make_shared<Fx<el_div>>(doc, c);
    if (tag == "font") return std::make_shared<Fx<el_font>>(doc, c);
    if (tag == "basefont") return std::make_shared<FxBaseFont>(doc, c);
    if (tag == "li") return std::make_shared<FxListItem>(doc, c);
    if (tag == "select" || tag == "textarea") return NewControl(doc, c, ++c->LayerState().controlCounter);
    if (tag == "input") {
        // Image buttons are pictures; hidden fields take no space (the master sheet hides them).
        for (auto& [name, value] : attributes)
            if (Lower(name) == "type" && Lower(Trim(value)) == "image") return std::make_shared<FxImage>(doc, c);
        return NewControl(doc, c, ++c->LayerState().controlCounter);
    }
    // The text-level ones and list items too: their text takes the exact size of the text around.
    static const std::unordered_set<std::string> plain = {
        "hr", "ul", "ol", "tbody", "thead", "tfoot", "center", "h1", "h2", "h3", "h4", "h5", "h6",
        "caption", "col", "span", "blockquote", "dl", "pre", "dir", "menu", "listing", "xmp", "form", "dd", "dt",
        "small", "big", "sub", "sup", "b", "i", "u", "s", "strike", "em", "strong", "code", "tt", "kbd", "samp", "var",
        "cite", "dfn", "abbr", "acronym", "q", "ins", "del", "nobr", "label", "address"};
    if (plain.count(tag)) return std::make_shared<Fx<html_tag>>(doc, c);
    return nullptr;  // the engine's own element (li, link, title, base, script, ...)
}

}  // namespace eb::html
