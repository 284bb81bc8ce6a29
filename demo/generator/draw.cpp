/*
 * Paints the demo book's pictures with QPainter, each into a fresh QImage returned by value or
 * onto an image the caller passes in. SpaceBackground is the ground for the orrery, dialogs,
 * portraits and comet; Plate is the ground for TextButton. The backgrounds and diagrams are
 * opaque, while the controls keep an alpha channel, and main.cpp relies on that difference to find
 * the pictures it must set on a sky. Star places come from a seed, so the same arguments give the
 * same stars.
 */
#include "draw.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace demo {
namespace {

const QColor kGold(0xd9, 0xb0, 0x4c);
// Highlight partner of kGold: outlines and glyphs under the pointer, and dialog titles.
const QColor kGoldLight(0xff, 0xd8, 0x70);
const QColor kInk(0xe8, 0xec, 0xff);

// The size is in pixels, not points, so text fits its fixed-size picture whatever the screen's
// resolution setting.
QFont uiFont(int px, bool bold = false) {
    QFont f("Liberation Sans");
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Render hints belong to the painter and not to the image, so each new QPainter needs this call
// again.
void prepare(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

}  // namespace

// The order is part of the contract: Orrery and main.cpp pick Russian names by position, and the
// slides take entries 2, 4 and 5. Orbits stay below 1, which keeps the ellipses inside the radii
// Orrery computes. The list is built on the first call and lives until the program ends.
const std::vector<Planet>& Planets() {
    static const std::vector<Planet> list = {
        {"mercury", QColor(0x9a, 0x93, 0x8c), QColor(), 0.38, false, 0.14, 4.1},
        {"venus", QColor(0xe3, 0xc1, 0x7a), QColor(0xf2, 0xdc, 0xa8), 0.95, false, 0.21, 1.6},
        {"earth", QColor(0x2f, 0x6f, 0xd0), QColor(0x3c, 0xa0, 0x50), 1.0, false, 0.29, 1.0},
        {"mars", QColor(0xc4, 0x55, 0x2e), QColor(0xa0, 0x40, 0x20), 0.53, false, 0.37, 0.53},
        {"jupiter", QColor(0xd2, 0xa8, 0x7c), QColor(0xa8, 0x70, 0x48), 2.2, false, 0.52, 0.084},
        {"saturn", QColor(0xe2, 0xcc, 0x90), QColor(0xc8, 0xa8, 0x68), 1.9, true, 0.66, 0.034},
        {"uranus", QColor(0x9a, 0xd8, 0xe0), QColor(), 1.4, false, 0.80, 0.012},
        {"neptune", QColor(0x3a, 0x5c, 0xd8), QColor(0x30, 0x48, 0xb0), 1.35, false, 0.93, 0.006},
    };
    return list;
}

QImage SpaceBackground(int w, int h, quint32 seed, const std::vector<QRectF>& clear) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    prepare(p);
    // The gradient reaches its last colour one long side away from a centre set left of and above
    // the middle; pixels farther out keep that colour.
    QRadialGradient g(QPointF(w * 0.3, h * 0.35), std::max(w, h));
    g.setColorAt(0, QColor(0x1d, 0x2a, 0x5e));
    g.setColorAt(0.6, QColor(0x0b, 0x12, 0x30));
    g.setColorAt(1, QColor(0x04, 0x06, 0x14));
    p.fillRect(img.rect(), g);
    QRandomGenerator rnd(seed);
    // The star count follows the area: 200 x 200 gives 40000 / 900 = 44 stars, 800 x 560 gives
    // 497.
    for (int i = 0; i < w * h / 900; ++i) {
        QPointF at(rnd.bounded(w), rnd.bounded(h));
        // Brightness runs from 120 to 254; about one star in ten gets the larger radius.
        int b = 120 + int(rnd.bounded(135));
        double r = rnd.bounded(100) < 90 ? 0.6 : 1.3;
        // Skipped after its numbers are drawn: the other stars keep their places.
        if (std::any_of(clear.begin(), clear.end(), [&](const QRectF& c) { return c.adjusted(-2, -2, 2, 2).contains(at); }))
            continue;
        p.setPen(Qt::NoPen);
        // Blue is lifted by 30 for a cold tint and capped, since 254 + 30 would leave the colour
        // range.
        p.setBrush(QColor(b, b, std::min(255, b + 30)));
        p.drawEllipse(at, r, r);
    }
    return img;
}

void DrawSun(QImage& img, QPointF c, double r) {
    QPainter p(&img);
    prepare(p);
    QRadialGradient glow(c, r * 2.4);
    glow.setColorAt(0, QColor(255, 230, 140, 200));
    glow.setColorAt(0.4, QColor(255, 170, 40, 90));
    // Alpha falls to zero exactly at the ellipse's rim, so the glow ends without a visible edge.
    glow.setColorAt(1, QColor(255, 120, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, r * 2.4, r * 2.4);
    // The gradient's centre is moved up and left of the disc's, which makes the ball look lit from
    // there and darker at the lower right.
    QRadialGradient body(c - QPointF(r * 0.3, r * 0.3), r * 1.3);
    body.setColorAt(0, QColor(255, 252, 220));
    body.setColorAt(0.5, QColor(255, 210, 80));
    body.setColorAt(1, QColor(240, 130, 20));
    p.setBrush(body);
    p.drawEllipse(c, r, r);
}

QImage Orrery(int w, int h, double t, bool labels) {
    // A fixed seed keeps the stars still from one clip frame to the next; of the whole picture, t
    // moves just the planets and their labels.
    QImage img = SpaceBackground(w, h, 7);
    QPointF c(w / 2.0, h / 2.0);
    double rx = w * 0.48, ry = h * 0.46;
    {
        // This painter is scoped to end before DrawSun opens its own: an image takes one active
        // painter at a time.
        QPainter p(&img);
        prepare(p);
        p.setPen(QPen(QColor(120, 140, 200, 110), 1));
        p.setBrush(Qt::NoBrush);
        for (const Planet& pl : Planets()) p.drawEllipse(c, rx * pl.orbit, ry * pl.orbit);
    }
    // Common scale for sun, planets and labels, from the shorter side: 656 x 259 gives 3.7 pixels,
    // so the sun's radius is 11.84. Small pictures stop at 2.
    double unit = std::max(2.0, std::min(w, h) / 70.0);
    DrawSun(img, c, unit * 3.2);
    int i = 0;
    for (const Planet& pl : Planets()) {
        // Each planet starts 0.7 radians after the one before, so they do not stand in a row at t
        // = 0. Mars (i = 3) at t = 2 is at 2.1 + 2 * 0.53 * 1.6 = 3.796.
        double a = 0.7 * i + t * pl.speed * 1.6;
        QPointF at(c.x() + rx * pl.orbit * std::cos(a), c.y() + ry * pl.orbit * std::sin(a));
        // Sizes are compressed: Mercury's 0.38 gives 1.03 units and Jupiter's 2.2 gives 2.12, so
        // small planets stay visible.
        DrawPlanet(img, at, unit * (0.8 + pl.size * 0.6), pl);
        if (labels) {
            QPainter p(&img);
            prepare(p);
            p.setFont(uiFont(std::max(9, int(unit * 2.2))));
            p.setPen(QColor(200, 210, 255, 200));
            static const char* names[] = {"Меркурий", "Венера", "Земля",  "Марс",
                                          "Юпитер",   "Сатурн", "Уран", "Нептун"};
            p.drawText(at + QPointF(unit * 2.2, -unit * 1.2), QString::fromUtf8(names[i]));
        }
        ++i;
    }
    return img;
}

// Controls are drawn on nothing: the book's build sets them on the sky where they sit.
QImage Plate(int w, int h, Look look) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is blended onto
    // it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    prepare(p);
    QLinearGradient g(0, 0, 0, h);
    switch (look) {
    case Look::Up:
        g.setColorAt(0, QColor(0x34, 0x46, 0x8c));
        g.setColorAt(1, QColor(0x16, 0x20, 0x4c));
        p.setPen(QPen(kGold, 1.5));
        break;
    case Look::Hover:
        g.setColorAt(0, QColor(0x4c, 0x66, 0xc0));
        g.setColorAt(1, QColor(0x22, 0x32, 0x78));
        p.setPen(QPen(kGoldLight, 2));
        break;
    case Look::Down:
        // The gradient runs dark to light here, the reverse of the other looks, so the plate seems
        // pushed in.
        g.setColorAt(0, QColor(0x10, 0x18, 0x3a));
        g.setColorAt(1, QColor(0x2a, 0x3a, 0x7a));
        p.setPen(QPen(kGold, 1.5));
        break;
    }
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), h / 3.0, h / 3.0);
    return img;
}

QImage IconButton(int size, const QString& glyph, Look look) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    prepare(p);
    QRadialGradient g(QPointF(size * 0.35, size * 0.3), size);
    QColor a = look == Look::Hover ? QColor(0x5a, 0x78, 0xd8) : QColor(0x34, 0x46, 0x8c);
    QColor b = look == Look::Down ? QColor(0x0c, 0x12, 0x30) : QColor(0x14, 0x1c, 0x44);
    // Pressed swaps the two colours, putting the dark one at the highlight; the glyph also moves
    // by a pixel below.
    g.setColorAt(0, look == Look::Down ? b : a);
    g.setColorAt(1, look == Look::Down ? a : b);
    p.setBrush(g);
    p.setPen(QPen(look == Look::Hover ? kGoldLight : kGold, 1.5));
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    p.setPen(look == Look::Hover ? kGoldLight : kInk);
    QFont f("DejaVu Sans");
    // A glyph string of two characters gets a smaller font to fit the circle: at size 36, one
    // character is 18 pixels high and two are 12.
    f.setPixelSize(int(size * (glyph.size() > 1 ? 0.34 : 0.5)));
    f.setBold(true);
    p.setFont(f);
    QRectF box(0, 0, size, size);
    if (look == Look::Down) box.translate(1, 1);
    p.drawText(box, Qt::AlignCenter, glyph);
    return img;
}

QImage SwitchPlate(int w, int h, int state, bool round) {
    // state 1 off, 2 off + pointer, 3 on + pointer, 4 on
    bool on = state >= 3, hover = state == 2 || state == 3;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    prepare(p);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, on ? QColor(0x1e, 0x5a, 0x4a) : QColor(0x2c, 0x3a, 0x70));
    g.setColorAt(1, on ? QColor(0x0c, 0x30, 0x26) : QColor(0x14, 0x1c, 0x40));
    p.setBrush(g);
    p.setPen(QPen(hover ? kGoldLight : kGold, hover ? 2 : 1.5));
    if (round)
        p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), h / 2.0, h / 2.0);
    else
        p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 5, 5);
    // the lamp
    double r = h * 0.18;
    // The round switch has its lamp at the bottom centre, the flat one at the left end: 64 x 40
    // round puts it at (32, 32), 150 x 28 flat at (12.6, 14).
    QPointF lamp(round ? w / 2.0 : h * 0.45, round ? h * 0.8 : h / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(0x60, 0xff, 0x90) : QColor(0x50, 0x58, 0x70));
    p.drawEllipse(lamp, r, r);
    return img;
}

QImage DialogBackground(int w, int h, const QString& title, const QString& message) {
    // The seed depends on the size alone, so dialogs of equal size share their stars.
    QImage img = SpaceBackground(w, h, quint32(w * 31 + h));
    QPainter p(&img);
    prepare(p);
    p.setPen(QPen(kGold, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
    p.setPen(kGoldLight);
    p.setFont(uiFont(14, true));
    p.drawText(QRectF(12, 6, w - 60, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!message.isEmpty()) {
        p.setPen(kInk);
        p.setFont(uiFont(14));
        p.drawText(QRectF(16, 36, w - 32, 44), Qt::AlignCenter | Qt::TextWordWrap, message);
    }
    return img;
}

QImage TextButton(int w, int h, const QString& text, Look look) {
    QImage img = Plate(w, h, look);
    QPainter p(&img);
    prepare(p);
    p.setPen(look == Look::Hover ? kGoldLight : kInk);
    p.setFont(uiFont(std::max(9, h / 2), true));
    QRectF box(0, 0, w, h);
    if (look == Look::Down) box.translate(1, 1);
    p.drawText(box, Qt::AlignCenter, text);
    return img;
}

QImage PlanetPortrait(int w, int h, const Planet& pl, const QString& caption) {
    QImage img = SpaceBackground(w, h, quint32(pl.size * 1000));
    // A ringed planet gets a smaller ball to leave room for the rings: 44 pixels instead of 68 in
    // a 200 x 200 picture.
    double r = std::min(w, h) * (pl.rings ? 0.22 : 0.34);
    DrawPlanet(img, QPointF(w / 2.0, h / 2.0 - (caption.isEmpty() ? 0 : 8)), r, pl);
    if (!caption.isEmpty()) {
        QPainter p(&img);
        prepare(p);
        p.setPen(kInk);
        p.setFont(uiFont(std::max(11, h / 14), true));
        p.drawText(QRectF(0, h - h / 6.0, w, h / 6.0), Qt::AlignCenter, caption);
    }
    return img;
}

QImage Comet(int w, int h) {
    QImage img = SpaceBackground(w, h, 99);
    QPainter p(&img);
    prepare(p);
    QPointF head(w * 0.72, h * 0.35);
    QLinearGradient tail(head, QPointF(w * 0.05, h * 0.9));
    tail.setColorAt(0, QColor(200, 230, 255, 220));
    tail.setColorAt(1, QColor(120, 160, 255, 0));
    QPainterPath path;
    // The tail is a four-cornered shape, narrow at the head and wide at the lower left, fading out
    // along its length. The coma is drawn after it and hides its blunt start.
    path.moveTo(head + QPointF(0, -h * 0.03));
    path.lineTo(QPointF(w * 0.02, h * 0.8));
    path.lineTo(QPointF(w * 0.12, h * 0.98));
    path.lineTo(head + QPointF(0, h * 0.03));
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(path, tail);
    QRadialGradient coma(head, h * 0.07);
    coma.setColorAt(0, Qt::white);
    coma.setColorAt(1, QColor(180, 210, 255, 0));
    p.setBrush(coma);
    p.drawEllipse(head, h * 0.07, h * 0.07);
    return img;
}

}  // namespace demo
