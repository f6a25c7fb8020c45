// Dirty height blocks: marking, and taking them for upload in turn.
#include "scene/terrain_blocks.h"

#include "files/alloc.h"

#include <cmath>

namespace {

// Bits are rounded up to whole 32-bit words. Example: 3 blocks a side need 9 bits, which fit in 1
// word; 8 a side need 64 bits, or 2 words.
int word_count(int per_side)
{
    return (per_side * per_side + 31) / 32;
}

inline int clamp_int(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

int height_blocks_per_side(int samples)
{
    // Example: 1025 samples give 1024 / 128 = 8 blocks a side. With 129 samples there is 1; with
    // 65 the result is 0, which is raised to 1.
    int per_side = (samples - 1) / kHeightBlockSamples;
    return per_side < 1 ? 1 : per_side;
}

bool dirty_blocks_init(DirtyBlocks& blocks, int samples)
{
    // The reset starts the cursor at 0. On failure the record is left empty, so every other call
    // returns early on null bits.
    blocks = DirtyBlocks{};
    blocks.per_side = height_blocks_per_side(samples);
    // The last sample row and column are not uploaded, so the texture's side is N - 1, kept at
    // least 1.
    blocks.texture_side = samples - 1 > 0 ? samples - 1 : 1;
    size_t bytes = size_t(word_count(blocks.per_side)) * sizeof(uint32_t);
    blocks.bits = static_cast<uint32_t*>(mem_calloc(1, bytes));
    if (!blocks.bits) {
        blocks = DirtyBlocks{};
        return false;
    }
    return true;
}

void dirty_blocks_free(DirtyBlocks& blocks)
{
    mem_free(blocks.bits);
    blocks = DirtyBlocks{};
}

void dirty_blocks_mark(DirtyBlocks& blocks, int c0, int r0, int c1, int r1)
{
    if (!blocks.bits)
        return;
    // Reversed ranges, and ranges lying wholly below zero, mark nothing; a range only partly below
    // zero is clamped to block 0.
    if (c1 < c0 || r1 < r0 || c1 < 0 || r1 < 0)
        return;
    int last = blocks.per_side - 1;
    // Texel t lies in block t / 128; the grid's last sample (texel N - 1)
    // is not uploaded and falls into the last block by the clamp.
    int bx0 = clamp_int(c0 / kHeightBlockSamples, 0, last);
    int bx1 = clamp_int(c1 / kHeightBlockSamples, 0, last);
    int bz0 = clamp_int(r0 / kHeightBlockSamples, 0, last);
    int bz1 = clamp_int(r1 / kHeightBlockSamples, 0, last);
    for (int bz = bz0; bz <= bz1; ++bz) {
        for (int bx = bx0; bx <= bx1; ++bx) {
            // Row-major block index, one bit per block.
            int i = bz * blocks.per_side + bx;
            blocks.bits[i / 32] |= 1u << (i % 32);
        }
    }
}

void dirty_blocks_mark_all(DirtyBlocks& blocks)
{
    if (!blocks.bits)
        return;
    int total = blocks.per_side * blocks.per_side;
    for (int i = 0; i < total; ++i)
        blocks.bits[i / 32] |= 1u << (i % 32);
}

bool dirty_block_is_marked(const DirtyBlocks& blocks, int bx, int bz)
{
    if (!blocks.bits || bx < 0 || bz < 0 || bx >= blocks.per_side || bz >= blocks.per_side)
        return false;
    int i = bz * blocks.per_side + bx;
    return (blocks.bits[i / 32] >> (i % 32)) & 1u;
}

int dirty_blocks_count(const DirtyBlocks& blocks)
{
    if (!blocks.bits)
        return 0;
    int count = 0;
    // Only bits below per_side^2 are ever set, so the unused tail of the last word adds nothing to
    // the count.
    for (int w = 0; w < word_count(blocks.per_side); ++w)
        count += __builtin_popcount(blocks.bits[w]);
    return count;
}

BlockRect dirty_block_rect(const DirtyBlocks& blocks, int bx, int bz)
{
    BlockRect rect;
    rect.x = bx * kHeightBlockSamples;
    rect.z = bz * kHeightBlockSamples;
    int side = blocks.texture_side;
    // The width is cut where the texture ends. Example: a texture side of 64 gives block 0 a width
    // of 64 rather than 128.
    rect.width = side - rect.x < kHeightBlockSamples ? side - rect.x : kHeightBlockSamples;
    rect.height = side - rect.z < kHeightBlockSamples ? side - rect.z : kHeightBlockSamples;
    return rect;
}

int dirty_blocks_take(DirtyBlocks& blocks, int budget, BlockUpload upload, void* user)
{
    if (!blocks.bits)
        return 0;
    int total = blocks.per_side * blocks.per_side;
    int uploads = 0;
    // The modulo keeps a stored cursor inside the grid.
    int at = blocks.cursor % total;
    for (int visited = 0; visited < total; ++visited) {
        // Checked before each visit; a budget of 0 or below never stops the loop.
        if (budget > 0 && uploads >= budget)
            break;
        int i = (at + visited) % total;
        uint32_t bit = 1u << (i % 32);
        if (!(blocks.bits[i / 32] & bit))
            continue;
        blocks.bits[i / 32] &= ~bit;
        if (upload)
            upload(dirty_block_rect(blocks, i % blocks.per_side, i / blocks.per_side), user);
        ++uploads;
        // The cursor moves only when a block is uploaded; a round with no uploads leaves it where
        // it was.
        blocks.cursor = (i + 1) % total;
    }
    return uploads;
}

int terrain_resync_blocks(double resync_rate, bool editing)
{
    if (editing)
        return 0;
    // The setting runs 0 to 10; anything larger is held where an int still
    // counts the blocks of the largest grid many times over.
    double rate = resync_rate < 0.0 || !(resync_rate == resync_rate) ? 0.0 : resync_rate;
    if (rate > 24.0)
        rate = 24.0;
    // Example: rate 3 gives 8 blocks, rate 2.5 gives floor(5.66) = 5, and the cap of 24 gives
    // 16,777,216.
    int blocks = int(std::floor(std::exp2(rate)));
    return blocks < 1 ? 1 : blocks;
}
