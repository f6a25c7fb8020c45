// Sun shadows marched over the heightfield.
#include "datagen/heightfield.h"
#include "datagen/shadows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flat ground with a ridge 10 ft high and 4 ft wide running along z at x = 32.
Heightfield ridge()
{
    Heightfield field = heightfield_make(5, 1.0);
    for (int r = 0; r < field.size; r++)
        for (int c = 0; c < field.size; c++)
            heightfield_at(field, c, r) = c >= 30 && c <= 34 ? 10.0 : 0.0;
    return field;
}

unsigned char seen(const std::vector<unsigned char>& map, const Heightfield& field, int c, int r)
{
    return map[size_t(r) * size_t(field.size) + size_t(c)];
}

}  // namespace

TEST(tools_shadows, GroundBehindAHillIsShadowedAndOpenGroundLit)
{
    Heightfield field = ridge();
    const double sun[3] = {-0.7071067811865476, 0.7071067811865476, 0.0};  // low in the -x sky, 45 degrees up
    std::vector<unsigned char> map = shadows_compute(field, sun);
    ASSERT_EQ(map.size(), size_t(field.size) * size_t(field.size));
    // Behind the ridge, within its shadow's reach of 10 ft: dark.
    for (int c = 35; c <= 42; c++)
        EXPECT_LT(seen(map, field, c, 32), 30) << "column " << c;
    // Past the shadow, in front of the ridge and on top of it: lit.
    EXPECT_EQ(seen(map, field, 50, 32), 255);
    EXPECT_EQ(seen(map, field, 20, 32), 255);
    EXPECT_EQ(seen(map, field, 32, 32), 255);
}

TEST(tools_shadows, ShadowsFallAwayFromTheSun)
{
    Heightfield field = ridge();
    const double sun[3] = {0.7071067811865476, 0.7071067811865476, 0.0};  // now in the +x sky
    std::vector<unsigned char> map = shadows_compute(field, sun);
    EXPECT_LT(seen(map, field, 25, 32), 30);
    EXPECT_EQ(seen(map, field, 38, 32), 255);
}

TEST(tools_shadows, AHigherSunCastsAShorterShadowWithASoftEnd)
{
    Heightfield field = ridge();
    // The sun 59 degrees up, as steep as the line from 6 ft behind the
    // ridge to its top edge: 10 ft of ridge casts 6 ft of shadow.
    const double sun[3] = {-0.5144957554275265, 0.8574929257125441, 0.0};
    std::vector<unsigned char> map = shadows_compute(field, sun);
    EXPECT_LT(seen(map, field, 39, 32), 30);
    EXPECT_EQ(seen(map, field, 41, 32), 255);
    EXPECT_EQ(seen(map, field, 44, 32), 255);  // was dark with the sun at 45 degrees
    // Right at the end of the shadow the sun's disc is partly hidden.
    EXPECT_GT(seen(map, field, 40, 32), 30);
    EXPECT_LT(seen(map, field, 40, 32), 225);
}

TEST(tools_shadows, PgmHasTheSizeInItsHeader)
{
    std::vector<unsigned char> map(9, 200);
    Bytes pgm = shadows_pgm(map, 3);
    std::string text(pgm.begin(), pgm.end());
    EXPECT_EQ(text.substr(0, 11), "P5\n3 3\n255\n");
    EXPECT_EQ(pgm.size(), 11u + 9u);
}
