/*
 * Shrinks the track's square material grid into the HUD map. Each pixel stands for a block of
 * per_pixel by per_pixel tiles and takes the flat colour of its block's leading non-grass
 * material. Empty pixels that touch a coloured one, diagonals included, become a dark outline, and
 * all others stay fully transparent. The RGBA pixels then go to png_encode8.
 */
#include "map.h"

#include "png_encode.h"

#include <vector>

namespace {

struct MapColour {
    unsigned char r, g, b;
};

// Flat colours that read well small: the dirt warm, sand pale, the pad grey.
MapColour colour_of(Material material)
{
    switch (material) {
    case kLoam: return {176, 140, 104};
    case kHardpack: return {196, 170, 134};
    case kSand: return {232, 214, 160};
    case kConcrete: return {200, 200, 196};
    case kGrass:
    case kMaterialCount: break;
    }
    return {0, 0, 0};
}

}  // namespace

Bytes map_png(const ShapedTrack& track)
{
    // Whole tiles per pixel, at least 1. For example, 1024 tiles give 4 and a 256-pixel map, but
    // 1000 tiles give 3 and a 333-pixel map, leaving the last row and column of tiles unread.
    int per_pixel = track.tiles / kMapSize;
    per_pixel = per_pixel < 1 ? 1 : per_pixel;
    int size = track.tiles / per_pixel;
    // The material most of each pixel's tiles have, if they are mostly track.
    std::vector<int> kind(size_t(size) * size_t(size), -1);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            int counts[kMaterialCount] = {};
            for (int r = 0; r < per_pixel; r++)
                for (int c = 0; c < per_pixel; c++)
                    counts[track.materials[size_t(y * per_pixel + r) * size_t(track.tiles) + size_t(x * per_pixel + c)]]++;
            // The count to beat starts at grass's own, so a material wins only by outnumbering
            // grass: a 2 x 2 block of 2 grass, 1 loam and 1 sand stays empty. Between tied
            // materials, the lower-numbered one keeps the pixel.
            int best = kGrass;
            for (int m = 0; m < kMaterialCount; m++)
                if (m != kGrass && counts[m] > counts[best])
                    best = m;
            if (best != kGrass && 2 * (per_pixel * per_pixel - counts[kGrass]) >= per_pixel * per_pixel)
                kind[size_t(y) * size_t(size) + size_t(x)] = best;
        }
    }
    std::vector<unsigned char> rgba(size_t(size) * size_t(size) * 4, 0);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            unsigned char* p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            int k = kind[size_t(y) * size_t(size) + size_t(x)];
            if (k >= 0) {
                MapColour colour = colour_of(Material(k));
                p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = 255;
                continue;
            }
            // Only pixels left empty reach here. Any coloured pixel among the eight neighbours,
            // clipped at the picture's edges, makes this one part of the outline.
            bool touches = false;
            for (int dy = -1; dy <= 1 && !touches; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < size && yy < size && kind[size_t(yy) * size_t(size) + size_t(xx)] >= 0)
                        touches = true;
                }
            if (touches)
                p[0] = 40, p[1] = 34, p[2] = 28, p[3] = 230;
        }
    }
    return png_encode8(rgba, size, size, 4);
}
