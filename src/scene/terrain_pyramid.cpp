// Layout of the ground texture pyramid: window sizes, window placement
// around the camera, and which window textures which patch.
#include "scene/terrain_pyramid.h"

#include <cmath>

// Spacings of 1 ft or more keep 64. Smaller ones double until the window spans 64 ft, capped at
// 2^24: spacing 0.25 gives 128 (32 ft), then 256 (64 ft), so 256.
int pyramid_first_window(float spacing)
{
    int t = 64;
    if (spacing < 1.0f) {
        do {
            t *= 2;
        } while (float(t) * spacing < 64.0f && t < (1 << 24));
    }
    return t;
}

PyramidLayout pyramid_layout(int size_exponent, float spacing, int level_mask)
{
    PyramidLayout layout = {};
    // The grid has 2^(n+1) + 1 samples, so an optional window is kept only while it is smaller
    // than that.
    int samples = (2 << size_exponent) + 1;
    int t = pyramid_first_window(spacing);
    for (int i = 0; i < 4; ++i) {
        int window = t << i;
        if ((level_mask & (1 << i)) && window < samples)
            layout.window[layout.count++] = window;
    }
    // The whole-terrain window is appended whatever the mask holds, so count is always at least 1.
    layout.window[layout.count++] = 2 << size_exponent;
    return layout;
}

int pyramid_window_origin(float camera, int window, int root_samples)
{
    double quarter = double(window) / 4.0;
    // Window 256 with the camera at 1000: quarter 64, 1000 / 64 + 0.5 = 16.125 floors to 16, so
    // snapped is 1024 and the origin is 896.
    double snapped = std::floor(double(camera) / quarter + 0.5) * quarter;
    double origin = snapped - double(window) / 2.0;
    double highest = double(root_samples - window);
    if (!(origin > 0.0))  // also a camera position that is not a number
        origin = 0.0;
    if (highest < 0.0)
        highest = 0.0;
    if (origin > highest)
        origin = highest;
    return int(origin);
}

uint16_t pyramid_sub_blocks_under(const PyramidWindow& w, int c0, int r0, int side)
{
    int x0 = c0 - w.origin_x, z0 = r0 - w.origin_z;
    int x1 = x0 + side, z1 = z0 + side;
    // Any square reaching past the window gives 0, which pyramid_pick_level reads as not held.
    if (x0 < 0 || z0 < 0 || x1 > w.size || z1 > w.size)
        return 0;
    // Sub-block b spans [b * size / 4, (b + 1) * size / 4).
    auto first = [&](int s) { return int(int64_t(s) * kSubBlocksPerSide / w.size); };
    auto last = [&](int s) {
        // The end is exclusive, so the ceiling minus one keeps a square ending on a boundary out
        // of the next block: size 256 and s = 64 give (256 + 255) / 256 - 1 = 0.
        int b = int((int64_t(s) * kSubBlocksPerSide + w.size - 1) / w.size) - 1;
        return b < 0 ? 0 : b;
    };
    uint16_t mask = 0;
    for (int bz = first(z0); bz <= last(z1) && bz < kSubBlocksPerSide; ++bz)
        for (int bx = first(x0); bx <= last(x1) && bx < kSubBlocksPerSide; ++bx)
            mask |= uint16_t(1u << (bz * kSubBlocksPerSide + bx));
    return mask;
}

int pyramid_pick_level(const PyramidWindow* windows, int count, int c0, int r0, int side)
{
    // The last window is never tested; it is returned even when its sub-blocks are not all valid.
    for (int i = 0; i + 1 < count; ++i) {
        uint16_t under = pyramid_sub_blocks_under(windows[i], c0, r0, side);
        if (under && (windows[i].valid & under) == under)
            return i;
    }
    return count - 1;
}

int pyramid_stale_sub_blocks(const PyramidWindow& w, float camera_x, float camera_z, int budget,
                             int out[kSubBlockCount])
{
    float distance[kSubBlockCount];
    int count = 0;
    for (int b = 0; b < kSubBlockCount; ++b) {
        if (w.valid & (1u << b))
            continue;
        SubBlockRect r = pyramid_sub_block_rect(w, b);
        float dx = 0.5f * (r.x0 + r.x1) - camera_x;
        float dz = 0.5f * (r.z0 + r.z1) - camera_z;
        float d = dx * dx + dz * dz;
        // A NaN distance counts as 0, so that block sorts among the nearest.
        if (!(d == d))
            d = 0.0f;
        // Insertion keeps the list sorted by distance, ties in block order.
        int at = count;
        while (at > 0 && distance[at - 1] > d) {
            distance[at] = distance[at - 1];
            out[at] = out[at - 1];
            --at;
        }
        distance[at] = d;
        out[at] = b;
        ++count;
    }
    // A budget of 0 or less returns every stale block.
    if (budget > 0 && count > budget)
        count = budget;
    return count;
}

SubBlockRect pyramid_sub_block_rect(const PyramidWindow& w, int block)
{
    int bx = block % kSubBlocksPerSide, bz = block / kSubBlocksPerSide;
    float quarter = float(w.size) / float(kSubBlocksPerSide);
    SubBlockRect r;
    r.x0 = float(w.origin_x) + quarter * float(bx);
    r.z0 = float(w.origin_z) + quarter * float(bz);
    r.x1 = r.x0 + quarter;
    r.z1 = r.z0 + quarter;
    return r;
}
