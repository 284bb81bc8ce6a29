/*
 * Turns a page into plain text, with its title on request. The source is checked for size and
 * prepared, gumbo parses it into a tree, and one walk over that tree appends text to a single
 * string. Block elements become line breaks, table cells are parted by blanks, and runs of white
 * space shrink to one blank; the flag for a pending blank is shared by all these steps. Files are
 * first sorted by kind, and only HTML ones go through the parser.
 */
#include "html/htmltext.h"

#include <gumbo.h>


#include <vector>

namespace eb::html {

namespace {
// Asked both on entering and on leaving an element, so BR, which has no children, breaks the line
// through the same path as P.
bool IsBlock(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_BR: case GUMBO_TAG_TR: case GUMBO_TAG_LI: case GUMBO_TAG_TABLE:
        case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6:
        case GUMBO_TAG_UL: case GUMBO_TAG_OL: case GUMBO_TAG_DL: case GUMBO_TAG_DT: case GUMBO_TAG_DD: case GUMBO_TAG_PRE:
        case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_HR: case GUMBO_TAG_CENTER: case GUMBO_TAG_ADDRESS: case GUMBO_TAG_FORM:
        case GUMBO_TAG_CAPTION: case GUMBO_TAG_BODY:
            return true;
        default: return false;
    }
}
// The walk skips the whole subtree of these tags, not just their own text.
bool IsHidden(GumboTag t) {
    return t == GUMBO_TAG_SCRIPT || t == GUMBO_TAG_STYLE || t == GUMBO_TAG_HEAD || t == GUMBO_TAG_TITLE || t == GUMBO_TAG_NOSCRIPT ||
           t == GUMBO_TAG_OPTION || t == GUMBO_TAG_SELECT || t == GUMBO_TAG_TEXTAREA || t == GUMBO_TAG_NOFRAMES;
}
}  // namespace

QString ExtractText(const std::string& source, QString* title) {
    // Hostile nesting costs the parser dearly; a page past the bounds is not parsed at all.
    // A page told too large to show has no text to find either.
    if (PageTooLarge(source)) return {};
    std::string page;
    try {
        std::optional<TTagNames> tags;
        TPageCost cost;
        page = PreparePage(source, {}, tags, cost, "a page's text");
    } catch (const ETooLarge&) {
        // Nothing has been parsed yet, so there is no tree to free on this way out.
        return {};
    }
    // The tree keeps pointers into page, so page has to stay alive and unchanged until the output
    // is destroyed.
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.c_str(), page.size());
    std::string text;
    text.reserve(page.size() / 2);
    bool space = true;  // a blank is pending or the text is at a line start
    // Calling it twice in a row adds one break only: for "<p>a </p><p>b</p>" the closing tag drops
    // the blank and adds a newline, the next opening tag finds that newline, and the text is
    // "a\nb".
    auto breakLine = [&] {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (!text.empty() && text.back() != '\n') text.push_back('\n');
        space = true;
    };
    struct Frame {
        GumboNode* node;
        unsigned next;
        bool pre;
    };
    // An explicit stack instead of recursion, so deep nesting does not use up the call stack.
    std::vector<Frame> stack{{out->document, 0, false}};
    if (title) {
        // The title lives in the head, which carries no text of the page.
        title->clear();
        std::vector<GumboNode*> todo{out->document};
        while (!todo.empty()) {
            GumboNode* n = todo.back();
            todo.pop_back();
            if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_TITLE) {
                for (unsigned i = 0; i < n->v.element.children.length; ++i) {
                    auto* c = static_cast<GumboNode*>(n->v.element.children.data[i]);
                    if (c->type == GUMBO_NODE_TEXT) *title += QString::fromUtf8(c->v.text.text);
                }
                *title = title->simplified();
                break;
            }
            const GumboVector* kids = n->type == GUMBO_NODE_DOCUMENT ? &n->v.document.children
                                     : n->type == GUMBO_NODE_ELEMENT ? &n->v.element.children : nullptr;
            // Children go on in reverse so that they come off in document order, and the first
            // title found wins.
            if (kids)
                for (unsigned i = kids->length; i-- > 0;) todo.push_back(static_cast<GumboNode*>(kids->data[i]));
        }
    }
    while (!stack.empty()) {
        Frame& f = stack.back();
        const GumboVector* kids = f.node->type == GUMBO_NODE_DOCUMENT ? &f.node->v.document.children : &f.node->v.element.children;
        if (f.next >= kids->length) {
            if (f.node->type == GUMBO_NODE_ELEMENT && IsBlock(f.node->v.element.tag)) breakLine();
            stack.pop_back();
            continue;
        }
        // The position moves on before any push_back below, which may move the frames and leave f
        // dangling.
        auto* n = static_cast<GumboNode*>(kids->data[f.next++]);
        const bool pre = f.pre;
        if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            const GumboTag t = n->v.element.tag;
            if (IsHidden(t)) continue;
            if (IsBlock(t)) breakLine();
            // Cells "a" and "b" of a row read "a b"; the first gets no blank, as the row's break
            // has already set space.
            if (t == GUMBO_TAG_TD || t == GUMBO_TAG_TH) {
                if (!space) text.push_back(' ');
                space = true;
            }
            if (t == GUMBO_TAG_IMG) continue;
            stack.push_back({n, 0, pre || t == GUMBO_TAG_PRE || t == GUMBO_TAG_XMP || t == GUMBO_TAG_LISTING});
        } else if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
            for (const char* p = n->v.text.text; *p; ++p) {
                const char c = *p;
                // Only newlines are kept in preformatted text; its other blanks still collapse.
                if (pre && c == '\n') {
                    text.push_back('\n');
                    space = true;
                } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                    if (!space) text.push_back(' ');
                    space = true;
                } else if (static_cast<unsigned char>(c) == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0) {
                    ++p;  // a no-break space reads as a blank
                    if (!space) text.push_back(' ');
                    space = true;
                } else {
                    text.push_back(c);
                    space = false;
                }
            }
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    return QString::fromUtf8(text);
}

// Pictures have no text, and plain text files come back decoded with their line breaks and blanks
// not collapsed; both clear the title.
QString ExtractFileText(const std::string& path, const TContentSource& source, QString* title) {
    const std::string bytes = source.read(path);
    switch (PageKindOf(path)) {
        case TPageKind::Picture:
            if (title) title->clear();
            return {};
        case TPageKind::Text: {
            if (title) title->clear();
            return DecodeTextFile(bytes);
        }
        case TPageKind::Html: break;
    }
    return ExtractText(DecodePage(bytes), title);
}

}  // namespace eb::html
