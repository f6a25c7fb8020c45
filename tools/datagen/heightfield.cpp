/*
 * Builds, samples and encodes square height grids. heightfield_make allocates zeros,
 * heightfield_at writes samples, heightfield_get reads them clamped to the edges, and
 * heightfield_height interpolates over the game's triangles. For output, heightfield_range picks
 * whole-foot bounds. The same range must be passed to quantise and to the header, so that the
 * stored 16-bit values decode back to the heights.
 */
#include "heightfield.h"

#include "png_encode.h"

#include <cmath>
#include <cstdio>

Heightfield heightfield_make(int exponent, double spacing)
{
    Heightfield field;
    field.exponent = exponent;
    // An exponent of 10 gives 2^11 + 1 = 2049 samples per side.
    field.size = (1 << (exponent + 1)) + 1;
    field.spacing = spacing;
    field.heights.assign(size_t(field.size) * size_t(field.size), 0.0);
    return field;
}

double heightfield_extent(const Heightfield& field)
{
    // At spacing 0.5 and 2049 samples, this is 0.5 * 2048 = 1024 ft.
    return field.spacing * double(field.size - 1);
}

// Unclamped, unlike heightfield_get; column and row must lie inside the grid.
double& heightfield_at(Heightfield& field, int column, int row)
{
    return field.heights[size_t(row) * size_t(field.size) + size_t(column)];
}

double heightfield_get(const Heightfield& field, int column, int row)
{
    column = column < 0 ? 0 : (column >= field.size ? field.size - 1 : column);
    row = row < 0 ? 0 : (row >= field.size ? field.size - 1 : row);
    return field.heights[size_t(row) * size_t(field.size) + size_t(column)];
}

double heightfield_height(const Heightfield& field, double x, double z)
{
    double u = x / field.spacing;
    double v = z / field.spacing;
    double fc = std::floor(u);
    double fr = std::floor(v);
    int c = int(fc);
    int r = int(fr);
    double fu = u - fc;
    double fv = v - fr;
    // In an even cell the diagonal runs where fu = fv. The first triangle takes corner (c+1, r) as
    // its origin, with weight a toward (c, r) and b toward (c+1, r+1). An odd cell takes (c, r) as
    // its origin with a = fu.
    bool even = ((c + r) & 1) == 0;
    int column_a = even ? c + 1 : c;
    int column_b = even ? c : c + 1;
    double a = even ? 1.0 - fu : fu;
    double b = fv;
    int row_ab = r;
    int row_c = r + 1;
    // Past the diagonal the point is in the other triangle: the origin moves to the opposite
    // corner and both weights are mirrored. In an even cell with fu = 0.25 and fv = 0.75, a + b =
    // 1.5, so a = b = 0.25 measured from (c, r+1).
    if (a + b > 1.0) {
        a = 1.0 - a;
        b = 1.0 - fv;
        row_ab = r + 1;
        row_c = r;
        int swap = column_a;
        column_a = column_b;
        column_b = swap;
    }
    double ha = heightfield_get(field, column_a, row_ab);
    double hb = heightfield_get(field, column_b, row_ab);
    double hc = heightfield_get(field, column_a, row_c);
    return ha + a * (hb - ha) + b * (hc - ha);
}

HeightRange heightfield_range(const Heightfield& field)
{
    HeightRange range;
    double lowest = field.heights[0];
    double highest = field.heights[0];
    for (double h : field.heights) {
        lowest = h < lowest ? h : lowest;
        highest = h > highest ? h : highest;
    }
    range.lowest = std::floor(lowest);
    range.highest = std::ceil(highest);
    // A flat field would give a zero span and divide by zero in quantise.
    if (range.highest <= range.lowest)
        range.highest = range.lowest + 1.0;
    return range;
}

std::vector<uint16_t> heightfield_quantise(const Heightfield& field, HeightRange range)
{
    std::vector<uint16_t> out(field.heights.size());
    double scale = 65535.0 / (range.highest - range.lowest);
    for (size_t i = 0; i < field.heights.size(); i++) {
        // The +0.5 rounds to the nearest step; the clamp covers heights outside a range that was
        // passed in.
        double v = (field.heights[i] - range.lowest) * scale + 0.5;
        long q = long(v);
        q = q < 0 ? 0 : (q > 65535 ? 65535 : q);
        out[i] = uint16_t(q);
    }
    return out;
}

Bytes heightfield_header(const Heightfield& field, HeightRange range)
{
    char header[128];
    int length = snprintf(header, sizeof header, "%d %f %f %f\n", field.exponent, field.spacing, range.lowest,
                          range.highest);
    return Bytes(header, header + length);
}

Bytes heightfield_encode_inline(const Heightfield& field, HeightRange range)
{
    Bytes out = heightfield_header(field, range);
    // The ':' ends the header; each sample follows with its low byte first.
    out.push_back(':');
    out.reserve(out.size() + field.heights.size() * 2);
    for (uint16_t q : heightfield_quantise(field, range)) {
        out.push_back(static_cast<unsigned char>(q & 0xFF));
        out.push_back(static_cast<unsigned char>(q >> 8));
    }
    return out;
}

Bytes heightfield_png(const Heightfield& field, HeightRange range)
{
    return png_encode(heightfield_quantise(field, range), field.size, field.size, 1, 16);
}
