// Shared by the terrain tests: track files built in memory, the terrain's
// messages caught, and small grids held in plain vectors.
#pragma once

#include "../files/file_test_support.h"
#include "terrain/terrain.h"
#include "terrain/terrain_memory.h"

#include <cstdint>
#include <string>
#include <vector>

// "terrain.hf" text with its samples inline: the header, ':', then the
// samples as 16-bit little-endian values.
std::string hf_inline(int exponent, float spacing, float lowest, float highest, const std::vector<uint16_t>& samples);
// "terrain.hf" with the header only, so the samples come from "terrain.png".
std::string hf_header(int exponent, float spacing, float lowest, float highest);
// An 8-bit binary PGM.
std::string pgm(int width, int height, const std::vector<uint8_t>& pixels);
// Samples of an N x N grid, N = 2^(n+1) + 1, from a function of (column, row).
template <typename F>
std::vector<uint16_t> grid_samples(int exponent, F f)
{
    int n = (2 << exponent) + 1;
    std::vector<uint16_t> out(size_t(n) * size_t(n));
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++)
            out[size_t(r) * size_t(n) + size_t(c)] = f(c, r);
    return out;
}

// Catches the terrain's messages and loading texts for the life of the
// object (one at a time).
class TerrainMessages {
public:
    TerrainMessages();
    ~TerrainMessages();
    const std::vector<std::string>& lines() const;
    const std::vector<std::string>& texts() const;
    void clear();
    bool has(const std::string& line) const;
};

// A grid held in vectors and a Terrain record pointing into them.
using Grid = TerrainStore;
// An N x N grid (N = 2^(n+1) + 1) with the given samples, row-major, and a
// tile map of all zeros.
void make_grid(Grid& grid, int exponent, float spacing, const std::vector<float>& heights);

// A FileLayerTest that catches terrain messages and frees any loaded
// terrain before the allocation check at the end.
class TerrainFileTest : public FileLayerTest {
protected:
    void TearDown() override;
    // Writes the files of track folder `folder` into the data folder.
    void write_track(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files);
    TerrainMessages messages;
};
