// The values a run starts with, followed from the settings file and the
// command line through start-up's own preparation to the texture loader,
// whose textures are uploaded to a real GL context (run under an X server,
// with SDL_VIDEODRIVER=x11).
#include "app/game.h"
#include "app/settings_defaults.h"
#include "app/settings_file.h"
#include "app/start_values.h"

#include "../render/gl_test_context.h"
#include "../render/texture_test_support.h"
#include "platform/log.h"
#include "render/gl_wrapper.h"
#include "render/texture.h"
#include "sim/setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class app_start_values : public TextureFolderTest {
protected:
    void SetUp() override
    {
        TextureFolderTest::SetUp();
        ASSERT_TRUE(video_) << "SDL video: " << SDL_GetError();
        ASSERT_TRUE(open_test_context(kContextKinds[0], "start values test", 64, &window_, &context_))
            << SDL_GetError();
        ASSERT_TRUE(slgl_init(SDL_GL_GetProcAddress));
    }

    void TearDown() override
    {
        forget_game();
        // Textures go while their context still exists.
        TextureFolderTest::TearDown();
        close_test_context(&window_, &context_);
    }

    static void SetUpTestSuite() { video_ = start_test_video(); }
    static void TearDownTestSuite() { stop_test_video(&video_); }

    // The settings file a player who picked the video preset would have:
    // everything else at its default.
    void write_config_with_preset(int32_t preset)
    {
        Settings settings;
        settings_set_defaults(settings);
        apply_video_preset(settings, preset);
        BikeSetup setup;
        bike_setup_set_defaults(setup);
        ASSERT_TRUE(write_settings(settings, setup));
        ASSERT_TRUE(read_file(home + "config").has_value());
    }

    // Start-up's steps 5 to 10 on a fresh game record, with the arguments
    // after the program name.
    int prepare(const std::vector<std::string>& arguments)
    {
        forget_game();
        game_ = std::make_unique<Game>();
        std::vector<std::string> words = {"scrubline"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        return prepare_start_values(*game_, int(words.size()), argv.data());
    }

    void forget_game()
    {
        if (game_)
            display_modes_free(game_->display_modes);
        game_.reset();
    }

    static bool video_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<Game> game_;
};

bool app_start_values::video_ = false;

}  // namespace

// The reduction level is 10 less the model texture detail of the settings
// file, or "--texture-detail"; the compression choice and "--debug" reach
// the loader too. A large busy picture shows the level: each level takes
// one halving off it.
TEST_F(app_start_values, texture_options_reach_the_loader_from_the_settings_and_the_command_line)
{
    put("big.png", png_of(noise_image(1024, 1024, 3, 7)));
    put("asks.png", png_of(noise_image(64, 64, 3, 8), {{"Comment", "[compress]"}}));
    struct Case {
        const char* what;
        int32_t preset;  // -1: no settings file
        std::vector<std::string> arguments;
        int reduction;
        int big_side;
        int compression;
        bool verbose;
    };
    const Case cases[] = {
        {"no settings file: Compatibility, detail 9", -1, {}, 1, 512, 0, false},
        {"High FPS: detail 7, compress when asked", kPresetHighFps, {}, 3, 128, 1, false},
        {"High Detail: detail 10", kPresetHighDetail, {}, 0, 1024, 0, false},
        {"High FPS with --texture-detail 2", kPresetHighFps, {"--texture-detail", "2"}, 2, 256, 1, false},
        {"High FPS with --texture-detail=0", kPresetHighFps, {"--texture-detail=0"}, 0, 1024, 1, false},
        {"Compatibility with --debug", -1, {"--debug"}, 1, 512, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete_textures(true);
        std::remove((home + "config").c_str());
        if (c.preset >= 0)
            write_config_with_preset(c.preset);
        ASSERT_EQ(prepare(c.arguments), -1);

        EXPECT_EQ(g_textures.options.reduction_level, c.reduction);
        EXPECT_EQ(g_textures.options.compression_mode, c.compression);
        EXPECT_EQ(g_textures.options.verbose, c.verbose);

        uint32_t big = load_texture("@big.png");
        ASSERT_NE(big, 0u);
        EXPECT_EQ(texture_record(big)->width, c.big_side);
        EXPECT_EQ(texture_record(big)->height, c.big_side);
        GLint width = 0;
        slglBindTexture(GL_TEXTURE_2D, big);
        slglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        slglBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(width, c.big_side) << "as uploaded";

        uint32_t asks = load_texture("@asks.png");
        ASSERT_NE(asks, 0u);
        EXPECT_EQ((texture_record(asks)->flags & kTextureCompress) != 0, c.compression != 0);

        EXPECT_EQ(load_texture("@not-there.png"), 0u);
        EXPECT_EQ(log_contains("Can't open texture \"@not-there.png\""), c.verbose);
        // The next case reads a fresh log.
        koru_log_restart();
    }
    EXPECT_EQ(slglGetError(), GLenum(GL_NO_ERROR));
}

// A bad command line stops before anything is handed on.
TEST_F(app_start_values, a_bad_option_stops_before_the_loader_is_told)
{
    write_config_with_preset(kPresetHighFps);
    EXPECT_EQ(prepare({"--texture-detail", "x"}), 1);
    EXPECT_EQ(g_textures.options.reduction_level, 0) << "as the fixture left it";
}
