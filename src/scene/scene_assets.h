// The pictures and models the scenery names, loaded through the texture and
// model caches the first time they are needed: all of them when a track has
// loaded, and later for anything added afterwards (start gate pieces, the
// flag men's changing pictures). A name that cannot be loaded is reported
// once and draws as nothing; the rest of the scene still draws.
#pragma once
#include "scene/statue_draw.h"

#include <cstdint>
#include <vector>

struct Billboard;
struct LensFlare;

// Resolves every name of the loaded track's scenery and lighting: the sky
// and environment pictures, flare pictures, billboard pictures and each
// statue's model and maps. Returns the names that could not be loaded.
int32_t scene_assets_load_track();
// Forgets every resolved name (before the track's textures and models are
// freed).
void scene_assets_forget();

// The texture of scenery name number `name`; 0 for -1 or a missing one.
uint32_t scene_texture(int32_t name);
// The model of scenery name number `name`; null for -1 or a missing one.
const Model* scene_model(int32_t name);
// The texture of a billboard's current picture.
uint32_t billboard_texture(const Billboard& billboard);
// The texture of a flare element.
uint32_t flare_element_texture(LensFlare& flare, int32_t element);
// The looks of every statue, in statue order (extended for statues added
// since the last call).
const std::vector<StatueLook>& statue_looks();
// The five sky pictures in drawing order (north, east, south, west, up),
// loaded on first use, and the environment picture, loaded alone.
const uint32_t* sky_textures();
uint32_t environment_texture();
// Names reported missing so far.
int32_t scene_assets_missing();
