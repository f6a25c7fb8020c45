// The quadtree the ground is drawn from. Every node is a square of the
// heightfield; a node whose samples all lie on the two triangles spanned by
// its corners is drawn as one patch of the shared grid mesh, any other one
// is split into four, down to the depth where one mesh cell is one sample
// cell. Flat and evenly sloped regions are therefore drawn as large patches.
//
// Node evaluation is incremental: height changes mark the deepest nodes
// over them, and each frame a limited number of marked nodes is evaluated,
// deepest first, every evaluation that changes a node marking its parent.
// No GL here.
#pragma once
#include <cstdint>

struct Terrain;

constexpr int kMaxQuadtreeDepths = 13;  // depths 0 .. 12 at most
constexpr int kNodesPerFrame = 8000;

// Edges of a patch whose neighbour is drawn coarser, and so must be
// stitched: the patch leaves out its odd edge vertices there.
enum PatchEdge : int {
    kEdgeWest = 1,   // -x
    kEdgeEast = 2,   // +x
    kEdgeNorth = 4,  // -z
    kEdgeSouth = 8,  // +z
};

struct Quadtree {
    int size_exponent;  // n of the terrain
    int deepest;        // depth n - d, where a mesh cell is one sample cell
    int root_samples;   // 2^(n+1): the root's side in sample spacings
    int level_start[kMaxQuadtreeDepths + 1];  // first node of each depth
    int node_count;
    float* low;         // per node: lowest and highest sample
    float* high;
    float* error;       // per node: how far its samples may lie off its two
                        // triangles (exact at the deepest depth, a bound above)
    uint64_t* split;    // per node: needs splitting
    uint64_t* stale;    // per node: to be evaluated
    uint64_t* refine;   // per node: split for the view of the last collect
    int cursor_depth;   // where the evaluation walk goes on
    int cursor_index;   // node index within that depth
};

// Builds the tree for a terrain of size exponent n drawn with a mesh of
// 2^(d+1) cells a side (d is clamped to 0 .. n). Every deepest node starts
// marked. False when memory ran out.
bool quadtree_init(Quadtree& tree, int size_exponent, int mesh_detail);
void quadtree_free(Quadtree& tree);

// Side of a node at a depth, in sample spacings: 2^(n+1-depth).
int quadtree_node_samples(const Quadtree& tree, int depth);

// Marks the deepest nodes holding any sample of columns c0..c1 and rows
// r0..r1 (inclusive); a sample on a node border belongs to both sides.
void quadtree_mark_samples(Quadtree& tree, int c0, int r0, int c1, int r1);
void quadtree_mark_all(Quadtree& tree);
int quadtree_marked_count(const Quadtree& tree);

// Evaluates up to max_nodes marked nodes (no limit below 1), walking deepest
// depth first and at most one round from where the last call stopped.
// Returns the number evaluated.
int quadtree_evaluate(Quadtree& tree, const Terrain& terrain, int max_nodes);

bool quadtree_needs_split(const Quadtree& tree, int depth, int x, int z);
float quadtree_low(const Quadtree& tree, int depth, int x, int z);
float quadtree_high(const Quadtree& tree, int depth, int x, int z);
float quadtree_error(const Quadtree& tree, int depth, int x, int z);

// The depth the region of node (depth, x, z) is drawn at, going by the
// split bits alone: smaller than depth when a coarser ancestor is a patch.
int quadtree_drawn_depth(const Quadtree& tree, int depth, int x, int z);
// PatchEdge bits of the edges whose neighbour (inside the terrain) is drawn
// coarser than this node.
int quadtree_stitch_mask(const Quadtree& tree, int depth, int x, int z);

// The view volume as six planes (a, b, c, d) with a x + b y + c z + d >= 0
// inside, taken from a clip matrix (projection x modelview, column-major).
struct Frustum {
    float planes[6][4];
};
Frustum frustum_from_matrix(const float clip[16]);
// True when the box lies wholly on the outer side of one of the planes.
bool frustum_rejects_box(const Frustum& frustum, const float low[3], const float high[3]);

struct TerrainPatch {
    int depth;
    int x, z;    // node position within its depth
    int stitch;  // PatchEdge bits
};

// A growing list of patches (16 at first, doubling).
struct PatchList {
    TerrainPatch* items;
    int count;
    int capacity;
};
void patch_list_free(PatchList& list);

// How much height error the view lets a patch have. Near the eye the
// ground is drawn exactly (a node that is not planar is split); from the
// near distance on, a node may stay whole while its error is at most
// scale x its distance from the eye, which keeps the error under about the
// same angle on screen however far away it is. Between the near and the
// far distance that allowance fades in. A scale of 0 draws everything
// exactly.
struct DetailRule {
    float eye[3];         // world feet
    float scale;          // allowed error per foot of distance
    float near_distance;  // feet
    float far_distance;
};
// The error a node at `distance` feet from the eye may have.
float detail_allowed_error(const DetailRule& rule, float distance);

// The patches the ground is drawn as, from the root: a node wholly outside
// the frustum (when one is given) is skipped, a node that needs splitting
// above the deepest depth (and, with a rule, whose error is more than the
// rule allows at its distance) gives its four children, any other is a
// patch. Where the rule leaves a node that is not planar next to ground
// drawn more than one depth finer, that node is split as well, so that a
// stitched edge always meets its neighbour's vertices. Replaces the list's
// contents; false when memory ran out.
bool quadtree_collect(Quadtree& tree, float spacing, const Frustum* frustum,
                      const DetailRule* rule, PatchList& out);
inline bool quadtree_collect(Quadtree& tree, float spacing, const Frustum* frustum,
                             PatchList& out)
{
    return quadtree_collect(tree, spacing, frustum, nullptr, out);
}
