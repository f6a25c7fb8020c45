#include "rider_models.h"

#include "noise.h"
#include "sim/rider_bones.h"

#include <cmath>

namespace {

// --- Small vector arithmetic -------------------------------------------------

struct V3 {
    double x = 0, y = 0, z = 0;
};

V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(V3 a)
{
    return std::sqrt(dot(a, a));
}
V3 normalize(V3 a)
{
    double l = length(a);
    return l > 0.0 ? a * (1.0 / l) : V3{0, 0, 0};
}
V3 mix(V3 a, V3 b, double t)
{
    return a + (b - a) * t;
}
V3 from(const float p[3])
{
    return {double(p[0]), double(p[1]), double(p[2])};
}

// Sine and cosine of any angle in degrees, folded into the +-90 range the
// series is exact over, so the files do not depend on the maths library.
void sin_cos(double degrees, double& s, double& c)
{
    while (degrees > 180.0)
        degrees -= 360.0;
    while (degrees <= -180.0)
        degrees += 360.0;
    if (degrees > 90.0) {
        sin_cos_degrees(180.0 - degrees, s, c);
        c = -c;
    } else if (degrees < -90.0) {
        sin_cos_degrees(-180.0 - degrees, s, c);
        c = -c;
    } else {
        sin_cos_degrees(degrees, s, c);
    }
}

const Place kHere{};

// --- Bone weights ------------------------------------------------------------

// At most two bones per vertex: every blend crosses one joint. Count 0 is
// an unskinned model.
struct Bind {
    int bone[2] = {0, 0};
    float weight[2] = {1, 0};
    int count = 0;
};

Bind bound(int bone)
{
    Bind b;
    b.bone[0] = bone;
    b.count = 1;
    return b;
}

// From bone `from` to bone `to` as t goes 0 to 1, eased so the skin bends
// smoothly. The share is kept to whole thousandths so that the two weights
// written with five decimals still add up to exactly 1.
Bind blended(int from, int to, double t)
{
    double eased = smoothstep(0.0, 1.0, t);
    double share = std::floor(eased * 1000.0 + 0.5) / 1000.0;
    if (share <= 0.0)
        return bound(from);
    if (share >= 1.0)
        return bound(to);
    Bind b;
    b.bone[0] = from;
    b.bone[1] = to;
    b.weight[0] = float(1.0 - share);
    b.weight[1] = float(share);
    b.count = 2;
    return b;
}

const Bind kNoBones{};

void apply(MeshBuild& mesh, const Bind& bind)
{
    if (bind.count == 0)
        mesh_clear_weights(mesh);
    else
        mesh_weights(mesh, bind.bone, bind.weight, bind.count);
}

// --- Surfaces as grids of points ---------------------------------------------

// A surface as rows x cols points. Normals come from the neighbouring
// points, turned away from each row's inside point, so every piece, however
// it tapers or bends, is lit from the right side.
struct Grid {
    int rows = 0;
    int cols = 0;
    bool wrap = false;          // the last column repeats the first
    std::vector<V3> p;          // row by row
    std::vector<V3> inside;     // per row
    std::vector<Bind> bind;     // per row
    std::vector<double> v;      // per row, 0..1 over the texture rectangle
    V3 core;                    // inside the whole piece, for rows that pinch to a point
};

V3 grid_at(const Grid& g, int i, int j)
{
    return g.p[size_t(i) * size_t(g.cols) + size_t(j)];
}

V3 vertex_position(const MeshBuild& mesh, uint32_t i)
{
    const double* p = mesh.vertices[i].p;
    return {p[0], p[1], p[2]};
}

V3 vertex_normal(const MeshBuild& mesh, uint32_t i)
{
    const double* n = mesh.vertices[i].n;
    return {n[0], n[1], n[2]};
}

// A triangle wound counter-clockwise as seen from the side its vertex
// normals face; slivers that would read as degenerate are left out.
void facing_triangle(MeshBuild& mesh, uint32_t a, uint32_t b, uint32_t c)
{
    V3 pa = vertex_position(mesh, a);
    V3 face = cross(vertex_position(mesh, b) - pa, vertex_position(mesh, c) - pa);
    if (dot(face, face) < 1e-14)
        return;
    V3 normal = vertex_normal(mesh, a) + vertex_normal(mesh, b) + vertex_normal(mesh, c);
    if (dot(face, normal) < 0.0)
        mesh_triangle(mesh, a, c, b);
    else
        mesh_triangle(mesh, a, b, c);
}

uint32_t add_vertex(MeshBuild& mesh, V3 p, V3 n, double u, double v)
{
    const double pp[3] = {p.x, p.y, p.z};
    const double nn[3] = {n.x, n.y, n.z};
    return mesh_vertex(mesh, kHere, pp, nn, u, v);
}

void emit_grid(MeshBuild& mesh, const Grid& g, const UvRect& uv)
{
    uint32_t base = uint32_t(mesh.vertices.size());
    for (int i = 0; i < g.rows; i++) {
        apply(mesh, g.bind[size_t(i)]);
        for (int j = 0; j < g.cols; j++) {
            int left = j - 1, right = j + 1;
            if (g.wrap) {
                if (left < 0)
                    left = g.cols - 2;
                if (right > g.cols - 1)
                    right = 1;
            } else {
                left = left < 0 ? 0 : left;
                right = right > g.cols - 1 ? g.cols - 1 : right;
            }
            int up = i > 0 ? i - 1 : 0;
            int down = i < g.rows - 1 ? i + 1 : g.rows - 1;
            V3 p = grid_at(g, i, j);
            V3 n = cross(grid_at(g, i, right) - grid_at(g, i, left), grid_at(g, down, j) - grid_at(g, up, j));
            V3 out = p - g.inside[size_t(i)];
            if (length(out) < 1e-9)
                out = p - g.core;
            if (length(n) < 1e-9)
                n = out;
            if (dot(n, out) < 0.0)
                n = n * -1.0;
            double u = uv.u0 + (uv.u1 - uv.u0) * double(j) / double(g.cols - 1);
            double v = uv.v0 + (uv.v1 - uv.v0) * g.v[size_t(i)];
            add_vertex(mesh, p, normalize(n), u, v);
        }
    }
    for (int i = 0; i + 1 < g.rows; i++)
        for (int j = 0; j + 1 < g.cols; j++) {
            uint32_t a = base + uint32_t(i * g.cols + j);
            uint32_t b = a + 1, c = a + uint32_t(g.cols) + 1, d = a + uint32_t(g.cols);
            facing_triangle(mesh, a, b, c);
            facing_triangle(mesh, a, c, d);
        }
}

// Closes row `row` of a grid with a fan facing `normal`, textured as a disc
// inside the rectangle.
void emit_cap(MeshBuild& mesh, const Grid& g, int row, V3 normal, const UvRect& uv)
{
    int count = g.wrap ? g.cols - 1 : g.cols;
    V3 centre;
    for (int j = 0; j < count; j++)
        centre = centre + grid_at(g, row, j);
    centre = centre * (1.0 / count);
    apply(mesh, g.bind[size_t(row)]);
    double cu = 0.5 * (uv.u0 + uv.u1), cv = 0.5 * (uv.v0 + uv.v1);
    double hu = 0.5 * (uv.u1 - uv.u0), hv = 0.5 * (uv.v1 - uv.v0);
    V3 n = normalize(normal);
    uint32_t middle = add_vertex(mesh, centre, n, cu, cv);
    uint32_t first = uint32_t(mesh.vertices.size());
    for (int j = 0; j < count; j++) {
        double s, c;
        sin_cos(360.0 * j / count, s, c);
        add_vertex(mesh, grid_at(g, row, j), n, cu + hu * c, cv + hv * s);
    }
    for (int j = 0; j < count; j++) {
        if (!g.wrap && j + 1 == count)
            break;
        facing_triangle(mesh, middle, first + uint32_t(j), first + uint32_t((j + 1) % count));
    }
}

// A ring across a swept piece: its centre, two unit axes across the path,
// and half sizes along x and along +y and -y (the front and the back of a
// body differ).
struct Ring {
    V3 centre;
    V3 x, y;
    double rx = 0, ry_plus = 0, ry_minus = 0;
    double v = 0;
    Bind bind;
};

// Angles run from a0 to a1 degrees: 0 along +x, 90 along +y. A full turn
// from -90 puts the texture seam on the -y side.
Grid sweep(const std::vector<Ring>& rings, int sides, double a0, double a1, bool wrap, V3 core)
{
    Grid g;
    g.rows = int(rings.size());
    g.cols = sides + 1;
    g.wrap = wrap;
    g.core = core;
    for (const Ring& r : rings) {
        for (int j = 0; j <= sides; j++) {
            double s, c;
            sin_cos(a0 + (a1 - a0) * j / sides, s, c);
            if (wrap && j == sides) {
                g.p.push_back(g.p[g.p.size() - size_t(sides)]);
                continue;
            }
            double ry = s > 0.0 ? r.ry_plus : r.ry_minus;
            g.p.push_back(r.centre + r.x * (r.rx * c) + r.y * (ry * s));
        }
        g.inside.push_back(r.centre);
        g.bind.push_back(r.bind);
        g.v.push_back(r.v);
    }
    return g;
}

// The texture rectangle of the angles a0..a1 within a full turn from -90
// mapped over `full`.
UvRect turn_part(const UvRect& full, double a0, double a1)
{
    UvRect part = full;
    part.u0 = full.u0 + (full.u1 - full.u0) * (a0 + 90.0) / 360.0;
    part.u1 = full.u0 + (full.u1 - full.u0) * (a1 + 90.0) / 360.0;
    return part;
}

// --- Limbs -------------------------------------------------------------------

// A point along a limb and its half sizes; a key with a bone starts that
// bone there, blended over `half` feet either side.
struct LimbKey {
    V3 p;
    double rx, ry;
    int bone = -1;
    double half = 0;
};

// Rings along the keys, `sub` to each span, framed by carrying the cross
// axes along the path (so the piece does not twist); `hint_y` sets the
// first +y axis, the seam lies opposite it.
std::vector<Ring> limb_rings(const std::vector<LimbKey>& keys, int first_bone, int sub, V3 hint_y, bool skinned)
{
    struct Step {
        V3 p;
        double rx, ry, s;
    };
    std::vector<Step> steps;
    std::vector<double> key_s(keys.size(), 0.0);
    double s = 0.0;
    for (size_t k = 0; k < keys.size(); k++) {
        if (k > 0)
            s += length(keys[k].p - keys[k - 1].p);
        key_s[k] = s;
    }
    for (size_t k = 0; k + 1 < keys.size(); k++)
        for (int q = 0; q < sub; q++) {
            double t = double(q) / sub;
            steps.push_back({mix(keys[k].p, keys[k + 1].p, t), keys[k].rx + (keys[k + 1].rx - keys[k].rx) * t,
                             keys[k].ry + (keys[k + 1].ry - keys[k].ry) * t, key_s[k] + (key_s[k + 1] - key_s[k]) * t});
        }
    steps.push_back({keys.back().p, keys.back().rx, keys.back().ry, key_s.back()});

    std::vector<Ring> rings;
    V3 y = hint_y;
    for (size_t i = 0; i < steps.size(); i++) {
        V3 d = normalize(steps[i + 1 < steps.size() ? i + 1 : i].p - steps[i > 0 ? i - 1 : i].p);
        y = normalize(y - d * dot(y, d));
        Ring r;
        r.centre = steps[i].p;
        r.y = y;
        r.x = cross(y, d);
        r.rx = steps[i].rx;
        r.ry_plus = r.ry_minus = steps[i].ry;
        r.v = steps[i].s / key_s.back();
        r.bind = kNoBones;
        if (skinned) {
            int bone = first_bone;
            r.bind = bound(bone);
            for (size_t k = 0; k < keys.size(); k++) {
                if (keys[k].bone < 0)
                    continue;
                double start = key_s[k] - keys[k].half, end = key_s[k] + keys[k].half;
                if (steps[i].s < start)
                    break;
                if (steps[i].s < end) {
                    r.bind = blended(bone, keys[k].bone, (steps[i].s - start) / (end - start));
                    break;
                }
                bone = keys[k].bone;
                r.bind = bound(bone);
            }
        }
        rings.push_back(r);
    }
    return rings;
}

V3 rings_middle(const std::vector<Ring>& rings)
{
    return rings[rings.size() / 2].centre;
}

// --- The rider ----------------------------------------------------------------

struct Detail {
    int limb_sides;
    int torso_sides;
    int sub;          // rings to each limb span
    int hand_sides;
    bool buckles;
};
const Detail kDetail[kRiderDetailLevels] = {
    {14, 28, 3, 12, true},
    {9, 16, 2, 8, true},
    {6, 10, 1, 6, false},
};

struct Body {
    V3 shoulder[2], elbow[2], hand[2], hip[2], knee[2], foot[2];
    V3 pelvis, chest, neck, head;
    V3 spine;  // unit, pelvis to chest
    V3 front;  // unit, across the spine toward the front
};

Body body_of(const RiderSkeleton& s)
{
    float joints[kRiderBoneCount][3];
    rider_bone_joints(s, joints);
    Body b;
    for (int k = 0; k < 2; k++) {
        b.shoulder[k] = from(s.shoulder[k]);
        b.elbow[k] = from(s.elbow[k]);
        b.hand[k] = from(s.hand[k]);
        b.hip[k] = from(s.hip[k]);
        b.knee[k] = from(s.knee[k]);
        b.foot[k] = from(s.foot[k]);
    }
    b.pelvis = from(joints[kBonePelvis]);
    b.chest = from(joints[kBoneTorso]);
    b.neck = from(joints[kBoneHead]);
    b.head = from(s.head);
    b.spine = normalize(b.chest - b.pelvis);
    b.front = normalize(cross(b.spine, V3{1, 0, 0}));
    return b;
}

// The trunk's shape along the spine: t 0 at the hips, 1 at the shoulders;
// half width and the depths to the front (chest protector) and the back.
struct TrunkRow {
    double t, width, front, back;
};
const TrunkRow kPantsRows[] = {
    {-0.14, 0.30, 0.22, 0.28}, {-0.08, 0.50, 0.36, 0.40}, {0.00, 0.57, 0.40, 0.42},
    {0.12, 0.55, 0.38, 0.38},  {0.25, 0.51, 0.36, 0.35},  {0.40, 0.50, 0.35, 0.34},
};
const TrunkRow kJerseyRows[] = {
    {0.32, 0.53, 0.38, 0.37}, {0.45, 0.52, 0.38, 0.35}, {0.60, 0.56, 0.43, 0.36},
    {0.75, 0.60, 0.45, 0.37}, {0.88, 0.63, 0.42, 0.36}, {0.97, 0.60, 0.36, 0.33},
    {1.04, 0.46, 0.28, 0.28}, {1.09, 0.28, 0.21, 0.22}, {1.12, 0.20, 0.19, 0.20},
};

Ring trunk_ring(const Body& b, const TrunkRow& row, double grow)
{
    Ring r;
    r.centre = mix(b.pelvis, b.chest, row.t);
    r.x = V3{1, 0, 0};
    r.y = b.front;
    r.rx = row.width + grow;
    r.ry_plus = row.front + grow;
    r.ry_minus = row.back + grow;
    // The waist bends: the seat goes with the pelvis, the chest with the torso.
    r.bind = blended(kBonePelvis, kBoneTorso, (row.t - 0.3) / 0.3);
    return r;
}

std::vector<Ring> trunk_rings(const Body& b, const TrunkRow* rows, size_t count, double grow)
{
    std::vector<Ring> rings;
    for (size_t i = 0; i < count; i++) {
        Ring r = trunk_ring(b, rows[i], grow);
        r.v = double(i) / double(count - 1);
        rings.push_back(r);
    }
    return rings;
}

// The rows of a trunk table between t0 and t1.
std::vector<TrunkRow> trunk_rows_between(const TrunkRow* rows, size_t count, double t0, double t1)
{
    std::vector<TrunkRow> kept;
    for (size_t i = 0; i < count; i++)
        if (rows[i].t >= t0 - 1e-9 && rows[i].t <= t1 + 1e-9)
            kept.push_back(rows[i]);
    return kept;
}

// One arm in its sleeve, then the glove closed around the grip.
void add_arm(MeshBuild& fabric, const Body& b, int side, const Detail& d)
{
    const int upper = side == 0 ? kBoneUpperArmLeft : kBoneUpperArmRight;
    const int fore = side == 0 ? kBoneForearmLeft : kBoneForearmRight;
    const int hand = side == 0 ? kBoneHandLeft : kBoneHandRight;
    const double out = side == 0 ? -1.0 : 1.0;
    V3 s = b.shoulder[side], e = b.elbow[side], g = b.hand[side];
    V3 du = normalize(e - s), df = normalize(g - e);
    V3 wrist = g - df * 0.2;

    std::vector<LimbKey> sleeve = {
        {s - du * 0.12, 0.2, 0.2},
        {s, 0.215, 0.215, upper, 0.12},
        {mix(s, e, 0.5), 0.19, 0.19},
        {e - du * 0.1, 0.165, 0.165},
        {e, 0.16, 0.16, fore, 0.1},
        {e + df * 0.12, 0.16, 0.16},
        {mix(e, wrist, 0.5), 0.155, 0.155},
        {wrist - df * 0.04, 0.13, 0.13},
    };
    // The seam runs along the inside of the arm, toward the body.
    std::vector<Ring> rings = limb_rings(sleeve, kBoneTorso, d.sub, V3{out, 0, 0}, true);
    emit_grid(fabric, sweep(rings, d.limb_sides, -90, 270, true, rings_middle(rings)), gear_atlas::kSleeve);

    // Glove cuff over the sleeve's end.
    std::vector<LimbKey> cuff = {
        {wrist - df * 0.16, 0.145, 0.145},
        {wrist, 0.135, 0.135, hand, 0.08},
        {g - df * 0.08, 0.12, 0.12},
    };
    UvRect cuff_uv = gear_atlas::kGlove;
    cuff_uv.v1 = cuff_uv.v0 + 0.3 * (cuff_uv.v1 - cuff_uv.v0);
    rings = limb_rings(cuff, fore, d.sub, V3{out, 0, 0}, true);
    emit_grid(fabric, sweep(rings, d.limb_sides, -90, 270, true, rings_middle(rings)), cuff_uv);

    // The fist around the grip, which runs along x through the grip point:
    // fingers wrap forward and under, the back of the hand is up and behind.
    const double along[] = {-0.15, -0.135, -0.1, -0.04, 0.04, 0.1, 0.135, 0.15};
    const double size[] = {0.45, 0.75, 0.95, 1.0, 1.0, 0.95, 0.75, 0.45};
    V3 centre = g + V3{0, 0.02, 0};
    std::vector<Ring> fist;
    for (int k = 0; k < 8; k++) {
        Ring r;
        r.centre = centre + V3{out * along[k], 0, 0};
        r.x = V3{0, 1, 0};
        r.y = V3{0, 0, -1};
        r.rx = 0.115 * size[k];
        r.ry_plus = 0.13 * size[k];
        r.ry_minus = 0.11 * size[k];
        r.v = k / 7.0;
        r.bind = bound(hand);
        fist.push_back(r);
    }
    UvRect fist_uv = gear_atlas::kGlove;
    fist_uv.v0 = cuff_uv.v1;
    Grid fist_grid = sweep(fist, d.hand_sides, -90, 270, true, centre);
    emit_grid(fabric, fist_grid, fist_uv);
    emit_cap(fabric, fist_grid, 0, V3{-out, 0, 0}, fist_uv);
    emit_cap(fabric, fist_grid, 7, V3{out, 0, 0}, fist_uv);

    // The thumb comes round the inner end of the grip from below.
    std::vector<LimbKey> thumb = {
        {centre + V3{-out * 0.09, -0.03, 0.05}, 0.045, 0.045},
        {centre + V3{-out * 0.12, -0.1, -0.02}, 0.042, 0.042},
        {centre + V3{-out * 0.1, -0.09, -0.1}, 0.03, 0.03},
    };
    rings = limb_rings(thumb, hand, d.sub, V3{0, 0, -1}, true);
    Grid thumb_grid = sweep(rings, d.hand_sides > 8 ? 8 : d.hand_sides, -90, 270, true, rings_middle(rings));
    emit_grid(fabric, thumb_grid, fist_uv);
    emit_cap(fabric, thumb_grid, thumb_grid.rows - 1, normalize(rings.back().centre - rings[rings.size() - 2].centre),
             fist_uv);
}

V3 ankle_of(const Body& b, int side)
{
    return b.foot[side] + V3{0, 0.3, 0.07};
}

// One leg in its pants, down into the boot.
void add_leg(MeshBuild& fabric, const Body& b, int side, const Detail& d)
{
    const int thigh = side == 0 ? kBoneThighLeft : kBoneThighRight;
    const int shin = side == 0 ? kBoneShinLeft : kBoneShinRight;
    V3 h = b.hip[side], k = b.knee[side], a = ankle_of(b, side);
    V3 dt = normalize(k - h), ds = normalize(a - k);
    std::vector<LimbKey> pants = {
        {h - dt * 0.15, 0.3, 0.3},
        {h, 0.3, 0.3, thigh, 0.15},
        {mix(h, k, 0.35), 0.28, 0.28},
        {mix(h, k, 0.7), 0.24, 0.24},
        {k - dt * 0.08, 0.215, 0.215},
        {k, 0.21, 0.21, shin, 0.1},
        {k + ds * 0.12, 0.2, 0.2},
        {mix(k, a, 0.42), 0.19, 0.19},
    };
    std::vector<Ring> rings = limb_rings(pants, kBonePelvis, d.sub, V3{0, 1, 0}, true);
    emit_grid(fabric, sweep(rings, d.limb_sides, -90, 270, true, rings_middle(rings)), gear_atlas::kLeg);
}

// A box turned to the frame (x, y, z) and placed at `at`.
Place framed(V3 x, V3 y, V3 z, V3 at)
{
    Place p;
    p.x[0] = x.x, p.x[1] = x.y, p.x[2] = x.z;
    p.y[0] = y.x, p.y[1] = y.y, p.y[2] = y.z;
    p.z[0] = z.x, p.z[1] = z.y, p.z[2] = z.z;
    p.t[0] = at.x, p.t[1] = at.y, p.t[2] = at.z;
    return p;
}

// The tall boot: shaft from below the knee to the ankle, the foot with its
// sole on the foot rest point, buckles on the outside; and the knee guard.
void add_boot(MeshBuild& hard, const Body& b, int side, const Detail& d)
{
    const int thigh = side == 0 ? kBoneThighLeft : kBoneThighRight;
    const int shin = side == 0 ? kBoneShinLeft : kBoneShinRight;
    const int foot = side == 0 ? kBoneFootLeft : kBoneFootRight;
    const double out = side == 0 ? -1.0 : 1.0;
    V3 h = b.hip[side], k = b.knee[side], f = b.foot[side], a = ankle_of(b, side);
    V3 dt = normalize(k - h), ds = normalize(a - k);

    std::vector<LimbKey> shaft = {
        {mix(k, a, 0.3), 0.225, 0.235},
        {mix(k, a, 0.36), 0.21, 0.22},
        {mix(k, a, 0.6), 0.19, 0.2},
        {mix(k, a, 0.85), 0.17, 0.19},
        {a, 0.16, 0.19, foot, 0.1},
        {a + V3{0, -0.12, 0}, 0.16, 0.2},
    };
    std::vector<Ring> rings = limb_rings(shaft, shin, d.sub, V3{0, 0, 1}, true);
    emit_grid(hard, sweep(rings, d.limb_sides, -90, 270, true, rings_middle(rings)), gear_atlas::kBoot);

    // The foot part: a side profile pushed across, toe forward, standing on
    // the sole; the sole's underside is at the foot point's height.
    const double sole = 0.045;
    std::vector<double> profile = {
        0.0,  0.36, 0.0,  -0.44, 0.04, -0.52, 0.13, -0.54, 0.2,  -0.46, 0.27, -0.26,
        0.36, -0.1, 0.42, 0.05,  0.42, 0.28,  0.3,  0.38,  0.1,  0.4,
    };
    apply(hard, bound(foot));
    mesh_extrude(hard, place_at(f.x, f.y + sole, f.z), profile, 0.16, gear_atlas::kBootFoot);
    mesh_box(hard, place_at(f.x, f.y + sole * 0.5, f.z - 0.07), 0.17, sole * 0.5, 0.47, gear_atlas::kSole);

    if (d.buckles) {
        V3 side_out = normalize(V3{out, 0, 0} - ds * dot(V3{out, 0, 0}, ds));
        for (double t : {0.45, 0.62, 0.8}) {
            V3 at = mix(k, a, t);
            double reach = 0.17 + (0.225 - 0.17) * (1.0 - (t - 0.3) / 0.7) + 0.01;
            apply(hard, bound(shin));
            mesh_box(hard, framed(side_out, ds * -1.0, cross(side_out, ds * -1.0), at + side_out * reach), 0.018,
                     0.03, 0.1, gear_atlas::kBuckle);
        }
    }

    // Knee guard: a shallow shell on the front of the knee, strapped to the
    // shin but riding a little with the thigh as the knee bends.
    V3 forward = normalize(dt - ds);
    V3 up = normalize((ds * -1.0) - forward * dot(ds * -1.0, forward));
    apply(hard, blended(thigh, shin, 0.7));
    mesh_ellipsoid(hard, framed(cross(up, forward), up, forward, k + forward * 0.16 + ds * 0.06), 0.17, 0.25, 0.09,
                   d.sub * 3, d.limb_sides, gear_atlas::kKnee);
}

// Drops triangles the reader would call degenerate, whichever piece made
// them (a pole of a shape pinches to a point).
void drop_slivers(MeshBuild& mesh)
{
    std::vector<uint32_t> kept;
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        V3 a = vertex_position(mesh, mesh.triangles[i]);
        V3 e = cross(vertex_position(mesh, mesh.triangles[i + 1]) - a, vertex_position(mesh, mesh.triangles[i + 2]) - a);
        if (dot(e, e) >= 1e-14)
            kept.insert(kept.end(), mesh.triangles.begin() + long(i), mesh.triangles.begin() + long(i) + 3);
    }
    mesh.triangles = kept;
}

std::vector<std::string> rider_bone_names()
{
    return std::vector<std::string>(kRiderBoneNames, kRiderBoneNames + kRiderBoneCount);
}

// The soft gear (shininess low) and the hard plastic parts (boots, guards)
// are separate meshes: one draw each.
ModelBuild rider_model(const RiderSkeleton& skeleton, int detail, bool first_person)
{
    const Detail& d = kDetail[detail];
    Body b = body_of(skeleton);
    ModelBuild model;
    model.bone_names = rider_bone_names();
    MeshBuild fabric, hard;
    fabric.mode = 6;
    hard.mode = 40;

    const size_t pants_count = sizeof kPantsRows / sizeof kPantsRows[0];
    const size_t jersey_count = sizeof kJerseyRows / sizeof kJerseyRows[0];
    V3 core = mix(b.pelvis, b.chest, 0.5);
    if (!first_person) {
        std::vector<Ring> pants = trunk_rings(b, kPantsRows, pants_count, 0.0);
        Grid g = sweep(pants, d.torso_sides, -90, 270, true, core);
        emit_grid(fabric, g, gear_atlas::kHips);
        emit_cap(fabric, g, 0, b.spine * -1.0, gear_atlas::kHips);
        std::vector<Ring> jersey = trunk_rings(b, kJerseyRows, jersey_count, 0.02);
        g = sweep(jersey, d.torso_sides, -90, 270, true, core);
        emit_grid(fabric, g, gear_atlas::kTorso);
        emit_cap(fabric, g, g.rows - 1, b.spine, gear_atlas::kCollar);

        // The neck, from inside the collar up into the helmet.
        V3 top = mix(b.neck, b.head, 0.7);
        std::vector<LimbKey> neck = {
            {mix(b.pelvis, b.chest, 1.02), 0.2, 0.2},
            {b.neck, 0.19, 0.19, kBoneHead, 0.08},
            {top, 0.18, 0.18},
        };
        std::vector<Ring> rings = limb_rings(neck, kBoneTorso, d.sub, b.front, true);
        g = sweep(rings, d.limb_sides, -90, 270, true, b.neck);
        emit_grid(fabric, g, gear_atlas::kCollar);
        emit_cap(fabric, g, g.rows - 1, normalize(top - b.neck), gear_atlas::kCollar);
    } else {
        // Only the front half below the chest: the camera sits just before
        // the head, and the back, the shoulders' tops and the neck would
        // fill the view.
        std::vector<TrunkRow> pants_rows = trunk_rows_between(kPantsRows, pants_count, -0.08, 0.4);
        std::vector<TrunkRow> jersey_rows = trunk_rows_between(kJerseyRows, jersey_count, 0.32, 0.6);
        std::vector<Ring> pants = trunk_rings(b, pants_rows.data(), pants_rows.size(), 0.0);
        std::vector<Ring> jersey = trunk_rings(b, jersey_rows.data(), jersey_rows.size(), 0.02);
        // Rows keep their place in the full texture.
        for (size_t i = 0; i < pants.size(); i++)
            pants[i].v = (double(i) + 1.0) / double(pants_count - 1);
        for (size_t i = 0; i < jersey.size(); i++)
            jersey[i].v = double(i) / double(jersey_count - 1);
        emit_grid(fabric, sweep(pants, d.torso_sides / 2, 0, 180, false, core), turn_part(gear_atlas::kHips, 0, 180));
        emit_grid(fabric, sweep(jersey, d.torso_sides / 2, 0, 180, false, core),
                  turn_part(gear_atlas::kTorso, 0, 180));
    }
    for (int side = 0; side < 2; side++) {
        add_arm(fabric, b, side, d);
        add_leg(fabric, b, side, d);
        add_boot(hard, b, side, d);
    }
    drop_slivers(fabric);
    drop_slivers(hard);
    model.meshes.push_back(std::move(fabric));
    model.meshes.push_back(std::move(hard));
    return model;
}

// --- The helmet ----------------------------------------------------------------

const V3 kShellCentre = {0, 0.07, 0.03};
const double kShellWidth = 0.42, kShellHeight = 0.46, kShellFront = 0.53, kShellBack = 0.49;
const double kShellOpening = 124.0;  // degrees from the crown to the bottom rim

// The shell's horizontal radius factor at height y (0 above and below it).
double shell_spread(double y)
{
    double c = (y - kShellCentre.y) / kShellHeight;
    return c >= 1.0 || c <= -1.0 ? 0.0 : std::sqrt(1.0 - c * c);
}

// A point on (or `lift` feet off) the shell at height y and angle a (90
// is the front).
V3 shell_point(double y, double a, double lift)
{
    double s, c;
    sin_cos(a, s, c);
    double spread = shell_spread(y);
    double depth = s > 0.0 ? kShellFront : kShellBack;
    return V3{(kShellWidth * spread + lift) * c, y, kShellCentre.z - (depth * spread + lift) * s};
}

ModelBuild helmet_model(int detail)
{
    const int rings = detail == 0 ? 18 : (detail == 1 ? 10 : 6);
    const int sides = detail == 0 ? 36 : (detail == 1 ? 20 : 10);
    const int sub = detail == 0 ? 4 : (detail == 1 ? 2 : 1);
    ModelBuild model;
    MeshBuild shell, soft, lens;
    shell.mode = 64;
    soft.mode = 8;
    lens.mode = -1;
    lens.reflectivity = 0.55f;
    lens.colour[0] = 0.75f, lens.colour[1] = 0.85f, lens.colour[2] = 1.0f;

    // Shell: rings from the crown down to the rim, seam at the back.
    std::vector<Ring> shell_rings;
    for (int i = 0; i <= rings; i++) {
        double phi = kShellOpening * i / rings;
        double s, c;
        sin_cos(phi, s, c);
        Ring r;
        r.centre = kShellCentre + V3{0, kShellHeight * c, 0};
        r.x = V3{1, 0, 0};
        r.y = V3{0, 0, -1};
        r.rx = kShellWidth * s;
        r.ry_plus = kShellFront * s;
        r.ry_minus = kShellBack * s;
        r.v = double(i) / rings;
        r.bind = kNoBones;
        shell_rings.push_back(r);
    }
    Grid g = sweep(shell_rings, sides, -90, 270, true, kShellCentre);
    emit_grid(shell, g, helmet_atlas::kShell);
    emit_cap(shell, g, g.rows - 1, V3{0, -1, 0}, helmet_atlas::kRim);

    // Chin bar: from cheek to cheek, well forward and below the shell.
    std::vector<LimbKey> chin = {
        {{-0.37, -0.1, -0.12}, 0.07, 0.11}, {{-0.33, -0.2, -0.36}, 0.075, 0.11}, {{-0.2, -0.3, -0.56}, 0.08, 0.1},
        {{0.0, -0.34, -0.65}, 0.085, 0.1},  {{0.2, -0.3, -0.56}, 0.08, 0.1},     {{0.33, -0.2, -0.36}, 0.075, 0.11},
        {{0.37, -0.1, -0.12}, 0.07, 0.11},
    };
    std::vector<Ring> chin_rings = limb_rings(chin, 0, sub, V3{0, 1, 0}, false);
    g = sweep(chin_rings, sides / 3, -90, 270, true, V3{0, -0.2, -0.3});
    emit_grid(shell, g, helmet_atlas::kChin);

    // Peak over the goggles: a thin blade swept from side to side, longest
    // in the middle, its back edge inside the shell and its front tipped up.
    const int peak_rows = detail == 0 ? 10 : (detail == 1 ? 6 : 4);
    const V3 ahead = normalize(V3{0, 0.15, -1});
    std::vector<Ring> peak;
    for (int i = 0; i <= peak_rows; i++) {
        double x = -0.34 + 0.68 * i / peak_rows;
        double f = std::sqrt(1.0 - (x / 0.36) * (x / 0.36));
        double y = 0.29 - 0.03 * (1.0 - f);
        // From a little inside the shell's face out to the blade's edge.
        double across = x / (kShellWidth * shell_spread(y));
        double back = kShellCentre.z - kShellFront * shell_spread(y) * std::sqrt(1.0 - across * across) + 0.05;
        double front = -0.46 - 0.38 * f;
        Ring r;
        r.centre = V3{x, y, 0.5 * (back + front)};
        r.x = ahead;
        r.y = cross(V3{1, 0, 0}, ahead);
        r.rx = 0.5 * (back - front);
        r.ry_plus = r.ry_minus = 0.022;
        r.v = double(i) / peak_rows;
        r.bind = kNoBones;
        peak.push_back(r);
    }
    g = sweep(peak, detail == 2 ? 8 : 12, -90, 270, true, V3{0, 0.29, -0.5});
    emit_grid(shell, g, helmet_atlas::kPeak);
    emit_cap(shell, g, 0, V3{-1, 0, 0}, helmet_atlas::kPeak);
    emit_cap(shell, g, g.rows - 1, V3{1, 0, 0}, helmet_atlas::kPeak);

    // Goggle frame: a padded band standing off the shell at eye level.
    const double eye = 0.02;
    std::vector<LimbKey> frame;
    for (int i = 0; i <= 6; i++) {
        double a = 25.0 + 130.0 * i / 6;
        frame.push_back({shell_point(eye, a, 0.05), 0.035, 0.085});
    }
    std::vector<Ring> frame_rings = limb_rings(frame, 0, sub, V3{0, 1, 0}, false);
    g = sweep(frame_rings, detail == 2 ? 6 : 10, -90, 270, true, V3{0, eye, 0});
    emit_grid(soft, g, helmet_atlas::kGoggle);
    emit_cap(soft, g, 0, shell_point(eye, 25, 0) - shell_point(eye, 30, 0), helmet_atlas::kGoggle);
    emit_cap(soft, g, g.rows - 1, shell_point(eye, 155, 0) - shell_point(eye, 150, 0), helmet_atlas::kGoggle);

    // The strap round the back of the shell, from one side of the frame to
    // the other.
    const int strap_cols = detail == 0 ? 24 : (detail == 1 ? 12 : 8);
    Grid strap;
    strap.rows = 3;
    strap.cols = strap_cols + 1;
    strap.core = kShellCentre;
    for (int i = 0; i < strap.rows; i++) {
        double y = eye + 0.05 - 0.1 * i / (strap.rows - 1);
        for (int j = 0; j <= strap_cols; j++)
            strap.p.push_back(shell_point(y, 150.0 + 240.0 * j / strap_cols, 0.012));
        strap.inside.push_back(V3{0, y, kShellCentre.z});
        strap.bind.push_back(kNoBones);
        strap.v.push_back(double(i) / (strap.rows - 1));
    }
    emit_grid(soft, strap, helmet_atlas::kStrap);

    // The lens: a dark face drawn lit, and the same curve a little further
    // out as the reflective mesh, which comes last.
    auto lens_grid = [&](double lift) {
        Grid l;
        l.rows = 4;
        l.cols = (detail == 2 ? 6 : 12) + 1;
        l.core = kShellCentre;
        for (int i = 0; i < l.rows; i++) {
            double y = eye + 0.07 - 0.14 * i / (l.rows - 1);
            for (int j = 0; j < l.cols; j++)
                l.p.push_back(shell_point(y, 32.0 + 116.0 * j / (l.cols - 1), lift));
            l.inside.push_back(V3{0, y, kShellCentre.z});
            l.bind.push_back(kNoBones);
            l.v.push_back(double(i) / (l.rows - 1));
        }
        return l;
    };
    emit_grid(soft, lens_grid(0.088), helmet_atlas::kLens);
    emit_grid(lens, lens_grid(0.094), helmet_atlas::kLens);

    drop_slivers(shell);
    drop_slivers(soft);
    drop_slivers(lens);
    model.meshes.push_back(std::move(shell));
    model.meshes.push_back(std::move(soft));
    model.meshes.push_back(std::move(lens));
    return model;
}

bool add_model(Archive& archive, const std::string& name, const ModelBuild& model)
{
    return archive_add(archive, name, bytes_of(model_text(model)));
}

std::string level_name(const char* base, int detail)
{
    if (detail == 0)
        return std::string(base) + ".rg";
    return std::string(base) + "_lod" + std::to_string(kRiderLodNumber[detail]) + ".rg";
}

}  // namespace

ModelBuild rider_body_model(const RiderSkeleton& skeleton, int detail)
{
    return rider_model(skeleton, detail, false);
}

ModelBuild rider_body_firstperson_model(const RiderSkeleton& skeleton)
{
    return rider_model(skeleton, 0, true);
}

ModelBuild rider_head_model(int detail)
{
    return helmet_model(detail);
}

ModelBuild rider_plate_model(const RiderSkeleton& skeleton)
{
    Body b = body_of(skeleton);
    ModelBuild model;
    model.bone_names = rider_bone_names();
    MeshBuild plate;
    plate.mode = 16;
    // Rows from the top down and columns from the left to the right as seen
    // from behind, a little off the jersey's back so it never sinks in.
    std::vector<Ring> rows;
    const int count = 7;
    for (int i = 0; i < count; i++) {
        TrunkRow row{};
        double t = 0.9 - 0.38 * i / (count - 1);
        // The jersey's shape at t, between its table rows.
        const size_t jersey_count = sizeof kJerseyRows / sizeof kJerseyRows[0];
        for (size_t k = 0; k + 1 < jersey_count; k++)
            if (t >= kJerseyRows[k].t && t <= kJerseyRows[k + 1].t) {
                double f = (t - kJerseyRows[k].t) / (kJerseyRows[k + 1].t - kJerseyRows[k].t);
                row.t = t;
                row.width = kJerseyRows[k].width + (kJerseyRows[k + 1].width - kJerseyRows[k].width) * f;
                row.front = kJerseyRows[k].front + (kJerseyRows[k + 1].front - kJerseyRows[k].front) * f;
                row.back = kJerseyRows[k].back + (kJerseyRows[k + 1].back - kJerseyRows[k].back) * f;
                break;
            }
        Ring r = trunk_ring(b, row, 0.045);
        r.bind = bound(kBoneTorso);
        r.v = double(i) / (count - 1);
        rows.push_back(r);
    }
    Grid g = sweep(rows, 10, 235, 305, false, mix(b.pelvis, b.chest, 0.75));
    emit_grid(plate, g, UvRect{0, 0, 1, 1});
    drop_slivers(plate);
    model.meshes.push_back(std::move(plate));
    return model;
}

bool add_rider_models(Archive& archive)
{
    const RiderSkeleton& skeleton = bike_record(0).skeleton;
    for (int detail = 0; detail < kRiderDetailLevels; detail++)
        if (!add_model(archive, level_name("rider_body", detail), rider_body_model(skeleton, detail)))
            return false;
    if (!add_model(archive, "rider_body_firstperson.rg", rider_body_firstperson_model(skeleton)))
        return false;
    for (int detail = 0; detail < kRiderDetailLevels; detail++)
        if (!add_model(archive, level_name("rider_head", detail), rider_head_model(detail)))
            return false;
    return add_model(archive, "rider_plate.rg", rider_plate_model(skeleton));
}
