/*
 * Fills the store's vectors from the given heights and surfaces, then points a fresh Terrain
 * record at them, so the record stays valid only while the store lives unmoved.
 */
#include "terrain/terrain_memory.h"

#include <algorithm>
#include <utility>

void terrain_store_build(TerrainStore& store, int exponent, float spacing, std::vector<float> heights,
                         std::vector<SurfaceType> surfaces)
{
    // Exponent 2 gives 9 samples and 4 tiles per side.
    int n = (2 << exponent) + 1;
    size_t count = size_t(n) * size_t(n);
    store.heights = std::move(heights);
    // Pads short input with zeros and cuts long input to N x N.
    store.heights.resize(count, 0.0f);
    store.base = store.heights;
    store.light.assign(count, 0);
    int tiles = 1 << exponent;
    store.tiles.assign(size_t(tiles) * size_t(tiles), 0);
    store.surfaces = std::move(surfaces);

    Terrain& t = store.terrain;
    // Clears every field not set below, such as the change counter and digest.
    t = Terrain{};
    t.size_exponent = exponent;
    t.samples = n;
    t.spacing = spacing;
    t.extent = spacing * float(n - 1);
    t.inverse_spacing = 1.0f / spacing;
    t.tile_size = 2.0f * spacing;
    auto [low, high] = std::minmax_element(store.heights.begin(), store.heights.end());
    t.lowest = *low;
    t.highest = *high;
    t.heights = store.heights.data();
    t.base_heights = store.base.data();
    t.light_map = store.light.data();
    t.tile_map = store.tiles.data();
    t.tiles_per_side = tiles;
    // With no surfaces, surface_type answers every number with the default type.
    t.surfaces = store.surfaces.empty() ? nullptr : store.surfaces.data();
    t.surface_count = int(store.surfaces.size());
}
