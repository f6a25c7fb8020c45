// Height, normal and surface queries on small grids, against values worked
// out by hand from the plane of each triangle.
#include "terrain_test_support.h"

#include "terrain/terrain_triangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A 3 x 3 grid 2 ft apart. Sample (column c, row r) is kHeights[r][c]:
//
//   row 0:  0  1  4
//   row 1:  2  8  3
//   row 2:  5  6  9
//
// Cells (0,0) and (1,1) are even (split along (c,r)-(c+1,r+1)); cells
// (1,0) and (0,1) are odd (split along (c+1,r)-(c,r+1)).
const std::vector<float> kHeights = {0, 1, 4, 2, 8, 3, 5, 6, 9};

class Queries : public ::testing::Test {
protected:
    void SetUp() override { make_grid(grid, 0, 2.0f, kHeights); }
    Grid grid;
    const Terrain& t() const { return grid.terrain; }
};

struct HeightCase {
    const char* what;
    float x, z;
    float height;
};

const HeightCase kHeightCases[] = {
    // Centres: the mean of the two ends of the cell's diagonal.
    {"even cell (0,0) centre: mean of (0,0) and (1,1)", 1.0f, 1.0f, 4.0f},
    {"odd cell (1,0) centre: mean of (2,0) and (1,1)", 3.0f, 1.0f, 6.0f},
    {"odd cell (0,1) centre: mean of (1,1) and (0,2)", 1.0f, 3.0f, 6.5f},
    {"even cell (1,1) centre: mean of (1,1) and (2,2)", 3.0f, 3.0f, 8.5f},
    // Inside each triangle: h = plane through its three corners.
    {"even cell, triangle (1,0)(0,0)(1,1): h = u + 7v", 1.5f, 0.5f, 2.5f},
    {"even cell, triangle (0,1)(1,1)(0,0): h = 6u + 2v", 0.5f, 1.0f, 2.5f},
    {"odd cell, triangle (1,0)(2,0)(1,1): h = 1 + 3(u-1) + 7v", 2.5f, 0.5f, 3.5f},
    {"odd cell, triangle (2,1)(1,1)(2,0)", 3.5f, 1.5f, 4.5f},
    // Samples and the far corner.
    {"sample (1,1)", 2.0f, 2.0f, 8.0f},
    {"far corner (2,2)", 4.0f, 4.0f, 9.0f},
    // Beyond the edges the edge heights continue.
    {"left of column 0, half way down cell row 0", -10.0f, 1.0f, 1.0f},
    {"below row 2, half way along cell column 0", 1.0f, 100.0f, 5.5f},
    {"beyond both edges before the origin", -1.0f, -1.0f, 0.0f},
    {"beyond both far edges", 100.0f, 100.0f, 9.0f},
    {"right of column 2, half way down cell row 1", 7.0f, 3.0f, 6.0f},
};

TEST_F(Queries, HeightOnEveryKindOfTriangleAndBeyondTheEdges)
{
    for (const HeightCase& c : kHeightCases)
        EXPECT_NEAR(terrain_height(t(), c.x, c.z), c.height, 1e-5f) << c.what;
}

struct NormalCase {
    const char* what;
    float x, z;
    float normal[3];
};

// Each normal is (-dh/dx, 1, -dh/dz) of the triangle's plane (in feet),
// times spacing squared (4).
const NormalCase kNormalCases[] = {
    {"even cell, triangle (1,0)(0,0)(1,1)", 1.5f, 0.5f, {-2.0f, 4.0f, -14.0f}},
    {"even cell, triangle (0,1)(1,1)(0,0)", 0.5f, 1.0f, {-12.0f, 4.0f, -4.0f}},
    {"odd cell, triangle (1,0)(2,0)(1,1)", 2.5f, 0.5f, {-6.0f, 4.0f, -14.0f}},
    {"odd cell, triangle (2,1)(1,1)(2,0)", 3.5f, 1.5f, {10.0f, 4.0f, 2.0f}},
    // Beyond an edge: no tilt across it, the slope along it kept.
    {"left of column 0: column 0 rises 2 ft over 2 ft of z", -10.0f, 1.0f, {0.0f, 4.0f, -4.0f}},
    {"below row 2: row 2 rises 1 ft over 2 ft of x", 1.0f, 100.0f, {-2.0f, 4.0f, 0.0f}},
    {"beyond both edges", -5.0f, -5.0f, {0.0f, 4.0f, 0.0f}},
};

TEST_F(Queries, NormalIsThePlanesUpwardNormalScaledToSpacingSquared)
{
    for (const NormalCase& c : kNormalCases) {
        float n[3];
        terrain_normal(t(), c.x, c.z, n);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(n[i], c.normal[i], 1e-4f) << c.what << " component " << i;
    }
}

TEST_F(Queries, NotANumberGivesAnEdgeHeightNotACrash)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isfinite(terrain_height(t(), nan, nan)));
    EXPECT_FLOAT_EQ(terrain_height(t(), inf, inf), 9.0f);
    EXPECT_FLOAT_EQ(terrain_height(t(), -inf, -inf), 0.0f);
    float n[3];
    terrain_normal(t(), nan, 1.0f, n);
    EXPECT_FLOAT_EQ(n[1], 4.0f);
}

TEST_F(Queries, BaseHeightsStayWhenTheHeightsChange)
{
    grid.heights[4] = 20.0f;  // sample (1,1)
    EXPECT_FLOAT_EQ(terrain_height(t(), 2.0f, 2.0f), 20.0f);
    EXPECT_FLOAT_EQ(terrain_base_height(t(), 2.0f, 2.0f), 8.0f);
    EXPECT_FLOAT_EQ(terrain_base_height(t(), 1.0f, 1.0f), 4.0f);
    EXPECT_FLOAT_EQ(terrain_height(t(), 1.0f, 1.0f), 10.0f);
}

TEST(SurfaceAt, TileUnderAPointWithClamping)
{
    // n = 1: 5 x 5 samples 3 ft apart, 2 x 2 tiles of 6 ft.
    Grid grid;
    make_grid(grid, 1, 3.0f, std::vector<float>(25, 0.0f));
    grid.tiles = {0, 1, 2, 3};
    grid.terrain.tile_map = grid.tiles.data();
    struct {
        float x, z;
        int type;
    } cases[] = {
        {0.0f, 0.0f, 0},   {5.99f, 5.99f, 0}, {6.0f, 0.0f, 1},  {11.9f, 1.0f, 1},
        {0.0f, 6.0f, 2},   {6.0f, 6.0f, 3},   {-4.0f, -4.0f, 0}, {-0.1f, 7.0f, 2},
        {50.0f, 1.0f, 1},  {50.0f, 50.0f, 3}, {1.0f, 1e30f, 2}, {std::nanf(""), 7.0f, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(surface_at(grid.terrain, c.x, c.z), c.type) << c.x << ", " << c.z;
}

TEST(SurfaceType, OutOfRangeGivesTheDefaults)
{
    Grid grid;
    make_grid(grid, 0, 1.0f, std::vector<float>(9, 0.0f));
    const SurfaceType& s = surface_type(grid.terrain, 0);
    EXPECT_EQ(s.erode_limit_count, 1);
    EXPECT_FLOAT_EQ(s.friction_mu[0], 1.0f);
    EXPECT_FLOAT_EQ(s.erode[kErodeRadius], 4.0f);
    EXPECT_EQ(&surface_type(grid.terrain, -1), &s);
}

}  // namespace

namespace {

// Height of triangle `tri` at (x, z), from its plane; NaN when (x, z) is not
// inside it (seen from above).
double triangle_height_at(const GroundTriangle& tri, double x, double z)
{
    const double* a = tri.p[0];
    const double* b = tri.p[1];
    const double* c = tri.p[2];
    double det = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
    double u = ((x - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (z - a[2])) / det;
    double v = ((b[0] - a[0]) * (z - a[2]) - (x - a[0]) * (b[2] - a[2])) / det;
    if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9)
        return std::numeric_limits<double>::quiet_NaN();
    return a[1] + u * (b[1] - a[1]) + v * (c[1] - a[1]);
}

TEST_F(Queries, CellTrianglesAreTheGroundTheHeightQueriesSee)
{
    // Points over the grid and beyond every edge: exactly one of the two
    // triangles of the cell under the point holds it, at terrain_height, and
    // both face up.
    for (double x = -5.5; x < 10.0; x += 0.37) {
        for (double z = -5.5; z < 10.0; z += 0.41) {
            CellRange r = terrain_cells_over(t(), x, x, z, z);
            ASSERT_EQ(r.col0, r.col1);
            ASSERT_EQ(r.row0, r.row1);
            GroundTriangle tris[2];
            terrain_cell_triangles(t(), r.col0, r.row0, tris);
            int inside = 0;
            for (const GroundTriangle& tri : tris) {
                double e1[3], e2[3];
                for (int i = 0; i < 3; i++) {
                    e1[i] = tri.p[1][i] - tri.p[0][i];
                    e2[i] = tri.p[2][i] - tri.p[0][i];
                }
                EXPECT_GT(e1[2] * e2[0] - e1[0] * e2[2], 0.0) << "normal points up";
                double h = triangle_height_at(tri, x, z);
                if (std::isnan(h))
                    continue;
                inside++;
                EXPECT_NEAR(h, terrain_height(t(), float(x), float(z)), 1e-4) << x << ", " << z;
            }
            EXPECT_GE(inside, 1) << x << ", " << z;
        }
    }
}

TEST_F(Queries, CellRangesStayBoundedAndEmptyForNonsense)
{
    CellRange r = terrain_cells_over(t(), 0.5, 2.5, 1.0, 1.0);
    EXPECT_EQ(r.col0, 0);
    EXPECT_EQ(r.col1, 1);
    EXPECT_EQ(r.row0, 0);
    EXPECT_EQ(r.row1, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    r = terrain_cells_over(t(), nan, 1.0, 0.0, 1.0);
    EXPECT_GT(r.col0, r.col1) << "empty";
    r = terrain_cells_over(t(), 3.0, 1.0, 0.0, 1.0);
    EXPECT_GT(r.col0, r.col1) << "empty";
    r = terrain_cells_over(t(), -inf, inf, -1e300, 1e300);
    EXPECT_LE(r.col1 - r.col0, 63);
    EXPECT_LE(r.row1 - r.row0, 63);
    EXPECT_LE(r.col0, r.col1);
}

}  // namespace
