/*
 * Builds a small two-screen book for the window tests: a description text and the pictures it
 * names. SkinStruct turns the options into the text, and WriteSkinBook stores it with one
 * plain-coloured bitmap per picture name, so a grabbed pixel can tell which picture is drawn. The
 * names and sizes in the two functions must be kept in step.
 */
#include "skin_book.h"

#include "picture_bytes.h"
#include "store/text1251.h"

namespace eb::test {

// The string is a byte container here and may hold zero bytes.
std::string BmpBytes(const QImage& img) {
    return testsupport::EncodePicture(img, "BMP");
}

QImage SolidImage(int w, int h, const QColor& c) {
    // A new QImage has undefined pixels until fill sets them.
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(c);
    return img;
}

// Each element is a header line followed by its keys, so the order of lines matters. The two
// switchgrp entries share group 1 and start with only the first on.
std::string SkinStruct(const SkinBookOptions& o) {
    // The title has to stay at index 0, since the inserts and the header lines below are placed
    // relative to it.
    std::vector<std::string> lines = {
        "title=" + o.title,
        "minimize vx=250 vy=5",
        "fn1=sys\\min1.bmp", "fn2=sys\\min2.bmp", "fn3=sys\\min3.bmp",
        "hint=Fold", "wav=no",
        "close vx=280 vy=5",
        "fn1=sys\\cls1.bmp", "fn2=sys\\cls2.bmp", "fn3=sys\\cls3.bmp",
        "hint=Quit", "wav=no",
        "_screen1 bg1.bmp",
        "_screen2 bg2.bmp",
        "button 1",
        "textcaption=Next",
        "texttx=4 textty=4 textbx=56 textby=22",
        "textfontname=Liberation Sans",
        "textfontsize=9",
        "textfontcolorup=255,255,255",
        "textfontcolormv=255,255,0",
        "textfontcolordn=0,0,0",
        "vx=20 vy=40",
        "fn1=bup.bmp",
        "fn2=bmv.bmp",
        "fn3=bdn.bmp",
        "go=2",
        "hint=" + *Utf8ToCp1251("Далее"),  // Windows-1251 bytes, as books are written
        "wav=no",
        "switchone 1",
        "vx=100 vy=40",
        "fn1=s1.bmp", "fn2=s2.bmp", "fn3=s3.bmp", "fn4=s4.bmp",
        "state=off",
        "store=on",
        "goup=caseoff",
        "godown=caseon",
        "hint=Match case",
        "wav=no",
        "switchgrp 1",
        "textcaptionup=2d",
        "texttx=2 textty=2 textbx=38 textby=22",
        "textfontsize=9",
        "textfontcolorup=255,255,255",
        "vx=160 vy=40",
        "fn1=g1.bmp", "fn2=g2.bmp", "fn3=g3.bmp", "fn4=g4.bmp",
        "state=on",
        "store=on",
        "group=1",
        "go=findtxtall",
        "hint=All pages",
        "wav=no",
        "switchgrp 1",
        "vx=210 vy=40",
        "fn1=g1.bmp", "fn2=g2.bmp", "fn3=g3.bmp", "fn4=g4.bmp",
        "state=off",
        "store=on",
        "group=1",
        "go=findtxtlimit",
        "hint=Some pages",
        "wav=no",
    };
    // The points follow the 320 x 240 picture but cut 20 pixels off its bottom-left corner.
    if (o.outline) lines.insert(lines.begin() + 1, "vertexmain=[0,0;320,0;320,240;20,240;0,220]");
    // Inserted at the same place as the outline, so with both options set this line comes first.
    if (o.bgsounddef) lines.insert(lines.begin() + 1, "bgsounddef=[music\\a.mid]");
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i] + "\r\n";
        // Header lines go straight after the title, ahead of both optional lines, and must bring
        // their own line ends.
        if (i == 0) out += o.headerLines;
    }
    // Follows the last switch's keys, so added text should open with its own element header, such
    // as "button 2".
    out += o.extraLines;
    return out;
}

// Call it before the window is created, with the options already filled in.
void WriteSkinBook(testsupport::FixtureBook& book, const SkinBookOptions& o) {
    book.Write("run/Struct.txt", SkinStruct(o));
    book.Write("run/bg1.bmp", BmpBytes(SolidImage(320, 240, kBg1)));
    book.Write("run/bg2.bmp", BmpBytes(SolidImage(320, 240, kBg2)));
    // At vx=20 the 60-pixel button ends before the switch at 100; the 40-pixel switches at 100,
    // 160 and 210 do not overlap either.
    book.Write("run/bup.bmp", BmpBytes(SolidImage(60, 24, kBtnUp)));
    book.Write("run/bmv.bmp", BmpBytes(SolidImage(60, 24, kBtnMv)));
    book.Write("run/bdn.bmp", BmpBytes(SolidImage(60, 24, kBtnDn)));
    book.Write("run/s1.bmp", BmpBytes(SolidImage(40, 24, kOne1)));
    book.Write("run/s2.bmp", BmpBytes(SolidImage(40, 24, kOne2)));
    book.Write("run/s3.bmp", BmpBytes(SolidImage(40, 24, kOne3)));
    book.Write("run/s4.bmp", BmpBytes(SolidImage(40, 24, kOne4)));
    book.Write("run/g1.bmp", BmpBytes(SolidImage(40, 24, kGrp1)));
    book.Write("run/g2.bmp", BmpBytes(SolidImage(40, 24, kGrp2)));
    book.Write("run/g3.bmp", BmpBytes(SolidImage(40, 24, kGrp3)));
    book.Write("run/g4.bmp", BmpBytes(SolidImage(40, 24, kGrp4)));
    // All three minimize pictures share one colour, so a pixel cannot tell their states apart; the
    // close pictures below are alike too.
    for (const char* n : {"min1", "min2", "min3"})
        book.Write(std::string("run/sys/") + n + ".bmp", BmpBytes(SolidImage(20, 14, kMin)));
    for (const char* n : {"cls1", "cls2", "cls3"})
        book.Write(std::string("run/sys/") + n + ".bmp", BmpBytes(SolidImage(20, 14, kClose)));
}

}  // namespace eb::test
