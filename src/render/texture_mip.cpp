/*
 * Builds and trims CPU mip chains, in which each smaller level follows the one before it in a
 * single buffer. mip_make_chain or mip_unpack_custom turns a decoded Image into a full chain, and
 * mip_build_chain fills the lower levels with a box filter. The three *_drop functions count how
 * many top levels to discard: by reduction setting, by a detail test or by a texel limit.
 * mip_drop_levels then moves the rest of the chain to the front of the buffer. Every walk down a
 * chain uses mip_next_size, so the level sizes and byte offsets agree.
 */
#include "render/texture_mip.h"

#include "files/alloc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

bool is_power_of_two(int n)
{
    // Clearing the lowest set bit leaves zero only for powers of two (8 & 7 = 0). Zero and
    // negatives fail the first test.
    return n > 0 && (n & (n - 1)) == 0;
}

int power_of_two_floor(int n)
{
    int p = 1;
    // Comparing with n / 2 keeps p from passing n without overflowing: for 100 the loop stops at
    // 64. For n of 1 or less it returns 1.
    while (p <= n / 2)
        p *= 2;
    return p;
}

int mip_level_count(int width, int height)
{
    int count = 1;
    // Both sides shrink until both reach 1, so the longer side sets the count: 256 x 64 gives 9
    // levels.
    while (width > 1 || height > 1) {
        width = mip_next_size(width);
        height = mip_next_size(height);
        ++count;
    }
    return count;
}

size_t mip_level_bytes(int width, int height, int channels)
{
    // The widening to size_t comes before the multiplication, so large images do not overflow int.
    return size_t(width) * size_t(height) * size_t(channels);
}

size_t mip_chain_bytes(int width, int height, int channels)
{
    size_t total = mip_level_bytes(width, height, channels);
    // Adds each smaller level until 1 x 1: 4 x 4 with 4 channels gives 64 + 16 + 4 = 84 bytes.
    while (width > 1 || height > 1) {
        width = mip_next_size(width);
        height = mip_next_size(height);
        total += mip_level_bytes(width, height, channels);
    }
    return total;
}

unsigned char* mip_level(unsigned char* chain, int width, int height, int channels, int level,
                         int* level_width, int* level_height)
{
    // Skips the bytes of each level above the one asked for. Level 0 returns the chain itself with
    // the given size.
    for (int i = 0; i < level; ++i) {
        chain += mip_level_bytes(width, height, channels);
        width = mip_next_size(width);
        height = mip_next_size(height);
    }
    *level_width = width;
    *level_height = height;
    return chain;
}

void mip_build_chain(unsigned char* chain, int width, int height, int channels, bool max_alpha)
{
    unsigned char* source = chain;
    while (width > 1 || height > 1) {
        const int next_width = mip_next_size(width);
        const int next_height = mip_next_size(height);
        // Each level is written straight after its source, which is where mip_level and
        // mip_chain_bytes expect it.
        unsigned char* target = source + mip_level_bytes(width, height, channels);
        // A side of 1 averages pairs along the other side only.
        const int step_x = width > 1 ? 1 : 0;
        const int step_y = height > 1 ? 1 : 0;
        const int count = (1 + step_x) * (1 + step_y);
        // The loop only runs while a side exceeds 1, so count is 2 or 4 and the sum shifts by 1 or
        // 2 (a truncating mean).
        const int shift = count == 4 ? 2 : 1;
        for (int y = 0; y < next_height; ++y) {
            for (int x = 0; x < next_width; ++x) {
                const int sx = width > 1 ? 2 * x : x;
                const int sy = height > 1 ? 2 * y : y;
                const unsigned char* texels[4];
                int n = 0;
                for (int dy = 0; dy <= step_y; ++dy) {
                    for (int dx = 0; dx <= step_x; ++dx)
                        texels[n++] = source +
                            (size_t(sy + dy) * size_t(width) + size_t(sx + dx)) * size_t(channels);
                }
                unsigned char* out =
                    target + (size_t(y) * size_t(next_width) + size_t(x)) * size_t(channels);
                if (channels != 4) {
                    for (int c = 0; c < channels; ++c) {
                        int sum = 0;
                        for (int i = 0; i < n; ++i)
                            sum += texels[i][c];
                        out[c] = (unsigned char)(sum >> shift);
                    }
                    continue;
                }
                int alpha_sum = 0, alpha_max = 0;
                for (int i = 0; i < n; ++i) {
                    alpha_sum += texels[i][3];
                    alpha_max = std::max<int>(alpha_max, texels[i][3]);
                }
                // Colour under transparent texels does not count, except
                // where every texel is transparent or every one is opaque.
                const bool plain = alpha_sum == 0 || alpha_sum == 255 * count;
                for (int c = 0; c < 3; ++c) {
                    int sum = 0, weighted = 0;
                    for (int i = 0; i < n; ++i) {
                        sum += texels[i][c];
                        weighted += texels[i][c] * texels[i][3];
                    }
                    // Worked case: alphas 255, 0, 0, 0 with red 200 only in the opaque texel give
                    // weighted / alpha_sum = 200, where the plain mean would be 50. `plain` also
                    // keeps alpha_sum from being 0 here.
                    out[c] = (unsigned char)(plain ? sum >> shift : weighted / alpha_sum);
                }
                // For that same block the mean alpha is 255 >> 2 = 63 and the max alpha is 255.
                out[3] = (unsigned char)(max_alpha ? alpha_max : alpha_sum >> shift);
            }
        }
        source = target;
        width = next_width;
        height = next_height;
    }
}

bool mip_make_chain(Image* image, bool max_alpha)
{
    const int width = image->width, height = image->height, channels = image->channels;
    const int new_width = power_of_two_floor(width);
    const int new_height = power_of_two_floor(height);
    auto* chain =
        static_cast<unsigned char*>(mem_alloc(mip_chain_bytes(new_width, new_height, channels)));
    if (!chain)
        return false;
    if (new_width == width && new_height == height) {
        memcpy(chain, image->pixels, mip_level_bytes(width, height, channels));
    } else {
        for (int y = 0; y < new_height; ++y) {
            // Nearest sampling by integer scaling, done in int64_t so that y * height cannot
            // overflow: with width 300 cut to 256, x = 255 reads source column 298.
            const size_t source_y = size_t(int64_t(y) * height / new_height);
            for (int x = 0; x < new_width; ++x) {
                const size_t source_x = size_t(int64_t(x) * width / new_width);
                memcpy(chain + (size_t(y) * size_t(new_width) + size_t(x)) * size_t(channels),
                       image->pixels + (source_y * size_t(width) + source_x) * size_t(channels),
                       size_t(channels));
            }
        }
    }
    mem_free(image->pixels);
    image->pixels = chain;
    image->width = new_width;
    image->height = new_height;
    // The image already holds the new chain buffer and sizes before the lower levels are filled
    // from level 0.
    mip_build_chain(chain, new_width, new_height, channels, max_alpha);
    return true;
}

bool mip_unpack_custom(Image* image)
{
    const int width = image->width, height = image->height, channels = image->channels;
    // The height must be a multiple of 3 so that level 0 is exactly two thirds of it.
    if (height < 3 || (2 * height) % 3 != 0)
        return false;
    const int top_height = 2 * height / 3;
    const int levels = mip_level_count(width, top_height);
    // Where each level sits in the image; level 0 is the top part.
    struct Place {
        int x, y, width, height;
    };
    Place* places = static_cast<Place*>(mem_alloc(sizeof(Place) * size_t(levels)));
    if (!places)
        return false;
    places[0] = {0, 0, width, top_height};
    bool fits = true;
    // Worked layout for 256 x 384: level 1 (128) at (0, 256); level 2 (64) would end at 448, so it
    // goes right to (128, 256); levels 3 to 8 stack below it, the last 1 x 1 at (128, 382). The
    // loop stops at the first level that leaves the image.
    for (int level = 1; level < levels && fits; ++level) {
        const Place& previous = places[level - 1];
        Place place = {0, 0, mip_next_size(previous.width), mip_next_size(previous.height)};
        if (level == 1) {
            place.x = 0;
            place.y = top_height;
        } else if (previous.y + previous.height + place.height <= height) {
            place.x = previous.x;
            place.y = previous.y + previous.height;
        } else {
            place.x = previous.x + previous.width;
            place.y = previous.y;
        }
        fits = place.x + place.width <= width && place.y + place.height <= height;
        places[level] = place;
    }
    unsigned char* chain = nullptr;
    // chain stays null when a level does not fit, so the same cleanup serves both that case and a
    // failed allocation.
    if (fits)
        chain =
            static_cast<unsigned char*>(mem_alloc(mip_chain_bytes(width, top_height, channels)));
    if (!chain) {
        mem_free(places);
        return false;
    }
    unsigned char* out = chain;
    for (int level = 0; level < levels; ++level) {
        const Place& place = places[level];
        const size_t row = size_t(place.width) * size_t(channels);
        for (int y = 0; y < place.height; ++y) {
            // Rows are copied at the level's own width, one after another, which gives the packed
            // layout of a chain. image->width stays the same because level 0 spans the full width.
            memcpy(out,
                   image->pixels +
                       (size_t(place.y + y) * size_t(width) + size_t(place.x)) * size_t(channels),
                   row);
            out += row;
        }
    }
    mem_free(places);
    mem_free(image->pixels);
    image->pixels = chain;
    image->height = top_height;
    return true;
}

int mip_reduction_drop(int width, int height, int reduction)
{
    int dropped = 0;
    // 512 x 256 with reduction 3 drops one level only, because the height then reaches 128.
    while (dropped < reduction && width > 128 && height > 128) {
        width = mip_next_size(width);
        height = mip_next_size(height);
        ++dropped;
    }
    return dropped;
}

namespace {

// The two texels of the next level that predict texel `i` of a side of
// `size` texels, the nearer one first; weights 3/4 and 1/4, edges clamped.
// When the side does not shrink (a side of 1) both are the texel itself.
void bilinear_taps(int i, int size, int next_size, int* near, int* far)
{
    // A side of 1 stays 1 in the next level, so it is predicted by itself.
    if (next_size == size) {
        *near = *far = i;
        return;
    }
    // The min covers odd sizes: for a side of 5 with next size 2, i = 4 gives 2, which is held to
    // 1. An even i takes its other tap on the left and an odd i on the right, and taps past the
    // edge are clamped.
    const int centre = std::min(i / 2, next_size - 1);
    const int other = i % 2 == 0 ? centre - 1 : centre + 1;
    *near = centre;
    *far = std::clamp(other, 0, next_size - 1);
}

bool predicted_by_next_level(const unsigned char* top, int width, int height, int channels)
{
    const int next_width = mip_next_size(width);
    const int next_height = mip_next_size(height);
    const unsigned char* next = top + mip_level_bytes(width, height, channels);
    auto texel = [&](int x, int y) {
        return next + (size_t(y) * size_t(next_width) + size_t(x)) * size_t(channels);
    };
    for (int y = 0; y < height; ++y) {
        int y0, y1;
        bilinear_taps(y, height, next_height, &y0, &y1);
        for (int x = 0; x < width; ++x) {
            int x0, x1;
            bilinear_taps(x, width, next_width, &x0, &x1);
            const unsigned char* a = texel(x0, y0);
            const unsigned char* b = texel(x1, y0);
            const unsigned char* c = texel(x0, y1);
            const unsigned char* d = texel(x1, y1);
            const unsigned char* actual =
                top + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
            for (int k = 0; k < channels; ++k) {
                // The weights 9, 3, 3 and 1 sixteenths are the product of the 3/4 and 1/4 taps on
                // each axis, and + 8 rounds to the nearest value.
                const int prediction = (9 * a[k] + 3 * b[k] + 3 * c[k] + d[k] + 8) >> 4;
                if (std::abs(actual[k] - prediction) > 4)
                    return false;
            }
        }
    }
    return true;
}

}  // namespace

int mip_detail_drop(const unsigned char* chain, int width, int height, int channels)
{
    if (width <= 16 && height <= 16)
        return 0;
    int dropped = 0;
    while (width > 1 || height > 1) {
        if (!predicted_by_next_level(chain, width, height, channels))
            break;
        ++dropped;
        // This is tested on the level just dropped: from 64 x 64 the test can drop 64 and then 32
        // (which is at most 33) and stop, so the top is never smaller than that level's half.
        const bool small = width <= 33 && height <= 33;
        chain += mip_level_bytes(width, height, channels);
        width = mip_next_size(width);
        height = mip_next_size(height);
        if (small)
            break;
    }
    return dropped;
}

int mip_frame_limit_drop(int width, int height, int limit)
{
    int dropped = 0;
    // The int64_t product avoids overflow. With a limit of 65536, 512 x 512 drops one level to 256
    // x 256. With any limit, a level of 128 x 128 is never dropped.
    while (int64_t(width) * height > limit && int64_t(width) * height > 16384) {
        width = mip_next_size(width);
        height = mip_next_size(height);
        ++dropped;
    }
    return dropped;
}

void mip_drop_levels(Image* image, int levels)
{
    if (levels <= 0)
        return;
    int width = 0, height = 0;
    unsigned char* top = mip_level(image->pixels, image->width, image->height, image->channels,
                                   levels, &width, &height);
    // memmove because the kept levels and the start of the buffer overlap. The buffer keeps its
    // allocated size.
    memmove(image->pixels, top, mip_chain_bytes(width, height, image->channels));
    image->width = width;
    image->height = height;
}
