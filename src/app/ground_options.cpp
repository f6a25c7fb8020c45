/*
 * Converts the player's settings and the derived detail values into the ground drawing's terms.
 * ground_draw_settings copies the detail fields into a TerrainDrawSettings and adds the mipmap
 * choice and the texture loader. ground_resync_blocks hands the resync rate and the editor flag to
 * terrain_resync_blocks.
 */
#include "app/ground_options.h"

#include "render/texture.h"
#include "scene/terrain_blocks.h"

TerrainDrawSettings ground_draw_settings(const Settings& settings, const DetailValues& detail)
{
    TerrainDrawSettings s{};
    s.mesh_detail = detail.ground_mesh_choice;
    s.texture_level_mask = detail.texture_level_mask;
    s.texture_size = detail.terrain_texture_size;
    s.sub_blocks_per_frame = detail.terrain_texture_update_rate;
    // Any nonzero choice turns mipmaps on.
    s.mipmaps = settings.ground_mipmaps.current != 0;
    s.load_texture = load_texture;
    s.detail_scale = detail.terrain_detail_scale;
    s.detail_near = detail.detail_distance_near;
    s.detail_far = detail.detail_distance_far;
    return s;
}

int ground_resync_blocks(const Settings& settings, bool editing)
{
    return terrain_resync_blocks(settings.terrain_resync_rate.value, editing);
}
