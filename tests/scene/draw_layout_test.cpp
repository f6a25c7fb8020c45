// The parts of ground drawing that need no GL: dirty height blocks, the
// quadtree and its stitching, the view frustum test, the pyramid layout and
// the mesh index lists. Also: without a GL context nothing is drawn and no
// GL entry point is touched.
#include "../terrain/draw_support.h"
#include "render/gl_wrapper.h"
#include "render/matrix.h"
#include "scene/terrain_blocks.h"
#include "scene/terrain_draw.h"
#include "scene/terrain_mesh.h"
#include "scene/terrain_pyramid.h"
#include "scene/terrain_quadtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// --- Dirty height blocks --------------------------------------------------------

TEST(TerrainDrawBlocks, BlocksPerSideFollowTheGrid)
{
    // The expected counts fit one block per 128 cells along the N - 1 cells of a side, rounded up.
    // 257 samples have 256 cells, which makes 2 blocks, and 4097 samples make 4096 / 128 = 32
    // blocks. A grid of 65 samples has only 64 cells but still gets one block.
    EXPECT_EQ(height_blocks_per_side(3), 1);
    EXPECT_EQ(height_blocks_per_side(65), 1);
    EXPECT_EQ(height_blocks_per_side(129), 1);
    EXPECT_EQ(height_blocks_per_side(257), 2);
    EXPECT_EQ(height_blocks_per_side(4097), 32);
}

TEST(TerrainDrawBlocks, SixtyFiveSamplesMakeOneBlockThatAnyChangeMarks)
{
    // These points are the four corners, an interior sample and samples on the last row and
    // column. A 65-sample grid has a single block, so each point must mark that same block.
    const int samples[][2] = {{0, 0}, {64, 64}, {32, 17}, {64, 0}, {0, 63}, {63, 64}};
    for (const auto& s : samples) {
        DirtyBlocks blocks;
        ASSERT_TRUE(dirty_blocks_init(blocks, 65));
        EXPECT_EQ(blocks.per_side, 1);
        EXPECT_EQ(dirty_blocks_count(blocks), 0);
        // A one-sample rectangle: the low and high corners are both (s[0], s[1]).
        dirty_blocks_mark(blocks, s[0], s[1], s[0], s[1]);
        EXPECT_TRUE(dirty_block_is_marked(blocks, 0, 0)) << s[0] << ", " << s[1];
        BlockRect rect = dirty_block_rect(blocks, 0, 0);
        EXPECT_EQ(rect.x, 0);
        EXPECT_EQ(rect.z, 0);
        EXPECT_EQ(rect.width, 64);  // the last row and column are not in the texture
        EXPECT_EQ(rect.height, 64);
        dirty_blocks_free(blocks);
    }
}

TEST(TerrainDrawBlocks, ChangesMarkOnlyTheBlocksTheyTouch)
{
    DirtyBlocks blocks;
    // 512 cells / 128 = 4 blocks a side. A sample's block index is its coordinate divided by 128,
    // clamped into 0..3.
    ASSERT_TRUE(dirty_blocks_init(blocks, 513));  // 4 x 4 blocks
    // Columns 127 and 128 straddle a block border: 127 / 128 = 0 and 128 / 128 = 1. Row 300 / 128
    // = 2, so blocks (0, 2) and (1, 2) are marked.
    dirty_blocks_mark(blocks, 127, 300, 128, 300);
    EXPECT_EQ(dirty_blocks_count(blocks), 2);
    EXPECT_TRUE(dirty_block_is_marked(blocks, 0, 2));
    EXPECT_TRUE(dirty_block_is_marked(blocks, 1, 2));
    // The grid's last sample belongs to the last block.
    dirty_blocks_mark(blocks, 512, 512, 512, 512);
    // 512 / 128 would be block 4, which does not exist, so the index is clamped down to 3.
    EXPECT_TRUE(dirty_block_is_marked(blocks, 3, 3));
    // Outside the grid, clamped onto the edge blocks.
    dirty_blocks_mark(blocks, -50, -50, -10, -10);
    // The whole rectangle lies off the grid, and clamping lands it on block (0, 0). That makes the
    // third marked block.
    EXPECT_EQ(dirty_blocks_count(blocks), 3);
    dirty_blocks_mark(blocks, -50, 0, -1, 0);
    // This rectangle also clamps onto block (0, 0), which is already marked. Marking it again does
    // not raise the count.
    EXPECT_EQ(dirty_blocks_count(blocks), 3);
    dirty_blocks_free(blocks);
}

TEST(TerrainDrawBlocks, ResyncRateGivesTwoToItsPowerBlocks)
{
    // The budget is 2 to the power of the rate, truncated to an integer, with a floor of 1. 2^2.5
    // = 5.66 gives 5. A rate of 0 and a rate of -3 (2^-3 = 0.125) both give 1. A budget of 0 is
    // the unlimited case, and take() below drains everything when given it.
    EXPECT_EQ(terrain_resync_blocks(0, false), 1);
    EXPECT_EQ(terrain_resync_blocks(2, false), 4);
    EXPECT_EQ(terrain_resync_blocks(2.5, false), 5);
    EXPECT_EQ(terrain_resync_blocks(10, false), 1024);
    EXPECT_EQ(terrain_resync_blocks(-3, false), 1);
    EXPECT_EQ(terrain_resync_blocks(2, true), 0);  // the editor: no limit
}

// Gathers, in call order, the block coordinates that dirty_blocks_take hands to its callback.
struct UploadLog {
    std::vector<std::pair<int, int>> blocks;
};

void log_upload(const BlockRect& rect, void* user)
{
    // Dividing the rectangle origin by 128 turns it back into a block index. This holds for the
    // 513-sample grid used with this log.
    static_cast<UploadLog*>(user)->blocks.push_back({rect.x / 128, rect.z / 128});
}

TEST(TerrainDrawBlocks, RateTwoUploadsFourBlocksAFrameGoingOnFromTheCursor)
{
    DirtyBlocks blocks;
    ASSERT_TRUE(dirty_blocks_init(blocks, 513));
    dirty_blocks_mark_all(blocks);
    int budget = terrain_resync_blocks(2, false);
    UploadLog log;
    // The take walks the blocks row by row, x before z. It starts at the cursor, which starts at
    // (0, 0), and stops once the budget of 4 is spent. This leaves 16 - 4 = 12 blocks marked.
    EXPECT_EQ(dirty_blocks_take(blocks, budget, log_upload, &log), 4);
    EXPECT_EQ(log.blocks, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(dirty_blocks_count(blocks), 12);
    log.blocks.clear();
    // The cursor stayed where the first take stopped, so the second take starts at row 1 instead
    // of rescanning row 0.
    EXPECT_EQ(dirty_blocks_take(blocks, budget, log_upload, &log), 4);
    EXPECT_EQ(log.blocks, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));

    // A block behind the cursor waits for the round to come back to it.
    dirty_blocks_mark(blocks, 0, 0, 0, 0);
    log.blocks.clear();
    // Budget 0 means no limit. The 8 blocks still marked in rows 2 and 3 come first, from the
    // cursor. The walk then wraps round to the newly marked (0, 0), so 9 uploads in all, with (0,
    // 0) last.
    EXPECT_EQ(dirty_blocks_take(blocks, 0, log_upload, &log), 9);
    EXPECT_EQ(log.blocks.front(), (std::pair<int, int>{0, 2}));
    EXPECT_EQ(log.blocks.back(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(dirty_blocks_count(blocks), 0);
    // Nothing marked: one round, no upload.
    EXPECT_EQ(dirty_blocks_take(blocks, budget, log_upload, &log), 0);
    dirty_blocks_free(blocks);
}

// --- Quadtree -------------------------------------------------------------------

struct Square {
    // One patch's node position (depth, x, z) together with its footprint in sample cells. side is
    // the number of cells per edge, and c0, r0 are the first column and row it covers.
    int depth, x, z, side, c0, r0;
};

Square square_of(const Quadtree& tree, const TerrainPatch& p)
{
    // A node at depth d spans quadtree_node_samples(tree, d) cells. Node index times that side
    // gives its first column and row.
    int side = quadtree_node_samples(tree, p.depth);
    return {p.depth, p.x, p.z, side, p.x * side, p.z * side};
}

// The patches cover the terrain exactly once.
void expect_tiling(const Quadtree& tree, const PatchList& list)
{
    int root = tree.root_samples;
    // One counter per sample cell of the root square. A gap leaves a 0 and an overlap leaves a 2,
    // and either fails the all_of check below.
    std::vector<int> cover(size_t(root) * size_t(root), 0);
    for (int i = 0; i < list.count; ++i) {
        Square s = square_of(tree, list.items[i]);
        for (int r = s.r0; r < s.r0 + s.side; ++r)
            for (int c = s.c0; c < s.c0 + s.side; ++c)
                ++cover[size_t(r) * size_t(root) + size_t(c)];
    }
    EXPECT_TRUE(std::all_of(cover.begin(), cover.end(), [](int n) { return n == 1; }));
}

TEST(TerrainDrawQuadtree, FlatTerrainIsTheSingleRootPatch)
{
    DrawGrid grid;
    // grid.make(n, ...) builds 2^(n+1) + 1 samples a side, so n = 5 gives 65 samples and 64 cells.
    // Every height here is 3.25.
    grid.make(5, 1.0f, [](int, int) { return 3.25f; });
    Quadtree tree;
    // Across the trees made here, deepest works out to n minus the mesh detail, and deepest nodes
    // are 2^(detail+1) cells wide. Here that is 5 - 2 = 3, with 8-cell nodes.
    ASSERT_TRUE(quadtree_init(tree, 5, 2));
    EXPECT_EQ(tree.deepest, 3);
    // A budget of 0 evaluates every node in one call. init leaves them all marked, and afterwards
    // none are.
    EXPECT_EQ(quadtree_evaluate(tree, grid.terrain, 0), tree.node_count);
    EXPECT_EQ(quadtree_marked_count(tree), 0);
    PatchList list{};
    // The second argument is the same value the grid was made with, and a null third argument
    // skips the frustum test. The flat ground needs no split, so the root alone is drawn, with no
    // stitching.
    ASSERT_TRUE(quadtree_collect(tree, 1.0f, nullptr, list));
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.items[0].depth, 0);
    EXPECT_EQ(list.items[0].stitch, 0);
    // quadtree_low and quadtree_high are the height range under a node. On flat ground both equal
    // the constant height.
    EXPECT_EQ(quadtree_low(tree, 0, 0, 0), 3.25f);
    EXPECT_EQ(quadtree_high(tree, 0, 0, 0), 3.25f);
    patch_list_free(list);
    quadtree_free(tree);
}

TEST(TerrainDrawQuadtree, EvenSlopesAndTheTwoTrianglesStayOnePatch)
{
    // A plane, and two planes meeting along the root's diagonal.
    DrawGrid plane, fold;
    plane.make(5, 0.5f, [](int c, int r) { return 100.0f + 0.75f * float(c) - 0.5f * float(r); });
    // The crease runs along c == r, from (0, 0) to (64, 64). That is the diagonal along which the
    // root square is cut into its two triangles, so each triangle is still planar.
    fold.make(5, 0.5f, [](int c, int r) { return c >= r ? 0.25f * float(c - r) : 0.0f; });
    for (DrawGrid* grid : {&plane, &fold}) {
        Quadtree tree;
        ASSERT_TRUE(quadtree_init(tree, 5, 1));
        quadtree_evaluate(tree, grid->terrain, 0);
        PatchList list{};
        ASSERT_TRUE(quadtree_collect(tree, 0.5f, nullptr, list));
        EXPECT_EQ(list.count, 1);
        patch_list_free(list);
        quadtree_free(tree);
    }
    // Folded along the other diagonal it is not planar on the root's
    // triangles and splits.
    DrawGrid other;
    // This crease runs along c + r == 64. It crosses both root triangles, which are cut along the
    // other diagonal (see CellsSplitLikeTheHeightfield), so the root must split.
    other.make(5, 0.5f, [](int c, int r) { return c + r >= 64 ? 0.25f * float(c + r - 64) : 0.0f; });
    Quadtree tree;
    ASSERT_TRUE(quadtree_init(tree, 5, 1));
    quadtree_evaluate(tree, other.terrain, 0);
    EXPECT_TRUE(quadtree_needs_split(tree, 0, 0, 0));
    quadtree_free(tree);
}

TEST(TerrainDrawQuadtree, BumpSplitsDownToTheDeepestDepthAndPatchesTileTheGround)
{
    DrawGrid grid;
    grid.make(5, 1.0f, [](int, int) { return 0.0f; });
    // update_range follows the height edit here, before the tree is evaluated.
    grid.at(10, 20) = 1.0f;
    grid.update_range();
    Quadtree tree;
    ASSERT_TRUE(quadtree_init(tree, 5, 1));  // deepest depth 4, 4 samples a node
    quadtree_evaluate(tree, grid.terrain, 0);
    PatchList list{};
    ASSERT_TRUE(quadtree_collect(tree, 1.0f, nullptr, list));
    EXPECT_GT(list.count, 1);
    expect_tiling(tree, list);
    // The bump at (10, 20) lies inside node (2, 5) of depth 4, whose square
    // is drawn at full detail; far away the ground stays coarse.
    bool found = false;
    for (int i = 0; i < list.count; ++i) {
        Square s = square_of(tree, list.items[i]);
        // Finds the patch whose square contains cell (10, 20). Deepest nodes are 4 cells wide, and
        // 10 / 4 = 2, 20 / 4 = 5.
        if (s.c0 <= 10 && 10 < s.c0 + s.side && s.r0 <= 20 && 20 < s.r0 + s.side) {
            EXPECT_EQ(s.depth, 4);
            found = true;
        }
        // Squares starting at c0 >= 32 with r0 < 32 lie in the depth-1 quadrant (1, 0). It has no
        // bump, so it stays one 32-cell patch.
        if (s.c0 >= 32 && s.r0 < 32) {
            EXPECT_EQ(s.depth, 1);
        }
    }
    EXPECT_TRUE(found);
    patch_list_free(list);
    quadtree_free(tree);
}

TEST(TerrainDrawDetail, TheAllowedErrorFadesInBetweenTheDistancesAndGrowsWithDistance)
{
    // The fields are the eye position, the scale, the near distance and the far distance. The
    // expected values equal scale x distance x fade, where fade rises linearly from 0 at near to 1
    // at far. At 72.5 that gives 0.01 x 72.5 x 0.5 = 0.3625. At 200 the fade is full, giving 0.01
    // x 200 = 2.
    const DetailRule rule = {{0, 0, 0}, 0.01f, 70.0f, 75.0f};
    const struct {
        float distance, allowed;
    } cases[] = {
        {0.0f, 0.0f}, {70.0f, 0.0f}, {72.5f, 0.3625f}, {75.0f, 0.75f}, {200.0f, 2.0f}, {1000.0f, 10.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(detail_allowed_error(rule, c.distance), c.allowed) << c.distance;
    DetailRule exact = rule;
    exact.scale = 0.0f;
    EXPECT_EQ(detail_allowed_error(exact, 1000.0f), 0.0f);
    DetailRule sudden = rule;
    // When near equals far, the fade jumps straight to full past the near distance, with no
    // division by the zero gap: 0.01 x 71 = 0.71.
    sudden.far_distance = sudden.near_distance;
    EXPECT_FLOAT_EQ(detail_allowed_error(sudden, 71.0f), 0.71f);
}

// Bumps everywhere, so the exact tree is fine all over.
void bumpy(DrawGrid& grid)
{
    // (7c + 13r) mod 5 changes from every sample to its neighbours, so no node is planar.
    grid.make(6, 1.0f, [](int c, int r) { return float((c * 7 + r * 13) % 5) * 0.1f; });
}

int patches_for(Quadtree& tree, const DetailRule* rule, PatchList& list)
{
    // This five-argument overload also takes the detail rule, and a null rule means exact drawing.
    // The list passed in is reused across calls, and only its new count is read.
    EXPECT_TRUE(quadtree_collect(tree, 1.0f, nullptr, rule, list));
    return list.count;
}

// The depth of the patch over each sample cell.
std::vector<int> depth_map(const Quadtree& tree, const PatchList& list)
{
    int root = tree.root_samples;
    std::vector<int> depth(size_t(root) * size_t(root), -1);
    for (int i = 0; i < list.count; ++i) {
        Square s = square_of(tree, list.items[i]);
        for (int r = s.r0; r < s.r0 + s.side; ++r)
            for (int c = s.c0; c < s.c0 + s.side; ++c)
                depth[size_t(r) * size_t(root) + size_t(c)] = s.depth;
    }
    return depth;
}

TEST(TerrainDrawDetail, FarGroundIsDrawnCoarserAndNearGroundExactly)
{
    DrawGrid grid;
    bumpy(grid);
    Quadtree tree;
    ASSERT_TRUE(quadtree_init(tree, 6, 1));  // deepest depth 5
    quadtree_evaluate(tree, grid.terrain, 0);
    PatchList list{};
    int exact = patches_for(tree, nullptr, list);
    // The exact tree draws every deepest node: 2^5 x 2^5 = 1024 patches.
    EXPECT_EQ(exact, 1 << (2 * 5));

    // The eye over the corner (0, 0): exact within 20 ft, coarse far off.
    DetailRule rule = {{0, 2, 0}, 0.05f, 20.0f, 30.0f};
    int coarse = patches_for(tree, &rule, list);
    EXPECT_LT(coarse, exact / 2);
    expect_tiling(tree, list);
    std::vector<int> depth = depth_map(tree, list);
    int root = tree.root_samples;
    // Cell (5, 5) lies about 7 ft from the eye, inside the 20 ft near distance, so no error is
    // allowed there.
    EXPECT_EQ(depth[size_t(5) * size_t(root) + 5], 5) << "near the eye at full detail";
    // Cell (126, 126) is about 178 ft off, with the fade full and 0.05 x 178 ft of error allowed.
    // This lets a coarser node cover it.
    EXPECT_LT(depth[size_t(root - 2) * size_t(root) + size_t(root - 2)], 5) << "the far corner coarser";

    // A scale of 0, or near distances beyond the ground, draw it exactly.
    DetailRule no_scale = rule;
    no_scale.scale = 0.0f;
    EXPECT_EQ(patches_for(tree, &no_scale, list), exact);
    DetailRule far_off = rule;
    // The 128 ft square lies wholly inside 1000 ft, so the fade is 0 everywhere and no error is
    // allowed.
    far_off.near_distance = 1000.0f;
    far_off.far_distance = 1005.0f;
    EXPECT_EQ(patches_for(tree, &far_off, list), exact);
    // A larger scale allows more error still.
    DetailRule coarser = rule;
    coarser.scale = 0.5f;
    EXPECT_LT(patches_for(tree, &coarser, list), coarse);
    patch_list_free(list);
    quadtree_free(tree);
}

// Where the rule leaves ground coarse, a patch never meets a neighbour
// that is not planar and more than one depth coarser, and every edge
// against a coarser neighbour is stitched: the drawn mesh stays closed.
TEST(TerrainDrawDetail, CoarseGroundMeetsFinerGroundOneDepthApartAndStitched)
{
    DrawGrid grid;
    bumpy(grid);
    Quadtree tree;
    // Detail 0 gives 2-cell deepest nodes, which leaves room for large depth gaps between
    // neighbours.
    ASSERT_TRUE(quadtree_init(tree, 6, 0));  // deepest depth 6
    quadtree_evaluate(tree, grid.terrain, 0);
    PatchList list{};
    // The three rules are a near eye with a short fade; an eye over the middle whose near and far
    // are both 0, so the full scale applies from the eye on; and an eye far outside the ground
    // with a large scale.
    const DetailRule rules[] = {{{0, 2, 0}, 0.05f, 5.0f, 10.0f},
                                {{64, 30, 64}, 0.02f, 0.0f, 0.0f},
                                {{-200, 50, 40}, 0.2f, 70.0f, 75.0f}};
    for (const DetailRule& rule : rules) {
        patches_for(tree, &rule, list);
        expect_tiling(tree, list);
        std::vector<int> depth = depth_map(tree, list);
        int root = tree.root_samples;
        auto depth_of = [&](int c, int r) { return depth[size_t(r) * size_t(root) + size_t(c)]; };
        for (int i = 0; i < list.count; ++i) {
            Square s = square_of(tree, list.items[i]);
            // Each row holds an offset to the cell just outside one edge of the square, and that
            // edge's stitch flag.
            const int sides[4][3] = {{-1, 0, kEdgeWest}, {s.side, 0, kEdgeEast}, {0, -1, kEdgeNorth},
                                     {0, s.side, kEdgeSouth}};
            for (const auto& side : sides) {
                int c = s.c0 + side[0], r = s.r0 + side[1];
                // Edges on the ground's border have no neighbour and are skipped.
                if (c < 0 || r < 0 || c >= root || r >= root)
                    continue;
                // Every cell along the edge on the other side.
                for (int k = 0; k < s.side; ++k) {
                    // On west and east edges the column is fixed and rows run along the edge. On
                    // north and south edges the row is fixed and columns run along it.
                    int cc = side[0] == 0 ? s.c0 + k : c, rr = side[1] == 0 ? s.r0 + k : r;
                    int d = depth_of(cc, rr);
                    if (d < s.depth) {
                        EXPECT_TRUE(list.items[i].stitch & side[2]) << "patch " << i;
                        int nside = quadtree_node_samples(tree, d);
                        // The neighbour's node index is the cell divided by that node's side in
                        // cells.
                        bool planar = !quadtree_needs_split(tree, d, cc / nside, rr / nside);
                        // A gap of two or more depths is only accepted when the coarser neighbour
                        // is planar. Its edge then lies on a straight line that the stitched edge
                        // can follow.
                        EXPECT_TRUE(d == s.depth - 1 || planar)
                            << "depth " << s.depth << " beside depth " << d;
                    }
                }
            }
        }
    }
    patch_list_free(list);
    quadtree_free(tree);
}

TEST(TerrainDrawQuadtree, StitchingMarksExactlyTheEdgesWithCoarserNeighbours)
{
    DrawGrid grid;
    grid.make(6, 1.0f, [](int, int) { return 0.0f; });
    // Two bumps, at (37, 50) and (90, 9), on an otherwise flat 128-cell ground. They force deep
    // patches that border coarse ones.
    grid.at(37, 50) = 2.0f;
    grid.at(90, 9) = -1.0f;
    grid.update_range();
    Quadtree tree;
    ASSERT_TRUE(quadtree_init(tree, 6, 1));
    quadtree_evaluate(tree, grid.terrain, 0);
    PatchList list{};
    ASSERT_TRUE(quadtree_collect(tree, 1.0f, nullptr, list));
    expect_tiling(tree, list);
    int root = tree.root_samples;
    // Depth of the patch covering each sample cell.
    std::vector<int> depth_at(size_t(root) * size_t(root), -1);
    for (int i = 0; i < list.count; ++i) {
        Square s = square_of(tree, list.items[i]);
        for (int r = s.r0; r < s.r0 + s.side; ++r)
            for (int c = s.c0; c < s.c0 + s.side; ++c)
                depth_at[size_t(r) * size_t(root) + size_t(c)] = s.depth;
    }
    auto depth_of = [&](int c, int r) { return depth_at[size_t(r) * size_t(root) + size_t(c)]; };
    int stitched = 0;
    for (int i = 0; i < list.count; ++i) {
        Square s = square_of(tree, list.items[i]);
        int expected = 0;
        // Only the first cell past each edge is checked. A coarser neighbour's square is aligned
        // and larger, so it covers that whole edge. A finer or equal neighbour leaves the edge
        // unstitched.
        if (s.c0 > 0 && depth_of(s.c0 - 1, s.r0) < s.depth)
            expected |= kEdgeWest;
        if (s.c0 + s.side < root && depth_of(s.c0 + s.side, s.r0) < s.depth)
            expected |= kEdgeEast;
        if (s.r0 > 0 && depth_of(s.c0, s.r0 - 1) < s.depth)
            expected |= kEdgeNorth;
        if (s.r0 + s.side < root && depth_of(s.c0, s.r0 + s.side) < s.depth)
            expected |= kEdgeSouth;
        EXPECT_EQ(list.items[i].stitch, expected) << "patch at depth " << s.depth << " (" << s.x
                                                  << ", " << s.z << ")";
        stitched += expected != 0;
    }
    // This makes sure the terrain actually produced coarser neighbours, so the comparison above
    // tested something.
    EXPECT_GT(stitched, 0);
    patch_list_free(list);
    quadtree_free(tree);
}

TEST(TerrainDrawQuadtree, ChangesAreEvaluatedIncrementallyFromTheDeepestNodesUp)
{
    DrawGrid grid;
    grid.make(5, 1.0f, [](int, int) { return 0.0f; });
    Quadtree tree;
    ASSERT_TRUE(quadtree_init(tree, 5, 1));
    quadtree_evaluate(tree, grid.terrain, 0);
    EXPECT_FALSE(quadtree_needs_split(tree, 0, 0, 0));

    // A sample on a node corner belongs to the four nodes around it.
    grid.at(12, 12) = 5.0f;
    grid.update_range();
    // Marking queues only the affected nodes. Their ancestors are queued later, as the children
    // are evaluated.
    quadtree_mark_samples(tree, 12, 12, 12, 12);
    EXPECT_EQ(quadtree_marked_count(tree), 4);
    // One node a frame: the four deepest nodes, then their parents and so
    // on up to the root.
    int frames = 0;
    while (quadtree_marked_count(tree) > 0 && frames < 100) {
        // A budget of 1 evaluates exactly one queued node per call.
        EXPECT_EQ(quadtree_evaluate(tree, grid.terrain, 1), 1);
        ++frames;
    }
    // More than four calls are needed because, after the four deepest nodes, their ancestors up to
    // the root still have to be evaluated.
    EXPECT_GT(frames, 4);
    EXPECT_TRUE(quadtree_needs_split(tree, 0, 0, 0));
    EXPECT_EQ(quadtree_high(tree, 0, 0, 0), 5.0f);

    // The same as a tree evaluated from scratch.
    Quadtree fresh;
    ASSERT_TRUE(quadtree_init(fresh, 5, 1));
    quadtree_evaluate(fresh, grid.terrain, 0);
    // Every node at every depth is compared: 2^depth x 2^depth nodes per depth.
    for (int depth = 0; depth <= tree.deepest; ++depth)
        for (int z = 0; z < 1 << depth; ++z)
            for (int x = 0; x < 1 << depth; ++x) {
                EXPECT_EQ(quadtree_needs_split(tree, depth, x, z),
                          quadtree_needs_split(fresh, depth, x, z));
                EXPECT_EQ(quadtree_low(tree, depth, x, z), quadtree_low(fresh, depth, x, z));
                EXPECT_EQ(quadtree_high(tree, depth, x, z), quadtree_high(fresh, depth, x, z));
            }

    // Flattened again, the root becomes one patch again.
    grid.at(12, 12) = 0.0f;
    quadtree_mark_samples(tree, 12, 12, 12, 12);
    quadtree_evaluate(tree, grid.terrain, 0);
    EXPECT_FALSE(quadtree_needs_split(tree, 0, 0, 0));
    quadtree_free(fresh);
    quadtree_free(tree);
}

TEST(TerrainDrawQuadtree, AtMostEightThousandNodesAFrame)
{
    DrawGrid grid;
    grid.make(8, 1.0f, [](int c, int r) { return float((c * 7 + r * 13) % 5); });
    Quadtree tree;
    // sum of 4^k for k = 0..8 = (4^9 - 1) / 3 = 87,381.
    ASSERT_TRUE(quadtree_init(tree, 8, 0));  // deepest depth 8: 87,381 nodes
    // This guarantees the evaluation takes at least three frames, so the budget limit is actually
    // exercised.
    ASSERT_GT(tree.node_count, 3 * kNodesPerFrame);
    int total = 0;
    int frames = 0;
    while (quadtree_marked_count(tree) > 0 && frames < 100) {
        int n = quadtree_evaluate(tree, grid.terrain, kNodesPerFrame);
        EXPECT_LE(n, kNodesPerFrame);
        total += n;
        ++frames;
    }
    EXPECT_EQ(total, tree.node_count);
    // Every frame but the last evaluates the full budget, so the frame count is node_count /
    // kNodesPerFrame rounded up.
    EXPECT_EQ(frames, (tree.node_count + kNodesPerFrame - 1) / kNodesPerFrame);
    quadtree_free(tree);
}

TEST(TerrainDrawQuadtree, MeshDetailAboveTheTerrainSizeIsClamped)
{
    Quadtree tree;
    // n = 2 minus detail 4 would make a negative depth. It is clamped to a single root node.
    ASSERT_TRUE(quadtree_init(tree, 2, 4));
    EXPECT_EQ(tree.deepest, 0);
    EXPECT_EQ(tree.node_count, 1);
    quadtree_free(tree);
}

// --- Frustum --------------------------------------------------------------------

TEST(TerrainDrawFrustum, RejectsBoxesBehindAPlaneOnly)
{
    // Eye at the origin looking down -z, 90 degrees wide, near 1, far 100.
    Mat4 clip = mat4_frustum(-1, 1, -1, 1, 1, 100);
    // The six planes are read from the combined clip matrix.
    Frustum f = frustum_from_matrix(clip.m);
    auto rejects = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
        float low[3] = {x0, y0, z0}, high[3] = {x1, y1, z1};
        return frustum_rejects_box(f, low, high);
    };
    EXPECT_FALSE(rejects(-1, -1, -11, 1, 1, -9));    // ahead
    EXPECT_TRUE(rejects(-1, -1, 9, 1, 1, 11));       // behind
    // At z between -9 and -11, the 90-degree view reaches only about 9 to 11 ft to the side. x <=
    // -20 lies wholly beyond the left plane.
    EXPECT_TRUE(rejects(-40, -1, -11, -20, 1, -9));  // far to the left
    EXPECT_FALSE(rejects(-40, -1, -11, -5, 1, -9));  // reaching into the view
    EXPECT_TRUE(rejects(-1, -1, -300, 1, 1, -200));  // beyond the far plane
    // This box spans every plane but lies wholly behind none of them, so it is kept. The test
    // rejects only boxes entirely outside one plane.
    EXPECT_FALSE(rejects(-100, -100, -500, 100, 100, 500));  // around the eye

    // Turned half round, what was behind is ahead.
    Mat4 turned = mat4_multiply(clip, mat4_rotation(180, 0, 1, 0));
    Frustum g = frustum_from_matrix(turned.m);
    float low[3] = {-1, -1, 9}, high[3] = {1, 1, 11};
    EXPECT_FALSE(frustum_rejects_box(g, low, high));
}

// --- Pyramid --------------------------------------------------------------------

TEST(TerrainDrawPyramid, FirstWindowIsSixtyFourFeetAndSamples)
{
    // The window is the smallest power of two of at least 64 samples that spans at least 64 ft. 64
    // / 0.99 = 64.6 samples needs 128. At spacing 2, 64 samples already cover 128 ft.
    EXPECT_EQ(pyramid_first_window(1.0f), 64);
    EXPECT_EQ(pyramid_first_window(2.0f), 64);
    EXPECT_EQ(pyramid_first_window(0.5f), 128);
    EXPECT_EQ(pyramid_first_window(0.25f), 256);
    EXPECT_EQ(pyramid_first_window(0.2f), 512);  // 256 x 0.2 = 51.2 ft is still short
    EXPECT_EQ(pyramid_first_window(0.99f), 128);
}

std::vector<int> windows(const PyramidLayout& layout)
{
    // Copies the level window sizes, count entries in all, into a vector.
    return std::vector<int>(layout.window, layout.window + layout.count);
}

TEST(TerrainDrawPyramid, LevelsFollowTheMaskAndTheGridSize)
{
    // n = 9: N = 1025, the whole terrain is 1024 samples.
    EXPECT_EQ(windows(pyramid_layout(9, 1.0f, 15)), (std::vector<int>{64, 128, 256, 512, 1024}));
    // Mask 5 sets bits 0 and 2, which give 64 and 256.
    EXPECT_EQ(windows(pyramid_layout(9, 1.0f, 5)), (std::vector<int>{64, 256, 1024}));  // Low+High
    EXPECT_EQ(windows(pyramid_layout(9, 1.0f, 2)), (std::vector<int>{128, 1024}));      // Mid
    EXPECT_EQ(windows(pyramid_layout(9, 1.0f, 0)), (std::vector<int>{1024}));           // None
    // The first window at spacing 0.25 is 256. Bit 3 would give 2048, which is not below N = 1025,
    // so it is left out. 1024 is kept, and the whole terrain follows.
    EXPECT_EQ(windows(pyramid_layout(9, 0.25f, 15)), (std::vector<int>{256, 512, 1024, 1024}));
    // N = 65: a 64-sample window is still below N; 128 is not.
    EXPECT_EQ(windows(pyramid_layout(5, 1.0f, 15)), (std::vector<int>{64, 64}));
    // N = 33: even the 64-sample window is not below it, so only the whole terrain remains.
    EXPECT_EQ(windows(pyramid_layout(4, 1.0f, 15)), (std::vector<int>{32}));
}

TEST(TerrainDrawPyramid, WindowsFollowTheCameraInQuarterSteps)
{
    // The camera is snapped to the nearest multiple of a quarter window (32), the origin is set
    // half a window (64) back from it, and the result is clamped to [0, 1024 - 128]. 500 snaps to
    // 512 and 529 snaps to 544.
    EXPECT_EQ(pyramid_window_origin(500.0f, 128, 1024), 448);  // 512 - 64
    EXPECT_EQ(pyramid_window_origin(515.0f, 128, 1024), 448);
    EXPECT_EQ(pyramid_window_origin(529.0f, 128, 1024), 480);  // snapped to 544
    EXPECT_EQ(pyramid_window_origin(10.0f, 128, 1024), 0);
    EXPECT_EQ(pyramid_window_origin(-300.0f, 128, 1024), 0);
    // 1020 snaps to 1024, and 1024 - 64 = 960 is clamped to 1024 - 128 = 896.
    EXPECT_EQ(pyramid_window_origin(1020.0f, 128, 1024), 896);
    EXPECT_EQ(pyramid_window_origin(5000.0f, 128, 1024), 896);
    // A NaN camera position yields origin 0.
    EXPECT_EQ(pyramid_window_origin(NAN, 128, 1024), 0);
}

TEST(TerrainDrawPyramid, FinestWindowHoldingAnUpToDateSquareIsPicked)
{
    // The fields are size, origin x, origin z and the valid sub-block mask. The last window, the
    // whole terrain, has no valid sub-blocks.
    PyramidWindow w[3] = {{64, 448, 448, kAllSubBlocks},
                          {256, 384, 384, kAllSubBlocks},
                          {1024, 0, 0, 0}};
    EXPECT_EQ(pyramid_pick_level(w, 3, 480, 480, 16), 0);
    EXPECT_EQ(pyramid_pick_level(w, 3, 448, 448, 64), 0);
    EXPECT_EQ(pyramid_pick_level(w, 3, 512, 512, 16), 1);   // beyond the finest window
    EXPECT_EQ(pyramid_pick_level(w, 3, 384, 384, 128), 1);
    // Only the whole-terrain window holds (0, 0) with side 1024.
    EXPECT_EQ(pyramid_pick_level(w, 3, 0, 0, 1024), 2);     // only the whole terrain holds it
    // (100, 100) is outside both finer windows. The last level is picked even though none of its
    // sub-blocks is valid.
    EXPECT_EQ(pyramid_pick_level(w, 3, 100, 100, 16), 2);   // even out of date

    // A square over an out-of-date sub-block falls back to the next window.
    EXPECT_EQ(pyramid_sub_blocks_under(w[0], 480, 480, 16), 1u << (2 * 4 + 2));
    w[0].valid = uint16_t(kAllSubBlocks & ~(1u << (2 * 4 + 2)));
    EXPECT_EQ(pyramid_pick_level(w, 3, 480, 480, 16), 1);
    EXPECT_EQ(pyramid_pick_level(w, 3, 448, 448, 16), 0);
    // Squares spanning several sub-blocks need all of them.
    EXPECT_EQ(pyramid_sub_blocks_under(w[0], 448, 448, 32), 0x33u);
    // A square starting at x = 440 begins outside the window at 448, so no sub-block holds it.
    EXPECT_EQ(pyramid_sub_blocks_under(w[0], 440, 448, 16), 0u);
}

TEST(TerrainDrawPyramid, StaleSubBlocksNearestTheCameraComeFirst)
{
    PyramidWindow w = {64, 0, 0, 0};
    int out[kSubBlockCount];
    // The camera at (60, 60) lies in sub-block 15, in column 3 and row 3. Sub-blocks 11 and 14 are
    // equally near, so either order passes. The limit of 3 cuts the list short.
    ASSERT_EQ(pyramid_stale_sub_blocks(w, 60.0f, 60.0f, 3, out), 3);
    EXPECT_EQ(out[0], 15);
    EXPECT_TRUE((out[1] == 11 && out[2] == 14) || (out[1] == 14 && out[2] == 11));
    // Only sub-blocks 0 and 5 are stale. From (0, 0), block 0 is nearer than 5, which is at column
    // 1 and row 1.
    w.valid = uint16_t(kAllSubBlocks & ~(1u << 5) & ~(1u << 0));
    ASSERT_EQ(pyramid_stale_sub_blocks(w, 0.0f, 0.0f, 16, out), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 5);
    // Sub-block 5 spans x 16..32 and z 16..32 inside the 64-sample window at the origin.
    SubBlockRect r = pyramid_sub_block_rect(w, 5);
    EXPECT_EQ(r.x0, 16.0f);
    EXPECT_EQ(r.z1, 32.0f);
}

// --- Mesh -----------------------------------------------------------------------

TEST(TerrainDrawMesh, StitchedListsTileTheSquareCounterClockwise)
{
    for (int detail = 0; detail <= 4; ++detail) {
        int cells = mesh_cells(detail);
        int side = cells + 1;
        for (int stitch = 0; stitch < kStitchVariants; ++stitch) {
            SCOPED_TRACE(testing::Message() << "cells " << cells << " stitch " << stitch);
            // A null output only counts the indices.
            int count = mesh_triangle_indices(cells, stitch, nullptr);
            int edges = __builtin_popcount(unsigned(stitch));
            // Each stitched edge drops one triangle per pair of cells.
            EXPECT_EQ(count, 3 * (2 * cells * cells - edges * cells / 2));
            std::vector<uint16_t> idx(static_cast<size_t>(count));
            EXPECT_EQ(mesh_triangle_indices(cells, stitch, idx.data()), count);
            double area = 0;
            std::set<int> used;
            for (int t = 0; t < count; t += 3) {
                int x[3], z[3];
                for (int k = 0; k < 3; ++k) {
                    // Vertices are numbered row by row: index = z x side + x.
                    x[k] = idx[size_t(t + k)] % side;
                    z[k] = idx[size_t(t + k)] / side;
                    used.insert(idx[size_t(t + k)]);
                }
                // Up is +y: counter-clockwise seen from above means the
                // cross product of (b - a) and (c - a) points up.
                double up = double(z[1] - z[0]) * (x[2] - x[0]) - double(x[1] - x[0]) * (z[2] - z[0]);
                EXPECT_GT(up, 0);
                area += up / 2;
            }
            // Each triangle is counter-clockwise with positive area, and the areas sum to exactly
            // the square. With both true, the triangles can neither overlap nor leave a gap.
            EXPECT_EQ(area, double(cells) * cells);
            // No odd vertex on a stitched edge is used.
            for (int v : used) {
                int x = v % side, z = v / side;
                // Skipping the odd vertices on a stitched edge matches this patch's edge to the
                // neighbour's edge, which has half the vertices.
                EXPECT_FALSE((stitch & kEdgeNorth) && z == 0 && (x & 1));
                EXPECT_FALSE((stitch & kEdgeSouth) && z == cells && (x & 1));
                EXPECT_FALSE((stitch & kEdgeWest) && x == 0 && (z & 1));
                EXPECT_FALSE((stitch & kEdgeEast) && x == cells && (z & 1));
            }
            // Each triangle contributes three edges of two indices each, so six line indices per
            // triangle: twice the triangle index count.
            EXPECT_EQ(mesh_line_indices(cells, stitch, nullptr), 2 * count);
        }
    }
}

TEST(TerrainDrawMesh, CellsSplitLikeTheHeightfield)
{
    // Cell (0, 0) is split from (0, 0) to (1, 1); cell (1, 0) from (2, 0)
    // to (1, 1).
    std::vector<uint16_t> idx(static_cast<size_t>(mesh_triangle_indices(2, 0, nullptr)));
    mesh_triangle_indices(2, 0, idx.data());
    // Looks for the undirected edge a-b among the three edges of each triangle.
    auto has_edge = [&](int a, int b) {
        for (size_t t = 0; t < idx.size(); t += 3)
            for (int k = 0; k < 3; ++k) {
                int p = idx[t + size_t(k)], q = idx[t + size_t((k + 1) % 3)];
                if ((p == a && q == b) || (p == b && q == a))
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(has_edge(0, 4));   // (0,0)-(1,1)
    EXPECT_FALSE(has_edge(1, 3));  // (1,0)-(0,1)
    EXPECT_TRUE(has_edge(2, 4));   // (2,0)-(1,1)
    EXPECT_FALSE(has_edge(1, 5));  // (1,0)-(2,1)
}

// --- Without GL -----------------------------------------------------------------

TEST(TerrainDrawWithoutGl, NothingIsKeptAndNothingIsDrawn)
{
    // With state reset and no programs, terrain_render_ready stays false, so every call below must
    // return without using GL.
    slgl_reset_state();  // no programs: no context was ever made
    DrawGrid grid;
    grid.make(5, 1.0f, [](int c, int) { return float(c % 3); });
    grid.add_surfaces(2);
    TerrainDrawSettings settings = {2, 15, 128, 1, true, nullptr, 0, 0, 0};
    // Init succeeds even without GL, but no render state is kept.
    EXPECT_TRUE(terrain_render_init(grid.terrain, settings));
    EXPECT_FALSE(terrain_render_ready());
    // Any GL call here would go through a null entry point.
    terrain_mark_dirty(0, 0, 64, 64);
    terrain_update(grid.terrain, 0);
    TerrainLight light = {{0, 1, 0}, {1, 1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0};
    terrain_draw(grid.terrain, light);
    terrain_mark_ground_changed(grid.terrain, 0, 0, 64, 64, true);
    // With no GL state, the overlay draws nothing and returns 0.
    EXPECT_EQ(terrain_draw_level_overlay(0, 0, 10, 1), 0);
    TerrainDrawStats stats = terrain_draw_stats();
    EXPECT_EQ(stats.triangles, 0);
    EXPECT_EQ(stats.uploads, 0);
    // Freeing after a GL-less init is allowed, and readiness stays false.
    terrain_render_free();
    EXPECT_FALSE(terrain_render_ready());
}

TEST(TerrainDrawWithoutGl, WireframeSwitchToggles)
{
    terrain_set_wireframe(false);
    // The toggle returns the new state, which terrain_wireframe then reports.
    EXPECT_TRUE(terrain_toggle_wireframe());
    EXPECT_TRUE(terrain_wireframe());
    EXPECT_FALSE(terrain_toggle_wireframe());
    EXPECT_FALSE(terrain_wireframe());
}

}  // namespace
