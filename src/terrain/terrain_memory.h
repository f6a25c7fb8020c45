// A terrain held in memory instead of loaded from a track folder: the
// ground of the simulation harness's flat and sloped runs and of the tests.
#pragma once
#include "terrain/terrain.h"

#include <cstdint>
#include <vector>

// The samples, tiles and surfaces, and the Terrain record pointing into
// them. The record points into the vectors, so a built store must not be
// copied or moved.
struct TerrainStore {
    std::vector<float> heights;
    std::vector<float> base;
    std::vector<uint8_t> light;
    std::vector<uint8_t> tiles;
    std::vector<SurfaceType> surfaces;
    Terrain terrain{};
};

// N x N samples (N = 2^(exponent + 1) + 1) `spacing` feet apart from the
// origin, row-major (a row runs along x), base heights equal to them, fully
// lit, every tile surface 0. `heights` is cut or padded with 0 to N x N;
// `surfaces` may be empty.
void terrain_store_build(TerrainStore& store, int exponent, float spacing, std::vector<float> heights,
                         std::vector<SurfaceType> surfaces);
