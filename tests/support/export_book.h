#pragma once
// A small book for the EPUB export: a contents tree three levels deep (with an entry whose page
// is missing), a frame set of two pages, a thesaurus window with a page of its own, a
// Windows-1251 page without a charset, a Windows-1251 page that declares it, a UTF-8 page that
// declares it, a page reached only by a link, BMP pictures (a page picture, the first screen's
// background and a button on it), old presentational markup and links to an archive, a sound and
// a missing page. The first screen has an outline with its top left corner cut.
#include "fixture_book.h"

namespace eb::testsupport {

FixtureFiles ExportBookFiles();

// A page of everything the XHTML content model forbids and pages of around 2000 hold (frames
// aside): scripts, forms across table rows, blocks inside inline elements and headings, obsolete
// elements and attributes, image maps, embedded sounds and applets, duplicate and numeric anchor
// names, stray list items, bad colours and sizes, style that only browsers forgive, links of
// every scheme. Its pages say lang="en".
// A tree entry names a picture.
FixtureFiles OldMarkupBookFiles();

}  // namespace eb::testsupport
