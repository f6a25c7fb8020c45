// Mip chains on the CPU, with no GL. A chain is an image followed in the
// same buffer by every smaller level down to 1 x 1, each level halving both
// sides (never below 1). The texture loader builds chains once at load and
// then picks which levels to upload; fonts and script-drawn textures build
// their own with the same filter.
#pragma once

#include "files/image.h"

#include <cstddef>

inline int mip_next_size(int size)
{
    return size > 1 ? size / 2 : 1;
}

bool is_power_of_two(int n);
// The largest power of two not above n (n >= 1).
int power_of_two_floor(int n);

// Levels from width x height down to 1 x 1, both counted.
int mip_level_count(int width, int height);
size_t mip_level_bytes(int width, int height, int channels);
// Bytes of the whole chain from width x height down.
size_t mip_chain_bytes(int width, int height, int channels);
// Level `level` of a chain whose top is width x height: its first byte and
// its size.
unsigned char* mip_level(unsigned char* chain, int width, int height, int channels, int level,
                         int* level_width, int* level_height);

// Fills levels 1 and below from level 0, in place. Each texel is the mean of
// its 2 x 2 source block (a pair where a side is 1). With 4 channels the
// colour is weighted by alpha unless the block is wholly transparent or
// wholly opaque, and the alpha is the mean or, with max_alpha, the largest.
void mip_build_chain(unsigned char* chain, int width, int height, int channels, bool max_alpha);

// Turns an image holding level 0 only into a chain: sides that are not
// powers of two are resampled (nearest) down to the power of two below, the
// buffer is replaced by one with room for every level, and the chain is
// built. False, leaving the image as it was, when memory runs out.
bool mip_make_chain(Image* image, bool max_alpha);

// An image that holds its own chain: level 0 on top at full width, two
// thirds of the image high; level 1 below it at the left edge; each further
// level below the one before, or to its right (at its top) when it would
// run past the bottom. Unpacks it into a chain of level 0's size. False,
// leaving the image as it was, when the height is not 1.5 times a whole
// level 0 or a level falls outside the image.
bool mip_unpack_custom(Image* image);

// Top levels the reduction level drops: one per step while fewer than
// `reduction` were dropped and both sides still exceed 128.
int mip_reduction_drop(int width, int height, int reduction);

// Top levels the detail test drops from a chain whose top is width x height:
// a level goes when the next level, scaled up bilinearly, predicts every
// channel of every texel within 4; the test stops at the first level that
// fails, after dropping a level of at most 33 x 33, and never starts on
// images of at most 16 x 16.
int mip_detail_drop(const unsigned char* chain, int width, int height, int channels);

// Top levels an animation frame of width x height loses to the frame limit:
// while a level has more texels than `limit`, but never one of 16,384 texels
// or fewer.
int mip_frame_limit_drop(int width, int height, int limit);

// Drops `levels` top levels of an image holding a chain: the rest moves to
// the start of the buffer and the sizes become the new top's.
void mip_drop_levels(Image* image, int levels);
