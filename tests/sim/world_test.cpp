// The physics world: its gravity, its contact group, and what one world step
// does to a falling body.
#include "sim/world.h"

#include <gtest/gtest.h>

namespace {

class World : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim_world_create()); }
    void TearDown() override { sim_world_destroy(); }
};

}  // namespace

TEST_F(World, HasGravityAlongMinusYAndAContactGroup)
{
    ASSERT_NE(g_sim.world, nullptr);
    ASSERT_NE(g_sim.contacts, nullptr);
    dVector3 gravity;
    dWorldGetGravity(g_sim.world, gravity);
    EXPECT_EQ(gravity[0], 0.0);
    EXPECT_EQ(gravity[1], -32.0);
    EXPECT_EQ(gravity[2], 0.0);
    // The engine's own error reduction and constraint mixing stay as they are.
    EXPECT_DOUBLE_EQ(dWorldGetERP(g_sim.world), 0.2);
    EXPECT_DOUBLE_EQ(dWorldGetCFM(g_sim.world), 1e-10);

    // Joints made in the contact group live until it is emptied.
    dBodyID body = dBodyCreate(g_sim.world);
    dContact contact = {};
    contact.geom.normal[1] = 1;
    dJointID joint = dJointCreateContact(g_sim.world, g_sim.contacts, &contact);
    dJointAttach(joint, body, nullptr);
    EXPECT_EQ(dBodyGetNumJoints(body), 1);
    dJointGroupEmpty(g_sim.contacts);
    EXPECT_EQ(dBodyGetNumJoints(body), 0);
    dBodyDestroy(body);
}

// The dense stepper integrates semi-implicitly: each step first adds g h to
// the velocity, then moves by the new velocity times h. After n steps the
// velocity is n g h and the drop is g h^2 (1 + 2 + ... + n) = g h^2 n (n + 1) / 2,
// which for 128 steps of 1/128 s at 32 ft/s^2 is 16.125 ft (a second of free
// fall is 16 ft; explicit Euler would give 15.875). Every number involved is
// a small binary fraction, so the result is exact.
TEST_F(World, OneSecondOfDenseStepsDropsABodyByTheSemiImplicitSum)
{
    dBodyID body = dBodyCreate(g_sim.world);
    dMass mass;
    dMassSetSphereTotal(&mass, 3.0, 0.5);  // the fall does not depend on the mass
    dBodySetMass(body, &mass);
    dBodySetPosition(body, 1.0, 100.0, -2.0);
    const int steps = 128;
    const double h = 1.0 / 128.0;
    for (int i = 0; i < steps; i++) {
        dWorldStep(g_sim.world, h);
        dJointGroupEmpty(g_sim.contacts);
    }
    const double drop = 32.0 * h * h * steps * (steps + 1) / 2.0;
    EXPECT_EQ(drop, 16.125);
    const dReal* p = dBodyGetPosition(body);
    const dReal* v = dBodyGetLinearVel(body);
    EXPECT_NEAR(p[1], 100.0 - drop, 1e-9);
    EXPECT_NEAR(v[1], -32.0, 1e-9);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(p[2], -2.0);
    dBodyDestroy(body);
}

TEST(WorldLifetime, DestroyedWorldsCanBeMadeAgain)
{
    for (int round = 0; round < 3; round++) {
        ASSERT_TRUE(sim_world_create()) << round;
        dWorldID first = g_sim.world;
        EXPECT_TRUE(sim_world_create()) << "a second create keeps the world";
        EXPECT_EQ(g_sim.world, first);
        dVector3 gravity;
        dWorldGetGravity(g_sim.world, gravity);
        EXPECT_EQ(gravity[1], -32.0);
        sim_world_destroy();
        EXPECT_EQ(g_sim.world, nullptr);
        EXPECT_EQ(g_sim.contacts, nullptr);
    }
    sim_world_destroy();  // nothing left to destroy: harmless
}
