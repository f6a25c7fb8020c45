#include "heightfield.h"

#include <cmath>
#include <cstdio>

Heightfield heightfield_make(int exponent, double spacing)
{
    Heightfield field;
    field.exponent = exponent;
    field.size = (1 << (exponent + 1)) + 1;
    field.spacing = spacing;
    field.heights.assign(size_t(field.size) * size_t(field.size), 0.0);
    return field;
}

double heightfield_extent(const Heightfield& field)
{
    return field.spacing * double(field.size - 1);
}

double& heightfield_at(Heightfield& field, int column, int row)
{
    return field.heights[size_t(row) * size_t(field.size) + size_t(column)];
}

Bytes heightfield_encode(const Heightfield& field)
{
    double lowest = field.heights[0];
    double highest = field.heights[0];
    for (double h : field.heights) {
        if (h < lowest)
            lowest = h;
        if (h > highest)
            highest = h;
    }
    lowest = std::floor(lowest);
    highest = std::ceil(highest);
    if (highest <= lowest)
        highest = lowest + 1.0;

    char header[128];
    int length = snprintf(header, sizeof header, "%d %f %f %f\n:", field.exponent, field.spacing, lowest, highest);
    Bytes out(header, header + length);
    out.reserve(out.size() + field.heights.size() * 2);
    double scale = 65535.0 / (highest - lowest);
    for (double h : field.heights) {
        double v = (h - lowest) * scale + 0.5;
        long q = long(v);
        if (q < 0)
            q = 0;
        if (q > 65535)
            q = 65535;
        out.push_back(static_cast<unsigned char>(q & 0xFF));
        out.push_back(static_cast<unsigned char>(q >> 8));
    }
    return out;
}
