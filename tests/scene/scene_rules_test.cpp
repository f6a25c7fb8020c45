// The scene's rules that need no GL: depth keys and their sort, grouping by
// texture, ghost fading, statue skipping and facing, lens flare placement
// and visibility, gate line alpha, name tag order, and the trackside
// camera's choice, aim and field of view.
#include "race/lighting.h"
#include "race/scenery.h"
#include "race/timing_gates.h"
#include "scene/billboard_draw.h"
#include "scene/gate_lines.h"
#include "scene/ghosts.h"
#include "scene/lens_flares.h"
#include "scene/name_tags.h"
#include "scene/statue_draw.h"
#include "scene/track_view.h"
#include "render/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace {

// An eye at `at` looking along -z (back = +z), 90 degrees across a square view.
SceneEye eye_at(float x, float y, float z)
{
    SceneEye e{};
    e.position[0] = x;
    e.position[1] = y;
    e.position[2] = z;
    e.right[0] = 1;
    e.up[1] = 1;
    e.back[2] = 1;
    e.tan_x = e.tan_y = 1;
    e.near_plane = 0.25f;
    e.far_plane = 5000;
    e.width = e.height = 100;
    return e;
}

TEST(DepthKey, ScaledDistanceAlongTheViewAroundTwoToThe24)
{
    const float back[3] = {0, 0, 1};
    struct Case {
        float z;
        uint32_t key;
    };
    const Case cases[] = {{0, 16777216u}, {1, 16777216u + 1024u}, {-1, 16777216u - 1024u},
                          {0.5f, 16777216u + 512u}, {-0.0005f, 16777215u}, {-20000, 0u}};
    for (const Case& c : cases) {
        const float p[3] = {123, -45, c.z};
        EXPECT_EQ(depth_key(p, back), c.key) << "z " << c.z;
    }
    // Only the part along the view counts.
    const float tilted[3] = {0.6f, 0, 0.8f};
    const float p[3] = {10, 99, 5};
    EXPECT_EQ(depth_key(p, tilted), uint32_t(std::floor((6.0 + 4.0) * 1024.0 + 16777216.0)));
}

TEST(RadixSort, AscendingAndStableOverEveryByte)
{
    std::mt19937 random(7);
    std::vector<KeyedIndex> items, scratch;
    for (int32_t i = 0; i < 2000; i++) {
        // Keys spread over all four bytes, with many repeats to check stability.
        uint32_t key = uint32_t(random()) & (i % 3 == 0 ? 0xFF00FF00u : 0xFFFFFFFFu);
        if (i % 5 == 0)
            key = 0x01020304u;
        items.push_back(KeyedIndex{key, i});
    }
    std::vector<KeyedIndex> expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const KeyedIndex& a, const KeyedIndex& b) { return a.key < b.key; });
    radix_sort(items, scratch);
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); i++) {
        EXPECT_EQ(items[i].key, expected[i].key) << i;
        EXPECT_EQ(items[i].index, expected[i].index) << i;
    }
}

// Billboards in a row across the view, at increasing distance; grouping is
// checked on the order billboards_order gives.
struct Row {
    std::vector<Billboard> billboards;
    std::vector<uint32_t> textures;
};

Billboard board(float x, float z, float size, float aspect, int32_t picture)
{
    Billboard b{};
    b.position[0] = x;
    b.position[2] = z;
    b.size = size;
    b.aspect = aspect;
    b.picture = picture;
    b.visible = true;
    for (uint8_t& c : b.colour)
        c = 255;
    return b;
}

uint32_t texture_is_picture(const Billboard& b)
{
    return uint32_t(b.picture);
}

TEST(BillboardOrder, KeepsOnlyWhatIsInFrontFarthestFirst)
{
    // The last of these is level with the eye: its key equals the eye's.
    std::vector<Billboard> boards = {board(0, -10, 1, 1, 1), board(0, 5, 1, 1, 1), board(0, -30, 1, 1, 2),
                                     board(0, -20, 1, 1, 1), board(0, 0.0005f, 1, 1, 1)};
    boards.push_back(board(0, -40, 1, 1, 0));  // no texture
    Billboard hidden = board(0, -50, 1, 1, 1);
    hidden.visible = false;
    boards.push_back(hidden);
    BillboardFrame frame;
    billboards_order(boards, eye_at(0, 1, 0), 1, texture_is_picture, frame);
    EXPECT_EQ(frame.order, (std::vector<int32_t>{2, 3, 0}));
    EXPECT_EQ(boards[2].depth_key, 16777216u - 30u * 1024u);
}

TEST(BillboardGrouping, MovesASameTextureBillboardPastOnlyNonOverlappingOnes)
{
    // Far to near: A (texture 1) straight ahead, B (2) off to the left, C (1)
    // off to the right: C may move up behind A since B does not overlap it.
    // Then D (2) right in front of the others overlaps A and C.
    std::vector<Billboard> boards = {board(0, -40, 2, 1, 1), board(-20, -30, 2, 1, 2),
                                     board(20, -20, 2, 1, 1), board(0, -10, 2, 1, 2)};
    BillboardFrame frame;
    billboards_order(boards, eye_at(0, 1, 0), 1, texture_is_picture, frame);
    EXPECT_EQ(frame.order, (std::vector<int32_t>{0, 1, 2, 3}));
    billboards_order(boards, eye_at(0, 1, 0), 8, texture_is_picture, frame);
    EXPECT_EQ(frame.order, (std::vector<int32_t>{0, 2, 1, 3}));

    // B now stands behind C in C's line of sight: C must stay after B. D,
    // straight ahead, does not overlap C and joins B instead.
    boards[1] = board(28, -30, 8, 1, 2);
    billboards_order(boards, eye_at(0, 1, 0), 8, texture_is_picture, frame);
    EXPECT_EQ(frame.order, (std::vector<int32_t>{0, 1, 3, 2}));

    // Beyond the lookahead nothing is found.
    boards = {board(0, -40, 2, 1, 1), board(-20, -30, 2, 1, 2), board(-30, -25, 2, 1, 3),
              board(20, -20, 2, 1, 1)};
    billboards_order(boards, eye_at(0, 1, 0), 2, texture_is_picture, frame);
    EXPECT_EQ(frame.order, (std::vector<int32_t>{0, 1, 2, 3}));
    billboards_order(boards, eye_at(0, 1, 0), 3, texture_is_picture, frame);
    EXPECT_EQ(frame.order, (std::vector<int32_t>{0, 3, 1, 2}));
}

TEST(BillboardGrouping, NeverSwapsOverlappingBillboardsInAnyCrowd)
{
    // Random crowds: after grouping, every pair whose extents overlap keeps
    // its far-to-near order, and the grouped list has no more texture runs.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-60, 60), depth(-200, -2);
    for (int round = 0; round < 50; round++) {
        std::vector<Billboard> boards;
        for (int i = 0; i < 120; i++)
            boards.push_back(board(spread(random), depth(random), 3, 0.7f, 1 + int32_t(random() % 4)));
        SceneEye eye = eye_at(0, 2, 0);
        BillboardFrame plain, grouped;
        billboards_order(boards, eye, 1, texture_is_picture, plain);
        billboards_order(boards, eye, 8, texture_is_picture, grouped);
        ASSERT_EQ(plain.order.size(), grouped.order.size());
        std::vector<size_t> sorted_at(boards.size()), grouped_at(boards.size());
        for (size_t i = 0; i < plain.order.size(); i++) {
            sorted_at[size_t(plain.order[i])] = i;
            grouped_at[size_t(grouped.order[i])] = i;
        }
        for (int32_t a : plain.order)
            for (int32_t b : plain.order) {
                if (a == b || !extents_overlap(grouped.extents[size_t(a)], grouped.extents[size_t(b)]))
                    continue;
                EXPECT_EQ(sorted_at[size_t(a)] < sorted_at[size_t(b)], grouped_at[size_t(a)] < grouped_at[size_t(b)])
                    << "billboards " << a << " and " << b << " overlap but changed order";
            }
        auto runs = [&](const std::vector<int32_t>& order) {
            int n = 0;
            for (size_t i = 0; i < order.size(); i++)
                n += i == 0 || boards[size_t(order[i])].picture != boards[size_t(order[i - 1])].picture;
            return n;
        };
        EXPECT_LE(runs(grouped.order), runs(plain.order));
    }
}

TEST(BillboardExtent, AnglesOfTheEdgesAndOverlap)
{
    SceneEye eye = eye_at(0, 0, 0);
    float right[3];
    eye_ground_right(eye, right);
    EXPECT_FLOAT_EQ(right[0], 1);
    EXPECT_FLOAT_EQ(right[2], 0);
    const float ahead[3] = {0, 0, -10};
    AngularExtent e = billboard_extent(ahead, 10, 4, eye, right);
    ASSERT_TRUE(e.valid);
    EXPECT_NEAR(e.low, -std::atan(1.0f), 1e-6f);
    EXPECT_NEAR(e.high, std::atan(1.0f), 1e-6f);
    const float side[3] = {30, 0, -10};
    AngularExtent s = billboard_extent(side, 1, 4, eye, right);
    EXPECT_FALSE(extents_overlap(e, s));
    const float edge[3] = {12, 0, -10};
    EXPECT_TRUE(extents_overlap(e, billboard_extent(edge, 2, 4, eye, right)));
    // An edge level with the eye or behind it: taken to overlap everything.
    const float beside[3] = {5, 0, 0};
    AngularExtent b = billboard_extent(beside, 1, 4, eye, right);
    EXPECT_FALSE(b.valid);
    EXPECT_TRUE(extents_overlap(b, s));
    // Up: the eye at height 0 sees a 4 ft picture 10 ft ahead from 0 to 0.4
    // tangents; one standing on a 6 ft bank right behind it, wider than it,
    // shares its angles across but shows wholly above it.
    EXPECT_FLOAT_EQ(e.bottom, 0.0f);
    EXPECT_FLOAT_EQ(e.top, 0.4f);
    const float bank[3] = {0, 6, -11};
    AngularExtent above = billboard_extent(bank, 12, 2, eye, right);
    ASSERT_TRUE(above.valid);
    EXPECT_LT(above.low, e.low);
    EXPECT_GT(above.high, e.high);
    EXPECT_FALSE(extents_overlap(e, above));
    const float lower[3] = {0, 3, -11};
    EXPECT_TRUE(extents_overlap(e, billboard_extent(lower, 12, 2, eye, right)));
}

TEST(GhostFade, FromHalfTheDistanceToTheWholeOfIt)
{
    struct Case {
        float distance, fade_distance, fade;
    };
    const Case cases[] = {{0, 10, 0},   {5, 10, 0},     {6, 10, 0.2f}, {7.5f, 10, 0.5f},
                          {10, 10, 1},  {25, 10, 1},    {20, 40, 0},   {30, 40, 0.5f},
                          {3, 0, 1},    {0, 0, 1}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ghost_fade(c.distance, c.fade_distance), c.fade)
            << "distance " << c.distance << " fade distance " << c.fade_distance;
}

TEST(GhostFade, OnlyGhostsOfflineWithALocalRider)
{
    ghosts_clear();
    // Without riders nothing fades, ghost or not.
    g_ghosts.ghost[3] = true;
    EXPECT_FLOAT_EQ(rider_fade(3, 0, false, 10), 1);
    EXPECT_FLOAT_EQ(rider_fade(4, 0, false, 10), 1);
    EXPECT_FLOAT_EQ(rider_fade(3, 0, true, 10), 1);
    EXPECT_FLOAT_EQ(rider_fade(3, -1, false, 10), 1);
    ghosts_clear();
    EXPECT_FALSE(g_ghosts.ghost[3]);
}

Statue statue_at(float x, float z, float facing)
{
    Statue s{};
    s.position[0] = x;
    s.position[2] = z;
    s.facing_distance = facing;
    // Turned a quarter about +y: heading along -z.
    const float axes[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            s.axes[i][j] = axes[i][j];
    return s;
}

TEST(StatueRules, SkippedBeyondTwentyTimesDetailSquaredAtLowDetail)
{
    struct Case {
        float detail, distance;
        bool skipped;
    };
    const Case cases[] = {{10, 1999, false}, {10, 2001, true}, {5, 499, false}, {5, 501, true},
                          {1, 21, true},     {11, 1e6f, false}, {90, 1e6f, false}, {0, 0.01f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(statue_skipped(c.detail, c.distance * c.distance), c.skipped)
            << "detail " << c.detail << " distance " << c.distance;
}

TEST(StatueRules, FacesTheCameraBeyondItsFacingDistance)
{
    struct Case {
        float facing, distance, scale, bias;
        bool faces;
    };
    const Case cases[] = {{0, 1e5f, 1, 0, false},   {100, 99, 1, 0, false}, {100, 101, 1, 0, true},
                          {100, 51, 2, 0, true},    {100, 49, 2, 0, false}, {100, 81, 1, 20, true},
                          {100, 79, 1, 20, false},  {-5, 1e5f, 1, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(statue_faces_camera(c.facing, c.distance * c.distance, c.scale, c.bias), c.faces)
            << "facing " << c.facing << " distance " << c.distance;

    Statue s = statue_at(10, 10, 100);
    const float camera[3] = {10, 5, 30};
    float m[16];
    statue_rotation(s, false, camera, m);
    EXPECT_FLOAT_EQ(m[2], -1);  // own heading: the first column is its first axis
    EXPECT_FLOAT_EQ(m[8], 1);
    // Facing: a turn about +y whose third column points at the camera in the
    // ground plane, whatever the camera's height.
    const float beside[3] = {30, 99, 10};
    statue_rotation(s, true, beside, m);
    EXPECT_NEAR(m[8], 1, 1e-6f);
    EXPECT_NEAR(m[10], 0, 1e-6f);
    EXPECT_NEAR(m[5], 1, 1e-6f);
    EXPECT_NEAR(m[0] * m[8] + m[2] * m[10], 0, 1e-6f);
    statue_rotation(s, true, camera, m);
    EXPECT_NEAR(m[10], 1, 1e-6f);
    EXPECT_NEAR(m[0], 1, 1e-6f);
}

LensFlare flare_towards(bool point, float x, float y, float z)
{
    LensFlare f{};
    f.is_point = point;
    f.source[0] = x;
    f.source[1] = y;
    f.source[2] = z;
    return f;
}

TEST(LensFlares, FrustumAndBehindTheEyeRejected)
{
    SceneEye eye = eye_at(0, 0, 0);
    eye.tan_x = 1;
    eye.tan_y = 0.75f;
    struct Case {
        bool point;
        float x, y, z;
        bool in_view;
    };
    const Case cases[] = {
        {false, 0, 0, -1, true},   {false, 0, 0, 1, false},    {false, 1.01f, 0, -1, false},
        {false, 0.99f, 0, -1, true}, {false, 0, 0.76f, -1, false}, {false, 0, 0.74f, -1, true},
        {false, 1, 0, 0, false},   {true, 5, 3, -10, true},     {true, 0, 0, 10, false},
    };
    for (const Case& c : cases) {
        FlareView v{};
        EXPECT_EQ(flare_in_view(flare_towards(c.point, c.x, c.y, c.z), eye, v), c.in_view)
            << c.x << " " << c.y << " " << c.z;
    }
    // A point flare is seen from where the eye is.
    eye.position[2] = 20;
    FlareView v{};
    ASSERT_TRUE(flare_in_view(flare_towards(true, 5, 3, 10), eye, v));
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.y, 0.3f);
    EXPECT_FLOAT_EQ(v.eye[2], -10);
}

TEST(LensFlares, FadeWithinAThirtySecondOfTheSmallerTangentFromEachEdge)
{
    // tan_x 1, tan_y 0.5: the margin is 0.5 / 32 = 0.015625 on both axes.
    struct Case {
        float x, y, factor;
    };
    const Case cases[] = {{0, 0, 1},          {0.98f, 0, 1},          {1, 0, 0},
                          {1 - 0.0078125f, 0, 0.5f}, {-1 + 0.0078125f, 0, 0.5f},
                          {0, 0.5f - 0.00390625f, 0.25f}, {1 - 0.0078125f, 0.5f - 0.00390625f, 0.25f},
                          {0, -0.5f, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(flare_edge_factor(c.x, c.y, 1, 0.5f), c.factor, 1e-4f) << c.x << " " << c.y;
}

TEST(LensFlares, DepthDistanceAndWhatCountsAsClear)
{
    EXPECT_NEAR(flare_depth_distance(1, 0.25f, 5000), 1, 1e-5f);
    EXPECT_NEAR(flare_depth_distance(0, 0.25f, 5000), 0, 1e-5f);
    EXPECT_FLOAT_EQ(flare_needed_distance(false, -3), 0.4f);
    EXPECT_FLOAT_EQ(flare_needed_distance(true, -0.25f), 0);
    EXPECT_NEAR(flare_needed_distance(true, -1000.25f), 0.20001f, 1e-6f);
    EXPECT_FLOAT_EQ(flare_needed_distance(true, -1e6f), 1);
    int px = 0, py = 0;
    SceneEye eye = eye_at(0, 0, 0);
    flare_pixel(eye, 0, 0, &px, &py);
    EXPECT_EQ(px, 50);
    EXPECT_EQ(py, 50);
    flare_pixel(eye, 1, -1, &px, &py);
    EXPECT_EQ(px, 99);
    EXPECT_EQ(py, 0);
}

TEST(GateLines, AlphaFadesWithSquaredDistance)
{
    EXPECT_FLOAT_EQ(gate_line_alpha(0), 1);
    EXPECT_FLOAT_EQ(gate_line_alpha(500), 0.5f);
    EXPECT_FLOAT_EQ(gate_line_alpha(937.5f), 0.0625f);
    EXPECT_FLOAT_EQ(gate_line_alpha(1e6f), 0.0625f);
}

// A 10 ft gate at (100, 0, 50) crossed toward +x: a line from z = 40 to 60
// half a foot up, posts at both ends, an arrow pointing along +x; a gate
// with no direction or no radius has nothing to show.
TEST(GateLines, EachCheckpointShowsItsLinePostsAndArrow)
{
    TimingGates timing{};
    timing.checkpoints.push_back(Checkpoint{{100, 7, 50}, {3, 0, 0}, 10});
    timing.checkpoints.push_back(Checkpoint{{0, 0, 0}, {0, 0, 0}, 10});
    timing.checkpoints.push_back(Checkpoint{{0, 0, 0}, {1, 0, 0}, 0});
    gate_lines_build(timing, nullptr);
    ASSERT_EQ(g_gate_lines.strips.size(), 4u);
    const std::vector<float>& line = g_gate_lines.strips[0].points;
    ASSERT_GE(line.size(), 6u);
    EXPECT_FLOAT_EQ(line[0], 100);
    EXPECT_FLOAT_EQ(line[1], 0.5f);
    EXPECT_FLOAT_EQ(std::fabs(line[2] - 50), 10);
    EXPECT_FLOAT_EQ(line[line.size() - 1] + line[2], 100);  // the other end across the centre
    for (int post = 1; post <= 2; post++) {
        const std::vector<float>& p = g_gate_lines.strips[size_t(post)].points;
        ASSERT_EQ(p.size(), 6u);
        EXPECT_FLOAT_EQ(p[0], p[3]);
        EXPECT_FLOAT_EQ(p[4] - p[1], 4);
    }
    const std::vector<float>& arrow = g_gate_lines.strips[3].points;
    ASSERT_EQ(arrow.size(), 15u);
    EXPECT_GT(arrow[3], 100);         // the tip lies ahead along +x
    EXPECT_LT(arrow[6], arrow[3]);    // and the barbs trail it
    EXPECT_FLOAT_EQ(arrow[5], 50);
    gate_lines_build(TimingGates{}, nullptr);
    EXPECT_TRUE(g_gate_lines.strips.empty());
}

TEST(NameTags, BehindDroppedTheRestFarFirst)
{
    NameTagList list;
    auto add = [&list](float z, const char* text) { list.tags.push_back(NameTag{{0, 0, z}, text}); };
    add(-10, "near");
    add(-0.001f, "at the eye");  // within 2 key steps of the eye
    add(5, "behind");
    add(-30, "far");
    EXPECT_EQ(name_tags_order(list, eye_at(0, 0, 0)), (std::vector<int32_t>{3, 0}));
    TagSize one = name_tag_size("abc");
    EXPECT_FLOAT_EQ(one.height, 2);
    TagSize two = name_tag_size("a\nbcdef");
    EXPECT_FLOAT_EQ(two.height, 3);
    EXPECT_FLOAT_EQ(two.half_width, 5 * kDefaultAdvance / 2);
}

TEST(TracksideCamera, FieldOfViewFitsTheRegionNeverWider)
{
    struct Case {
        double fov, size, distance, expected;
    };
    const Case cases[] = {{60, 0, 100, 60},  {60, 20, 10, 60},  {60, 20, 1e-9, 60},
                          {90, 20, 10, 90},  {60, 20, 100, 2 * std::atan(0.1) * 180 / M_PI},
                          {120, 10, 5, 90}};
    for (const Case& c : cases)
        EXPECT_NEAR(track_camera_fov(c.fov, c.size, c.distance), c.expected, 1e-9)
            << c.fov << " " << c.size << " " << c.distance;

    TrackCamera camera{{0, 10, 0}, 0, 0, 70, 8};
    const double rider[3] = {30, 10, -40};
    TrackView v = track_camera_aim(camera, rider);
    EXPECT_NEAR(v.back[0], -0.6, 1e-9);
    EXPECT_NEAR(v.back[2], 0.8, 1e-9);
    EXPECT_NEAR(v.up[1], 1, 1e-9);
    EXPECT_NEAR(v.right[0] * v.back[0] + v.right[2] * v.back[2], 0, 1e-9);
    EXPECT_NEAR(v.fov, 2 * std::atan(4.0 / 50.0) * 180 / M_PI, 1e-9);
}

TEST(TracksideCamera, AutomaticSwitchingFollowsTheGateTable)
{
    scenery_reset();
    g_scenery.cameras.assign(3, TrackCamera{{0, 0, 0}, 0, 0, 90, 0});
    g_scenery.gate_camera[4] = 2;
    g_scenery.gate_camera[5] = 7;  // no such camera
    struct Case {
        int32_t selected;
        bool automatic;
        int32_t checkpoint;
        int32_t camera;
    };
    const Case cases[] = {{1, false, 4, 1}, {1, true, 4, 2},  {1, true, 5, 1},  {1, true, -1, 1},
                          {-1, true, 3, -1}, {-1, true, 4, 2}, {5, false, 4, -1}, {0, true, 2000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(trackside_camera_index(c.selected, c.automatic, c.checkpoint, 3), c.camera)
            << c.selected << " " << c.automatic << " " << c.checkpoint;
    // Until the race keeps checkpoints nobody has a next one.
    EXPECT_EQ(next_checkpoint_of(0), -1);
    set_next_checkpoint_hook([](int32_t slot) { return slot == 2 ? 4 : -1; });
    EXPECT_EQ(trackside_camera_index(0, true, next_checkpoint_of(2), 3), 2);
    set_next_checkpoint_hook(nullptr);
    EXPECT_EQ(next_checkpoint_of(2), -1);
    scenery_reset();
}

}  // namespace
