#include "app/scene.h"

#include "app/game.h"
#include "app/loop_rules.h"
#include "race/lighting.h"
#include "render/gl_wrapper.h"
#include "render/texture.h"
#include "terrain/terrain.h"
#include "terrain/terrain_blocks.h"
#include "terrain/terrain_draw.h"

#include <numbers>

namespace {

// The sky until sky boxes are drawn: the clear colour of the title screen.
constexpr float kSky[3] = {0.196078f, 0.6f, 0.8f};

// Terrain uploads one height block a frame unless the settings ask for more.
constexpr double kTerrainResyncRate = 0;

uint32_t load_surface_texture(const char* name)
{
    return load_texture(name);
}

TerrainLight light_from_track()
{
    const Lighting& l = g_lighting.lighting;
    TerrainLight light{};
    for (int i = 0; i < 3; i++) {
        light.sun[i] = l.sun_vector[i];
        light.ambient[i] = l.ambient[i];
        light.diffuse[i] = l.sun_colour[i];
        light.specular[i] = l.sun_colour[i];
        light.fog_colour[i] = g_lighting.fog_colour[i];
    }
    light.ambient[3] = 1.0f;
    light.fog_density = g_lighting.fog_density;
    return light;
}

}  // namespace

void scene_track_loaded(Game& g)
{
    if (!g_terrain)
        return;
    TerrainDrawSettings settings{};
    settings.mesh_detail = g.detail.ground_mesh_choice;
    settings.texture_level_mask = g.detail.texture_level_mask;
    settings.texture_size = g.detail.terrain_texture_size;
    settings.sub_blocks_per_frame = g.detail.terrain_texture_update_rate;
    settings.mipmaps = true;
    settings.load_texture = load_surface_texture;
    terrain_render_init(*g_terrain, settings);
}

void scene_track_unloading()
{
    terrain_render_free();
}

void scene_update(Game& g)
{
    if (!g_terrain || !g.has_track)
        return;
    bool editing = g.loop.view_mode == kViewEditor;
    terrain_update(*g_terrain, terrain_resync_blocks(kTerrainResyncRate, editing));
}

void scene_draw_trackside(const FreeCamera& camera)
{
    slglClearColor(kSky[0], kSky[1], kSky[2], 0.0f);
    slglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!g_terrain)
        return;
    // The camera's own turn undone: pitch about x, then yaw about y, then
    // its position, so world points land in eye space looking down -z.
    constexpr float kDegrees = float(180.0 / std::numbers::pi);
    slglMatrixMode(GL_MODELVIEW);
    slglLoadIdentity();
    slglRotate(-camera.pitch * kDegrees, 1, 0, 0);
    slglRotate(-camera.yaw * kDegrees, 0, 1, 0);
    slglTranslate(-camera.position[0], -camera.position[1], -camera.position[2]);
    slglEnable(GL_DEPTH_TEST);
    terrain_draw(*g_terrain, light_from_track());
}
