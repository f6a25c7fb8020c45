// Models on the GL: their buffers, the choice of a coarser level by
// distance, the lit pass ("norm_spec_lit") and the reflection pass
// ("norm_env"), skinning poses, the editor's wireframe and the export for
// a ray tracer.
//
// A model read while the GL is up gets one vertex array, one static vertex
// buffer and one index buffer per mesh of every level as it loads; a draw is
// then one bind and one indexed draw per mesh. Without a GL (tools, tests
// that only read files, a server) nothing is uploaded and nothing is drawn.
#pragma once
#include "render/model.h"

#include <cstdint>
#include <cstdio>

// A skinning pose: each bone moves a vertex by rotation x (position -
// centre) + translation, blended by the vertex's weights. Rotations are
// 3 x 3, column-major, as slglSetBones takes them.
constexpr int kMaxPoseBones = 32;
struct BonePose {
    int count;  // 0..32; 0 draws the model as it is in the file
    float centres[kMaxPoseBones][3];
    float translations[kMaxPoseBones][3];
    float rotations[kMaxPoseBones][9];
};

// What the scene gives every model draw: where the camera is (for the level
// choice), the level-of-detail scale and bias of the settings, whether
// environment mapping is on, and the light.
struct ModelScene {
    float camera[3];
    float lod_scale;  // distances are multiplied by this before the level choice
    float lod_bias;
    bool environment_mapping;
    float ambient[4];   // ambient + global ambient, alpha = the global alpha
    float sun_colour[3];
};

// The scene's values for the draws that follow; the scene drawing sets it
// once a frame (and the global alpha for ghosts).
extern ModelScene g_model_scene;

// Uploads every mesh of every level that has no GL objects yet. load_model
// calls it for each model it reads when the GL is ready; models read before
// (or while no GL existed) are uploaded by this call.
void model_upload(const Model* model);
// Deletes a model's vertex arrays and buffers (every level). delete_models
// calls it for each model it frees.
void model_release(const Model* model);

// The level drawn for a model at `position`: walking from the model's own
// file, the next coarser level is taken while (its threshold - bias) <= 0
// or (threshold - bias)^2 <= d2, with d2 the squared camera distance times
// lod_scale^2. Never null for a model with levels.
const ModelLevel* model_choose_level(const Model* model, const float position[3], const ModelScene& scene);

// The lit pass of one model placed by the current modelview matrix: the
// caller has made "norm_spec_lit" current and bound colour (unit 0), normal
// map (1) and specular map (2); `own_specular` says whether the specular
// map is the material's own (the specular colour is then the sun's, else
// the sun's times the mesh colour). Draws each mesh in file order until the
// first reflective one. `pose` may be null (no bones).
void model_draw_lit(const Model* model, const float position[3], const BonePose* pose, bool own_specular);
// The reflection pass: the caller has made "norm_env" current, bound the
// environment texture and normal map and set additive blending. Draws only
// the reflective meshes, tinted with colour x reflectivity.
void model_draw_reflections(const Model* model, const float position[3], const BonePose* pose);
// True when environment mapping is on and the model has a reflective mesh.
bool model_needs_reflections(const Model* model);
// The coarsest level's triangle edges as one immediate-mode line primitive.
void model_draw_wireframe(const Model* model);

// Per-frame counters of the model passes (zeroed with the GL statistics at
// the start of each frame): triangles and vertices drawn.
struct ModelCounters {
    int64_t polygons;  // "Model polygons"
    int64_t vertices;
};
extern ModelCounters g_model_counters;
void model_counters_reset();

// Writes the model's own level for a ray tracer's scene: each mesh as a
// "mesh2 { ... }" block with vertex, normal and uv lists and face indices,
// several meshes wrapped in "union { ... }". False when writing fails.
bool model_export(const Model* model, FILE* out);

// Small integer handles for records that must not hold pointers (the bike
// keeps its models this way): 0 is none. A handle stays valid while its
// model is in the cache; afterwards it finds nothing.
int32_t model_handle(const Model* model);
const Model* model_from_handle(int32_t handle);
