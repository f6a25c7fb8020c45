// The ground as triangles, for the collision tests of wheels and parts:
// the cells under a square and the two triangles of a cell, split on the
// same alternating diagonal as the height queries, so a body rests exactly
// where terrain_height says the ground is.
#pragma once
#include "terrain/terrain.h"

// A triangle of the ground, corners in world feet, counter-clockwise seen
// from above (so its normal, (p1 - p0) x (p2 - p0), points up).
struct GroundTriangle {
    double p[3][3];
};

// An inclusive range of cells. Beyond the grid the edge heights continue,
// so cells there are flat ground at the edge's height. A range spans at most
// 64 cells a side, and a square that is not a number gives an empty one.
struct CellRange {
    int col0, col1;
    int row0, row1;
};

// The cells whose squares overlap [x0, x1] x [z0, z1]. Empty (col0 > col1)
// when x1 < x0 or z1 < z0.
CellRange terrain_cells_over(const Terrain& t, double x0, double x1, double z0, double z1);
// The highest sample height at the corners of the cells of `range` (the
// edge heights beyond the grid). No point of their triangles is higher, so
// anything wholly above it cannot touch them. The range must not be empty.
float terrain_cells_highest(const Terrain& t, const CellRange& range);
// Whether cell (col, row) lies wholly outside the ball of radius `reach`
// about `centre`: everything within the ball that hangs over the cell is
// higher than the cell's highest corner. A touch test of something inside
// that ball can skip the cell.
bool terrain_cell_below_ball(const Terrain& t, int col, int row, const double centre[3], double reach);
// The two triangles of cell (col, row): the cell with column + row even is
// split along its (col, row)-(col+1, row+1) diagonal, an odd one along the
// other.
void terrain_cell_triangles(const Terrain& t, int col, int row, GroundTriangle out[2]);
