/*
 * Paints every shared picture: the repeating ground textures for each material look, the tyre
 * tread print and its normal map, the roost puff, a plain white square and a fixed polar
 * environment map. Ground textures are drawn on a floating point Canvas whose coordinates wrap,
 * with periodic noise, lumps, grass blades and per-texel grain, then rounded to bytes. Each ground
 * painter takes a seed derived only from the material and look, so a texture comes out the same on
 * every run and for every track. ground_colour repaints a texture to average it, and
 * add_shared_textures encodes all of them as PNG into the archive, stopping at the first failed
 * add.
 */
#include "textures.h"

#include "noise.h"
#include "png_encode.h"
#include "surfaces.h"

#include <cmath>

namespace {

// Base of every seed in this file; no track input enters it.
const uint32_t kTextureSeed = 0x7E47u;

// A floating point RGB canvas that wraps at its edges, so everything drawn
// on it tiles.
struct Canvas {
    // Side length in texels; the canvas is always square.
    int size = kGroundTextureSize;
    std::vector<double> rgb;  // 0..255 per channel

    // Fills every texel with the same colour; rgb holds channels interleaved, three per texel, row
    // by row.
    explicit Canvas(const double colour[3])
    {
        rgb.resize(size_t(size) * size_t(size) * 3);
        for (size_t i = 0; i < rgb.size(); i++)
            rgb[i] = colour[i % 3];
    }
    // Wraps any integer, negative included: x = -1 maps to size - 1 and x = size to 0, so drawing
    // near an edge continues on the opposite side.
    double* at(int x, int y)
    {
        x = ((x % size) + size) % size;
        y = ((y % size) + size) % size;
        return &rgb[(size_t(y) * size_t(size) + size_t(x)) * 3];
    }
    // Darkens or brightens in place; repeated calls multiply.
    void scale(int x, int y, double factor)
    {
        double* p = at(x, y);
        p[0] *= factor, p[1] *= factor, p[2] *= factor;
    }
    // Moves the texel toward the colour by `amount`: 0 leaves it, 1 replaces it, 0.85 keeps 15% of
    // the old value.
    void blend(int x, int y, const double colour[3], double amount)
    {
        double* p = at(x, y);
        for (int k = 0; k < 3; k++)
            p[k] += (colour[k] - p[k]) * amount;
    }
};

// Divides the 32-bit hash by 2^32, giving a value in [0, 1).
double hash01(int x, int y, uint32_t seed)
{
    return double(hash_point(x, y, seed)) / 4294967296.0;
}

// Noise repeating `period` times across the texture.
double tiled(const Canvas& canvas, int x, int y, int period, uint32_t seed, int octaves, double gain)
{
    // u and v run from 0 up to `period` across the canvas, the same number given to
    // periodic_fractal as both periods, so the value at one edge meets the one at the other.
    double u = double(x) / canvas.size * period;
    double v = double(y) / canvas.size * period;
    return periodic_fractal(u, v, period, period, seed, octaves, gain);
}

// A rounded lump (a clod or a pebble) lit from the upper left, with a soft
// rim and a little shadow below right.
void lump(Canvas& canvas, double cx, double cy, double radius, const double colour[3])
{
    // The square walked around the lump covers its radius plus two texels, enough for the
    // antialiased rim and the shadow offset by 0.35 radius.
    int reach = int(radius) + 2;
    int x0 = int(std::floor(cx)), y0 = int(std::floor(cy));
    for (int dy = -reach; dy <= reach; dy++) {
        for (int dx = -reach; dx <= reach; dx++) {
            // Offset of the texel centre from the lump centre, in texels.
            double px = x0 + dx + 0.5 - cx;
            double py = y0 + dy + 0.5 - cy;
            double d = std::sqrt(px * px + py * py) / radius;
            // Shadow cast on the ground beside the lump.
            double sx = px - 0.35 * radius, sy = py - 0.35 * radius;
            double ds = std::sqrt(sx * sx + sy * sy) / radius;
            // Only texels outside the lump are shaded: ×0.8 at the shadow circle's centre, rising
            // to ×1.0 at its edge.
            if (d >= 1.0 && ds < 1.0)
                canvas.scale(x0 + dx, y0 + dy, 0.8 + 0.2 * ds);
            // Texels more than one texel beyond the rim get nothing more.
            if (d >= 1.0 + 1.0 / radius)
                continue;
            // Antialiased coverage: 0.5 on the rim (d = 1), full one texel inside it, none half a
            // texel outside it.
            double cover = clamp01((1.0 - d) * radius + 0.5);
            // Height of a hemisphere over the disc, 1 at the centre and 0 at the rim.
            double dome = d < 1.0 ? std::sqrt(1.0 - d * d) : 0.0;
            // px + py is most negative toward the upper left, so that side is brightest; at the
            // centre the light is 0.78 + 0.42 × 0.5 × 1 = 0.99.
            double light = 0.78 + 0.42 * clamp01(0.5 - 0.5 * (px + py) / (1.42 * radius)) * (0.4 + 0.6 * dome);
            double shaded[3] = {colour[0] * light, colour[1] * light, colour[2] * light};
            canvas.blend(x0 + dx, y0 + dy, shaded, cover);
        }
    }
}

// A grass blade: a one-pixel line from its root, darker at the root.
void blade(Canvas& canvas, double x, double y, double dx, double dy, double length, const double colour[3])
{
    // About two samples per texel of length so no gaps appear; length 3 gives 7 steps and 8
    // samples from root to tip.
    int steps = int(length * 2.0) + 1;
    for (int k = 0; k <= steps; k++) {
        double t = double(k) / steps;
        // Shade goes from 0.7 at the root to 1.2 at the tip; texels hit by two samples are blended
        // twice.
        double shade = 0.7 + 0.5 * t;
        double c[3] = {colour[0] * shade, colour[1] * shade, colour[2] * shade};
        canvas.blend(int(std::floor(x + dx * length * t)), int(std::floor(y + dy * length * t)), c, 0.85);
    }
}

// Fine per-texel variation, the same in all channels.
void grain(Canvas& canvas, uint32_t seed, double amount)
{
    // Each factor is 1 ± amount / 2: amount 0.14 scales texels by 0.93 to 1.07.
    for (int y = 0; y < canvas.size; y++)
        for (int x = 0; x < canvas.size; x++)
            canvas.scale(x, y, 1.0 + amount * (hash01(x, y, seed) - 0.5));
}

void random_direction(Rng& rng, double& dx, double& dy)
{
    // Rejection sampling: points outside the unit disc are dropped so the angle is uniform, and
    // points within 0.2 of the centre are dropped so the division never meets a tiny length.
    for (;;) {
        dx = rng_range(rng, -1.0, 1.0);
        dy = rng_range(rng, -1.0, 1.0);
        double length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.2 && length <= 1.0) {
            dx /= length;
            dy /= length;
            return;
        }
    }
}

struct Look {
    double base[3];
};

// The looks of one material differ in their details more than in their
// colour, so that a mix of them on neighbouring tiles shows no squares.
const Look kLoamLooks[] = {{{106, 81, 60}}, {{103, 78, 58}}, {{109, 84, 62}}};
const Look kHardpackLooks[] = {{{150, 128, 100}}, {{147, 125, 98}}, {{153, 131, 102}}};
const Look kSandLooks[] = {{{204, 182, 136}}, {{201, 179, 133}}, {{207, 185, 139}}};
const Look kGrassLooks[] = {{{92, 124, 52}}, {{96, 126, 54}}, {{101, 127, 56}}, {{96, 122, 54}}};
const Look kConcreteLooks[] = {{{170, 168, 162}}, {{167, 165, 159}}};

// The modulo keeps the index inside each array for any non-negative look; the array lengths match
// the look counts in surfaces.cpp. kMaterialCount falls through to grass, as in ground_texture.
const Look& look_of(Material material, int variant)
{
    switch (material) {
    case kLoam: return kLoamLooks[variant % 3];
    case kHardpack: return kHardpackLooks[variant % 3];
    case kSand: return kSandLooks[variant % 3];
    case kConcrete: return kConcreteLooks[variant % 2];
    case kGrass:
    case kMaterialCount: break;
    }
    return kGrassLooks[variant % 4];
}

void paint_loam(Canvas& canvas, const Look& look, uint32_t seed)
{
    // The RNG draws happen in a fixed order; reordering them changes every clod and pebble for the
    // same seed.
    Rng rng = rng_seeded(seed);
    for (int y = 0; y < canvas.size; y++) {
        for (int x = 0; x < canvas.size; x++) {
            double mottle = 0.025 * tiled(canvas, x, y, 4, seed + 1, 4, 0.5);
            double damp = tiled(canvas, x, y, 3, seed + 2, 3, 0.5);
            // Damp patches darken only where the noise exceeds 0.15, up to 3%: damp 0.5 scales by
            // 0.97.
            double wet = damp > 0.15 ? 0.03 * smoothstep(0.15, 0.5, damp) : 0.0;
            canvas.scale(x, y, (1.0 + mottle) * (1.0 - wet));
        }
    }
    // The lumps are blended to absolute colours after the mottling, so they are not mottled; only
    // the final grain touches them.
    for (int i = 0; i < 55; i++) {
        double tone = rng_range(rng, 0.85, 1.15);
        double colour[3] = {look.base[0] * tone, look.base[1] * tone, look.base[2] * tone};
        double x = rng_range(rng, 0.0, canvas.size);
        double y = rng_range(rng, 0.0, canvas.size);
        lump(canvas, x, y, rng_range(rng, 2.0, 6.0), colour);
    }
    // Grey pebbles drawn after the clods so they lie on top of them.
    for (int i = 0; i < 18; i++) {
        double tone = rng_range(rng, 0.9, 1.1);
        double colour[3] = {138 * tone, 128 * tone, 112 * tone};
        double x = rng_range(rng, 0.0, canvas.size);
        double y = rng_range(rng, 0.0, canvas.size);
        lump(canvas, x, y, rng_range(rng, 1.0, 2.2), colour);
    }
    // Grain comes last so it varies clods, pebbles and ground alike.
    grain(canvas, seed + 3, 0.14);
}

void paint_hardpack(Canvas& canvas, const Look& look, uint32_t seed)
{
    (void)look;
    Rng rng = rng_seeded(seed);
    for (int y = 0; y < canvas.size; y++) {
        for (int x = 0; x < canvas.size; x++) {
            double mottle = 0.02 * tiled(canvas, x, y, 3, seed + 1, 3, 0.5) + 0.04 * tiled(canvas, x, y, 16, seed + 2, 2, 0.5);
            double crack = tiled(canvas, x, y, 5, seed + 3, 2, 0.5);
            // Cracks follow where the noise crosses zero: |crack| below 0.01 darkens by 12%,
            // fading out by 0.035.
            double dark = 1.0 - 0.12 * (1.0 - smoothstep(0.01, 0.035, std::fabs(crack)));
            canvas.scale(x, y, (1.0 + mottle) * dark);
        }
    }
    // Small pebbles lighter than the ground, each of its own tone.
    for (int i = 0; i < 10; i++) {
        double tone = rng_range(rng, 0.92, 1.08);
        double colour[3] = {170 * tone, 160 * tone, 145 * tone};
        double x = rng_range(rng, 0.0, canvas.size);
        double y = rng_range(rng, 0.0, canvas.size);
        lump(canvas, x, y, rng_range(rng, 0.8, 1.8), colour);
    }
    grain(canvas, seed + 4, 0.08);
}

void paint_sand(Canvas& canvas, const Look& look, uint32_t seed)
{
    (void)look;
    for (int y = 0; y < canvas.size; y++) {
        for (int x = 0; x < canvas.size; x++) {
            double mottle = 0.02 * tiled(canvas, x, y, 2, seed + 1, 3, 0.5);
            // Wind ripples across the rows, bent a little; six to the tile.
            double t = double(y) / canvas.size * 6.0 + 0.8 * tiled(canvas, x, y, 2, seed + 2, 2, 0.5);
            // The whole number 6 makes the ripple phase at the bottom edge equal the one at the
            // top, so the ripples carry on across the wrap.
            double w = t - std::floor(t);
            // A sawtooth that rises from 0 to 1 over 70% of each ripple and falls back over the
            // rest; w = 0.35 gives 0.5 and a scale of exactly 1.
            double ripple = w < 0.7 ? w / 0.7 : (1.0 - w) / 0.3;
            double h = hash01(x, y, seed + 3);
            // About 4% of texels become dark specks (×0.72) and 2% light ones (×1.18).
            double speck = h < 0.04 ? 0.72 : (h > 0.98 ? 1.18 : 1.0);
            canvas.scale(x, y, (1.0 + mottle) * (1.0 + 0.08 * (ripple - 0.5)) * speck);
        }
    }
    grain(canvas, seed + 4, 0.2);
}

void paint_grass(Canvas& canvas, const Look& look, int variant, uint32_t seed)
{
    Rng rng = rng_seeded(seed);
    // Dark soil under a layer of low growth, with bare spots on the patchy look.
    double cover = variant == 3 ? 0.86 : 0.92;
    for (int y = 0; y < canvas.size; y++) {
        for (int x = 0; x < canvas.size; x++) {
            double n = 0.5 + 0.5 * tiled(canvas, x, y, 4, seed + 1, 3, 0.5);
            // For cover 0.92 the ramp runs from n = -0.04 to 0.2.
            double under = smoothstep(1.0 - cover - 0.12, 1.0 - cover + 0.12, n);
            double shade = 0.5 + 0.18 * tiled(canvas, x, y, 8, seed + 2, 2, 0.5);
            double green[3] = {look.base[0] * shade, look.base[1] * shade, look.base[2] * shade};
            canvas.blend(x, y, green, under);
        }
    }
    // Look 3 has the fewest blades, look 2 more, looks 0 and 1 the most.
    int blades = variant == 3 ? 1600 : (variant == 2 ? 1900 : 2100);
    for (int i = 0; i < blades; i++) {
        double tone = rng_range(rng, 0.72, 1.25);
        // The blue channel is cut by a further 5% so blades lean yellower than the base.
        double colour[3] = {look.base[0] * tone, look.base[1] * tone, look.base[2] * tone * 0.95};
        double dx, dy;
        random_direction(rng, dx, dy);
        double x = rng_range(rng, 0.0, canvas.size);
        double y = rng_range(rng, 0.0, canvas.size);
        blade(canvas, x, y, dx, dy, rng_range(rng, 3.0, 8.0), colour);
    }
    grain(canvas, seed + 3, 0.1);
}

void paint_concrete(Canvas& canvas, const Look& look, int variant, uint32_t seed)
{
    (void)look;
    Rng rng = rng_seeded(seed);
    // Drawn before the pixel loop so the stain's place does not depend on anything drawn later;
    // every look draws it, only look 1 uses it.
    double stain_x = rng_range(rng, 0.0, canvas.size);
    double stain_y = rng_range(rng, 0.0, canvas.size);
    for (int y = 0; y < canvas.size; y++) {
        for (int x = 0; x < canvas.size; x++) {
            double mottle = 0.02 * tiled(canvas, x, y, 2, seed + 1, 3, 0.5) + 0.03 * tiled(canvas, x, y, 8, seed + 2, 2, 0.5);
            // The broom finish: fine grooves across the pad.
            double broom = 0.035 * periodic_fractal(double(x) / canvas.size * 3.0, double(y) / canvas.size * 48.0, 3, 48,
                                                  seed + 3, 2, 0.5);
            double h = hash01(x, y, seed + 4);
            double aggregate = h < 0.07 ? 0.82 : (h > 0.97 ? 1.1 : 1.0);
            double stain = 1.0;
            if (variant == 1) {
                // Rubber and oil where bikes stand, wrapping like the rest.
                double dx = std::fabs(x + 0.5 - stain_x), dy = std::fabs(y + 0.5 - stain_y);
                // Distance taken the short way round the wrap, so the stain also continues across
                // the edges.
                dx = dx > canvas.size / 2 ? canvas.size - dx : dx;
                dy = dy > canvas.size / 2 ? canvas.size - dy : dy;
                double d = std::sqrt(dx * dx + dy * dy) / 40.0;
                // d is in units of 40 texels: the stain is 4% darker within about 12 texels (d +
                // noise under 0.3) and gone beyond 40.
                stain = 1.0 - 0.04 * (1.0 - smoothstep(0.3, 1.0, d + 0.2 * tiled(canvas, x, y, 4, seed + 5, 2, 0.5)));
            }
            canvas.scale(x, y, (1.0 + mottle + broom) * aggregate * stain);
        }
    }
    grain(canvas, seed + 6, 0.08);
}

Picture from_canvas(const Canvas& canvas)
{
    Picture picture;
    picture.width = canvas.size;
    picture.height = canvas.size;
    picture.channels = 3;
    picture.pixels.resize(canvas.rgb.size());
    for (size_t i = 0; i < canvas.rgb.size(); i++) {
        // Adding 0.5 and truncating rounds to the nearest byte; values the painting pushed outside
        // 0..255 are clamped.
        double v = canvas.rgb[i] + 0.5;
        picture.pixels[i] = static_cast<unsigned char>(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
    }
    return picture;
}

// Depth of the tread print at a texel: knob imprints in staggered rows,
// fading out toward the sides and the ends of the stretch.
const int kTreadWidth = 32;
const int kTreadLength = 128;

double tread_depth(int x, int y)
{
    // The print repeats every 8 texels down its length; only the first 4 of each 8 hold knobs.
    int row = y / 8;
    int along = y % 8;
    bool in_knob = false;
    if (along < 4) {
        // Even rows start at x = 9 with knobs at 9..14 and 18..23; odd rows start at 3 with knobs
        // at 3..8, 13..18 and 23..28. E.g. (20, 2) is row 0 and inside a knob.
        int x_local = row % 2 == 0 ? x - 9 : x - 3;
        // Two knobs side by side in one row, three offset in the next.
        if (row % 2 == 0)
            in_knob = (x_local >= 0 && x_local < 6) || (x_local >= 9 && x_local < 15);
        else
            in_knob = (x_local >= 0 && x_local < 6) || (x_local >= 10 && x_local < 16) || (x_local >= 20 && x_local < 26);
    }
    // Between knobs the ground is still pressed a quarter as deep.
    return in_knob ? 1.0 : 0.25;
}

double tread_alpha(int x, int y)
{
    // Full within 10 texels of the centre line, none beyond 16: x = 0 is 15.5 away, giving only a
    // few percent.
    double across = 1.0 - smoothstep(10.0, 16.0, std::fabs(x + 0.5 - kTreadWidth / 2.0));
    // Fades in over the first 12 texels of the stretch and out over the last 12.
    double ends = smoothstep(0.0, 12.0, y + 0.5) * smoothstep(0.0, 12.0, kTreadLength - y - 0.5);
    return across * ends;
}

}  // namespace

Picture ground_texture(Material material, int variant)
{
    const Look& look = look_of(material, variant);
    Canvas canvas(look.base);
    // Each (material, look) gets its own seed while looks stay below 10.
    uint32_t seed = kTextureSeed + uint32_t(material) * 1000u + uint32_t(variant) * 100u;
    switch (material) {
    case kLoam: paint_loam(canvas, look, seed); break;
    case kHardpack: paint_hardpack(canvas, look, seed); break;
    case kSand: paint_sand(canvas, look, seed); break;
    case kConcrete: paint_concrete(canvas, look, variant, seed); break;
    case kGrass:
    // kMaterialCount is painted as grass, matching look_of.
    case kMaterialCount: paint_grass(canvas, look, variant, seed); break;
    }
    return from_canvas(canvas);
}

void ground_colour(Material material, int variant, double rgb[3])
{
    // Paints the whole texture again on every call and averages it, so each call costs a full
    // texture.
    Picture picture = ground_texture(material, variant);
    double sum[3] = {0, 0, 0};
    for (size_t i = 0; i < picture.pixels.size(); i++)
        sum[i % 3] += picture.pixels[i];
    // The count of texels; from_canvas always makes three channels, matching the i % 3 split
    // above.
    double count = double(picture.width) * picture.height;
    for (int k = 0; k < 3; k++)
        rgb[k] = sum[k] / count;
}

Picture tread_texture()
{
    Picture picture{kTreadWidth, kTreadLength, 4, {}};
    for (int y = 0; y < kTreadLength; y++) {
        for (int x = 0; x < kTreadWidth; x++) {
            double depth = tread_depth(x, y);
            // Knobs are 15% darker, with ±3% per-texel noise; shade stays under 1.04, so 58 ×
            // shade never overflows a byte.
            double shade = 1.0 - 0.15 * depth + 0.06 * (hash01(x, y, kTextureSeed + 7) - 0.5);
            // Opacity is 0.8 × the edge fade inside knobs and 0.4625 × it between them.
            double alpha = tread_alpha(x, y) * (0.35 + 0.45 * depth);
            unsigned char rgba[4] = {static_cast<unsigned char>(58 * shade), static_cast<unsigned char>(44 * shade),
                                     static_cast<unsigned char>(32 * shade), static_cast<unsigned char>(255.0 * alpha + 0.5)};
            picture.pixels.insert(picture.pixels.end(), rgba, rgba + 4);
        }
    }
    return picture;
}

Picture tread_normal_texture()
{
    Picture picture{kTreadWidth, kTreadLength, 4, {}};
    for (int y = 0; y < kTreadLength; y++) {
        for (int x = 0; x < kTreadWidth; x++) {
            // The print is a dent: its height is minus the depth.
            double hx = tread_depth(x - 1 < 0 ? 0 : x - 1, y) - tread_depth(x + 1 >= kTreadWidth ? x : x + 1, y);
            double hy = tread_depth(x, y - 1 < 0 ? 0 : y - 1) - tread_depth(x, y + 1 >= kTreadLength ? y : y + 1);
            // The 0.6 factor sets how steep the knob walls look before normalising: a knob edge
            // with hx = 0.75 gives nx = 0.45 / 1.097 ≈ 0.41.
            double nx = 0.6 * hx, ny = 0.6 * hy, nz = 1.0;
            double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= length, ny /= length, nz /= length;
            double alpha = tread_alpha(x, y) * (0.35 + 0.45 * tread_depth(x, y));
            // Maps each component from -1..1 to 0..255: a flat texel encodes as (128, 128, 255),
            // and nx = 0.41 as 180.
            unsigned char rgba[4] = {static_cast<unsigned char>((nx + 1.0) * 127.5 + 0.5),
                                     static_cast<unsigned char>((ny + 1.0) * 127.5 + 0.5),
                                     static_cast<unsigned char>((nz + 1.0) * 127.5 + 0.5),
                                     static_cast<unsigned char>(255.0 * alpha + 0.5)};
            picture.pixels.insert(picture.pixels.end(), rgba, rgba + 4);
        }
    }
    return picture;
}

Picture roost_texture()
{
    const int size = 32;
    Picture picture{size, size, 4, {}};
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            // Scaled so d = 1 lies 12 texels from the centre, four texels inside the picture's
            // edge.
            double px = (x + 0.5 - size / 2.0) / 12.0;
            double py = (y + 0.5 - size / 2.0) / 12.0;
            // Noise added to the distance roughens the outline so the puff is not a perfect disc.
            double d = std::sqrt(px * px + py * py) + 0.22 * value_noise(x / 4.0, y / 4.0, kTextureSeed + 9);
            // Opaque within d = 0.7, fading to clear by d = 1.
            double alpha = 1.0 - smoothstep(0.7, 1.0, d);
            // Lighter toward the upper left, like the lumps, with a little per-texel noise.
            double light = 0.82 + 0.18 * clamp01(0.5 - 0.5 * (px + py)) + 0.05 * (hash01(x, y, kTextureSeed + 10) - 0.5);
            unsigned char grey = static_cast<unsigned char>(245.0 * light);
            unsigned char rgba[4] = {grey, grey, grey, static_cast<unsigned char>(255.0 * alpha + 0.5)};
            picture.pixels.insert(picture.pixels.end(), rgba, rgba + 4);
        }
    }
    return picture;
}

Picture white_texture()
{
    Picture picture{8, 8, 3, {}};
    // Every byte 255: opaque white in all three channels.
    picture.pixels.assign(8 * 8 * 3, 255);
    return picture;
}

Picture environment_texture()
{
    // A polar map of the world's directions, as chrome and goggles look it
    // up: straight up in the middle, the horizon on the circle a quarter of
    // the side out, straight down on the edge circle.
    const int size = 256;
    const double kPi = 3.14159265358979323846;
    Picture picture{size, size, 3, {}};
    picture.pixels.reserve(size_t(size) * size * 3);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            double dx = (x + 0.5) / size - 0.5, dy = (y + 0.5) / size - 0.5;
            // The angle from straight up grows linearly with distance from the centre: radius 0.25
            // is the horizon (π/2) and 0.5 straight down (π); the corners beyond 0.5 get ground
            // with t clamped to 1.
            double from_up = std::sqrt(dx * dx + dy * dy) * 2.0 * kPi;
            double rgb[3];
            if (from_up < kPi / 2) {
                // Deep blue overhead paling toward a hazy horizon, with soft clouds.
                double t = from_up / (kPi / 2);
                // Squaring keeps the deep blue over most of the dome and pales it quickly near the
                // horizon; the cloud term shrinks with 1 - t, so clouds are strongest overhead and
                // gone at the horizon.
                t *= t;
                const double zenith[3] = {0.22, 0.45, 0.82}, horizon[3] = {0.80, 0.88, 0.96};
                double cloud = smoothstep(0.55, 0.8, value_noise(x / 18.0, y / 18.0, kTextureSeed + 41));
                for (int i = 0; i < 3; i++)
                    rgb[i] = zenith[i] + (horizon[i] - zenith[i]) * t + (0.97 - zenith[i]) * 0.6 * cloud * (1 - t);
            } else {
                // Sunlit ground at the horizon darkening straight down.
                double t = clamp01((from_up - kPi / 2) / (kPi / 2));
                const double near_ground[3] = {0.52, 0.47, 0.36}, below[3] = {0.20, 0.17, 0.13};
                // A ±0.03 variation added to all three channels; the result is clamped to 0..1
                // before conversion below.
                double grain = 0.06 * (value_noise(x / 6.0, y / 6.0, kTextureSeed + 42) - 0.5);
                for (int i = 0; i < 3; i++)
                    rgb[i] = near_ground[i] + (below[i] - near_ground[i]) * t + grain;
            }
            for (double v : rgb)
                picture.pixels.push_back(static_cast<unsigned char>(255.0 * clamp01(v) + 0.5));
        }
    }
    return picture;
}

Bytes picture_png(const Picture& picture)
{
    return png_encode8(picture.pixels, picture.width, picture.height, picture.channels);
}

bool add_shared_textures(Archive& archive)
{
    // The || chain stops at the first failed add and skips the rest.
    if (!archive_add(archive, "colors/white.png", picture_png(white_texture())) ||
        !archive_add(archive, "roost.png", picture_png(roost_texture())) ||
        !archive_add(archive, "sky-env.png", picture_png(environment_texture())) ||
        !archive_add(archive, "ground/tread.png", picture_png(tread_texture())) ||
        !archive_add(archive, "ground/tread_tnorm.png", picture_png(tread_normal_texture())))
        return false;
    // Ground textures are stored under surface_texture_name's names, the same ones the tile types
    // refer to with a leading '@'.
    for (int m = 0; m < kMaterialCount; m++) {
        Material material = Material(m);
        for (int v = 0; v < material_variants(material); v++)
            if (!archive_add(archive, surface_texture_name(material, v), picture_png(ground_texture(material, v))))
                return false;
    }
    return true;
}
