// Drawing riders: which parts each view draws, the plate colours read from a
// bike picture's info text, the plate painting, the names of the maps; and
// on a real GL context with the generated release, a rider drawn in each
// view without any simulated body moving.
#include "scene/rider_draw.h"

#include "../render/gl_test_context.h"
#include "render/font.h"
#include "render/gl_wrapper.h"
#include "render/model.h"
#include "render/model_draw.h"
#include "render/shaders.h"
#include "render/texture.h"
#include "sim/bike_table.h"
#include "sim/world.h"
#include "../sim/sim_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(rider_draw_parts, each_view_cuts_the_bike_only_while_riding)
{
    struct Case {
        RiderView view;
        bool crashed;
        bool swingarm, rear_wheel, fork_lower_env, front_wheel_env, body, first_person;
    };
    const Case cases[] = {
        {kRiderViewOutside, false, true, true, true, true, true, false},
        {kRiderViewOutside, true, true, true, true, true, true, false},
        {kRiderViewFirstHidden, false, false, false, false, false, false, false},
        {kRiderViewFirstHidden, true, true, true, true, true, false, false},
        {kRiderViewFirstBody, false, false, false, false, false, false, true},
        {kRiderViewFirstBody, true, true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        RiderDrawParts p = rider_draw_parts(c.view, c.crashed);
        SCOPED_TRACE(testing::Message() << "view " << c.view << " crashed " << c.crashed);
        EXPECT_EQ(p.swingarm, c.swingarm);
        EXPECT_EQ(p.rear_wheel, c.rear_wheel);
        EXPECT_EQ(p.fork_lower_reflections, c.fork_lower_env);
        EXPECT_EQ(p.front_wheel_reflections, c.front_wheel_env);
        EXPECT_EQ(p.rider_body, c.body);
        EXPECT_EQ(p.first_person_body, c.first_person);
    }
}

TEST(plate_colours, entries_of_the_info_text_or_white_and_black)
{
    struct Case {
        const char* info;
        uint8_t background[4];
        uint8_t foreground[4];
    };
    const Case cases[] = {
        {nullptr, {255, 255, 255, 255}, {0, 0, 0, 255}},
        {"[compress]", {255, 255, 255, 255}, {0, 0, 0, 255}},
        {"[numberbackground: 250 210 0] [numberforeground: 10 20 30]", {250, 210, 0, 255}, {10, 20, 30, 255}},
        {"x [numberforeground:1 2 3 128]\n", {255, 255, 255, 255}, {1, 2, 3, 128}},
        // Out of range is held to a byte; too few numbers keep the default.
        {"[numberbackground: 300 -5 7] [numberforeground: 9 9]", {255, 0, 7, 255}, {0, 0, 0, 255}},
        {"[numberbackground: red]", {255, 255, 255, 255}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info ? c.info : "(null)");
        PlateColours p = plate_colours(c.info);
        EXPECT_EQ(0, memcmp(p.background, c.background, 4));
        EXPECT_EQ(0, memcmp(p.foreground, c.foreground, 4));
    }
}

TEST(bike_map_name, the_extension_gives_way_to_the_suffix)
{
    char out[64];
    ASSERT_TRUE(bike_map_name("@cr125.png", "_norm", out, sizeof out));
    EXPECT_STREQ(out, "@cr125_norm.png");
    ASSERT_TRUE(bike_map_name("@skins.v2/red", "_spec", out, sizeof out));
    EXPECT_STREQ(out, "@skins.v2/red_spec.png");
    EXPECT_FALSE(bike_map_name("@a-rather-long-picture-name.png", "_norm", out, 16));
}

// A digit font of ten 4 x 6 cells whose glyphs fill the cell with opaque
// white. Row 0 marks the separator columns and column 0 the separator rows,
// so each has the separator colour only where a line crosses it.
std::vector<uint8_t> block_font(int* width, int* height)
{
    *width = 1 + 10 * 5;
    *height = 8;
    std::vector<uint8_t> rgba(size_t(*width) * size_t(*height) * 4, 255);
    for (int y = 0; y < *height; y++) {
        for (int x = 0; x < *width; x++) {
            bool separator = x == 0 ? (y == 0 || y == 7) : (x % 5 == 0 || y == 7);
            uint8_t* p = &rgba[(size_t(y) * size_t(*width) + size_t(x)) * 4];
            if (separator) {
                p[0] = 255;
                p[1] = 0;
                p[2] = 255;
            }
        }
    }
    return rgba;
}

TEST(plate_paint, digits_in_the_foreground_on_the_background)
{
    int w = 0, h = 0;
    std::vector<uint8_t> font = block_font(&w, &h);
    digit_font_set(kDigitFontNormal, font.data(), w, h);
    std::vector<uint8_t> plate(size_t(kPlateSize) * kPlateSize * 4);
    PlateColours colours{{250, 210, 0, 255}, {20, 30, 40, 255}};
    plate_paint(plate.data(), colours, "12");
    auto at = [&](int x, int y) { return &plate[(size_t(y) * kPlateSize + size_t(x)) * 4]; };
    // Two 4 x 6 glyphs centred: x 60..67, y 61..66.
    const uint8_t* middle = at(kPlateSize / 2, kPlateSize / 2);
    EXPECT_EQ(middle[0], 20);
    EXPECT_EQ(middle[1], 30);
    EXPECT_EQ(middle[2], 40);
    const uint8_t* corner = at(3, 3);
    EXPECT_EQ(corner[0], 250);
    EXPECT_EQ(corner[1], 210);
    EXPECT_EQ(corner[2], 0);
    EXPECT_EQ(corner[3], 255);
    digit_fonts_free();
}

// --- On a real GL context, with the generated release ------------------------

int32_t load_model_handle(const char* name)
{
    return model_handle(load_model(name));
}

// A hash of every body's place and turn, to see that drawing moves nothing.
uint64_t bodies_hash(const RiderSlot& r)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const dReal* v, int n) {
        for (int i = 0; i < n; i++) {
            uint64_t bits;
            memcpy(&bits, &v[i], sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
    };
    for (dBodyID b : r.parts.body) {
        mix(dBodyGetPosition(b), 3);
        mix(dBodyGetRotation(b), 12);
        mix(dBodyGetLinearVel(b), 3);
    }
    return h;
}

class RiderDrawGl : public ::testing::Test {
protected:
    static constexpr int kSize = 64;
    void SetUp() override
    {
        ASSERT_TRUE(start_test_video()) << SDL_GetError();
        ASSERT_TRUE(open_test_context(kContextKinds[0], "rider draw test", kSize, &window_, &context_))
            << SDL_GetError();
        ASSERT_TRUE(slgl_init(SDL_GL_GetProcAddress));
        ASSERT_TRUE(slgl_create_programs());
        ASSERT_TRUE(slgl_create_default_textures());
        data_ = std::make_unique<TestDataFolder>(SL_BUILD_DIR);
        ASSERT_TRUE(digit_fonts_load());
        bike_set_asset_loaders(
            BikeAssetLoaders{load_model_handle, load_texture, plate_texture_make, plate_texture_free});
        ASSERT_TRUE(sim_world_create());
        ground_plane(ground_, 6, 2.0f, 0.0f, 0, 0);
        ready_ = true;
    }
    void TearDown() override
    {
        if (ready_) {
            rider_free_all();
            sim_world_destroy();
            bike_set_asset_loaders(BikeAssetLoaders{});
            delete_models(true);
            delete_textures(true);
            digit_fonts_free();
            slgl_delete_programs();
        }
        data_.reset();
        close_test_context(&window_, &context_);
    }
    int64_t polygons_drawn(int32_t slot, RiderView view)
    {
        model_counters_reset();
        rider_draw(slot, view);
        slgl_flush_queue();
        return g_model_counters.polygons;
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<TestDataFolder> data_;
    TestGround ground_;
    bool ready_ = false;
};

TEST_F(RiderDrawGl, every_view_draws_and_moves_nothing)
{
    RiderIdentity who{"Tester", "42", {}, nullptr};
    RiderSlot* r = rider_create(3, kRiderRobot, bike_lookup("yz250f(2017)"), who);
    ASSERT_NE(r, nullptr);
    for (int32_t m = 0; m < kBikeModelCount; m++)
        EXPECT_NE(r->parts.model[m], 0) << "model " << m;
    for (int32_t t = 0; t < kBikeTextureCount; t++) {
        EXPECT_NE(r->parts.texture[t], 0u) << "texture " << t;
        EXPECT_NE(r->parts.normal_map[t], 0u) << "normal map " << t;
        EXPECT_NE(r->parts.specular_map[t], 0u) << "specular map " << t;
    }
    EXPECT_NE(r->parts.plate, 0u);
    rider_place(*r, ground_.terrain, 32.0, 32.0, 0.0);
    for (int32_t tic = 0; tic < 32; tic++)
        sim_tic(ground_.terrain, tic);

    g_model_scene = ModelScene{{32, 8, 50}, 1, 0, true, {0.6f, 0.6f, 0.6f, 1}, {1, 1, 1}};
    g_rider_draw.environment = g_slgl.white_texture;
    uint64_t before = bodies_hash(*r);
    int64_t outside = polygons_drawn(3, kRiderViewOutside);
    int64_t hidden = polygons_drawn(3, kRiderViewFirstHidden);
    int64_t first_person = polygons_drawn(3, kRiderViewFirstBody);
    EXPECT_EQ(bodies_hash(*r), before);
    EXPECT_EQ(slglGetError(), GLenum(GL_NO_ERROR));
    // From outside everything; from the eye no swingarm, rear wheel or
    // rider, with the first-person body added back in view 2.
    EXPECT_GT(outside, first_person);
    EXPECT_GT(first_person, hidden);
    EXPECT_GT(hidden, 0);
    EXPECT_EQ(polygons_drawn(4, kRiderViewOutside), 0) << "an empty slot draws nothing";

    // A crashed rider's bike is drawn whole from his eyes too.
    r->state.crash_counter = 600;
    int64_t hidden_crashed = polygons_drawn(3, kRiderViewFirstHidden);
    EXPECT_GT(hidden_crashed, hidden);
}

// A rider's graphics choices replace the bike's own pictures; a chosen
// picture that cannot be loaded leaves that part in the bike's own picture
// (with its maps), never without one. The ids checked are the ones the
// drawing binds.
TEST_F(RiderDrawGl, a_chosen_picture_that_cannot_load_falls_back_to_the_bikes_own)
{
    int32_t bike = bike_lookup("yz250f(2017)");
    RiderSlot* plain = rider_create(3, kRiderRobot, bike, RiderIdentity{"Own", "1", {}, nullptr});
    ASSERT_NE(plain, nullptr);
    const BikeSpec& spec = bike_record(bike);
    for (int32_t t = 0; t < kBikeTextureCount; t++) {
        ASSERT_NE(plain->parts.texture[t], 0u) << t;
        // The same id again: the loader's cache, through any link.
        EXPECT_EQ(plain->parts.texture[t], load_texture(spec.file[kBikeTextureFiles[t]])) << t;
    }

    // Every part chosen, every choice gone.
    BikeTextureNames gone{"@yz250fv2014-gone.png", "@wheels-gone.png", "@rider_body-gone.png",
                          "@rider_head-gone.png"};
    RiderSlot* r = rider_create(4, kRiderRobot, bike, RiderIdentity{"Gone", "2", gone, nullptr});
    ASSERT_NE(r, nullptr);
    for (int32_t t = 0; t < kBikeTextureCount; t++) {
        EXPECT_EQ(r->parts.texture[t], plain->parts.texture[t]) << t;
        EXPECT_EQ(r->parts.normal_map[t], plain->parts.normal_map[t]) << t;
        EXPECT_EQ(r->parts.specular_map[t], plain->parts.specular_map[t]) << t;
    }
    EXPECT_NE(r->parts.plate, 0u) << "painted in the own picture's plate colours";

    // A choice that loads is used, with its own maps where it has them.
    // A picture in the home folder (any kind the loader knows may carry the
    // name: this one is a plain PPM).
    std::string home = std::string(getenv("XDG_DATA_HOME")) + "/Scrubline/";
    std::filesystem::create_directories(home);
    std::ofstream(home + "rider_body-plaid.png") << "P3\n2 2\n255\n200 0 0 0 200 0 0 0 200 9 9 9\n";
    BikeTextureNames plaid{nullptr, "", "@rider_body-plaid.png", nullptr};
    RiderSlot* p = rider_create(5, kRiderRobot, bike, RiderIdentity{"Plaid", "3", plaid, nullptr});
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(texture_name(p->parts.texture[kTextureRider]), "@rider_body-plaid.png");
    EXPECT_EQ(p->parts.normal_map[kTextureRider], 0u);
    EXPECT_EQ(p->parts.texture[kTextureBike], plain->parts.texture[kTextureBike]);
    EXPECT_EQ(p->parts.texture[kTextureWheel], plain->parts.texture[kTextureWheel]);
}

// Robot path markers seen from straight above: a black square at each point
// with the colour of its kind on top: the target yellow, airborne points
// blue, the rest green.
TEST_F(RiderDrawGl, path_markers_tell_the_target_and_the_airborne_points_apart)
{
    slglViewport(0, 0, kSize, kSize);
    slglMatrixMode(GL_PROJECTION);
    slglLoadIdentity();
    slglOrtho(-8, 8, -8, 8, -100, 100);
    slglMatrixMode(GL_MODELVIEW);
    slglLoadIdentity();
    slglRotate(90, 1, 0, 0);  // looking down: world x to the right, -z up the screen
    slglClearColor(1, 1, 1, 1);
    slglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const PathMarker points[3] = {{{-4, 0, 0}, 30}, {{0, 0, 0}, -1}, {{4, 0, 0}, 20}};
    rider_draw_path_markers(points, 3, 0);
    slgl_flush_queue();
    uint8_t rgba[kSize * kSize * 4];
    slglPixelStorei(GL_PACK_ALIGNMENT, 1);
    slglReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // 4 pixels a foot: markers at x = 16, 32, 48; the coloured squares reach
    // 4 pixels out, the black ones 6.
    auto at = [&](int x, int y) { return &rgba[(size_t(y) * kSize + size_t(x)) * 4]; };
    auto is = [&](int x, int y, int r, int g, int b) {
        const uint8_t* p = at(x, y);
        return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
    };
    EXPECT_TRUE(is(16, 32, 255, 230, 25)) << "target";
    EXPECT_TRUE(is(32, 32, 51, 153, 255)) << "airborne";
    EXPECT_TRUE(is(48, 32, 51, 230, 76)) << "plain";
    for (int x : {16, 32, 48}) {
        EXPECT_TRUE(is(x + 5, 32, 0, 0, 0)) << "black rim at " << x;
        EXPECT_TRUE(is(x, 32 + 5, 0, 0, 0)) << "black rim at " << x;
    }
    EXPECT_TRUE(is(8, 8, 255, 255, 255)) << "background";
}

}  // namespace
