// One frame of the 3-D scene in its fixed order: projection and camera,
// sky, fog, sun, ground, riders, statues, billboards, ghosts, the timing
// gates' lines when debugging, name tags and lens flares.
#pragma once
#include "scene/scene_eye.h"

#include <cstdint>

struct Terrain;

// The settings a frame reads.
struct SceneSettings {
    bool plain_sky;             // "--fugly": the plain background, no sky pictures
    bool lens_flares;
    bool reflections;           // environment mapping of models
    float ghost_fade_distance;
    float model_detail;
    float lod_scale;
    float lod_bias;
    int32_t billboard_lookahead;  // 1 or less: no regrouping
    int32_t verbosity;            // 2 and up: the timing gates' lines
};

// Who is drawn how.
struct SceneRiders {
    int32_t viewed_slot;  // -1: none
    int32_t viewed_as;    // RiderView of the viewed rider
    int32_t local_slot;   // -1: none
    bool online;
};

// What the last frame drew, for the statistics overlay.
struct SceneStats {
    int32_t riders;
    int32_t ghosts;
    int32_t statues;
    int32_t billboards;  // "Billboards"
    int32_t billboard_binds;
    int32_t billboard_primitives;
    int32_t statue_binds;
    int32_t name_tags;
    int32_t flares;
    int32_t gate_strips;
};
extern SceneStats g_scene_stats;

// The eye for a camera at `position` with right, up and back axes, a field
// of view across the width in degrees and the viewport's size; the clip
// planes are the track's.
SceneEye scene_eye(const double position[3], const double right[3], const double up[3],
                   const double back[3], double fov_degrees, int width, int height);

// Called with each stage's label as it starts ("rendertex", "drawterrain",
// "drawbikes", "drawstatues", "drawbillboards", "drawghosts"); may be null.
using SceneCheckpoint = void (*)(const char* label);

// Draws the frame into the current viewport, setting the projection and
// modelview itself. Without a terrain the ground is left out and the rest
// is still drawn.
void scene_frame_draw(const SceneEye& eye, const Terrain* terrain, const SceneSettings& settings,
                      const SceneRiders& riders, SceneCheckpoint checkpoint);
