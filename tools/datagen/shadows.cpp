#include "shadows.h"

#include <cmath>
#include <cstdio>

namespace {

// Half the sun's apparent size as a slope, widened a little so that edges
// cast by the sample grid's steps look soft rather than jagged.
const double kPenumbra = 0.03;
// Samples sit this far above the ground when they look for the sun, so a
// plane does not shadow itself through rounding.
const double kLift = 0.02;
// Samples per side of the coarse cells that let rays skip open ground, and
// of the larger cells that let them skip it faster.
const int kCell = 16;
const int kBigCell = 64;

// The highest ground within one cell of each cell of `cell` samples: from
// any point in a cell, every point less than a cell away is covered by it.
struct CoverGrid {
    int cell = 0;
    int cells = 0;
    double feet = 0.0;
    std::vector<double> highest;
};

CoverGrid cover_grid(const Heightfield& field, int cell)
{
    int n = field.size;
    CoverGrid grid;
    grid.cell = cell;
    grid.cells = (n + cell - 1) / cell;
    grid.feet = cell * field.spacing;
    std::vector<double> own(size_t(grid.cells) * size_t(grid.cells), -1e30);
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            double& m = own[size_t(r / cell) * size_t(grid.cells) + size_t(c / cell)];
            double h = field.heights[size_t(r) * size_t(n) + size_t(c)];
            m = h > m ? h : m;
        }
    grid.highest.assign(own.size(), -1e30);
    for (int r = 0; r < grid.cells; r++)
        for (int c = 0; c < grid.cells; c++) {
            double m = -1e30;
            for (int i = -1; i <= 1; i++)
                for (int j = -1; j <= 1; j++) {
                    int rr = r + i, cc = c + j;
                    if (rr < 0 || cc < 0 || rr >= grid.cells || cc >= grid.cells)
                        continue;
                    double v = own[size_t(rr) * size_t(grid.cells) + size_t(cc)];
                    m = v > m ? v : m;
                }
            grid.highest[size_t(r) * size_t(grid.cells) + size_t(c)] = m;
        }
    return grid;
}

double cover_at(const CoverGrid& grid, double x, double z)
{
    int c = int(x / grid.feet), r = int(z / grid.feet);
    c = c >= grid.cells ? grid.cells - 1 : c;
    r = r >= grid.cells ? grid.cells - 1 : r;
    return grid.highest[size_t(r) * size_t(grid.cells) + size_t(c)];
}

}  // namespace

std::vector<unsigned char> shadows_compute(const Heightfield& field, const double sun[3])
{
    int n = field.size;
    std::vector<unsigned char> out(size_t(n) * size_t(n), 255);
    double horizontal = std::sqrt(sun[0] * sun[0] + sun[2] * sun[2]);
    if (horizontal <= 0.0 || sun[1] <= 0.0)
        return out;
    double dx = sun[0] / horizontal;
    double dz = sun[2] / horizontal;
    double sun_slope = sun[1] / horizontal;
    // Below this slope from the sample nothing can touch the sun disc.
    double lowest_slope = sun_slope - kPenumbra;
    // Skipping ahead is safe only while the lowest ray that matters climbs.
    bool skip = lowest_slope > 0.0;

    CoverGrid small = cover_grid(field, kCell);
    CoverGrid big = cover_grid(field, kBigCell);
    double highest = -1e30;
    for (double h : big.highest)
        highest = h > highest ? h : highest;

    double extent = field.spacing * double(n - 1);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            double x0 = c * field.spacing;
            double z0 = r * field.spacing;
            double h0 = field.heights[size_t(r) * size_t(n) + size_t(c)] + kLift;
            double steepest = -1e30;
            double t = field.spacing;
            while (true) {
                double floor_height = h0 + t * lowest_slope;
                if (floor_height > highest)
                    break;
                double x = x0 + dx * t;
                double z = z0 + dz * t;
                if (x < 0.0 || z < 0.0 || x > extent || z > extent)
                    break;
                if (skip && cover_at(big, x, z) < floor_height) {
                    t += big.feet;
                    continue;
                }
                if (skip && cover_at(small, x, z) < floor_height) {
                    t += small.feet;
                    continue;
                }
                double slope = (heightfield_height(field, x, z) - h0) / t;
                steepest = slope > steepest ? slope : steepest;
                if (steepest >= sun_slope + kPenumbra)
                    break;
                // A sample spacing at first, then longer steps further out,
                // where a step's error is a smaller angle.
                double step = 0.04 * t;
                t += step > field.spacing ? step : field.spacing;
            }
            double seen = (sun_slope - steepest) / (2.0 * kPenumbra) + 0.5;
            seen = seen < 0.0 ? 0.0 : (seen > 1.0 ? 1.0 : seen);
            out[size_t(r) * size_t(n) + size_t(c)] = static_cast<unsigned char>(seen * 255.0 + 0.5);
        }
    }
    return out;
}

Bytes shadows_pgm(const std::vector<unsigned char>& visibility, int size)
{
    char header[64];
    int length = snprintf(header, sizeof header, "P5\n%d %d\n255\n", size, size);
    Bytes out(header, header + length);
    out.insert(out.end(), visibility.begin(), visibility.end());
    return out;
}
