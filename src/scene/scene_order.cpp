/*
 * Draws one 3-D frame in a fixed order and records what it drew in g_scene_stats, which is reset
 * at the start of each frame. scene_eye turns a camera's doubles into the float SceneEye that
 * every stage reads. scene_frame_draw sets the projection and the camera's rotation, draws the sky
 * with the rotation alone, then adds the translation for everything after it. Riders at full fade
 * are drawn before statues and billboards. Faded riders are drawn after billboards, with their
 * fade as the ambient alpha. The checkpoint callback receives each stage's label as that stage
 * starts.
 */
#include "scene/scene_order.h"

#include "race/lighting.h"
#include "race/scenery.h"
#include "render/gl_wrapper.h"
#include "render/model_draw.h"
#include "scene/billboard_draw.h"
#include "scene/gate_lines.h"
#include "scene/ghosts.h"
#include "scene/lens_flares.h"
#include "scene/name_tags.h"
#include "scene/rider_draw.h"
#include "scene/scene_assets.h"
#include "scene/sky.h"
#include "scene/statue_draw.h"
#include "scene/terrain_draw.h"
#include "sim/rider.h"

#include <cmath>
#include <numbers>

// Zeroed at the start of every scene_frame_draw, so it holds only the last frame.
SceneStats g_scene_stats{};

namespace {

// Kept from frame to frame so that sorting allocates nothing once warm.
BillboardFrame g_billboard_frame;

// A null checkpoint is skipped.
void mark(SceneCheckpoint checkpoint, const char* label)
{
    if (checkpoint)
        checkpoint(label);
}

// The sun colour serves as both diffuse and specular light, and the ambient alpha is fixed at 1.
TerrainLight track_light()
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

// Fills the shared g_model_scene that the rider and statue drawing read. Ambient is the lighting's
// ambient plus its global ambient. Alpha is 1 here; the ghost pass overrides it.
void set_model_scene(const SceneEye& eye, const SceneSettings& settings)
{
    const Lighting& l = g_lighting.lighting;
    ModelScene& scene = g_model_scene;
    for (int i = 0; i < 3; i++) {
        scene.camera[i] = eye.position[i];
        scene.ambient[i] = l.ambient[i] + l.global_ambient[i];
        scene.sun_colour[i] = l.sun_colour[i];
    }
    scene.ambient[3] = 1.0f;
    scene.lod_scale = settings.lod_scale;
    scene.lod_bias = settings.lod_bias;
    scene.environment_mapping = settings.reflections;
}

}  // namespace

SceneEye scene_eye(const double position[3], const double right[3], const double up[3],
                   const double back[3], double fov_degrees, int width, int height)
{
    SceneEye eye{};
    for (int i = 0; i < 3; i++) {
        eye.position[i] = float(position[i]);
        eye.right[i] = float(right[i]);
        eye.up[i] = float(up[i]);
        eye.back[i] = float(back[i]);
    }
    eye.width = width;
    eye.height = height;
    // The field of view is the full angle across the width, so degrees * pi / 360 is the half
    // angle in radians. For example, 90 degrees gives tan_x 1, and 800 x 600 gives tan_y 0.75. A
    // width of 0 or less is treated as 1 to avoid dividing by zero.
    eye.tan_x = float(std::tan(fov_degrees * std::numbers::pi / 360.0));
    eye.tan_y = eye.tan_x * float(height) / float(width > 0 ? width : 1);
    eye.near_plane = g_lighting.lighting.near_plane;
    eye.far_plane = g_lighting.lighting.far_plane;
    return eye;
}

void scene_frame_draw(const SceneEye& eye, const Terrain* terrain, const SceneSettings& settings,
                      const SceneRiders& riders, SceneCheckpoint checkpoint)
{
    g_scene_stats = SceneStats{};
    // The ground's textures are brought up to date by the frame's update.
    slglDisable(GL_DEPTH_TEST);
    slglDepthFunc(GL_LEQUAL);
    slglDepthMask(GL_FALSE);
    mark(checkpoint, "rendertex");

    // Projection and the camera's rotation; the sky is drawn before its place.
    slglMatrixMode(GL_PROJECTION);
    slglLoadIdentity();
    double n = eye.near_plane;
    // The frustum's half width at the near plane is n * tan_x, matching SceneEye's half view per
    // foot.
    slglFrustum(-n * eye.tan_x, n * eye.tan_x, -n * eye.tan_y, n * eye.tan_y, n, eye.far_plane);
    slglMatrixMode(GL_MODELVIEW);
    // Column-major, so m[i*4+r] is row r of column i: the eye axes become the matrix rows, a
    // world-to-eye rotation with no translation yet.
    float m[16] = {};
    for (int i = 0; i < 3; i++) {
        m[i * 4 + 0] = eye.right[i];
        m[i * 4 + 1] = eye.up[i];
        m[i * 4 + 2] = eye.back[i];
    }
    m[15] = 1.0f;
    slglLoadMatrix(m);
    // Reflections look the world up by direction: the world-to-eye rows.
    const float rows[9] = {eye.right[0], eye.right[1], eye.right[2], eye.up[0], eye.up[1],
                           eye.up[2],    eye.back[0],  eye.back[1],  eye.back[2]};
    slglSetEnvMatrix(rows);
    slglEnable(GL_DEPTH_TEST);
    slglDepthFunc(GL_LEQUAL);
    slglDepthMask(GL_TRUE);

    // The sky is drawn unlit and without fog, while the modelview still has no translation, so the
    // unit sky box stays centred on the eye.
    slglUseProgram(kProgramUnlit);
    slglSetFogDensity(0);
    // With a plain sky the pictures are never looked up or loaded.
    uint32_t sky[5] = {};
    if (!settings.plain_sky) {
        const uint32_t* pictures = sky_textures();
        for (int i = 0; i < 5; i++)
            sky[i] = pictures[i];
    }
    sky_draw(settings.plain_sky, sky);

    TerrainLight light = track_light();
    // Fog is set on the unlit program only when its density is positive.
    if (light.fog_density > 0) {
        slglSetFogColor(light.fog_colour[0], light.fog_colour[1], light.fog_colour[2]);
        slglSetFogDensity(light.fog_density);
    }
    // The camera's place is applied after the sky, so everything drawn from here on is positioned
    // relative to the eye.
    slglTranslate(-eye.position[0], -eye.position[1], -eye.position[2]);

    float sun[3];
    // The sun is turned into eye space, then set on each lit program after selecting it. Fog is
    // set on the model program here, but not on the terrain program.
    eye_direction(eye, light.sun, sun);
    slglUseProgram(kProgramNormSpecLit);
    slglSetLightPosition(sun[0], sun[1], sun[2]);
    slglSetFogColor(light.fog_colour[0], light.fog_colour[1], light.fog_colour[2]);
    slglSetFogDensity(light.fog_density);
    slglUseProgram(kProgramTerrain);
    slglSetLightPosition(sun[0], sun[1], sun[2]);
    slglUseProgram(kProgramUnlit);

    slglDepthFunc(GL_LESS);
    mark(checkpoint, "drawterrain");
    if (terrain)
        terrain_draw(*terrain, light);

    mark(checkpoint, "drawbikes");
    set_model_scene(eye, settings);
    uint32_t environment = environment_texture();
    g_rider_draw.environment = environment;
    g_rider_draw.verbosity = settings.verbosity;
    float fades[kRiderSlotCount];
    // Empty slots keep fade 1 so the ghost pass skips them. Riders with a fade below 1 are left
    // for the ghost pass.
    for (int32_t slot = 0; slot < kRiderSlotCount; slot++) {
        fades[slot] = 1.0f;
        if (!g_riders[slot])
            continue;
        fades[slot] = rider_fade(slot, riders.local_slot, riders.online, settings.ghost_fade_distance);
        if (fades[slot] < 1.0f)
            continue;
        // Only the viewed slot is drawn as viewed_as; every other rider is drawn from outside.
        RiderView as = slot == riders.viewed_slot ? RiderView(riders.viewed_as) : kRiderViewOutside;
        rider_draw(slot, as);
        g_scene_stats.riders++;
    }

    mark(checkpoint, "drawstatues");
    StatueSettings statue_settings{settings.model_detail, settings.lod_scale, settings.lod_bias,
                                   settings.reflections, environment};
    StatueStats statues = statues_draw(g_scenery.statues, statue_looks(), eye, statue_settings);
    g_scene_stats.statues = statues.drawn;
    g_scene_stats.statue_binds = statues.texture_changes;

    mark(checkpoint, "drawbillboards");
    slglUseProgram(kProgramUnlit);
    billboards_order(g_scenery.billboards, eye, settings.billboard_lookahead, billboard_texture,
                     g_billboard_frame);
    BillboardStats billboards = billboards_draw(g_scenery.billboards, eye, g_billboard_frame);
    g_scene_stats.billboards = billboards.drawn;
    g_scene_stats.billboard_binds = billboards.texture_changes;
    g_scene_stats.billboard_primitives = billboards.primitives;

    mark(checkpoint, "drawghosts");
    // Each ghost's fade becomes the ambient alpha while it draws, and the alpha is restored to 1
    // after the loop.
    for (int32_t slot = 0; slot < kRiderSlotCount; slot++) {
        if (!g_riders[slot] || fades[slot] >= 1.0f)
            continue;
        g_model_scene.ambient[3] = fades[slot];
        RiderView as = slot == riders.viewed_slot ? RiderView(riders.viewed_as) : kRiderViewOutside;
        rider_draw(slot, as);
        g_scene_stats.ghosts++;
    }
    g_model_scene.ambient[3] = 1.0f;

    slglUseProgram(kProgramUnlit);
    if (settings.verbosity >= 2)
        g_scene_stats.gate_strips = gate_lines_draw(g_gate_lines, eye);

    // Name tags and flares are drawn without fog, and flares use GL_LEQUAL again.
    slglSetFogDensity(0);
    g_scene_stats.name_tags = name_tags_draw(g_name_tags, eye);
    slglDepthFunc(GL_LEQUAL);
    if (settings.lens_flares && g_lighting.flare_count > 0) {
        FlareStats flares = lens_flares_draw(g_lighting.flares, g_lighting.flare_count, eye,
                                             !g_slgl.info.es, flare_element_texture);
        g_scene_stats.flares = flares.drawn;
    }
    slglUseProgram(kProgramUnlit);
}
