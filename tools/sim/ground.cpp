// Ground made in memory for runs without a track, and where riders line up.
#include "harness.h"

#include "terrain/terrain_files.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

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
    // Rows run along +z, so the first row is the highest when it rises.
    std::vector<float> heights(size_t(n) * size_t(n));
    for (int row = 0; row < n; row++) {
        float h = float((middle - double(row) * double(kGroundSpacing)) * rise);
        for (int col = 0; col < n; col++)
            heights[size_t(row) * size_t(n) + size_t(col)] = h;
    }
    std::vector<SurfaceType> surfaces(1);
    hardpack_surface(surfaces[0]);
    terrain_store_build(g, kGroundExponent, kGroundSpacing, std::move(heights), std::move(surfaces));
}

void harness_start_position(const Terrain& terrain, int32_t slot, double* x, double* z)
{
    double middle = double(terrain.extent) * 0.5;
    *x = middle + double(slot) * kHarnessStartSpacing;
    *z = middle;
}
