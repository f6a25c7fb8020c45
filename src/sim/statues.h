// The statues that riders collide with: collision shapes standing on the
// track without bodies, and the 8 x 8 grid of cells that finds the ones
// near a rider.
#pragma once
#include "sim/shape.h"

#include <ode/ode.h>

#include <cstdint>
#include <vector>

constexpr int32_t kStatueCellsPerSide = 8;

// The statues that riders collide with: shapes without bodies.
struct StatueCollider {
    double position[3];
    dMatrix3 rotation;
    ShapeInstance shape;      // placed at position and rotation
    int32_t last_touch_tic;   // the last tic a rider part touched it; -1 never
};
// The statues and their 8 x 8 grid of cells over the track: each cell lists
// the statues whose shape's bounding sphere overlaps it, in statue order.
struct StatueCells {
    std::vector<StatueCollider> statues;
    double cell_size;
    std::vector<int32_t> cell[kStatueCellsPerSide][kStatueCellsPerSide];
};
extern StatueCells g_statue_cells;
// Builds the cells for the statues now in the list over a track `extent`
// feet across.
void statue_cells_build(StatueCells& cells, double extent);
void statue_cells_clear(StatueCells& cells);

// The statues standing in the cells that the square [x0, x1] x [z0, z1]
// overlaps, each once, in statue order.
void statue_cells_find(const StatueCells& cells, double x0, double x1, double z0, double z1,
                       std::vector<int32_t>& out);
