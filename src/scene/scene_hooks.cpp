// The drawing side's hooks in the terrain, the track loader and the status
// screen.
#include "scene/scene_hooks.h"

#include "race/reset.h"
#include "race/timing_gates.h"
#include "race/status.h"
#include "render/model.h"
#include "render/texture.h"
#include "scene/gate_lines.h"
#include "scene/ghosts.h"
#include "scene/scene_assets.h"
#include "scene/terrain_draw.h"
#include "scene/title_screen.h"
#include "terrain/terrain.h"

namespace {

// Starts a new load generation in the texture cache, then in the model cache.
void next_generation()
{
    texture_next_generation();
    model_next_generation();
}

// Passes false to both cache deletions; the track loader reaches this through the drawing table.
void delete_unused()
{
    delete_textures(false);
    delete_models(false);
}

void make_ground(Terrain& terrain)
{
    terrain_render_init(terrain, terrain_draw_settings());
}

void complete_ground(const Terrain& terrain, float x, float z)
{
    terrain_render_complete(terrain, x, z);
}

// Resolves every scenery asset name, then builds the timing gates' lines from g_timing and
// g_terrain.
void load_scenery()
{
    scene_assets_load_track();
    gate_lines_build(g_timing, g_terrain);
}

// Clears what the drawing side kept for the track: resolved names, ghosts and gate line strips.
void forget_scenery()
{
    scene_assets_forget();
    ghosts_clear();
    g_gate_lines.strips.clear();
}

}  // namespace

void scene_install_hooks()
{
    terrain_draw_listen();
    // Built positionally, so the order of these functions must match TrackDrawing's fields.
    reset_set_drawing(TrackDrawing{next_generation, delete_unused, texture_memory, make_ground,
                                   terrain_render_made_for, complete_ground, load_scenery, forget_scenery});
    status_set_title_drawer(title_screen_frame);
}

void scene_remove_hooks()
{
    // An empty listener, an empty table and a null title drawer.
    terrain_set_listener(TerrainListener{});
    reset_set_drawing(TrackDrawing{});
    status_set_title_drawer(nullptr);
}
