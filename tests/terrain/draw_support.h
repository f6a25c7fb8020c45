// Terrains built in memory for the ground drawing tests: a Terrain record
// pointing into vectors the test owns.
#pragma once

#include "terrain/terrain.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct DrawGrid {
    std::vector<float> heights;
    std::vector<float> base;
    std::vector<uint8_t> light;
    std::vector<uint8_t> tiles;
    std::vector<SurfaceType> surfaces;
    Terrain terrain{};

    // An N x N grid (N = 2^(n+1) + 1) whose sample (c, r) is height(c, r);
    // fully lit; every tile of surface type 0; no surface types.
    template <typename F>
    void make(int exponent, float spacing, F height)
    {
        int n = (2 << exponent) + 1;
        heights.assign(size_t(n) * size_t(n), 0.0f);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                heights[size_t(r) * size_t(n) + size_t(c)] = height(c, r);
        base = heights;
        light.assign(size_t(n) * size_t(n), 0);
        int tiles_side = 1 << exponent;
        tiles.assign(size_t(tiles_side) * size_t(tiles_side), 0);
        terrain = Terrain{};
        terrain.size_exponent = exponent;
        terrain.samples = n;
        terrain.spacing = spacing;
        terrain.extent = spacing * float(n - 1);
        terrain.inverse_spacing = 1.0f / spacing;
        terrain.tile_size = 2.0f * spacing;
        terrain.heights = heights.data();
        terrain.base_heights = base.data();
        terrain.light_map = light.data();
        terrain.tile_map = tiles.data();
        terrain.tiles_per_side = tiles_side;
        update_range();
    }

    void update_range()
    {
        float low = heights[0], high = heights[0];
        for (float h : heights) {
            low = h < low ? h : low;
            high = h > high ? h : high;
        }
        terrain.lowest = low;
        terrain.highest = high;
    }

    float& at(int c, int r) { return heights[size_t(r) * size_t(terrain.samples) + size_t(c)]; }

    // `count` surface types with no texture yet.
    void add_surfaces(int count)
    {
        surfaces.assign(size_t(count), SurfaceType{});
        terrain.surfaces = surfaces.data();
        terrain.surface_count = count;
    }
};
