// Planets drawn as lit spheres: every pixel of the disc is a point of the globe, coloured from a
// procedural surface (noise, bands, craters, clouds, ice caps) and shaded by the sunlight with a
// soft terminator, limb darkening and, where the planet has air, a thin glowing rim. Saturn's
// rings are a transparent, banded annulus in the ring plane, partly behind and partly in front.
#include "draw.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace demo {
namespace {

struct Rgb {
    double r, g, b;
};
Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb Mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }
Rgb FromQ(const QColor& c) { return {c.redF(), c.greenF(), c.blueF()}; }
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double Smooth(double e0, double e1, double x) {
    const double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Value noise on an integer lattice in three dimensions, smoothly interpolated.
double Lattice(int x, int y, int z, std::uint32_t seed) {
    std::uint32_t h = seed ^ (std::uint32_t(x) * 0x8da6b343u) ^ (std::uint32_t(y) * 0xd8163841u) ^
                      (std::uint32_t(z) * 0xcb1ab31fu);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffffff) / double(0xffffff);
}

double Noise(double x, double y, double z, std::uint32_t seed) {
    const int xi = int(std::floor(x)), yi = int(std::floor(y)), zi = int(std::floor(z));
    const double fx = x - xi, fy = y - yi, fz = z - zi;
    const double u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy), w = fz * fz * (3 - 2 * fz);
    auto L = [&](int dx, int dy, int dz) { return Lattice(xi + dx, yi + dy, zi + dz, seed); };
    const double x00 = L(0, 0, 0) + (L(1, 0, 0) - L(0, 0, 0)) * u;
    const double x10 = L(0, 1, 0) + (L(1, 1, 0) - L(0, 1, 0)) * u;
    const double x01 = L(0, 0, 1) + (L(1, 0, 1) - L(0, 0, 1)) * u;
    const double x11 = L(0, 1, 1) + (L(1, 1, 1) - L(0, 1, 1)) * u;
    const double y0 = x00 + (x10 - x00) * v, y1 = x01 + (x11 - x01) * v;
    return y0 + (y1 - y0) * w;
}

// Fractal sum of octaves, about 0..1.
double Fbm(double x, double y, double z, std::uint32_t seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0, f = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * Noise(x * f, y * f, z * f, seed + 101u * std::uint32_t(i));
        norm += amp;
        amp *= 0.5;
        f *= 2.03;
    }
    return sum / norm;
}

std::uint32_t SeedOf(const char* name) {
    std::uint32_t h = 2166136261u;
    for (const char* c = name; *c; ++c) h = (h ^ std::uint8_t(*c)) * 16777619u;
    return h;
}

enum class Kind { Rocky, Cratered, Earth, Mars, Venus, Banded, Ice };

Kind KindOf(const Planet& p) {
    const char* f = p.file;
    if (!std::strcmp(f, "earth")) return Kind::Earth;
    if (!std::strcmp(f, "mars")) return Kind::Mars;
    if (!std::strcmp(f, "venus")) return Kind::Venus;
    if (!std::strcmp(f, "mercury") || !std::strcmp(f, "moon")) return Kind::Cratered;
    if (!std::strcmp(f, "jupiter") || !std::strcmp(f, "saturn")) return Kind::Banded;
    if (!std::strcmp(f, "uranus") || !std::strcmp(f, "neptune")) return Kind::Ice;
    return Kind::Rocky;
}

bool HasAir(Kind k) { return k == Kind::Earth || k == Kind::Venus || k == Kind::Ice || k == Kind::Banded; }

// Surface colour at a point of the unit sphere (x right, y down, z towards the viewer), in the
// planet's own frame.
Rgb Surface(const Planet& p, Kind kind, double x, double y, double z, std::uint32_t seed) {
    const Rgb base = FromQ(p.color);
    const Rgb band = p.band.isValid() ? FromQ(p.band) : base * 0.8;
    const double lat = y;  // -1 north pole .. 1 south pole
    switch (kind) {
        case Kind::Earth: {
            const double land = Fbm(x * 1.6, y * 1.6, z * 1.6, seed, 6);
            const double ice = Smooth(0.78, 0.86, std::abs(lat) + (land - 0.5) * 0.15);
            Rgb c = land > 0.57 ? Mix(Rgb{0.20, 0.40, 0.16}, Rgb{0.55, 0.47, 0.30}, Smooth(0.62, 0.78, land))
                                : Mix(Rgb{0.04, 0.16, 0.42}, FromQ(p.color), Smooth(0.3, 0.57, land));
            c = Mix(c, Rgb{0.95, 0.96, 0.98}, ice);
            const double cloud = Smooth(0.52, 0.68, Fbm(x * 2.4 + 7, y * 3.2, z * 2.4, seed + 7, 5));
            return Mix(c, Rgb{1, 1, 1}, cloud * 0.85);
        }
        case Kind::Mars: {
            const double n = Fbm(x * 2, y * 2, z * 2, seed, 6);
            Rgb c = Mix(base * 0.65, Mix(base, Rgb{0.86, 0.55, 0.36}, 0.4), Smooth(0.35, 0.65, n));
            const double cap = Smooth(0.86, 0.92, std::abs(lat) + (n - 0.5) * 0.1);
            return Mix(c, Rgb{0.96, 0.94, 0.92}, cap);
        }
        case Kind::Venus: {
            const double n = Fbm(x * 1.2 + 3, y * 4.0, z * 1.2, seed, 5);
            return Mix(base * 0.9, FromQ(p.band), Smooth(0.3, 0.75, n));
        }
        case Kind::Cratered: {
            const double n = Fbm(x * 3, y * 3, z * 3, seed, 6);
            Rgb c = Mix(base * 0.7, base * 1.08, n);
            // Craters: cells of a coarse lattice, each holding a round dip with a bright rim.
            const double s = 5.0;
            const double cx = x * s, cy = y * s, cz = z * s;
            double crater = 0;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) {
                        const int ix = int(std::floor(cx)) + dx, iy = int(std::floor(cy)) + dy,
                                  iz = int(std::floor(cz)) + dz;
                        const double px = ix + Lattice(ix, iy, iz, seed + 11);
                        const double py = iy + Lattice(ix, iy, iz, seed + 12);
                        const double pz = iz + Lattice(ix, iy, iz, seed + 13);
                        const double rad = 0.15 + 0.3 * Lattice(ix, iy, iz, seed + 14);
                        const double d = std::sqrt((cx - px) * (cx - px) + (cy - py) * (cy - py) + (cz - pz) * (cz - pz)) / rad;
                        if (d < 1.15) crater = std::max(crater, d < 1 ? -0.25 * (1 - d * d) : 0.18 * (1.15 - d) / 0.15);
                    }
            return c * (1 + crater);
        }
        case Kind::Banded: {
            const double turb = Fbm(x * 3, y * 6, z * 3, seed, 5) - 0.5;
            const double b = std::sin((lat + turb * 0.08) * 22.0 + std::sin(lat * 7) * 1.5);
            Rgb c = Mix(base, band, Smooth(-0.3, 0.6, b));
            c = Mix(c, base * 1.12, Smooth(0.55, 0.8, Fbm(x * 6, y * 10, z * 6, seed + 3, 4)) * 0.5);
            if (!std::strcmp(p.file, "jupiter")) {
                // The great red spot: an oval storm south of the equator.
                const double sx = (x + 0.35) / 0.22, sy = (y - 0.35) / 0.11;
                const double d = sx * sx + sy * sy;
                if (z > 0 && d < 1) c = Mix(c, Rgb{0.72, 0.32, 0.20}, Smooth(1, 0.3, d));
            }
            return c;
        }
        case Kind::Ice: {
            const double b = std::sin(lat * 9 + (Fbm(x * 2, y * 5, z * 2, seed, 4) - 0.5) * 1.2);
            return Mix(base * 0.92, band.r == base.r * 0.8 ? base * 1.06 : band, Smooth(0.2, 1, b) * 0.45);
        }
        case Kind::Rocky:
            break;
    }
    return Mix(base * 0.8, base, Fbm(x * 3, y * 3, z * 3, seed, 5));
}

// Over-blends a colour with coverage a (0..1) onto a pixel.
void Blend(QRgb& px, Rgb c, double a) {
    a = Clamp01(a);
    const int r = int(std::lround(qRed(px) * (1 - a) + Clamp01(c.r) * 255 * a));
    const int g = int(std::lround(qGreen(px) * (1 - a) + Clamp01(c.g) * 255 * a));
    const int b = int(std::lround(qBlue(px) * (1 - a) + Clamp01(c.b) * 255 * a));
    px = qRgba(r, g, b, std::max(qAlpha(px), int(a * 255)));
}

// Ring plane: tilted towards the viewer; returns the ring colour and opacity at a point, none
// outside the rings.
struct RingHit {
    bool hit = false;
    bool front = false;
    Rgb color{};
    double alpha = 0;
};
constexpr double kRingTilt = 0.26;  // minor/major axis ratio of the rings as seen
constexpr double kRingInner = 1.25, kRingOuter = 2.25;

RingHit Ring(double x, double y, const Planet& p) {
    RingHit h;
    const double ry = y / kRingTilt;
    const double d = std::sqrt(x * x + ry * ry);
    if (d < kRingInner || d > kRingOuter) return h;
    const double t = (d - kRingInner) / (kRingOuter - kRingInner);
    // Bands of denser and thinner ring matter, and the dark gap two thirds out.
    double dens = 0.55 + 0.35 * std::sin(t * 38) * std::sin(t * 11 + 1);
    if (t > 0.62 && t < 0.68) dens *= 0.12;
    dens *= Smooth(0, 0.05, t) * Smooth(1, 0.93, t);
    h.hit = true;
    h.front = y > 0;
    h.color = Mix(FromQ(p.band), Rgb{0.95, 0.9, 0.78}, 0.5 + 0.5 * std::sin(t * 23));
    h.alpha = Clamp01(dens) * 0.85;
    return h;
}

}  // namespace

void DrawPlanet(QImage& img, QPointF c, double r, const Planet& p) {
    if (r <= 0.5) return;
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
        img = img.convertToFormat(QImage::Format_ARGB32);
    const Kind kind = KindOf(p);
    const std::uint32_t seed = SeedOf(p.file);
    const double tilt = p.rings ? 0.45 : 0.2;  // axial tilt seen on the picture (radians)
    const double ct = std::cos(tilt), st = std::sin(tilt);
    // Sunlight from the upper left, a little in front of the planet.
    double lx = -0.62, ly = -0.42, lz = 0.66;
    const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    lx /= ln, ly /= ln, lz /= ln;
    const bool air = HasAir(kind);

    const double reach = p.rings ? r * kRingOuter + 1 : r + 2;
    const int x0 = std::max(0, int(std::floor(c.x() - reach))), x1 = std::min(img.width() - 1, int(std::ceil(c.x() + reach)));
    const int y0 = std::max(0, int(std::floor(c.y() - reach))), y1 = std::min(img.height() - 1, int(std::ceil(c.y() + reach)));
    // Supersampling at the edges of small planets keeps them round.
    const int ss = r < 12 ? 3 : 2;
    for (int py = y0; py <= y1; ++py) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(py));
        for (int px = x0; px <= x1; ++px) {
            Rgb acc{0, 0, 0};
            double cover = 0;
            Rgb ringBackAcc{0, 0, 0}, ringFrontAcc{0, 0, 0};
            double ringBack = 0, ringFront = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const double fx = (px + (sx + 0.5) / ss - c.x()) / r;
                    const double fy = (py + (sy + 0.5) / ss - c.y()) / r;
                    if (p.rings) {
                        // Ring coordinates turn with the planet's tilt.
                        const double rx = fx * ct + fy * st, ry = -fx * st + fy * ct;
                        const RingHit h = Ring(rx, ry, p);
                        if (h.hit) {
                            // The planet's shadow falls on the far part of the rings.
                            const bool shadow = !h.front && rx > 0.2 && std::abs(ry) < 0.6 && rx < 1.9;
                            const Rgb col = shadow ? h.color * 0.35 : h.color;
                            if (h.front) ringFrontAcc = ringFrontAcc + col * h.alpha, ringFront += h.alpha;
                            else ringBackAcc = ringBackAcc + col * h.alpha, ringBack += h.alpha;
                        }
                    }
                    const double d2 = fx * fx + fy * fy;
                    if (d2 > 1) continue;
                    const double fz = std::sqrt(1 - d2);
                    // Into the planet's frame: undo the axial tilt on the picture.
                    const double ux = fx * ct + fy * st, uy = -fx * st + fy * ct;
                    Rgb s = Surface(p, kind, ux, uy, fz, seed);
                    const double lambert = fx * lx + fy * ly + fz * lz;
                    // Soft terminator, a little light scattered onto the night side.
                    const double light = 0.04 + 0.96 * Smooth(-0.08, 0.35, lambert) * (0.55 + 0.45 * Clamp01(lambert));
                    Rgb col = s * light;
                    // Limb darkening, and the bright rim of an atmosphere on the day side.
                    col = col * (0.75 + 0.25 * fz);
                    if (air) {
                        const double rim = std::pow(1 - fz, 3.0) * Smooth(-0.2, 0.5, lambert);
                        col = col + Mix(FromQ(p.color), Rgb{0.8, 0.9, 1.0}, 0.5) * (rim * 0.9);
                    }
                    // A faint specular glint on the oceans.
                    if (kind == Kind::Earth) {
                        const double hx = lx, hy = ly, hz = lz + 1;
                        const double hn = std::sqrt(hx * hx + hy * hy + hz * hz);
                        const double glint = std::pow(Clamp01((fx * hx + fy * hy + fz * hz) / hn), 40);
                        col = col + Rgb{0.5, 0.55, 0.6} * (glint * 0.5);
                    }
                    acc = acc + col;
                    cover += 1;
                }
            const double n = ss * ss;
            QRgb& out = line[px];
            if (ringBack > 0) Blend(out, ringBackAcc * (1 / ringBack), ringBack / n);
            if (cover > 0) Blend(out, acc * (1 / cover), cover / n);
            if (ringFront > 0) Blend(out, ringFrontAcc * (1 / ringFront), ringFront / n);
        }
    }
}

}  // namespace demo
