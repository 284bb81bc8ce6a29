// The vertical room old pages get between blocks in quirks mode: tiny pages, the tops of their
// boxes as a current browser places them at the pane's defaults (Arial 11 px, body margin 8 px).
#include <gtest/gtest.h>

#include "html/htmlengine.h"
#include "html_test_util.h"

namespace eb::html {
namespace {

using test::Pane;
using test::Render;

TEST(QuirksMargins, BlocksStandWhereABrowserPutsThem) {
    struct Case {
        const char* page;
        const char* id;
        int top;
    };
    const Case cases[] = {
        // An empty paragraph between blocks keeps one gap.
        {"<body><div>top</div><p></p><div id=b>b</div>", "#b", 31},
        // Between blocks of margins of their own it takes none of its own: theirs meet.
        {"<body><p>para</p><p></p><blockquote id=b>quote</blockquote>", "#b", 31},
        {"<body><p>para</p><p></p><dl id=b><dt>t</dl>", "#b", 31},
        {"<body><p>para</p><p></p><div id=b>c</div>", "#b", 31},
        // A table after "<P>&nbsp;" stands in the paragraph, right below its line.
        {"<body><div>top</div><P>&nbsp;<TABLE id=t><tr><td>cell</td></tr></TABLE><div id=c>x</div>", "#t", 43},
        {"<body><div>top</div><P>&nbsp;<TABLE id=t><tr><td>cell</td></tr></TABLE><div id=c>x</div>", "#c", 72},
        // After preformatted text and headings, one margin.
        {"<body><pre>pre</pre><div id=d>after</div>", "#d", 32},
        {"<body><h3>head</h3><div id=e>after</div>", "#e", 36},
        {"<body><h2>head</h2>text<p id=e>after</p>", "#e", 64},
        // A paragraph at the top of a cell, inside <font>, loses its top margin there.
        {"<body><table cellspacing=0 cellpadding=0><tr><td><font size=2><p id=fp>small</p></font></td></tr></table>", "#fp", 8},
        {"<body><table cellspacing=0 cellpadding=0><tr><td><font><p id=fp>p</p>x</font></td></tr></table>", "#fp", 8},
        // A definition list inside another one has no margins of its own.
        {"<body><dl><dt>term<dd><dl><dt id=dt2>inner<dd>def</dl><dt id=dt3>term2<dd>x</dl><div id=f>end</div>", "#dt2", 20},
        {"<body><dl><dt>term<dd><dl><dt id=dt2>inner<dd>def</dl><dt id=dt3>term2<dd>x</dl><div id=f>end</div>", "#dt3", 44},
        {"<body><dl><dt>term<dd><dl><dt id=dt2>inner<dd>def</dl><dt id=dt3>term2<dd>x</dl><div id=f>end</div>", "#f", 79},
        {"<body><dl><dt>b<dd><div>q<dl><dt id=x>x</dl>c</div></dl><div id=f>end</div>", "#x", 32},
        {"<body><dl><dt>b<ul id=in><li>x</ul>c</dl>", "#in", 20},
        {"<body><ol><li>b<dl id=in><dt>x</dl>c</ol>", "#in", 20},
    };
    for (const Case& c : cases) {
        auto r = Render(c.page, 600, Pane());
        ASSERT_TRUE(r.El(c.id)) << c.page;
        EXPECT_NEAR(r.Rect(c.id).top(), c.top, 1) << c.id << " in " << c.page;
    }
}

}  // namespace
}  // namespace eb::html
