// A physics library that refuses to make the world: this program stands in
// front of the real library's entry points (its own definitions win over the
// shared library's) and, while told to, makes them fail as a broken or
// mismatched installation would. Nothing may then step, add joints or make
// riders, and a later attempt with a working library succeeds.
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/world.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace {

enum class Refuse { nothing, initialise, world, contact_group };
Refuse g_refuse = Refuse::nothing;

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int dInitODE2(unsigned int flags)
{
    if (g_refuse == Refuse::initialise)
        return 0;
    return real<int (*)(unsigned int)>("dInitODE2")(flags);
}

extern "C" dWorldID dWorldCreate()
{
    if (g_refuse == Refuse::world)
        return nullptr;
    return real<dWorldID (*)()>("dWorldCreate")();
}

extern "C" dJointGroupID dJointGroupCreate(int max_size)
{
    if (g_refuse == Refuse::contact_group)
        return nullptr;
    return real<dJointGroupID (*)(int)>("dJointGroupCreate")(max_size);
}

namespace {

class WorldRefused : public testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TestDataFolder>(SL_BUILD_DIR);
        ground_plane(ground, 6, 4.0f, 10.0f, 0, 0);
    }
    void TearDown() override
    {
        g_refuse = Refuse::nothing;
        rider_free_all();
        sim_world_destroy();
        data.reset();
    }
    std::unique_ptr<TestDataFolder> data;
    TestGround ground;
};

}  // namespace

TEST_F(WorldRefused, NothingIsLeftMadeAndNothingTouchesTheMissingWorld)
{
    for (Refuse refuse : {Refuse::initialise, Refuse::world, Refuse::contact_group}) {
        SCOPED_TRACE(int(refuse));
        g_refuse = refuse;
        EXPECT_FALSE(sim_world_create());
        EXPECT_EQ(g_sim.world, nullptr);
        EXPECT_EQ(g_sim.contacts, nullptr);

        // No rider can be made, and the tics the loop would run do nothing.
        EXPECT_EQ(rider_create(0, kRiderLocal, bike_lookup("cr125"), RiderIdentity{}), nullptr);
        for (int32_t tic = 0; tic < 4; tic++)
            sim_tic(ground.terrain, tic);
        sim_contacts_destroy();
        sim_world_destroy();
    }

    // The library working again, the world is made as usual.
    g_refuse = Refuse::nothing;
    ASSERT_TRUE(sim_world_create());
    EXPECT_NE(g_sim.contacts, nullptr);
    RiderSlot* r = rider_create(0, kRiderLocal, bike_lookup("cr125"), RiderIdentity{});
    ASSERT_NE(r, nullptr);
    rider_place(*r, ground.terrain, 128.0, 128.0, 0.0);
    double before = dBodyGetPosition(r->parts.body[kBodyFrame])[1];
    for (int32_t tic = 0; tic < 4; tic++)
        sim_tic(ground.terrain, tic);
    EXPECT_NE(dBodyGetPosition(r->parts.body[kBodyFrame])[1], before) << "the world steps";
}
