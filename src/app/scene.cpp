#include "app/scene.h"

#include "app/game.h"
#include "app/ground_options.h"
#include "app/loop_rules.h"
#include "race/lighting.h"
#include "render/gl_wrapper.h"
#include "render/texture.h"
#include "terrain/terrain.h"
#include "scene/terrain_draw.h"
#include "render/model_draw.h"
#include "sim/rider.h"
#include "scene/rider_draw.h"

#include <numbers>

namespace {

// What the scene keeps for the loaded track beyond the ground.
struct SceneState {
    uint32_t environment;  // the sky's picture for reflections; 0: none
};
SceneState g_scene{};

// The sky until sky boxes are drawn: the clear colour of the title screen.
constexpr float kSky[3] = {0.196078f, 0.6f, 0.8f};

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

void scene_configure(Game& g)
{
    terrain_set_draw_settings(ground_draw_settings(g.settings, g.detail));
    terrain_set_wireframe(g.values.terrain_wireframe);
}

void scene_track_loaded(Game&)
{
    if (!g_terrain)
        return;
    // The last sky picture is what chrome and goggles reflect.
    g_scene.environment = load_texture(g_lighting.sky[kSkyPictures - 1]);
}

void scene_track_unloading()
{
    g_scene.environment = 0;
}

void scene_update(Game& g)
{
    if (!g_terrain || !g.has_track)
        return;
    bool editing = g.loop.view_mode == kViewEditor;
    terrain_update(*g_terrain, ground_resync_blocks(g.settings, editing));
}

void scene_draw(Game& g, const SceneCamera& camera, const SceneView& view)
{
    slglClearColor(kSky[0], kSky[1], kSky[2], 0.0f);
    slglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!g_terrain)
        return;
    // World to eye: the camera's axes as rows, then its place undone.
    const SceneCamera& c = camera;
    float m[16] = {};
    for (int i = 0; i < 3; i++) {
        m[i * 4 + 0] = float(c.x[i]);
        m[i * 4 + 1] = float(c.y[i]);
        m[i * 4 + 2] = float(c.z[i]);
    }
    m[15] = 1.0f;
    slglMatrixMode(GL_MODELVIEW);
    slglLoadMatrix(m);
    slglTranslate(float(-c.position[0]), float(-c.position[1]), float(-c.position[2]));
    slglEnable(GL_DEPTH_TEST);
    slglDepthFunc(GL_LEQUAL);
    slglDepthMask(GL_TRUE);

    // The reflections look the world up by direction: eye space back to
    // world, given as the world-to-eye rows.
    const float rows[9] = {float(c.x[0]), float(c.x[1]), float(c.x[2]), float(c.y[0]), float(c.y[1]),
                           float(c.y[2]), float(c.z[0]), float(c.z[1]), float(c.z[2])};
    slglSetEnvMatrix(rows);

    TerrainLight light = light_from_track();
    slglDepthFunc(GL_LESS);
    terrain_draw(*g_terrain, light);

    // The sun in eye space for the models' lighting.
    const float* sun = light.sun;
    float eye_sun[3];
    for (int r = 0; r < 3; r++) {
        const double* axis = r == 0 ? c.x : r == 1 ? c.y : c.z;
        eye_sun[r] = float(axis[0] * sun[0] + axis[1] * sun[1] + axis[2] * sun[2]);
    }
    slglUseProgram(kProgramNormSpecLit);
    slglSetLightPosition(eye_sun[0], eye_sun[1], eye_sun[2]);
    slglSetFogDensity(light.fog_density);

    const Lighting& l = g_lighting.lighting;
    ModelScene& scene = g_model_scene;
    for (int i = 0; i < 3; i++) {
        scene.camera[i] = float(c.position[i]);
        scene.ambient[i] = l.ambient[i] + l.global_ambient[i];
        scene.sun_colour[i] = l.sun_colour[i];
    }
    scene.ambient[3] = 1.0f;
    scene.lod_scale = g.detail.lod_scale;
    scene.lod_bias = g.detail.lod_bias;
    scene.environment_mapping = g.settings.reflections.current != 0;
    g_rider_draw.environment = g_scene.environment;
    g_rider_draw.verbosity = g.values.verbosity;

    for (int32_t slot = 0; slot < kRiderSlotCount; slot++) {
        if (!g_riders[slot])
            continue;
        RiderView as = slot == view.viewed_slot ? RiderView(view.viewed_as) : kRiderViewOutside;
        rider_draw(slot, as);
    }
    slglUseProgram(kProgramUnlit);
}
