/*
 * Builds the book that the pane tests open. One function returns the HTML of the first chapter,
 * whose element ids are what the tests click by, and the class puts that page, its neighbours and
 * a few small pictures and documents into a FixtureBook. The constructor packs the book and then
 * mounts it, and the destructor closes the container, so a test has to hold its PaneBook for as
 * long as pages are read.
 */
#pragma once
// The fixture book of the pane tests: chapters with links of every kind, pictures with and without
// alternative text, a page with a companion folder, packed into the container.
#include <memory>
#include <string>

#include "fixture_book.h"
#include "picture_bytes.h"
#include "store/container.h"

namespace eb::panetest {

inline std::string Filler(int lines) { return testsupport::NumberedParagraphs("filler line", lines); }

// Targets are relative to run/pages, where PaneBook stores this page, so ../pics/red.png leads to
// run/pics/red.png. The targets setup.exe, bell.wav, data.rar and none.png have no entry in
// PaneBook's list. The eighty filler lines before the sec anchor push it below the first
// screenful, so following #sec has to scroll.
inline const std::string& ChapterOne() {
    // Built once, on the first call; the returned reference stays valid for later callers.
    static const std::string page =
        "<html><head><title>Chapter one</title></head><body>"
        "<p><img id=alt src=\"../pics/red.png\" alt=\"Red box\" width=40 height=30> "
        "<img id=noalt src=\"../pics/red.png\" width=40 height=30></p>"
        "<p><a id=anchor href=\"#sec\">anchorlink</a> <a id=next href=\"ch1b.htm\">nextlink</a> "
        "<a id=web href=\"http://example.org/x\">weblink</a> <a id=mail href=\"mailto:reader@example.org\">maillink</a> "
        "<a id=secure href=\"https://example.org/s.com\">securelink</a> "
        "<a id=fakeweb href=\"../docs/manual.pdf?http:\">fakelink</a></p>"
        "<p><a id=exe href=\"../tools/setup.exe\">setuplink</a> <a id=doc href=\"../docs/manual.pdf\">manuallink</a> "
        "<a id=wav href=\"../snd/bell.wav\">belllink</a> <a id=rar href=\"../arc/data.rar\">rarlink</a> "
        "<a id=zip href=\"../arc/pack.zip\">ziplink</a></p>"
        "<p><a id=print href=\"printhtml:ch1b.htm\">printlink</a> <a id=copy href=\"copy:../docs/manual.pdf\">copylink</a> "
        "<a id=copylist href=\"copylist:Serial\">seriallink</a> "
        "<a id=blank href=\"../pics/red.png\" target=_blank>biglink</a> "
        "<a id=blankmissing href=\"../pics/none.png\" target=_blank>nonelink</a> "
        "<a id=framed href=\"ch2.htm\" target=right>framedlink</a></p>"
        "<form><select name=serial><option>AAA-111<option selected>BBB-222</select></form>" +
        Filler(80) + "<p><a name=sec>Section</a> here</p>" + Filler(40) + "</body></html>";
    return page;
}

class PaneBook {
public:
    // An entry under run/ is what the tests address as d:\run\, so run/pages/ch1.htm is opened as
    // d:\run\pages\ch1.htm.
    PaneBook() {
        book = std::make_unique<testsupport::FixtureBook>(testsupport::FixtureFiles{
            {"run/pages/ch1.htm", ChapterOne()},
            {"run/pages/ch1b.htm", "<title>Chapter one b</title><p>second part</p>"},
            {"run/pages/ch2.htm", "<title>Chapter two</title><p>two</p>" + Filler(80)},
            {"run/pages/start0.htm", "<title>Start zero</title><p>zero</p>"},
            {"run/pages/start1.htm", "<title>Start one</title><p>one</p>" + Filler(80)},
            {"run/pages/other.htm", "<title>Other</title><p>other</p>" + Filler(80)},
            {"run/pics/red.png", testsupport::SolidPicture("PNG", QColor(255, 0, 0), 40, 30)},
            {"run/pics/photo.jpg", testsupport::SolidPicture("JPG", QColor(0, 0, 255), 64, 48)},
            {"run/docs/manual.pdf", "%PDF-1.0 manual"},
            {"run/arc/pack.zip", "PK zip bytes"},
        });
        book->Pack(false);
        // Files the system would open must lie on disk: keep them there besides the container.
        book->Mount();
    }
    // The body runs before the members are destroyed, so the container is closed while the
    // FixtureBook still exists.
    ~PaneBook() { CloseContainer(); }
    std::unique_ptr<testsupport::FixtureBook> book;
};

}  // namespace eb::panetest
