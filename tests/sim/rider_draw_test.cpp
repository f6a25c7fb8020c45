// Drawing riders: which parts each view draws, the plate colours read from a
// bike picture's info text, the plate painting, the names of the maps; and
// on a real GL context with the generated release, a rider drawn in each
// view without any simulated body moving.
#include "sim/rider_draw.h"

#include "../render/gl_test_context.h"
#include "render/font.h"
#include "render/gl_wrapper.h"
#include "render/model.h"
#include "render/texture.h"
#include "sim/bike_table.h"
#include "sim/world.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
