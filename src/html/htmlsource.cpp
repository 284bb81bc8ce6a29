// Page text before layout: charset decoding, pictures and text files as pages, and the bound on
// hostile nesting.
#include <gumbo.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <string_view>
#include <vector>

#include "html/htmlengine.h"
#include "html/htmlpath.h"
#include "html/htmltext.h"
#include "store/stream.h"
#include "platform/qtext.h"
#include "store/text1251.h"

Q_DECLARE_LOGGING_CATEGORY(lcHtml)

namespace eb::html {

TContentSource StoreContentSource() {
    TContentSource s;
    s.exists = [](const std::string& path) { return ContentExists(path); };
    s.read = [](const std::string& path) { return TComprStream(path).Bytes(); };
    return s;
}

namespace {

QString DecodeWith(const QByteArray& bytes, const QByteArray& name) {
    // The books' own code page goes through our table (Qt's converter would open ICU for it).
    const QByteArray lower = name.toLower();
    if (lower == "windows-1251" || lower == "cp1251" || lower == "x-cp1251")
        return FromCp1251(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QStringDecoder dec(name.constData());
    if (!dec.isValid()) return FromCp1251(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return dec.decode(bytes);
}

QByteArray DeclaredCharset(const QByteArray& head) {
    // <meta http-equiv="Content-Type" content="text/html; charset=windows-1251"> or <meta charset="...">
    const QByteArray lower = head.toLower();
    qsizetype p = 0;
    while ((p = lower.indexOf("charset", p)) >= 0) {
        qsizetype q = p + 7;
        while (q < lower.size() && (lower[q] == ' ' || lower[q] == '\t')) ++q;
        if (q < lower.size() && lower[q] == '=') {
            ++q;
            while (q < lower.size() && (lower[q] == ' ' || lower[q] == '"' || lower[q] == '\'')) ++q;
            qsizetype e = q;
            while (e < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[e])) || lower[e] == '-' || lower[e] == '_' ||
                                        lower[e] == ':' || lower[e] == '.'))
                ++e;
            if (e > q) return lower.mid(q, e - q);
        }
        p += 7;
    }
    return {};
}

void EscapeInto(std::string& out, const char* s, std::size_t n, bool attr) {
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (attr && c == '"') out += "&quot;";
        else out.push_back(c);
    }
}

// Text as UTF-8 for a page, converted once: characters past the first plane (two QChars each)
// stay whole.
std::string Escape(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    std::string out;
    out.reserve(static_cast<std::size_t>(utf8.size()) + 16);
    EscapeInto(out, utf8.constData(), static_cast<std::size_t>(utf8.size()), true);
    return out;
}

bool IsVoid(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_AREA: case GUMBO_TAG_BASE: case GUMBO_TAG_BASEFONT: case GUMBO_TAG_BR: case GUMBO_TAG_COL:
        case GUMBO_TAG_EMBED: case GUMBO_TAG_HR: case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_LINK:
        case GUMBO_TAG_META: case GUMBO_TAG_PARAM: case GUMBO_TAG_WBR: case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK:
        case GUMBO_TAG_FRAME: case GUMBO_TAG_BGSOUND: case GUMBO_TAG_SPACER: case GUMBO_TAG_KEYGEN:
            return true;
        default: return false;
    }
}

bool IsRawText(GumboTag t) { return t == GUMBO_TAG_SCRIPT || t == GUMBO_TAG_STYLE || t == GUMBO_TAG_XMP || t == GUMBO_TAG_TEXTAREA; }

bool IsTablePart(GumboTag t) {
    return t == GUMBO_TAG_TR || t == GUMBO_TAG_TD || t == GUMBO_TAG_TH || t == GUMBO_TAG_TBODY || t == GUMBO_TAG_THEAD ||
           t == GUMBO_TAG_TFOOT || t == GUMBO_TAG_CAPTION || t == GUMBO_TAG_COLGROUP || t == GUMBO_TAG_COL;
}

// Rewrites a parsed page with every element deeper than the bound unwrapped (its children kept)
// and tables nested deeper than the table bound laid out as plain blocks. Iterative: hostile pages
// nest thousands deep.
std::string Rewrite(GumboNode* root) {
    struct Frame {
        GumboNode* node;
        unsigned next;    // next child to visit
        int depth;        // element depth
        int tables;       // tables open around it
        bool flat;        // inside a table laid out as blocks
        const char* close;  // end tag to write when leaving ("" when unwrapped)
    };
    std::string out;
    out.reserve(1 << 16);
    std::vector<Frame> stack;
    stack.push_back({root, 0, 0, 0, false, ""});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const GumboVector* kids = f.node->type == GUMBO_NODE_DOCUMENT ? &f.node->v.document.children
                                 : (f.node->type == GUMBO_NODE_ELEMENT || f.node->type == GUMBO_NODE_TEMPLATE) ? &f.node->v.element.children
                                                                                                                 : nullptr;
        if (!kids || f.next >= kids->length) {
            if (*f.close) {
                out += "</";
                out += f.close;
                out += ">";
            }
            stack.pop_back();
            continue;
        }
        auto* child = static_cast<GumboNode*>(kids->data[f.next++]);
        const Frame parent = f;  // f may move when the stack grows
        switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA: {
                const char* t = child->v.text.text;
                const bool raw = parent.node->type == GUMBO_NODE_ELEMENT && IsRawText(parent.node->v.element.tag);
                if (raw) out += t;
                else EscapeInto(out, t, std::strlen(t), false);
                break;
            }
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboElement& e = child->v.element;
                const char* name = gumbo_normalized_tagname(e.tag);
                int tables = parent.tables + (e.tag == GUMBO_TAG_TABLE ? 1 : 0);
                bool flat = parent.flat || (e.tag == GUMBO_TAG_TABLE && tables > kMaxTableDepth);
                const int depth = parent.depth + 1;
                bool unwrap = (!name || !*name) || (depth > kMaxElementDepth && !IsVoid(e.tag) && e.tag != GUMBO_TAG_BODY &&
                                                    e.tag != GUMBO_TAG_HTML && e.tag != GUMBO_TAG_HEAD);
                const char* written = name;
                if (flat && !unwrap) {
                    if (e.tag == GUMBO_TAG_TABLE || e.tag == GUMBO_TAG_TR || e.tag == GUMBO_TAG_CAPTION) written = "div";
                    else if (e.tag == GUMBO_TAG_TD || e.tag == GUMBO_TAG_TH) written = "span";
                    else if (IsTablePart(e.tag)) unwrap = true;
                }
                if (!unwrap) {
                    out += "<";
                    out += written;
                    for (unsigned i = 0; i < e.attributes.length; ++i) {
                        auto* a = static_cast<GumboAttribute*>(e.attributes.data[i]);
                        out += " ";
                        out += a->name;
                        out += "=\"";
                        EscapeInto(out, a->value, std::strlen(a->value), true);
                        out += "\"";
                    }
                    out += ">";
                }
                if (IsVoid(e.tag)) break;
                stack.push_back({child, 0, unwrap ? parent.depth : depth, tables, flat, unwrap ? "" : written});
                break;
            }
            default: break;  // comments and the doctype carry nothing to show
        }
    }
    return out;
}

}  // namespace

std::string DecodePage(const std::string& bytes) {
    QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text;
    if (raw.startsWith("\xEF\xBB\xBF")) text = QString::fromUtf8(raw.mid(3));
    else if (raw.startsWith("\xFF\xFE")) text = DecodeWith(raw.mid(2), "UTF-16LE");
    else if (raw.startsWith("\xFE\xFF")) text = DecodeWith(raw.mid(2), "UTF-16BE");
    else {
        QByteArray cs = DeclaredCharset(raw.left(4096));
        if (cs.isEmpty()) cs = "windows-1251";
        text = DecodeWith(raw, cs);
    }
    text.replace(QChar(0), QChar(0xFFFD));
    return text.toStdString();
}

namespace {
struct TagAt {
    std::size_t begin = 0, end = 0;  // the tag text [begin, end)
    bool close = false;
    std::string name;
};

// The tag starting at s[i] == '<', if it is one.
bool ReadTag(const std::string& s, std::size_t i, TagAt& t) {
    std::size_t j = i + 1;
    t.close = j < s.size() && s[j] == '/';
    if (t.close) ++j;
    std::size_t k = j;
    while (k < s.size() && std::isalnum(static_cast<unsigned char>(s[k]))) ++k;
    if (k == j) return false;
    t.name.assign(s, j, k - j);
    for (char& c : t.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t e = s.find('>', k);
    t.begin = i;
    t.end = e == std::string::npos ? s.size() : e + 1;
    return true;
}

// The names' lengths are known when compiled: most names are told apart by length alone.
bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (name == n) return true;
    return false;
}

// Start tags that add no depth: void elements, the page's frame, and raw text.
bool AddsNoDepth(const std::string& n) {
    return IsOneOf(n, {"br", "img", "hr", "input", "meta", "link", "basefont", "area", "col", "param", "wbr", "frame", "embed",
                       "source", "track", "bgsound", "spacer", "keygen", "base", "html", "head", "body", "script", "style",
                       "title", "textarea", "xmp"});
}

bool IsFormatting(const std::string& n) {
    return IsOneOf(n, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
}

// Elements that stop the parser's rebuilding of unclosed formatting from reaching outside them.
bool IsMarker(const std::string& n) { return IsOneOf(n, {"td", "th", "caption", "applet", "object", "marquee", "template"}); }

// Where a search for an open element stops ("in scope").
bool IsScopeEdge(const std::string& n) { return n == "html" || n == "table" || IsMarker(n); }

// Start tags that end an open paragraph.
bool ClosesP(const std::string& n) {
    return IsOneOf(n, {"p", "div", "ul", "ol", "dl", "li", "dd", "dt", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing",
                       "blockquote", "center", "form", "address", "article", "aside", "details", "dialog", "dir", "fieldset",
                       "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "section", "summary",
                       "plaintext"});
}

// Block and structure elements: an end tag of another name does not close past them.
bool IsSpecial(const std::string& n) {
    return ClosesP(n) || IsScopeEdge(n) || AddsNoDepth(n) ||
           IsOneOf(n, {"button", "colgroup", "tbody", "thead", "tfoot", "tr", "frameset", "iframe", "noembed", "noframes",
                       "noscript", "select"});
}

// The depth of elements a parser builds from a page's tags, followed without building them: end
// tags close what they close in HTML (an unclosed <font> ends with its paragraph), tags that end
// themselves close their predecessor, and formatting left open past a block's end counts as the
// parser rebuilds it inside the next one (identical ones no more than three times, as it does).
class TNesting {
public:
    int Depth() const {
        int pending = 0;
        for (auto it = active_.rbegin(); it != active_.rend() && !it->marker; ++it)
            if (!it->onStack) ++pending;
        return static_cast<int>(stack_.size()) + pending;
    }

    void Open(const std::string& name, std::string_view attrs) {
        if (AddsNoDepth(name)) return;
        if (ClosesP(name)) PopToFound(Find([](const std::string& n) { return n == "p"; }, true));
        if (name == "li" || name == "dd" || name == "dt") {
            for (std::size_t i = stack_.size(); i-- > 0;) {
                const std::string& n = stack_[i].name;
                if (n == name || (name != "li" && (n == "dd" || n == "dt"))) {
                    PopTo(i);
                    break;
                }
                if (IsSpecial(n) && !IsOneOf(n, {"address", "div", "p"})) break;
            }
        } else if (name == "td" || name == "th") {
            PopToFound(Find([](const std::string& n) { return n == "td" || n == "th"; }, false));
            if (!TopOfTableIs({"tr"})) {
                if (!TopOfTableIs({"tbody", "thead", "tfoot"})) Push("tbody");
                Push("tr");
            }
        } else if (name == "tr") {
            PopToFound(Find([](const std::string& n) { return n == "tr"; }, false));
            if (!TopOfTableIs({"tbody", "thead", "tfoot"})) Push("tbody");
        } else if (name == "tbody" || name == "thead" || name == "tfoot") {
            const int table = Find([](const std::string& n) { return n == "table"; }, false, true);
            if (table >= 0) PopTo(static_cast<std::size_t>(table) + 1);
        } else if (name == "option" || name == "optgroup") {
            if (!stack_.empty() && stack_.back().name == "option") PopTo(stack_.size() - 1);
            if (name == "optgroup" && !stack_.empty() && stack_.back().name == "optgroup") PopTo(stack_.size() - 1);
        } else if (name == "a" && ActiveAfterMarker("a") != active_.end()) {
            Close("a");
        }
        Push(name);
        if (IsFormatting(name)) {
            std::string key = name;
            key += attrs;
            int same = 0;
            auto earliest = active_.end();
            for (auto it = active_.end(); it != active_.begin();) {
                --it;
                if (it->marker) break;
                if (it->key == key) {
                    ++same;
                    earliest = it;
                }
            }
            if (same >= 3) Forget(earliest);
            stack_.back().entry = active_.insert(active_.end(), Entry{std::move(key), name, false, true});
        } else if (IsMarker(name)) {
            stack_.back().entry = active_.insert(active_.end(), Entry{"", name, true, true});
        }
    }

    void Close(const std::string& name) {
        if (name == "body" || name == "html") {
            PopTo(0);
            active_.clear();
        } else if (name == "p") {
            PopToFound(Find([](const std::string& n) { return n == "p"; }, true));
        } else if (name == "li" || name == "dd" || name == "dt") {
            PopToFound(Find([&name](const std::string& n) { return n == name; }, name == "li"));
        } else if (IsOneOf(name, {"table", "tbody", "thead", "tfoot", "tr", "td", "th", "caption"})) {
            PopToFound(Find([&name](const std::string& n) { return n == name; }, false, true));
        } else if (IsFormatting(name)) {
            const int at = Find([&name](const std::string& n) { return n == name; }, false);
            if (at >= 0) {
                const auto entry = stack_[static_cast<std::size_t>(at)].entry;
                PopTo(static_cast<std::size_t>(at));
                if (entry != active_.end()) active_.erase(entry);
            } else if (auto it = ActiveAfterMarker(name); it != active_.end()) {
                Forget(it);  // open past the scope's edge or already closed: the parser drops it from those it rebuilds
            }
        } else {
            for (std::size_t i = stack_.size(); i-- > 0;) {
                if (stack_[i].name == name) {
                    PopTo(i);
                    break;
                }
                if (IsSpecial(stack_[i].name)) break;
            }
        }
    }

private:
    struct Entry {
        std::string key;  // name and attributes: what makes two formatting elements identical
        std::string name;
        bool marker;
        bool onStack;
    };
    struct Element {
        std::string name;
        std::list<Entry>::iterator entry;
    };
    std::vector<Element> stack_;
    std::list<Entry> active_;

    void Push(const std::string& name) { stack_.push_back({name, active_.end()}); }

    // The nearest open element matching, within scope (a paragraph's scope also ends at a button;
    // a list item's at a list); a table part's search ends only at its table.
    template <class Match>
    int Find(Match match, bool wider, bool tableOnly = false) const {
        for (std::size_t i = stack_.size(); i-- > 0;) {
            const std::string& n = stack_[i].name;
            if (match(n)) return static_cast<int>(i);
            if (tableOnly ? (n == "table" || n == "html") : (IsScopeEdge(n) || (wider && (n == "button" || n == "ul" || n == "ol"))))
                return -1;
        }
        return -1;
    }

    bool TopOfTableIs(std::initializer_list<std::string_view> names) const {
        for (std::size_t i = stack_.size(); i-- > 0;) {
            if (IsOneOf(stack_[i].name, names)) return true;
            if (stack_[i].name == "table" || IsOneOf(stack_[i].name, {"tbody", "thead", "tfoot", "tr"})) return false;
        }
        return false;
    }

    std::list<Entry>::iterator ActiveAfterMarker(const std::string& name) {
        for (auto it = active_.end(); it != active_.begin();) {
            --it;
            if (it->marker) break;
            if (it->name == name) return it;
        }
        return active_.end();
    }

    void Forget(std::list<Entry>::iterator entry) {
        for (auto& e : stack_)
            if (e.entry == entry) e.entry = active_.end();
        active_.erase(entry);
    }

    void PopToFound(int at) {
        if (at >= 0) PopTo(static_cast<std::size_t>(at));
    }

    // Closes every element from the top down to stack_[size] inclusive.
    void PopTo(std::size_t size) {
        while (stack_.size() > size) {
            const Element e = stack_.back();
            stack_.pop_back();
            if (e.entry == active_.end()) continue;
            if (e.entry->marker) {
                // Formatting opened inside a cell does not outlive it.
                active_.erase(e.entry, active_.end());
            } else {
                e.entry->onStack = false;
            }
        }
    }
};

// Tags that may be dropped past the bound: not the ones that end their predecessor (dropping
// them would run blocks together) nor tables (bounded on their own).
bool Droppable(const std::string& n) {
    return !AddsNoDepth(n) &&
           !IsOneOf(n, {"p", "li", "dt", "dd", "tr", "td", "th", "option", "tbody", "thead", "tfoot", "colgroup", "caption", "table"});
}

std::string_view AttributesOf(const std::string& s, const TagAt& t) {
    std::size_t from = t.begin + 1 + (t.close ? 1 : 0) + t.name.size();
    std::size_t to = t.end > from && s[t.end - 1] == '>' ? t.end - 1 : t.end;
    return to > from ? std::string_view(s).substr(from, to - from) : std::string_view();
}
}  // namespace

bool PageTooLarge(const std::string& utf8) {
    if (utf8.size() > kMaxPageBytes) return true;
    return static_cast<std::size_t>(std::count(utf8.begin(), utf8.end(), '<')) > kMaxPageTags;
}

namespace {
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The attributes of a start tag from just past its name, read as the parser reads them (values in
// quotes may hold '>'); returns where the tag ends (past its '>') and counts them.
std::size_t ScanAttributes(const std::string& s, std::size_t i, std::size_t& count,
                           const std::function<void(std::size_t from, std::size_t to)>& each = nullptr) {
    const std::size_t n = s.size();
    count = 0;
    while (i < n) {
        while (i < n && (IsBlank(static_cast<unsigned char>(s[i])) || s[i] == '/')) ++i;
        if (i >= n) break;
        if (s[i] == '>') return i + 1;
        const std::size_t from = i;
        ++i;  // a name may begin with '='
        while (i < n && !IsBlank(static_cast<unsigned char>(s[i])) && s[i] != '/' && s[i] != '>' && s[i] != '=') ++i;
        std::size_t j = i;
        while (j < n && IsBlank(static_cast<unsigned char>(s[j]))) ++j;
        if (j < n && s[j] == '=') {
            ++j;
            while (j < n && IsBlank(static_cast<unsigned char>(s[j]))) ++j;
            if (j < n && (s[j] == '"' || s[j] == '\'')) {
                const std::size_t q = s.find(s[j], j + 1);
                j = q == std::string::npos ? n : q + 1;
            } else {
                while (j < n && !IsBlank(static_cast<unsigned char>(s[j])) && s[j] != '>') ++j;
            }
            i = j;
        }
        ++count;
        if (each) each(from, i);
    }
    return n;
}

bool IsRawTextName(const std::string& n) { return IsOneOf(n, {"script", "style", "xmp", "textarea", "title", "noembed", "noframes", "iframe"}); }

// Past the end tag's start of a raw-text element (or the end of the page).
std::size_t SkipRawText(const std::string& s, std::size_t i, const std::string& name) {
    for (std::size_t p = s.find("</", i); p != std::string::npos; p = s.find("</", p + 2)) {
        if (p + 2 + name.size() > s.size()) break;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(s[p + 2 + k])) == name[k];
        if (same) return p;
    }
    return s.size();
}

// Calls tag(begin of '<', end of name, name) for each start tag; text(i) for each character of
// text outside tags, comments and raw text. Returns nothing; drives CountPage and the rewrite.
template <class OnTag, class OnText>
void WalkPage(const std::string& s, OnTag tag, OnText text) {
    const std::size_t n = s.size();
    std::string name;
    for (std::size_t i = 0; i < n;) {
        if (s[i] == '<' && i + 1 < n) {
            const char d = s[i + 1];
            if (d == '!' || d == '?' || (d == '/' && i + 2 < n && std::isalpha(static_cast<unsigned char>(s[i + 2])))) {
                std::size_t e;
                if (s.compare(i, 4, "<!--") == 0) e = s.find("-->", i + 4), e = e == std::string::npos ? n : e + 3;
                else e = s.find('>', i), e = e == std::string::npos ? n : e + 1;
                text(std::string::npos);  // a word ends here
                i = e;
                continue;
            }
            if (std::isalpha(static_cast<unsigned char>(d))) {
                std::size_t j = i + 1;
                while (j < n && std::isalnum(static_cast<unsigned char>(s[j]))) ++j;
                name.assign(s, i + 1, j - i - 1);
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                text(std::string::npos);
                i = tag(i, j, name);
                if (IsRawTextName(name)) i = SkipRawText(s, i, name);
                continue;
            }
        }
        text(i);
        ++i;
    }
}
}  // namespace

TPageCost CountPage(const std::string& utf8) {
    TPageCost cost;
    cost.bytes = utf8.size();
    bool word = false;
    WalkPage(
        utf8,
        [&](std::size_t, std::size_t nameEnd, const std::string&) {
            std::size_t attrs = 0;
            const std::size_t end = ScanAttributes(utf8, nameEnd, attrs);
            ++cost.tags;
            cost.maxAttributes = std::max(cost.maxAttributes, attrs);
            return end;
        },
        [&](std::size_t i) {
            // As the engine splits text: each blank an element of its own, each ideograph a word.
            if (i == std::string::npos) {
                word = false;
                return;
            }
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (IsBlank(c)) {
                ++cost.texts;
                word = false;
            } else if (c >= 0xE4 && c <= 0xE9) {
                ++cost.texts;
                word = false;
            } else if (c < 0x80 || c >= 0xC0) {
                if (!word) ++cost.texts;
                word = true;
            }
        });
    return cost;
}

std::string DropExtraAttributes(const std::string& utf8, std::size_t& dropped) {
    dropped = 0;
    std::string out;
    out.reserve(utf8.size());
    std::size_t copied = 0;
    WalkPage(
        utf8,
        [&](std::size_t, std::size_t nameEnd, const std::string&) {
            std::size_t count = 0;
            const std::size_t end = ScanAttributes(utf8, nameEnd, count);
            if (count <= kMaxTagAttributes) return end;
            out.append(utf8, copied, nameEnd - copied);
            std::size_t kept = 0;
            ScanAttributes(utf8, nameEnd, count, [&](std::size_t from, std::size_t to) {
                if (kept++ >= kMaxTagAttributes) return;
                out += ' ';
                out.append(utf8, from, to - from);
            });
            dropped += count - kMaxTagAttributes;
            out += '>';
            copied = end;
            return end;
        },
        [](std::size_t) {});
    if (!dropped) return utf8;
    out.append(utf8, copied, std::string::npos);
    return out;
}

namespace {
// Past a comment or string starting at css[i] (i itself when there is none).
std::size_t SkipCssAtom(const std::string& css, std::size_t i) {
    if (css.compare(i, 2, "/*") == 0) {
        const std::size_t e = css.find("*/", i + 2);
        return e == std::string::npos ? css.size() : e + 2;
    }
    if (css[i] == '"' || css[i] == '\'') {
        for (std::size_t k = i + 1; k < css.size(); ++k) {
            if (css[k] == '\\') ++k;
            else if (css[k] == css[i] || css[k] == '\n') return k + 1;
        }
        return css.size();
    }
    return i;
}

// Past the '}' that closes the block opened at css[open] == '{'.
std::size_t BlockEnd(const std::string& css, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < css.size();) {
        const std::size_t k = SkipCssAtom(css, i);
        if (k != i) {
            i = k;
            continue;
        }
        if (css[i] == '{') ++depth;
        else if (css[i] == '}' && --depth == 0) return i + 1;
        ++i;
    }
    return css.size();
}

// The selectors of a rule's prelude and the most steps one of them takes.
void MeasureSelectors(std::string_view prelude, std::size_t& selectors, std::size_t& maxSteps) {
    selectors = 1;
    maxSteps = 0;
    std::size_t steps = 0;
    int depth = 0;
    bool inStep = false;
    for (std::size_t i = 0; i < prelude.size(); ++i) {
        const char c = prelude[i];
        if (c == '[' || c == '(') ++depth;
        else if ((c == ']' || c == ')') && depth > 0) --depth;
        if (depth == 0 && c == ',') {
            maxSteps = std::max(maxSteps, steps);
            steps = 0;
            inStep = false;
            ++selectors;
            continue;
        }
        const bool separator = depth == 0 && (IsBlank(static_cast<unsigned char>(c)) || c == '>' || c == '+' || c == '~');
        if (!separator && !inStep) ++steps;
        inStep = !separator;
    }
    maxSteps = std::max(maxSteps, steps);
}

void BoundRules(const std::string& css, std::size_t& i, std::size_t end, std::string& out, std::size_t& selectorsLeft,
                std::size_t& dropped) {
    std::size_t start = i;  // of the statement being read
    while (i < end) {
        const std::size_t k = SkipCssAtom(css, i);
        if (k != i) {
            i = k;
            continue;
        }
        const char c = css[i];
        if (c == ';' || c == '}') {
            // A statement without a block (an at-rule), or a stray brace.
            out.append(css, start, i + 1 - start);
            start = ++i;
            continue;
        }
        if (c != '{') {
            ++i;
            continue;
        }
        std::size_t from = start;
        while (from < i && IsBlank(static_cast<unsigned char>(css[from]))) ++from;
        const std::size_t close = BlockEnd(css, i);
        if (from < i && css[from] == '@') {
            const std::string_view name = std::string_view(css).substr(from, std::min<std::size_t>(i - from, 9));
            if (name.substr(0, 6) == "@media" || name.substr(0, 9) == "@supports") {
                // Rules inside: each is bounded as those outside.
                out.append(css, start, i + 1 - start);
                std::size_t inner = i + 1;
                const std::size_t innerEnd = close > inner && css[close - 1] == '}' ? close - 1 : close;
                BoundRules(css, inner, innerEnd, out, selectorsLeft, dropped);
                out.append(css, innerEnd, close - innerEnd);
            } else {
                out.append(css, start, close - start);
            }
        } else {
            std::size_t selectors = 0, steps = 0;
            MeasureSelectors(std::string_view(css).substr(from, i - from), selectors, steps);
            if (steps > kMaxSelectorSteps || selectors > selectorsLeft) {
                ++dropped;
            } else {
                selectorsLeft -= selectors;
                out.append(css, start, close - start);
            }
        }
        i = start = close;
    }
    if (start < end) out.append(css, start, end - start);
    i = end;
}
}  // namespace

std::string BoundSheet(const std::string& css, std::size_t& selectorsLeft, std::size_t& dropped) {
    dropped = 0;
    std::string out;
    out.reserve(css.size());
    std::size_t i = 0;
    BoundRules(css, i, css.size(), out, selectorsLeft, dropped);
    return out;
}

namespace {
// Why a page is past an allowance, or nothing when it fits.
std::string PastAllowance(const TPageCost& cost, const TPageAllowance& allowance) {
    if (cost.bytes > allowance.bytes) return std::to_string(cost.bytes) + " bytes";
    if (cost.Memory() > allowance.memory)
        return std::to_string(cost.tags) + " elements and " + std::to_string(cost.texts) + " words and blanks, about " +
               std::to_string(cost.Memory() >> 20) + " MiB";
    return {};
}
}  // namespace

std::string PreparePage(const std::string& utf8, const TPageAllowance& allowance, std::optional<TTagNames>& tags, TPageCost& cost,
                        const std::string& name) {
    const char* past = allowance.bytes < kMaxPageBytes || allowance.memory < kMaxPageMemory ? " past what its frame set has left" : "";
    cost = CountPage(utf8);
    if (cost.bytes > allowance.bytes) throw ETooLarge(PastAllowance(cost, allowance) + past);
    std::string page;
    if (cost.maxAttributes > kMaxTagAttributes) {
        std::size_t dropped = 0;
        const std::string fewer = DropExtraAttributes(utf8, dropped);
        qCDebug(lcHtml) << "attributes left out of" << name.c_str() << "past" << kMaxTagAttributes << "on a tag:" << dropped;
        page = BoundPage(fewer, tags);
    } else {
        page = BoundPage(utf8, tags);
    }
    // Hostile nesting drops tags: what is left is what the engine builds.
    if (cost.Memory() > allowance.memory && page.size() != utf8.size()) {
        const std::size_t bytes = cost.bytes;
        cost = CountPage(page);
        cost.bytes = bytes;
    }
    if (const std::string why = PastAllowance(cost, allowance); !why.empty()) throw ETooLarge(why + past);
    return page;
}

std::string TooLargePage() {
    return "<html><head><meta charset=\"utf-8\"></head><body><p>"
           "\xD0\xA1\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0 "
           "\xD1\x81\xD0\xBB\xD0\xB8\xD1\x88\xD0\xBA\xD0\xBE\xD0\xBC "
           "\xD0\xB2\xD0\xB5\xD0\xBB\xD0\xB8\xD0\xBA\xD0\xB0 "
           "\xD0\xB4\xD0\xBB\xD1\x8F \xD0\xBF\xD0\xBE\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xB0.</p></body></html>";
}

std::string BoundPage(const std::string& utf8) {
    std::optional<TTagNames> tags;
    return BoundPage(utf8, tags);
}

std::string BoundPage(const std::string& utf8, std::optional<TTagNames>& tags) {
    // A linear scan first: ordinary pages never pay for more. It follows the depth the parser
    // builds, so old pages that leave tags open inside closed blocks are not taken for hostile.
    const int tagLimit = kMaxElementDepth - 16;
    int maxDepth = 0, tables = 0, maxTables = 0;
    TagAt t;
    // Elements the parser makes without a tag of theirs in the text: the document's frame, the
    // parts a table implies, and what <image> and <isindex> become.
    TTagNames names = {"html", "head", "body", "tbody", "tr", "colgroup", "img", "form", "hr", "label", "input"};
    {
        TNesting nesting;
        for (std::size_t i = utf8.find('<'); i != std::string::npos && i + 1 < utf8.size(); i = utf8.find('<', i + 1)) {
            if (!ReadTag(utf8, i, t)) continue;
            if (names.find(t.name) == names.end()) names.insert(t.name);
            if (t.name == "table") {
                tables = std::max(0, tables + (t.close ? -1 : 1));
                maxTables = std::max(maxTables, tables);
            }
            if (t.close) nesting.Close(t.name);
            else nesting.Open(t.name, AttributesOf(utf8, t));
            maxDepth = std::max(maxDepth, nesting.Depth());
            if (maxDepth > tagLimit) break;
        }
    }
    tags.reset();
    if (maxTables <= kMaxTableDepth && maxDepth <= tagLimit) {
        tags = std::move(names);
        return utf8;
    }
    std::string page;
    if (maxDepth > tagLimit) {
        // Thousands of unclosed tags: the ones past the bound are dropped before any parser sees
        // them (the parser's own work on them grows with the square of their number). The end
        // tags of dropped ones go with them, so they cannot close an outer element early.
        page.reserve(utf8.size());
        TNesting nesting;
        std::map<std::string, int> dropped;
        std::size_t copied = 0;
        // Tables nested past kMaxRawTableDepth go with all their parts: the parsers build (and
        // free, recursively) four elements a table deep, and any parser's stack ends somewhere.
        int openTables = 0, droppedTables = 0;
        for (std::size_t i = utf8.find('<'); i != std::string::npos && i + 1 < utf8.size(); i = utf8.find('<', i + 1)) {
            if (!ReadTag(utf8, i, t)) continue;
            bool drop = false;
            if (t.name == "table") {
                if (t.close) {
                    if (droppedTables > 0) {
                        --droppedTables;
                        drop = true;
                    } else if (openTables > 0) {
                        --openTables;
                    }
                } else if (droppedTables > 0 || openTables >= kMaxRawTableDepth) {
                    ++droppedTables;
                    drop = true;
                } else {
                    ++openTables;
                }
                if (drop) {
                    page.append(utf8, copied, t.begin - copied);
                    copied = t.end;
                    i = t.end - 1;
                    continue;
                }
            } else if (droppedTables > 0 && IsOneOf(t.name, {"tr", "td", "th", "tbody", "thead", "tfoot", "caption", "colgroup", "col"})) {
                page.append(utf8, copied, t.begin - copied);
                copied = t.end;
                i = t.end - 1;
                continue;
            }
            if (t.close) {
                if (auto d = dropped.find(t.name); d != dropped.end() && d->second > 0) {
                    --d->second;
                    drop = true;
                } else {
                    nesting.Close(t.name);
                }
            } else if (Droppable(t.name) && nesting.Depth() >= tagLimit) {
                ++dropped[t.name];
                drop = true;
            } else {
                nesting.Open(t.name, AttributesOf(utf8, t));
            }
            if (!drop) continue;
            page.append(utf8, copied, t.begin - copied);
            copied = t.end;
            i = t.end - 1;
        }
        page.append(utf8, copied, std::string::npos);
    } else {
        page = utf8;
    }
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.c_str(), page.size());
    std::string bounded = Rewrite(out->document);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return bounded;
}

namespace {
// The element a selector applies to, by its tag name (empty: any element).
std::string_view SubjectTag(std::string_view sel) {
    while (!sel.empty() && static_cast<unsigned char>(sel.back()) <= ' ') sel.remove_suffix(1);
    std::size_t start = 0;
    int depth = 0;  // inside [] or ()
    for (std::size_t k = 0; k < sel.size(); ++k) {
        const char c = sel[k];
        if (c == '[' || c == '(') ++depth;
        else if ((c == ']' || c == ')') && depth > 0) --depth;
        else if (depth == 0 && (static_cast<unsigned char>(c) <= ' ' || c == '>' || c == '+' || c == '~')) start = k + 1;
    }
    std::size_t end = start;
    while (end < sel.size() && (std::isalnum(static_cast<unsigned char>(sel[end])) || sel[end] == '-' || sel[end] == '_')) ++end;
    return sel.substr(start, end - start);
}
}  // namespace

std::string SheetForTags(const std::string& css, const TTagNames& tags) {
    std::string text;
    text.reserve(css.size());
    for (std::size_t i = 0; i < css.size();) {
        if (css.compare(i, 2, "/*") == 0) {
            const std::size_t e = css.find("*/", i + 2);
            if (e == std::string::npos) return css;
            i = e + 2;
        } else {
            text.push_back(css[i++]);
        }
    }
    std::string out;
    out.reserve(text.size());
    std::string lower;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t open = text.find('{', i);
        if (open == std::string::npos) {
            if (text.find_first_not_of(" \t\r\n", i) != std::string::npos) return css;
            break;
        }
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos || text.find('{', open + 1) < close) return css;
        const std::string_view prelude(text.data() + i, open - i);
        if (prelude.find('@') != std::string_view::npos) return css;
        std::string kept;
        int depth = 0;
        std::size_t from = 0;
        for (std::size_t k = 0; k <= prelude.size(); ++k) {
            const char c = k < prelude.size() ? prelude[k] : ',';
            if (c == '[' || c == '(') ++depth;
            else if ((c == ']' || c == ')') && depth > 0) --depth;
            if (c != ',' || depth > 0) continue;
            const std::string_view sel = prelude.substr(from, k - from);
            from = k + 1;
            const std::string_view tag = SubjectTag(sel);
            lower.assign(tag);
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (!lower.empty() && tags.find(lower) == tags.end()) continue;
            if (sel.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
            if (!kept.empty()) kept += ',';
            kept += sel;
        }
        if (!kept.empty()) {
            out += kept;
            out.append(text, open, close - open + 1);
            out += '\n';
        }
        i = close + 1;
    }
    return out;
}

TPageKind PageKindOf(const std::string& path) {
    const std::string ext = ExtensionOf(StripFragment(path));
    if (ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".png") return TPageKind::Picture;
    if (ext == ".txt" || ext == ".inf" || ext == ".diz") return TPageKind::Text;
    return TPageKind::Html;
}

// The picture alone, at the page's top left corner; a block of its own, so that the page is as
// large as the picture (an inline picture would stand on a text line with room below it).
std::string PictureAsPage(const std::string& fileName) {
    std::string name = fileName.substr(fileName.find_last_of("\\/") + 1);
    std::string escaped;
    for (char c : name) {
        if (c == '%') escaped += "%25";
        else if (c == '#') escaped += "%23";
        else escaped.push_back(c);
    }
    const QString u = QString::fromStdString(Cp1251ToUtf8(escaped));
    return "<html><head><title>" + Escape(QString::fromStdString(Cp1251ToUtf8(name))) + "</title></head><body style=\"margin:0\"><img style=\"display:block\" src=\"" +
           Escape(u) + "\"></body></html>";
}

QString DecodeTextFile(const std::string& bytes) {
    QString text;
    QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (raw.startsWith("\xEF\xBB\xBF")) text = QString::fromUtf8(raw.mid(3));
    else text = DecodeWith(raw, "windows-1251");
    text.replace(QChar(0), QChar(0xFFFD));
    return text;
}

std::string TextAsPage(const std::string& bytes) { return "<html><body><pre>" + Escape(DecodeTextFile(bytes)) + "</pre></body></html>"; }

}  // namespace eb::html
