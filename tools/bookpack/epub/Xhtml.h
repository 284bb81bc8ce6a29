#pragma once
// Pages of around 2000 as well-formed XHTML for e-readers: parsed with gumbo the way the pane
// reads them, written back as XML, with the presentational markup of the time (<font>, <center>,
// align, bgcolor, border, cellpadding ...) turned into CSS, since e-readers drop it, and every
// reference handed to the caller to be rewritten.
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace eb::epub {

// What a reference of a page names.
enum class TRefKind {
    Link,        // a/area href: another page, a place, a file, a web address
    Picture,     // img src, background attributes, url() of style (pictures, and fonts of @font-face)
    StyleSheet,  // link rel=stylesheet href, @import
    Frame,       // iframe src (frames of a frame set come through RPageScan::frames)
    Embed,       // embed/object/bgsound: sounds and clips
};

struct RPageRef {
    TRefKind kind;
    std::string value;  // UTF-8, as written (blanks trimmed)
};

// What a page holds, without writing it.
struct RPageScan {
    std::vector<RPageRef> refs;       // document order
    bool frameSet = false;            // the page is a frame set
    std::vector<std::string> frames;  // frame src values of a frame set, in order, nested sets flattened
    std::set<std::string> ids;        // element ids and a names, as written into the XHTML (see XmlId)
    std::string lang;                 // lang of <html> or a Content-Language meta; empty when none
    std::string title;                // <title> text, blanks collapsed
};
RPageScan ScanPage(const std::string& utf8);

// How a reference is written.
struct RRefOut {
    enum class TWay {
        Keep,  // the reference, rewritten to value
        Text,  // links: the link's content as plain text; pictures and sheets: left out
        Note,  // links and embeds: the content as text followed by the note
    };
    TWay way = TWay::Keep;
    std::string value;  // Keep: the new reference; Note: the note text (UTF-8)
};
using TRefMapper = std::function<RRefOut(TRefKind kind, const std::string& value)>;

struct RXhtmlOptions {
    std::string lang = "ru";
    std::string title;                     // when the page has none
    std::vector<std::string> styleSheets;  // linked before the page's own sheets (EPUB-relative hrefs)
};

// The page (UTF-8 HTML) as an XHTML content document (UTF-8). Not for frame sets.
std::string ToXhtml(const std::string& utf8, const TRefMapper& map, const RXhtmlOptions& options);

// A name as an XML id: letters, digits, "-", "_", "." kept, anything else "_", and "a" before a
// leading character that cannot start one. Links' fragments go through the same function.
std::string XmlId(const std::string& utf8);

// Text escaped for XML content and attribute values; characters XML forbids are dropped.
std::string XmlEscape(const std::string& utf8);

// Every url(...) and @import of a style sheet handed to the mapper (import true for @import); a
// url() the mapper gives back empty becomes none, an @import given back empty is left out.
std::string RewriteCssUrls(const std::string& css,
                           const std::function<std::string(const std::string& url, bool import)>& map);

// Style as e-readers parse it, whose parsers refuse what browsers forgive: a declaration list
// (a style attribute) keeps only its well-formed "name: value" declarations; a style sheet keeps
// its rules with a selector and a closed block, its @import, @media, @supports, @font-face and
// @page rules, and drops comments, stray braces, unclosed strings and IE's expression() values.
std::string CleanDeclarations(const std::string& css);
std::string CleanStyleSheet(const std::string& css);

}  // namespace eb::epub
