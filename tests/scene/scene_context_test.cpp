// A small track's scenery drawn through the whole frame order on real GL
// contexts of the three kinds: sky pictures, a billboard and a statue read
// from the track's own files through the game's readers, the plain
// background of "--fugly", and pictures that are missing.
//
// Needs an X server (the suite runs under xvfb-run with SDL_VIDEODRIVER=x11).
#include "../files/file_test_support.h"
#include "../render/gl_test_context.h"
#include "race/lighting.h"
#include "race/scenery.h"
#include "render/gl_wrapper.h"
#include "render/model.h"
#include "render/shaders.h"
#include "render/texture.h"
#include "scene/scene_assets.h"
#include "scene/scene_order.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kSize = 128;

struct Rgb {
    int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

std::string solid_ppm(Rgb c)
{
    std::string image = "P6\n8 8\n255\n";
    for (int i = 0; i < 64; i++) {
        image += char(c.r);
        image += char(c.g);
        image += char(c.b);
    }
    return image;
}

// The sky pictures, in the lighting file's order, and the scenery's colours.
const Rgb kNorth = {200, 0, 0}, kEast = {0, 200, 0}, kSouth = {0, 0, 200}, kWest = {200, 200, 0},
          kUp = {200, 0, 200}, kBoard = {0, 200, 200}, kStatue = {250, 130, 40};
const Rgb kPlain = {50, 153, 204};

// A 2 x 2 ft upright square facing +z, its base at the origin.
const char kSquare[] =
    "RG1\n"
    "8 1 1 1 1 4 2\n"
    "-1 0 0  0 0 1  0 1\n"
    "1 0 0  0 0 1  1 1\n"
    "1 2 0  0 0 1  1 0\n"
    "-1 2 0  0 0 1  0 0\n"
    "0 1 2\n"
    "0 2 3\n";

class SceneContext : public FileLayerTest, public ::testing::WithParamInterface<ContextKind> {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        ASSERT_TRUE(video_) << "SDL video: " << SDL_GetError();
        ASSERT_TRUE(open_test_context(GetParam(), "scene test", kSize, &window_, &context_)) << SDL_GetError();
        ASSERT_TRUE(slgl_init(SDL_GL_GetProcAddress));
        ASSERT_TRUE(slgl_create_programs());
        ASSERT_TRUE(slgl_create_default_textures());
        slglPixelStorei(GL_PACK_ALIGNMENT, 1);
        slglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        slglViewport(0, 0, kSize, kSize);
        ready_ = true;

        const Rgb sky[5] = {kNorth, kEast, kSouth, kWest, kUp};
        const char* names[5] = {"n", "e", "s", "w", "u"};
        for (int i = 0; i < 5; i++)
            write_file(data + "t/" + names[i] + ".ppm", solid_ppm(sky[i]));
        write_file(data + "t/env.ppm", solid_ppm({255, 255, 255}));
        write_file(data + "t/board.ppm", solid_ppm(kBoard));
        write_file(data + "t/box.ppm", solid_ppm(kStatue));
        write_file(data + "t/box.rg", kSquare);
        // Ambient light alone, so the statue shows its picture's own colour.
        write_file(data + "t/lighting",
                   "sky_n @t/n.ppm\nsky_e @t/e.ppm\nsky_s @t/s.ppm\nsky_w @t/w.ppm\nsky_u @t/u.ppm\n"
                   "sky_env @t/env.ppm\nambient [1 1 1]\nglobal_ambient [0 0 0]\nsun_color [0 0 0]\n");
        write_file(data + "t/billboards", "[0 0 -10] 4 1 @t/board.ppm\n[-3 0 -12] 1 1 @t/nowhere.ppm\n");
        // Angle 5: upright, turning to the camera only beyond 32 ft.
        write_file(data + "t/statues", "[5 0 -10] 5 @t/box.rg @t/box.ppm null\n"
                                       "[-5 0 -10] 5 @t/gone.rg @t/box.ppm null\n");
        texture_next_generation();
        model_next_generation();
        scenery_reset();
        lighting_reset();
        ASSERT_TRUE(read_lighting("@t/lighting"));
        ASSERT_TRUE(read_billboards("@t/billboards", nullptr));
        ASSERT_TRUE(read_statues("@t/statues", nullptr));
        ASSERT_EQ(g_scenery.billboards.size(), 2u);
        ASSERT_EQ(g_scenery.statues.size(), 2u);
    }

    void TearDown() override
    {
        scene_assets_forget();
        scenery_reset();
        lighting_reset();
        if (ready_) {
            delete_models(true);
            delete_textures(true);
            EXPECT_EQ(slglGetError(), GLenum(GL_NO_ERROR));
            slgl_delete_programs();
        }
        close_test_context(&window_, &context_);
        FileLayerTest::TearDown();
    }

    static void SetUpTestSuite() { video_ = start_test_video(); }
    static void TearDownTestSuite() { stop_test_video(&video_); }

    // A frame from an eye 1 ft up at the origin looking along -back.
    static void draw(const double back[3], const double up[3], bool plain)
    {
        const double position[3] = {0, 1, 0};
        double right[3] = {up[1] * back[2] - up[2] * back[1], up[2] * back[0] - up[0] * back[2],
                           up[0] * back[1] - up[1] * back[0]};
        SceneEye eye = scene_eye(position, right, up, back, 90, kSize, kSize);
        SceneSettings settings{};
        settings.plain_sky = plain;
        settings.lens_flares = true;
        settings.reflections = true;
        settings.ghost_fade_distance = 10;
        settings.model_detail = 70;
        settings.lod_scale = 1;
        settings.billboard_lookahead = 8;
        scene_frame_draw(eye, nullptr, settings, SceneRiders{-1, 0, -1, false}, nullptr);
        slgl_flush_queue();
    }

    static Rgb pixel(int x, int y)
    {
        unsigned char p[4] = {};
        slglReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    static void expect_pixel(int x, int y, Rgb want, int tolerance = 3)
    {
        Rgb got = pixel(x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                    std::abs(got.b - want.b) <= tolerance)
            << "pixel (" << x << ", " << y << ") is " << got << ", expected " << want;
    }

    static bool video_;
    bool ready_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

bool SceneContext::video_ = false;

TEST_P(SceneContext, SkyBillboardAndStatueWhereTheyStand)
{
    EXPECT_EQ(scene_assets_load_track(), 2);  // the missing picture and model, once each
    const double back[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    draw(back, up, false);
    // The billboard straight ahead, 10 ft away, from the ground to 4 ft up.
    expect_pixel(64, 72, kBoard);
    expect_pixel(64, 58, kBoard);
    // The statue's square at x 4..6, y 0..2.
    expect_pixel(96, 64, kStatue);
    // Where the missing model and picture would be: sky.
    expect_pixel(32, 64, kNorth);
    expect_pixel(44, 64, kNorth);
    // Sky all round the scenery.
    expect_pixel(10, 120, kNorth);
    expect_pixel(120, 10, kNorth);
    expect_pixel(64, 100, kNorth);
    EXPECT_EQ(g_scene_stats.billboards, 1);
    EXPECT_EQ(g_scene_stats.statues, 1);
    EXPECT_EQ(g_scene_stats.billboard_binds, 1);
}

TEST_P(SceneContext, EachSkyFaceShowsItsPicture)
{
    scene_assets_load_track();
    struct View {
        double back[3];
        double up[3];
        Rgb sky;
    };
    // Looking north is along -z; east along +x; up along +y.
    const View views[] = {
        {{0, 0, 1}, {0, 1, 0}, kNorth},  {{-1, 0, 0}, {0, 1, 0}, kEast}, {{0, 0, -1}, {0, 1, 0}, kSouth},
        {{1, 0, 0}, {0, 1, 0}, kWest},   {{0, -1, 0}, {0, 0, -1}, kUp},
    };
    for (const View& v : views) {
        SCOPED_TRACE(testing::Message() << "looking along " << -v.back[0] << " " << -v.back[1] << " " << -v.back[2]);
        draw(v.back, v.up, false);
        // Up in the corner, clear of the billboard and statue.
        expect_pixel(10, 118, v.sky);
        expect_pixel(118, 118, v.sky);
    }
}

TEST_P(SceneContext, PlainModeClearsToTheBlueAndLeavesTheSkyPicturesAlone)
{
    // Nothing loaded ahead: the plain mode must not need the sky pictures.
    const double back[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    draw(back, up, true);
    expect_pixel(10, 120, kPlain, 1);
    expect_pixel(64, 100, kPlain, 1);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(g_lighting.sky_textures[i], 0u) << "sky picture " << i;
    // The scenery still stands in front of it.
    expect_pixel(64, 72, kBoard);
    expect_pixel(96, 64, kStatue);
}

TEST_P(SceneContext, AMissingSkyPictureShowsThePlainColourOnItsFaceOnly)
{
    std::remove((data + "t/e.ppm").c_str());
    scene_assets_load_track();
    const double east[3] = {-1, 0, 0}, north[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    draw(east, up, false);
    expect_pixel(10, 118, kPlain, 2);
    draw(north, up, false);
    expect_pixel(10, 118, kNorth);
}

// A sun flare ahead: its one element, mirrored through the middle of the
// view, is added onto the sky where the sun's pixel shows sky, and left out
// where the billboard stands in front of the sun.
TEST_P(SceneContext, LensFlareShowsOnlyWhenItsPixelIsSky)
{
    const Rgb bright = {240, 240, 240};
    write_file(data + "t/bright.ppm", solid_ppm(bright));
    write_file(data + "t/flare.ppm", solid_ppm({100, 0, 0}));
    const std::string sky = "sky_n @t/bright.ppm\nsky_e @t/bright.ppm\nsky_s @t/bright.ppm\n"
                            "sky_w @t/bright.ppm\nsky_u @t/bright.ppm\nsky_env @t/bright.ppm\n"
                            "flare_element [ -1 0 ] [ 1 1 1 ] 0.05 @t/flare.ppm\n";
    struct Case {
        const char* source;
        int x, y;  // where the element lands
        Rgb expected;
    };
    const Case cases[] = {
        // The sun up and to the right: the element down and to the left.
        {"flare_vector [ 0.5 0.3 -1 ]", 32, 45, {255, 240, 240}},
        // Behind the billboard: nothing added to it.
        {"flare_vector [ 0 0.1 -1 ]", 64, 58, kBoard},
        // Behind the eye.
        {"flare_vector [ 0.5 0.3 1 ]", 32, 45, bright},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        write_file(data + "t/flare_lighting", sky + c.source + "\n");
        scene_assets_forget();
        lighting_reset();
        ASSERT_TRUE(read_lighting("@t/flare_lighting"));
        ASSERT_EQ(g_lighting.flare_count, 1);
        scene_assets_load_track();
        const double back[3] = {0, 0, 1}, up[3] = {0, 1, 0};
        draw(back, up, false);
        expect_pixel(c.x, c.y, c.expected);
    }

    // A white statue in front of the sun passes the colour test; the depth
    // read finds it near and hides the flare. (Billboards write no depth, so
    // only the colour test sees them.) OpenGL ES cannot read depth, so there
    // a bright pixel counts as sky.
    if (g_slgl.info.es)
        return;
    const Rgb white = {250, 250, 250};
    write_file(data + "t/white.ppm", solid_ppm(white));
    write_file(data + "t/white_statue", "[5 0 -10] 5 @t/box.rg @t/white.ppm null\n");
    write_file(data + "t/flare_lighting", sky + "flare_vector [ 0.5 0 -1 ]\n");
    scene_assets_forget();
    scenery_reset();
    lighting_reset();
    ASSERT_TRUE(read_lighting("@t/flare_lighting"));
    ASSERT_TRUE(read_statues("@t/white_statue", nullptr));
    scene_assets_load_track();
    const double back[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    draw(back, up, false);
    Rgb statue = pixel(96, 64);
    EXPECT_TRUE(statue.r > 223 && statue.g > 223 && statue.b > 223) << "the statue is lit bright: " << statue;
    expect_pixel(32, 64, bright);
    EXPECT_EQ(g_scene_stats.flares, 0);
    // Without the statue the same sun shows its flare there.
    scene_assets_forget();
    scenery_reset();
    scene_assets_load_track();
    draw(back, up, false);
    expect_pixel(32, 64, {255, 240, 240});
    EXPECT_EQ(g_scene_stats.flares, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SceneContext, ::testing::ValuesIn(kContextKinds),
                         [](const testing::TestParamInfo<ContextKind>& info) { return std::string(info.param.name); });

}  // namespace
