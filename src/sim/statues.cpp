// The statues' grid of cells: which statues stand near a square of the track.
#include "sim/statues.h"

#include <algorithm>
#include <cmath>

StatueCells g_statue_cells;

namespace {

// The cell holding coordinate x; anything off the track (or not a number)
// lands in the nearest edge cell, so a statue placed beyond the edge is
// still found by riders near that edge.
int32_t cell_of(double x, double cell_size)
{
    double u = x / cell_size;
    if (!(u > 0.0))
        return 0;
    if (u >= double(kStatueCellsPerSide - 1))
        return kStatueCellsPerSide - 1;
    return int32_t(std::floor(u));
}

void clear_lists(StatueCells& cells)
{
    for (auto& row : cells.cell)
        for (std::vector<int32_t>& list : row)
            list.clear();
}

}  // namespace

void statue_cells_build(StatueCells& cells, double extent)
{
    clear_lists(cells);
    cells.cell_size = extent / double(kStatueCellsPerSide);
    for (size_t i = 0; i < cells.statues.size(); i++) {
        const StatueCollider& statue = cells.statues[i];
        if (!statue.shape.shape)
            continue;
        double bound = statue.shape.shape->bound;
        int32_t col0 = cell_of(statue.position[0] - bound, cells.cell_size);
        int32_t col1 = cell_of(statue.position[0] + bound, cells.cell_size);
        int32_t row0 = cell_of(statue.position[2] - bound, cells.cell_size);
        int32_t row1 = cell_of(statue.position[2] + bound, cells.cell_size);
        // Statues go in by ascending index, so every list stays in order.
        for (int32_t row = row0; row <= row1; row++)
            for (int32_t col = col0; col <= col1; col++)
                cells.cell[row][col].push_back(int32_t(i));
    }
}

void statue_cells_clear(StatueCells& cells)
{
    cells.statues.clear();
    clear_lists(cells);
    cells.cell_size = 0.0;
}

void statue_cells_find(const StatueCells& cells, double x0, double x1, double z0, double z1,
                       std::vector<int32_t>& out)
{
    out.clear();
    if (!(x1 >= x0) || !(z1 >= z0) || !(cells.cell_size > 0.0))
        return;
    int32_t col0 = cell_of(x0, cells.cell_size), col1 = cell_of(x1, cells.cell_size);
    int32_t row0 = cell_of(z0, cells.cell_size), row1 = cell_of(z1, cells.cell_size);
    for (int32_t row = row0; row <= row1; row++)
        for (int32_t col = col0; col <= col1; col++)
            out.insert(out.end(), cells.cell[row][col].begin(), cells.cell[row][col].end());
    // A statue over several cells is listed in each of them.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}
