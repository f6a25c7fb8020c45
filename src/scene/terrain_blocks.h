// Which parts of the height texture are out of date. The texture holds the
// heights in 128 x 128-sample blocks; every height change marks the blocks
// it touches, and each frame a few marked blocks are sent to the graphics
// card, starting where the last frame stopped so that every block gets its
// turn. No GL here: the caller does the uploads.
#pragma once
#include <cstdint>

constexpr int kHeightBlockSamples = 128;

struct DirtyBlocks {
    int per_side;         // blocks along each side of the height texture
    int texture_side;     // N - 1: the height texture's side in texels
    uint32_t* bits;       // per_side^2 bits, row by row
    int cursor;           // the block the next round of uploads starts at
};

// Blocks along a side of the height texture of a grid of N samples:
// max(1, (N - 1) / 128).
int height_blocks_per_side(int samples);

// Sizes the record for a grid of N samples with no block marked. False when
// memory ran out.
bool dirty_blocks_init(DirtyBlocks& blocks, int samples);
void dirty_blocks_free(DirtyBlocks& blocks);

// Marks every block holding a sample of columns c0..c1 and rows r0..r1
// (inclusive, clamped to the grid). The last row and column of the grid are
// not in the texture; a change there marks the block beside them.
void dirty_blocks_mark(DirtyBlocks& blocks, int c0, int r0, int c1, int r1);
void dirty_blocks_mark_all(DirtyBlocks& blocks);
bool dirty_block_is_marked(const DirtyBlocks& blocks, int bx, int bz);
int dirty_blocks_count(const DirtyBlocks& blocks);

// Where a block lies in the height texture, in texels: a 128 x 128 square,
// smaller where the texture is smaller than one block.
struct BlockRect {
    int x, z, width, height;
};
BlockRect dirty_block_rect(const DirtyBlocks& blocks, int bx, int bz);

// Visits the blocks from the cursor on, row by row and wrapping around;
// each marked one is handed to `upload` and unmarked. Stops after `budget`
// uploads (a budget below 1 means no limit) or one full round; the cursor
// then rests on the block after the last one uploaded. Returns the number
// of uploads.
using BlockUpload = void (*)(const BlockRect& rect, void* user);
int dirty_blocks_take(DirtyBlocks& blocks, int budget, BlockUpload upload, void* user);

// Blocks uploaded per frame for the resynchronisation rate setting: 2^rate
// rounded down (at least one); no limit (0) while the track editor runs.
int terrain_resync_blocks(double resync_rate, bool editing);
