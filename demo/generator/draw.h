#pragma once
// Pictures of the demo book: skin, controls, dialogs, popups, page and slide pictures, clip
// frames. Everything is drawn here so that the repository holds no bitmaps.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

namespace demo {

struct Planet {
    const char* file;   // base of the picture file names
    QColor color;       // main colour
    QColor band;        // colour of the cloud bands (invalid: none)
    double size;        // relative radius
    bool rings;
    double orbit;       // relative orbit radius in the diagrams
    double speed;       // relative angular speed in the clips
};
const std::vector<Planet>& Planets();

enum class Look { Up, Hover, Down };

// A starry sky; no star falls inside `clear` (titles: a star on a letter reads as a diacritic).
QImage SpaceBackground(int w, int h, quint32 seed, const std::vector<QRectF>& clear = {});
void DrawPlanet(QImage& img, QPointF centre, double radius, const Planet& p);
void DrawSun(QImage& img, QPointF centre, double radius);
// Sun, orbits and planets at time t (seconds): the cover picture and every clip frame.
QImage Orrery(int w, int h, double t, bool labels);

// Controls, on a transparent ground (the build sets them on the window's picture).
QImage Plate(int w, int h, Look look);
QImage IconButton(int size, const QString& glyph, Look look);
// Four looks of a switch: off, off under the pointer, on under the pointer, on.
QImage SwitchPlate(int w, int h, int state, bool round);

QImage DialogBackground(int w, int h, const QString& title, const QString& message);
QImage TextButton(int w, int h, const QString& text, Look look);

QImage PlanetPortrait(int w, int h, const Planet& p, const QString& caption);
QImage Comet(int w, int h);

}  // namespace demo
