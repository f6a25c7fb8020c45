// Square height grids and their encodings. The header line of "terrain.hf"
// is "<n> <spacing> <lowest> <highest>", where N = 2^(n+1) + 1 samples per
// side and a stored sample v stands for lowest + (highest - lowest) * v / 65535.
// The samples follow in the same file after a ':' (16-bit little-endian, row
// by row), or, when the header is all there is, come from "terrain.png", a
// 16-bit grey image with the same samples.
#pragma once
#include "archive.h"

#include <cstdint>
#include <vector>

struct Heightfield {
    int exponent = 0;      // n
    int size = 0;          // N, samples per side
    double spacing = 0.0;  // feet between neighbouring samples
    std::vector<double> heights;  // feet, row-major: row * N + column; row runs along z, column along x
};

Heightfield heightfield_make(int exponent, double spacing);
double heightfield_extent(const Heightfield& field);
double& heightfield_at(Heightfield& field, int column, int row);
double heightfield_get(const Heightfield& field, int column, int row);  // clamped to the grid

// Ground height under (x, z) on the game's triangulation: grid cell (c, r)
// is split from (c, r) to (c+1, r+1) when c + r is even, else from (c+1, r)
// to (c, r+1); beyond the grid the edge heights continue.
double heightfield_height(const Heightfield& field, double x, double z);

// The stored range: whole feet around the samples, so the header's values
// print and read back exactly.
struct HeightRange {
    double lowest = 0.0;
    double highest = 1.0;
};
HeightRange heightfield_range(const Heightfield& field);
std::vector<uint16_t> heightfield_quantise(const Heightfield& field, HeightRange range);

// "terrain.hf" with only its header line: the samples are in "terrain.png".
Bytes heightfield_header(const Heightfield& field, HeightRange range);
// "terrain.hf" with the samples inline.
Bytes heightfield_encode_inline(const Heightfield& field, HeightRange range);
// "terrain.png".
Bytes heightfield_png(const Heightfield& field, HeightRange range);
