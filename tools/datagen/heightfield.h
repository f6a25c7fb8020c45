// Square height grids and their "terrain.hf" encoding: a text line
// "<n> <spacing> <lowest> <highest>", then ':' and N x N 16-bit little-endian
// samples row by row, where N = 2^(n+1) + 1 and a sample v stands for the
// height lowest + (highest - lowest) * v / 65535.
#pragma once
#include "archive.h"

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

// The file bytes. The stored range is whole feet around the samples, so the
// header's values print and read back exactly.
Bytes heightfield_encode(const Heightfield& field);
