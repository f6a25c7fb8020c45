// Solid playback riders pulled toward their records.
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Strength falls out of the table: zero at presence 0.75 and above; spring grows 20000 per unit of
// presence below 0.75 (0.625 gives 2500) up to 5000 at 0.5, then 90000 per unit (0.25 gives
// 27500); damper is a tenth of the spring, never over 500.
TEST(PresencePull, StrengthFollowsThePresence)
{
    struct Case {
        float presence;
        double spring;
        double damper;
    };
    const Case cases[] = {
        {1.0f, 0, 0},       {0.8f, 0, 0},        {0.75f, 0, 0},       {0.7f, 1000, 100},
        {0.625f, 2500, 250}, {0.5f, 5000, 500},   {0.375f, 16250, 500}, {0.25f, 27500, 500},
        {0.0f, 50000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presence);
        PullStrength s = presence_pull_strength(c.presence);
        EXPECT_NEAR(s.spring, c.spring, 1e-3);
        EXPECT_NEAR(s.damper, c.damper, 1e-3);
    }
}

// Quaternions are w, x, y, z; the error is the rotation from the first to the second, as axis
// times angle.
TEST(PresencePull, RotationErrorIsAxisTimesAngleTheShortWay)
{
    const double identity[4] = {1, 0, 0, 0};
    // 90 degrees about y.
    const double quarter[4] = {cos(M_PI / 4), 0, sin(M_PI / 4), 0};
    double e[3];
    rotation_error(identity, quarter, e);
    EXPECT_NEAR(e[0], 0, 1e-12);
    EXPECT_NEAR(e[1], M_PI / 2, 1e-12);
    EXPECT_NEAR(e[2], 0, 1e-12);
    rotation_error(quarter, identity, e);
    EXPECT_NEAR(e[1], -M_PI / 2, 1e-12);
    // The same orientation written with the opposite sign is no rotation.
    const double negated[4] = {-quarter[0], 0, -quarter[2], 0};
    rotation_error(quarter, negated, e);
    EXPECT_NEAR(e[0] * e[0] + e[1] * e[1] + e[2] * e[2], 0, 1e-20);
    // 270 degrees one way is 90 the other.
    const double three_quarters[4] = {cos(3 * M_PI / 4), 0, sin(3 * M_PI / 4), 0};
    rotation_error(identity, three_quarters, e);
    EXPECT_NEAR(e[1], -M_PI / 2, 1e-12);
}

// Each test gets a fresh world; riders are freed before the world that holds their bodies is
// destroyed.
class PresencePullWorld : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim_world_create()); }
    void TearDown() override
    {
        rider_free_all();
        sim_world_destroy();
    }
};

TEST_F(PresencePullWorld, PullsTheFrameTowardTheRecordWithinTheLimits)
{
    RiderIdentity who{};
    RiderSlot* r = rider_create(0, kRiderPlayback, bike_lookup("cr125"), who);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->state.presence, 0.0f) << "playback riders start as ghosts";
    EXPECT_FALSE(dBodyIsEnabled(r->parts.body[kBodyFrame]));
    // Raising presence above zero turns the frame body on.
    rider_set_presence(*r, 0.5f);
    EXPECT_TRUE(dBodyIsEnabled(r->parts.body[kBodyFrame]));

    dBodyID frame = r->parts.body[kBodyFrame];
    const dReal* p = dBodyGetPosition(frame);
    // Target 0.1 ft along x, no velocity, identity rotation; at presence 0.5 the spring is 5000,
    // so 500 lbf along x.
    PullTarget target{{p[0] + 0.1, p[1], p[2]}, {0, 0, 0}, {1, 0, 0, 0}};
    rider_pull_toward(*r, target);
    const dReal* f = dBodyGetForce(frame);
    EXPECT_NEAR(f[0], 500.0, 1e-6) << "5000 lbf/ft over 0.1 ft";
    EXPECT_NEAR(f[1], 0.0, 1e-9);

    // Far away the force is cut to 2500 lbf along the same direction; a
    // turned record gives a torque about the vertical, also cut.
    dBodySetForce(frame, 0, 0, 0);
    // Offset (30, 0, 40) is 50 ft; 5000 times 50 is cut to 2500, keeping the direction (0.6, 0,
    // 0.8): 1500 and 2000.
    target.position[0] = p[0] + 30.0;
    target.position[2] = p[2] + 40.0;
    target.rotation[0] = cos(M_PI / 4);
    target.rotation[2] = sin(M_PI / 4);
    rider_pull_toward(*r, target);
    f = dBodyGetForce(frame);
    EXPECT_NEAR(f[0], 1500.0, 1e-6);
    EXPECT_NEAR(f[2], 2500.0 * 0.8, 1e-6);
    const dReal* t = dBodyGetTorque(frame);
    EXPECT_NEAR(t[1], 2500.0, 1e-6) << "5000 lbf*ft/rad over a quarter turn, cut";

    // Solid enough, nothing pulls.
    dBodySetForce(frame, 0, 0, 0);
    dBodySetTorque(frame, 0, 0, 0);
    // Presence 1.0 is above 0.75, so spring and damper are zero.
    rider_set_presence(*r, 1.0f);
    rider_pull_toward(*r, target);
    EXPECT_EQ(dBodyGetForce(frame)[0], 0.0);
    EXPECT_EQ(dBodyGetTorque(frame)[1], 0.0);
}

}  // namespace
