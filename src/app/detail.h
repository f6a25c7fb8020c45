// Derived detail values: the numbers terrain and rendering read every frame,
// worked out once from the graphics settings before the command line may
// override some of them.
#pragma once
#include "app/settings_defaults.h"
#include "render/texture.h"

#include <cstdint>

struct DetailValues {
    float terrain_detail_scale;       // 0.125 / ground_detail; "--detail"
    int32_t ground_mesh_choice;       // index of ground_mesh_dim
    int32_t texture_level_mask;       // index of ground_texture_levels
    int32_t terrain_texture_size;     // 128 << index of ground_texture_dim_new
    int32_t terrain_texture_update_rate;
    float lod_scale;                  // model level-of-detail scale; "--lod-scale"
    float lod_bias;                   // model level-of-detail bias; "--lod-bias"
    int32_t texture_levels_skipped;   // "--texture-detail"
    int32_t texture_compress_choice;  // index of texture_compress
    int32_t roost_frequency;          // "--roostfrequency"
    int32_t treadmark_limit;
    int32_t reflections_choice;       // index of reflections
    float detail_distance_near;       // "--max-detail-distance" D gives D and D + 5
    float detail_distance_far;
    int32_t erosion_rate;             // "--erode"
    bool no_vertex_arrays;            // "--novertexarrays"
};

// The detail values the given settings call for.
DetailValues compute_detail_values(const Settings& settings);

// What the texture loader is told: the texture levels skipped as its
// reduction level, the compression choice as its mode (No, Yes: when the
// picture asks, Always), and any verbosity as its verbose flag.
TextureOptions texture_options_from(const DetailValues& detail, int32_t verbosity);

// Hands the detail values to the parts of the game that read them: the
// ground's dig strength, the roost density and treadmark limit, and the
// texture loader. Start-up runs it once the command line has been read;
// whatever changes the settings later works the values out again and runs it
// too, or the change would only show after a restart.
void apply_detail_values(const DetailValues& detail, int32_t verbosity);
