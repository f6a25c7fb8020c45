// The bike and wheel pictures, painted rectangle by rectangle of the atlas
// from integer noise, plus the maps the lit shader reads with them. The
// normal maps come from a height picture of the same layout (panel edges,
// seat stitching, knurling, tread), turned into tangent-space normals with
// blue up.
#include "datagen/bike_textures.h"

#include "datagen/noise.h"
#include "datagen/png_encode.h"
#include "sim/bike_table.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr int kSize = 512;

struct Rgb {
    double r, g, b;
};

Rgb rgb_of(const unsigned char c[3]) { return {double(c[0]), double(c[1]), double(c[2])}; }
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }

unsigned char byte_of(double v)
{
    v = std::floor(v + 0.5);
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Pixel bounds of an atlas rectangle.
struct Box {
    int x0, y0, x1, y1;
};
Box box_of(const UvRect& r)
{
    return {int(r.u0 * kSize), int(r.v0 * kSize), int(r.u1 * kSize), int(r.v1 * kSize)};
}

// A picture being painted: colour, height (for the normal map) and shine,
// all of the atlas's size.
struct Canvas {
    std::vector<Rgb> colour = std::vector<Rgb>(kSize * kSize, Rgb{128, 128, 128});
    std::vector<double> height = std::vector<double>(kSize * kSize, 0);
    std::vector<double> shine = std::vector<double>(kSize * kSize, 0.5);
};

// Calls paint(x, y, u, v) over the rectangle, u and v in 0..1 inside it.
void each(const UvRect& r, const std::function<void(int, int, double, double)>& paint)
{
    Box b = box_of(r);
    for (int y = b.y0; y < b.y1; y++)
        for (int x = b.x0; x < b.x1; x++)
            paint(x, y, (x - b.x0 + 0.5) / (b.x1 - b.x0), (y - b.y0 + 0.5) / (b.y1 - b.y0));
}

size_t at(int x, int y) { return size_t(y) * kSize + size_t(x); }

// The angle of (x, y) in turns, 0..1, from + - * / only (the C library's
// atan2 may round differently elsewhere). Good to about 1e-5 turn.
double turns_of(double x, double y)
{
    double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0 && ay == 0)
        return 0;
    double t = ax > ay ? ay / ax : ax / ay;
    double t2 = t * t;
    // atan on [0, 1], an odd polynomial fitted to it.
    double a = t * (0.99997726 + t2 * (-0.33262347 + t2 * (0.19354346 + t2 * (-0.11643287 + t2 * (0.05265332 - t2 * 0.01172120)))));
    const double quarter = 1.57079632679489662;
    if (ay > ax)
        a = quarter - a;
    if (x < 0)
        a = 2 * quarter - a;
    if (y < 0)
        a = 4 * quarter - a;
    return a / (4 * quarter);
}

// A smooth bump of period 1, from + - * / only.
double wave(double t)
{
    double f = t - std::floor(t);
    double d = f < 0.5 ? f * 2 : 2 - f * 2;  // triangle 0..1
    return d * d * (3 - 2 * d) * 2 - 1;       // smoothed, -1..1
}

// A soft raised edge round a rectangle: panels read as moulded parts.
double bevel(double u, double v, double width)
{
    double d = std::fmin(std::fmin(u, 1 - u), std::fmin(v, 1 - v));
    return d >= width ? 1 : d / width;
}

double grain(int x, int y, uint32_t seed, double amount)
{
    return 1 + amount * value_noise(x * 0.35, y * 0.35, seed) + 0.5 * amount * value_noise(x * 1.7, y * 1.7, seed + 1);
}

// --- The bike atlas ---------------------------------------------------------------

// The bold graphics of shrouds and side panels: a sweeping band of the
// graphic colour, a thin accent line along it and a dark corner wedge.
Rgb graphics(const BikeScheme& s, double u, double v, uint32_t seed)
{
    Rgb base = rgb_of(s.plastic), graphic = rgb_of(s.graphic), accent = rgb_of(s.accent);
    double band = v - 0.55 + 0.45 * u - 0.08 * wave(u + seed * 0.1);  // a gentle wave along the panel
    if (band > 0 && band < 0.22)
        return graphic;
    if (band >= 0.22 && band < 0.26)
        return accent;
    if (band < 0 && band > -0.04)
        return accent;
    if (u + (1 - v) * 0.6 < 0.25)
        return mix(graphic, Rgb{20, 20, 24}, 0.6);
    // A block of lettering-like marks near the top edge.
    if (v > 0.1 && v < 0.22 && u > 0.5 && u < 0.92) {
        int column = int((u - 0.5) * 40), row = int((v - 0.1) * 30);
        uint32_t h = hash_point(column / 3, row, seed);
        if (column % 3 != 2 && (h >> ((column % 3) * 4 + row % 4)) & 1)
            return scale(accent, 0.95);
    }
    return base;
}

void paint_bike(Canvas& c, const BikeScheme& s)
{
    using namespace bike_atlas;
    Rgb plastic = rgb_of(s.plastic), accent = rgb_of(s.accent), graphic = rgb_of(s.graphic);
    Rgb black{22, 22, 24}, alloy{176, 178, 182};
    auto plain = [&](const UvRect& r, Rgb colour, double gloss, uint32_t seed, double noise) {
        each(r, [&](int x, int y, double u, double v) {
            c.colour[at(x, y)] = scale(colour, grain(x, y, seed, noise));
            c.shine[at(x, y)] = gloss;
            c.height[at(x, y)] = bevel(u, v, 0.04);
        });
    };
    each(kShroud, [&](int x, int y, double u, double v) {
        c.colour[at(x, y)] = scale(graphics(s, u, v, 3), grain(x, y, 11, 0.015));
        c.shine[at(x, y)] = 0.8;
        c.height[at(x, y)] = bevel(u, v, 0.03);
    });
    each(kSidePanel, [&](int x, int y, double u, double v) {
        c.colour[at(x, y)] = scale(graphics(s, 1 - u, v, 5), grain(x, y, 12, 0.015));
        c.shine[at(x, y)] = 0.8;
        c.height[at(x, y)] = bevel(u, v, 0.03);
    });
    each(kPlastic, [&](int x, int y, double u, double v) {
        Rgb col = (v > 0.8 && v < 0.86) ? accent : plastic;
        c.colour[at(x, y)] = scale(col, grain(x, y, 13, 0.02));
        c.shine[at(x, y)] = 0.75;
        c.height[at(x, y)] = bevel(u, v, 0.05);
    });
    each(kTank, [&](int x, int y, double u, double v) {
        (void)v;
        Rgb col = (u > 0.46 && u < 0.54) ? graphic : plastic;
        c.colour[at(x, y)] = scale(col, grain(x, y, 14, 0.02));
        c.shine[at(x, y)] = 0.75;
    });
    // Seat: a gripper cover of small diamonds with stitched seams.
    Rgb seat = rgb_of(s.seat);
    each(kSeat, [&](int x, int y, double u, double v) {
        double a = std::fabs(std::fmod(x + y + 1000.0, 8.0) - 4) + std::fabs(std::fmod(x - y + 1000.0, 8.0) - 4);
        double seam = std::fabs(v - 0.5) < 0.01 || std::fabs(v - 0.2) < 0.01 ? 1 : 0;
        bool stitch = seam > 0 && (x / 3) % 2 == 0;
        Rgb col = v < 0.2 ? mix(seat, graphic, 0.8) : seat;
        c.colour[at(x, y)] = stitch ? mix(col, Rgb{200, 200, 200}, 0.5) : scale(col, 0.9 + 0.03 * a / 4);
        c.shine[at(x, y)] = 0.08;
        c.height[at(x, y)] = 0.25 * a / 8 - (seam > 0 ? 0.6 : 0) + (u < 0 ? 1 : 0);
    });
    plain(kFrame, rgb_of(s.frame), 0.8, 21, 0.03);
    // Engine: dark cases with cooling ribs across.
    each(kEngine, [&](int x, int y, double u, double v) {
        double rib = (int(v * 24) % 3 == 0) ? 1 : 0;
        c.colour[at(x, y)] = scale(Rgb{70, 72, 76}, grain(x, y, 22, 0.06) * (1 - 0.12 * rib));
        c.shine[at(x, y)] = 0.45;
        c.height[at(x, y)] = 0.5 * rib + 0.5 * bevel(u, v, 0.03);
    });
    // Pipe: steel, heat-blued near the head and browned toward the tail.
    each(kPipe, [&](int x, int y, double u, double v) {
        (void)u;
        Rgb hot{110, 95, 120}, cool{120, 100, 80};
        c.colour[at(x, y)] = scale(mix(hot, cool, v), grain(x, y, 23, 0.05));
        c.shine[at(x, y)] = 0.9;
    });
    each(kSilencer, [&](int x, int y, double u, double v) {
        Rgb col = alloy;
        if (v < 0.12 || v > 0.88)
            col = black;
        else if (v > 0.35 && v < 0.65 && std::fabs(u - 0.25) < 0.18)
            col = (v > 0.4 && v < 0.6 && int(u * 60) % 2 == 0) ? black : Rgb{235, 235, 235};
        c.colour[at(x, y)] = scale(col, grain(x, y, 24, 0.02));
        c.shine[at(x, y)] = 0.85;
        c.height[at(x, y)] = (v < 0.12 || v > 0.88) ? 0.6 : 0;
    });
    // Radiator: a fine grid of dark fins.
    each(kRadiator, [&](int x, int y, double u, double v) {
        bool fin = x % 3 == 0 || y % 4 == 0;
        c.colour[at(x, y)] = fin ? Rgb{95, 95, 98} : Rgb{35, 35, 38};
        c.shine[at(x, y)] = 0.25;
        c.height[at(x, y)] = (fin ? 0.6 : 0) + 0.4 * bevel(u, v, 0.06);
    });
    plain(kRubber, black, 0.15, 25, 0.05);
    // Grips: knurled rubber, raised dots in rows.
    each(kGrip, [&](int x, int y, double u, double v) {
        (void)u, (void)v;
        double dx = std::fmod(x + (y / 4 % 2) * 2.0, 4.0) - 2, dy = std::fmod(y, 4.0) - 2;
        double bump = std::fmax(0, 1 - (dx * dx + dy * dy) / 3);
        c.colour[at(x, y)] = scale(Rgb{30, 30, 32}, 0.9 + 0.2 * bump);
        c.shine[at(x, y)] = 0.05;
        c.height[at(x, y)] = bump;
    });
    each(kBarPad, [&](int x, int y, double u, double v) {
        Rgb col = (v > 0.4 && v < 0.6) ? ((int(u * 30) % 3 == 0) ? black : accent) : graphic;
        c.colour[at(x, y)] = scale(col, grain(x, y, 26, 0.02));
        c.shine[at(x, y)] = 0.3;
    });
    each(kChrome, [&](int x, int y, double u, double v) {
        (void)v;
        double streak = 0.85 + 0.15 * wave(u * 2);
        c.colour[at(x, y)] = scale(Rgb{215, 218, 224}, streak * grain(x, y, 27, 0.01));
        c.shine[at(x, y)] = 1;
    });
    plain(kAnodised, rgb_of(s.anodised), 0.7, 28, 0.02);
    each(kChain, [&](int x, int y, double u, double v) {
        (void)u, (void)v;
        bool pin = (x % 6 < 2) && (y % 6 < 3);
        c.colour[at(x, y)] = pin ? Rgb{150, 150, 150} : Rgb{60, 58, 56};
        c.shine[at(x, y)] = 0.5;
        c.height[at(x, y)] = pin ? 0.7 : (x % 6 == 3 ? 0 : 0.3);
    });
    // Brushed alloy: streaks along u.
    each(kAlloy, [&](int x, int y, double u, double v) {
        (void)u;
        double brush = 1 + 0.05 * value_noise(x * 0.05, y * 2.0, 29);
        c.colour[at(x, y)] = scale(alloy, brush);
        c.shine[at(x, y)] = 0.85;
        c.height[at(x, y)] = 0.3 * bevel(u, v, 0.05);
    });
    plain(kCaliper, mix(rgb_of(s.anodised), black, 0.4), 0.5, 30, 0.03);
    // Spring: coils across the tube's length.
    each(kSpring, [&](int x, int y, double u, double v) {
        (void)x, (void)u;
        double coil = std::fabs(std::fmod(v * 14 + 0.1 * u + 10, 1.0) - 0.5) * 2;
        c.colour[at(x, y)] = coil < 0.7 ? scale(graphic, 0.9 + 0.1 * coil) : Rgb{30, 30, 30};
        c.shine[at(x, y)] = 0.7;
        c.height[at(x, y)] = coil < 0.7 ? 1 - coil : 0;
        (void)y;
    });
    // Skid plate: aluminium with a row of drain holes.
    each(kSkid, [&](int x, int y, double u, double v) {
        double du = std::fmod(u * 6, 1.0) - 0.5, dv = v - 0.5;
        bool hole = du * du + dv * dv * 9 < 0.05;
        c.colour[at(x, y)] = hole ? black : scale(alloy, grain(x, y, 31, 0.04));
        c.shine[at(x, y)] = hole ? 0 : 0.6;
        c.height[at(x, y)] = hole ? -0.5 : bevel(u, v, 0.05);
    });
    each(kForkGuard, [&](int x, int y, double u, double v) {
        Rgb col = (u > 0.12 && u < 0.2) ? accent : plastic;
        c.colour[at(x, y)] = scale(col, grain(x, y, 32, 0.02));
        c.shine[at(x, y)] = 0.7;
        c.height[at(x, y)] = bevel(u, v, 0.06) + ((int(v * 10) % 2) ? 0.2 : 0);
    });
}

// --- The wheel picture -------------------------------------------------------------

void paint_wheel(Canvas& c, const WheelScheme& look)
{
    using namespace wheel_atlas;
    Rgb rubber{34, 33, 32};
    Rgb rim = rgb_of(look.rim);
    // Tyre: v runs round the section from the tread's middle, over the
    // right sidewall, the bead, the left sidewall and back to the tread.
    each(kTyre, [&](int x, int y, double u, double v) {
        double side = std::fmin(std::fabs(v - 0.25), std::fabs(v - 0.75));  // 0 on a sidewall's middle
        double tread = std::fmin(v, 1 - v);                                 // 0 on the tread's middle
        double h = 0;
        Rgb col = rubber;
        if (tread < 0.15) {
            // Grooves between the knob rows.
            double blocks = std::fmod(u * 80, 1.0);
            h = blocks < 0.6 ? 0.8 : 0;
            col = scale(rubber, blocks < 0.6 ? 1.05 : 0.8);
        } else if (side < 0.07) {
            // Raised lettering round the sidewall, made of 3 x 5 glyphs.
            int column = int(u * 170), row = int((side + 0.07) / 0.14 * 7) - 1;
            bool on = false;
            if (column % 17 < 12 && row >= 0 && row < 5) {
                int glyph = column / 4, cell = column % 4;
                uint32_t bits = hash_point(glyph % 7, 0, 41);
                on = cell < 3 && ((bits >> (row * 3 + cell)) & 1);
            }
            h = on ? 0.6 : 0.1;
            col = on ? Rgb{205, 205, 200} : scale(rubber, 1.1);
        }
        c.colour[at(x, y)] = scale(col, grain(x, y, 43, 0.04));
        c.shine[at(x, y)] = 0.06;
        c.height[at(x, y)] = h;
    });
    each(kRim, [&](int x, int y, double u, double v) {
        (void)u;
        double edge = std::fabs(v - 0.5) * 2;
        c.colour[at(x, y)] = scale(rim, (0.8 + 0.25 * edge) * grain(x, y, 44, 0.02));
        c.shine[at(x, y)] = 0.9;
        c.height[at(x, y)] = edge > 0.8 ? 1 : 0;
    });
    each(kHub, [&](int x, int y, double u, double v) {
        (void)u;
        c.colour[at(x, y)] = scale(Rgb{165, 168, 172}, grain(x, y, 45, 0.05));
        c.shine[at(x, y)] = 0.7;
        c.height[at(x, y)] = 0.5 * bevel(u, v, 0.1);
    });
    each(kSpoke, [&](int x, int y, double u, double v) {
        (void)u, (void)v;
        c.colour[at(x, y)] = scale(Rgb{120, 122, 126}, grain(x, y, 46, 0.03));
        c.shine[at(x, y)] = 0.8;
    });
    // Disc: the caps map the picture's middle to the disc's centre; drilled
    // holes on the braking ring, a darker carrier inside it.
    each(kDisc, [&](int x, int y, double u, double v) {
        double du = u - 0.5, dv = v - 0.5;
        double r = std::sqrt(du * du + dv * dv) * 2;
        double slot = std::fmod(turns_of(du, dv) * 24, 1.0);
        bool hole = r > 0.75 && r < 0.88 && slot < 0.3;
        Rgb col = r < 0.62 ? Rgb{80, 80, 84} : Rgb{185, 185, 190};
        if (hole)
            col = Rgb{20, 20, 20};
        c.colour[at(x, y)] = scale(col, grain(x, y, 47, 0.03));
        c.shine[at(x, y)] = hole ? 0 : 0.9;
        c.height[at(x, y)] = hole ? -1 : (r < 0.62 ? 0.3 : 0);
    });
    each(kKnob, [&](int x, int y, double u, double v) {
        c.colour[at(x, y)] = scale(rubber, grain(x, y, 48, 0.06));
        c.shine[at(x, y)] = 0.05;
        c.height[at(x, y)] = bevel(u, v, 0.15);
    });
    each(kSprocket, [&](int x, int y, double u, double v) {
        double du = u - 0.5, dv = v - 0.5;
        bool tooth = std::fmod(turns_of(du, dv) * 50, 1.0) < 0.5;
        Rgb col = rgb_of(look.sprocket);
        c.colour[at(x, y)] = scale(col, tooth ? 1.0 : 0.85);
        c.shine[at(x, y)] = 0.6;
        c.height[at(x, y)] = tooth ? 0.3 : 0;
    });
}

Picture colour_picture(const Canvas& c)
{
    Picture p{kSize, kSize, 3, {}};
    p.pixels.resize(size_t(kSize) * kSize * 3);
    for (size_t i = 0; i < c.colour.size(); i++) {
        p.pixels[3 * i] = byte_of(c.colour[i].r);
        p.pixels[3 * i + 1] = byte_of(c.colour[i].g);
        p.pixels[3 * i + 2] = byte_of(c.colour[i].b);
    }
    return p;
}

// Tangent-space normals from the height picture: x along u, y up the
// picture, blue out of the surface. Differences stop at the atlas's
// rectangle edges only where the heights say so.
Picture normal_picture(const Canvas& c, double strength)
{
    Picture p{kSize, kSize, 3, {}};
    p.pixels.resize(size_t(kSize) * kSize * 3);
    for (int y = 0; y < kSize; y++) {
        for (int x = 0; x < kSize; x++) {
            int xl = x > 0 ? x - 1 : x, xr = x < kSize - 1 ? x + 1 : x;
            int yu = y > 0 ? y - 1 : y, yd = y < kSize - 1 ? y + 1 : y;
            double dx = (c.height[at(xr, y)] - c.height[at(xl, y)]) * strength;
            double dy = (c.height[at(x, yu)] - c.height[at(x, yd)]) * strength;
            double nx = -dx, ny = -dy, nz = 1;
            double l = std::sqrt(nx * nx + ny * ny + nz * nz);
            size_t i = at(x, y);
            p.pixels[3 * i] = byte_of((nx / l + 1) * 127.5);
            p.pixels[3 * i + 1] = byte_of((ny / l + 1) * 127.5);
            p.pixels[3 * i + 2] = byte_of((nz / l + 1) * 127.5);
        }
    }
    return p;
}

Picture specular_picture(const Canvas& c)
{
    Picture p{kSize, kSize, 3, {}};
    p.pixels.resize(size_t(kSize) * kSize * 3);
    for (size_t i = 0; i < c.shine.size(); i++)
        p.pixels[3 * i] = p.pixels[3 * i + 1] = p.pixels[3 * i + 2] = byte_of(c.shine[i] * 255);
    return p;
}

// The maps depend only on the layout, not on the colours; any scheme paints
// the same heights and shine.
Canvas bike_canvas(const BikeScheme& s)
{
    Canvas c;
    paint_bike(c, s);
    return c;
}

bool add_link(Archive& archive, const std::string& name, const std::string& target)
{
    return archive_add(archive, name, bytes_of("LINK @" + target + "\n"));
}

}  // namespace

const std::vector<BikeScheme>& bike_schemes()
{
    // name, plastic, graphic, accent, seat, frame, anodised, plate, digits
    static const std::vector<BikeScheme> schemes = {
        {"red", {200, 22, 28}, {245, 245, 245}, {20, 20, 24}, {30, 30, 32}, {200, 22, 28}, {30, 30, 34}, {255, 255, 255}, {0, 0, 0}},
        {"green", {80, 190, 40}, {20, 20, 24}, {245, 245, 245}, {30, 30, 32}, {70, 160, 40}, {40, 40, 44}, {255, 255, 255}, {0, 0, 0}},
        {"blue", {20, 60, 180}, {245, 245, 245}, {200, 200, 210}, {25, 40, 110}, {30, 60, 170}, {200, 160, 60}, {255, 255, 255}, {0, 0, 0}},
        {"yellow", {245, 205, 20}, {20, 40, 140}, {20, 20, 24}, {20, 40, 120}, {175, 178, 184}, {40, 60, 160}, {255, 230, 0}, {0, 0, 0}},
        {"orange", {245, 110, 10}, {20, 20, 24}, {245, 245, 245}, {30, 30, 32}, {245, 110, 10}, {245, 110, 10}, {255, 255, 255}, {0, 0, 0}},
        {"whiteblue", {240, 240, 242}, {20, 60, 150}, {230, 200, 40}, {20, 40, 110}, {240, 240, 242}, {20, 60, 150}, {255, 255, 255}, {0, 0, 0}},
        {"black", {28, 28, 30}, {220, 220, 220}, {200, 30, 30}, {20, 20, 22}, {40, 40, 44}, {30, 30, 34}, {0, 0, 0}, {255, 255, 255}},
        {"white", {240, 240, 242}, {30, 30, 34}, {210, 40, 40}, {30, 30, 32}, {175, 178, 184}, {40, 40, 44}, {255, 230, 0}, {0, 0, 0}},
    };
    return schemes;
}

const BikeScheme* bike_scheme(const char* name)
{
    for (const BikeScheme& s : bike_schemes())
        if (std::strcmp(s.name, name) == 0)
            return &s;
    return nullptr;
}

const char* bike_brand_scheme(const char* prefix)
{
    std::string p = prefix ? prefix : "";
    auto has = [&](const char* part) { return p.find(part) != std::string::npos; };
    auto starts = [&](const char* part) { return p.rfind(part, 0) == 0; };
    if (starts("fc"))
        return "whiteblue";
    if (has("sx"))
        return "orange";
    if (starts("cr"))
        return "red";
    if (starts("kx"))
        return "green";
    if (starts("rm"))
        return "yellow";
    if (starts("yz"))
        return "blue";
    return "white";
}

const std::vector<const char*>& bike_alternative_schemes()
{
    // Every scheme, the brand's own included: "<prefix><brand scheme>.png"
    // names the stock look explicitly, so a rider can pick it by name on any
    // bike whatever the brand.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> all;
        for (const BikeScheme& s : bike_schemes())
            all.push_back(s.name);
        return all;
    }();
    return names;
}

const std::vector<WheelScheme>& wheel_schemes()
{
    // name, rim, sprocket. Coloured rims come with a sprocket anodised to
    // match, darker so its teeth still read against the rim.
    static const std::vector<WheelScheme> schemes = {
        {"", {150, 152, 158}, {70, 70, 74}},
        {"gold", {205, 160, 60}, {190, 150, 60}},
        {"black", {34, 34, 38}, {70, 70, 74}},
        {"white", {234, 234, 230}, {70, 70, 74}},
        {"red", {200, 28, 34}, {160, 24, 30}},
        {"orange", {240, 110, 18}, {200, 90, 16}},
        {"yellow", {240, 200, 26}, {200, 166, 24}},
        {"green", {70, 172, 48}, {56, 138, 40}},
        {"blue", {30, 72, 190}, {26, 60, 156}},
    };
    return schemes;
}

Picture bike_colour_picture(const BikeScheme& scheme) { return colour_picture(bike_canvas(scheme)); }
Picture bike_normal_picture() { return normal_picture(bike_canvas(bike_schemes()[0]), 3.0); }
Picture bike_specular_picture() { return specular_picture(bike_canvas(bike_schemes()[0])); }

Picture wheel_colour_picture(const WheelScheme& look)
{
    Canvas c;
    paint_wheel(c, look);
    return colour_picture(c);
}
Picture wheel_normal_picture()
{
    Canvas c;
    paint_wheel(c, wheel_schemes()[0]);
    return normal_picture(c, 3.0);
}
Picture wheel_specular_picture()
{
    Canvas c;
    paint_wheel(c, wheel_schemes()[0]);
    return specular_picture(c);
}

std::string bike_scheme_info(const BikeScheme& s)
{
    char text[160];
    std::snprintf(text, sizeof text, "[numberbackground: %d %d %d]\n[numberforeground: %d %d %d]\n",
                  s.plate_background[0], s.plate_background[1], s.plate_background[2], s.plate_digits[0],
                  s.plate_digits[1], s.plate_digits[2]);
    return text;
}

bool add_bike_textures(Archive& archive)
{
    // Every scheme shares one normal and one specular map (the layout is
    // the same); each scheme's own names link to them so that a picture's
    // companions are found by its name.
    if (!archive_add(archive, "bikes/bike_norm.png", picture_png(bike_normal_picture())) ||
        !archive_add(archive, "bikes/bike_spec.png", picture_png(bike_specular_picture())))
        return false;
    for (const BikeScheme& s : bike_schemes()) {
        std::string base = std::string("bikes/") + s.name;
        if (!archive_add(archive, base + ".png", picture_png(bike_colour_picture(s))) ||
            !archive_add(archive, base + ".png.info", bytes_of(bike_scheme_info(s))) ||
            !add_link(archive, base + "_norm.png", "bikes/bike_norm.png") ||
            !add_link(archive, base + "_spec.png", "bikes/bike_spec.png"))
            return false;
    }
    std::vector<std::string> done;
    for (int32_t i = 0; i < kBikeCount; i++) {
        std::string prefix = bike_graphics_prefix(i);
        bool seen = false;
        for (const std::string& d : done)
            seen = seen || d == prefix;
        if (seen)
            continue;
        done.push_back(prefix);
        std::string stem = prefix;
        if (!stem.empty() && stem.back() == '-')
            stem.pop_back();
        // The default skin under the stem's name, then every scheme as a
        // skin the bike's list offers.
        std::vector<std::pair<std::string, std::string>> skins = {{stem, bike_brand_scheme(prefix.c_str())}};
        for (const char* alt : bike_alternative_schemes())
            skins.emplace_back(prefix + alt, alt);
        for (const auto& [name, scheme] : skins) {
            if (!add_link(archive, name + ".png", "bikes/" + scheme + ".png") ||
                !add_link(archive, name + "_norm.png", "bikes/bike_norm.png") ||
                !add_link(archive, name + "_spec.png", "bikes/bike_spec.png"))
                return false;
        }
    }
    // The wheel looks differ only in colour: one pair of maps, linked from
    // every other look's names.
    if (!archive_add(archive, "wheels.png", picture_png(wheel_colour_picture(wheel_schemes()[0]))) ||
        !archive_add(archive, "wheels_norm.png", picture_png(wheel_normal_picture())) ||
        !archive_add(archive, "wheels_spec.png", picture_png(wheel_specular_picture())))
        return false;
    for (size_t i = 1; i < wheel_schemes().size(); i++) {
        const WheelScheme& look = wheel_schemes()[i];
        std::string name = std::string("wheels-") + look.name;
        if (!archive_add(archive, name + ".png", picture_png(wheel_colour_picture(look))) ||
            !add_link(archive, name + "_norm.png", "wheels_norm.png") ||
            !add_link(archive, name + "_spec.png", "wheels_spec.png"))
            return false;
    }
    return true;
}
