// Ground made in memory for runs without a track, and where riders line up.
#include "harness.h"

#include "terrain/terrain_files.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;
// 2049 samples 4 ft apart: 8192 ft across, room for a long straight run
// from the middle whichever way the riders go.
constexpr int kGroundExponent = 10;
constexpr float kGroundSpacing = 4.0f;

}  // namespace

void hardpack_surface(SurfaceType& s)
{
    surface_type_defaults(s);
    snprintf(s.name, sizeof s.name, "%s", "hardpack");
    struct Point {
        float mu, speed;
    };
    const Point friction[] = {{1.05f, 1.0f}, {0.92f, 8.0f}, {0.75f, 25.0f}, {0.68f, 60.0f}};
    int i = 0;
    for (const Point& p : friction) {
        s.friction_mu[i] = p.mu;
        s.friction_speed[i] = p.speed;
        i++;
    }
    struct Roll {
        float g, f, speed;
    };
    const Roll roll[] = {{3.0f, 9.0f, 1.0f}, {4.0f, 11.0f, 80.0f}};
    i = 0;
    for (const Roll& r : roll) {
        s.roll_g[i] = r.g;
        s.roll_f[i] = r.f;
        s.roll_speed[i] = r.speed;
        i++;
    }
    s.erode[kErodeDepth] = 0.35f;
    s.erode[kErodeRadius] = 1.4f;
    s.erode[kErodeInnerDepth] = 0.1f;
    s.erode[kErodeInnerRadius] = 0.6f;
    s.erode[kErodeDisplacement] = 1.2f;
    s.erode[kErodeLower] = 70.0f;
    s.erode_limit[0] = ErodeLimit{0.0f, 1.0f, 1.0f};
    s.erode_limit[1] = ErodeLimit{0.2f, 0.4f, 0.5f};
    s.erode_limit[2] = ErodeLimit{0.45f, 0.0f, 0.0f};
    s.erode_limit_count = 3;
}

void memory_ground(MemoryGround& g, double degrees)
{
    int n = (2 << kGroundExponent) + 1;
    double rise = std::tan(degrees * kPi / 180.0);
    double middle = double(kGroundSpacing) * double(n - 1) * 0.5;
    g.heights.resize(size_t(n) * size_t(n));
    for (int row = 0; row < n; row++) {
        float h = float((middle - double(row) * double(kGroundSpacing)) * rise);
        for (int col = 0; col < n; col++)
            g.heights[size_t(row) * size_t(n) + size_t(col)] = h;
    }
    g.base = g.heights;
    g.light.assign(g.heights.size(), 0);
    int tiles = 1 << kGroundExponent;
    g.tiles.assign(size_t(tiles) * size_t(tiles), 0);
    hardpack_surface(g.surface);

    Terrain& t = g.terrain;
    t = Terrain{};
    t.size_exponent = kGroundExponent;
    t.samples = n;
    t.spacing = kGroundSpacing;
    t.extent = kGroundSpacing * float(n - 1);
    t.inverse_spacing = 1.0f / kGroundSpacing;
    t.tile_size = 2.0f * kGroundSpacing;
    t.heights = g.heights.data();
    t.base_heights = g.base.data();
    t.light_map = g.light.data();
    t.tile_map = g.tiles.data();
    t.tiles_per_side = tiles;
    t.surfaces = &g.surface;
    t.surface_count = 1;
    // Rows run along +z, so the first row is the highest when it rises.
    float first = g.heights.front();
    float last = g.heights.back();
    t.highest = first > last ? first : last;
    t.lowest = first > last ? last : first;
    snprintf(t.sample_digest, sizeof t.sample_digest, "%s", "");
}

void harness_start_position(const Terrain& terrain, int32_t slot, double* x, double* z)
{
    double middle = double(terrain.extent) * 0.5;
    *x = middle + double(slot) * kHarnessStartSpacing;
    *z = middle;
}
