// Ground deformation reaching the ground's drawing side: each change marks
// the dirty height blocks it touched, through the terrain's listener the
// drawing side installs; frozen ground marks none.
#include "../terrain/draw_support.h"
#include "scene/terrain_blocks.h"
#include "scene/terrain_draw.h"
#include "scene/terrain_draw_state.h"
#include "terrain/deform.h"
#include "terrain/terrain_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests that ground deformation bumps the terrain's change counter and marks dirty height blocks
// on the drawing side, and that frozen ground refuses direct bumps. The Deform fixture resets the
// deform settings and sends terrain reports into g_posts. DeformDrawing adds a flat 2 x 2 block
// grid and sets up the block marks in g_terrain_draw. It then installs the listener that receives
// the marks, and its TearDown undoes those steps in reverse order.
std::vector<std::string> g_posts;

// Collects each reported line in g_posts, which SetUp empties before every test.
void catch_post(const char* line)
{
    g_posts.emplace_back(line);
}

class Deform : public testing::Test {
protected:
    void SetUp() override
    {
        // The deform queue, sender, freeze and strength are set through functions that outlive a
        // test, so each test restores them before it starts.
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
        // Clears the hook so catch_post is not called once the fixture is gone.
        terrain_set_reporting(TerrainReporting{nullptr, nullptr, 0});
    }

    // A flat grid at height h with one surface type of every default.
    void flat(int exponent, float spacing, float h)
    {
        grid.make(exponent, spacing, [h](int, int) { return h; });
        grid.add_surfaces(1);
        surface_type_defaults(grid.surfaces[0]);
    }
    Terrain& terrain() { return grid.terrain; }

    DrawGrid grid;
};

// --- Change counter, dirty blocks, freezing -----------------------------------------

class DeformDrawing : public Deform {
protected:
    void SetUp() override
    {
        Deform::SetUp();
        flat(7, 1.0f, 10.0f);  // 257 samples: 2 x 2 height blocks
        // Fails fast if an earlier test left the drawing side marked ready.
        ASSERT_FALSE(g_terrain_draw.ready);
        ASSERT_TRUE(dirty_blocks_init(g_terrain_draw.blocks, terrain().samples));
        g_terrain_draw.samples = terrain().samples;
        g_terrain_draw.ready = true;
        // Installed only after the blocks exist, so the first change has somewhere to mark.
        terrain_draw_listen();
    }
    void TearDown() override
    {
        // Removed before the blocks are freed, so no mark can reach freed blocks.
        terrain_set_listener(TerrainListener{});
        g_terrain_draw.ready = false;
        dirty_blocks_free(g_terrain_draw.blocks);
        g_terrain_draw.blocks = DirtyBlocks{};
        Deform::TearDown();
    }
};

TEST_F(DeformDrawing, EachShapeCountsAChangeAndMarksItsBlocks)
{
    ASSERT_TRUE(deform_apply(terrain(), DeformRequest{200.0f, 60.0f, 1.0f, 0.0f, 16}, 8.0f));
    EXPECT_EQ(terrain().change_counter, 3);  // outer dig, inner dig, deposit
    EXPECT_TRUE(dirty_block_is_marked(g_terrain_draw.blocks, 1, 0));
    // With blocks about 128 samples wide, x 200 falls in the second column and z 60 in the first
    // row, giving (1, 0) only.
    EXPECT_EQ(dirty_blocks_count(g_terrain_draw.blocks), 1);
    // Across the middle both columns of blocks change.
    bump_add(terrain(), 128.0f, 200.0f, 4.0f, 0.5f);
    EXPECT_EQ(terrain().change_counter, 4);
    EXPECT_TRUE(dirty_block_is_marked(g_terrain_draw.blocks, 0, 1));
    EXPECT_TRUE(dirty_block_is_marked(g_terrain_draw.blocks, 1, 1));
    EXPECT_FALSE(dirty_block_is_marked(g_terrain_draw.blocks, 0, 0));
}

TEST_F(DeformDrawing, FrozenGroundIsNotWrittenButDeformStepLiftsTheFreeze)
{
    deform_set_frozen(true);
    std::vector<float> before = grid.heights;
    // The bump still reports a negative sum while frozen, but no height may change.
    double sum = bump_add(terrain(), 60.0f, 60.0f, 4.0f, -1.0f);
    EXPECT_LT(sum, 0.0);
    bump_spread(terrain(), 60.0f, 60.0f, 4.0f, 1.0f);
    EXPECT_EQ(grid.heights, before);
    EXPECT_EQ(terrain().change_counter, 0);
    EXPECT_EQ(dirty_blocks_count(g_terrain_draw.blocks), 0);

    deform_queue_push(DeformRequest{60.0f, 60.0f, 1.0f, 0.0f, 16});
    // The queued request is written despite the freeze, and the freeze flag stays set afterwards.
    EXPECT_EQ(deform_step(terrain(), nullptr, 8.0f, 0), 1);
    EXPECT_NE(grid.heights, before);
    EXPECT_EQ(terrain().change_counter, 3);
    EXPECT_TRUE(dirty_block_is_marked(g_terrain_draw.blocks, 0, 0));
    EXPECT_TRUE(deform_frozen());
}

}  // namespace
