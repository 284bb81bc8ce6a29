// HTML 4 default presentation: the engine ships none, so every document starts from this sheet.
#include "html/htmlengine.h"

#include <cstring>
#include <string>
#include <vector>

namespace eb::html {

// The text is a raw string literal with static storage, so callers may keep the pointer and must
// not free it. Order matters between rules of equal specificity: the shared "margin: 1em 0" stands
// before the blockquote rule, because after it the shorthand would set the 40px side margins back
// to 0. Margins in em count from the element's own font size: an h1 in 16px text is 32px high and
// gets .67 * 32, about 21px, above and below.
const char* MasterStyleSheet() {
    return R"CSS(
html { display: block; }
head, script, style, title, meta, link, base, noscript, noembed, noframes, param, option, optgroup, frameset, frame, area, map { display: none; }
body { display: block; margin: 8px; }
address, blockquote, center, div, dd, dl, dt, fieldset, form, h1, h2, h3, h4, h5, h6, hr, menu, dir, ol, p, pre, ul, listing, xmp, plaintext, nav, section, article, header, footer, main, figure, figcaption { display: block; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; text-indent: 0; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
colgroup { display: table-column-group; }
col { display: table-column; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; }
th { font-weight: bold; text-align: center; }
td[nowrap], th[nowrap] { white-space: nowrap; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { font-size: 1em; margin: 1.33em 0; font-weight: bold; }
h5 { font-size: .83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: .67em; margin: 2.33em 0; font-weight: bold; }
p, blockquote, ul, fieldset, form, ol, dl, dir, menu { margin: 1em 0; }
form { margin-bottom: 1em; }
blockquote { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
ol, ul, dir, menu { padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ol ol ul, ol ul ul, ul ol ul, ul ul ul { list-style-type: square; }
ol ol, ol ul, ul ol, ul ul, dl dl, dl ul, dl ol, ul dl, ol dl { margin-top: 0; margin-bottom: 0; }
b, strong { font-weight: bold; }
i, cite, em, var, address, dfn { font-style: italic; }
pre, tt, code, kbd, samp, listing, xmp, plaintext { font-family: monospace; }
pre, listing, xmp, plaintext { white-space: pre; margin: 1em 0; }
big { font-size: 120%; }
small, sub, sup { font-size: 83.3%; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
center { text-align: center; }
center > table, div[align=center] > table, p[align=center] > table, td[align=center] > table, th > table { margin-left: auto; margin-right: auto; }
div[align=right] > table, td[align=right] > table { margin-left: auto; margin-right: 0; }
nobr { white-space: nowrap; }
/* A thin grey inset rule; its lit lower edge is its own background, since the engine does not
   collapse a margin across a bottom border. */
hr { border-style: solid; border-width: 1px 1px 0 1px; border-color: #9a9a9a #eeeeee #eeeeee #9a9a9a; background-color: #eeeeee; color: gray; margin: 0.5em auto; height: 1px; }
br { display: block; }
img { display: inline-block; }
/* The engine passes vertical-align down like an inherited property: pictures and controls in a
   cell would take the cell's "middle" and sit off the text's baseline. */
img, input, select, textarea, button, object, embed, iframe { vertical-align: baseline; }
select, input, textarea, button { display: inline-block; }
input[type=hidden] { display: none; }
br[clear=left] { clear: left; }
br[clear=right] { clear: right; }
br[clear=all], br[clear=both] { clear: both; }
a { cursor: pointer; }
:link { text-decoration: underline; }
)CSS";
}

// Cells inherit these values from their table, so text in a table inside a bold, centred block
// comes out normal and left-aligned. A th stays bold and centred, since the master sheet sets that
// on the cell itself.
const char* QuirksStyleSheet() {
    // A table starts its text afresh instead of inheriting it.
    return "table { font-size: medium; font-weight: normal; font-style: normal; font-variant: normal; line-height: normal;"
           " white-space: normal; text-align: left; }\n";
}

// Returns true for quirks mode, which is also the answer for an empty page, a missing doctype and
// a comment, declaration or doctype that is never closed.
bool QuirksMode(const std::string& page) {
    // The doctype comes first, after a byte-order mark, an XML declaration, comments and white space.
    std::size_t i = page.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // Folds A to Z only, independent of the locale; bytes of multi-byte characters pass unchanged.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Only the page's side is lowered, so the word must be given in lower case. A page that ends
    // inside the word gives false, without a read past its end.
    auto at = [&](std::size_t pos, const char* word) {
        for (std::size_t k = 0; word[k]; ++k)
            if (pos + k >= page.size() || lower(page[pos + k]) != word[k]) return false;
        return true;
    };
    // Each pass skips one white-space character, one whole comment or one declaration. The limits
    // of 64 passes and 8192 bytes bound the work on a page with a long preamble.
    for (int guard = 0; guard < 64 && i < page.size() && i < 8192; ++guard) {
        if (static_cast<unsigned char>(page[i]) <= ' ') {
            ++i;
        } else if (at(i, "<!--")) {
            const std::size_t e = page.find("-->", i + 4);
            if (e == std::string::npos) return true;
            i = e + 3;
        } else if (at(i, "<?")) {
            const std::size_t e = page.find('>', i);
            if (e == std::string::npos) return true;
            i = e + 1;
        } else {
            break;
        }
    }
    if (!at(i, "<!doctype")) return true;
    const std::size_t end = page.find('>', i);
    if (end == std::string::npos) return true;
    std::string d;
    // Starts after the 9 characters of "<!doctype" and stops before ">". Everything taken is
    // lowered, so the tests below need lower-case literals only.
    for (std::size_t k = i + 9; k < end; ++k) d.push_back(lower(page[k]));
    // The quoted identifiers: the public one, then the system one.
    std::vector<std::string> ids;
    // Collects at most two identifiers. From html public "a" "b" it gets a, then b.
    for (std::size_t k = 0; k < d.size() && ids.size() < 2; ++k) {
        if (d[k] != '"' && d[k] != '\'') continue;
        // An identifier ends at the same kind of quote that opened it, so the other kind may occur
        // inside. An unclosed one is dropped, and those already found are kept.
        const std::size_t close = d.find(d[k], k + 1);
        if (close == std::string::npos) break;
        ids.push_back(d.substr(k + 1, close - k - 1));
        // Moves to the closing quote; the loop's ++k then steps past it, so it isn't taken for the
        // opening of another identifier.
        k = close;
    }
    const bool isPublic = d.find("public") != std::string::npos;
    const std::string pub = isPublic && !ids.empty() ? ids[0] : "";
    // With the public keyword the first identifier is the public one and a system one can only be
    // second; without the keyword a lone identifier is the system one.
    const bool hasSystem = isPublic ? ids.size() > 1 : !ids.empty();
    std::size_t n = 0;
    while (n < d.size() && d[n] == ' ') ++n;
    if (d.compare(n, 4, "html") != 0) return true;
    if (pub.empty()) return false;  // <!DOCTYPE html>
    auto starts = [&](const char* p) { return pub.compare(0, std::strlen(p), p) == 0; };
    // For these two the system identifier decides: with it the page is in standards mode, without
    // it in quirks mode.
    if (starts("-//w3c//dtd html 4.01 transitional//") || starts("-//w3c//dtd html 4.01 frameset//")) return !hasSystem;
    // These are prefixes, and their endings matter. "html 4.0//" doesn't match "html 4.0
    // transitional//", which therefore falls through to quirks, while "xhtml 1.0 " with its space
    // takes strict, transitional and frameset alike.
    for (const char* standard : {"-//w3c//dtd html 4.01//", "-//w3c//dtd html 4.0//", "-//w3c//dtd xhtml 1.0 ", "-//w3c//dtd xhtml 1.1",
                                 "-//w3c//dtd xhtml basic", "-//w3c//dtd xhtml+"})
        if (starts(standard)) return false;
    // Any other public identifier means quirks, for example "-//w3c//dtd html 3.2 final//en".
    return true;
}

}  // namespace eb::html
