// Ground deformation on small grids held in memory: the message codes and
// byte layout, merging samples into requests and messages, the queue and
// its limit, applying requests (dirt moved, not made; the depth limits;
// the slope test), waiting near the rider, the change counter and the
// changes told to the terrain's listener.
#include "draw_support.h"
#include "terrain/deform.h"
#include "terrain/terrain_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_posts;

void catch_post(const char* line)
{
    g_posts.emplace_back(line);
}

double height_sum(const DrawGrid& g)
{
    double sum = 0.0;
    for (float h : g.heights)
        sum += double(h);
    return sum;
}

// The sum of |change| over the grid: how much dirt moved.
double moved(const std::vector<float>& before, const DrawGrid& g)
{
    double sum = 0.0;
    for (size_t i = 0; i < before.size(); i++)
        sum += fabs(double(g.heights[i]) - double(before[i]));
    return sum;
}

class Deform : public testing::Test {
protected:
    void SetUp() override
    {
        deform_queue_clear();
        deform_set_sender(nullptr, nullptr);
        deform_set_frozen(false);
        deform_set_strength(0);
        g_posts.clear();
        terrain_set_reporting(TerrainReporting{catch_post, nullptr, 0});
    }
    void TearDown() override
    {
        deform_queue_clear();
        deform_set_sender(nullptr, nullptr);
        deform_set_frozen(false);
        terrain_set_reporting(TerrainReporting{nullptr, nullptr, 0});
    }

    // A flat grid at height h with one surface type of every default.
    void flat(int exponent, float spacing, float h)
    {
        grid.make(exponent, spacing, [h](int, int) { return h; });
        grid.add_surfaces(1);
        surface_type_defaults(grid.surfaces[0]);
    }
    // A plane rising by `slope` per foot along x.
    void slope_x(int exponent, float spacing, float slope)
    {
        grid.make(exponent, spacing, [=](int c, int) { return 10.0f + slope * float(c) * spacing; });
        grid.add_surfaces(1);
        surface_type_defaults(grid.surfaces[0]);
    }
    SurfaceType& surface() { return grid.surfaces[0]; }
    Terrain& terrain() { return grid.terrain; }

    std::vector<DeformRequest> queued()
    {
        std::vector<DeformRequest> out;
        DeformRequest q;
        for (int32_t i = 0; deform_queue_peek(i, q); i++)
            out.push_back(q);
        return out;
    }

    DrawGrid grid;
};

// --- Codes and messages ----------------------------------------------------------

TEST(DeformCodes, DifferencesCoverMinusToPlus1024)
{
    struct Case {
        double d;
        uint16_t code;
    };
    const Case cases[] = {
        {-1024.0, 0},     {-1024.01, 0},    {-5000.0, 0},     {1024.0, 65535},
        {5000.0, 65535},  {-1023.9375, 2},  {0.0, 32768},     {-0.0625, 32766},
        {0.0625, 32770},  {512.0, 49151},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deform_code_difference(c.d), c.code) << c.d;
    EXPECT_EQ(deform_difference_of(0), -1024.0);
    EXPECT_EQ(deform_difference_of(65535), 1024.0);
    // Every code decodes within half a step of what it was made from.
    for (double d = -1023.0; d <= 1023.0; d += 7.37)
        EXPECT_NEAR(deform_difference_of(deform_code_difference(d)), d, 1024.0 / 65535.0 + 1e-9) << d;
}

TEST(DeformCodes, VectorsAndPositions)
{
    struct Case {
        double v;
        uint8_t code;
        double decoded;
    };
    const Case cases[] = {
        {-1.0, 0, -1.0}, {-2.0, 0, -1.0}, {0.0, 32, 0.0}, {1.0, 63, 0.96875},
        {3.0, 63, 0.96875}, {0.5, 48, 0.5}, {0.49, 47, 0.46875}, {-0.125, 28, -0.125},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deform_code_vector(c.v), c.code) << c.v;
        EXPECT_EQ(deform_vector_of(c.code), c.decoded) << c.v;
    }
    EXPECT_EQ(deform_code_position(-3.0, 256.0f), 0u);
    EXPECT_EQ(deform_code_position(256.0, 256.0f), 16777215u);
    EXPECT_EQ(deform_code_position(9000.0, 256.0f), 16777215u);
    EXPECT_EQ(deform_code_position(128.0, 256.0f), 8388608u);
    // The top code is exactly the extent, whatever the extent.
    for (float extent : {64.0f, 256.0f, 1000.0f, 6553.6f, 65536.0f})
        EXPECT_EQ(float(deform_position_of(16777215u, extent)), extent);
}

TEST(DeformMessages, OneRequestIsSeventeenBytesLaidOutByteForByte)
{
    DeformRequest q{128.0f, 64.0f, 0.5f, -1.0f, 6};
    uint8_t bytes[kDeformMessageMax];
    ASSERT_EQ(deform_encode(&q, 1, 256.0f, bytes), 17);
    const uint8_t expected[17] = {
        1,                        // type
        0xfe, 0x7f, 0xfe, 0x7f,   // smallest x and z difference: 0 - 1/16
        0x02, 0x80, 0x02, 0x80,   // largest: 0 + 1/16
        0x00, 0x00, 0x80,         // x 128 of 256
        0x00, 0x00, 0x40,         // z 64 of 256
        2 | (48 << 2),            // weight 6 = 0b0110: low bits 2; vx 0.5 is code 48
        1 | (0 << 2),             // high bits 1; vz -1 is code 0
    };
    EXPECT_EQ(memcmp(bytes, expected, 17), 0);

    DeformRequest out[kDeformMessageRequests];
    ASSERT_EQ(deform_decode(bytes, 17, 256.0f, out), 1);
    // Within one 24-bit step of the extent.
    EXPECT_NEAR(out[0].x, 128.0f, 256.0 / 16777215.0);
    EXPECT_NEAR(out[0].z, 64.0f, 256.0 / 16777215.0);
    EXPECT_EQ(out[0].vx, 0.5f);
    EXPECT_EQ(out[0].vz, -1.0f);
    EXPECT_EQ(out[0].weight, 6);
}

void expect_round_trip(const std::vector<DeformRequest>& path)
{
    uint8_t bytes[kDeformMessageMax];
    const float extent = 256.0f;
    ASSERT_EQ(deform_encode(path.data(), kDeformMessageRequests, extent, bytes), 269);
    DeformRequest out[kDeformMessageRequests];
    ASSERT_EQ(deform_decode(bytes, 269, extent, out), kDeformMessageRequests);

    // One 8-bit step of the widest span, plus the first position's
    // rounding: the same bound for the last request as for the second.
    double span = 0.0;
    for (int k = 2; k < kDeformMessageRequests; k++)
        for (int j = 1; j < k; j++) {
            span = std::max(span, fabs(double(path[k].x - path[k - 1].x) - double(path[j].x - path[j - 1].x)));
            span = std::max(span, fabs(double(path[k].z - path[k - 1].z) - double(path[j].z - path[j - 1].z)));
        }
    double step = (span + 0.2) / 255.0;
    for (int k = 0; k < kDeformMessageRequests; k++) {
        EXPECT_NEAR(out[k].x, path[k].x, step) << k;
        EXPECT_NEAR(out[k].z, path[k].z, step) << k;
        EXPECT_LE(out[k].vx, path[k].vx);
        EXPECT_GT(out[k].vx, path[k].vx - 1.0f / 32.0f);
        EXPECT_LE(out[k].vz, path[k].vz);
        EXPECT_GT(out[k].vz, path[k].vz - 1.0f / 32.0f);
        // Four bits hold 0..15; a request of 16 samples is sent as 15.
        EXPECT_EQ(out[k].weight, path[k].weight > 15 ? 15 : path[k].weight) << k;
    }
}

TEST(DeformMessages, SixtyFourRequestsRoundTripWithoutPilingUpErrors)
{
    // A wandering path with steps of different lengths, weights 1..16.
    std::vector<DeformRequest> wandering;
    for (int k = 0; k < kDeformMessageRequests; k++) {
        float a = 0.2f * float(k);
        wandering.push_back(DeformRequest{40.0f + 0.9f * float(k) + 0.3f * sinf(a),
                                          100.0f - 0.7f * float(k) * cosf(a), 0.9f * cosf(a), -0.9f * sinf(a),
                                          1 + k % 16});
    }
    expect_round_trip(wandering);
    // Equal steps round the same way every time: only coding each step
    // from where the decoder will be keeps that from adding up.
    std::vector<DeformRequest> straight;
    for (int k = 0; k < kDeformMessageRequests; k++)
        straight.push_back(DeformRequest{40.0f + 0.9f * float(k), 100.0f - 0.7f * float(k), 0.5f, 0.5f, 4});
    expect_round_trip(straight);
}

TEST(DeformMessages, BadMessagesAreRefused)
{
    DeformRequest q{10.0f, 10.0f, 0.5f, 0.5f, 3};
    uint8_t good[kDeformMessageMax + 8] = {};
    ASSERT_EQ(deform_encode(&q, 1, 64.0f, good), 17);
    DeformRequest out[kDeformMessageRequests];
    struct Case {
        const char* what;
        size_t length;
        uint8_t type;
    };
    const Case cases[] = {
        {"empty", 0, 1},          {"header only", 13, 1},     {"short", 16, 1},
        {"between sizes", 18, 1}, {"wrong type", 17, 2},      {"type zero", 17, 0},
        {"more than 64", 273, 1}, {"far too long", 4000, 1},
    };
    std::vector<uint8_t> bytes(4000, 0);
    for (const Case& c : cases) {
        memcpy(bytes.data(), good, 17);
        bytes[0] = c.type;
        EXPECT_EQ(deform_decode(bytes.data(), c.length, 64.0f, out), -1) << c.what;
    }
    EXPECT_EQ(deform_decode(nullptr, 17, 64.0f, out), -1);
    EXPECT_EQ(deform_encode(&q, 0, 64.0f, good), 0);
    EXPECT_EQ(deform_encode(&q, 65, 64.0f, good), 0);
}

// --- Samples into requests and messages ---------------------------------------------

TEST_F(Deform, SixteenSamplesInOnePlaceMakeOneRequest)
{
    flat(5, 1.0f, 10.0f);
    DeformBatcher b{};
    deform_batcher_reset(b);
    for (int i = 0; i < 16; i++)
        deform_sample(terrain(), b, 20.0f, 30.0f, i < 8 ? 0.25f : 0.75f, -0.5f, 1);
    EXPECT_EQ(b.pending_count, 0);
    EXPECT_EQ(b.count, 16);
    deform_sample(terrain(), b, 20.0f, 30.0f, 1.0f, 0.0f, 2);
    ASSERT_EQ(b.pending_count, 1);
    EXPECT_EQ(b.pending[0].x, 20.0f);
    EXPECT_EQ(b.pending[0].z, 30.0f);
    EXPECT_FLOAT_EQ(b.pending[0].vx, 0.5f);
    EXPECT_FLOAT_EQ(b.pending[0].vz, -0.5f);
    EXPECT_EQ(b.pending[0].weight, 16);
    EXPECT_EQ(b.count, 1);  // the 17th sample starts the next run
    EXPECT_EQ(b.travelled, 0.0f);
}

TEST_F(Deform, EveryFootOfTravelMakesARequest)
{
    flat(5, 1.0f, 10.0f);
    DeformBatcher b{};
    deform_batcher_reset(b);
    // Quarter-foot steps: four samples to a foot.
    for (int i = 0; i < 41; i++)
        deform_sample(terrain(), b, 5.0f + 0.25f * float(i), 8.0f, 0.0f, 1.0f, i);
    ASSERT_EQ(b.pending_count, 10);
    for (int k = 0; k < 10; k++) {
        EXPECT_EQ(b.pending[k].weight, 4) << k;
        EXPECT_FLOAT_EQ(b.pending[k].x, 5.375f + float(k)) << k;
    }
    EXPECT_EQ(deform_queue_length(), 0);  // still in the wheel's message
}

TEST_F(Deform, AFullMessageGoesOutAndIsQueuedOffline)
{
    flat(6, 1.0f, 10.0f);
    DeformBatcher b{};
    deform_batcher_reset(b);
    // One-foot steps make a request every sample after the first.
    for (int i = 0; i <= 65; i++)
        deform_sample(terrain(), b, 10.0f + float(i), 20.0f, 0.0f, -1.0f, i);
    // 65 requests: 64 went out in one message, the 65th began the next.
    EXPECT_EQ(b.pending_count, 1);
    std::vector<DeformRequest> q = queued();
    ASSERT_EQ(q.size(), 64u);
    for (int k = 0; k < 64; k++) {
        EXPECT_NEAR(q[size_t(k)].x, 10.0f + float(k), 0.01f) << k;
        EXPECT_NEAR(q[size_t(k)].z, 20.0f, 0.01f) << k;
        EXPECT_EQ(q[size_t(k)].vz, -1.0f);
        EXPECT_EQ(q[size_t(k)].weight, 1);
    }
}

TEST_F(Deform, AStaleMessageIsFlushedAfterSixtyFourTics)
{
    flat(5, 1.0f, 10.0f);
    DeformBatcher b{};
    deform_batcher_reset(b);
    for (int i = 0; i < 4; i++)
        deform_sample(terrain(), b, 10.0f + float(i), 20.0f, 0.5f, 0.5f, 100);
    ASSERT_EQ(b.pending_count, 3);
    deform_flush(terrain(), b, 164);
    EXPECT_EQ(b.pending_count, 3);
    EXPECT_EQ(deform_queue_length(), 0);
    deform_flush(terrain(), b, 165);
    EXPECT_EQ(b.pending_count, 0);
    EXPECT_EQ(deform_queue_length(), 3);
}

TEST_F(Deform, JumpsStartANewMessage)
{
    // 64 ft cells, so the grid is 2048 ft across and a jump can be long.
    flat(4, 64.0f, 10.0f);
    struct Case {
        const char* what;
        float far_x;
    };
    // Past the 64 ft span of a message once it has a difference to
    // compare with; and past what a 16-bit difference can hold even as
    // the message's first difference.
    for (const Case& c : {Case{"span", 200.0f}, Case{"long step", 2000.0f}}) {
        deform_queue_clear();
        DeformBatcher b{};
        deform_batcher_reset(b);
        std::vector<float> xs = {20.0f, 21.0f, 22.0f, c.far_x, c.far_x + 1.0f};
        if (c.far_x > 1024.0f)
            xs = {20.0f, c.far_x, c.far_x + 1.0f};
        int tic = 0;
        for (float x : xs) {
            for (int i = 0; i < 16; i++)
                deform_sample(terrain(), b, x, 40.0f, 1.0f, 0.0f, tic);
            tic++;
        }
        deform_sample(terrain(), b, c.far_x + 2.0f, 40.0f, 1.0f, 0.0f, tic);
        deform_flush(terrain(), b, tic + 100);
        std::vector<DeformRequest> q = queued();
        ASSERT_EQ(q.size(), xs.size()) << c.what;
        for (size_t k = 0; k < xs.size(); k++)
            EXPECT_NEAR(q[k].x, xs[k], 0.01f) << c.what << " request " << k;
    }
}

TEST_F(Deform, ASenderTakesTheMessagesInsteadOfTheQueue)
{
    flat(5, 1.0f, 10.0f);
    static std::vector<std::vector<uint8_t>> sent;
    sent.clear();
    deform_set_sender([](const uint8_t* bytes, int32_t length, void*) { sent.emplace_back(bytes, bytes + length); },
                      nullptr);
    DeformBatcher b{};
    deform_batcher_reset(b);
    for (int i = 0; i < 3; i++)
        deform_sample(terrain(), b, 10.0f + float(i), 20.0f, 0.5f, 0.5f, 7);
    deform_flush(terrain(), b, 72);
    EXPECT_EQ(deform_queue_length(), 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 4u * 2 + 13);
    // The relay of the same bytes queues them.
    EXPECT_EQ(deform_receive(terrain(), sent[0].data(), sent[0].size()), 2);
    EXPECT_EQ(deform_queue_length(), 2);
    EXPECT_EQ(deform_receive(terrain(), sent[0].data(), 5), -1);
    EXPECT_EQ(deform_queue_length(), 2);
}

// --- The queue ---------------------------------------------------------------------

TEST_F(Deform, TheQueueHoldsItsLimitAndSaysOnceWhenFull)
{
    for (int32_t i = 0; i < kDeformQueueSize; i++)
        ASSERT_TRUE(deform_queue_push(DeformRequest{float(i), 0.0f, 0.0f, 0.0f, 1}));
    EXPECT_EQ(deform_queue_length(), 131072);
    EXPECT_TRUE(g_posts.empty());
    EXPECT_FALSE(deform_queue_push(DeformRequest{-1.0f, 0.0f, 0.0f, 0.0f, 1}));
    EXPECT_FALSE(deform_queue_push(DeformRequest{-2.0f, 0.0f, 0.0f, 0.0f, 1}));
    EXPECT_EQ(deform_queue_length(), 131072);
    ASSERT_EQ(g_posts.size(), 1u);
    EXPECT_EQ(g_posts[0], "Erode queue full!");
    DeformRequest q;
    ASSERT_TRUE(deform_queue_peek(131071, q));
    EXPECT_EQ(q.x, 131071.0f);
    EXPECT_FALSE(deform_queue_peek(131072, q));
    deform_queue_clear();
    EXPECT_EQ(deform_queue_length(), 0);
    EXPECT_TRUE(deform_queue_push(DeformRequest{5.0f, 0.0f, 0.0f, 0.0f, 1}));
    EXPECT_EQ(g_posts.size(), 1u);  // once per run
}

TEST_F(Deform, TheQueueIsFirstInFirstOutAcrossItsWrap)
{
    flat(5, 1.0f, 10.0f);
    // Move the head near the end of the ring: fill, apply a frame's worth.
    for (int32_t i = 0; i < kDeformQueueSize - 3; i++)
        deform_queue_push(DeformRequest{-500.0f, -500.0f, 0.0f, 0.0f, 0});
    while (deform_queue_length() > 0)
        deform_step(terrain(), nullptr, 1.0f, 0);
    for (int32_t i = 0; i < 8; i++)
        deform_queue_push(DeformRequest{float(i), 0.0f, 0.0f, 0.0f, 1});
    std::vector<DeformRequest> q = queued();
    ASSERT_EQ(q.size(), 8u);
    for (int32_t i = 0; i < 8; i++)
        EXPECT_EQ(q[size_t(i)].x, float(i));
}

// --- Applying -----------------------------------------------------------------------

TEST_F(Deform, ARequestMovesDirtWithoutMakingAny)
{
    struct Case {
        const char* what;
        float vx, vz, strength;
        int weight;
        float spacing;
        double least_moved;
    };
    const Case cases[] = {
        {"full throw along x", 1.0f, 0.0f, 64.0f, 16, 1.0f, 1.0},
        {"diagonal, half length", 0.3f, -0.4f, 64.0f, 8, 1.0f, 1.0},
        // Dug and put back in place: only the inner dig's shape shows.
        {"no throw", 0.125f, 0.0f, 64.0f, 16, 1.0f, 0.01},
        {"coarse grid", -0.6f, 0.8f, 100.0f, 12, 2.0f, 1.0},
        {"fine grid", 0.6f, 0.8f, 20.0f, 16, 0.5f, 1.0},
    };
    for (const Case& c : cases) {
        flat(5, c.spacing, 10.0f);
        float mid = terrain().extent / 2;
        std::vector<float> before = grid.heights;
        double sum = height_sum(grid);
        ASSERT_TRUE(deform_apply(terrain(), DeformRequest{mid, mid, c.vx, c.vz, c.weight}, c.strength)) << c.what;
        double change = moved(before, grid);
        EXPECT_GT(change, c.least_moved) << c.what;
        // Float heights of 10 ft round at about 1e-6 a write.
        EXPECT_NEAR(height_sum(grid), sum, 1e-3) << c.what;
    }
}

TEST_F(Deform, TheDigIsAtTheRequestAndThePileBehindIt)
{
    flat(5, 1.0f, 10.0f);
    // Pushing the ground toward +x throws the dirt 2 ft toward -x.
    ASSERT_TRUE(deform_apply(terrain(), DeformRequest{32.0f, 32.0f, 1.0f, 0.0f, 16}, 64.0f));
    EXPECT_LT(grid.at(32, 32), 10.0f);
    EXPECT_LT(grid.at(35, 32), 10.0f);  // only dug: 5 ft from the deposit
    EXPECT_GT(grid.at(28, 32), 10.0f);  // only piled: 4 ft from the dig
    EXPECT_EQ(grid.at(26, 32), 10.0f);  // beyond both
    EXPECT_EQ(grid.at(37, 32), 10.0f);
    EXPECT_LT(terrain().lowest, 10.0f);
    EXPECT_GT(terrain().highest, 10.0f);
}

TEST_F(Deform, ThrowsTooSteepAreDiscarded)
{
    struct Case {
        const char* what;
        float slope;
        float vx;
        bool applied;
    };
    // A full-length push throws 2 ft; the default slopes allow 1 ft of rise
    // or fall over that.
    const Case cases[] = {
        {"uphill, steep", 1.0f, -1.0f, false}, {"downhill, steep", 1.0f, 1.0f, false},
        {"uphill, gentle", 0.25f, -1.0f, true}, {"downhill, gentle", 0.25f, 1.0f, true},
        {"no throw on a cliff", 3.0f, 0.125f, true},
    };
    for (const Case& c : cases) {
        slope_x(5, 1.0f, c.slope);
        std::vector<float> before = grid.heights;
        double sum = height_sum(grid);
        EXPECT_EQ(deform_apply(terrain(), DeformRequest{32.0f, 32.0f, c.vx, 0.0f, 16}, 64.0f), c.applied) << c.what;
        EXPECT_EQ(moved(before, grid) > 0.0, c.applied) << c.what;
        EXPECT_NEAR(height_sum(grid), sum, 2e-3) << c.what;
    }
}

TEST_F(Deform, ThrowingDownhillDigsHarder)
{
    // Only the dig reaches a sample 3 ft on the far side of the request.
    auto dug = [&](float downhill) {
        slope_x(5, 1.0f, 0.25f);
        surface().erode[kErodeDownhillScale] = downhill;
        EXPECT_TRUE(deform_apply(terrain(), DeformRequest{32.0f, 32.0f, 1.0f, 0.0f, 16}, 64.0f));
        return double(10.0f + 0.25f * 35.0f) - double(grid.at(35, 32));
    };
    double flat_dig = dug(0.0f);
    double steep_dig = dug(2.0f);
    // Throwing 2 ft down a 1 in 4 slope: 1 + 2 * 0.5 / 2 = 1.5 times.
    EXPECT_GT(flat_dig, 0.0);
    EXPECT_NEAR(steep_dig / flat_dig, 1.5, 1e-3);
}

TEST_F(Deform, DepthLimitsScaleTheDig)
{
    struct Case {
        float depth, outer, inner;
    };
    SurfaceType s{};
    surface_type_defaults(s);
    s.erode_limit[0] = ErodeLimit{0.0f, 1.0f, 1.0f};
    s.erode_limit[1] = ErodeLimit{0.5f, 0.5f, 0.25f};
    s.erode_limit[2] = ErodeLimit{1.0f, 0.0f, 0.0f};
    s.erode_limit_count = 3;
    const Case three[] = {
        {-1.0f, 1.0f, 1.0f},     {0.0f, 1.0f, 1.0f},     {0.25f, 0.75f, 0.625f}, {0.5f, 0.5f, 0.25f},
        {0.75f, 0.25f, 0.125f},  {1.0f, 0.0f, 0.0f},     {5.0f, 0.0f, 0.0f},
    };
    for (const Case& c : three) {
        float outer, inner;
        erode_limit_scales(s, c.depth, outer, inner);
        EXPECT_FLOAT_EQ(outer, c.outer) << c.depth;
        EXPECT_FLOAT_EQ(inner, c.inner) << c.depth;
    }
    // Above the first depth of several, or with only one limit, the first
    // limit's scales hold.
    s.erode_limit[0] = ErodeLimit{0.2f, 0.8f, 0.7f};
    float outer, inner;
    erode_limit_scales(s, 0.0f, outer, inner);
    EXPECT_FLOAT_EQ(outer, 0.8f);
    EXPECT_FLOAT_EQ(inner, 0.7f);
    s.erode_limit[0] = ErodeLimit{0.0f, 2.0f, 3.0f};
    s.erode_limit_count = 1;
    for (float depth : {-5.0f, 0.0f, 5.0f}) {
        erode_limit_scales(s, depth, outer, inner);
        EXPECT_EQ(outer, 2.0f);
        EXPECT_EQ(inner, 3.0f);
    }
}

TEST_F(Deform, GroundDugToTheLastLimitStaysPut)
{
    flat(5, 1.0f, 10.0f);
    surface().erode_limit[1] = ErodeLimit{0.5f, 0.0f, 0.0f};
    surface().erode_limit_count = 2;
    // Already half a foot below the ground as loaded.
    for (float& h : grid.heights)
        h = 9.5f;
    std::vector<float> before = grid.heights;
    EXPECT_TRUE(deform_apply(terrain(), DeformRequest{16.0f, 16.0f, 1.0f, 0.0f, 16}, 64.0f));
    EXPECT_EQ(moved(before, grid), 0.0);
    // A quarter foot down the dig is half as deep as on untouched ground.
    // Compare where only the outer dig reaches: 3 ft from the request, 5 ft
    // from the deposit.
    auto change_at = [&](float height) {
        for (float& h : grid.heights)
            h = height;
        EXPECT_TRUE(deform_apply(terrain(), DeformRequest{16.0f, 16.0f, 1.0f, 0.0f, 16}, 64.0f));
        return double(height) - double(grid.at(19, 16));
    };
    double untouched = change_at(10.0f);
    double quarter = change_at(9.75f);
    EXPECT_GT(untouched, 0.0);
    EXPECT_NEAR(quarter / untouched, 0.5, 1e-3);
}

TEST_F(Deform, StrengthZeroNeverChangesTheGround)
{
    flat(5, 1.0f, 10.0f);
    std::vector<float> before = grid.heights;
    int32_t changes = terrain().change_counter;
    EXPECT_TRUE(deform_apply(terrain(), DeformRequest{16.0f, 16.0f, 1.0f, 0.0f, 16}, 0.0f));
    for (int i = 0; i < 20; i++)
        deform_queue_push(DeformRequest{16.0f, 16.0f, 0.8f, 0.6f, 15});
    EXPECT_EQ(deform_step(terrain(), nullptr, 0.0f, 10), 0);
    EXPECT_EQ(deform_step(terrain(), nullptr, -1.0f, 11), 0);
    EXPECT_EQ(deform_queue_length(), 20);
    EXPECT_EQ(grid.heights, before);
    EXPECT_EQ(terrain().change_counter, changes);
}

TEST_F(Deform, DecodedZeroVectorsDigWithoutThrowing)
{
    flat(5, 1.0f, 10.0f);
    double sum = height_sum(grid);
    EXPECT_TRUE(deform_apply(terrain(), DeformRequest{16.0f, 16.0f, 0.0f, 0.0f, 16}, 64.0f));
    for (float h : grid.heights)
        ASSERT_TRUE(std::isfinite(h));
    EXPECT_NEAR(height_sum(grid), sum, 1e-3);
    EXPECT_FALSE(deform_apply(terrain(), DeformRequest{NAN, 16.0f, 1.0f, 0.0f, 16}, 64.0f));
}

TEST_F(Deform, OffTheGridTheSumsStillCountWhatIsNotWritten)
{
    flat(5, 1.0f, 10.0f);
    double inside = bump_add(terrain(), 16.0f, 16.0f, 4.0f, -1.0f);
    flat(5, 1.0f, 10.0f);
    double sum = height_sum(grid);
    double corner = bump_add(terrain(), 0.0f, 0.0f, 4.0f, -1.0f);
    // The whole circle counts; about a quarter of it is on the grid.
    EXPECT_DOUBLE_EQ(corner, inside);
    double written = height_sum(grid) - sum;
    EXPECT_LT(written, 0.0);
    EXPECT_GT(written, 0.5 * inside);
}

TEST_F(Deform, ASpreadWithAFalloffSumBelowOnePutsDownLess)
{
    flat(5, 1.0f, 10.0f);
    double sum = height_sum(grid);
    // Four samples 0.71 ft away at falloff 0.207 each.
    double put = bump_spread(terrain(), 10.5f, 10.5f, 1.0f, 1.0f);
    EXPECT_NEAR(put, 4 * (1 - 3 * 0.5 + 2 * pow(0.5, 1.5)), 1e-6);
    EXPECT_NEAR(height_sum(grid) - sum, put, 1e-5);
    EXPECT_LT(put, 1.0);
}

// --- Applying from the queue, near the rider --------------------------------------

TEST_F(Deform, AFrameAppliesAFewAndMoreOfABacklog)
{
    flat(5, 1.0f, 10.0f);
    struct Case {
        int32_t queued, applied;
    };
    const Case cases[] = {{3, 3}, {100, 4}, {600, 5}, {8192, 20}, {10000, 51}};
    for (const Case& c : cases) {
        deform_queue_clear();
        for (int32_t i = 0; i < c.queued; i++)
            deform_queue_push(DeformRequest{float(i % 32), 16.0f, 0.6f, 0.8f, 1});
        EXPECT_EQ(deform_step(terrain(), nullptr, 0.01f, 0), c.applied) << c.queued;
        EXPECT_EQ(deform_queue_length(), c.queued - c.applied) << c.queued;
    }
}

TEST_F(Deform, RequestsNearTheRiderWaitUntilTheDeadline)
{
    flat(6, 1.0f, 10.0f);
    const float rider[2] = {59.0f, 50.0f};
    deform_queue_push(DeformRequest{50.0f, 50.0f, 1.0f, 0.0f, 16});  // 9 ft away
    deform_queue_push(DeformRequest{80.0f, 50.0f, 1.0f, 0.0f, 16});
    EXPECT_EQ(deform_step(terrain(), rider, 1.0f, 1000), 0);
    EXPECT_EQ(deform_step(terrain(), rider, 1.0f, 1100), 0);  // the deadline is not pushed back
    EXPECT_EQ(deform_step(terrain(), rider, 1.0f, 1255), 0);
    EXPECT_EQ(deform_queue_length(), 2);
    // 256 tics after the first wait both go, the rider ignored.
    EXPECT_EQ(deform_step(terrain(), rider, 1.0f, 1256), 2);
    EXPECT_EQ(deform_queue_length(), 0);

    // The wait is over: a new request near the rider waits again.
    deform_queue_push(DeformRequest{55.0f, 55.0f, 1.0f, 0.0f, 16});
    EXPECT_EQ(deform_step(terrain(), rider, 1.0f, 1257), 0);
    // Once the rider has moved on it goes at once.
    const float away[2] = {70.0f, 50.0f};
    EXPECT_EQ(deform_step(terrain(), away, 1.0f, 1258), 1);
    // 11 ft away never waits; without a rider nothing waits.
    deform_queue_push(DeformRequest{48.0f, 50.0f, 1.0f, 0.0f, 16});
    EXPECT_EQ(deform_step(terrain(), rider, 1.0f, 1259), 1);
    deform_queue_push(DeformRequest{59.0f, 50.0f, 1.0f, 0.0f, 16});
    EXPECT_EQ(deform_step(terrain(), nullptr, 1.0f, 1260), 1);
}

TEST_F(Deform, ABacklogDoesNotWaitForTheRider)
{
    flat(6, 1.0f, 10.0f);
    const float rider[2] = {50.0f, 50.0f};
    for (int32_t i = 0; i < 8193; i++)
        deform_queue_push(DeformRequest{50.0f, 50.0f, 1.0f, 0.0f, 1});
    EXPECT_EQ(deform_step(terrain(), rider, 0.01f, 5), 20);
    EXPECT_EQ(deform_step(terrain(), rider, 0.01f, 6), 0);  // 8173 left: waits again
}

// --- Change counter, the listener, freezing ---------------------------------------

// Every change of heights reaches the terrain's listener as the rectangle of
// samples it touched (the drawing side turns them into dirty blocks).
std::vector<std::array<int, 4>> g_heard;
void hear_change(int c0, int r0, int c1, int r1)
{
    g_heard.push_back({c0, r0, c1, r1});
}

class DeformListened : public Deform {
protected:
    void SetUp() override
    {
        Deform::SetUp();
        flat(7, 1.0f, 10.0f);
        g_heard.clear();
        terrain_set_listener(TerrainListener{hear_change, nullptr});
    }
    void TearDown() override
    {
        terrain_set_listener(TerrainListener{});
        Deform::TearDown();
    }
    // Whether some heard rectangle holds sample (c, r).
    static bool heard(int c, int r)
    {
        for (const auto& h : g_heard)
            if (h[0] <= c && c <= h[2] && h[1] <= r && r <= h[3])
                return true;
        return false;
    }
};

TEST_F(DeformListened, EachChangeTellsTheListenerTheSamplesItTouched)
{
    ASSERT_TRUE(deform_apply(terrain(), DeformRequest{200.0f, 60.0f, 1.0f, 0.0f, 16}, 8.0f));
    EXPECT_EQ(terrain().change_counter, 3);
    ASSERT_EQ(g_heard.size(), 3u) << "outer dig, inner dig, deposit";
    EXPECT_TRUE(heard(200, 60));
    for (const auto& h : g_heard) {
        EXPECT_LE(h[0], h[2]);
        EXPECT_LE(h[1], h[3]);
        EXPECT_GT(h[0], 128) << "all right of the middle";
        EXPECT_LT(h[3], 128) << "all below the middle";
    }
    std::vector<float> before = grid.heights;
    g_heard.clear();
    bump_add(terrain(), 128.0f, 200.0f, 4.0f, 0.5f);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_TRUE(heard(126, 200) && heard(130, 200));
    // Every sample that changed is inside what was heard, and none outside.
    int changed = 0;
    for (int r = 0; r < terrain().samples; r++) {
        for (int c = 0; c < terrain().samples; c++) {
            if (grid.at(c, r) == before[size_t(r) * size_t(terrain().samples) + size_t(c)])
                continue;
            changed++;
            EXPECT_TRUE(heard(c, r)) << c << ", " << r;
        }
    }
    EXPECT_GT(changed, 0);
}

TEST_F(DeformListened, FrozenGroundTellsNothing)
{
    deform_set_frozen(true);
    bump_add(terrain(), 60.0f, 60.0f, 4.0f, -1.0f);
    bump_spread(terrain(), 60.0f, 60.0f, 4.0f, 1.0f);
    EXPECT_TRUE(g_heard.empty());
    terrain_set_listener(TerrainListener{});
    deform_set_frozen(false);
    bump_add(terrain(), 60.0f, 60.0f, 4.0f, -1.0f);
    EXPECT_EQ(terrain().change_counter, 1) << "without a listener the ground still changes";
}

}  // namespace
