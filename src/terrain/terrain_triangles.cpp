#include "terrain/terrain_triangles.h"

#include <cmath>
#include <initializer_list>

namespace {

// Cells beyond the grid keep the edge heights, so a wheel that leaves the
// grid still rolls on flat ground there. Far positions are held within a
// million cells (the conversion to int stays defined); a square never spans
// more than kMaxSpan cells a side, whatever it asks for.
constexpr double kFarCells = 1048576.0;
constexpr int kMaxSpan = 64;

int cell_index(double u, int cells)
{
    if (u < -kFarCells)
        return -int(kFarCells);
    if (u > double(cells) + kFarCells)
        return cells + int(kFarCells);
    return int(floor(u));
}

float height_at(const Terrain& t, int col, int row)
{
    int last = t.samples - 1;
    col = col < 0 ? 0 : (col > last ? last : col);
    row = row < 0 ? 0 : (row > last ? last : row);
    return t.heights[row * t.samples + col];
}

void corner(const Terrain& t, int col, int row, double out[3])
{
    out[0] = double(col) * double(t.spacing);
    out[1] = double(height_at(t, col, row));
    out[2] = double(row) * double(t.spacing);
}

}  // namespace

CellRange terrain_cells_over(const Terrain& t, double x0, double x1, double z0, double z1)
{
    int cells = t.samples - 1;
    double inverse = double(t.inverse_spacing);
    CellRange r{1, 0, 1, 0};
    if (!(x1 >= x0) || !(z1 >= z0))  // also a NaN
        return r;
    r.col0 = cell_index(x0 * inverse, cells);
    r.col1 = cell_index(x1 * inverse, cells);
    r.row0 = cell_index(z0 * inverse, cells);
    r.row1 = cell_index(z1 * inverse, cells);
    if (r.col1 - r.col0 >= kMaxSpan)
        r.col1 = r.col0 + kMaxSpan - 1;
    if (r.row1 - r.row0 >= kMaxSpan)
        r.row1 = r.row0 + kMaxSpan - 1;
    return r;
}

float terrain_cells_highest(const Terrain& t, const CellRange& range)
{
    // Beyond the grid every sample repeats an edge one, so the walk can stay
    // on the grid's own samples.
    int last = t.samples - 1;
    auto on_grid = [last](int i) { return i < 0 ? 0 : (i > last ? last : i); };
    int c0 = on_grid(range.col0), c1 = on_grid(range.col1 + 1);
    int r0 = on_grid(range.row0), r1 = on_grid(range.row1 + 1);
    float highest = t.heights[r0 * t.samples + c0];
    for (int row = r0; row <= r1; row++) {
        const float* line = t.heights + size_t(row) * size_t(t.samples);
        for (int col = c0; col <= c1; col++)
            highest = line[col] > highest ? line[col] : highest;
    }
    return highest;
}

bool terrain_cell_below_ball(const Terrain& t, int col, int row, const double centre[3], double reach)
{
    // The ball's lowest point over the cell is above its nearest point in
    // the ground plane.
    double x0 = double(col) * double(t.spacing), z0 = double(row) * double(t.spacing);
    double x1 = x0 + double(t.spacing), z1 = z0 + double(t.spacing);
    double dx = centre[0] < x0 ? x0 - centre[0] : (centre[0] > x1 ? centre[0] - x1 : 0.0);
    double dz = centre[2] < z0 ? z0 - centre[2] : (centre[2] > z1 ? centre[2] - z1 : 0.0);
    double across = dx * dx + dz * dz;
    double squared = reach * reach;
    if (across >= squared)
        return true;
    double lowest = centre[1] - sqrt(squared - across);
    float highest = height_at(t, col, row);
    for (float h : {height_at(t, col + 1, row), height_at(t, col, row + 1), height_at(t, col + 1, row + 1)})
        highest = h > highest ? h : highest;
    return lowest >= double(highest);
}

void terrain_cell_triangles(const Terrain& t, int col, int row, GroundTriangle out[2])
{
    double a[3], b[3], c[3], d[3];  // (col,row), (col+1,row), (col,row+1), (col+1,row+1)
    corner(t, col, row, a);
    corner(t, col + 1, row, b);
    corner(t, col, row + 1, c);
    corner(t, col + 1, row + 1, d);
    auto set = [](GroundTriangle& tri, const double* p0, const double* p1, const double* p2) {
        for (int i = 0; i < 3; i++) {
            tri.p[0][i] = p0[i];
            tri.p[1][i] = p1[i];
            tri.p[2][i] = p2[i];
        }
    };
    // Seen from above with z growing "down" the page, (x, z) counter-
    // clockwise about +y means the order a, c, b for the triangle a-b-c.
    if (((col + row) & 1) == 0) {
        // Diagonal a-d: triangles (a, b, d) and (a, d, c).
        set(out[0], a, d, b);
        set(out[1], a, c, d);
    } else {
        // Diagonal b-c: triangles (a, b, c) and (b, d, c).
        set(out[0], a, c, b);
        set(out[1], b, c, d);
    }
}
