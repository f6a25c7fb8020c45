// The drawing quadtree: node evaluation, stitching, frustum culling and
// the walk that turns the tree into patches.
#include "scene/terrain_quadtree.h"

#include "files/alloc.h"
#include "terrain/terrain.h"

#include <cmath>

namespace {

inline bool bit_of(const uint64_t* bits, int i)
{
    return (bits[i >> 6] >> (i & 63)) & 1u;
}

inline void set_bit(uint64_t* bits, int i, bool on)
{
    uint64_t mask = uint64_t(1) << (i & 63);
    if (on)
        bits[i >> 6] |= mask;
    else
        bits[i >> 6] &= ~mask;
}

inline int node_index(const Quadtree& tree, int depth, int x, int z)
{
    return tree.level_start[depth] + (z << depth) + x;
}

// The first marked node index in [from, to), or `to`.
int next_marked(const Quadtree& tree, int from, int to)
{
    int i = from;
    while (i < to) {
        uint64_t word = tree.stale[i >> 6] >> (i & 63);
        if (word) {
            int at = i + __builtin_ctzll(word);
            return at < to ? at : to;
        }
        i = (i | 63) + 1;
    }
    return to;
}

// Heights closer than this to a node's planes count as on them. Heights are
// floats made from 16-bit steps: a real bump is many float steps high, while
// rounding leaves planar samples a step or two off.
float planar_tolerance(const Terrain& t)
{
    float largest = fmaxf(1.0f, fmaxf(fabsf(t.highest), fabsf(t.lowest)));
    return largest * (1.0f / 1048576.0f);
}

// The two planes of a node square of side s at (c0, r0): the triangle with
// u >= v (corners (0,0), (s,0), (s,s)) and the one with v >= u.
struct NodePlanes {
    double h00, hs0, h0s, hss, inv_side;

    double at(int u, int v) const
    {
        if (u >= v)
            return h00 + (hs0 - h00) * u * inv_side + (hss - hs0) * v * inv_side;
        return h00 + (h0s - h00) * v * inv_side + (hss - h0s) * u * inv_side;
    }
};

NodePlanes planes_of(const Terrain& t, int c0, int r0, int side)
{
    const float* h = t.heights;
    int n = t.samples;
    NodePlanes p;
    p.h00 = h[r0 * n + c0];
    p.hs0 = h[r0 * n + c0 + side];
    p.h0s = h[(r0 + side) * n + c0];
    p.hss = h[(r0 + side) * n + c0 + side];
    p.inv_side = 1.0 / side;
    return p;
}

struct NodeResult {
    bool split;
    float low, high;
    float error;
};

NodeResult evaluate_deepest(const Quadtree& tree, const Terrain& t, int x, int z, float tolerance)
{
    int side = quadtree_node_samples(tree, tree.deepest);
    int c0 = x * side, r0 = z * side;
    NodePlanes planes = planes_of(t, c0, r0, side);
    NodeResult r = {false, INFINITY, -INFINITY, 0.0f};
    double error = 0.0;
    for (int v = 0; v <= side; ++v) {
        const float* row = t.heights + size_t(r0 + v) * size_t(t.samples) + c0;
        for (int u = 0; u <= side; ++u) {
            float h = row[u];
            r.low = fminf(r.low, h);
            r.high = fmaxf(r.high, h);
            error = fmax(error, fabs(double(h) - planes.at(u, v)));
        }
    }
    r.split = error > tolerance;
    r.error = float(error);
    return r;
}

// A node above the deepest depth lies on its planes exactly when each
// child does and the children's corners lie on the node's planes: every
// child square sits inside one of the node's triangles, or shares its
// diagonal, so the child's two triangles are then parts of the node's.
// For the same reason a child's triangle differs from the node's plane the
// most at one of its corners, so the node's error is at most the largest
// child error plus the largest corner difference.
NodeResult evaluate_inner(const Quadtree& tree, const Terrain& t, int depth, int x, int z,
                          float tolerance)
{
    NodeResult r = {false, INFINITY, -INFINITY, 0.0f};
    float child_error = 0.0f;
    for (int k = 0; k < 4; ++k) {
        int child = node_index(tree, depth + 1, 2 * x + (k & 1), 2 * z + (k >> 1));
        r.split = r.split || bit_of(tree.split, child);
        r.low = fminf(r.low, tree.low[child]);
        r.high = fmaxf(r.high, tree.high[child]);
        child_error = fmaxf(child_error, tree.error[child]);
    }
    int side = quadtree_node_samples(tree, depth);
    int half = side / 2;
    int c0 = x * side, r0 = z * side;
    NodePlanes planes = planes_of(t, c0, r0, side);
    const int points[5][2] = {{half, 0}, {side, half}, {half, half}, {0, half}, {half, side}};
    double corner_error = 0.0;
    for (const auto& p : points) {
        double h = t.heights[size_t(r0 + p[1]) * size_t(t.samples) + size_t(c0 + p[0])];
        corner_error = fmax(corner_error, fabs(h - planes.at(p[0], p[1])));
    }
    r.split = r.split || corner_error > tolerance;
    r.error = float(double(child_error) + corner_error);
    return r;
}

void evaluate_node(Quadtree& tree, const Terrain& t, int depth, int index, float tolerance)
{
    int local = index - tree.level_start[depth];
    int x = local & ((1 << depth) - 1);
    int z = local >> depth;
    NodeResult r = depth == tree.deepest ? evaluate_deepest(tree, t, x, z, tolerance)
                                         : evaluate_inner(tree, t, depth, x, z, tolerance);
    bool changed = r.split != bit_of(tree.split, index) || r.low != tree.low[index] ||
                   r.high != tree.high[index] || r.error != tree.error[index];
    set_bit(tree.split, index, r.split);
    tree.low[index] = r.low;
    tree.high[index] = r.high;
    tree.error[index] = r.error;
    set_bit(tree.stale, index, false);
    if (changed && depth > 0)
        set_bit(tree.stale, node_index(tree, depth - 1, x >> 1, z >> 1), true);
}

inline int clamp_int(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The depth the region of node (depth, x, z) is drawn at when the nodes
// whose bit is set in `split` are split: smaller than depth when a coarser
// ancestor is not. Read with the tree's own split bits for the exact mesh,
// and with the refine bits for the view's.
int drawn_depth_by(const Quadtree& tree, const uint64_t* split, int depth, int x, int z)
{
    for (int k = 0; k < depth; ++k) {
        int shift = depth - k;
        if (!bit_of(split, node_index(tree, k, x >> shift, z >> shift)))
            return k;
    }
    return depth;
}

// The edges of node (depth, x, z) whose neighbour is drawn coarser, with
// the same choice of split bits.
int stitch_mask_by(const Quadtree& tree, const uint64_t* split, int depth, int x, int z)
{
    int last = (1 << depth) - 1;
    struct Side {
        int dx, dz, bit;
    };
    const Side sides[4] = {{-1, 0, kEdgeWest}, {1, 0, kEdgeEast}, {0, -1, kEdgeNorth},
                           {0, 1, kEdgeSouth}};
    int mask = 0;
    for (const Side& s : sides) {
        int nx = x + s.dx, nz = z + s.dz;
        if (nx < 0 || nz < 0 || nx > last || nz > last)
            continue;
        if (drawn_depth_by(tree, split, depth, nx, nz) < depth)
            mask |= s.bit;
    }
    return mask;
}

// Distance from the eye to a node's box (its square and height range).
float box_distance(const Quadtree& tree, float spacing, const float eye[3], int depth, int x, int z)
{
    int index = node_index(tree, depth, x, z);
    float side = float(quadtree_node_samples(tree, depth)) * spacing;
    auto outside = [](float v, float lo, float hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0f); };
    float dx = outside(eye[0], float(x) * side, float(x + 1) * side);
    float dy = outside(eye[1], tree.low[index], tree.high[index]);
    float dz = outside(eye[2], float(z) * side, float(z + 1) * side);
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

// Marks the nodes the view splits, from the root down.
void select_node(Quadtree& tree, float spacing, const DetailRule* rule, int depth, int x, int z)
{
    int index = node_index(tree, depth, x, z);
    if (depth >= tree.deepest || !bit_of(tree.split, index))
        return;
    if (rule) {
        float allowed = detail_allowed_error(*rule, box_distance(tree, spacing, rule->eye, depth, x, z));
        if (tree.error[index] <= allowed)
            return;
    }
    set_bit(tree.refine, index, true);
    for (int k = 0; k < 4; ++k)
        select_node(tree, spacing, rule, depth + 1, 2 * x + (k & 1), 2 * z + (k >> 1));
}

// Ground drawn at depth k + 1 beside ground drawn at depth k or finer
// meets it vertex for vertex once the finer edge is stitched; against a
// coarser node that is not planar it would leave gaps. So for each split
// node, deepest first, the ground beside it is split down to its depth
// wherever it is coarser and not planar. Splitting only ever makes ground
// finer, so what a deeper node already needed stays true.
void balance(Quadtree& tree)
{
    for (int depth = tree.deepest - 1; depth >= 1; --depth) {
        int first = tree.level_start[depth], end = tree.level_start[depth + 1];
        int last = (1 << depth) - 1;
        for (int i = first; i < end; ++i) {
            if (!((tree.refine[i >> 6] >> (i & 63)) & 1u)) {
                if ((i & 63) == 0 && tree.refine[i >> 6] == 0)
                    i |= 63;
                continue;
            }
            int local = i - first;
            int x = local & last, z = local >> depth;
            const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& step : steps) {
                int nx = x + step[0], nz = z + step[1];
                if (nx < 0 || nz < 0 || nx > last || nz > last)
                    continue;
                int drawn = drawn_depth_by(tree, tree.refine, depth, nx, nz);
                if (drawn >= depth)
                    continue;
                int shift = depth - drawn;
                if (!bit_of(tree.split, node_index(tree, drawn, nx >> shift, nz >> shift)))
                    continue;
                for (int k = drawn; k < depth; ++k) {
                    shift = depth - k;
                    set_bit(tree.refine, node_index(tree, k, nx >> shift, nz >> shift), true);
                }
            }
        }
    }
}

bool collect_node(const Quadtree& tree, float spacing, const Frustum* frustum, int depth, int x,
                  int z, PatchList& out)
{
    int index = node_index(tree, depth, x, z);
    if (frustum) {
        float side = float(quadtree_node_samples(tree, depth)) * spacing;
        float low[3] = {float(x) * side, tree.low[index], float(z) * side};
        float high[3] = {float(x + 1) * side, tree.high[index], float(z + 1) * side};
        if (frustum_rejects_box(*frustum, low, high))
            return true;
    }
    if (bit_of(tree.refine, index)) {
        for (int k = 0; k < 4; ++k) {
            if (!collect_node(tree, spacing, frustum, depth + 1, 2 * x + (k & 1),
                              2 * z + (k >> 1), out))
                return false;
        }
        return true;
    }
    if (out.count == out.capacity) {
        int capacity = out.capacity ? out.capacity * 2 : 16;
        auto* grown = static_cast<TerrainPatch*>(
            mem_realloc(out.items, size_t(capacity) * sizeof(TerrainPatch)));
        if (!grown)
            return false;
        out.items = grown;
        out.capacity = capacity;
    }
    out.items[out.count++] = {depth, x, z, stitch_mask_by(tree, tree.refine, depth, x, z)};
    return true;
}

}  // namespace

bool quadtree_init(Quadtree& tree, int size_exponent, int mesh_detail)
{
    tree = Quadtree{};
    if (size_exponent < 0 || size_exponent >= kMaxQuadtreeDepths)
        return false;
    int detail = clamp_int(mesh_detail, 0, size_exponent);
    tree.size_exponent = size_exponent;
    tree.deepest = size_exponent - detail;
    tree.root_samples = 2 << size_exponent;
    int start = 0;
    for (int depth = 0; depth <= tree.deepest; ++depth) {
        tree.level_start[depth] = start;
        start += 1 << (2 * depth);
    }
    tree.level_start[tree.deepest + 1] = start;
    tree.node_count = start;
    size_t words = size_t(start + 63) / 64;
    tree.low = static_cast<float*>(mem_calloc(size_t(start), sizeof(float)));
    tree.high = static_cast<float*>(mem_calloc(size_t(start), sizeof(float)));
    tree.error = static_cast<float*>(mem_calloc(size_t(start), sizeof(float)));
    tree.split = static_cast<uint64_t*>(mem_calloc(words, sizeof(uint64_t)));
    tree.stale = static_cast<uint64_t*>(mem_calloc(words, sizeof(uint64_t)));
    tree.refine = static_cast<uint64_t*>(mem_calloc(words, sizeof(uint64_t)));
    if (!tree.low || !tree.high || !tree.error || !tree.split || !tree.stale || !tree.refine) {
        quadtree_free(tree);
        return false;
    }
    // Until evaluated every node counts as split, so that nothing is drawn
    // flatter than it may be.
    for (size_t w = 0; w < words; ++w)
        tree.split[w] = ~uint64_t(0);
    quadtree_mark_all(tree);
    tree.cursor_depth = tree.deepest;
    return true;
}

void quadtree_free(Quadtree& tree)
{
    mem_free(tree.low);
    mem_free(tree.high);
    mem_free(tree.error);
    mem_free(tree.split);
    mem_free(tree.stale);
    mem_free(tree.refine);
    tree = Quadtree{};
}

int quadtree_node_samples(const Quadtree& tree, int depth)
{
    return tree.root_samples >> depth;
}

void quadtree_mark_samples(Quadtree& tree, int c0, int r0, int c1, int r1)
{
    if (!tree.stale || c1 < c0 || r1 < r0)
        return;
    int depth = tree.deepest;
    int side = quadtree_node_samples(tree, depth);
    int last = (1 << depth) - 1;
    // Sample s lies in the nodes from (s - 1) / side to s / side.
    int x0 = clamp_int(c0 > 0 ? (c0 - 1) / side : 0, 0, last);
    int z0 = clamp_int(r0 > 0 ? (r0 - 1) / side : 0, 0, last);
    int x1 = clamp_int(c1 >= 0 ? c1 / side : -1, -1, last);
    int z1 = clamp_int(r1 >= 0 ? r1 / side : -1, -1, last);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            set_bit(tree.stale, node_index(tree, depth, x, z), true);
}

void quadtree_mark_all(Quadtree& tree)
{
    if (!tree.stale)
        return;
    for (int i = 0; i < tree.node_count; ++i)
        set_bit(tree.stale, i, true);
}

int quadtree_marked_count(const Quadtree& tree)
{
    if (!tree.stale)
        return 0;
    int count = 0;
    for (int i = 0; i < tree.node_count; i += 64)
        count += __builtin_popcountll(tree.stale[i >> 6]);
    return count;
}

int quadtree_evaluate(Quadtree& tree, const Terrain& terrain, int max_nodes)
{
    if (!tree.stale || terrain.samples != tree.root_samples + 1)
        return 0;
    float tolerance = planar_tolerance(terrain);
    int evaluated = 0;
    int depth = tree.cursor_depth;
    int start = tree.level_start[depth] + tree.cursor_index;
    int from = start;
    // One round: the rest of the cursor's depth, the shallower depths, then
    // from the deepest back round to where the round began.
    int levels = tree.deepest + 1;
    for (int step = 0; step <= levels; ++step) {
        int end = step == levels ? start : tree.level_start[depth + 1];
        for (int i = next_marked(tree, from, end); i < end; i = next_marked(tree, i + 1, end)) {
            if (max_nodes > 0 && evaluated >= max_nodes) {
                tree.cursor_depth = depth;
                tree.cursor_index = i - tree.level_start[depth];
                return evaluated;
            }
            evaluate_node(tree, terrain, depth, i, tolerance);
            ++evaluated;
        }
        depth = depth == 0 ? tree.deepest : depth - 1;
        from = tree.level_start[depth];
    }
    // A whole round is done: the next one starts from the deepest nodes, so
    // that what this one marked rises through every depth in turn.
    tree.cursor_depth = tree.deepest;
    tree.cursor_index = 0;
    return evaluated;
}

bool quadtree_needs_split(const Quadtree& tree, int depth, int x, int z)
{
    return bit_of(tree.split, node_index(tree, depth, x, z));
}

float quadtree_low(const Quadtree& tree, int depth, int x, int z)
{
    return tree.low[node_index(tree, depth, x, z)];
}

float quadtree_high(const Quadtree& tree, int depth, int x, int z)
{
    return tree.high[node_index(tree, depth, x, z)];
}

float quadtree_error(const Quadtree& tree, int depth, int x, int z)
{
    return tree.error[node_index(tree, depth, x, z)];
}

int quadtree_drawn_depth(const Quadtree& tree, int depth, int x, int z)
{
    return drawn_depth_by(tree, tree.split, depth, x, z);
}

int quadtree_stitch_mask(const Quadtree& tree, int depth, int x, int z)
{
    return stitch_mask_by(tree, tree.split, depth, x, z);
}

Frustum frustum_from_matrix(const float clip[16])
{
    // Row i of the column-major matrix is (m[i], m[4+i], m[8+i], m[12+i]);
    // the planes are the fourth row plus and minus each of the others.
    auto row = [&](int i, float out[4]) {
        for (int k = 0; k < 4; ++k)
            out[k] = clip[4 * k + i];
    };
    float r[4][4];
    for (int i = 0; i < 4; ++i)
        row(i, r[i]);
    Frustum f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int k = 0; k < 4; ++k) {
            f.planes[2 * axis][k] = r[3][k] + r[axis][k];
            f.planes[2 * axis + 1][k] = r[3][k] - r[axis][k];
        }
    }
    return f;
}

bool frustum_rejects_box(const Frustum& frustum, const float low[3], const float high[3])
{
    for (const auto& p : frustum.planes) {
        // The box corner furthest along the plane's normal.
        float x = p[0] >= 0 ? high[0] : low[0];
        float y = p[1] >= 0 ? high[1] : low[1];
        float z = p[2] >= 0 ? high[2] : low[2];
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0)
            return true;
    }
    return false;
}

void patch_list_free(PatchList& list)
{
    mem_free(list.items);
    list = PatchList{};
}

float detail_allowed_error(const DetailRule& rule, float distance)
{
    if (!(distance > rule.near_distance) || !(rule.scale > 0.0f))
        return 0.0f;
    float allowed = rule.scale * distance;
    float fade = rule.far_distance - rule.near_distance;
    if (distance < rule.far_distance && fade > 0.0f)
        allowed *= (distance - rule.near_distance) / fade;
    return allowed;
}

bool quadtree_collect(Quadtree& tree, float spacing, const Frustum* frustum,
                      const DetailRule* rule, PatchList& out)
{
    out.count = 0;
    if (!tree.split)
        return true;
    size_t words = size_t(tree.node_count + 63) / 64;
    for (size_t w = 0; w < words; ++w)
        tree.refine[w] = 0;
    select_node(tree, spacing, rule, 0, 0, 0);
    if (rule)
        balance(tree);
    return collect_node(tree, spacing, frustum, 0, 0, 0, out);
}
