// The surface types of a track: what each material does to a tyre (grip,
// rolling resistance), how it digs, throws roost and takes tyre marks, and
// which of its several looks a tile shows. Writes "tileinfo" and "tilemap".
#pragma once
#include "archive.h"
#include "shaping.h"

#include <string>
#include <vector>

struct TileType {
    std::string name;     // "loam2"
    std::string texture;  // data name of its ground texture
    Material material = kGrass;
    int variant = 0;      // which look of the material
};

// Every surface type in tile number order: each material's looks together.
std::vector<TileType> surface_types();

// How many looks a material has; its texture for each is made by
// textures.h under the name surface_texture_name gives.
int material_variants(Material material);
const char* material_name(Material material);
std::string surface_texture_name(Material material, int variant);  // without '@'

// The "tileinfo" file defining the types.
Bytes tileinfo_text(const std::vector<TileType>& types);

// The "tilemap": one surface type per tile, the look chosen by a patchy
// field so that neighbouring tiles mostly agree and no pattern repeats.
Bytes tilemap_bytes(const ShapedTrack& track, const std::vector<TileType>& types, uint32_t seed);
