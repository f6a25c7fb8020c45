#include "app/detail.h"

#include "sim/tire_effects.h"
#include "terrain/deform.h"

namespace {

double clamp_double(double value, double low, double high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

}  // namespace

DetailValues compute_detail_values(const Settings& s)
{
    DetailValues d{};
    d.terrain_detail_scale = float(0.125 / s.ground_detail.value);
    d.ground_mesh_choice = s.ground_mesh_dim.current;
    d.texture_level_mask = s.ground_texture_levels.current;
    d.terrain_texture_size = 128 << s.ground_texture_dim_new.current;
    d.terrain_texture_update_rate = int32_t(s.ground_texture_update_rate.value);

    // Below the middle of the detail range models switch to coarser levels
    // sooner, and the cube makes the low end fall off steeply.
    double scale = clamp_double(100.0 - s.model_detail.value, 0.0, 100.0) * 0.02;
    if (scale > 1.0)
        scale = scale * scale * scale;
    d.lod_scale = float(scale);
    d.lod_bias = float(50.0 - 50.0 * clamp_double((s.model_detail.value - 10.0) * 0.05, 0.0, 1.0));

    d.texture_levels_skipped = int32_t(clamp_double(10.0 - s.model_texture_detail.value, 0.0, 10.0));
    d.texture_compress_choice = s.texture_compress.current;
    d.roost_frequency = int32_t(s.roost_density.value);
    d.treadmark_limit = int32_t(s.treadmark_limit.value);
    d.reflections_choice = s.reflections.current;
    d.detail_distance_near = 70.0f;
    d.detail_distance_far = 75.0f;
    d.erosion_rate = 0;
    d.no_vertex_arrays = false;
    return d;
}

TextureOptions texture_options_from(const DetailValues& d, int32_t verbosity)
{
    TextureOptions options{};
    options.reduction_level = d.texture_levels_skipped;
    // The choice's options are in the loader's order of modes.
    options.compression_mode = d.texture_compress_choice;
    options.anim_frame_limit = kDefaultAnimFrameLimit;
    options.verbose = verbosity > 0;
    return options;
}

void apply_detail_values(const DetailValues& d, int32_t verbosity)
{
    // Offline the tyres dig only when "--erode" asks for it.
    deform_set_strength(d.erosion_rate);
    tire_effects_set_roost_density(d.roost_frequency);
    tire_effects_set_treadmark_limit(d.treadmark_limit);
    texture_set_options(texture_options_from(d, verbosity));
}
