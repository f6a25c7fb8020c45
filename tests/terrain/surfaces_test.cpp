// "tileinfo", "texturelist" and "tilemap": every keyword, its warnings and
// limits, and the defaults of what a file leaves out.
#include "terrain_test_support.h"

#include "files/stream.h"
#include "terrain/deform.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Fixture holding one SurfaceList that each read helper refills from a file written under the
// test's root. Warnings land in the inherited `messages`, and TearDown frees the list whether or
// not a test read anything.
class Surfaces : public TerrainFileTest {
protected:
    void TearDown() override
    {
        // Freed before the base TearDown, whose allocation check at the end would otherwise find
        // the list's memory still held.
        surface_list_free(list);
        TerrainFileTest::TearDown();
    }

    // Reads `text` as a "tileinfo" file into `list`.
    void read_tileinfo(const std::string& text)
    {
        // Freeing first lets loops call this helper many times without the previous file's types
        // staying in the list or leaking. Clearing the messages makes each call's warnings compare
        // on their own.
        surface_list_free(list);
        messages.clear();
        std::string path = root + "tileinfo";
        write_file(path, text);
        DataStream* stream = stream_open(path.c_str(), "rb");
        // On a failed open, ASSERT_NE returns from this helper only, so the calling test goes on
        // with an empty list and fails on its own checks.
        ASSERT_NE(stream, nullptr);
        tileinfo_read(stream, list);
        stream_close(stream);
    }

    void read_texturelist(const std::string& text)
    {
        // Same freeing step as read_tileinfo, but earlier messages are kept.
        surface_list_free(list);
        std::string path = root + "texturelist";
        write_file(path, text);
        DataStream* stream = stream_open(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        texturelist_read(stream, list);
        stream_close(stream);
    }

    // Zero-initialised so TearDown has a defined list to free even in a test that never reads a
    // file.
    SurfaceList list{};
};

// Concatenates `times` copies of `line`; a count of zero or less gives an empty string.
std::string repeat(const std::string& line, int times)
{
    std::string out;
    for (int i = 0; i < times; i++)
        out += line;
    return out;
}

// Files whose only effect to check is the warnings they give (and the
// number of types they define).
struct WarningCase {
    // Whole file text; the last case ends without a newline.
    const char* text;
    // Expected list.count after reading, that is, how many addtile lines took effect.
    int types;
    // Expected warning lines in the order given, each with its trailing newline.
    std::vector<std::string> warnings;
};

// Each case is read into a fresh list. A bad value still lets the following addtile add a type,
// and each bad line warns even when it repeats. Keywords match case-sensitively, so 'AddTile'
// defines nothing. Unknown key=value tokens are quoted whole, and blank lines, tabs and CRs are
// skipped. Non-increasing erode_limit depths warn, whether the depth drops (0.3 then 0.2) or
// repeats (0.1 twice).
const WarningCase kWarningCases[] = {
    {"texture dirt.png\nfriction 0.5 2\n", 0, {}},  // no closing addtile: no type
    {"friction 0.5\naddtile\n", 1, {"tileinfo warning: bad friction parameters\n"}},
    {"friction 1 x\naddtile\n", 1, {"tileinfo warning: bad friction parameters\n"}},
    {"slip_function 3\naddtile\n", 1, {"tileinfo warning: bad slip_function\n"}},
    {"slip_function -1\nslip_function two\naddtile\n", 1,
     {"tileinfo warning: bad slip_function\n", "tileinfo warning: bad slip_function\n"}},
    {"roll_resist 1 2\naddtile\n", 1, {"tileinfo warning: bad roll_resist parameters\n"}},
    {"erode_radius wide\naddtile\n", 1, {"tileinfo warning: bad erode_radius\n"}},
    {"erode_front_scale\naddtile\n", 1, {"tileinfo warning: bad erode_front_scale\n"}},
    {"erode_limit 1 2\naddtile\n", 1, {"tileinfo warning: bad erode_limit\n"}},
    {"erode_limit 0.1 1 1\nerode_limit 0.3 1 1\nerode_limit 0.2 1 1\naddtile\n", 1,
     {"tileinfo warning: erode_limit depth <= prev depth\n"}},
    {"erode_limit 0.1 1 1\nerode_limit 0.1 1 1\naddtile\n", 1,
     {"tileinfo warning: erode_limit depth <= prev depth\n"}},
    {"bogus 1\naddtile\n", 1, {"tileinfo warning: Unknown identifier 'bogus'\n"}},
    {"AddTile\n", 0, {"tileinfo warning: Unknown identifier 'AddTile'\n"}},
    {"roost count=x dig=2 wobble=3\naddtile\n", 1,
     {"tileinfo warning: bad count\n", "tileinfo warning: unknown roost parameter 'wobble=3'\n"}},
    {"roost fade_a=\naddtile\n", 1, {"tileinfo warning: bad fade_a\n"}},
    {"treadmark size=big front=rear wobble=1\naddtile\n", 1,
     {"tileinfo warning: bad tread size\n", "tileinfo warning: bad tread front\n",
      "tileinfo warning: unknown tread parameter 'wobble=1'\n"}},
    {"treadmark spacing=? speed_threshold=?\naddtile\n", 1,
     {"tileinfo warning: bad tread spacing\n", "tileinfo warning: bad tread speed_threshold\n"}},
    {"\n   \t\r\n  addtile  \r\n\naddtile", 2, {}},
};

TEST_F(Surfaces, WarningsAndTypeCounts)
{
    for (const WarningCase& c : kWarningCases) {
        // The file text labels any failure, since all cases share one test.
        SCOPED_TRACE(c.text);
        read_tileinfo(c.text);
        EXPECT_EQ(list.count, c.types);
        EXPECT_EQ(messages.lines(), c.warnings);
    }
}

TEST_F(Surfaces, TooManyOfEachKind)
{
    struct {
        std::string line;
        int allowed;
        const char* warning;
    } cases[] = {
        {"friction 1 1\n", kFrictionPoints, "tileinfo warning: too many friction points\n"},
        {"roll_resist 1 1 1\n", kRollResistPoints, "tileinfo warning: too many roll_resist points\n"},
        {"roost\n", kMaxRoostKinds, "tileinfo warning: too many roost types\n"},
        {"treadmark\n", kMaxTreadmarkKinds, "tileinfo warning: too many treadmark types\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Writes one line more than allowed, e.g. kFrictionPoints + 1 friction lines. A single
        // warning in all shows that the extra line is refused once and that the type is still
        // added.
        read_tileinfo(repeat(c.line, c.allowed + 1) + "addtile\n");
        ASSERT_EQ(list.count, 1);
        EXPECT_EQ(messages.lines(), std::vector<std::string>{c.warning});
    }
    std::string limits;
    // Depths 0, 1, 2, ... keep rising, so only the count overflows: kMaxErodeLimits + 1 lines
    // yield just the too-many warning.
    for (int i = 0; i <= kMaxErodeLimits; i++)
        limits += "erode_limit " + std::to_string(i) + " 1 1\n";
    read_tileinfo(limits + "addtile\n");
    EXPECT_EQ(messages.lines(), std::vector<std::string>{"tileinfo warning: too many erode limits\n"});
    // Limits past the cap are dropped, and those before it stay.
    EXPECT_EQ(list.types[0].erode_limit_count, kMaxErodeLimits);
}

TEST_F(Surfaces, DefaultsOfATypeThatSetsNothing)
{
    // No name line, so the name is taken from the texture.
    read_tileinfo("texture dirt.png\naddtile\n");
    ASSERT_EQ(list.count, 1);
    const SurfaceType& s = list.types[0];
    EXPECT_STREQ(s.name, "dirt.png");
    EXPECT_STREQ(s.texture_name, "dirt.png");
    // Reading alone sets no texture; the field stays 0.
    EXPECT_EQ(s.texture, 0u);
    EXPECT_EQ(s.slip_function, 0);
    for (int i = 0; i < kFrictionPoints; i++) {
        EXPECT_EQ(s.friction_mu[i], 1.0f);
        // Default friction layout: point 0 at speed 1 and the others parked at speed 1048576
        // (2^20), all with mu 1.
        EXPECT_EQ(s.friction_speed[i], i == 0 ? 1.0f : 1048576.0f);
    }
    // Sorted: the seven unused points at speed 0 come first.
    for (int i = 0; i < kRollResistPoints; i++) {
        EXPECT_EQ(s.roll_g[i], 5.0f);
        EXPECT_EQ(s.roll_f[i], 15.0f);
        // Every point keeps g 5 and f 15, so the layout shows only in the speeds.
        EXPECT_EQ(s.roll_speed[i], i == kRollResistPoints - 1 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(s.roost_count, 0);
    EXPECT_EQ(s.treadmark_count, 0);
    // Values in kErodeKeywords order; any mismatch is printed with its keyword.
    const float erode[kErodeKeyCount] = {1, 4, 0.125f, 2, 2, -0.5f, 0.5f, 0, 50, 150, 10, 15, 0, 5, 1, 1.5f, 1, 1, 1};
    for (int k = 0; k < kErodeKeyCount; k++)
        EXPECT_EQ(s.erode[k], erode[k]) << kErodeKeywords[k];
    // One default limit: depth 0 with both scales 1.
    ASSERT_EQ(s.erode_limit_count, 1);
    EXPECT_EQ(s.erode_limit[0].depth, 0.0f);
    EXPECT_EQ(s.erode_limit[0].scale1, 1.0f);
    EXPECT_EQ(s.erode_limit[0].scale2, 1.0f);
}

TEST_F(Surfaces, NamesAreCutTo47Characters)
{
    std::string long_name(60, 'n');
    std::string long_texture(60, 't');
    read_tileinfo("name " + long_name + "\ntexture x.png\naddtile\ntexture " + long_texture + "\naddtile\n"
                  "name\ntexture y.png\naddtile\n");
    ASSERT_EQ(list.count, 3);
    // A 60-character name keeps its first 47 characters.
    EXPECT_EQ(std::string(list.types[0].name), long_name.substr(0, 47));
    // With no name line, the name comes from the texture and is cut the same way, while
    // texture_name keeps all 60 characters.
    EXPECT_EQ(std::string(list.types[1].name), long_texture.substr(0, 47));
    EXPECT_EQ(std::string(list.types[1].texture_name), long_texture);
    EXPECT_STREQ(list.types[2].name, "") << "a name line, even an empty one, is the name";
}

TEST_F(Surfaces, NineFrictionPointsKeepTheFirstEightSortedBySpeed)
{
    std::string text;
    // Nine points with mu 0.1 to 0.9. The ninth (speed 3) is over the limit and is dropped before
    // sorting.
    const float speeds[9] = {30, 5, 20, 1, 40, 10, 2, 50, 3};
    for (int i = 0; i < 9; i++)
        text += "friction " + std::to_string(0.1 * (i + 1)) + " " + std::to_string(speeds[i]) + "\n";
    read_tileinfo(text + "addtile\n");
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(messages.lines(), std::vector<std::string>{"tileinfo warning: too many friction points\n"});
    const SurfaceType& s = list.types[0];
    const float sorted_speeds[8] = {1, 2, 5, 10, 20, 30, 40, 50};
    // Each mu moves with its speed: speed 1 was the 4th line (0.4), speed 2 the 7th (0.7), speed 5
    // the 2nd (0.2), and so on; 0.9 does not appear.
    const float moved_mu[8] = {0.4f, 0.7f, 0.2f, 0.6f, 0.3f, 0.1f, 0.5f, 0.8f};
    for (int i = 0; i < 8; i++) {
        EXPECT_FLOAT_EQ(s.friction_speed[i], sorted_speeds[i]);
        EXPECT_FLOAT_EQ(s.friction_mu[i], moved_mu[i]);
    }
}

TEST_F(Surfaces, LimitsOfFrictionAndRollingResistance)
{
    // "friction -1 2000000" becomes mu 0 at speed 1048575, and "friction 0.5 -3" stays as written,
    // so sorting puts -3 first. "slip_function 2" is accepted, where 3 and -1 warn.
    read_tileinfo("friction -1 2000000\nfriction 0.5 -3\nslip_function 2\n"
                  "roll_resist -1 -2 0\nroll_resist 3 4 10\naddtile\n");
    ASSERT_EQ(list.count, 1);
    const SurfaceType& s = list.types[0];
    EXPECT_EQ(s.slip_function, 2);
    // mu at least 0, speed at most 1048575; sorted with the unused points last.
    EXPECT_EQ(s.friction_speed[0], -3.0f);
    EXPECT_EQ(s.friction_mu[0], 0.5f);
    EXPECT_EQ(s.friction_speed[1], 1048575.0f);
    EXPECT_EQ(s.friction_mu[1], 0.0f);
    EXPECT_EQ(s.friction_speed[2], 1048576.0f);
    // g and f at least 0, speed at least 2^-20; six unused points at 0 first.
    EXPECT_EQ(s.roll_speed[5], 0.0f);
    // "roll_resist -1 -2 0" becomes g 0 and f 0 at speed 2^-20. That sorts after the six unused
    // points at 0 and before the point at speed 10.
    EXPECT_EQ(s.roll_speed[6], 9.5367431640625e-7f);
    EXPECT_EQ(s.roll_g[6], 0.0f);
    EXPECT_EQ(s.roll_f[6], 0.0f);
    EXPECT_EQ(s.roll_speed[7], 10.0f);
    EXPECT_EQ(s.roll_g[7], 3.0f);
    EXPECT_EQ(s.roll_f[7], 4.0f);
}

TEST_F(Surfaces, ErodeKeywordsAndLimits)
{
    std::string text;
    for (int k = 0; k < kErodeKeyCount; k++)
        text += std::string(kErodeKeywords[k]) + " " + std::to_string(k + 0.5) + "\n";
    read_tileinfo(text + "erode_limit 0.1 2 3\nerode_limit 0.3 4 5\nerode_limit 0.2 6 7\naddtile\n");
    ASSERT_EQ(list.count, 1);
    const SurfaceType& s = list.types[0];
    for (int k = 0; k < kErodeKeyCount; k++)
        EXPECT_FLOAT_EQ(s.erode[k], float(k) + 0.5f) << kErodeKeywords[k];
    ASSERT_EQ(s.erode_limit_count, 2) << "0.2 after 0.3 is refused";
    // The kept limits are the first two lines, in file order.
    EXPECT_FLOAT_EQ(s.erode_limit[0].depth, 0.1f);
    EXPECT_FLOAT_EQ(s.erode_limit[0].scale1, 2.0f);
    EXPECT_FLOAT_EQ(s.erode_limit[1].depth, 0.3f);
    EXPECT_FLOAT_EQ(s.erode_limit[1].scale2, 5.0f);
}

// Size values past their limits, as a track from a server might carry,
// are lowered to the limit with a warning; values up to the limit, and the
// stock surfaces' values, are kept as written.
TEST_F(Surfaces, SizeValuesAreHeldToTheirLimits)
{
    // One size line, a reader for the field it sets, and the value expected there.
    struct Case {
        const char* line;
        float (*value)(const SurfaceType&);
        float expected;
        const char* warning;  // null when none is due
    };
    // 1e9 and inf are both lowered to 16, and the warning echoes the written value. Exactly 16 is
    // kept without a warning, so each limit is inclusive. Roost size stops at 4, and roost grow
    // and tread size stop at 32.
    const Case cases[] = {
        {"erode_radius 1e9\n", [](const SurfaceType& s) { return s.erode[kErodeRadius]; }, kMaxErodeRadius,
         "tileinfo warning: erode_radius 1e+09 is too large, using 16\n"},
        {"erode_radius inf\n", [](const SurfaceType& s) { return s.erode[kErodeRadius]; }, kMaxErodeRadius,
         "tileinfo warning: erode_radius inf is too large, using 16\n"},
        {"erode_radius 16\n", [](const SurfaceType& s) { return s.erode[kErodeRadius]; }, 16.0f, nullptr},
        {"erode_radius 2.2\n", [](const SurfaceType& s) { return s.erode[kErodeRadius]; }, 2.2f, nullptr},
        {"erode_inner_radius 40\n", [](const SurfaceType& s) { return s.erode[kErodeInnerRadius]; },
         kMaxErodeRadius, "tileinfo warning: erode_inner_radius 40 is too large, using 16\n"},
        {"erode_displacement 16.5\n", [](const SurfaceType& s) { return s.erode[kErodeDisplacement]; },
         kMaxErodeDisplacement, "tileinfo warning: erode_displacement 16.5 is too large, using 16\n"},
        {"roost size=1e6\n", [](const SurfaceType& s) { return s.roost[0].values[kRoostSize]; },
         kMaxRoostSize, "tileinfo warning: size 1e+06 is too large, using 4\n"},
        {"roost size=0.5 grow=1e30\n", [](const SurfaceType& s) { return s.roost[0].values[kRoostGrow]; },
         kMaxRoostGrow, "tileinfo warning: grow 1e+30 is too large, using 32\n"},
        {"roost size=0.5\n", [](const SurfaceType& s) { return s.roost[0].values[kRoostSize]; }, 0.5f, nullptr},
        {"treadmark size=1e12\n", [](const SurfaceType& s) { return s.treadmark[0].values[kTreadSize]; },
         kMaxTreadSize, "tileinfo warning: tread size 1e+12 is too large, using 32\n"},
        {"treadmark size=0.8 spacing=2.4\n", [](const SurfaceType& s) { return s.treadmark[0].values[kTreadSize]; },
         0.8f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        read_tileinfo(std::string(c.line) + "addtile\n");
        ASSERT_EQ(list.count, 1);
        EXPECT_FLOAT_EQ(c.value(list.types[0]), c.expected);
        // A null warning means no message at all.
        EXPECT_EQ(messages.lines(), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
}

// From the file to the dig: a "tileinfo" asking for a radius the size of
// the track digs no wider than the limit allows.
TEST_F(Surfaces, AHugeRadiusInTheFileDigsOnlyWithinTheLimit)
{
    // All three size keys are lowered to their limits before any dig.
    read_tileinfo("erode_radius 1e9\nerode_inner_radius 1e9\nerode_displacement 1e9\naddtile\n");
    ASSERT_EQ(list.count, 1);
    const float spacing = 0.5f;
    TerrainStore ground;
    // Exponent 7 gives a 257 x 257 grid (2^8 + 1) at height 10, with the read type as its only
    // surface type.
    terrain_store_build(ground, 7, spacing, std::vector<float>(257 * 257, 10.0f),
                        std::vector<SurfaceType>(list.types, list.types + list.count));
    const float mid = ground.terrain.extent / 2;
    // A 16-sample request at the centre, pushing along +x, so the changed area stays far from the
    // edges.
    ASSERT_TRUE(deform_apply(ground.terrain, DeformRequest{mid, mid, 1.0f, 0.0f, 16}, 64.0f));
    size_t changed = 0;
    for (float h : ground.heights)
        changed += h != 10.0f;
    // The dig and the pile: two discs of the limit's radius, the pile's
    // centre at most the limit away.
    const double reach = double(kMaxErodeRadius / spacing) + 1.0;
    EXPECT_GT(changed, 0u);
    EXPECT_LE(double(changed), 2.0 * std::numbers::pi * reach * reach);
    EXPECT_LT(changed, ground.heights.size() / 4);
}

TEST_F(Surfaces, RoostKeysAndTheirDefaults)
{
    // Keys are key=value tokens separated by spaces or tabs; the quoted texture keeps its blank.
    read_tileinfo("roost texture=\"@my roost.png\" count=3 splash=1 dig=2 slip_threshold=5 slow_angle=1 "
                  "fast_angle=0.5 slow_speed=2 fast_speed=30 size=0.5 grow=2 drag=0.25 vscale=3 randomize=7 "
                  "r=10 g=20 b=30 a=40 fade_r=128 fade_g=-64 fade_b=256 fade_a=-128\n"
                  "roost\t\tcount=4\naddtile\n");
    ASSERT_EQ(list.count, 1);
    ASSERT_EQ(list.types[0].roost_count, 2);
    const RoostKind& set = list.types[0].roost[0];
    EXPECT_STREQ(set.texture, "@my roost.png") << "the quoted blank stays in the name";
    // The fade_ keys are stored divided by 128: 128→1, -64→-0.5, 256→2, -128→-1; r, g, b and a are
    // stored as written.
    const float expected[kRoostKeyCount] = {1, 3, 2, 5, 1, 0.5f, 2, 30, 0.5f, 2, 0.25f, 3, 7,
                                            10, 20, 30, 40, 1, -0.5f, 2, -1};
    for (int k = 0; k < kRoostKeyCount; k++)
        EXPECT_FLOAT_EQ(set.values[k], expected[k]) << k;

    // A bare roost line with only count=4, which equals the default, gives the all-default kind
    // with texture "@roost.png".
    const RoostKind& plain = list.types[0].roost[1];
    EXPECT_STREQ(plain.texture, "@roost.png");
    // Defaults include the angles π/2 and π/16 and 255 in each colour channel.
    const float defaults[kRoostKeyCount] = {0, 4, 1, 4, float(std::numbers::pi / 2), float(std::numbers::pi / 16),
                                            0, 64, 0.25f, 4, 0.5f, 1, 15, 255, 255, 255, 255, 0, 0, 0, -2};
    for (int k = 0; k < kRoostKeyCount; k++)
        EXPECT_FLOAT_EQ(plain.values[k], defaults[k]) << k;
    // value_count is the full key count even when only defaults are set.
    EXPECT_EQ(plain.value_count, kRoostKeyCount);
}

TEST_F(Surfaces, TreadmarkKeysAndTheirDefaults)
{
    read_tileinfo("treadmark texture=tread.png size=4 aspect=2 spacing=3 offset=1 slip_threshold=-2 "
                  "speed_threshold=5 front=1\ntreadmark\naddtile\n");
    ASSERT_EQ(list.count, 1);
    ASSERT_EQ(list.types[0].treadmark_count, 2);
    const TreadmarkKind& set = list.types[0].treadmark[0];
    EXPECT_STREQ(set.texture, "tread.png");
    // Values in written order: size, aspect, spacing, offset, slip_threshold, speed_threshold;
    // front is checked apart.
    const float expected[kTreadKeyCount] = {4, 2, 3, 1, -2, 5};
    for (int k = 0; k < kTreadKeyCount; k++)
        EXPECT_FLOAT_EQ(set.values[k], expected[k]) << k;
    EXPECT_EQ(set.front, 1);
    const TreadmarkKind& plain = list.types[0].treadmark[1];
    // A treadmark with no texture key gets an empty texture, unlike roost's "@roost.png", and
    // front defaults to -1.
    EXPECT_STREQ(plain.texture, "");
    const float defaults[kTreadKeyCount] = {8, 0.5f, 6, 0, 0, 0};
    for (int k = 0; k < kTreadKeyCount; k++)
        EXPECT_FLOAT_EQ(plain.values[k], defaults[k]) << k;
    EXPECT_EQ(plain.front, -1);
}

TEST_F(Surfaces, ReadingStopsAfterThe256thType)
{
    // 256 definitions of a.png, then a bogus line and a 257th type.
    read_tileinfo(repeat("texture a.png\naddtile\n", 256) + "bogus\ntexture b.png\naddtile\n");
    EXPECT_EQ(list.count, kMaxSurfaceTypes);
    EXPECT_TRUE(messages.lines().empty()) << "nothing after the 256th addtile is read";
    // The last slot holds the 256th a.png, not b.png.
    EXPECT_STREQ(list.types[255].texture_name, "a.png");
}

TEST_F(Surfaces, EachDefinitionStartsFromTheDefaults)
{
    // The first type sets name, friction, a roost, an erode limit and slip_function; the second
    // sets only its texture.
    read_tileinfo("name first\nfriction 0.5 2\nroost\nerode_limit 1 2 3\nslip_function 1\naddtile\n"
                  "texture second.png\naddtile\n");
    ASSERT_EQ(list.count, 2);
    const SurfaceType& second = list.types[1];
    EXPECT_STREQ(second.name, "second.png");
    EXPECT_EQ(second.friction_mu[0], 1.0f);
    EXPECT_EQ(second.roost_count, 0);
    EXPECT_EQ(second.erode_limit_count, 1);
    EXPECT_EQ(second.erode_limit[0].depth, 0.0f);
    EXPECT_EQ(second.slip_function, 0);
}

TEST_F(Surfaces, TexturelistLines)
{
    // A line may start with mu, g and f. The second line's indent and CR are stripped. With only
    // two numbers, the third line is read whole as a texture name.
    read_texturelist("0.8 4 12 dirt.png\n  grass.png\r\n1 2 rocks.png\n");
    ASSERT_EQ(list.count, 3);
    struct {
        const char* texture;
        float mu, g, f;
    } expected[] = {{"@dirt.png", 0.8f, 4, 12}, {"@grass.png", 1, 5, 15}, {"@1 2 rocks.png", 1, 5, 15}};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const SurfaceType& s = list.types[i];
        EXPECT_STREQ(s.texture_name, expected[i].texture);
        for (int p = 0; p < kFrictionPoints; p++) {
            // The one mu fills every friction point, while the speeds keep the default layout.
            EXPECT_FLOAT_EQ(s.friction_mu[p], expected[i].mu);
            EXPECT_EQ(s.friction_speed[p], p == 0 ? 1.0f : 1048576.0f);
        }
        for (int p = 0; p < kRollResistPoints; p++) {
            EXPECT_FLOAT_EQ(s.roll_g[p], expected[i].g);
            EXPECT_FLOAT_EQ(s.roll_f[p], expected[i].f);
        }
        // Each type gets one default roost and the default erosion values.
        EXPECT_EQ(s.roost_count, 1);
        EXPECT_STREQ(s.roost[0].texture, "@roost.png");
        EXPECT_EQ(s.treadmark_count, 0);
        EXPECT_EQ(s.erode[kErodeDepth], 1.0f);
        EXPECT_EQ(s.erode_limit_count, 1);
    }
    // 300 lines stop at kMaxSurfaceTypes.
    read_texturelist(repeat("a.png\n", 300));
    EXPECT_EQ(list.count, kMaxSurfaceTypes);
}

TEST_F(Surfaces, TilemapNumbersAboveTheLastTypeBecomeTheLast)
{
    std::string path = root + "tilemap";
    // Bytes 3, 200, 255 and the 5s each become 2, while 0, 1 and 2 are kept.
    write_file(path, std::string("\x00\x01\x02\x03\xC8\xFF\x02\x01", 8) + std::string(8, '\x05'));
    DataStream* stream = stream_open(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    uint8_t map[16];
    // Side 4 gives 16 entries, and 3 types allow the numbers 0 to 2.
    tilemap_read(stream, 4, 3, map);
    stream_close(stream);
    EXPECT_EQ(std::vector<uint8_t>(map, map + 16),
              (std::vector<uint8_t>{0, 1, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2}));

    write_file(path, "\x01\x02");
    stream = stream_open(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // A 2-byte file for a 2 x 2 map: the two missing entries become 0.
    tilemap_read(stream, 2, 3, map);
    stream_close(stream);
    EXPECT_EQ(std::vector<uint8_t>(map, map + 4), (std::vector<uint8_t>{1, 2, 0, 0})) << "a short map is type 0";
}

}  // namespace
