// Page text before layout: charset decoding, pictures and text files as pages, and the bound on
// hostile nesting.
#include <gumbo.h>

#include <QRegularExpression>
#include <QStringDecoder>

#include <cstring>
#include <vector>

#include "html/htmlengine.h"
#include "html/htmlpath.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb::html {

TContentSource StoreContentSource() {
    TContentSource s;
    s.exists = [](const std::string& path) { return ContentExists(path); };
    s.read = [](const std::string& path) { return TComprStream(path).Bytes(); };
    return s;
}

namespace {

QString DecodeWith(const QByteArray& bytes, const QByteArray& name) {
    QStringDecoder dec(name.constData());
    if (!dec.isValid()) dec = QStringDecoder("windows-1251");
    if (!dec.isValid()) return QString::fromLatin1(bytes);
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

std::string Escape(const QString& s) {
    std::string out;
    for (QChar c : s) {
        switch (c.unicode()) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += QString(c).toStdString();
        }
    }
    return out;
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

// Elements that never nest (they close themselves or have no content).
bool Nests(const std::string& name) {
    static const char* flat[] = {"p", "li", "dt", "dd", "tr", "td", "th", "option", "tbody", "thead", "tfoot", "colgroup", "html",
                                 "head", "body", "br", "img", "hr", "input", "meta", "link", "basefont", "area", "col", "param",
                                 "wbr", "frame", "script", "style", "title"};
    for (const char* f : flat)
        if (name == f) return false;
    return true;
}
}  // namespace

std::string BoundPage(const std::string& utf8) {
    // A linear scan first: ordinary pages never pay for more. The depth it counts is an upper
    // bound of the nesting a parser builds from the tags.
    const int tagLimit = kMaxElementDepth / 2;
    int depth = 0, maxDepth = 0, tables = 0, maxTables = 0;
    TagAt t;
    for (std::size_t i = utf8.find('<'); i != std::string::npos && i + 1 < utf8.size(); i = utf8.find('<', i + 1)) {
        if (!ReadTag(utf8, i, t)) continue;
        if (t.name == "table") {
            tables = std::max(0, tables + (t.close ? -1 : 1));
            maxTables = std::max(maxTables, tables);
        }
        if (Nests(t.name)) {
            depth = std::max(0, depth + (t.close ? -1 : 1));
            maxDepth = std::max(maxDepth, depth);
        }
    }
    if (maxTables <= kMaxTableDepth && maxDepth <= tagLimit) return utf8;
    std::string page;
    if (maxDepth > tagLimit) {
        // Thousands of unclosed tags: the ones past the bound are dropped before any parser sees
        // them (the parser's own work on them grows with the square of their number).
        page.reserve(utf8.size());
        depth = 0;
        std::size_t copied = 0;
        for (std::size_t i = utf8.find('<'); i != std::string::npos && i + 1 < utf8.size(); i = utf8.find('<', i + 1)) {
            if (!ReadTag(utf8, i, t) || !Nests(t.name) || t.name == "table") continue;
            if (t.close) {
                depth = std::max(0, depth - 1);
                continue;
            }
            if (depth < tagLimit) {
                ++depth;
                continue;
            }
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

TPageKind PageKindOf(const std::string& path) {
    const std::string ext = ExtensionOf(StripFragment(path));
    if (ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".png") return TPageKind::Picture;
    if (ext == ".txt" || ext == ".inf" || ext == ".diz") return TPageKind::Text;
    return TPageKind::Html;
}

std::string PictureAsPage(const std::string& fileName) {
    std::string name = fileName.substr(fileName.find_last_of("\\/") + 1);
    std::string escaped;
    for (char c : name) {
        if (c == '%') escaped += "%25";
        else if (c == '#') escaped += "%23";
        else escaped.push_back(c);
    }
    const QString u = QString::fromStdString(Cp1251ToUtf8(escaped));
    return "<html><head><title>" + Escape(QString::fromStdString(Cp1251ToUtf8(name))) + "</title></head><body style=\"margin:0\"><img src=\"" +
           Escape(u) + "\"></body></html>";
}

std::string TextAsPage(const std::string& bytes) {
    QString text;
    QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (raw.startsWith("\xEF\xBB\xBF")) text = QString::fromUtf8(raw.mid(3));
    else text = DecodeWith(raw, "windows-1251");
    text.replace(QChar(0), QChar(0xFFFD));
    return "<html><body><pre>" + Escape(text) + "</pre></body></html>";
}

}  // namespace eb::html
