// Statues in two passes: lit with their own colour, normal and specular
// maps (bound only when they change), then the reflective meshes added on
// with the track's environment picture. Far statues are skipped at low
// model detail, and beyond their facing distance turn to face the camera.
#pragma once
#include "scene/scene_eye.h"

#include <cstdint>
#include <vector>

struct Model;
struct Statue;

// What a statue is drawn with, resolved from its names by the scene's
// asset cache. A statue without a model or colour texture is not drawn.
struct StatueLook {
    const Model* model;
    uint32_t colour;
    uint32_t normal_map;    // 0: the flat default
    uint32_t specular_map;  // 0: the white default
};

// At model detail 10 or less a statue farther than 20 x detail^2 is left
// out; `distance_squared` is from the camera.
bool statue_skipped(float model_detail, float distance_squared);
// Whether the statue turns to face the camera instead of keeping its own
// rotation: facing distance above 0 and distance^2 x lod_scale^2 beyond
// (facing distance - lod_bias)^2.
bool statue_faces_camera(float facing_distance, float distance_squared, float lod_scale, float lod_bias);
// The column-major 4 x 4 rotation a statue is drawn with (no translation):
// its own axes, or a turn about +y that points its third axis at the
// camera in the ground plane.
void statue_rotation(const Statue& statue, bool facing, const float camera[3], float out[16]);

struct StatueSettings {
    float model_detail;
    float lod_scale;
    float lod_bias;
    bool reflections;      // environment mapping on
    uint32_t environment;  // the track's environment picture; 0: none
};

struct StatueStats {
    int32_t drawn;
    int32_t texture_changes;
};

// Both passes over every statue ("unlit" current on entry and on return).
StatueStats statues_draw(const std::vector<Statue>& statues, const std::vector<StatueLook>& looks,
                         const SceneEye& eye, const StatueSettings& settings);
