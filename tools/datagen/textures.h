// Procedural pictures: the ground textures of every surface look, which tile
// seamlessly (each repeats exactly across its edges), the tyre mark and its
// normal map, the roost particle and the plain white texture.
#pragma once
#include "archive.h"
#include "shaping.h"

#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 3;  // 3 RGB, 4 RGBA
    std::vector<unsigned char> pixels;  // rows top to bottom
};

// Side of every ground texture; one texture covers one surface tile.
const int kGroundTextureSize = 128;

// One look of a material, RGB.
Picture ground_texture(Material material, int variant);
// The average colour of a look, for maps and previews.
void ground_colour(Material material, int variant, double rgb[3]);

// A stretch of knobby tyre print, RGBA, length along the rows, and its
// normal map (blue up).
Picture tread_texture();
Picture tread_normal_texture();
// A thrown clod of dirt, RGBA, light grey so the roost colour tints it.
Picture roost_texture();
Picture white_texture();
// What chrome reflects: sky above, ground below, as a polar map.
Picture environment_texture();

Bytes picture_png(const Picture& picture);

// Adds the textures every track shares: "colors/white.png", "roost.png",
// "ground/tread.png", "ground/tread_tnorm.png" and the ground textures.
bool add_shared_textures(Archive& archive);
