// Builds the demo book's files: converts the authored texts to Windows-1251 with CR LF line
// ends, draws every picture, synthesises the sounds and clips, writes the archives.
//   eb_demo_gen <sources> <stage> <disk> <work>
// <sources>/run/**  -> <stage>/run/**  (packed into interface.dat by the build)
// <sources>/disk/** -> <disk>/**       (the program folder: files the shell opens from disk)
// <sources>/work/** -> <work>/**       (inputs of later build steps, never shipped)
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "draw.h"
#include "media.h"
#include "rar4_writer.h"

using namespace demo;
using eb::fixture::DosDateTime;
using eb::fixture::RarItem;
using eb::fixture::WriteRar4Store;

namespace {

// Output roots, set once by main before any step runs; the writing functions below append "/" and
// a relative path to them.
QString stage, disk, work;

// Takes the path of a file and makes its parent folders; folders that exist are fine. The result
// is not checked here, as opening the file afterwards fails if the folder is missing.
void ensureDir(const QString& file) { QDir().mkpath(QFileInfo(file).absolutePath()); }

// Replaces the file if it exists. A failed open or a short write throws, which ends the run
// through main's handler.
void writeBytes(const QString& file, const std::string& bytes) {
    ensureDir(file);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("cannot write " + file.toStdString());
}

void savePicture(const QImage& img, const QString& file) {
    ensureDir(file);
    // The extension picks the format, compared in lower case only, and anything but .jpg and .ico
    // is written as BMP.
    QString fmt = file.endsWith(".jpg") ? "JPG" : file.endsWith(".ico") ? "ICO" : "BMP";
    // An icon keeps its transparency. The other formats drop the alpha channel here, so controls
    // must already stand on their ground when they arrive.
    QImage out = fmt == "ICO" ? img.convertToFormat(QImage::Format_ARGB32)
                              : img.convertToFormat(QImage::Format_RGB888);
    if (!out.save(file, fmt.toLatin1().constData(), fmt == "JPG" ? 88 : -1))
        throw std::runtime_error("cannot write " + file.toStdString());
}
// The container's pictures, kept until the controls' pictures are set on the sky where they sit.
std::map<QString, QImage> pictures;
// The key is the path under <stage>/run with forward slashes, the form picKey produces. A second
// picture under the same key replaces the first, and nothing reaches the disk before savePictures.
void skin(const QImage& img, const QString& rel) { pictures[rel] = img; }

// One clip frame as a JPEG in memory, for MjpegAvi to pack.
std::string jpeg(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.convertToFormat(QImage::Format_RGB888).save(&buf, "JPG", 80);
    return bytes.toStdString();
}

// Authored texts are UTF-8 with LF; the book reads Windows-1251 with CR LF.
std::string toBookText(const QByteArray& utf8, const QString& name) {
    QStringDecoder dec(QStringDecoder::Utf8);
    QString text = dec(utf8);
    if (dec.hasError()) throw std::runtime_error("not UTF-8: " + name.toStdString());
    // CR LF is folded to LF first, so a text that already has CR LF does not end up with CR CR LF.
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    QStringEncoder enc("windows-1251");
    // Whether an encoder for a named code page exists depends on how Qt was built, so this is
    // checked before the encoder is used.
    if (!enc.isValid()) throw std::runtime_error("no Windows-1251 encoder");
    QByteArray out = enc(text);
    if (enc.hasError())
        throw std::runtime_error("character without a Windows-1251 form in " + name.toStdString());
    return out.toStdString();
}

// Copies a folder with its subfolders, keeping relative paths and overwriting what is there. A
// source folder that does not exist yields no files and no error.
void convertTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString src = it.next();
        QString rel = QDir(from).relativeFilePath(src);
        QFile f(src);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + src.toStdString());
        QByteArray bytes = f.readAll();
        QString ext = QFileInfo(src).suffix().toLower();
        // These extensions are recoded, whatever their case; other files are copied byte for byte.
        // A text with another extension would keep its UTF-8 and LF.
        bool text = ext == "txt" || ext == "htm" || ext == "html" || ext == "css" || ext == "lst";
        writeBytes(to + "/" + rel, text ? toBookText(bytes, rel) : bytes.toStdString());
    }
}

// ---- skin ---------------------------------------------------------------------------------

const QColor kGold(0xd9, 0xb0, 0x4c);
// Same value as the file-local colour in draw.cpp; change both together, or texts drawn here stop
// matching those drawn there.
const QColor kInk(0xe8, 0xec, 0xff);

// A rectangle with its four corners cut off by 16 pixels, as eight points going clockwise from the
// top left.
QPolygonF windowOutline(int w, int h) {
    const double c = 16;
    return QPolygonF({QPointF(c, 0), QPointF(w - c, 0), QPointF(w, c), QPointF(w, h - c),
                      QPointF(w - c, h), QPointF(c, h), QPointF(0, h - c), QPointF(0, c)});
}

void frameWindow(QImage& img) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kGold, 3));
    p.setBrush(Qt::NoBrush);
    // The last pixel is at width - 1, hence the subtraction: an 800 x 560 screen gets an outline
    // ending at 799, 559.
    p.drawPolygon(windowOutline(img.width() - 1, img.height() - 1));
}

// Shared by text() and inked(), so that what is measured is what gets drawn.
QFont textFont(int px, bool bold) {
    QFont f("Liberation Sans");
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

void text(QImage& img, QRectF box, const QString& s, int px, QColor c, bool bold = false,
          int align = Qt::AlignLeft | Qt::AlignVCenter) {
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(textFont(px, bold));
    p.setPen(c);
    p.drawText(box, align | Qt::TextWordWrap, s);
}

// Where text() puts the ink of s (the sky keeps stars off it).
QRectF inked(QRectF box, const QString& s, int px, bool bold = false, int align = Qt::AlignLeft | Qt::AlignVCenter) {
    // Box, size, weight and alignment must be the same as in the matching text() call; with others
    // the starless area would miss the letters.
    return QFontMetricsF(textFont(px, bold)).boundingRect(box, align | Qt::TextWordWrap, s);
}

// r is the area the program will cover; the border goes around it. For QRect(33, 90, 673, 421),
// whose columns are 33 to 705, the lines fall on columns 31 and 707, with one column of fill
// between line and area on each side.
void well(QImage& img, QRect r, QColor fill) {
    QPainter p(&img);
    p.setPen(QPen(kGold, 1));
    p.setBrush(fill);
    p.drawRect(r.adjusted(-2, -2, 1, 1));
}

QString u(const char* s) { return QString::fromUtf8(s); }

// Each screen is built from the bottom up: sky with room for its title, then texts and wells, and
// the frame last so that it lies over everything. The screens must be in the pictures map before
// placeControls cuts the controls' grounds from them.
void drawScreens() {
    const int W = 800, H = 560;
    // Cover: the 3D clip plays in 31,135 - 687,394, so the still orrery sits there too.
    const QRectF title1(0, 18, W, 56), sub1(0, 78, W, 30);
    const QString title = u("Солнечная система"), sub = u("Путеводитель по Солнцу, планетам и малым телам");
    QImage s1 = SpaceBackground(W, H, 1, {inked(title1, title, 44, true, Qt::AlignCenter),
                                          inked(sub1, sub, 18, false, Qt::AlignCenter)});
    DrawSun(s1, QPointF(70, 60), 26);
    text(s1, title1, title, 44, QColor(0xff, 0xd8, 0x70), true, Qt::AlignCenter);
    text(s1, sub1, sub, 18, kInk, false, Qt::AlignCenter);
    {
        // Same size, time and labels as the first frame writeClips makes for car.avi, so the
        // picture does not jump when the clip starts over it.
        QImage still = Orrery(656, 259, 0, true);
        QPainter p(&s1);
        p.drawImage(31, 135, still);
        p.setPen(QPen(kGold, 2));
        p.drawRect(QRect(30, 134, 658, 261));
    }
    text(s1, QRectF(700, 136, 90, 20), u("Вид"), 14, kInk, true, Qt::AlignCenter);
    frameWindow(s1);
    skin(s1, "skin/screen1.bmp");

    // Reading screen: the background panel covers 33,90 - 706,511.
    QImage s2 = SpaceBackground(W, H, 2, {inked(QRectF(40, 14, 300, 26), title, 20, true)});
    well(s2, QRect(33, 90, 673, 421), Qt::white);
    text(s2, QRectF(40, 14, 300, 26), title, 20, QColor(0xff, 0xd8, 0x70), true);
    frameWindow(s2);
    skin(s2, "skin/screen2.bmp");

    // Gallery and files: pictures, clip, page, destination folder.
    const QString galleryTitle = u("Галерея и материалы");
    QImage s3 = SpaceBackground(W, H, 3, {inked(QRectF(40, 14, 400, 26), galleryTitle, 20, true)});
    text(s3, QRectF(40, 14, 400, 26), galleryTitle, 20, QColor(0xff, 0xd8, 0x70), true);
    well(s3, QRect(20, 90, 220, 170), Qt::black);
    well(s3, QRect(20, 300, 220, 160), Qt::black);
    well(s3, QRect(250, 90, 530, 410), Qt::white);
    text(s3, QRectF(250, 513, 165, 24), u("Распаковать в папку:"), 13, kInk);
    well(s3, QRect(420, 515, 280, 22), Qt::white);
    frameWindow(s3);
    skin(s3, "skin/screen3.bmp");

    // Thesaurus window.
    QImage t = SpaceBackground(640, 480, 4, {inked(QRectF(20, 8, 400, 26), u("Тезаурус"), 20, true)});
    text(t, QRectF(20, 8, 400, 26), u("Тезаурус"), 20, QColor(0xff, 0xd8, 0x70), true);
    well(t, QRect(20, 44, 300, 22), Qt::white);
    well(t, QRect(20, 80, 600, 360), Qt::white);
    frameWindow(t);
    skin(t, "skin/tez1.bmp");

    // Stays transparent in the end: placeControls grounds unplaced pictures only if they are .bmp,
    // and savePicture keeps alpha for .ico.
    QImage ico(32, 32, QImage::Format_ARGB32);
    ico.fill(Qt::transparent);
    DrawSun(ico, QPointF(16, 16), 8);
    skin(ico, "skin/sun.ico");
}

void drawControls() {
    const Look looks[] = {Look::Up, Look::Hover, Look::Down};
    // Runs parallel to looks, so entry i of one names the file of entry i of the other.
    const char* suffix[] = {"up", "mv", "dn"};
    for (int i = 0; i < 3; ++i) {
        skin(Plate(140, 32, looks[i]), QString("btn/plate-%1.bmp").arg(suffix[i]));
        skin(Plate(100, 28, looks[i]), QString("btn/small-%1.bmp").arg(suffix[i]));
    }
    // Each entry becomes three files: "back" gives btn/back-1.bmp (up), btn/back-2.bmp (under the
    // pointer) and btn/back-3.bmp (pressed). The descriptions refer to these names.
    struct Icon {
        const char* name;
        const char* glyph;
        int size;
    };
    const Icon icons[] = {
        {"back", "◀", 36},   {"fwd", "▶", 36},     {"hback", "«", 36},   {"hfwd", "»", 36},
        {"favs", "★", 36},   {"favadd", "+★", 36}, {"favdel", "−★", 36}, {"find", "⌕", 36},
        {"print", "▤", 36},  {"copy", "❐", 36},    {"top", "▲", 36},     {"next", "⇥", 36},
        {"prev", "⇤", 36},   {"tez", "Т", 36},     {"opts", "⚙", 36},    {"std", "☐", 36},
        {"about", "ℹ", 36},  {"help", "?", 36},    {"home", "⌂", 36},    {"cover", "☀", 36},    {"gallery", "▦", 36},
        {"music", "♪", 36},  {"play", "▶", 30},    {"pause", "‖", 30},   {"stop", "■", 30},
        {"stepb", "◀◀", 30}, {"stepf", "▶▶", 30},  {"film", "✇", 30},   {"nextpic", "▶", 30},
        {"prevpic", "◀", 30}, {"unarc", "⇩", 30},  {"open", "✎", 30},    {"min", "−", 24},
        {"cls", "✖", 24},    {"fonts", "Aa", 30},
    };
    for (const Icon& ic : icons)
        for (int i = 0; i < 3; ++i)
            skin(IconButton(ic.size, u(ic.glyph), looks[i]),
                 QString("btn/%1-%2.bmp").arg(ic.name).arg(i + 1));
    // The number in the file name is the state SwitchPlate takes, so the loop starts at 1.
    for (int s = 1; s <= 4; ++s) {
        skin(SwitchPlate(150, 28, s, false), QString("sw/lamp-%1.bmp").arg(s));
        skin(SwitchPlate(64, 40, s, true), QString("sw/dim-%1.bmp").arg(s));
        skin(SwitchPlate(118, 22, s, false), QString("dlg/sw-%1.bmp").arg(s));
    }
    // Popup menu: background and item looks; captions are drawn by the program.
    QImage menu(200, 244, QImage::Format_RGB32);
    // The same colour is the ground placeControls gives to pop/ pictures; if they differ, the
    // items' corners show on the menu.
    menu.fill(QColor(0x10, 0x18, 0x3c));
    {
        QPainter p(&menu);
        p.setPen(QPen(kGold, 2));
        p.drawRect(QRect(1, 1, 197, 241));
    }
    skin(menu, "pop/menu.bmp");
    // The items have alpha and are not grounded here; unless a description places them, the last
    // pass of placeControls does it.
    for (int i = 0; i < 3; ++i) skin(Plate(190, 26, looks[i]), QString("pop/item-%1.bmp").arg(i + 1));

    // Progress bar of the search dialog.
    QImage bar(334, 8, QImage::Format_RGB32);
    // The empty bar; the full one below has the same size, so one can cover the other part by
    // part.
    bar.fill(QColor(0x20, 0x28, 0x50));
    skin(bar, "status_up.bmp");
    QImage full(334, 8, QImage::Format_RGB32);
    {
        QPainter p(&full);
        QLinearGradient g(0, 0, 334, 0);
        g.setColorAt(0, QColor(0xd9, 0xb0, 0x4c));
        g.setColorAt(1, QColor(0xff, 0xe8, 0xa0));
        p.fillRect(full.rect(), g);
    }
    skin(full, "status_dn.bmp");
}

void drawDialogs() {
    skin(DialogBackground(400, 130, u("Сообщение"), QString()), "dlg/dlg1.bmp");
    QImage find = DialogBackground(400, 250, u("Поиск"), QString());
    // The input field of the search dialog.
    well(find, QRect(16, 34, 274, 22), Qt::white);
    skin(find, "dlg/dlg2.bmp");
    skin(DialogBackground(400, 130, u("Печать"), u("Принтер не установлен.")), "dlg/dlg3.bmp");
    skin(DialogBackground(400, 130, u("Печать"), u("Принтер по умолчанию недоступен.")),
         "dlg/dlg4.bmp");
    const Look looks[] = {Look::Up, Look::Hover, Look::Down};
    for (int i = 0; i < 3; ++i) {
        skin(TextButton(80, 28, "OK", looks[i]), QString("dlg/ok-%1.bmp").arg(i + 1));
        skin(TextButton(88, 28, u("Найти"), looks[i]), QString("dlg/find-%1.bmp").arg(i + 1));
        skin(IconButton(20, u("✖"), looks[i]), QString("dlg/x-%1.bmp").arg(i + 1));
    }
    // About box: the sun on the left, texts are drawn by the program.
    QImage about = SpaceBackground(420, 300, 5);
    DrawSun(about, QPointF(70, 90), 34);
    {
        QPainter p(&about);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kGold, 3));
        // The inset of 1.5 is half the pen's width, so the 3-pixel line lies wholly inside the 420
        // x 300 picture.
        p.drawRoundedRect(QRectF(1.5, 1.5, 417, 297), 24, 24);
    }
    skin(about, "about/about.bmp");
    // This button gets two looks; no pressed one is made.
    skin(TextButton(90, 30, u("Закрыть"), Look::Up), "about/ok-1.bmp");
    skin(TextButton(90, 30, u("Закрыть"), Look::Hover), "about/ok-2.bmp");
}

void drawPagePictures() {
    const char* ru[] = {"Меркурий", "Венера", "Земля",  "Марс",
                        "Юпитер",   "Сатурн", "Уран", "Нептун"};
    int i = 0;
    for (const Planet& pl : Planets()) {
        skin(PlanetPortrait(200, 200, pl, QString()), QString("img/%1.jpg").arg(pl.file));
        // Two planets also get a large, captioned version; ru[i] is right only while that list
        // keeps the order of Planets().
        if (QString(pl.file) == "saturn" || QString(pl.file) == "earth")
            skin(PlanetPortrait(640, 480, pl, u(ru[i])), QString("img/%1-big.jpg").arg(pl.file));
        ++i;
    }
    QImage sun = SpaceBackground(200, 200, 11);
    DrawSun(sun, QPointF(100, 100), 50);
    skin(sun, "img/sun.jpg");
    // Not in Planets(), so it does not appear in the orreries. A portrait needs no orbit or speed,
    // hence the zeros.
    Planet moon{"moon", QColor(0xb8, 0xb8, 0xb0), QColor(), 0.27, false, 0, 0};
    skin(PlanetPortrait(200, 200, moon, QString()), "img/moon.jpg");
    skin(Comet(200, 200), "img/comet.jpg");
    skin(Orrery(480, 300, 2.0, true), "img/orbits.jpg");
    // The schemes open in a picture window of a fixed size whatever their own.
    skin(Orrery(900, 640, 3.0, true), "img/scheme.bmp");
    skin(Orrery(600, 420, 1.0, true), "img/scheme_lux.bmp");
}

// Slide show folder: read from disk, bitmaps and JPEG.
void drawSlides() {
    // Slides go straight to <disk> and bypass the pictures map, so placeControls and savePictures
    // do not touch them.
    auto slide = [](const QImage& img, const QString& name) { savePicture(img, disk + "/slides/" + name); };
    QImage sun = SpaceBackground(220, 170, 21);
    DrawSun(sun, QPointF(110, 85), 40);
    text(sun, QRectF(0, 140, 220, 26), u("Солнце"), 15, kInk, true, Qt::AlignCenter);
    slide(sun, "1-sun.bmp");
    const auto& pl = Planets();
    // Positions in Planets(): 2 is Earth, 4 Jupiter, 5 Saturn.
    slide(PlanetPortrait(220, 170, pl[2], u("Земля")), "2-earth.jpg");
    slide(PlanetPortrait(220, 170, pl[4], u("Юпитер")), "3-jupiter.jpg");
    slide(PlanetPortrait(220, 170, pl[5], u("Сатурн")), "4-saturn.bmp");
    QImage comet = Comet(220, 170);
    text(comet, QRectF(0, 140, 220, 26), u("Комета"), 15, kInk, true, Qt::AlignCenter);
    slide(comet, "5-comet.jpg");
}

// ---- controls on their sky ----------------------------------------------------------------------

// A control's picture covers its rectangle of the window: where the control's shape leaves room
// (the round corners of a plate, the sides of a round button) the picture shows the window's own
// picture there, so that it sits on the starry sky without a dark box. A picture that two
// controls share gets a copy of its own for each place (named <name>_<n>); one control shown on
// several pictures (the window's minimize and close buttons, on every screen) stands on their
// starless mean.
struct Use {
    QString background;  // the window picture under the control; empty: every screen of the file
    QPoint at;
    QString file;        // the description
    int line;
    // readUses stores the whole "fn1=name" here; placeControls splits off the name and leaves just
    // "fn1", which it needs again to find the text to rewrite.
    QString key;         // fn1 .. fn4
};

// Turns a name from a description into a key of the pictures map. Letter case is kept, so a name
// in another case finds no picture.
QString picKey(QString name) { return name.trimmed().replace('\\', '/'); }

// Walks a description once, remembering the current background, element and position, and returns
// one Use for each picture reference that has a position. lines and screens are filled for the
// caller, and Use::line is an index into lines. A file that cannot be opened gives no uses and
// leaves both empty.
std::vector<Use> readUses(const QString& sources, const QString& file, QStringList& lines, QStringList& screens) {
    QFile f(sources + "/run/" + file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Reads the authored UTF-8 source, not the converted copy in <stage>. A CR left at a line's
    // end does no harm, since toBookText folds it when the text is written back.
    lines = QString::fromUtf8(f.readAll()).split('\n');
    static const QRegularExpression element(R"(^(button|switchone|switchgrp|minimize|close|_button)\b)");
    static const QRegularExpression place(R"(\bvx=(\d+)\s+vy=(\d+))");
    // A value ends at a semicolon or space, and the key must follow one of these or start the
    // line.
    static const QRegularExpression fn(R"((?:^|[ ;])(fn[1-4])=([^; ]+))");
    static const QRegularExpression backgroundLine(R"(^_?(?:screen|picture)=(\S+))");
    std::vector<Use> uses;
    QString background;
    bool header = false;
    QPoint at;
    for (int i = 0; i < lines.size(); ++i) {
        const QString l = lines[i].trimmed();
        if (auto m = backgroundLine.match(l); m.hasMatch()) {
            // Applies to the elements that follow, until the next screen or picture line.
            background = picKey(m.captured(1));
            screens << background;
            continue;
        }
        if (auto m = element.match(l); m.hasMatch()) {
            // The window's own buttons come before its screens and serve them all.
            header = m.captured(1) == "minimize" || m.captured(1) == "close";
            // Forgets the previous element's position, so a picture named before this element's
            // own vx/vy is not recorded at the wrong place. The pattern for positions accepts
            // digits alone, so -1 cannot come from a file.
            at = QPoint(-1, -1);
            continue;
        }
        // Read before the fn keys, so a position and the pictures on the same line belong
        // together.
        if (auto m = place.match(l); m.hasMatch()) at = QPoint(m.captured(1).toInt(), m.captured(2).toInt());
        for (auto it = fn.globalMatch(l); it.hasNext();) {
            const auto m = it.next();
            if (at.x() >= 0)
                uses.push_back({header ? QString() : background, at, file, i, m.captured(1) + "=" + m.captured(2)});
        }
    }
    return uses;
}

// The sky of a crop without its stars: each pixel the darkest of its neighbourhood (the stars are
// dots of a pixel or two; the sky's gradient hardly changes over a few pixels).
QImage StarlessSky(const QImage& sky) {
    // A separate output is needed: writing into the source would let dark pixels spread as the
    // loop goes on.
    QImage out(sky.size(), QImage::Format_RGB32);
    for (int y = 0; y < sky.height(); ++y)
        for (int x = 0; x < sky.width(); ++x) {
            int r = 255, g = 255, b = 255;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    // Coordinates are clamped at the borders, so edge pixels reuse the nearest
                    // ones instead of reading outside.
                    const QRgb v = sky.pixel(std::clamp(x + dx, 0, sky.width() - 1), std::clamp(y + dy, 0, sky.height() - 1));
                    // The channels are taken separately, so the result may mix the red of one
                    // neighbour with the blue of another.
                    r = std::min(r, qRed(v)), g = std::min(g, qGreen(v)), b = std::min(b, qBlue(v));
                }
            out.setPixel(x, y, qRgb(r, g, b));
        }
    return out;
}

// A background that is not in the map gives a null image, which callers must test for. Otherwise
// the result has the full size asked for, even where the rectangle leaves the picture; the
// averaging in placeControls relies on equal sizes.
QImage crop(const QString& background, QPoint at, QSize size) {
    auto it = pictures.find(background);
    if (it == pictures.end()) return {};
    return it->second.convertToFormat(QImage::Format_RGB32).copy(QRect(at, size));
}

// sky is a copy, so the caller's image stays as it was. The result keeps the sky's size and opaque
// format, with the control blended in by its alpha.
QImage onto(QImage sky, const QImage& control) {
    QPainter p(&sky);
    p.drawImage(0, 0, control);
    return sky;
}

// Gathers the references from the descriptions, makes one grounded picture for each place, and
// puts the remaining controls on a flat colour. It must run after the drawing steps have filled
// the map, before savePictures, and after convertTree, which would otherwise overwrite the
// descriptions rewritten here.
void placeControls(const QString& sources) {
    struct Text {
        QStringList lines, screens;
        bool changed = false;
    };
    std::map<QString, Text> texts;
    std::map<QString, std::vector<Use>> byPicture;
    for (const char* file : {"Struct.txt", "Tesaurus.txt", "Dialog.txt"}) {
        Text& t = texts[file];
        for (Use& u : readUses(sources, file, t.lines, t.screens)) {
            // Splits "fn1=btn\back-1.bmp" into the name, which groups the uses under
            // btn/back-1.bmp, and the key fn1.
            const QString value = u.key.mid(u.key.indexOf('=') + 1);
            u.key = u.key.left(u.key.indexOf('='));
            byPicture[picKey(value)].push_back(u);
        }
    }
    std::set<QString> placed;
    for (auto& [name, uses] : byPicture) {
        auto it = pictures.find(name);
        // A picture not drawn by this program, or one without alpha, needs no ground and keeps its
        // references.
        if (it == pictures.end() || !it->second.hasAlphaChannel()) continue;
        // A copy, because the first place stores its result under the same name; later places
        // still need the transparent original.
        const QImage control = it->second;
        // Places in the order the descriptions name them; one picture for each.
        std::vector<std::pair<QString, QPoint>> places;
        // Several keys can name the same picture at the same place, and they share one result.
        for (const Use& u : uses)
            if (std::find(places.begin(), places.end(), std::make_pair(u.background, u.at)) == places.end())
                places.emplace_back(u.background, u.at);
        for (std::size_t k = 0; k < places.size(); ++k) {
            const auto& [background, at] = places[k];
            QImage sky;
            if (background.isEmpty()) {
                // Every screen of its description: the mean of their skies without stars.
                const Use& first = *std::find_if(uses.begin(), uses.end(), [&](const Use& u) { return u.at == at && u.background.isEmpty(); });
                // The screens of the description that names the button, as crops of other files'
                // windows would falsify the mean.
                const QStringList& screens = texts[first.file].screens;
                std::vector<QImage> skies;
                for (const QString& s : screens) {
                    const QImage c = crop(s, at, control.size());
                    if (!c.isNull()) skies.push_back(StarlessSky(c));
                }
                // With no screen to stand on, the control is left for the flat ground of the last
                // pass.
                if (skies.empty()) continue;
                // Image data is shared until written: the first setPixel gives sky its own pixels,
                // so skies.front() still holds the original values for the mean.
                sky = skies.front();
                for (int y = 0; y < sky.height(); ++y)
                    for (int x = 0; x < sky.width(); ++x) {
                        int r = 0, g = 0, b = 0;
                        for (const QImage& c : skies) {
                            const QRgb v = c.pixel(x, y);
                            r += qRed(v), g += qGreen(v), b += qBlue(v);
                        }
                        const int n = int(skies.size());
                        // Whole-number mean for each channel: reds of 10, 12 and 15 give 37 / 3 =
                        // 12.
                        sky.setPixel(x, y, qRgb(r / n, g / n, b / n));
                    }
            } else {
                // A control with one known window keeps the stars behind it, so the crop joins the
                // window's picture without a seam.
                sky = crop(background, at, control.size());
            }
            if (sky.isNull()) continue;
            QString target = name;
            // The first place keeps the plain name, so its references stay unchanged. The second
            // place of btn/back-1.bmp becomes btn/back-1_2.bmp, and its references are rewritten.
            if (k > 0) {
                const int dot = name.lastIndexOf('.');
                target = name.left(dot) + QString("_%1").arg(k + 1) + name.mid(dot);
                for (const Use& u : uses)
                    if (u.background == background && u.at == at) {
                        Text& t = texts[u.file];
                        QString& line = t.lines[u.line];
                        // Rebuilt with backslashes, so the descriptions must spell these paths
                        // that way; a reference written with a forward slash is not found and ends
                        // in the exception below.
                        const QString from = u.key + "=" + QString(name).replace('/', '\\');
                        const int pos = line.indexOf(from, 0, Qt::CaseInsensitive);
                        if (pos < 0) throw std::runtime_error("cannot rename " + name.toStdString());
                        // The edit stays within its line, so the line indices held by other uses
                        // remain valid.
                        line.replace(pos, from.size(), u.key + "=" + QString(target).replace('/', '\\'));
                        t.changed = true;
                    }
            }
            // The stored picture is now opaque, so the last pass leaves it alone. Adding a key
            // does not disturb the loop, which walks byPicture.
            pictures[target] = onto(sky, control);
            placed.insert(target);
        }
    }
    // The controls no description places (the popup menu's items stand on the menu's ground).
    for (auto& [name, img] : pictures)
        if (img.hasAlphaChannel() && !placed.count(name) && name.endsWith(".bmp")) {
            QImage ground(img.size(), QImage::Format_RGB32);
            // The menu's own fill colour for its items, and the middle colour of SpaceBackground's
            // gradient for the rest.
            ground.fill(name.startsWith("pop/") ? QColor(0x10, 0x18, 0x3c) : QColor(0x0b, 0x12, 0x30));
            img = onto(ground, img);
        }
    for (auto& [file, t] : texts)
        if (t.changed) writeBytes(stage + "/run/" + file, toBookText(t.lines.join('\n').toUtf8(), file));
}

void savePictures() {
    // Runs last for the pictures, after grounding, and replaces a file of the same name that
    // convertTree copied.
    for (const auto& [rel, img] : pictures) savePicture(img, stage + "/run/" + rel);
}

// ---- sounds and clips ----------------------------------------------------------------------

void writeSounds() {
    const int rate = 22050;
    auto wav = [&](const QString& rel, const std::vector<Note>& notes, double vol, double harm) {
        // One rate goes both to the synthesis and into the file; if they differed, pitch and tempo
        // would change on playback.
        writeBytes(disk + "/" + rel, WavFile(Synthesize(notes, rate, vol, harm), rate));
    };
    wav("sounds/click.wav", {{NoteHz(88), 0.03}}, 0.5, 0.1);
    wav("sounds/page.wav", {{NoteHz(76), 0.05}, {NoteHz(83), 0.08}}, 0.4, 0.2);
    wav("sounds/comet.wav",
        {{NoteHz(84), 0.12}, {NoteHz(88), 0.12}, {NoteHz(91), 0.12}, {NoteHz(96), 0.5}}, 0.6, 0.3);
    // Stand-in for the spoken greeting; the build replaces it with speech when it can.
    wav("sounds/voice.wav", {{NoteHz(72), 0.2}, {NoteHz(79), 0.2}, {NoteHz(76), 0.6}}, 0.5, 0.3);

    // Two background songs: slow arpeggios over a bass line.
    auto song = [](const std::vector<int>& chords, int bars) {
        // Each bar plays eight notes up and down from its root, and the roots repeat when the bars
        // outnumber them: 8 bars over 4 roots go through the sequence twice. Root 57 gives notes
        // 57, 64, 69, 73, 76, 73, 69, 64.
        std::vector<Note> n;
        for (int b = 0; b < bars; ++b) {
            int root = chords[std::size_t(b) % chords.size()];
            const int shape[] = {0, 7, 12, 16, 19, 16, 12, 7};
            for (int s : shape) n.push_back({NoteHz(root + s), 0.22});
        }
        return n;
    };
    wav("music/song1.wav", song({57, 53, 48, 55}, 8), 0.35, 0.25);  // A minor, F, C, G
    wav("music/song2.wav", song({48, 55, 57, 52}, 8), 0.35, 0.4);   // C, G, Am, Em
}

void writeClips() {
    auto clip = [](const QString& file, int w, int h, int frames, int fps, bool titles) {
        std::vector<std::string> jpegs;
        for (int f = 0; f < frames; ++f) {
            double t = double(f) / fps;
            // The planets move at three times the clip's own time: the last of 48 frames at 12 fps
            // shows 47 / 12 * 3 = 11.75. Clips narrower than 300 pixels get no labels, as these
            // would crowd the picture.
            QImage img = Orrery(w, h, t * 3, w >= 300);
            if (titles) {
                // The title fades in over the first third: with 48 frames, frame 8 has alpha 127
                // and from frame 16 on it is 255. The lower limit of 1 avoids a division by zero
                // in clips of fewer than three frames.
                int alpha = std::min(255, f * 255 / std::max(1, frames / 3));
                text(img, QRectF(0, h - 44, w, 36), u("Солнечная система"), h / 10,
                     QColor(0xff, 0xd8, 0x70, alpha), true, Qt::AlignCenter);
            }
            jpegs.push_back(jpeg(img));
        }
        writeBytes(file, MjpegAvi(jpegs, w, h, fps));
    };
    clip(disk + "/clips/rolic.avi", 320, 240, 48, 12, true);
    clip(disk + "/clips/orbit.avi", 220, 160, 60, 12, false);
    clip(disk + "/car.avi", 656, 259, 36, 12, false);  // the cover's 3D view
}

// ---- archives and the program file -----------------------------------------------------------

std::string readAll(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + file.toStdString());
    return f.readAll().toStdString();
}

void writeArchives(const QString& sources) {
    const QString in = sources + "/archive";
    // A fixed time instead of the clock's, so the entries do not differ from one run to the next.
    const std::uint32_t when = DosDateTime(2024, 3, 20, 12, 0, 0);
    // Archive texts go through the same conversion as the book's, so an unpacked file is also
    // Windows-1251 with CR LF.
    auto textOf = [&](const QString& rel) { return toBookText(QByteArray::fromStdString(readAll(in + "/" + rel)), rel); };

    // Names inside the archive use backslashes while the sources are read with forward slashes.
    // Each folder entry stands before the files in it.
    std::vector<RarItem> rar = {
        {"readme.txt", textOf("readme.txt"), false, when},
        {"planets", "", true, when},
        {"planets\\inner.txt", textOf("planets/inner.txt"), false, when},
        {"planets\\outer.txt", textOf("planets/outer.txt"), false, when},
        {"tables", "", true, when},
        {"tables\\orbits.txt", textOf("tables/orbits.txt"), false, when},
    };
    writeBytes(disk + "/files/planets.rar", WriteRar4Store(rar));
    // The same notes without folder entries: the listing then derives the folders from the paths.
    std::vector<RarItem> flat;
    for (const RarItem& it : rar)
        if (!it.folder) flat.push_back(it);
    writeBytes(disk + "/files/notes.rar", WriteRar4Store(flat));

    // The zip is offered for saving; libarchive writes it.
    QString zipFile = disk + "/files/orbits.zip";
    // libarchive creates the file but not its folder.
    ensureDir(zipFile);
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, zipFile.toLocal8Bit().constData()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write " + zipFile.toStdString());
    for (const char* rel : {"tables/orbits.txt", "readme.txt"}) {
        std::string data = textOf(rel);
        archive_entry* e = archive_entry_new();
        // Just the file name is stored, so tables/orbits.txt lies at the top of the zip as
        // orbits.txt.
        archive_entry_set_pathname(e, QFileInfo(rel).fileName().toLocal8Bit().constData());
        // The size goes into the entry before its header is written, and must equal the number of
        // bytes passed as data.
        archive_entry_set_size(e, la_int64_t(data.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_mtime(e, 1710936000, 0);
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    }
    // Closing writes the zip's directory at the end of the file, so an error can still appear
    // here.
    if (archive_write_close(a) != ARCHIVE_OK) throw std::runtime_error("zip write failed");
    archive_write_free(a);

    // A harmless "program" for the .exe link: a script that only prints a line.
    QString exe = disk + "/files/orrery.exe";
    writeBytes(exe, "#!/bin/sh\necho \"Orrery: the demo book's program link works.\"\n");
    // Set after the file exists, and added to its present permissions so that reading and writing
    // stay allowed.
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner |
                                   QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

}  // namespace

int main(int argc, char** argv) {
    // Needed for fonts, which the text drawing uses. It comes before the argument check because Qt
    // removes its own options from argc and argv.
    QGuiApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: eb_demo_gen <sources> <stage> <disk> <work>\n");
        return 2;
    }
    QString sources = QString::fromLocal8Bit(argv[1]);
    stage = QString::fromLocal8Bit(argv[2]);
    disk = QString::fromLocal8Bit(argv[3]);
    work = QString::fromLocal8Bit(argv[4]);
    try {
        // The order matters from here on: the copies come first because later steps overwrite some
        // of them, the drawing steps fill the map, placeControls grounds the controls, and
        // savePictures writes the result.
        convertTree(sources + "/run", stage + "/run");
        convertTree(sources + "/disk", disk);
        convertTree(sources + "/work", work);
        drawScreens();
        drawControls();
        drawDialogs();
        drawPagePictures();
        drawSlides();
        placeControls(sources);
        savePictures();
        writeSounds();
        writeClips();
        writeArchives(sources);
    } catch (const std::exception& e) {
        // A failure in any step ends here with exit code 1, against 2 for wrong usage. Files
        // written before it stay where they are.
        std::fprintf(stderr, "eb_demo_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
