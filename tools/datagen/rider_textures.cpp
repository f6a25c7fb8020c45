#include "rider_textures.h"

#include "noise.h"
#include "png_encode.h"
#include "rider_models.h"

#include <cmath>
#include <string>

namespace {

const uint32_t kRiderSeed = 0x51DE2u;

struct Scheme {
    const char* name;
    double primary[3];    // jersey body, helmet graphics
    double secondary[3];  // jersey graphics
    double accent[3];     // trims, gloves
    double pants[3];
    double boots[3];
    double shell[3];      // helmet base
};

const Scheme kSchemes[] = {
    {"default", {200, 28, 34}, {240, 240, 236}, {24, 24, 28}, {28, 28, 32}, {236, 236, 232}, {242, 242, 240}},
    {"blue", {24, 72, 190}, {250, 204, 24}, {240, 240, 236}, {22, 40, 112}, {238, 238, 234}, {24, 64, 176}},
    {"green", {40, 168, 60}, {22, 22, 24}, {238, 238, 232}, {22, 22, 24}, {30, 30, 32}, {236, 236, 230}},
    // Unlike the default (red on white with black pants), an all-red kit:
    // black graphics, red pants and shell, black boots.
    {"red", {196, 24, 30}, {24, 24, 28}, {238, 238, 232}, {150, 20, 26}, {30, 30, 32}, {200, 26, 32}},
    // White kit: the crown stripe vanishes into the white shell, so the navy
    // pinstripes and side sweep carry the helmet's graphics.
    {"white", {238, 238, 234}, {26, 40, 96}, {200, 30, 36}, {236, 236, 232}, {236, 236, 232}, {244, 244, 242}},
    {"yellow", {244, 200, 22}, {24, 50, 150}, {22, 22, 24}, {24, 24, 28}, {240, 240, 236}, {244, 200, 22}},
    // Orange on a black shell.
    {"orange", {240, 106, 14}, {22, 22, 24}, {240, 240, 236}, {30, 30, 34}, {240, 106, 14}, {26, 26, 30}},
    // Black with white graphics and grey trims, so the gear still shows its
    // panels in shade.
    {"black", {32, 32, 36}, {232, 232, 228}, {96, 96, 102}, {26, 26, 30}, {30, 30, 34}, {30, 30, 34}},
};
const double kBlack[3] = {22, 22, 24};
const double kDarkGrey[3] = {52, 52, 56};
const double kMidGrey[3] = {120, 120, 124};
const double kMetal[3] = {176, 178, 184};

// What one texel of a part is: its colour, a height for the normal map
// (texels; bumps of about 1 read clearly) and its gloss (0..255).
struct Texel {
    double rgb[3] = {128, 128, 128};
    double height = 0;
    double gloss = 40;
};

void set(Texel& t, const double c[3])
{
    for (int k = 0; k < 3; k++)
        t.rgb[k] = c[k];
}

void paint(Texel& t, const double c[3], double amount)
{
    for (int k = 0; k < 3; k++)
        t.rgb[k] += (c[k] - t.rgb[k]) * clamp01(amount);
}

void shade(Texel& t, double factor)
{
    for (int k = 0; k < 3; k++)
        t.rgb[k] *= factor;
}

// 1 inside [a, b], 0 outside, with edges soft over `w`.
double band(double x, double a, double b, double w)
{
    return smoothstep(a - w, a + w, x) - smoothstep(b - w, b + w, x);
}

// A stitched seam at x = at: a groove in the height, a slightly darker line.
void seam(Texel& t, double x, double at, double w)
{
    double d = std::fabs(x - at) / w;
    if (d < 1.0) {
        t.height -= 1.2 * (1.0 - d * d);
        shade(t, 0.9 + 0.1 * d);
    }
}

// The fabric's woven grain, a small repeating relief.
double weave(int px, int py)
{
    int a = ((px >> 1) + (py >> 1)) & 1;
    int b = (px + py) & 1;
    return 0.35 * a + 0.1 * b;
}

bool inside(const UvRect& r, double u, double v, double& s, double& t)
{
    if (u < r.u0 || u >= r.u1 || v < r.v0 || v >= r.v1)
        return false;
    s = (u - r.u0) / (r.u1 - r.u0);
    t = (v - r.v0) / (r.v1 - r.v0);
    return true;
}

// --- Riding gear -------------------------------------------------------------

// Jersey: s around (0 back, 0.25 right, 0.5 front, 0.75 left), t from the
// hem (0) up to the collar (1).
void jersey(Texel& t, const Scheme& c, double s, double h, int px, int py)
{
    set(t, c.primary);
    // Front chevron and its trim line.
    double fx = (s - 0.5) / 0.22;
    if (fx > -1.2 && fx < 1.2) {
        double centre = 0.52 + 0.22 * std::fabs(fx);
        paint(t, c.secondary, band(h, centre - 0.07, centre + 0.07, 0.006) * band(fx, -1.0, 1.0, 0.03));
        paint(t, c.accent, band(h, centre - 0.11, centre - 0.085, 0.005) * band(fx, -1.0, 1.0, 0.03));
    }
    // Side panels under the arms.
    for (double side : {0.25, 0.75})
        paint(t, c.accent, band(s, side - 0.05, side + 0.05, 0.004) * band(h, 0.0, 0.75, 0.01));
    // Yoke across the upper back.
    double back = s < 0.5 ? s : 1.0 - s;
    paint(t, c.secondary, band(back, -1.0, 0.16, 0.006) * band(h, 0.8, 0.9, 0.006));
    // Hem band and collar.
    paint(t, c.accent, band(h, -1.0, 0.06, 0.005));
    paint(t, kBlack, band(h, 0.93, 2.0, 0.005));
    t.height = weave(px, py);
    for (double at : {0.2, 0.3, 0.7, 0.8})
        seam(t, s, at, 0.006);
    seam(t, h, 0.065, 0.008);
    seam(t, h, 0.925, 0.008);
    t.gloss = 36;
}

// Sleeve: s around (0 inside seam, 0.5 outside), t shoulder (0) to wrist (1).
void sleeve(Texel& t, const Scheme& c, double s, double h, int px, int py)
{
    set(t, c.primary);
    paint(t, c.secondary, band(s, 0.4, 0.6, 0.006) * band(h, 0.05, 0.85, 0.01));
    paint(t, c.accent, band(s, 0.46, 0.54, 0.005) * band(h, 0.05, 0.85, 0.01));
    paint(t, c.accent, band(h, 0.88, 2.0, 0.006));
    t.height = weave(px, py);
    // Padded elbow panel.
    double pad = band(h, 0.42, 0.6, 0.02) * band(s, 0.3, 0.7, 0.02);
    t.height += 1.5 * pad;
    shade(t, 1.0 - 0.08 * pad);
    seam(t, s, 0.02, 0.02);
    seam(t, s, 0.98, 0.02);
    seam(t, h, 0.875, 0.01);
    t.gloss = 36;
}

// Pants around the seat: s as the jersey's, t seat (0) to waist (1).
void hips(Texel& t, const Scheme& c, double s, double h, int px, int py)
{
    set(t, c.pants);
    double back = s < 0.5 ? s : 1.0 - s;
    paint(t, c.primary, band(back, -1.0, 0.12, 0.01) * band(h, 0.3, 0.7, 0.02));
    paint(t, kBlack, band(h, 0.82, 2.0, 0.01));
    t.height = weave(px, py) + 0.8 * band(h, 0.82, 2.0, 0.01);
    seam(t, s, 0.5, 0.008);
    seam(t, h, 0.82, 0.01);
    t.gloss = 40;
}

// Pants leg: s around (0 underneath, 0.5 on top), t hip (0) into the boot (1).
void leg(Texel& t, const Scheme& c, double s, double h, int px, int py)
{
    set(t, c.pants);
    for (double side : {0.25, 0.75}) {
        double centre = side + 0.08 * (h - 0.3);
        paint(t, c.primary, band(s, centre - 0.05 - 0.04 * h, centre + 0.05, 0.006) * band(h, 0.05, 0.6, 0.02));
        paint(t, c.secondary, band(s, centre + 0.05, centre + 0.07, 0.004) * band(h, 0.05, 0.6, 0.02));
    }
    // Leather inner-knee panel, ribbed.
    double knee = band(h, 0.6, 0.85, 0.01);
    paint(t, kBlack, knee);
    t.height = weave(px, py) * (1.0 - knee) + knee * 0.6 * std::fabs(std::fmod(h * 60.0, 2.0) - 1.0);
    seam(t, h, 0.6, 0.008);
    seam(t, h, 0.85, 0.008);
    seam(t, s, 0.02, 0.015);
    seam(t, s, 0.98, 0.015);
    t.gloss = 40 + 40 * knee;
}

// Glove: the cuff in the first 0.3 of t, the fist after it; s around the
// fist (0.25 the back of the hand, 0.5 the fingers, 0.75 the palm).
void glove(Texel& t, const Scheme& c, double s, double h, int px, int py)
{
    set(t, c.accent);
    if (h < 0.3) {
        paint(t, c.primary, band(h, 0.08, 0.2, 0.01));
        t.height = weave(px, py) + 0.8 * band(h, 0.08, 0.2, 0.01);
        t.gloss = 50;
        return;
    }
    double back = band(s, 0.14, 0.36, 0.01);
    paint(t, c.primary, back);
    // Knuckle ridges across the back of the hand and grip texture on the palm.
    t.height = back * 1.2 * band(std::fmod(h * 8.0, 1.0), 0.3, 0.7, 0.08);
    double palm = band(s, 0.62, 0.88, 0.01);
    paint(t, kMidGrey, palm);
    t.height += palm * 0.5 * (((px / 3 + py / 3) & 1) ? 1.0 : 0.0);
    seam(t, s, 0.14, 0.01);
    seam(t, s, 0.36, 0.01);
    t.gloss = 60;
}

// Boot shaft: s around, t top (0) to ankle (1); straps across it.
void boot(Texel& t, const Scheme& c, double s, double h, int, int)
{
    set(t, c.boots);
    paint(t, c.primary, band(h, -1.0, 0.12, 0.01));
    // Heat shield on the inside of the calf.
    paint(t, kDarkGrey, band(s, 0.62, 0.88, 0.01) * band(h, 0.3, 0.95, 0.01));
    t.height = 0;
    for (double strap : {0.28, 0.5, 0.72}) {
        double on = band(h, strap - 0.05, strap + 0.05, 0.008);
        paint(t, kBlack, on);
        t.height += 1.5 * on;
    }
    seam(t, h, 0.12, 0.01);
    seam(t, s, 0.5, 0.008);
    t.gloss = 150;
}

void boot_foot(Texel& t, const Scheme& c, double, double h, int, int)
{
    set(t, c.boots);
    double lower = band(h, 0.62, 2.0, 0.02);
    paint(t, kBlack, lower);
    t.height = 1.0 * lower;
    seam(t, h, 0.62, 0.015);
    t.gloss = 150;
}

void sole(Texel& t, double s, double h)
{
    set(t, kDarkGrey);
    double groove = band(std::fmod(h * 12.0 + 0.5 * s, 1.0), 0.4, 0.6, 0.05);
    t.height = -1.5 * groove;
    shade(t, 1.0 - 0.25 * groove);
    t.gloss = 20;
}

void knee_guard(Texel& t, const Scheme& c, double s, double h)
{
    set(t, c.primary);
    paint(t, kBlack, band(h, -1.0, 0.15, 0.02) + band(h, 0.85, 2.0, 0.02));
    // Ribs across the cup.
    double rib = band(std::fmod(h * 10.0, 1.0), 0.35, 0.65, 0.08) * band(h, 0.25, 0.75, 0.02);
    t.height = 2.0 * rib;
    shade(t, 1.0 - 0.12 * rib);
    seam(t, s, 0.5, 0.01);
    t.gloss = 180;
}

void collar(Texel& t, double, double h, int px, int)
{
    set(t, kBlack);
    t.height = 0.5 * ((px >> 1) & 1) + 0.3 * band(h, 0.8, 2.0, 0.02);
    t.gloss = 24;
}

void buckle(Texel& t, double s, double h)
{
    set(t, kMetal);
    shade(t, 0.8 + 0.3 * (1.0 - std::fabs(h - 0.4)));
    t.height = 2.0 * band(s, 0.1, 0.9, 0.05) * band(h, 0.1, 0.9, 0.05);
    t.gloss = 250;
}

Texel gear_texel(const Scheme& c, double u, double v, int px, int py)
{
    Texel t;
    double s, h;
    if (inside(gear_atlas::kTorso, u, v, s, h))
        jersey(t, c, s, h, px, py);
    else if (inside(gear_atlas::kSleeve, u, v, s, h))
        sleeve(t, c, s, h, px, py);
    else if (inside(gear_atlas::kHips, u, v, s, h))
        hips(t, c, s, h, px, py);
    else if (inside(gear_atlas::kLeg, u, v, s, h))
        leg(t, c, s, h, px, py);
    else if (inside(gear_atlas::kGlove, u, v, s, h))
        glove(t, c, s, h, px, py);
    else if (inside(gear_atlas::kBoot, u, v, s, h))
        boot(t, c, s, h, px, py);
    else if (inside(gear_atlas::kBootFoot, u, v, s, h))
        boot_foot(t, c, s, h, px, py);
    else if (inside(gear_atlas::kSole, u, v, s, h))
        sole(t, s, h);
    else if (inside(gear_atlas::kKnee, u, v, s, h))
        knee_guard(t, c, s, h);
    else if (inside(gear_atlas::kCollar, u, v, s, h))
        collar(t, s, h, px, py);
    else if (inside(gear_atlas::kBuckle, u, v, s, h))
        buckle(t, s, h);
    else
        set(t, kMidGrey);
    return t;
}

// --- Helmet --------------------------------------------------------------------

// The shell's graphics are laid out on the helmet itself: s and t give a
// direction from the shell's centre (x right, y up, z back), so stripes run
// straight over the crown whatever the texture does there.
void shell(Texel& t, const Scheme& c, double s, double h)
{
    double sa, ca, sp, cp;
    sin_cos_degrees(h * 124.0 > 90.0 ? 90.0 - (h * 124.0 - 90.0) : h * 124.0, sp, cp);
    if (h * 124.0 > 90.0)
        cp = -cp;
    double a = s * 360.0 - 90.0;
    double fold = a > 90.0 ? 180.0 - a : a;
    sin_cos_degrees(fold, sa, ca);
    if (a > 90.0)
        ca = -ca;
    double x = sp * ca, y = cp, front = sp * sa;  // front > 0 toward -z

    set(t, c.shell);
    t.gloss = 230;
    t.height = 0;
    // A broad stripe over the crown from the peak to the back, with pinstripes.
    double ax = std::fabs(x);
    paint(t, c.primary, band(ax, -1.0, 0.16, 0.01) * smoothstep(-0.6, -0.4, y));
    paint(t, c.secondary, band(ax, 0.2, 0.24, 0.006) * smoothstep(-0.6, -0.4, y));
    // Sweeping side graphic.
    double wave = y + 0.35 * front;
    paint(t, c.primary, band(wave, -0.35, -0.05, 0.01) * smoothstep(0.45, 0.55, ax));
    paint(t, c.secondary, band(wave, -0.45, -0.38, 0.008) * smoothstep(0.45, 0.55, ax));
    // Vents in the forehead.
    for (double vx : {-0.3, 0.3}) {
        double vent = band(x, vx - 0.07, vx + 0.07, 0.01) * band(y, 0.45, 0.6, 0.01) * smoothstep(0.5, 0.6, front);
        paint(t, kBlack, vent);
        t.height -= 2.0 * vent;
    }
    // The face opening, behind the goggles and the chin bar.
    double face = band(y, -0.85, 0.2, 0.02) * smoothstep(0.5, 0.62, front) * band(x, -0.62, 0.62, 0.02);
    paint(t, kBlack, face);
    t.gloss -= 200 * face;
    // Rubber trim round the bottom.
    double trim = smoothstep(0.92, 0.95, h);
    paint(t, kBlack, trim);
    t.height += 1.5 * trim;
    t.gloss -= 190 * trim;
}

Texel helmet_texel(const Scheme& c, double u, double v, int px, int py)
{
    Texel t;
    double s, h;
    if (inside(helmet_atlas::kShell, u, v, s, h)) {
        shell(t, c, s, h);
    } else if (inside(helmet_atlas::kPeak, u, v, s, h)) {
        // s round the blade (0.25 the front edge, 0.5 the top, 0 and 1
        // underneath), h from the left end to the right.
        set(t, c.primary);
        paint(t, c.secondary, band(h, 0.42, 0.58, 0.01) * band(s, 0.3, 0.72, 0.01));
        paint(t, kBlack, band(s, 0.2, 0.3, 0.01) + band(s, -1.0, 0.1, 0.01) + band(s, 0.9, 2.0, 0.01));
        t.gloss = 210;
    } else if (inside(helmet_atlas::kChin, u, v, s, h)) {
        set(t, c.shell);
        paint(t, c.primary, band(h, 0.35, 0.65, 0.02));
        // Mouth vents at the front of the bar.
        double vent = band(s, 0.42, 0.58, 0.01) * band(std::fmod(h * 6.0, 1.0), 0.3, 0.7, 0.05);
        paint(t, kBlack, vent);
        t.height = -2.0 * vent;
        t.gloss = 210;
    } else if (inside(helmet_atlas::kStrap, u, v, s, h)) {
        set(t, c.accent);
        double block = band(std::fmod(s * 12.0, 1.0), 0.15, 0.55, 0.02) * band(h, 0.25, 0.75, 0.05);
        paint(t, c.primary, block);
        t.height = 0.5 * ((px + py) & 1) + 0.4 * band(h, 0.1, 0.9, 0.05);
        t.gloss = 30;
    } else if (inside(helmet_atlas::kGoggle, u, v, s, h)) {
        set(t, c.secondary);
        paint(t, kBlack, band(h, 0.35, 0.65, 0.05));
        t.height = 0.4 * ((px >> 1) & 1);
        t.gloss = 80;
    } else if (inside(helmet_atlas::kLens, u, v, s, h)) {
        const double lens[3] = {30, 38, 58};
        set(t, lens);
        shade(t, 0.8 + 0.4 * h);
        t.gloss = 255;
    } else if (inside(helmet_atlas::kRim, u, v, s, h)) {
        set(t, kBlack);
        t.height = 0.4 * ((px + 2 * py) & 1);
        t.gloss = 10;
    } else {
        set(t, kMidGrey);
    }
    // A faint mottle so flat colours do not look printed.
    double mottle = 1.0 + 0.025 * fractal_noise(px / 24.0, py / 24.0, kRiderSeed + 3, 3, 0.5);
    shade(t, mottle);
    return t;
}

// --- Pictures ----------------------------------------------------------------

using TexelFunction = Texel (*)(const Scheme&, double, double, int, int);

std::vector<Texel> texels(TexelFunction f, const Scheme& c)
{
    const int n = kRiderTextureSize;
    std::vector<Texel> out(size_t(n) * size_t(n));
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            out[size_t(y) * size_t(n) + size_t(x)] = f(c, (x + 0.5) / n, (y + 0.5) / n, x, y);
    return out;
}

unsigned char byte_of(double value)
{
    double v = std::floor(value + 0.5);
    return static_cast<unsigned char>(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
}

Picture colour_picture(const std::vector<Texel>& t)
{
    const int n = kRiderTextureSize;
    Picture p{n, n, 3, {}};
    p.pixels.reserve(size_t(n) * size_t(n) * 3);
    for (const Texel& texel : t)
        for (int k = 0; k < 3; k++)
            p.pixels.push_back(byte_of(texel.rgb[k]));
    return p;
}

Picture gloss_picture(const std::vector<Texel>& t)
{
    const int n = kRiderTextureSize;
    Picture p{n, n, 3, {}};
    p.pixels.reserve(size_t(n) * size_t(n) * 3);
    for (const Texel& texel : t)
        for (int k = 0; k < 3; k++)
            p.pixels.push_back(byte_of(texel.gloss));
    return p;
}

// Tangent-space normals from the heights: red along +u, green along +v as
// stored (down the picture), blue out of the surface.
Picture normal_picture(const std::vector<Texel>& t)
{
    const int n = kRiderTextureSize;
    auto height = [&](int x, int y) {
        x = x < 0 ? 0 : (x >= n ? n - 1 : x);
        y = y < 0 ? 0 : (y >= n ? n - 1 : y);
        return t[size_t(y) * size_t(n) + size_t(x)].height;
    };
    Picture p{n, n, 3, {}};
    p.pixels.reserve(size_t(n) * size_t(n) * 3);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            double dx = -0.5 * (height(x + 1, y) - height(x - 1, y));
            double dy = -0.5 * (height(x, y + 1) - height(x, y - 1));
            double len = std::sqrt(dx * dx + dy * dy + 1.0);
            p.pixels.push_back(byte_of(127.5 + 127.5 * dx / len));
            p.pixels.push_back(byte_of(127.5 + 127.5 * dy / len));
            p.pixels.push_back(byte_of(127.5 + 127.5 / len));
        }
    return p;
}

const int kSchemeCount = int(sizeof kSchemes / sizeof kSchemes[0]);

bool add_link(Archive& archive, const std::string& name, const std::string& target)
{
    return archive_add(archive, name, bytes_of("LINK @" + target + "\n"));
}

// Every look needs maps under its own name, since the game finds them from
// the picture's name. A look's heights and gloss come from the layout alone,
// so its maps normally equal the default's: those are stored once and the
// look's names link to them. Should a look ever carry its own relief, its
// maps differ and are stored in full.
bool add_set(Archive& archive, const char* base, TexelFunction f)
{
    std::vector<Texel> plain = texels(f, kSchemes[0]);
    Picture plain_normal = normal_picture(plain), plain_gloss = gloss_picture(plain);
    std::string stem = base;
    if (!archive_add(archive, stem + ".png", picture_png(colour_picture(plain))) ||
        !archive_add(archive, stem + "_norm.png", picture_png(plain_normal)) ||
        !archive_add(archive, stem + "_spec.png", picture_png(plain_gloss)))
        return false;
    for (int scheme = 1; scheme < kSchemeCount; scheme++) {
        std::string name = stem + "-" + kSchemes[scheme].name;
        std::vector<Texel> t = texels(f, kSchemes[scheme]);
        Picture normal = normal_picture(t), gloss = gloss_picture(t);
        bool added = archive_add(archive, name + ".png", picture_png(colour_picture(t)));
        added = added && (normal.pixels == plain_normal.pixels
                              ? add_link(archive, name + "_norm.png", stem + "_norm.png")
                              : archive_add(archive, name + "_norm.png", picture_png(normal)));
        added = added && (gloss.pixels == plain_gloss.pixels
                              ? add_link(archive, name + "_spec.png", stem + "_spec.png")
                              : archive_add(archive, name + "_spec.png", picture_png(gloss)));
        if (!added)
            return false;
    }
    return true;
}

}  // namespace

int rider_scheme_count()
{
    return kSchemeCount;
}

const char* rider_scheme_name(int scheme)
{
    return kSchemes[scheme].name;
}

Picture rider_body_texture(int scheme)
{
    return colour_picture(texels(gear_texel, kSchemes[scheme]));
}

Picture rider_body_normal_map()
{
    return normal_picture(texels(gear_texel, kSchemes[0]));
}

Picture rider_body_specular_map()
{
    return gloss_picture(texels(gear_texel, kSchemes[0]));
}

Picture rider_head_texture(int scheme)
{
    return colour_picture(texels(helmet_texel, kSchemes[scheme]));
}

Picture rider_head_normal_map()
{
    return normal_picture(texels(helmet_texel, kSchemes[0]));
}

Picture rider_head_specular_map()
{
    return gloss_picture(texels(helmet_texel, kSchemes[0]));
}

bool add_rider_textures(Archive& archive)
{
    return add_set(archive, "rider_body", gear_texel) && add_set(archive, "rider_head", helmet_texel);
}
