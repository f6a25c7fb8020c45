// Rider slots in the real physics world: placing a bike on sloped ground,
// what freeing a rider leaves in the world, and riders pushing each other
// apart.
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/world.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;
constexpr double kPlaceStep = 0.25;
constexpr double kMiddle = 256.0;

class Riders : public testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TestDataFolder>(SL_BUILD_DIR);
        ASSERT_TRUE(sim_world_create());
        ode_messages_catch();
        ground_plane(ground, 6, 4.0f, 10.0f, 0, 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(ode_message_count(), 0) << ode_first_message();
        for (dJointID hold : holds)
            roll_hold_destroy(hold);
        holds.clear();
        rider_free_all();
        sim_world_destroy();
        data.reset();
    }

    RiderSlot* place(int32_t slot, double x, double z, double heading = 0.0)
    {
        RiderSlot* r = rider_create(slot, kRiderLocal, bike_lookup("cr125"), RiderIdentity{});
        if (r)
            rider_place(*r, ground.terrain, x, z, heading);
        return r;
    }

    std::unique_ptr<TestDataFolder> data;
    TestGround ground;
    std::vector<dJointID> holds;
};

int32_t joints_on(const RiderSlot& r, int32_t body)
{
    return dBodyGetNumJoints(r.parts.body[body]);
}

bool has_force(const RiderSlot& r, int32_t body)
{
    const dReal* f = dBodyGetForce(r.parts.body[body]);
    return f[0] != 0 || f[1] != 0 || f[2] != 0;
}

}  // namespace

// On flat and 20 degree ground, whichever way the slope runs under the bike,
// placing stands the bike's origin a whole number of 0.25 ft steps above
// the ground under it: the lowest step at which nothing touches. The origin
// lies ahead of the front wheel, so with the nose uphill the ground under
// the wheels is lower than under the origin and the bike is not lifted at
// all. Probing leaves no contact joint behind.
TEST_F(Riders, PlacingLiftsTheBikeInQuarterFootStepsUntilItNoLongerTouches)
{
    struct Case {
        const char* what;
        double slope_x, slope_z;  // rise per foot
        double heading;
        bool lifted;
    };
    const double steep = tan(20 * kDegrees);
    const Case cases[] = {
        // Fully extended, the tyres reach below the origin.
        {"flat", 0, 0, 0, true},
        {"nose uphill", 0, -steep, 0, false},
        {"nose downhill", 0, steep, 0, true},
        {"leaning across", steep, 0, 0, true},
        {"turned a quarter, nose uphill", -steep, 0, kPi / 2, false},
        {"turned a quarter, nose downhill", steep, 0, kPi / 2, true},
        {"turned, slope on the diagonal", steep * sqrt(0.5), steep * sqrt(0.5), 2.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ground_plane(ground, 6, 4.0f, 100.0f, c.slope_x, c.slope_z);
        RiderSlot* r = place(0, kMiddle, kMiddle, c.heading);
        ASSERT_NE(r, nullptr);
        double under = terrain_height(ground.terrain, float(kMiddle), float(kMiddle));
        double steps = (rider_origin_height(*r) - under) / kPlaceStep;
        double whole = std::round(steps);
        EXPECT_NEAR(steps, whole, 1e-9);
        EXPECT_EQ(whole >= 1.0, c.lifted) << whole << " steps";
        EXPECT_FALSE(rider_touches_world(*r, ground.terrain));
        WorldCensus census = world_census(g_sim.world);
        EXPECT_EQ(census.joints, kBikeJointCount);
        EXPECT_EQ(census.contacts, 0) << "probing left contact joints";

        if (whole >= 1.0) {
            bike_place(r->parts, bike_pose(kMiddle, under + (whole - 1.0) * kPlaceStep, kMiddle, c.heading));
            bike_reseat_rider(r->parts);
            EXPECT_TRUE(rider_touches_world(*r, ground.terrain)) << "one step lower does not touch";
        }
        rider_free(0);
    }
}

// Freeing a rider takes its seven bodies and six joints out of the world and
// leaves every other rider's; the one left goes on simulating.
TEST_F(Riders, FreeingARiderDestroysItsBodiesAndJoints)
{
    WorldCensus empty = world_census(g_sim.world);
    ASSERT_EQ(empty.bodies, 0);
    ASSERT_EQ(empty.joints, 0);
    RiderSlot* a = place(3, kMiddle, kMiddle);
    RiderSlot* b = place(7, kMiddle + 20, kMiddle);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    WorldCensus two = world_census(g_sim.world);
    EXPECT_EQ(two.bodies, 2 * kBikeBodyCount);
    EXPECT_EQ(two.joints, 2 * kBikeJointCount);
    for (int32_t tic = 0; tic < 16; tic++)
        sim_tic(ground.terrain, tic);
    two = world_census(g_sim.world);
    EXPECT_EQ(two.bodies, 2 * kBikeBodyCount);
    EXPECT_EQ(two.joints, 2 * kBikeJointCount);

    // Freed with its tyre contacts for the next step already made: they stay
    // in the group, holding nothing, until the tic empties it.
    rider_collide_world(*a, ground.terrain, 16);
    EXPECT_GT(world_census(g_sim.world).contacts, 0);
    rider_free(3);
    EXPECT_EQ(g_riders[3], nullptr);
    EXPECT_EQ(rider_count(), 1);
    WorldCensus one = world_census(g_sim.world);
    EXPECT_EQ(one.bodies, kBikeBodyCount);
    EXPECT_EQ(one.joints, kBikeJointCount);
    // Every joint left still holds two of the remaining rider's bodies.
    for (dJointID joint : b->parts.joint) {
        EXPECT_NE(dJointGetBody(joint, 0), nullptr);
        EXPECT_NE(dJointGetBody(joint, 1), nullptr);
    }
    for (int32_t tic = 16; tic < 32; tic++)
        sim_tic(ground.terrain, tic);
    EXPECT_TRUE(rider_state_finite(*b));

    rider_free_all();
    WorldCensus none = world_census(g_sim.world);
    EXPECT_EQ(none.bodies, 0);
    EXPECT_EQ(none.joints, 0);
    EXPECT_EQ(rider_count(), 0);
}

namespace {

// Riders in a column, nose to tail 7 ft apart (origin to origin): each
// one's front tyre overlaps the rear tyre of the one ahead by about 0.14 ft
// in the wheels' common plane, a shallow overlap with a clear way apart.
constexpr double kColumnSpacing = 7.0;

bool tyres_touch(const RiderSlot& ahead, const RiderSlot& behind)
{
    const BikeSpec& a = bike_record(ahead.parts.bike);
    const BikeSpec& b = bike_record(behind.parts.bike);
    TyreTorus rear = tyre_torus_of_body(ahead.parts.body[kBodyRearWheel], a.rear_wheel.torus_major,
                                        a.rear_wheel.torus_minor);
    TyreTorus front = tyre_torus_of_body(behind.parts.body[kBodyFrontWheel], b.front_wheel.torus_major,
                                         b.front_wheel.torus_minor);
    return torus_collide_torus(rear, nullptr, front, nullptr, kResponseReport, 1.0 / 128.0);
}

double frame_z(const RiderSlot& r)
{
    return dBodyGetPosition(r.parts.body[kBodyFrame])[2];
}

}  // namespace

// Two bikes placed with the front tyre of one in the rear tyre of the other
// are pushed apart by their contacts within a quarter second, each its own
// way, until the tyres clear each other.
TEST_F(Riders, OverlappingRidersArePushedApart)
{
    RiderSlot* ahead = place(0, kMiddle, kMiddle);
    RiderSlot* behind = place(1, kMiddle, kMiddle + kColumnSpacing);
    ASSERT_NE(ahead, nullptr);
    ASSERT_NE(behind, nullptr);
    holds.push_back(roll_hold_create(*ahead));
    holds.push_back(roll_hold_create(*behind));
    ASSERT_TRUE(tyres_touch(*ahead, *behind));
    double ahead_z = frame_z(*ahead);
    double behind_z = frame_z(*behind);
    for (int32_t tic = 0; tic < 32; tic++)
        sim_tic(ground.terrain, tic);
    ASSERT_TRUE(rider_state_finite(*ahead));
    ASSERT_TRUE(rider_state_finite(*behind));
    // Both still stand on their tyres (a cr125's frame rests about 1.7 ft
    // up), not sunk into the ground.
    for (const RiderSlot* r : {ahead, behind}) {
        const dReal* p = dBodyGetPosition(r->parts.body[kBodyFrame]);
        EXPECT_GT(p[1] - terrain_height(ground.terrain, float(p[0]), float(p[2])), 1.5);
    }
    // The bike ahead faces -z.
    EXPECT_LT(frame_z(*ahead), ahead_z - 0.02);
    EXPECT_GT(frame_z(*behind), behind_z + 0.02);
    EXPECT_FALSE(tyres_touch(*ahead, *behind)) << "the tyres still overlap";
    printf("pushed apart: %.3f ft ahead, %.3f ft back\n", ahead_z - frame_z(*ahead), frame_z(*behind) - behind_z);
}

// Within one tic the first pair that touches gets contact joints; a rider
// that already touched someone this tic meets the next rider with forces
// instead, so the third rider is pushed without a joint of its own. The
// next tic starts over with joints.
TEST_F(Riders, ARiderAlreadyTouchedThisTicMeetsTheNextWithForces)
{
    RiderSlot* a = place(0, kMiddle, kMiddle);
    RiderSlot* b = place(1, kMiddle, kMiddle + kColumnSpacing);
    RiderSlot* c = place(2, kMiddle, kMiddle + 2 * kColumnSpacing);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    int32_t a_joints = joints_on(*a, kBodyRearWheel);
    int32_t c_joints = joints_on(*c, kBodyFrontWheel);

    RiderTouch first = rider_collide_riders(*a, *b, 5);
    EXPECT_TRUE(first.a & kPartRearWheel);
    EXPECT_TRUE(first.b & kPartFrontWheel);
    EXPECT_GT(joints_on(*a, kBodyRearWheel), a_joints);
    EXPECT_FALSE(has_force(*a, kBodyRearWheel));
    EXPECT_FALSE(has_force(*b, kBodyFrontWheel));
    EXPECT_EQ(a->state.last_touch_tic, 5);
    EXPECT_EQ(b->state.last_touch_tic, 5);

    RiderTouch second = rider_collide_riders(*b, *c, 5);
    EXPECT_TRUE(second.a & kPartRearWheel);
    EXPECT_TRUE(second.b & kPartFrontWheel);
    EXPECT_EQ(joints_on(*c, kBodyFrontWheel), c_joints) << "the later touch made joints";
    EXPECT_TRUE(has_force(*b, kBodyRearWheel));
    // c is pushed back, away from b: toward +z.
    EXPECT_GT(dBodyGetForce(c->parts.body[kBodyFrontWheel])[2], 0.0);
    EXPECT_EQ(c->state.last_touch_tic, 5);

    dJointGroupEmpty(g_sim.contacts);
    RiderTouch next = rider_collide_riders(*b, *c, 6);
    EXPECT_TRUE(next.b & kPartFrontWheel);
    EXPECT_GT(joints_on(*c, kBodyFrontWheel), c_joints) << "a new tic starts with joints again";
    dJointGroupEmpty(g_sim.contacts);
}

// Riders meet each other fastest first, equal speeds by slot. A rider
// whose bodies blew up has a speed that is not a number: it counts as
// standing still, and the order stays a strict weak order over any mix of
// speeds (std::sort relies on that to stay inside the array it sorts).
TEST(RiderOrder, ASpeedThatIsNotANumberCountsAsStandingStill)
{
    const double nan = std::nan("");
    struct Mover {
        double speed;
        int32_t slot;
    };
    const Mover movers[] = {{nan, 4}, {0.0, 2}, {30.0, 7}, {-nan, 1}, {0.0, 6},
                            {30.0, 3}, {INFINITY, 9}, {12.5, 0}, {nan, 5}, {-0.0, 8}};
    auto first = [](const Mover& a, const Mover& b) { return rider_meets_first(a.speed, a.slot, b.speed, b.slot); };
    for (const Mover& a : movers) {
        EXPECT_FALSE(first(a, a)) << a.slot;
        for (const Mover& b : movers) {
            if (a.slot == b.slot)
                continue;
            // Distinct slots are never equivalent: exactly one comes first.
            EXPECT_NE(first(a, b), first(b, a)) << a.slot << " against " << b.slot;
            for (const Mover& c : movers) {
                if (first(a, b) && first(b, c)) {
                    EXPECT_TRUE(first(a, c)) << a.slot << " " << b.slot << " " << c.slot;
                }
            }
        }
    }

    // Whatever order they arrive in, they sort the same way.
    const int32_t expected[] = {9, 3, 7, 0, 1, 2, 4, 5, 6, 8};
    std::vector<Mover> v(std::begin(movers), std::end(movers));
    for (int round = 0; round < 24; round++) {
        std::rotate(v.begin(), v.begin() + 3, v.end());
        if (round % 2)
            std::reverse(v.begin(), v.end());
        std::vector<Mover> sorted = v;
        std::sort(sorted.begin(), sorted.end(), first);
        for (size_t i = 0; i < sorted.size(); i++)
            EXPECT_EQ(sorted[i].slot, expected[i]) << "round " << round << " place " << i;
    }
}
