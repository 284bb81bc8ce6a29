/*
 * Reads old HTML pages with the gumbo parser and writes them out as XHTML. ScanPage walks a page's
 * tree to gather its references, ids, title, language and frames; ToXhtml parses the page anew and
 * writes the document through a TWriter. Both run the text through BoundPage first and build ids
 * with RawIdOf and XmlId, so an id found by the scan is spelled like the one written. References
 * go through a mapper given by the caller, whose answer decides whether a link or picture stays,
 * vanishes or becomes a note. The writer keeps the output, the ids used so far, the open tables
 * and a block-content memo for one page only.
 */
#include "epub/Xhtml.h"

#include <gumbo.h>

#include <QChar>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <unordered_map>

#include "html/htmlengine.h"

namespace eb::epub {

namespace {

// Changes ASCII letters only, so UTF-8 sequences pass untouched and the result has the length of
// the input. RewriteCssUrls depends on that: it finds a keyword in the lowered copy and cuts the
// original at the same index.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Strips every byte up to the space, control characters included. The cast to unsigned matters:
// with a signed char, UTF-8 bytes from 0x80 up would be negative and would be trimmed as blanks.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

bool OneOf(std::string_view s, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), s) != names.end();
}

// Null means the attribute is absent, while an attribute without a value gives an empty string.
// Callers that care about mere presence, such as those for nowrap, checked or border, need this
// one and not AttrString. The text belongs to the parse tree and dies with it.
const char* AttrOf(const GumboElement& e, const char* name) {
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
    return a ? a->value : nullptr;
}
// Absent, empty and blank values all come back as an empty string, so callers test only empty().
std::string AttrString(const GumboElement& e, const char* name) {
    const char* v = AttrOf(e, name);
    return v ? Trim(v) : std::string();
}

// Null for text, comments and other nodes that have no children; callers must test it. A template
// node keeps its data in the same union member as an element.
const GumboVector* ChildrenOf(const GumboNode* n) {
    if (n->type == GUMBO_NODE_DOCUMENT) return &n->v.document.children;
    if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) return &n->v.element.children;
    return nullptr;
}

// Empty for nodes that are not elements and for tags gumbo does not know, which lets the writer
// treat both with one test.
std::string TagName(const GumboNode* n) {
    if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return {};
    const char* name = gumbo_normalized_tagname(n->v.element.tag);
    return name ? name : "";
}

// Elements whose content never reaches the reader (the pane hides them too), or that this
// writer makes itself (the head).
bool Skipped(const std::string& tag) {
    // The scan uses this list too, but makes its own exceptions for head and frameset, since it
    // has to look inside them.
    return OneOf(tag, {"script", "noscript", "noembed", "noframes", "style", "link", "meta", "base", "title", "head",
                       "param", "basefont", "spacer", "isindex", "keygen", "frameset", "frame", "template", "bgsound",
                       "embed", "applet"});
}

// Appends the text of the whole subtree in document order. A comment has no children here and so
// adds nothing.
void TextInto(const GumboNode* n, std::string& out) {
    if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
        out += n->v.text.text;
        return;
    }
    if (const GumboVector* kids = ChildrenOf(n))
        for (unsigned i = 0; i < kids->length; ++i) TextInto(static_cast<const GumboNode*>(kids->data[i]), out);
}

// Turns runs of blanks into one space and drops those at both ends: a blank is only remembered,
// and written when another character follows. " A \n B " becomes "A B".
std::string Collapse(const std::string& s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Accepted values hold nothing but letters, digits and hyphens, which is why the writer can put
// them into lang attributes without escaping. Empty text is refused, so callers need no test of
// their own for a missing attribute.
bool ValidLang(const std::string& s) {
    if (s.empty() || s.size() > 35) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

// Owns one gumbo tree; copying is barred because two owners would destroy it twice. Node text and
// attribute values are gumbo's own copies, so the input may be a temporary. The original_text
// pointers in the nodes point into that input and must not be read after the constructor.
struct TParsed {
    GumboOutput* out;
    explicit TParsed(const std::string& utf8) : out(gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size())) {}
    ~TParsed() { gumbo_destroy_output(&kGumboDefaultOptions, out); }
    TParsed(const TParsed&) = delete;
    TParsed& operator=(const TParsed&) = delete;
};

// The id an element carries into the XHTML: its id, or the name of an anchor.
std::string RawIdOf(const GumboElement& e, const std::string& tag) {
    std::string id = AttrString(e, "id");
    // Old pages mark link targets with a name on an anchor, and pictures find their map by its
    // name. On other elements, such as form fields, name is no target and is ignored. A real id
    // wins over the name.
    if (id.empty() && (tag == "a" || tag == "map")) id = AttrString(e, "name");
    return id;
}

// Frames of a frame set in order, nested sets flattened.
void FramesInto(const GumboNode* n, std::vector<std::string>& frames) {
    // Frames without a src are left out, and so is other content such as noframes. A set holding
    // a.htm and a nested set of b.htm and c.htm gives a, b, c.
    const GumboVector* kids = ChildrenOf(n);
    if (!kids) return;
    for (unsigned i = 0; i < kids->length; ++i) {
        auto* c = static_cast<const GumboNode*>(kids->data[i]);
        if (c->type != GUMBO_NODE_ELEMENT) continue;
        if (c->v.element.tag == GUMBO_TAG_FRAME) {
            std::string src = AttrString(c->v.element, "src");
            if (!src.empty()) frames.push_back(src);
        } else if (c->v.element.tag == GUMBO_TAG_FRAMESET) {
            FramesInto(c, frames);
        }
    }
}

bool IsStyleSheetLink(const GumboElement& e) {
    // The added spaces make the search match a whole word in the rel list, at its start and end
    // too: "alternate stylesheet" counts, "stylesheets" does not.
    const std::string rel = " " + Lower(AttrString(e, "rel")) + " ";
    return rel.find(" stylesheet ") != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string XmlEscape(const std::string& s) {
    // Serves both element text and attribute values in double quotes, hence the escaped quote.
    // Single quotes stay as they are, so the result must not go into an attribute delimited by
    // them.
    std::string out;
    out.reserve(s.size() + 16);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // XML 1.0 forbids these control characters even as numeric references, so they can only be
        // dropped; one left in would make the whole page unreadable to an XML parser.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        // U+FFFE and U+FFFF are no XML characters.
        if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
            i += 2;
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // An XML parser turns a raw carriage return into a line feed; written as a reference
            // it survives.
            case '\r': out += "&#13;"; break;
            default: out += static_cast<char>(c);
        }
    }
    return out;
}

// Makes text usable as an id: characters other than letters, numbers, hyphen, underscore and dot
// become underscores, and a first character that is neither a letter nor an underscore gets an "a"
// before it. "1 intro" gives "a1_intro". Different inputs can meet in one result, as "x y" and
// "x_y" do; the writer then keeps the first. Blank text stays empty, meaning no id.
std::string XmlId(const std::string& utf8) {
    const QString in = QString::fromUtf8(Trim(utf8));
    QString out;
    for (QChar c : in) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.') out += c;
        else out += u'_';
    }
    if (out.isEmpty()) return {};
    if (!out[0].isLetter() && out[0] != u'_') out.prepend(u'a');
    return out.toStdString();
}

// Scans the CSS once and copies all but url() and @import as it stands. The mapper gets the
// trimmed address and true for an import. When it answers with an empty string, a url() turns into
// none, which leaves the declaration readable, while an import is removed whole.
std::string RewriteCssUrls(const std::string& css, const std::function<std::string(const std::string&, bool)>& map) {
    std::string out;
    out.reserve(css.size());
    const std::string lower = Lower(css);
    std::size_t i = 0;
    // Reads a quoted string from its opening quote at the given index and appends the content to
    // value. A backslash is dropped and the character after it taken as it is, so an escaped quote
    // does not end the string. An unclosed string runs to the end of the text.
    auto readQuoted = [&](std::size_t at, std::string& value) -> std::size_t {  // returns index past the string
        const char q = css[at];
        std::size_t j = at + 1;
        while (j < css.size() && css[j] != q) {
            if (css[j] == '\\' && j + 1 < css.size()) ++j;
            value += css[j];
            ++j;
        }
        return j < css.size() ? j + 1 : j;
    };
    while (i < css.size()) {
        // Comments are copied unread, so an address inside one is never mapped. An unclosed
        // comment takes the rest of the text.
        if (css.compare(i, 2, "/*") == 0) {
            const std::size_t e = css.find("*/", i + 2);
            const std::size_t end = e == std::string::npos ? css.size() : e + 2;
            out.append(css, i, end - i);
            i = end;
            continue;
        }
        // The character before is checked so that a longer name ending in "url(" is not taken for
        // the function.
        if (lower.compare(i, 4, "url(") == 0 && (i == 0 || !(std::isalnum(static_cast<unsigned char>(css[i - 1])) || css[i - 1] == '-'))) {
            std::size_t j = i + 4;
            while (j < css.size() && std::isspace(static_cast<unsigned char>(css[j]))) ++j;
            std::string value;
            if (j < css.size() && (css[j] == '"' || css[j] == '\'')) {
                j = readQuoted(j, value);
                while (j < css.size() && css[j] != ')') ++j;
            } else {
                while (j < css.size() && css[j] != ')') value += css[j++];
            }
            if (j < css.size()) ++j;  // ")"
            // The result is always written in double quotes, whatever form the source had, so
            // spaces or brackets in the mapped address do not end it early.
            const std::string mapped = map(Trim(value), false);
            if (mapped.empty()) out += "none";
            else out += "url(\"" + mapped + "\")";
            i = j;
            continue;
        }
        // An import may name its sheet as a plain string or in url(); both are written back in the
        // url() form. With a.css mapped to x.css, the rule @import "a.css" print; becomes @import
        // url("x.css") print;
        if (lower.compare(i, 7, "@import") == 0) {
            std::size_t j = i + 7;
            while (j < css.size() && std::isspace(static_cast<unsigned char>(css[j]))) ++j;
            std::string value;
            bool read = false;
            if (j < css.size() && (css[j] == '"' || css[j] == '\'')) {
                j = readQuoted(j, value);
                read = true;
            } else if (lower.compare(j, 4, "url(") == 0) {
                j += 4;
                while (j < css.size() && std::isspace(static_cast<unsigned char>(css[j]))) ++j;
                if (j < css.size() && (css[j] == '"' || css[j] == '\'')) j = readQuoted(j, value);
                else
                    while (j < css.size() && css[j] != ')') value += css[j++];
                while (j < css.size() && css[j] != ')') ++j;
                if (j < css.size()) ++j;
                read = true;
            }
            // The statement ends after the next semicolon, or with the text if there is none. What
            // lies between the address and that point is the media list, which carries its own
            // semicolon.
            std::size_t end = css.find(';', j);
            end = end == std::string::npos ? css.size() : end + 1;
            // If neither form was found, nothing is consumed: control falls to the plain copy
            // below, which takes the one character and goes on.
            if (read) {
                const std::string mapped = map(Trim(value), true);
                const std::string media = Trim(std::string_view(css).substr(j, end - j));
                if (!mapped.empty()) out += "@import url(\"" + mapped + "\")" + (media.empty() || media == ";" ? ";" : " " + media);
                i = end;
                continue;
            }
        }
        out += css[i++];
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

RPageScan ScanPage(const std::string& utf8) {
    // Collects what the page refers to and can be linked at, without changing it. References are
    // listed as they are met, repeats included.
    RPageScan scan;
    TParsed parsed(eb::html::BoundPage(utf8));
    // Uses the rewriter only for its callbacks and throws the rewritten text away. Imports count
    // as style sheets, every other address in CSS as a picture, the same split the writer makes in
    // Css.
    auto cssRefs = [&](const std::string& css) {
        RewriteCssUrls(css, [&](const std::string& url, bool import) {
            if (!url.empty()) scan.refs.push_back({import ? TRefKind::StyleSheet : TRefKind::Picture, url});
            return url;
        });
    };
    // A stack of its own in place of recursion, so deep nesting of elements costs heap and not
    // call stack.
    std::vector<const GumboNode*> stack{parsed.out->document};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type == GUMBO_NODE_ELEMENT) {
            const GumboElement& e = n->v.element;
            const std::string tag = TagName(n);
            // Only the outermost set is read, since the walk meets it first; FramesInto already
            // takes in the nested ones, and reading those again would list their frames twice.
            if (e.tag == GUMBO_TAG_FRAMESET && !scan.frameSet) {
                scan.frameSet = true;
                FramesInto(n, scan.frames);
            }
            if (e.tag == GUMBO_TAG_TITLE && scan.title.empty()) {
                std::string t;
                TextInto(n, t);
                scan.title = Collapse(t);
            }
            // The html element is met before any meta, so its lang wins and the meta value only
            // fills a gap. Of a list such as "en, de" the first entry counts.
            if (e.tag == GUMBO_TAG_HTML && ValidLang(AttrString(e, "lang"))) scan.lang = AttrString(e, "lang");
            if (e.tag == GUMBO_TAG_META && scan.lang.empty() && Lower(AttrString(e, "http-equiv")) == "content-language") {
                std::string l = AttrString(e, "content");
                l = l.substr(0, l.find(','));
                if (ValidLang(Trim(l))) scan.lang = Trim(l);
            }
            if (e.tag == GUMBO_TAG_LINK && IsStyleSheetLink(e) && !AttrString(e, "href").empty())
                scan.refs.push_back({TRefKind::StyleSheet, AttrString(e, "href")});
            if (e.tag == GUMBO_TAG_STYLE) {
                std::string css;
                TextInto(n, css);
                cssRefs(css);
            }
            // Head and frameset are not written by the writer but must be entered here: titles,
            // sheets and frames lie inside them. The other skipped elements are passed over with
            // their content, so a link inside noscript is not reported.
            const bool skipped = Skipped(tag) && e.tag != GUMBO_TAG_HEAD && e.tag != GUMBO_TAG_FRAMESET;
            // Embed and bgsound are skipped elements, yet their files are still reported. An
            // object reports its data, and the walk then goes on into its fallback content, which
            // the writer keeps as well.
            if (e.tag == GUMBO_TAG_EMBED || e.tag == GUMBO_TAG_BGSOUND) {
                if (!AttrString(e, "src").empty()) scan.refs.push_back({TRefKind::Embed, AttrString(e, "src")});
            } else if (e.tag == GUMBO_TAG_OBJECT) {
                if (!AttrString(e, "data").empty()) scan.refs.push_back({TRefKind::Embed, AttrString(e, "data")});
            } else if (!skipped) {
                // Must be built the same way as in CommonAttributes and IdOnly, or the ids
                // reported would differ from those in the finished page.
                const std::string id = XmlId(RawIdOf(e, tag));
                if (!id.empty()) scan.ids.insert(id);
                if ((e.tag == GUMBO_TAG_A || e.tag == GUMBO_TAG_AREA) && !AttrString(e, "href").empty())
                    scan.refs.push_back({TRefKind::Link, AttrString(e, "href")});
                if ((e.tag == GUMBO_TAG_IMG || (e.tag == GUMBO_TAG_INPUT && Lower(AttrString(e, "type")) == "image")) &&
                    !AttrString(e, "src").empty())
                    scan.refs.push_back({TRefKind::Picture, AttrString(e, "src")});
                if (e.tag == GUMBO_TAG_IFRAME && !AttrString(e, "src").empty())
                    scan.refs.push_back({TRefKind::Frame, AttrString(e, "src")});
                if (!AttrString(e, "background").empty()) scan.refs.push_back({TRefKind::Picture, AttrString(e, "background")});
                if (!AttrString(e, "style").empty()) cssRefs(AttrString(e, "style"));
            }
            if (skipped && e.tag != GUMBO_TAG_HEAD) continue;
        }
        // Pushed from last to first, so that the first child is popped next and the walk follows
        // document order. The rules on first title and outermost frame set rest on this.
        if (const GumboVector* kids = ChildrenOf(n))
            for (unsigned i = kids->length; i-- > 0;) stack.push_back(static_cast<const GumboNode*>(kids->data[i]));
    }
    return scan;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Content that only phrasing may hold.
bool PhrasingOnly(const std::string& t) {
    // Paragraphs, headings and pre are blocks themselves but may hold no block, so they belong
    // here as well as in FlowElement. An element of this list that turns out to hold a block is
    // written as a div.
    return OneOf(t, {"span", "font", "b", "i", "u", "em", "strong", "small", "big", "sub", "sup", "tt", "s", "strike", "code",
                     "kbd", "var", "samp", "cite", "dfn", "abbr", "acronym", "q", "label", "nobr", "blink", "mark", "bdo",
                     "bdi", "time", "data", "p", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "xmp", "listing", "plaintext",
                     "marquee", "button", "legend", "caption"});
}
// These take on the content rules of whatever surrounds them, so they count as a block only when
// something inside them does.
bool Transparent(const std::string& t) { return OneOf(t, {"a", "ins", "del", "object", "map"}); }
bool FlowElement(const std::string& t) {
    return OneOf(t, {"p", "div", "table", "ul", "ol", "dl", "dir", "menu", "li", "dd", "dt", "h1", "h2", "h3", "h4",
                     "h5", "h6", "pre", "xmp", "listing", "plaintext", "blockquote", "hr", "center", "address",
                     "fieldset", "form", "section", "article", "aside", "nav", "header", "footer", "main", "figure",
                     "figcaption", "details", "summary", "hgroup", "multicol"});
}

// Style that stands in for an inline element written as a block.
std::string InlineLook(const std::string& t) {
    // Declarations come without a closing semicolon, because CommonAttributes adds one to each.
    // Elements with no entry, such as span or sub, give an empty string.
    if (t == "b" || t == "strong") return "font-weight:bold";
    if (t == "i" || t == "em" || t == "cite" || t == "dfn" || t == "var") return "font-style:italic";
    if (t == "u") return "text-decoration:underline";
    if (t == "s" || t == "strike") return "text-decoration:line-through";
    if (t == "tt" || t == "code" || t == "kbd" || t == "samp") return "font-family:monospace";
    if (t == "big") return "font-size:larger";
    if (t == "small") return "font-size:smaller";
    if (t == "nobr") return "white-space:nowrap";
    if (t == "pre" || t == "xmp" || t == "listing" || t == "plaintext") return "white-space:pre;font-family:monospace";
    return {};
}

// Lets through only hex digits and plain words, so the result can go into a style without quoting.
// Six bare hex digits get their missing "#". That test comes before the one for names, so a
// six-letter word made of a to f is read as a number. Other forms give an empty string, and the
// attribute is left out.
std::string Color(std::string v) {
    v = Trim(v);
    auto hex = [](std::string_view s) {
        return (s.size() == 3 || s.size() == 6) &&
               std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    };
    if (!v.empty() && v[0] == '#') return hex(std::string_view(v).substr(1)) ? v : std::string();
    if (v.size() == 6 && hex(v)) return "#" + v;
    if (!v.empty() && v.size() < 30 &&
        std::all_of(v.begin(), v.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        return Lower(v);
    return {};
}

// "12" -> 12px, "50%" -> 50%; anything else none.
std::string Length(std::string v) {
    v = Trim(v);
    std::size_t n = 0;
    while (n < v.size() && std::isdigit(static_cast<unsigned char>(v[n]))) ++n;
    // At least one and at most six digits; what follows them must be nothing, "px" or "%". "12.5"
    // fails because ".5" is left over.
    if (n == 0 || n > 6) return {};
    const std::string rest = Lower(v.substr(n));
    if (rest.empty() || rest == "px") return v.substr(0, n) + "px";
    if (rest == "%") return v.substr(0, n) + "%";
    return {};
}
// The limit of six digits is what lets callers use std::stoi without an overflow. A sign is
// refused, so values that pass are never negative.
bool Digits(const std::string& v) {
    return !v.empty() && v.size() < 7 && std::all_of(v.begin(), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Splits the list at commas, removes characters that would end the quoted name or the declaration,
// and quotes each name. Generic families must stay bare, as a quoted one would mean a font of that
// name: "Arial, serif" gives 'Arial',serif.
std::string FontFamily(const std::string& face) {
    std::string out;
    std::size_t at = 0;
    while (at <= face.size()) {
        std::size_t comma = face.find(',', at);
        if (comma == std::string::npos) comma = face.size();
        std::string one;
        for (char c : face.substr(at, comma - at))
            if (!std::strchr("\"';{}<>\\()", c)) one += c;
        one = Trim(one);
        if (!one.empty()) {
            if (!out.empty()) out += ",";
            const bool generic = OneOf(Lower(one), {"serif", "sans-serif", "monospace", "cursive", "fantasy"});
            out += generic ? one : "'" + one + "'";
        }
        at = comma + 1;
    }
    return out;
}

std::string FontSize(const std::string& v) {
    std::string s = Trim(v);
    if (s.empty()) return {};
    int n = 0;
    const bool rel = s[0] == '+' || s[0] == '-';
    const std::string digits = rel ? s.substr(1) : s;
    if (!Digits(digits)) return {};
    n = std::stoi(digits);
    // A signed size counts from the base size 3, not from the font around it. "+2" gives 5, hence
    // x-large; "-4" gives -1, which the clamp raises to 1, hence x-small. The clamp also keeps the
    // table index in range.
    if (rel) n = 3 + (s[0] == '+' ? n : -n);
    n = std::clamp(n, 1, 7);
    static const char* sizes[] = {"x-small", "small", "medium", "large", "x-large", "xx-large", "3em"};
    return sizes[n - 1];
}

// Holds the mapper and the options by reference, so both must outlive it. Use one writer for one
// page: the ids and the flow memo are not cleared between runs, and the memo's keys are nodes of
// that page's tree.
class TWriter {
public:
    TWriter(const TRefMapper& map, const RXhtmlOptions& options) : map_(map), options_(options) {}

    // Gathers the head data and the body first and puts the document together last, because
    // writing the body's attributes can still add rules to the style text of the head.
    std::string Run(const std::string& utf8) {
        TParsed parsed(eb::html::BoundPage(utf8));
        const GumboNode* root = parsed.out->root;
        // A frame set page has no body element; it gives a document with an empty body.
        const GumboNode* body = nullptr;
        std::string lang;
        if (root && root->type == GUMBO_NODE_ELEMENT) {
            lang = AttrString(root->v.element, "lang");
            const GumboVector& kids = root->v.element.children;
            for (unsigned i = 0; i < kids.length; ++i) {
                auto* c = static_cast<const GumboNode*>(kids.data[i]);
                if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_BODY) body = c;
            }
        }
        if (!ValidLang(lang)) lang = options_.lang;
        std::string title;
        // The caller's sheets come first, so at equal weight the rules of the page's own sheets
        // win over them.
        std::vector<std::string> sheets = options_.styleSheets;
        std::string styles;
        CollectHead(parsed.out->document, title, sheets, styles);
        if (title.empty()) title = options_.title;

        std::string bodyOut;
        std::string bodyAttrs;
        if (body) {
            // Has to come before the body's children, so that the body is first to claim its id,
            // and before the head is put together, since it appends link colours to styles.
            bodyAttrs = BodyAttributes(body->v.element, styles);
            out_.clear();
            Children(body);
            bodyOut.swap(out_);
        }
        std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"" +
                          lang + "\" xml:lang=\"" + lang + "\">\n<head>\n<title>" + XmlEscape(title) + "</title>\n";
        for (const std::string& s : sheets) doc += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + XmlEscape(s) + "\"/>\n";
        // In XHTML the parser undoes the escaping inside a style element, so the CSS arrives as it
        // was written, child selectors and quotes included.
        if (!Trim(styles).empty()) doc += "<style type=\"text/css\">\n" + XmlEscape(styles) + "\n</style>\n";
        doc += "</head>\n<body" + bodyAttrs + ">\n" + bodyOut + "\n</body>\n</html>\n";
        return doc;
    }

private:
    struct TTable {
        int border = 0;
        // Minus one means no cellpadding was given, which differs from zero: zero writes a padding
        // of 0px into the cells, minus one writes nothing.
        int padding = -1;
    };

    const TRefMapper& map_;
    const RXhtmlOptions& options_;
    // The output grows here as the tree is walked. Run takes the text out when the body is done.
    std::string out_;
    // Ids already written. An XML document may hold each id once, so a later element with the same
    // one goes without.
    std::set<std::string> ids_;
    // The open tables, innermost last. Cells read the last entry, so a nested table's cells follow
    // their own table and not the outer one.
    std::vector<TTable> tables_;
    // Remembers HasFlow's answer per node. Without it each level of nested inline elements would
    // search its whole subtree again.
    std::unordered_map<const GumboNode*, bool> flow_;

    // An empty result means no picture: the mapper refused it, or there was no address, in which
    // case it is not asked at all.
    std::string MapPicture(const std::string& value) {
        if (value.empty()) return {};
        const RRefOut r = map_(TRefKind::Picture, value);
        return r.way == RRefOut::TWay::Keep ? r.value : std::string();
    }
    // A url() is asked for as a picture whatever property it stands in, as the scan reports it; an
    // import is asked for as a style sheet.
    std::string Css(const std::string& css) {
        return RewriteCssUrls(css, [&](const std::string& url, bool import) {
            if (!import) return MapPicture(url);
            const RRefOut r = map_(TRefKind::StyleSheet, url);
            return r.way == RRefOut::TWay::Keep ? r.value : std::string();
        });
    }

    // Title, linked sheets and style elements, wherever the page put them, in document order.
    void CollectHead(const GumboNode* n, std::string& title, std::vector<std::string>& sheets, std::string& styles) {
        // Walks the whole document and not just the head, since old pages put style and link
        // elements in the body too, where the body writer skips them.
        const GumboVector* kids = ChildrenOf(n);
        if (!kids) return;
        for (unsigned i = 0; i < kids->length; ++i) {
            auto* c = static_cast<const GumboNode*>(kids->data[i]);
            if (c->type != GUMBO_NODE_ELEMENT) continue;
            const GumboElement& e = c->v.element;
            if (e.tag == GUMBO_TAG_TITLE) {
                std::string t;
                TextInto(c, t);
                if (title.empty()) title = Collapse(t);
                continue;
            }
            if (e.tag == GUMBO_TAG_LINK) {
                if (IsStyleSheetLink(e) && !AttrString(e, "href").empty()) {
                    const RRefOut r = map_(TRefKind::StyleSheet, AttrString(e, "href"));
                    // A sheet the page links twice, or that the options already name, is linked
                    // only once.
                    if (r.way == RRefOut::TWay::Keep && std::find(sheets.begin(), sheets.end(), r.value) == sheets.end())
                        sheets.push_back(r.value);
                }
                continue;
            }
            if (e.tag == GUMBO_TAG_STYLE) {
                std::string css;
                TextInto(c, css);
                // Cleaning comes first, so the mapper is asked only about addresses in CSS that
                // will be written.
                styles += Css(CleanStyleSheet(css));
                continue;
            }
            if (e.tag == GUMBO_TAG_SCRIPT || e.tag == GUMBO_TAG_NOSCRIPT) continue;
            CollectHead(c, title, sheets, styles);
        }
    }

    std::string BodyAttributes(const GumboElement& e, std::string& styles) {
        std::vector<std::string> decls;
        if (auto c = Color(AttrString(e, "bgcolor")); !c.empty()) decls.push_back("background-color:" + c);
        if (auto c = Color(AttrString(e, "text")); !c.empty()) decls.push_back("color:" + c);
        if (auto p = MapPicture(AttrString(e, "background")); !p.empty()) decls.push_back("background-image:url(\"" + p + "\")");
        // Both spellings are read, as pages often carry the two for different browsers. If both
        // are present both are written, and the later declaration takes effect.
        for (const char* m : {"leftmargin", "marginwidth"})
            if (auto l = Length(AttrString(e, m)); !l.empty()) decls.push_back("margin-left:" + l + ";margin-right:" + l);
        for (const char* m : {"topmargin", "marginheight"})
            if (auto l = Length(AttrString(e, m)); !l.empty()) decls.push_back("margin-top:" + l + ";margin-bottom:" + l);
        // Link colours need a pseudo-class, which a style attribute cannot express, so they go
        // into the style text of the head.
        if (auto c = Color(AttrString(e, "link")); !c.empty()) styles += "a:link { color: " + c + "; }\n";
        if (auto c = Color(AttrString(e, "vlink")); !c.empty()) styles += "a:visited { color: " + c + "; }\n";
        return CommonAttributes(e, "body", decls);
    }

    // id (deduplicated), class, title, lang, dir and the style (presentational declarations first,
    // so that the page's own style wins).
    std::string CommonAttributes(const GumboElement& e, const std::string& tag, const std::vector<std::string>& decls,
                                 const std::string& extraClass = {}) {
        std::string a;
        const std::string id = XmlId(RawIdOf(e, tag));
        // The insert both tests and claims the id, so this method must run at most once for an
        // element, and not together with IdOnly, or the second call would find the id taken.
        if (!id.empty() && ids_.insert(id).second) a += " id=\"" + XmlEscape(id) + "\"";
        std::string cls = AttrString(e, "class");
        if (!extraClass.empty()) cls = cls.empty() ? extraClass : cls + " " + extraClass;
        if (!cls.empty()) a += " class=\"" + XmlEscape(cls) + "\"";
        if (const char* t = AttrOf(e, "title")) a += " title=\"" + XmlEscape(t) + "\"";
        if (auto l = AttrString(e, "lang"); ValidLang(l)) a += " lang=\"" + l + "\" xml:lang=\"" + l + "\"";
        if (auto d = Lower(AttrString(e, "dir")); d == "ltr" || d == "rtl") a += " dir=\"" + d + "\"";
        std::string style;
        for (const std::string& d : decls) style += d + ";";
        if (auto own = CleanDeclarations(AttrString(e, "style")); !own.empty()) style += Css(own);
        // Addresses in the style stand in double quotes; escaping turns these into &quot;, so they
        // do not end the attribute.
        if (!style.empty()) a += " style=\"" + XmlEscape(style) + "\"";
        return a;
    }

    // Whether the element is written as flow content (a block).
    bool EmitsFlow(const GumboNode* n) {
        // Decides by the form the element will have in the output: a span around a div is itself
        // written as a div and so counts as a block for its parent. FlowElement is asked first,
        // because paragraphs and headings stand in both lists and are blocks even when they hold
        // only text.
        if (n->type != GUMBO_NODE_ELEMENT) return false;
        const std::string t = TagName(n);
        if (Skipped(t)) return false;
        if (FlowElement(t)) return true;
        if (PhrasingOnly(t) || Transparent(t) || t.empty() || n->v.element.tag == GUMBO_TAG_UNKNOWN) return HasFlow(n);
        return false;
    }
    // Calls EmitsFlow for the children, which calls back here, so a block deep inside reaches
    // every inline element around it. With a table inside i inside b, both i and b become divs.
    // The search stops at the first block found.
    bool HasFlow(const GumboNode* n) {
        if (auto it = flow_.find(n); it != flow_.end()) return it->second;
        bool flow = false;
        if (const GumboVector* kids = ChildrenOf(n))
            for (unsigned i = 0; i < kids->length && !flow; ++i) flow = EmitsFlow(static_cast<const GumboNode*>(kids->data[i]));
        flow_[n] = flow;
        return flow;
    }

    void Children(const GumboNode* n) {
        const GumboVector* kids = ChildrenOf(n);
        if (!kids) return;
        const std::string tag = TagName(n);
        // Goes by the source tags, as dir and menu are written as ul. Blanks between items are a
        // node type of their own and do not get an item.
        const bool list = OneOf(tag, {"ul", "ol", "dir", "menu"});
        for (unsigned i = 0; i < kids->length; ++i) {
            auto* c = static_cast<const GumboNode*>(kids->data[i]);
            // A list holds items only: anything else in it gets an item of its own.
            const bool bare = list && ((c->type == GUMBO_NODE_ELEMENT && c->v.element.tag != GUMBO_TAG_LI &&
                                        !Skipped(TagName(c))) ||
                                       c->type == GUMBO_NODE_TEXT);
            if (bare) out_ += "<li class=\"eb-bare\">";
            Node(c, n);
            if (bare) out_ += "</li>";
        }
    }

    void Node(const GumboNode* n, const GumboNode* parent) {
        switch (n->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA: out_ += XmlEscape(n->v.text.text); break;
            case GUMBO_NODE_ELEMENT: Element(n, parent); break;
            // Comments and template nodes write nothing.
            default: break;
        }
    }

    // The attribute text is either empty or begins with a space, as the builders of attributes
    // below leave it; nothing is put between it and the tag here.
    void Open(const std::string& tag, const std::string& attrs) { out_ += "<" + tag + attrs + ">"; }
    void Close(const std::string& tag) { out_ += "</" + tag + ">"; }
    void Void(const std::string& tag, const std::string& attrs) { out_ += "<" + tag + attrs + "/>"; }

    void Note(const std::string& note) {
        if (!note.empty()) out_ += "<span class=\"eb-note\"> [" + XmlEscape(note) + "]</span>";
    }
    // An empty span that carries only the element's id (for content written without its
    // element); a span, since an anchor may stand inside another one.
    void IdOnly(const GumboElement& e, const std::string& tag) {
        const std::string id = XmlId(RawIdOf(e, tag));
        if (!id.empty() && ids_.insert(id).second) out_ += "<span id=\"" + XmlEscape(id) + "\"></span>";
    }

    // Writes one element with its content. The cases at the top return early and their order
    // counts; what remains is given a modern tag, its attributes as style, and then its children.
    void Element(const GumboNode* n, const GumboNode* parent) {
        const GumboElement& e = n->v.element;
        const std::string tag = TagName(n);
        const std::string parentTag = parent ? TagName(parent) : std::string();
        // Stands before the Skipped test, which lists these three and would drop them without a
        // word. Nothing is ever embedded: only a note from the mapper leaves a trace in the page.
        if (e.tag == GUMBO_TAG_EMBED || e.tag == GUMBO_TAG_BGSOUND || e.tag == GUMBO_TAG_APPLET) {
            const std::string src = AttrString(e, e.tag == GUMBO_TAG_APPLET ? "code" : "src");
            if (!src.empty()) {
                const RRefOut r = map_(TRefKind::Embed, src);
                if (r.way == RRefOut::TWay::Note) Note(r.value);
            }
            return;
        }
        // The tag goes but its content stays, written as if it stood directly in the parent.
        if (tag.empty() || e.tag == GUMBO_TAG_UNKNOWN) {
            Children(n);
            return;
        }
        if (Skipped(tag)) return;
        // Inside table parts the parser leaves a form as an empty element, with its fields in the
        // cells, and XHTML allows no form there. Dropping it loses no content.
        if (e.tag == GUMBO_TAG_FORM && OneOf(parentTag, {"table", "tbody", "thead", "tfoot", "tr"})) return;
        if (e.tag == GUMBO_TAG_OBJECT) {
            const std::string data = AttrString(e, "data");
            if (!data.empty()) {
                const RRefOut r = map_(TRefKind::Embed, data);
                if (r.way == RRefOut::TWay::Note) Note(r.value);
            }
            Children(n);  // the fallback content
            return;
        }
        if (e.tag == GUMBO_TAG_IMG || e.tag == GUMBO_TAG_IMAGE ||
            (e.tag == GUMBO_TAG_INPUT && Lower(AttrString(e, "type")) == "image")) {
            Picture(e, tag);
            return;
        }
        if (e.tag == GUMBO_TAG_A) {
            Anchor(n, e);
            return;
        }
        if (e.tag == GUMBO_TAG_AREA) {
            Area(e);
            return;
        }
        if (e.tag == GUMBO_TAG_IFRAME) {
            const std::string src = AttrString(e, "src");
            if (src.empty()) return;
            const RRefOut r = map_(TRefKind::Frame, src);
            if (r.way != RRefOut::TWay::Keep) return;
            std::string label = AttrString(e, "title");
            // The file name serves as the label when there is no title: "sub/a.htm" gives "a.htm".
            // Without a separator the search gives npos, and adding one makes it 0, so the whole
            // address is used.
            if (label.empty()) label = src.substr(src.find_last_of("\\/") + 1);
            out_ += "<a href=\"" + XmlEscape(r.value) + "\">" + XmlEscape(label) + "</a>";
            return;
        }

        std::vector<std::string> decls;
        std::string out = tag;
        std::string extraClass;
        // Known before the start tag is written, since it decides between an inline tag and a div.
        // The branches below run from special to general: font, p and the headings also match
        // PhrasingOnly and must be caught earlier.
        const bool flow = HasFlow(n);
        // Obsolete elements as their modern forms.
        if (tag == "font") {
            out = flow ? "div" : "span";
            if (auto f = FontFamily(AttrString(e, "face")); !f.empty()) decls.push_back("font-family:" + f);
            if (auto s = FontSize(AttrString(e, "size")); !s.empty()) decls.push_back("font-size:" + s);
            if (auto c = Color(AttrString(e, "color")); !c.empty()) decls.push_back("color:" + c);
        } else if (tag == "center") {
            out = "div";
            extraClass = "eb-center";
        } else if (OneOf(tag, {"tt", "big", "strike", "nobr", "blink", "marquee", "acronym"})) {
            out = flow ? "div" : (tag == "strike" ? "s" : tag == "acronym" ? "abbr" : "span");
            // A strike written as s brings its own look, and acronym, blink and marquee have none
            // in InlineLook. Leaving them out keeps empty declarations off the list.
            if (tag != "acronym" && tag != "blink" && tag != "marquee" && !(tag == "strike" && !flow)) decls.push_back(InlineLook(tag));
        } else if (tag == "dir" || tag == "menu") {
            out = "ul";
        } else if (OneOf(tag, {"xmp", "listing", "plaintext"})) {
            // As pre the element already keeps its spacing and fixed-width font; only the div
            // needs them spelled out.
            out = flow ? "div" : "pre";
            if (flow) decls.push_back(InlineLook(tag));
        } else if (tag == "p" && flow) {
            // An XHTML paragraph cannot hold a block such as a table. The class marks the div as a
            // former paragraph so that a style sheet can give back its spacing; headings are
            // handled alike, with eb-h1 for h1.
            out = "div";
            extraClass = "eb-p";
        } else if (OneOf(tag, {"h1", "h2", "h3", "h4", "h5", "h6"}) && flow) {
            out = "div";
            extraClass = "eb-" + tag;
        } else if (PhrasingOnly(tag) && flow) {
            out = "div";
            // Text that was bold or italic around a block keeps its look, as the style of the div
            // passes down to the content.
            if (auto look = InlineLook(tag); !look.empty()) decls.push_back(look);
        } else if (tag == "li" && !OneOf(parentTag, {"ul", "ol", "dir", "menu"})) {
            // Items outside a list are not valid, so a stray li becomes a div, as do dd and dt
            // outside a dl.
            out = "div";
        } else if ((tag == "dd" || tag == "dt") && parentTag != "dl") {
            out = "div";
        }

        Presentational(e, tag, decls);
        std::string attrs = CommonAttributes(e, tag, decls, extraClass) + OwnAttributes(e, tag, out);
        // These must close in their own tag. Any other element gets a start and an end tag even
        // when empty, since a self-closed div would be read as an open one by an HTML parser.
        static const std::set<std::string> kVoid = {"br", "hr", "wbr", "col", "input"};
        if (kVoid.count(out)) {
            Void(out, attrs);
            return;
        }
        const bool table = out == "table";
        // Pushed before the children, because the cells take their border and padding from this
        // entry, and popped after them, so that the outer table's settings hold again. A border
        // attribute without a number counts as 1.
        if (table) {
            TTable t;
            if (const char* b = AttrOf(e, "border")) t.border = Digits(Trim(b)) ? std::stoi(Trim(b)) : 1;
            if (auto p = AttrString(e, "cellpadding"); Digits(p)) t.padding = std::stoi(p);
            tables_.push_back(t);
        }
        Open(out, attrs);
        Children(n);
        Close(out);
        if (table) tables_.pop_back();
    }

    // The presentational attributes as declarations.
    void Presentational(const GumboElement& e, const std::string& tag, std::vector<std::string>& decls) {
        // On a table or a rule, align moves the box itself, so it becomes margins or a float; on
        // other elements it aligns the text inside.
        const std::string align = Lower(AttrString(e, "align"));
        if (!align.empty()) {
            if (tag == "table") {
                if (align == "center") decls.push_back("margin-left:auto;margin-right:auto");
                else if (align == "left" || align == "right") decls.push_back("float:" + align);
            } else if (tag == "hr") {
                if (align == "left") decls.push_back("margin-left:0;margin-right:auto");
                else if (align == "right") decls.push_back("margin-left:auto;margin-right:0");
                else if (align == "center") decls.push_back("margin-left:auto;margin-right:auto");
            } else if (OneOf(align, {"left", "right", "center", "justify"})) {
                decls.push_back("text-align:" + align);
            }
        }
        if (auto v = Lower(AttrString(e, "valign")); OneOf(v, {"top", "middle", "bottom", "baseline"}))
            decls.push_back("vertical-align:" + v);
        if (auto c = Color(AttrString(e, "bgcolor")); !c.empty()) decls.push_back("background-color:" + c);
        if (tag != "body")
            if (auto p = MapPicture(AttrString(e, "background")); !p.empty())
                decls.push_back("background-image:url(\"" + p + "\")");
        if (OneOf(tag, {"table", "td", "th", "col", "colgroup", "hr", "tr", "div", "p"})) {
            if (auto w = Length(AttrString(e, "width")); !w.empty()) decls.push_back("width:" + w);
            if (auto h = Length(AttrString(e, "height")); !h.empty()) decls.push_back("height:" + h);
        }
        if ((tag == "td" || tag == "th") && AttrOf(e, "nowrap")) decls.push_back("white-space:nowrap");
        if (tag == "td" || tag == "th") {
            // CSS has no table-wide cell padding or cell border, so each cell states its own. Any
            // border above zero on the table gives its cells a line of one pixel, however thick
            // the outer one is: border="5" gives 5px outside and 1px inside.
            if (!tables_.empty() && tables_.back().padding >= 0) decls.push_back("padding:" + std::to_string(tables_.back().padding) + "px");
            if (!tables_.empty() && tables_.back().border > 0) decls.push_back("border:1px inset #808080");
        }
        if (tag == "table") {
            if (const char* b = AttrOf(e, "border")) {
                const int n = Digits(Trim(b)) ? std::stoi(Trim(b)) : 1;
                if (n > 0) decls.push_back("border:" + std::to_string(n) + "px outset #808080");
            }
            if (auto s = AttrString(e, "cellspacing"); Digits(s)) decls.push_back("border-spacing:" + s + "px");
        }
        if (tag == "br") {
            const std::string c = Lower(AttrString(e, "clear"));
            if (c == "all" || c == "both") decls.push_back("clear:both");
            else if (c == "left" || c == "right") decls.push_back("clear:" + c);
        }
        if (tag == "hr") {
            // Written after a height attribute, so if a rule carries both, size takes effect.
            if (auto s = AttrString(e, "size"); Digits(s)) decls.push_back("height:" + s + "px");
            if (auto c = Color(AttrString(e, "color")); !c.empty()) decls.push_back("background-color:" + c + ";border-color:" + c);
        }
        // An ordered list is not handled here: its type stays an attribute, written by
        // OwnAttributes.
        if (tag == "ul" || tag == "li") {
            const std::string t = Lower(AttrString(e, "type"));
            if (OneOf(t, {"disc", "circle", "square"})) decls.push_back("list-style-type:" + t);
        }
    }

    // Attributes of the element's own kind that stay valid in the XHTML.
    std::string OwnAttributes(const GumboElement& e, const std::string& tag, const std::string& out) {
        std::string a;
        // An empty value is kept and only an absent attribute is left out, since value="" on an
        // option differs from no value at all.
        auto copy = [&](const char* name) {
            if (const char* v = AttrOf(e, name)) a += std::string(" ") + name + "=\"" + XmlEscape(Trim(v)) + "\"";
        };
        // Text that is no plain number is dropped. With positive set, zero is dropped too: a
        // colspan of 0 is invalid, whereas a rowspan of 0 is allowed and means the rest of the row
        // group.
        auto number = [&](const char* name, bool positive) {
            const std::string v = AttrString(e, name);
            if (Digits(v) && (!positive || std::stoi(v) > 0)) a += std::string(" ") + name + "=\"" + v + "\"";
        };
        // XML has no attributes without a value, so a bare checked becomes checked="checked".
        auto flag = [&](const char* name) {
            if (AttrOf(e, name)) a += std::string(" ") + name + "=\"" + name + "\"";
        };
        // An element written under another tag must not carry what only its old tag allowed, such
        // as the value of an li or the name of a button that became a div.
        if (out != tag && !(tag == "strike" || tag == "acronym" || tag == "dir" || tag == "menu")) return a;
        if (tag == "td" || tag == "th") {
            number("colspan", true);
            number("rowspan", false);
            if (tag == "th")
                if (auto s = Lower(AttrString(e, "scope")); OneOf(s, {"row", "col", "rowgroup", "colgroup"})) a += " scope=\"" + s + "\"";
        } else if (tag == "col" || tag == "colgroup") {
            number("span", true);
        } else if (tag == "ol") {
            number("start", false);
            // Compared without lowering, as "a" and "A" ask for different numbering.
            if (auto t = AttrString(e, "type"); OneOf(t, {"1", "a", "A", "i", "I"})) a += " type=\"" + t + "\"";
        } else if (tag == "li" && out == "li") {
            number("value", false);
        } else if (tag == "input") {
            std::string type = Lower(AttrString(e, "type"));
            // An unlisted type is left out, and the field then falls back to a text field. Inputs
            // of type image never get here; Element sends them to Picture.
            if (OneOf(type, {"text", "checkbox", "radio", "submit", "reset", "button", "hidden", "password"}))
                a += " type=\"" + type + "\"";
            copy("name");
            copy("value");
            flag("checked");
            flag("disabled");
            flag("readonly");
            number("size", true);
            number("maxlength", false);
        } else if (tag == "select") {
            copy("name");
            number("size", true);
            flag("multiple");
            flag("disabled");
        } else if (tag == "option") {
            copy("value");
            flag("selected");
            flag("disabled");
        } else if (tag == "optgroup") {
            copy("label");
        } else if (tag == "textarea") {
            copy("name");
            number("rows", true);
            number("cols", true);
            flag("readonly");
            flag("disabled");
        } else if (tag == "button") {
            if (auto t = Lower(AttrString(e, "type")); OneOf(t, {"submit", "reset", "button"})) a += " type=\"" + t + "\"";
            copy("name");
            copy("value");
        } else if (tag == "map") {
            // Converted just as Picture converts usemap, so the two still meet: the name "My Map"
            // and the reference "#My Map" both become My_Map.
            const std::string name = XmlId(AttrString(e, "name"));
            if (!name.empty()) a += " name=\"" + XmlEscape(name) + "\"";
        }
        return a;
    }

    void Picture(const GumboElement& e, const std::string& tag) {
        const std::string src = MapPicture(AttrString(e, "src"));
        const std::string alt = AttrString(e, "alt");
        // Without a picture the alternative text takes its place, and a span keeps the id so that
        // links to the picture still land.
        if (src.empty()) {
            IdOnly(e, tag);
            if (!alt.empty()) out_ += XmlEscape(alt);
            return;
        }
        std::vector<std::string> decls;
        const std::string align = Lower(AttrString(e, "align"));
        // Left and right let text flow around the picture; the other values place it on the line
        // of text.
        if (align == "left" || align == "right") decls.push_back("float:" + align);
        else if (align == "top" || align == "texttop") decls.push_back("vertical-align:top");
        else if (align == "middle" || align == "absmiddle" || align == "center") decls.push_back("vertical-align:middle");
        else if (align == "bottom" || align == "absbottom" || align == "baseline") decls.push_back("vertical-align:baseline");
        if (auto h = AttrString(e, "hspace"); Digits(h)) decls.push_back("margin-left:" + h + "px;margin-right:" + h + "px");
        if (auto v = AttrString(e, "vspace"); Digits(v)) decls.push_back("margin-top:" + v + "px;margin-bottom:" + v + "px");
        if (auto b = AttrString(e, "border"); Digits(b)) decls.push_back("border:" + b + "px solid");
        std::string size;
        for (const char* d : {"width", "height"}) {
            const std::string v = AttrString(e, d);
            // The attributes of img take plain numbers only, so "120" stays an attribute while
            // "50%" moves into the style as width:50%.
            if (Digits(v)) size += std::string(" ") + d + "=\"" + v + "\"";
            else if (auto l = Length(v); !l.empty()) decls.push_back(std::string(d) + ":" + l);
        }
        std::string attrs = CommonAttributes(e, tag == "image" || tag == "input" ? "img" : tag, decls);
        // The alt attribute is written even when empty, which marks the picture as one without a
        // text equivalent.
        attrs += " src=\"" + XmlEscape(src) + "\" alt=\"" + XmlEscape(alt) + "\"" + size;
        if (auto m = AttrString(e, "usemap"); !m.empty()) {
            const std::string name = XmlId(m[0] == '#' ? m.substr(1) : m);
            if (!name.empty()) attrs += " usemap=\"#" + XmlEscape(name) + "\"";
        }
        Void("img", attrs);
    }

    // Writes a link, a bare link target, or the content alone, depending on the mapper's answer.
    // An anchor without href is not put to the mapper and stays an anchor, with its name as its
    // id.
    void Anchor(const GumboNode* n, const GumboElement& e) {
        const std::string href = AttrString(e, "href");
        RRefOut r{RRefOut::TWay::Keep, {}};
        if (!href.empty()) r = map_(TRefKind::Link, href);
        if (href.empty() || r.way == RRefOut::TWay::Keep) {
            std::vector<std::string> decls;
            std::string attrs = CommonAttributes(e, "a", decls);
            if (!href.empty()) attrs += " href=\"" + XmlEscape(r.value) + "\"";
            Open("a", attrs);
            Children(n);
            Close("a");
            return;
        }
        // The link goes but its id must stay, as other places may point to it. It is written
        // before the content, so a jump lands at the start.
        IdOnly(e, "a");
        const bool flow = HasFlow(n);
        // A span may not hold a block, so content with blocks is written without a wrapper. A note
        // follows the content in either case.
        if (!flow) out_ += "<span class=\"eb-kept\">";
        Children(n);
        if (!flow) out_ += "</span>";
        if (r.way == RRefOut::TWay::Note) Note(r.value);
    }

    void Area(const GumboElement& e) {
        std::string attrs = CommonAttributes(e, "area", {});
        if (auto s = Lower(AttrString(e, "shape")); OneOf(s, {"rect", "circle", "poly", "default"})) attrs += " shape=\"" + s + "\"";
        if (auto c = AttrString(e, "coords"); !c.empty()) attrs += " coords=\"" + XmlEscape(c) + "\"";
        const std::string href = AttrString(e, "href");
        if (!href.empty()) {
            const RRefOut r = map_(TRefKind::Link, href);
            // A refused link leaves the area in place without an href. The alt goes with the href
            // only, since HTML wants it exactly when the area is a link. A note has no place here,
            // because an area holds no text.
            if (r.way == RRefOut::TWay::Keep)
                attrs += " href=\"" + XmlEscape(r.value) + "\" alt=\"" + XmlEscape(AttrString(e, "alt")) + "\"";
        }
        Void("area", attrs);
    }
};

}  // namespace

// Makes a fresh writer for each page, so that ids and remembered nodes never carry over from one
// page to the next.
std::string ToXhtml(const std::string& utf8, const TRefMapper& map, const RXhtmlOptions& options) {
    return TWriter(map, options).Run(utf8);
}

}  // namespace eb::epub
