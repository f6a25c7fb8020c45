// The ground texture pyramid's layout: a few square windows of the terrain
// around the camera, each rendered into textures of the same size, so the
// nearer ground gets more texels per foot. The finest window is at least
// 64 samples and 64 ft wide; each further one doubles it; the last always
// covers the whole terrain. Each window is kept in 4 x 4 sub-blocks that
// are re-rendered a few at a time. No GL here.
#pragma once
#include <cstdint>

constexpr int kMaxPyramidLevels = 5;   // four optional windows and the whole terrain
constexpr int kSubBlocksPerSide = 4;
constexpr int kSubBlockCount = 16;
constexpr uint16_t kAllSubBlocks = 0xFFFF;

// The finest window's side in samples: 64, doubled while it spans less
// than 64 ft, for spacings below 1 ft.
int pyramid_first_window(float spacing);

// The windows the settings call for, finest first: t, 2t, 4t and 8t for the
// set bits 1, 2, 4 and 8 of the level mask, each only when smaller than the
// grid's N samples, then the whole terrain (2^(n+1) samples).
struct PyramidLayout {
    int count;
    int window[kMaxPyramidLevels];
};
PyramidLayout pyramid_layout(int size_exponent, float spacing, int level_mask);

// One window as drawing sees it: side and origin in samples, and which of
// its sub-blocks hold the ground for that origin (bit bz * 4 + bx).
struct PyramidWindow {
    int size;
    int origin_x, origin_z;
    uint16_t valid;
};

// Where a window of `window` samples wants its origin along one axis for a
// camera at sample position `camera`: the camera snapped to a quarter of
// the window, less half the window, kept within 0 .. root_samples - window.
int pyramid_window_origin(float camera, int window, int root_samples);

// The sub-blocks of a window that the sample square [c0, c0 + side] x
// [r0, r0 + side] touches; 0 when the square is not wholly inside it.
uint16_t pyramid_sub_blocks_under(const PyramidWindow& w, int c0, int r0, int side);

// The finest window that holds the square with every sub-block under it up
// to date; the last window (the whole terrain) when none does.
int pyramid_pick_level(const PyramidWindow* windows, int count, int c0, int r0, int side);

// Up to `budget` of the window's out-of-date sub-blocks, nearest to the
// camera (in samples) first, as numbers bz * 4 + bx. Returns how many.
int pyramid_stale_sub_blocks(const PyramidWindow& w, float camera_x, float camera_z,
                             int budget, int out[kSubBlockCount]);

// The sample rectangle of sub-block `block` of a window: [x0, x1) x [z0, z1).
struct SubBlockRect {
    float x0, z0, x1, z1;
};
SubBlockRect pyramid_sub_block_rect(const PyramidWindow& w, int block);
