// The shortcuts of building a document (elements alike taking one another's style parse, ...)
// against the engine's own way, element by element: the same pixels, the same text runs, the same
// boxes, before and after the pointer restyles a link.
#include <gtest/gtest.h>

#include <litehtml.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "html/htmlcontainer.h"
#include "html/htmlengine.h"
#include <QBuffer>

#include "html_test_util.h"

namespace eb::html {
namespace {


// Loads the same markup with the load shortcuts on and off and demands equal results from both.
// Pages() supplies the markup, Shoot() draws one page in four states of pointer and visited links,
// and ExpectSame() compares two such shots. SetLoadShortcuts takes no document, so its setting
// outlasts a load and has to be switched back on afterwards. Two more tests look at single
// shortcuts: one counts shared style parses, the other compares the container's word splitting
// with that of its base class.
struct TShortcutPage {
    const char* name;
    std::string html;
};

// Repeats markup so that a page holds many elements alike, which is what gives the shortcuts
// something to share. The row need not be balanced: six times an opening pair of divs, later
// followed by six times a closing pair, nests twelve divs. With n = 0 the result is empty.
std::string Rows(int n, const std::string& row) {
    std::string s;
    for (int i = 0; i < n; ++i) s += row;
    return s;
}

// The list is built on the first call and lives until the program ends, so references into it stay
// valid. Keep the table page first: TheTableCellsShareTheirStyleParse takes Pages()[0] and counts
// on its many cells alike, 12 * 6 = 72 from the repeated rows.
const std::vector<TShortcutPage>& Pages() {
    static const std::vector<TShortcutPage> pages = {
        {"table with spans and row colours",
         "<html><body><table border=1 cellpadding=3 cellspacing=0 width=100%>"
         "<tr bgcolor=#eeeeee><td rowspan=2>a b</td><td colspan=2 align=center>wide cell</td></tr>"
         "<tr bgcolor=#ffffff><td valign=top>x</td><td nowrap>no wrap here</td></tr>" +
             Rows(12, "<tr bgcolor=#eeeeee><td>cell 1</td><td>cell 2 text</td><td width=40>3</td></tr>"
                      "<tr bgcolor=#ffffff><td>cell 4</td><td><b>bold</b> cell</td><td>6</td></tr>") +
             "<tr><td colspan=3><table border=0 cellpadding=1><tr><td>inner</td><td>table</td></tr></table></td></tr>"
             "</table></body></html>"},
        {"cells spanning rows",
         "<html><body><table border=1 cellspacing=2><caption>caption</caption>"
         "<tr><td rowspan=3>a</td><td>b</td><td rowspan=2 colspan=2>c wide and tall</td></tr>"
         "<tr><td>d</td></tr><tr><td>e</td><td>f</td><td>g</td><td>extra</td></tr>"
         "<tr><td colspan=2 rowspan=2>h</td><td>i</td><td rowspan=9>past the end</td></tr>"
         "<tr><td>k</td></tr><tr><td>l</td><td rowspan=1>m</td><td>n</td><td>o</td><td>p</td></tr>" +
             Rows(3, "<tr><td>q</td><td rowspan=2>r</td></tr>") +
             "<tr><td>s<table border=1><tr><td rowspan=2>in</td><td>ner</td></tr><tr><td>table</td></tr></table></td></tr>"
             "</table></body></html>"},
        {"nested fonts", "<html><body><basefont size=2><p>base <font size=+2>larger <font color=red size=-1>red smaller "
                         "<font face=Courier>mono</font></font> back</font> again</p>" +
                             Rows(6, "<p><font size=1>one</font> <font size=5>five <small>small</small> <big>big</big></font></p>") +
                             "<div style=\"font-size:80%\">eighty <span style=\"font-size:80%\">of eighty "
                             "<span style=\"font-size:1.2em\">em</span></span></div></body></html>"},
        {"forms", "<html><body><form><table>" +
                      Rows(4, "<tr><td>Name</td><td><input type=text name=n size=12 value=\"abc\"></td>"
                              "<td><input type=checkbox checked> <input type=radio></td></tr>") +
                      "<tr><td colspan=3><select><option>one<option selected>two</select> <textarea rows=2 cols=10>text</textarea>"
                      " <input type=submit> <input type=hidden name=h></td></tr></table></form></body></html>"},
        {"style sheets",
         "<html><head><style>td.x { color: green; padding: 6px } tr:first-child td { font-weight: bold }"
         " .box p { margin: 2px 0 } p.big { font-size: 20px !important } a:hover { color: red }"
         " li + li { color: blue } td { background: #f0f0ff } .cell { display: table-cell; border: 1px solid; padding: 2px }"
         " .row { display: table-row } .pic { background-position: 30px 4px; height: 20px }"
         " .pic { background: url(bg.png) no-repeat 2px 2px }</style></head><body><table class=box>" +
             Rows(8, "<tr><td class=x>classed</td><td>plain <a href=a.htm>link</a></td><td style=\"color:#800\">inline</td></tr>") +
             "</table><div class=box><p>in box</p><p class=big style=\"font-size:10px\">big</p></div>"
             "<ul><li>one<li>two<li>three</ul>" +
             Rows(3, "<p>between</p><div class=row><div class=cell>made</div><div class=cell>of divs</div></div><p>and</p><div class=cell>lone</div><div class=pic>pictured</div>") + "</body></html>"},
        {"style sheet of ancestors only",
         "<html><head><style>.a p { color: red } .b > p { color: blue } div p.x { font-weight: bold } #one span { color: green }"
         " p[title] { font-style: italic } td.c b { color: #840 } a:hover { color: red } ul li ul li { color: #080 }"
         " table.t td { padding: 5px } table.t table td { padding: 0 }</style></head><body>" +
             Rows(3, "<div class=a><p>red</p><p class=x>red bold</p></div><div class=b><p>blue</p><div><p>not a child</p></div></div>"
                     "<div id=one><p><span>green</span></p></div><div><p><span>plain</span></p></div><p title=t>italic</p><p>plain</p>") +
             "<table class=t>" + Rows(4, "<tr><td class=c><b>brown</b></td><td><b>bold</b> <a href=x.htm>link</a></td></tr>") +
             "<tr><td><table><tr><td>inner</td><td class=c><b>brown</b></td></tr></table></td></tr></table><ul>" +
             Rows(3, "<li>one<ul><li>two<ul><li>three</li></ul></li></ul></li>") + "</ul></body></html>"},
        {"selectors of many steps",
         "<html><head><style>div div div div p { color: red } div > div div > div > p.x { font-weight: bold }"
         " body div:hover div p { color: green } div div + div p { color: blue } .a div .b div p { font-style: italic }"
         " div a:hover span { color: #080 } .a > .b > .a p, .b .b .b .b span { text-decoration: underline }"
         " div:first-child div p { padding-left: 4px }</style></head><body>" +
             Rows(6, "<div class=a><div class=b>") +
             Rows(3, "<p>deep</p><p class=x>deep x</p><div><p>deeper <a href=l.htm>link <span>span</span></a></p></div>") +
             Rows(6, "</div></div>") + Rows(3, "<div><p>shallow</p></div>") + "</body></html>"},
        {"lists", "<html><body><ul type=square>" + Rows(5, "<li>item <b>bold</b></li>") + "</ul><ol type=a>" +
                      Rows(5, "<li>lettered<ol type=I><li>roman<li>roman</ol>") + "</ol><dl><dt>term<dd>definition</dl></body></html>"},
        {"links and blocks",
         "<html><body link=#008000 vlink=#800000><center><h3>Heading</h3></center>" +
             Rows(5, "<p align=justify><a href=seen.htm>seen</a> and <a href=new.htm>new</a> words to wrap the line of this "
                     "paragraph across the width</p><p></p><blockquote>quoted</blockquote>") +
             "<pre>\npre  text\n  kept</pre><hr size=3 noshade><div align=right>right</div>" +
             Rows(3, "<a href=rule.htm>ruled <hr size=2 noshade><hr size=4></a>") + "</body></html>"},
        {"standards mode table", "<!DOCTYPE html><html><body><table border=2 cellspacing=4>" +
                                     Rows(10, "<tr><td>a</td><td><p>para in cell</p></td><td><div>div</div></td></tr>") +
                                     "</table><p>after</p></body></html>"},
        {"backgrounds", "<html><body><table background=bg.png>" +
                            Rows(4, "<tr><td background=bg.png>pictured</td><td bgcolor=yellow>yellow</td></tr>") +
                            "</table><div style=\"background: url(bg.png) repeat-x\">div</div></body></html>"},
    };
    return pages;
}

// What is kept of one page in one mode, since the document itself is gone when Shoot returns. The
// four pictures follow one another in time: as loaded, with the pointer on the last link, after it
// has left, and with other links visited. Runs and boxes belong to the first state.
struct TShot {
    QImage image, hovered, left, remarked;
    std::vector<TTextRun> runs;
    std::vector<QRect> boxes;
};

// Walks the tree with a parent ahead of its children, so a place in the list stands for the same
// element in both modes. Two lists are equal when the trees have as many elements and the boxes
// agree in that order. A null element adds nothing.
void Boxes(const std::shared_ptr<litehtml::element>& el, std::vector<QRect>& out) {
    if (!el) return;
    out.push_back(ElementRect(el));
    for (std::size_t i = 0; i < el->get_children_count(); ++i) Boxes(el->get_child(static_cast<int>(i)), out);
}

QImage Draw(THtmlDocument& doc, int width) {
    // The height is at least 1, because an image of height 0 is null and cannot be painted on. It
    // is at most 6000, which keeps a picture 640 wide to 640 * 6000 * 4 = 15360000 bytes; below
    // that height a page is compared by its runs and boxes alone.
    QImage img(width, std::max(1, std::min(doc.Height(), 6000)), QImage::Format_RGB32);
    // A new QImage holds undefined pixels. Without the fill, places the page does not paint could
    // differ between two equal documents.
    img.fill(doc.Background());
    QPainter p(&img);
    doc.Draw(&p, QRect(0, 0, width, img.height()), QPoint(0, 0));
    return img;
}

TShot Shoot(const std::string& page, bool shortcuts, const TContentSource& source) {
    // The switch has to be set before Load, where the document is built, and it goes back on as
    // soon as Load is done. The layout, hover and drawing steps further down therefore run with
    // the same setting in both modes.
    SetLoadShortcuts(shortcuts);
    TViewSettings settings;
    settings.OverLinksActive = true;
    THtmlDocument doc(settings, source);
    // The callback and this function share one string. Changing its text later changes the answers
    // the document gets, without a new callback or a new load.
    auto visited = std::make_shared<std::string>("seen");
    doc.isVisited = [visited](const std::string& link) { return link.find(*visited) != std::string::npos; };
    doc.Load(page, "d:\\run\\page.htm");
    SetLoadShortcuts(true);
    const int width = 640;
    doc.Render(width);
    TShot s;
    s.image = Draw(doc, width);
    s.runs = doc.Runs();
    Boxes(doc.Doc()->root(), s.boxes);
    // The pointer over the last link restyles it (the first of its kind is the one that parsed
    // its own), then leaves it; then the links are told another set of visited pages.
    const auto links = doc.Doc()->root()->select_all("a");
    if (!links.empty()) {
        // On its first word: an inline element has no box of its own to aim at.
        const auto& link = links.back();
        // The first child stands for the first word of the link. A link with no children falls
        // back to its own box.
        const QRect r = ElementRect(link->get_children_count() ? link->get_child(0) : link);
        doc.MouseMove(r.center().x(), r.center().y());
        // A hover rule may change sizes as well as colours, so the page is laid out again before
        // it is drawn.
        doc.Render(width);
    }
    // On a page without links this picture simply repeats the first state, and the comparison
    // between the modes still holds.
    s.hovered = Draw(doc, width);
    doc.MouseLeave();
    doc.Render(width);
    s.left = Draw(doc, width);
    *visited = "new";
    // The string now says "new", so seen.htm stops counting as visited and new.htm starts to. The
    // links are marked again in the document already loaded, and it is drawn without another
    // Render.
    doc.RemarkVisited();
    s.remarked = Draw(doc, width);
    return s;
}

void ExpectSame(const std::string& page, const char* name, const TContentSource& source) {
    const TShot fast = Shoot(page, true, source), slow = Shoot(page, false, source);
    EXPECT_EQ(fast.image, slow.image) << name;
    EXPECT_EQ(fast.hovered, slow.hovered) << name;
    EXPECT_EQ(fast.left, slow.left) << name;
    EXPECT_EQ(fast.remarked, slow.remarked) << name;
    EXPECT_EQ(fast.boxes, slow.boxes) << name;
    // The loop below indexes both lists by the same number, so unequal counts must stop here.
    // ASSERT leaves this function but not the caller's loop, and the remaining pages are still
    // compared.
    ASSERT_EQ(fast.runs.size(), slow.runs.size()) << name;
    for (std::size_t i = 0; i < fast.runs.size(); ++i) {
        // Place, text and font are checked one by one, so that a failure names the run and what
        // differs in it, which a picture cannot tell.
        EXPECT_EQ(fast.runs[i].rect, slow.runs[i].rect) << name << " run " << i;
        EXPECT_EQ(fast.runs[i].text, slow.runs[i].text) << name << " run " << i;
        EXPECT_EQ(fast.runs[i].font, slow.runs[i].font) << name << " run " << i;
    }
}

// Makes an 8 by 8 PNG in memory and files it under d:\run\bg.png. The pages ask for bg.png, and
// Shoot loads them as d:\run\page.htm, so the relative name leads to this entry.
TContentSource Pictures() {
    auto files = std::make_shared<std::map<std::string, std::string>>();
    QImage bg(8, 8, QImage::Format_RGB32);
    bg.fill(QColor(200, 220, 255));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    bg.save(&buf, "PNG");
    (*files)["d:\\run\\bg.png"] = png.toStdString();
    return test::MemorySource(files);
}

TEST(LoadShortcuts, PagesLookTheSameWithAndWithout) {
    const auto source = Pictures();
    for (const auto& p : Pages()) ExpectSame(p.html, p.name, source);
}

TEST(LoadShortcuts, OldPagesLookTheSameWithAndWithout) {
    // The pages are looked up by prefix plus name with at(), which throws when there is no such
    // entry. A page absent from the folder thus fails the test and does not pass as two equal
    // empty pages.
    const auto files = test::FolderFiles(EB_OLD_PAGES_DIR, "d:\\run\\");
    for (const char* name : {"xfig-i18n.html", "libxml2-help.html"})
        ExpectSame(DecodePage(files->at(std::string("d:\\run\\") + name)), name, test::MemorySource(files));
}

TEST(LoadShortcuts, TheTableCellsShareTheirStyleParse) {
    // Not a comparison of nothing: the cells of a table take the first one's parse.
    const unsigned long before = SharedStyleParses();
    test::Render(Pages()[0].html);
    // The counter runs on across documents, so the growth is what counts. More than 20 is a loose
    // lower bound, well under the 72 cells of the repeated rows.
    EXPECT_GT(SharedStyleParses() - before, 20u);
    SetLoadShortcuts(false);
    const unsigned long off = SharedStyleParses();
    test::Render(Pages()[0].html);
    SetLoadShortcuts(true);
    // With the shortcuts off, loading the same page must leave the counter where it was; this
    // shows that the slow side of the other comparisons really takes the engine's own way.
    EXPECT_EQ(SharedStyleParses(), off);
}

TEST(LoadShortcuts, TextSplitsIntoTheEngineOwnWordsAndSpaces) {
    TDocContainer container(TViewSettings{}, test::MemorySource(std::make_shared<std::map<std::string, std::string>>()), false);
    using TPieces = std::vector<std::pair<char, std::string>>;
    auto split = [&](const std::string& text, bool own) {
        TPieces out;
        // Pieces are recorded in the order reported and marked w or s, so the same text handed out
        // as a word by one side and as a space by the other counts as a difference.
        auto word = [&](const char* w) { out.emplace_back('w', w); };
        auto space = [&](const char* sp) { out.emplace_back('s', sp); };
        // The call below that names the base class goes around virtual dispatch and runs the
        // engine's splitting on the same object. The expected pieces come from there and need not
        // be written out.
        if (own) container.split_text(text.c_str(), word, space);
        else container.litehtml::document_container::split_text(text.c_str(), word, space);
        return out;
    };
    // Besides plain words there are whitespace of several kinds, characters of two to four bytes
    // and broken UTF-8. One literal is cut in two before "abc" because a hex escape takes as many
    // hex digits as follow it, and a, b and c are such digits.
    const std::string texts[] = {
        "",
        "word",
        "cell 12.3 text",
        "  two  spaces\tand\ttabs\r\nlines\f\n",
        "\xD0\xA2\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 \xD0\xBA\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8",  // Cyrillic
        "\xE4\xB8\xAD\xE6\x96\x87" "abc\xE5\xAD\x97 \xE9\xBF\x8C\xE9\xBF\x8D" "x\xE4\xB8\x80\xE3\x80\x80",  // ideographs, the last one, one past it, the first, a space of theirs
        "caf\xC3\xA9\xC2\xA0non-breaking \xE2\x80\x94 dash",
        "emoji \xF0\x9F\x98\x80 four bytes",
        "broken \xC3 tail \xE4\xB8",
        "overlong \xC0\xAF and \xE0\x80\xAF and surrogate \xED\xA0\x80 end",
        "lone \x80 continuation",
    };
    for (const std::string& t : texts) EXPECT_EQ(split(t, true), split(t, false)) << t;
}

}  // namespace
}  // namespace eb::html
