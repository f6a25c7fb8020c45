// Queued ground changes wait near the player's own rider, whichever rider
// is being watched: riders in the physics world over a flat ground held in
// memory.
#include "app/ground_changes.h"

#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/world.h"
#include "terrain/deform.h"
#include "terrain/terrain_memory.h"

#include <gtest/gtest.h>

namespace {

class GroundChanges : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_world_create());
        terrain_store_build(store, 5, 1.0f, {}, {});  // 64 x 64 ft, flat
        deform_queue_clear();
        deform_set_strength(kDeformStrengthOne);
    }
    void TearDown() override
    {
        deform_queue_clear();
        deform_set_strength(0);
        rider_free_all();
        sim_world_destroy();
    }

    static void add_rider(int32_t slot, RiderKind kind, double x, double z)
    {
        RiderSlot* rider = rider_create(slot, kind, bike_lookup("cr125"), RiderIdentity{});
        ASSERT_NE(rider, nullptr);
        dBodySetPosition(rider->parts.body[kBodyFrame], x, 1.0, z);
    }

    static void queue_dig_at(float x, float z)
    {
        deform_queue_clear();
        ASSERT_TRUE(deform_queue_push(DeformRequest{x, z, 0.5f, 0.0f, 4}));
    }

    TerrainStore store;
};

// Watching a robot (slot 0) while the player rides in slot 3: a dig under
// the robot goes ahead, one under the player waits.
TEST_F(GroundChanges, ChangesWaitNearTheFirstLocalRiderNotTheWatchedOne)
{
    add_rider(0, kRiderRobot, 10, 10);
    add_rider(3, kRiderLocal, 50, 50);
    add_rider(5, kRiderLocal, 30, 50);  // a second local rider does not count
    float at[2] = {};
    ASSERT_TRUE(first_local_rider_position(at));
    EXPECT_FLOAT_EQ(at[0], 50.0f);
    EXPECT_FLOAT_EQ(at[1], 50.0f);

    queue_dig_at(52, 51);
    EXPECT_EQ(apply_ground_changes(store.terrain, 0), 0);
    EXPECT_EQ(deform_queue_length(), 1) << "waits beside the player";

    queue_dig_at(11, 10);
    EXPECT_EQ(apply_ground_changes(store.terrain, 0), 1) << "under the watched robot it goes ahead";
    EXPECT_EQ(deform_queue_length(), 0);

    queue_dig_at(31, 50);
    EXPECT_EQ(apply_ground_changes(store.terrain, 0), 1) << "only the first local rider holds changes";
}

TEST_F(GroundChanges, WithoutALocalRiderNothingWaits)
{
    add_rider(0, kRiderRobot, 10, 10);
    add_rider(1, kRiderPlayback, 40, 40);
    float at[2] = {};
    EXPECT_FALSE(first_local_rider_position(at));
    queue_dig_at(40, 40);
    EXPECT_EQ(apply_ground_changes(store.terrain, 0), 1);
}

TEST_F(GroundChanges, NothingIsAppliedWhileDiggingIsOff)
{
    deform_set_strength(0);
    queue_dig_at(20, 20);
    EXPECT_EQ(apply_ground_changes(store.terrain, 0), 0);
    EXPECT_EQ(deform_queue_length(), 1);
}

}  // namespace
