#pragma once
// A small book for the main window's tests: two screens of 320 x 240, a captioned button that
// shows the second screen, a single switch, a switch group of two, the window's minimize and
// close buttons, and a cut-corner outline. Every picture is one solid colour, so grabbed pixels
// tell which look is on screen.
#include <QColor>
#include <QImage>
#include <string>
#include <vector>

#include "fixture_book.h"

namespace eb::test {

inline const QColor kBg1(200, 200, 200), kBg2(50, 100, 150);
inline const QColor kBtnUp(200, 0, 0), kBtnMv(0, 200, 0), kBtnDn(0, 0, 200);
inline const QColor kOne1(100, 50, 0), kOne2(150, 75, 0), kOne3(0, 150, 150), kOne4(0, 100, 100);
inline const QColor kGrp1(60, 0, 90), kGrp2(90, 0, 130), kGrp3(0, 60, 20), kGrp4(0, 90, 40);
inline const QColor kMin(120, 0, 120), kClose(20, 20, 120);

// Button "next": 60 x 24 at (20, 40); switch: 40 x 24 at (100, 40); group members 40 x 24 at
// (160, 40) (on) and (210, 40) (off); minimize at (250, 5) and close at (280, 5), 20 x 14.
struct SkinBookOptions {
    std::string title = "skin book";
    bool outline = true;
    bool bgsounddef = false;
    std::string extraLines;  // appended to Struct.txt (CR LF separated)
    std::string headerLines;  // after the title line (CR LF separated)
};

inline SkinBookOptions Titled(std::string title, bool outline = true) {
    SkinBookOptions o;
    o.title = std::move(title);
    o.outline = outline;
    return o;
}

std::string BmpBytes(const QImage& img);
QImage SolidImage(int w, int h, const QColor& c);
// Struct.txt of the book, lines joined with CR LF.
std::string SkinStruct(const SkinBookOptions& options = {});
// Writes Struct.txt and every picture into the book's program folder.
void WriteSkinBook(testsupport::FixtureBook& book, const SkinBookOptions& options = {});

}  // namespace eb::test
