// Resets from one track to another and back on a real GL context: each
// track's ground is drawn with its own heights, atlas and tile map, and the
// textures and models the new track does not use again are freed, so the
// texture memory comes back to the same figure. The release's "hillside"
// and a small track of the test's own in the home folder.
//
// Needs an X server (the suite runs under xvfb-run with SDL_VIDEODRIVER=x11).
#include "../files/file_test_support.h"
#include "../render/gl_test_context.h"
#include "files/folders.h"
#include "race/race_messages.h"
#include "race/reset.h"
#include "race/track_list.h"
#include "render/gl_wrapper.h"
#include "render/model.h"
#include "render/shaders.h"
#include "render/texture.h"
#include "scene/scene_hooks.h"
#include "scene/terrain_draw.h"
#include "sim/rider.h"
#include "sim/world.h"
#include "terrain/terrain.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;

// A ground lit by ambient light only shows its surface colours as they are.
const TerrainLight kAmbientOnly = {
    {0.3f, 0.9f, 0.3f}, {1, 1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0};

// n = 2: 9 x 9 samples 8 ft apart, gently rolling.
std::string fixture_terrain()
{
    std::string out = "2 8 0 4\n:";
    for (int r = 0; r < 9; r++) {
        for (int c = 0; c < 9; c++) {
            uint16_t v = uint16_t(((c * 3 + r * 5) % 7) * 9000);
            out += char(v & 0xFF);
            out += char(v >> 8);
        }
    }
    return out;
}

// A 4 x 4 picture of one colour.
std::string solid_ppm(unsigned char r, unsigned char g, unsigned char b)
{
    std::string out = "P6\n4 4\n255\n";
    for (int i = 0; i < 16; i++) {
        out += char(r);
        out += char(g);
        out += char(b);
    }
    return out;
}

// One triangle.
const char kRock[] = "RG1\n0 1 1 1 1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n";

class ResetGround : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        ASSERT_TRUE(video_) << "SDL video: " << SDL_GetError();
        ASSERT_TRUE(open_test_context(kContextKinds[0], "reset test", kSize, &window_, &context_))
            << SDL_GetError();
        ASSERT_TRUE(slgl_init(SDL_GL_GetProcAddress));
        ASSERT_TRUE(slgl_create_programs());
        ASSERT_TRUE(slgl_create_default_textures());
        while (slglGetError() != GL_NO_ERROR) {
        }
        gl_ready_ = true;
        ASSERT_TRUE(sim_world_create());
        race_set_message_hook(catch_line);
        g_track = TrackState{};

        // The release's tracks from the build folder, the test's own track
        // in the home folder.
        setenv("SL_HOME", SL_BUILD_DIR, 1);
        search_folders_reset();
        write_file(home + "flat/terrain.hf", fixture_terrain());
        write_file(home + "flat/texturelist", "flat/magenta.ppm\n");
        write_file(home + "flat/tilemap", std::string(16, '\0'));
        write_file(home + "flat/magenta.ppm", solid_ppm(255, 0, 255));
        write_file(home + "flat/rock.rg", kRock);
        ASSERT_TRUE(scan_tracks());
        ASSERT_GE(track_find("hillside"), 0);
        ASSERT_GE(track_find("flat"), 0);

        // 8 x 8 mesh cells, every pyramid level, 128 texels, the whole
        // pyramid in a frame; surface pictures through the texture loader.
        TerrainDrawSettings settings{2, 15, 128, 16, true, load_texture, 0, 0, 0};
        terrain_set_draw_settings(settings);
        scene_install_hooks();
    }

    void TearDown() override
    {
        track_free();
        rider_free_all();
        sim_world_destroy();
        free_tracks();
        race_set_message_hook(nullptr);
        terrain_set_reporting(TerrainReporting{});
        terrain_set_draw_settings(TerrainDrawSettings{});
        scene_remove_hooks();
        if (gl_ready_) {
            delete_textures(true);
            delete_models(true);
            slgl_delete_programs();
        }
        close_test_context(&window_, &context_);
        FileLayerTest::TearDown();
    }

    static void SetUpTestSuite() { video_ = start_test_video(); }
    static void TearDownTestSuite() { stop_test_video(&video_); }

    static void catch_line(const char* line) { posted_.emplace_back(line); }

    // The player alone, as a time trial lines him up.
    static bool reset(const char* folder)
    {
        int32_t lineup[kRiderSlots] = {};
        lineup[0] = kLineupLocal;
        ResetRequest request{};
        request.lineup = lineup;
        request.track_folder = folder;
        request.laps = 1000;
        return reset_race(request);
    }

    // The whole ground seen from straight above, read back as RGB.
    static std::vector<unsigned char> ground_from_above()
    {
        float extent = g_terrain->extent;
        slglViewport(0, 0, kSize, kSize);
        slglMatrixMode(GL_PROJECTION);
        slglLoadIdentity();
        slglOrtho(0, extent, -extent, 0, -100000, 100000);
        slglMatrixMode(GL_MODELVIEW);
        slglLoadIdentity();
        slglRotate(90, 1, 0, 0);
        slglClearColor(0, 0, 0, 1);
        slglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        terrain_draw(*g_terrain, kAmbientOnly);
        slglFinish();
        std::vector<unsigned char> rgb(size_t(kSize) * kSize * 3);
        slglPixelStorei(GL_PACK_ALIGNMENT, 1);
        slglReadPixels(0, 0, kSize, kSize, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    static int count_colour(const std::vector<unsigned char>& rgb, int r, int g, int b)
    {
        int count = 0;
        for (size_t i = 0; i < rgb.size(); i += 3)
            count += std::abs(rgb[i] - r) <= 2 && std::abs(rgb[i + 1] - g) <= 2 && std::abs(rgb[i + 2] - b) <= 2;
        return count;
    }

    // Texture records of a generation that is neither 0 nor the current one.
    static int stale_textures()
    {
        int count = 0;
        for (int i = 0; i < g_textures.record_count; i++) {
            int generation = g_textures.records[i].generation;
            count += generation != 0 && generation != g_textures.generation;
        }
        return count;
    }

    static bool model_cached(const char* name)
    {
        for (const auto& model : g_models.models)
            if (model && strcmp(model->name.c_str(), name) == 0)
                return true;
        return false;
    }

    static bool video_;
    static std::vector<std::string> posted_;
    bool gl_ready_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

bool ResetGround::video_ = false;
std::vector<std::string> ResetGround::posted_;

TEST_F(ResetGround, EachTrackIsDrawnWithItsOwnGroundAndOldTexturesGo)
{
    ASSERT_TRUE(reset("hillside"));
    ASSERT_TRUE(terrain_render_made_for(*g_terrain));
    ASSERT_NE(g_riders[0], nullptr);
    std::vector<unsigned char> hillside = ground_from_above();
    EXPECT_EQ(count_colour(hillside, 255, 0, 255), 0);
    EXPECT_EQ(count_colour(hillside, 0, 0, 0), 0) << "the ground covers the view";
    size_t memory = texture_memory();
    EXPECT_GT(memory, 0u);
    EXPECT_EQ(stale_textures(), 0);

    ASSERT_TRUE(reset("flat"));
    ASSERT_TRUE(terrain_render_made_for(*g_terrain));
    EXPECT_EQ(g_terrain->samples, 9);
    std::vector<unsigned char> flat = ground_from_above();
    EXPECT_EQ(count_colour(flat, 255, 0, 255), kSize * kSize) << "all of it the track's own magenta";
    EXPECT_EQ(stale_textures(), 0) << "hillside's pictures are freed";
    EXPECT_LT(texture_memory(), memory);
    ASSERT_NE(load_model("@flat/rock.rg"), nullptr);

    ASSERT_TRUE(reset("hillside"));
    ASSERT_TRUE(terrain_render_made_for(*g_terrain));
    EXPECT_EQ(texture_memory(), memory);
    EXPECT_EQ(stale_textures(), 0);
    EXPECT_FALSE(model_cached("@flat/rock.rg")) << "the last track's model is freed";
    EXPECT_TRUE(ground_from_above() == hillside) << "hillside looks as it did";

    // Step 24 says how much texture memory the track uses.
    int memory_lines = 0;
    for (const std::string& line : posted_)
        memory_lines += line.ends_with(" MB texture memory used\n");
    EXPECT_EQ(memory_lines, 3);
}

// Asking for the same track again keeps its textures: nothing of the
// loaded track is freed when it is not reloaded.
TEST_F(ResetGround, TheSameTrackAgainKeepsItsGroundAndTextures)
{
    ASSERT_TRUE(reset("flat"));
    size_t memory = texture_memory();
    uint32_t magenta = g_terrain->surfaces[0].texture;
    ASSERT_NE(magenta, 0u);
    ASSERT_TRUE(reset("flat"));
    EXPECT_EQ(g_terrain->surfaces[0].texture, magenta);
    EXPECT_NE(texture_record(magenta), nullptr);
    EXPECT_EQ(texture_memory(), memory);
    EXPECT_EQ(count_colour(ground_from_above(), 255, 0, 255), kSize * kSize);
}

}  // namespace
