/*
 * Connects the game's state to the terrain and scene drawing. scene_configure hands over the
 * ground settings once, scene_update refreshes the ground after the tics, and scene_draw gathers
 * the camera, the player's settings and the riders into one scene_frame_draw call.
 */
#include "app/scene.h"

#include "app/game.h"
#include "app/ground_options.h"
#include "app/loop_rules.h"
#include "terrain/terrain.h"
#include "scene/scene_order.h"
#include "scene/terrain_draw.h"
#include "sim/rider.h"

void scene_configure(Game& g)
{
    terrain_set_draw_settings(ground_draw_settings(g.settings, g.detail));
    terrain_set_wireframe(g.values.terrain_wireframe);
}

void scene_update(Game& g)
{
    // There is nothing to refresh without loaded ground. The number of resync blocks depends on
    // whether the editor view is active.
    if (!g_terrain || !g.has_track)
        return;
    bool editing = g.loop.view_mode == kViewEditor;
    terrain_update(*g_terrain, ground_resync_blocks(g.settings, editing));
}

void scene_draw(Game& g, const SceneCamera& camera, const SceneView& view)
{
    const SceneCamera& c = camera;
    SceneEye eye = scene_eye(c.position, c.x, c.y, c.z, view.fov, view.width, view.height);
    SceneSettings settings{};
    settings.plain_sky = g.values.fugly;
    settings.lens_flares = g.settings.lens_flare.current != 0;
    settings.reflections = g.settings.reflections.current != 0;
    settings.ghost_fade_distance = float(g.settings.ghost_fade_distance.value);
    settings.model_detail = float(g.settings.model_detail.value);
    settings.lod_scale = g.detail.lod_scale;
    settings.lod_bias = g.detail.lod_bias;
    settings.billboard_lookahead = g.settings.billboard_optimize_lookahead;
    settings.verbosity = g.values.verbosity;
    // local_slot starts at -1 and stays there when no slot holds a local rider; otherwise the
    // lowest local slot wins.
    SceneRiders riders{view.viewed_slot, view.viewed_as, -1, false};
    for (int32_t slot = 0; slot < kRiderSlotCount; slot++)
        if (g_riders[slot] && g_riders[slot]->kind == kRiderLocal) {
            riders.local_slot = slot;
            break;
        }
    scene_frame_draw(eye, g.has_track ? g_terrain : nullptr, settings, riders, view.checkpoint);
}
