// From the settings file and the command line to what the ground drawing is
// made with: the settings text and the arguments go through the game's own
// readers and parser, then into the ground's settings.
#include "app/ground_options.h"

#include "app/command_line.h"
#include "app/detail.h"
#include "app/settings_file.h"
#include "render/texture.h"
#include "sim/setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The settings after reading the file, together with the ground drawing settings derived from them
// and the command line.
struct Options {
    Settings settings;
    TerrainDrawSettings ground;
};

// The settings after reading `config` as the settings file, then the
// command line `arguments` as start-up parses it.
Options options_from(const std::string& config, const std::vector<const char*>& arguments)
{
    // Defaults come first, so keys missing from config keep their default values; the bike setup
    // that is read is thrown away.
    Options o{};
    settings_set_defaults(o.settings);
    BikeSetup setup{};
    settings_read_text(o.settings, setup, config);
    // The command line starts from values computed from the settings, so an argument overrides the
    // file. The parser writes into detail, which then feeds ground_draw_settings.
    StartupValues values = startup_values_defaults(o.settings);
    DetailValues detail = compute_detail_values(o.settings);
    std::vector<const char*> argv{"scrubline"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ParseResult result = parse_command_line(int(argv.size()), argv.data(), values, detail);
    // Any outcome other than run fails the test and shows the parser's error text, but the options
    // are still returned.
    EXPECT_EQ(result.outcome, ParseOutcome::run) << result.standard_error;
    o.ground = ground_draw_settings(o.settings, detail);
    return o;
}

TEST(GroundOptions, MipmapsFollowTheEnableGroundMipmapsSetting)
{
    EXPECT_TRUE(options_from("ground_mipmaps=Yes\n", {}).ground.mipmaps);
    EXPECT_FALSE(options_from("ground_mipmaps=No\n", {}).ground.mipmaps);
}

TEST(GroundOptions, DetailScaleAndDistancesComeFromTheSettingOrTheCommandLine)
{
    // Without --detail, the scale is 0.125 divided by ground_detail, so 50 gives 0.0025. --detail
    // replaces the scale outright, 0.5 or 0 from the "=" form. The far distance is 5 beyond the
    // near one in every case, so 200 gives 205.
    struct Case {
        const char* config;
        std::vector<const char*> arguments;
        float scale, near_distance, far_distance;
    } cases[] = {
        {"ground_detail=50\n", {}, 0.125f / 50.0f, 70.0f, 75.0f},
        {"ground_detail=100\n", {}, 0.125f / 100.0f, 70.0f, 75.0f},
        {"ground_detail=50\n", {"--detail", "0.5"}, 0.5f, 70.0f, 75.0f},
        {"ground_detail=50\n", {"--detail=0"}, 0.0f, 70.0f, 75.0f},
        {"", {"--max-detail-distance", "200"}, 0.125f / 70.0f, 200.0f, 205.0f},
    };
    for (const Case& c : cases) {
        // Labels each case by its config text and first argument, for example "ground_detail=50"
        // followed by "--detail".
        SCOPED_TRACE(std::string(c.config) + (c.arguments.empty() ? "" : c.arguments[0]));
        Options o = options_from(c.config, c.arguments);
        EXPECT_FLOAT_EQ(o.ground.detail_scale, c.scale);
        EXPECT_EQ(o.ground.detail_near, c.near_distance);
        EXPECT_EQ(o.ground.detail_far, c.far_distance);
    }
}

TEST(GroundOptions, TheOtherGroundSettingsAndTheTextureLoaderReachTheGround)
{
    Options o = options_from("ground_mesh_dim=4x4\nground_texture_levels=Low+High\n"
                             "ground_texture_dim_new=512x512\nground_texture_update_rate=3\n",
                             {});
    EXPECT_EQ(o.ground.mesh_detail, 2);
    EXPECT_EQ(o.ground.texture_level_mask, 5);
    EXPECT_EQ(o.ground.texture_size, 512);
    EXPECT_EQ(o.ground.sub_blocks_per_frame, 3);
    // Compares function addresses, so the ground must be given the render texture loader itself.
    EXPECT_EQ(o.ground.load_texture, &load_texture);
}

TEST(GroundOptions, TerrainSyncRateSendsTwoToItsPowerBlocksAFrame)
{
    // Expected blocks are 2 raised to the rate, so 0, 2 and 8 give 1, 4 and 256, unless editing
    // overrides the result.
    struct Case {
        const char* config;
        bool editing;
        int blocks;
    } cases[] = {
        {"terrain_resync_rate=0\n", false, 1},
        {"terrain_resync_rate=2\n", false, 4},
        {"terrain_resync_rate=8\n", false, 256},
        {"terrain_resync_rate=2\n", true, 0},  // the editor: every block at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(ground_resync_blocks(options_from(c.config, {}).settings, c.editing), c.blocks);
    }
}

}  // namespace
