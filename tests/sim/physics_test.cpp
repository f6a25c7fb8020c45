// Bikes in the real physics world on ground built in memory: standing on
// the suspension, landing a drop, every bike of the table staying sane, and
// the same start giving the same state bit for bit.
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/shape.h"
#include "sim/world.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int32_t kTicsPerSecond = 128;
constexpr double kPi = 3.14159265358979323846;
// The ground: 129 x 129 samples 4 ft apart, 10 ft up, so that nothing can
// pass for right by measuring from zero.
constexpr int kGroundExponent = 6;
constexpr float kGroundSpacing = 4.0f;
constexpr float kGroundHeight = 10.0f;
constexpr double kMiddle = 256.0;

int32_t bike_index(const char* name)
{
    int32_t i = bike_lookup(name);
    EXPECT_GE(i, 0) << name;
    return i;
}

class BikePhysics : public testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TestDataFolder>(SL_BUILD_DIR);
        ASSERT_TRUE(sim_world_create());
        ode_messages_catch();
        ground_plane(ground, kGroundExponent, kGroundSpacing, kGroundHeight, 0, 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(ode_message_count(), 0) << ode_first_message();
        for (dJointID& hold : holds)
            roll_hold_destroy(hold);
        holds.clear();
        rider_free_all();
        sim_world_destroy();
        data.reset();
    }

    // A rider of bike `name` placed at (x, z) facing -z.
    RiderSlot* place(int32_t slot, const char* name, double x, double z)
    {
        RiderSlot* r = rider_create(slot, kRiderLocal, bike_index(name), RiderIdentity{});
        if (r)
            rider_place(*r, ground.terrain, x, z, 0.0);
        return r;
    }
    void hold_upright(const RiderSlot& r) { holds.push_back(roll_hold_create(r)); }
    void step() { sim_tic(ground.terrain, tic++); }
    double ground_under(const double* p) const { return terrain_height(ground.terrain, float(p[0]), float(p[2])); }
    double frame_height(const RiderSlot& r) const
    {
        const dReal* p = dBodyGetPosition(r.parts.body[kBodyFrame]);
        return p[1] - ground_under(p);
    }

    std::unique_ptr<TestDataFolder> data;
    TestGround ground;
    std::vector<dJointID> holds;
    int32_t tic = 0;
};

// How far the rider's lowest point reaches into the ground: each tyre's
// depth over its tube radius (above 1 the wheel circle itself is under
// ground) and each part sphere's centre below the ground (above 0 the
// sphere's centre is under ground).
struct GroundReach {
    double tyre;    // largest depth / minor radius
    double sphere;  // largest (depth - radius); negative while every centre is above
};

GroundReach ground_reach(RiderSlot& r, const Terrain& terrain)
{
    GroundReach reach = {0.0, -INFINITY};
    const BikeSpec& bike = bike_record(r.parts.bike);
    const BikeWheel* wheels[2] = {&bike.front_wheel, &bike.rear_wheel};
    const int32_t bodies[2] = {kBodyFrontWheel, kBodyRearWheel};
    for (int i = 0; i < 2; i++) {
        TyreTorus t = tyre_torus_of_body(r.parts.body[bodies[i]], wheels[i]->torus_major, wheels[i]->torus_minor);
        TireTouch touch;
        if (tire_find_contact(terrain, t.centre, t.axle, t.major, t.minor, touch))
            reach.tyre = std::max(reach.tyre, touch.depth / t.minor);
    }
    rider_place_shapes(r);
    for (const ShapeInstance& part : r.shape) {
        for (const ShapeSphere& s : part.world) {
            GroundTouch touch;
            if (sphere_ground_touch(terrain, s.centre, s.radius, touch))
                reach.sphere = std::max(reach.sphere, touch.depth - s.radius);
        }
    }
    return reach;
}

}  // namespace

// A cr125 held upright on flat ground comes to rest on its suspension with
// a sag a rider would set up (a tenth to under half of each travel) and
// then stays put.
TEST_F(BikePhysics, HeldUprightTheCr125SettlesWithinThreeSecondsAtARidersSag)
{
    RiderSlot* r = place(0, "cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    hold_upright(*r);
    for (int32_t i = 0; i < 3 * kTicsPerSecond; i++)
        step();
    ASSERT_TRUE(rider_state_finite(*r));
    EXPECT_LT(rider_top_speed(*r), 0.05) << "still moving after 3 s";
    // It stands on both tyres, not on a part.
    EXPECT_GT(r->tire[0].depth, 0.0);
    EXPECT_GT(r->tire[1].depth, 0.0);
    EXPECT_FALSE(r->state.part_touch);

    double fork = fork_compression(*r);
    double shock = shock_compression(*r);
    EXPECT_GE(fork, 0.10);
    EXPECT_LE(fork, 0.45);
    EXPECT_GE(shock, 0.10);
    EXPECT_LE(shock, 0.45);

    double low = INFINITY, high = -INFINITY;
    for (int32_t i = 0; i < 2 * kTicsPerSecond; i++) {
        step();
        double h = frame_height(*r);
        low = std::min(low, h);
        high = std::max(high, h);
    }
    EXPECT_LE(high - low, 0.01) << "frame height " << low << " .. " << high;
    printf("cr125 at rest: fork sag %.3f, shock sag %.3f, frame %.4f ft over the ground\n", fork, shock, high);
}

// Dropped from 2 ft above where it would be placed, a bike lands on its
// tyres, rebounds on the suspension and comes to rest where the same bike
// placed gently does. At no tic does a wheel circle or a part's sphere
// centre go under the ground, nor a suspension joint past its travel.
TEST_F(BikePhysics, DroppedTwoFeetTheBikeLandsOnItsSuspensionAndSettles)
{
    RiderSlot* dropped = place(0, "cr125", kMiddle, kMiddle);
    RiderSlot* placed = place(1, "cr125", kMiddle + 40.0, kMiddle);
    ASSERT_NE(dropped, nullptr);
    ASSERT_NE(placed, nullptr);
    rider_shift(*dropped, 0, 2.0, 0);
    hold_upright(*dropped);
    hold_upright(*placed);
    double start = frame_height(*dropped);

    // The suspension joints stop at their ends with some give; a fiftieth of
    // the travel past an end is the most they may be pushed.
    constexpr double kStopGive = 0.02;
    double lowest = INFINITY;
    double deepest_tyre = 0, deepest_sphere = -INFINITY;
    double most_fork = 0, most_shock = 0, least_fork = 0, least_shock = 0;
    double rebound = 0;  // fastest rise of the frame after first touching
    bool landed = false;
    for (int32_t i = 0; i < 4 * kTicsPerSecond; i++) {
        step();
        ASSERT_TRUE(rider_state_finite(*dropped)) << "tic " << i;
        GroundReach reach = ground_reach(*dropped, ground.terrain);
        deepest_tyre = std::max(deepest_tyre, reach.tyre);
        deepest_sphere = std::max(deepest_sphere, reach.sphere);
        double fork = fork_compression(*dropped), shock = shock_compression(*dropped);
        most_fork = std::max(most_fork, fork);
        most_shock = std::max(most_shock, shock);
        least_fork = std::min(least_fork, fork);
        least_shock = std::min(least_shock, shock);
        lowest = std::min(lowest, frame_height(*dropped));
        landed = landed || dropped->tire[0].depth > 0 || dropped->tire[1].depth > 0;
        if (landed)
            rebound = std::max(rebound, dBodyGetLinearVel(dropped->parts.body[kBodyFrame])[1]);
    }
    EXPECT_TRUE(landed);
    EXPECT_LT(deepest_tyre, 1.0) << "a wheel circle went under the ground";
    EXPECT_LT(deepest_sphere, 0.0) << "a part sphere's centre went under the ground";
    EXPECT_LE(most_fork, 1.0 + kStopGive);
    EXPECT_LE(most_shock, 1.0 + kStopGive);
    EXPECT_GE(least_fork, -kStopGive);
    EXPECT_GE(least_shock, -kStopGive);
    // It fell the 2 ft and more, into the suspension, and came back up.
    EXPECT_LT(lowest, start - 2.0);
    EXPECT_GT(rebound, 0.5) << "no rebound off the suspension";

    EXPECT_LT(rider_top_speed(*dropped), 0.05);
    EXPECT_NEAR(frame_height(*dropped), frame_height(*placed), 0.02);
    EXPECT_NEAR(fork_compression(*dropped), fork_compression(*placed), 0.02);
    EXPECT_NEAR(shock_compression(*dropped), shock_compression(*placed), 0.02);
    printf("2 ft drop: frame from %.3f down to %.3f ft, fork up to %.3f, shock up to %.3f of travel, "
           "tyre depth up to %.3f of the tube, rebound %.2f ft/s, shapes %s\n",
           start, lowest, most_fork, most_shock, deepest_tyre, rebound,
           stock_shapes_loaded(*dropped) ? "loaded" : "missing");
}

// Every bike of the table, held upright for 2 s on flat ground, keeps
// finite values at every tic and ends up standing still at a height a bike
// can have.
TEST_F(BikePhysics, EveryBikeStandsTwoSecondsWithSaneValues)
{
    for (int32_t index = 0; index < kBikeCount; index++) {
        const BikeSpec& bike = bike_record(index);
        SCOPED_TRACE(bike.name);
        RiderSlot* r = rider_create(0, kRiderLocal, index, RiderIdentity{});
        ASSERT_NE(r, nullptr);
        rider_place(*r, ground.terrain, kMiddle, kMiddle, 0.0);
        dJointID hold = roll_hold_create(*r);
        bool finite = true;
        for (int32_t i = 0; i < 2 * kTicsPerSecond && finite; i++) {
            step();
            finite = rider_state_finite(*r);
            EXPECT_TRUE(finite) << "tic " << i;
        }
        if (finite) {
            // At rest the frame sits lower than fully extended (plus the
            // quarter-foot placing step) and well clear of the ground.
            double h = frame_height(*r);
            EXPECT_GT(h, 1.0);
            EXPECT_LT(h, double(bike.frame_position[1]) + 0.25);
            EXPECT_LT(rider_top_speed(*r), 0.25);
            const dReal* p = dBodyGetPosition(r->parts.body[kBodyFrame]);
            EXPECT_NEAR(p[0], kMiddle, 0.5);
            EXPECT_NEAR(p[2], kMiddle + double(bike.frame_position[2]), 0.5);
            double fork = fork_compression(*r), shock = shock_compression(*r);
            EXPECT_GT(fork, 0.0);
            EXPECT_LT(fork, 1.0);
            EXPECT_GT(shock, 0.0);
            EXPECT_LT(shock, 1.0);
        }
        roll_hold_destroy(hold);
        rider_free(0);
    }
}

namespace {

// The collision shapes the determinism check runs with: its own, so that
// retuning the release's shapes does not move the hash. Each is a few
// spheres in the part's frame: centre, radius, friction, spring, damping.
const char* const kDeterminismShapes[][2] = {
    {"generic_frame.shp",
     "4\n"
     "0 0.2 -1.2 0.5 0.8 2500 250\n"
     "0 0.3 0 0.6 0.8 2500 250\n"
     "0 0.1 1.2 0.5 0.8 2500 250\n"
     "0 -0.6 0 0.35 0.8 2500 250\n"},
    {"generic_fork_upper.shp", "2\n0 0.4 0 0.25 0.8 2500 250\n-0.9 0.5 0.2 0.2 0.8 2500 250\n"},
    {"generic_fork_lower.shp", "1\n0 0 0 0.2 0.8 2500 250\n"},
    {"generic_swingarm.shp", "2\n0.3 0 0 0.2 0.8 2500 250\n-0.3 0 0 0.2 0.8 2500 250\n"},
    {"generic_rider.shp", "2\n0 0 0 0.6 0.8 2500 250\n0 1.3 -0.2 0.45 0.8 2500 250\n"},
};

// Two cr125s and a crf450(2011), 10 ft apart on ground falling 5 degrees
// ahead of them, left to themselves for 2 s: they roll off down the slope,
// the crf450 turned a little, and the first cr125 is tipped so that it
// falls over and its parts meet the ground. Returns the state of every
// body hashed.
uint64_t run_determinism_scenario(const Terrain& ground)
{
    struct Start {
        const char* bike;
        double heading;
        double roll_rate;  // rad/s about the frame's long axis
    };
    const Start starts[] = {{"cr125", 0.0, 1.5}, {"cr125", 0.0, 0.0}, {"crf450(2011)", 0.3, 0.0}};
    for (int32_t slot = 0; slot < 3; slot++) {
        const Start& s = starts[slot];
        RiderSlot* r = rider_create(slot, kRiderLocal, bike_lookup(s.bike), RiderIdentity{});
        if (!r)
            return 0;
        rider_place(*r, ground, kMiddle + 10.0 * slot, kMiddle, s.heading);
        dBodySetAngularVel(r->parts.body[kBodyFrame], 0, 0, s.roll_rate);
    }
    for (int32_t tic = 0; tic < 2 * kTicsPerSecond; tic++)
        sim_tic(ground, tic);
    return riders_state_hash();
}

class Determinism : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/sl_sim_shapes_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = std::string(pattern) + "/";
        for (const auto& [name, text] : kDeterminismShapes) {
            std::ofstream out(root + name, std::ios::binary);
            out << text;
            ASSERT_TRUE(out.good());
        }
        data = std::make_unique<TestDataFolder>(root.c_str());
        ground_plane(ground, kGroundExponent, kGroundSpacing, kGroundHeight, 0, tan(5.0 * kPi / 180.0));
    }
    void TearDown() override
    {
        rider_free_all();
        sim_world_destroy();
        data.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string root;
    std::unique_ptr<TestDataFolder> data;
    TestGround ground;
};

}  // namespace

// The hash of the scenario's end state. It is the same in every build
// (debug or optimised, either compiler) because nothing in the simulation
// may depend on how the code was compiled. When the simulation is changed
// on purpose, run this test: it prints the new value; put it here. Never
// change it for any other reason: a different hash means the bikes move
// differently.
constexpr uint64_t kDeterminismHash = 0x41f6453239c5ee2aull;

TEST_F(Determinism, TheSameStartGivesTheSameStateBitForBit)
{
    ASSERT_TRUE(sim_world_create());
    ode_messages_catch();
    uint64_t first = run_determinism_scenario(ground.terrain);
    EXPECT_EQ(ode_message_count(), 0) << ode_first_message();
    ASSERT_EQ(rider_count(), 3);
    for (int32_t slot = 0; slot < 3; slot++) {
        ASSERT_TRUE(stock_shapes_loaded(*g_riders[slot])) << "the test's own shapes did not load";
        ASSERT_TRUE(rider_state_finite(*g_riders[slot]));
        // The run went somewhere: each rolled at least a foot down the
        // slope.
        double start_z = kMiddle + double(bike_record(g_riders[slot]->parts.bike).frame_position[2]);
        EXPECT_LT(dBodyGetPosition(g_riders[slot]->parts.body[kBodyFrame])[2], start_z - 1.0);
    }
    // The tipped one lies on its side (its frame's up axis near level) and
    // its parts touched the ground.
    EXPECT_LT(fabs(dBodyGetRotation(g_riders[0]->parts.body[kBodyFrame])[5]), 0.5);
    EXPECT_TRUE(g_riders[0]->state.part_touch);
    rider_free_all();
    sim_world_destroy();

    ASSERT_TRUE(sim_world_create());
    ode_messages_catch();
    uint64_t second = run_determinism_scenario(ground.terrain);
    EXPECT_EQ(ode_message_count(), 0) << ode_first_message();
    EXPECT_EQ(first, second) << "two runs in one process differ";
    printf("determinism hash: 0x%016" PRIx64 "\n", first);
    EXPECT_EQ(first, kDeterminismHash) << "the simulation's result changed; see kDeterminismHash";
}
