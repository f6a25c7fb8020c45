// The bike's part models. Everything is laid out in bike coordinates from
// the table's body positions and then moved into each body's own frame, so
// a part sits where the simulation puts its body and the pieces of
// neighbouring bodies meet.
#include "datagen/bike_models.h"

#include "datagen/bike_textures.h"
#include "datagen/png_encode.h"
#include "sim/bike_table.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

const char* const kBikePartSuffix[kBikePartCount] = {
    "_frame", "_forkupper", "_forklower", "_swingarm", "_frontwheel", "_rearwheel", "_sideplates", "_frontplate",
};
const int kBikeLevelLod[kBikeLevelCount] = {0, 4, 6};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sine and cosine from + - * / only, like the piece builders', so that the
// files do not depend on the C library.
double fixed_sin(double x)
{
    double turns = std::floor(x / (2 * kPi) + 0.5);
    x -= turns * (2 * kPi);
    if (x > kPi / 2)
        x = kPi - x;
    else if (x < -kPi / 2)
        x = -kPi - x;
    double x2 = x * x, term = x, sum = x;
    for (int k = 1; k <= 12; k++) {
        term = -term * x2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}
double fixed_cos(double x) { return fixed_sin(x + kPi / 2); }

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(V3 a)
{
    double l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}
V3 of(const float p[3]) { return {p[0], p[1], p[2]}; }
V3 lerp(V3 a, V3 b, double t) { return a + (b - a) * t; }

// Pulls a rectangle in by a texel of the 512 atlas so that mipmaps do not
// bleed the neighbour's colour onto an edge.
UvRect inset(UvRect r)
{
    const double d = 1.5 / 512;
    return {r.u0 + d, r.v0 + d, r.u1 - d, r.v1 - d};
}

// How finely a level is made.
struct Detail {
    int sides;     // round parts
    int rings;     // ellipsoids pole to pole
    int around;    // tyre and rim segments
    int across;    // tyre section
    int knobs;     // knob columns around the tyre; 0 for none
    int spokes;    // spokes per wheel; 0 for none
    int corner;    // segments of a rounded plate corner
    int path;      // points along a bent pipe or bar, per bend
};

Detail detail_of(int level)
{
    switch (level) {
    case 0:
        return {10, 6, 40, 12, 40, 32, 3, 3};
    case 1:
        return {6, 4, 24, 8, 24, 16, 1, 2};
    default:
        return {4, 3, 12, 6, 0, 0, 0, 1};  // an even section keeps the innermost ring
    }
}

// The placement of a frame whose y axis runs along `dir` from `origin`, x
// staying as near the bike's x as it can (the bike's y for parts along x).
Place along(V3 origin, V3 dir)
{
    V3 y = unit(dir);
    V3 ref = std::fabs(y.x) > 0.9 ? V3{0, 0, -1} : V3{1, 0, 0};
    V3 x = unit(ref - y * dot(ref, y));
    V3 z = cross(x, y);
    Place p;
    p.x[0] = x.x, p.x[1] = x.y, p.x[2] = x.z;
    p.y[0] = y.x, p.y[1] = y.y, p.y[2] = y.z;
    p.z[0] = z.x, p.z[1] = z.y, p.z[2] = z.z;
    p.t[0] = origin.x, p.t[1] = origin.y, p.t[2] = origin.z;
    return p;
}

// A model under construction: meshes by material, all placed through the
// body's offset so pieces are given in bike coordinates.
struct Part {
    Place base;  // bike coordinates to the body's frame
    Detail d;
    MeshBuild plastic, metal, matte, engine, rubber;  // lit
    MeshBuild chrome, pipe;                           // reflective, last
};

Part part_at(V3 body, int level)
{
    Part p;
    p.base = place_at(-body.x, -body.y, -body.z);
    p.d = detail_of(level);
    auto lit = [](MeshBuild& m, float mode) { m.mode = mode; };
    lit(p.plastic, 32);
    lit(p.metal, 48);
    lit(p.matte, 4);
    lit(p.engine, 16);
    lit(p.rubber, 6);
    p.chrome.mode = -1.0f;
    p.chrome.reflectivity = 0.6f;
    p.chrome.colour[0] = 0.9f, p.chrome.colour[1] = 0.92f, p.chrome.colour[2] = 0.95f;
    p.pipe.mode = -1.0f;
    p.pipe.reflectivity = 0.35f;
    p.pipe.colour[0] = 1.0f, p.pipe.colour[1] = 0.85f, p.pipe.colour[2] = 0.7f;
    return p;
}

ModelBuild finish(Part& p)
{
    ModelBuild model;
    for (MeshBuild* m : {&p.plastic, &p.metal, &p.matte, &p.engine, &p.rubber, &p.chrome, &p.pipe})
        if (!m->triangles.empty())
            model.meshes.push_back(*m);
    return model;
}

void tri_facing(MeshBuild& m, uint32_t a, uint32_t b, uint32_t c)
{
    const BuildVertex &va = m.vertices[a], &vb = m.vertices[b], &vc = m.vertices[c];
    V3 e1{vb.p[0] - va.p[0], vb.p[1] - va.p[1], vb.p[2] - va.p[2]};
    V3 e2{vc.p[0] - va.p[0], vc.p[1] - va.p[1], vc.p[2] - va.p[2]};
    V3 face = cross(e1, e2);
    if (dot(face, face) < 1e-24)
        return;
    V3 n{va.n[0] + vb.n[0] + vc.n[0], va.n[1] + vb.n[1] + vc.n[1], va.n[2] + vb.n[2] + vc.n[2]};
    if (dot(face, n) < 0)
        mesh_triangle(m, a, c, b);
    else
        mesh_triangle(m, a, b, c);
}

// --- Pieces in bike coordinates -------------------------------------------------

void box(Part& p, MeshBuild& m, V3 centre, V3 dir, double hx, double hy, double hz, const UvRect& uv)
{
    mesh_box(m, place_then(p.base, along(centre, dir)), hx, hy, hz, inset(uv));
}

// A box from a to b: hx across the bike, hz across in the other direction.
void beam(Part& p, MeshBuild& m, V3 a, V3 b, double hx, double hz, const UvRect& uv)
{
    double half = std::sqrt(dot(b - a, b - a)) / 2;
    box(p, m, lerp(a, b, 0.5), b - a, hx, half, hz, uv);
}

void tube(Part& p, MeshBuild& m, V3 origin, V3 dir, double y0, double y1, double r0, double r1, bool caps,
          const UvRect& uv, int sides = 0)
{
    mesh_tube(m, place_then(p.base, along(origin, dir)), y0, y1, r0, r1, sides ? sides : p.d.sides, caps, inset(uv));
}

void rod(Part& p, MeshBuild& m, V3 a, V3 b, double r, const UvRect& uv, int sides = 0)
{
    double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    mesh_rod(m, p.base, pa, pb, r, sides ? sides : p.d.sides, inset(uv));
}

void blob(Part& p, MeshBuild& m, V3 centre, double rx, double ry, double rz, const UvRect& uv)
{
    mesh_ellipsoid(m, place_then(p.base, place_at(centre.x, centre.y, centre.z)), rx, ry, rz, p.d.rings,
                   p.d.sides, inset(uv));
}

// A flat outline (y, z pairs in bike coordinates) at x, `half` thick.
void slab(Part& p, MeshBuild& m, double x, const std::vector<double>& yz, double half, const UvRect& uv)
{
    mesh_extrude(m, place_then(p.base, place_at(x, 0, 0)), yz, half, inset(uv));
}

// A pipe swept along a path: smooth rings of radius rx (across the bike)
// and ry at each point, joined; closed with flat caps when asked.
void sweep(Part& p, MeshBuild& m, const std::vector<V3>& points, const std::vector<double>& rx,
           const std::vector<double>& ry, const UvRect& uv0, bool caps, int sides = 0)
{
    UvRect uv = inset(uv0);
    int n = static_cast<int>(points.size());
    if (n < 2)
        return;
    if (sides == 0)
        sides = p.d.sides;
    double total = 0;
    for (int i = 1; i < n; i++)
        total += std::sqrt(dot(points[i] - points[i - 1], points[i] - points[i - 1]));
    uint32_t first = static_cast<uint32_t>(m.vertices.size());
    double run = 0;
    std::vector<V3> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        V3 t = unit(points[static_cast<size_t>(i < n - 1 ? i + 1 : i)] - points[static_cast<size_t>(i > 0 ? i - 1 : i)]);
        V3 ref = std::fabs(t.x) > 0.9 ? V3{0, 1, 0} : V3{1, 0, 0};
        V3 x = unit(ref - t * dot(ref, t));
        V3 y = cross(t, x);
        xs[static_cast<size_t>(i)] = x;
        ys[static_cast<size_t>(i)] = y;
        if (i > 0)
            run += std::sqrt(dot(points[static_cast<size_t>(i)] - points[static_cast<size_t>(i - 1)],
                                 points[static_cast<size_t>(i)] - points[static_cast<size_t>(i - 1)]));
        for (int j = 0; j <= sides; j++) {
            double a = 2 * kPi * j / sides + kPi / sides;
            double c = fixed_cos(a), s = fixed_sin(a);
            double ax = rx[static_cast<size_t>(i)], ay = ry[static_cast<size_t>(i)];
            V3 pos = points[static_cast<size_t>(i)] + x * (ax * c) + y * (ay * s);
            V3 nor = unit(x * (c / ax) + y * (s / ay));
            double pp[3] = {pos.x, pos.y, pos.z}, nn[3] = {nor.x, nor.y, nor.z};
            mesh_vertex(m, p.base, pp, nn, uv.u0 + (uv.u1 - uv.u0) * j / sides,
                        uv.v0 + (uv.v1 - uv.v0) * (total > 0 ? run / total : 0));
        }
    }
    for (int i = 0; i + 1 < n; i++)
        for (int j = 0; j < sides; j++) {
            uint32_t a = first + static_cast<uint32_t>(i * (sides + 1) + j), b = a + 1;
            uint32_t c = a + static_cast<uint32_t>(sides + 1), d = c + 1;
            tri_facing(m, a, b, d);
            tri_facing(m, a, d, c);
        }
    if (!caps)
        return;
    for (int end = 0; end < 2; end++) {
        int i = end ? n - 1 : 0;
        V3 t = unit(cross(xs[static_cast<size_t>(i)], ys[static_cast<size_t>(i)]));
        V3 nor = end ? t : t * -1.0;
        double nn[3] = {nor.x, nor.y, nor.z};
        V3 c0 = points[static_cast<size_t>(i)];
        double pc[3] = {c0.x, c0.y, c0.z};
        double uc = (uv.u0 + uv.u1) / 2, vc = (uv.v0 + uv.v1) / 2;
        uint32_t middle = mesh_vertex(m, p.base, pc, nn, uc, vc);
        for (int j = 0; j <= sides; j++) {
            double a = 2 * kPi * j / sides + kPi / sides;
            double c = fixed_cos(a), s = fixed_sin(a);
            V3 pos = c0 + xs[static_cast<size_t>(i)] * (rx[static_cast<size_t>(i)] * c) +
                     ys[static_cast<size_t>(i)] * (ry[static_cast<size_t>(i)] * s);
            double pp[3] = {pos.x, pos.y, pos.z};
            mesh_vertex(m, p.base, pp, nn, uc + c * (uv.u1 - uv.u0) / 2, vc + s * (uv.v1 - uv.v0) / 2);
        }
        for (int j = 0; j < sides; j++)
            tri_facing(m, middle, middle + 1 + static_cast<uint32_t>(j), middle + 2 + static_cast<uint32_t>(j));
    }
}

void sweep_round(Part& p, MeshBuild& m, const std::vector<V3>& points, const std::vector<double>& r,
                 const UvRect& uv, bool caps, int sides = 0)
{
    sweep(p, m, points, r, r, uv, caps, sides);
}

// Points on a smooth curve through the given ones (Catmull-Rom), `per`
// steps between each pair; radii follow linearly.
void smooth_path(const std::vector<V3>& key, const std::vector<double>& key_r, int per, std::vector<V3>& out,
                 std::vector<double>& out_r)
{
    out.clear();
    out_r.clear();
    size_t n = key.size();
    for (size_t i = 0; i + 1 < n; i++) {
        V3 p0 = key[i > 0 ? i - 1 : i], p1 = key[i], p2 = key[i + 1], p3 = key[i + 2 < n ? i + 2 : i + 1];
        for (int s = 0; s < per; s++) {
            double t = static_cast<double>(s) / per, t2 = t * t, t3 = t2 * t;
            V3 q = (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
                   0.5;
            out.push_back(q);
            out_r.push_back(key_r[i] + (key_r[i + 1] - key_r[i]) * t);
        }
    }
    out.push_back(key[n - 1]);
    out_r.push_back(key_r[n - 1]);
}

// A plate outline with its corners rounded by `corner` segments.
std::vector<double> rounded(const std::vector<double>& yz, double radius, int corner)
{
    if (corner <= 0)
        return yz;
    std::vector<double> out;
    size_t n = yz.size() / 2;
    for (size_t i = 0; i < n; i++) {
        V3 prev{0, yz[2 * ((i + n - 1) % n)], yz[2 * ((i + n - 1) % n) + 1]};
        V3 here{0, yz[2 * i], yz[2 * i + 1]};
        V3 next{0, yz[2 * ((i + 1) % n)], yz[2 * ((i + 1) % n) + 1]};
        V3 a = here + unit(prev - here) * radius, b = here + unit(next - here) * radius;
        for (int s = 0; s <= corner; s++) {
            double t = static_cast<double>(s) / corner;
            // A quadratic curve with the corner as its control point.
            V3 q = a * ((1 - t) * (1 - t)) + here * (2 * t * (1 - t)) + b * (t * t);
            out.push_back(q.y);
            out.push_back(q.z);
        }
    }
    return out;
}

// --- The parts ------------------------------------------------------------------

struct Geometry {
    V3 frame, fork_upper, fork_lower, swingarm, pivot;
    V3 front_axle, rear_axle;
    V3 steer;  // unit, from the fork's lower body to its upper one
    V3 ahead;  // unit, at right angles to the steering axis, forward and up
    double tube_x;
    V3 grip[2], foot_rest[2];
};

Geometry geometry_of(const BikeSpec& b)
{
    Geometry g;
    g.frame = of(b.frame_position);
    g.fork_upper = of(b.fork_upper_position);
    g.fork_lower = of(b.fork_lower_position);
    g.swingarm = of(b.swingarm_position);
    g.pivot = of(b.swingarm_pivot);
    g.front_axle = of(b.front_wheel.position);
    g.rear_axle = of(b.rear_wheel.position);
    g.steer = unit(g.fork_upper - g.fork_lower);
    g.ahead = {0, g.steer.z, -g.steer.y};
    g.tube_x = b.fork_tube_spacing / 2;
    for (int s = 0; s < 2; s++) {
        g.grip[s] = g.fork_upper + of(b.skeleton.grip[s]);
        g.foot_rest[s] = g.frame + of(b.skeleton.foot_rest[s]);
    }
    return g;
}

void add_exhaust(Part& p, const Geometry& g, V3 port, bool two_stroke)
{
    using namespace bike_atlas;
    std::vector<V3> key;
    std::vector<double> radius;
    double side = 0.3;
    V3 tail_start{side + 0.02, g.pivot.y + 0.85, g.pivot.z + 0.35};
    V3 tail_end{side + 0.04, g.pivot.y + 1.3, g.pivot.z + 1.6};
    if (two_stroke) {
        // The expansion chamber: out of the port, a fat belly down the
        // front, narrowing along the right side into the stinger.
        key = {port, port + V3{0.02, -0.3, -0.05}, V3{0.12, port.y - 0.65, port.z + 0.15},
               V3{0.22, port.y - 0.7, port.z + 0.6}, V3{0.28, port.y - 0.25, port.z + 0.95},
               V3{0.3, port.y + 0.25, port.z + 1.35}, tail_start};
        radius = {0.08, 0.1, 0.16, 0.2, 0.17, 0.09, 0.05};
    } else {
        // The header from the head, round the front and up the side.
        key = {port, port + V3{0.03, -0.22, -0.08}, V3{0.16, port.y - 0.45, port.z + 0.12},
               V3{0.25, port.y - 0.35, port.z + 0.6}, V3{0.29, port.y + 0.1, port.z + 1.15}, tail_start};
        radius = {0.07, 0.07, 0.075, 0.075, 0.08, 0.085};
    }
    std::vector<V3> path;
    std::vector<double> r;
    smooth_path(key, radius, p.d.path + 1, path, r);
    sweep_round(p, p.metal, path, r, kPipe, false);
    sweep_round(p, p.pipe, path, r, kPipe, false);
    // The silencer or muffler can, then its end cap.
    double can = two_stroke ? 0.14 : 0.17;
    tube(p, p.metal, tail_start, tail_end - tail_start, -0.05, std::sqrt(dot(tail_end - tail_start, tail_end - tail_start)),
         can, can * 0.92, true, kSilencer);
    tube(p, p.pipe, tail_end, tail_end - tail_start, -0.02, 0.06, 0.04, 0.04, true, kPipe, 6);
    tube(p, p.metal, tail_end, tail_end - tail_start, -0.02, 0.06, 0.04, 0.04, true, kPipe, 6);
}

ModelBuild frame_model(const BikeSpec& b, bool two_stroke, int level)
{
    using namespace bike_atlas;
    Geometry g = geometry_of(b);
    Part p = part_at(g.frame, level);
    const V3 s = g.steer;
    V3 head_top = g.fork_upper + s * 0.2, head_bottom = g.fork_upper + s * -0.42;
    // Head tube, between the clamps.
    tube(p, p.metal, g.fork_upper, s, -0.48, 0.26, 0.1, 0.1, true, kFrame);
    // Twin spars from the head back over the engine to the pivot, and the
    // cradle under the engine; both sides alike.
    V3 pivot = g.pivot;
    for (int k = 0; k < 2; k++) {
        double x = k ? 1 : -1;
        std::vector<V3> spar = {head_top + V3{x * 0.1, -0.05, 0.05}, V3{x * 0.28, head_top.y - 0.3, head_top.z + 0.8},
                                V3{x * 0.3, pivot.y + 0.5, pivot.z - 0.2}, V3{x * 0.3, pivot.y, pivot.z},
                                V3{x * 0.26, pivot.y - 0.45, pivot.z - 0.05}};
        std::vector<double> rx(spar.size(), 0.05), ry = {0.1, 0.14, 0.13, 0.12, 0.08};
        sweep(p, p.metal, spar, rx, ry, kFrame, true, p.d.sides > 4 ? 8 : 4);
        std::vector<V3> cradle = {head_bottom + V3{x * 0.06, 0.02, 0}, V3{x * 0.14, pivot.y - 0.05, head_bottom.z + 0.6},
                                  V3{x * 0.2, pivot.y - 0.6, head_bottom.z + 0.95},
                                  V3{x * 0.2, pivot.y - 0.62, pivot.z - 0.2}, V3{x * 0.26, pivot.y - 0.45, pivot.z - 0.05}};
        sweep_round(p, p.metal, cradle, std::vector<double>(cradle.size(), 0.055), kFrame, false);
        // Subframe rails to the tail.
        rod(p, p.metal, V3{x * 0.27, pivot.y + 0.45, pivot.z - 0.35}, V3{x * 0.2, pivot.y + 1.35, pivot.z + 1.6}, 0.04,
            kFrame, 6);
        rod(p, p.metal, V3{x * 0.28, pivot.y + 0.2, pivot.z + 0.05}, V3{x * 0.2, pivot.y + 1.28, pivot.z + 1.3}, 0.035,
            kFrame, 6);
        // Radiators either side of the cradle, leaned like the fork.
        box(p, p.engine, V3{x * 0.26, pivot.y + 0.62, head_bottom.z + 0.5}, s, 0.06, 0.42, 0.26, kRadiator);
        // Radiator wings: the big graphics panels.
        slab(p, p.plastic, x * 0.37,
             {pivot.y + 1.42, head_top.z + 0.05, pivot.y + 1.38, head_top.z + 0.85, pivot.y + 1.05, head_top.z + 1.1,
              pivot.y + 0.55, head_top.z + 0.75, pivot.y + 0.38, head_top.z + 0.2, pivot.y + 0.8, head_bottom.z - 0.12,
              pivot.y + 1.22, head_bottom.z - 0.15},
             0.03, kShroud);
        // Airbox covers under the seat, in front of the number plates.
        slab(p, p.plastic, x * 0.27,
             {pivot.y + 1.28, pivot.z + 0.1, pivot.y + 1.35, pivot.z + 0.55, pivot.y + 0.75, pivot.z + 0.5,
              pivot.y + 0.55, pivot.z + 0.05},
             0.025, kSidePanel);
        // Foot peg on its bracket, at the foot rest.
        V3 peg = g.foot_rest[k];
        box(p, p.rubber, peg, V3{x, 0, 0}, 0.035, 0.17, 0.07, kChain);
        box(p, p.metal, V3{x * 0.3, peg.y + 0.04, peg.z}, V3{0, 1, 0}, 0.05, 0.09, 0.07, kFrame);
    }
    // Tank, seat and rear fender along the middle.
    blob(p, p.plastic, V3{0, pivot.y + 1.2, head_top.z + 0.65}, 0.33, 0.24, 0.55, kTank);
    double seat_y = pivot.y + 1.45;
    slab(p, p.matte, 0,
         {seat_y - 0.3, head_top.z + 0.35, seat_y + 0.1, head_top.z + 0.65, seat_y + 0.02, pivot.z - 0.4,
          seat_y + 0.02, pivot.z + 1.1, seat_y + 0.06, pivot.z + 1.55, seat_y - 0.1, pivot.z + 1.62,
          seat_y - 0.16, pivot.z + 1.1, seat_y - 0.16, pivot.z - 0.4},
         0.22, kSeat);
    slab(p, p.plastic, 0,
         {seat_y - 0.12, pivot.z + 0.9, seat_y + 0.0, pivot.z + 2.1, seat_y + 0.06, pivot.z + 2.85,
          seat_y - 0.04, pivot.z + 2.88, seat_y - 0.12, pivot.z + 2.15, seat_y - 0.24, pivot.z + 0.95},
         0.2, kPlastic);
    // Engine: cases, clutch and ignition covers, cylinder and head leaned
    // forward, the throttle body behind it.
    V3 cases{0, pivot.y - 0.25, pivot.z - 0.62};
    box(p, p.engine, cases, V3{0, 1, 0}, 0.25, 0.3, 0.48, kEngine);
    blob(p, p.engine, cases + V3{0.26, -0.02, -0.1}, 0.06, 0.24, 0.3, kEngine);
    blob(p, p.engine, cases + V3{-0.26, 0.02, 0.15}, 0.05, 0.18, 0.2, kEngine);
    V3 lean = unit(V3{0, 1, -0.3});
    V3 cylinder = cases + V3{0, 0.25, -0.3};
    double bore = two_stroke ? 0.2 : 0.22;
    tube(p, p.engine, cylinder, lean, 0, two_stroke ? 0.55 : 0.5, bore, bore, true, kEngine);
    V3 head = cylinder + lean * (two_stroke ? 0.6 : 0.62);
    box(p, p.engine, head, lean, two_stroke ? 0.2 : 0.26, two_stroke ? 0.08 : 0.15, two_stroke ? 0.22 : 0.28, kEngine);
    tube(p, p.rubber, cylinder + lean * 0.35 + V3{0, 0, 0.2}, V3{0, 0.25, 1}, 0, 0.45, 0.08, 0.1, true, kRubber, 6);
    // Skid plate under the cases.
    box(p, p.metal, cases + V3{0, -0.34, 0}, V3{0, 1, 0}, 0.24, 0.025, 0.55, kSkid);
    // The shock, standing from the frame to the linkage below the swingarm.
    V3 shock_top{0, pivot.y + 0.95, pivot.z + 0.05}, shock_bottom{0, pivot.y - 0.15, pivot.z + 0.3};
    V3 shock = shock_bottom - shock_top;
    double shock_length = std::sqrt(dot(shock, shock));
    tube(p, p.metal, shock_top, shock, 0, shock_length * 0.55, 0.09, 0.09, true, kAlloy);
    tube(p, p.engine, shock_top, shock, shock_length * 0.2, shock_length * 0.92, 0.12, 0.12, true, kSpring);
    tube(p, p.metal, shock_top + V3{0, 0.05, 0.18}, V3{0, -1, 0.1}, 0, 0.4, 0.07, 0.07, true, kAlloy);
    // Exhaust from the front of the cylinder head.
    add_exhaust(p, g, head + V3{0.05, -0.05, -0.12}, two_stroke);
    return finish(p);
}

ModelBuild fork_upper_model(const BikeSpec& b, int level)
{
    using namespace bike_atlas;
    Geometry g = geometry_of(b);
    Part p = part_at(g.fork_upper, level);
    const V3 s = g.steer, u = g.fork_upper;
    // Clamps and the outer fork tubes they hold.
    box(p, p.metal, u + s * 0.32 + g.ahead * 0.05, s, g.tube_x + 0.14, 0.05, 0.17, kAnodised);
    box(p, p.metal, u + s * -0.55 + g.ahead * 0.05, s, g.tube_x + 0.14, 0.07, 0.19, kAnodised);
    for (int k = 0; k < 2; k++) {
        double x = k ? g.tube_x : -g.tube_x;
        V3 axis = u + V3{x, 0, 0} + g.ahead * 0.08;
        tube(p, p.metal, axis, s, -1.05, 0.42, 0.1, 0.1, true, kAnodised);
        tube(p, p.metal, axis, s, -1.1, -1.02, 0.115, 0.115, false, kAnodised);
    }
    // Bar mounts rise from the top clamp; the bar bends up and back from
    // them to the grips.
    V3 centre = u + s * 0.55 + V3{0, 0.12, 0.04};
    for (int k = 0; k < 2; k++) {
        double x = k ? 1 : -1;
        tube(p, p.metal, u + s * 0.32 + V3{x * 0.17, 0, 0}, V3{0, 1, 0.1}, 0, 0.3, 0.05, 0.05, true, kAnodised, 6);
        V3 grip = g.grip[k];
        V3 grip_dir = unit(V3{x, 0.1, 0.22});
        std::vector<V3> key = {centre, centre + V3{x * 0.38, 0.02, 0.03}, grip - grip_dir * 0.5, grip - grip_dir * 0.22,
                               grip + grip_dir * 0.22};
        std::vector<V3> path;
        std::vector<double> r;
        smooth_path(key, std::vector<double>(key.size(), 0.038), p.d.path + 1, path, r);
        sweep_round(p, p.metal, path, r, kAlloy, false, p.d.sides > 6 ? 8 : 4);
        tube(p, p.rubber, grip, grip_dir, -0.2, 0.2, 0.065, 0.065, true, kGrip);
        // Lever and its perch in front of the grip.
        box(p, p.rubber, grip - grip_dir * 0.28 + V3{0, 0.02, -0.06}, grip_dir, 0.05, 0.06, 0.06, kRubber);
        beam(p, p.metal, grip - grip_dir * 0.26 + V3{0, 0, -0.08}, grip + grip_dir * 0.12 + V3{0, -0.02, -0.22}, 0.02,
             0.015, kAlloy);
    }
    tube(p, p.plastic, centre + V3{-0.32, 0.02, 0}, V3{1, 0, 0}, 0, 0.64, 0.085, 0.085, true, kBarPad);
    return finish(p);
}

ModelBuild fork_lower_model(const BikeSpec& b, int level)
{
    using namespace bike_atlas;
    Geometry g = geometry_of(b);
    Part p = part_at(g.fork_lower, level);
    const V3 s = g.steer, l = g.fork_lower;
    V3 axle = g.front_axle;
    for (int k = 0; k < 2; k++) {
        double x = k ? g.tube_x : -g.tube_x;
        V3 axis = l + V3{x, 0, 0} + g.ahead * 0.08;
        // The chrome stanchions reach up into the outer tubes.
        tube(p, p.metal, axis, s, -0.55, 0.3, 0.075, 0.075, true, kChrome);
        tube(p, p.chrome, axis, s, -0.55, 0.3, 0.075, 0.075, true, kChrome);
        // Axle lug and the guard over the stanchion's front.
        double along = dot(axle - axis, s);
        V3 foot = axis + s * along + V3{0, 0, 0};
        beam(p, p.engine, foot + s * -0.12, foot + s * 0.36, 0.085, 0.11, kEngine);
        box(p, p.plastic, axis + s * -0.22 + g.ahead * 0.08, s, 0.1, 0.3, 0.05, kForkGuard);
    }
    tube(p, p.metal, axle + V3{-g.tube_x - 0.1, 0, 0}, V3{1, 0, 0}, 0, 2 * g.tube_x + 0.2, 0.04, 0.04, true, kAlloy, 6);
    // The caliper on the left, at the disc's edge behind the fork.
    box(p, p.engine, axle + V3{-g.tube_x + 0.1, 0.3, 0.3}, V3{0, 1, -1}, 0.05, 0.13, 0.08, kCaliper);
    // Front fender: a thin arc over the tyre.
    double inner = b.front_wheel.torus_major + b.front_wheel.torus_minor + 0.08;
    std::vector<double> arc;
    int steps = 4 + 2 * p.d.corner;
    for (int i = 0; i <= steps; i++) {
        double a = -0.55 + 1.75 * i / steps;  // from behind the top to ahead, angle from +y toward -z
        arc.push_back(axle.y + inner * fixed_cos(a));
        arc.push_back(axle.z - inner * fixed_sin(a));
    }
    for (int i = steps; i >= 0; i--) {
        double a = -0.55 + 1.75 * i / steps;
        double r = inner + (i == steps ? 0.03 : 0.05);
        arc.push_back(axle.y + r * fixed_cos(a));
        arc.push_back(axle.z - r * fixed_sin(a));
    }
    slab(p, p.plastic, 0, arc, 0.24, kPlastic);
    return finish(p);
}

ModelBuild swingarm_model(const BikeSpec& b, int level)
{
    using namespace bike_atlas;
    Geometry g = geometry_of(b);
    Part p = part_at(g.swingarm, level);
    V3 pivot = g.pivot, axle = g.rear_axle;
    for (int k = 0; k < 2; k++) {
        double x = k ? 1 : -1;
        std::vector<V3> arm = {V3{x * 0.3, pivot.y, pivot.z}, lerp(V3{x * 0.33, pivot.y, pivot.z}, V3{x * 0.35, axle.y, axle.z}, 0.45) + V3{0, 0.02, 0},
                               V3{x * 0.35, axle.y + 0.03, axle.z + 0.12}};
        sweep(p, p.metal, arm, {0.05, 0.055, 0.045}, {0.12, 0.13, 0.08}, kAlloy, true, p.d.sides > 4 ? 8 : 4);
        box(p, p.metal, V3{x * 0.36, axle.y, axle.z}, V3{0, 1, 0}, 0.04, 0.08, 0.12, kAnodised);
    }
    tube(p, p.metal, pivot + V3{-0.33, 0, 0}, V3{1, 0, 0}, 0, 0.66, 0.07, 0.07, true, kAlloy);
    beam(p, p.metal, lerp(pivot, axle, 0.22) + V3{-0.32, 0.03, 0}, lerp(pivot, axle, 0.22) + V3{0.32, 0.03, 0}, 0.04,
         0.06, kAlloy);
    // Chain: the top and bottom runs on the left, wrapped round the back
    // of the rear sprocket, and its guide under the arm.
    double x = -0.24;
    V3 front_sprocket{x, pivot.y + 0.06, pivot.z - 0.2};
    double rear_r = 0.36, front_r = 0.13;
    beam(p, p.rubber, V3{x, front_sprocket.y + front_r, front_sprocket.z}, V3{x, axle.y + rear_r, axle.z}, 0.02, 0.018, kChain);
    beam(p, p.rubber, V3{x, front_sprocket.y - front_r, front_sprocket.z}, V3{x, axle.y - rear_r, axle.z}, 0.02, 0.018,
         kChain);
    std::vector<V3> wrap;
    int steps = 2 + 2 * p.d.path;
    for (int i = 0; i <= steps; i++) {
        double a = kPi * i / steps;
        wrap.push_back(V3{x, axle.y + rear_r * fixed_cos(a), axle.z + rear_r * fixed_sin(a)});
    }
    sweep(p, p.rubber, wrap, std::vector<double>(wrap.size(), 0.02), std::vector<double>(wrap.size(), 0.018), kChain,
          false, 4);
    box(p, p.rubber, lerp(front_sprocket, axle, 0.55) + V3{0, -rear_r - 0.06, 0}, axle - front_sprocket, 0.05, 0.3,
        0.05, kRubber);
    // Rear caliper on the right, on the disc's edge.
    box(p, p.engine, axle + V3{0.3, 0.28, -0.18}, V3{0, 1, 0.5}, 0.04, 0.11, 0.08, kCaliper);
    return finish(p);
}

// The tyre's section is narrowed across the wheel: a full circle of the
// contact radius would make a balloon tyre.
constexpr double kTyreWidth = 0.62;

ModelBuild wheel_model(const BikeSpec& b, bool front, int level)
{
    using namespace wheel_atlas;
    const BikeWheel& w = front ? b.front_wheel : b.rear_wheel;
    Part p = part_at(of(w.position), level);
    // Meshes of their own: the tyre first, then the knobs.
    MeshBuild tyre, knobs;
    tyre.mode = 3;
    knobs.mode = 3;
    Place squeeze = place_then(p.base, place_at(w.position[0], w.position[1], w.position[2]));
    Place narrow;
    narrow.x[0] = kTyreWidth;
    mesh_torus(tyre, place_then(squeeze, narrow), w.torus_major, w.torus_minor, p.d.around, p.d.across,
               inset(kTyre));
    // Knobs: a centre knob and a shoulder pair, column by column.
    for (int i = 0; i < p.d.knobs; i++) {
        double a = 2 * kPi * (i + 0.5) / p.d.knobs;
        double ca = fixed_cos(a), sa = fixed_sin(a);
        V3 around{0, -sa, ca};
        const double centre[1] = {0}, shoulders[2] = {-0.8, 0.8};
        const double* set = (i % 2) ? shoulders : centre;
        int count = (i % 2) ? 2 : 1;
        for (int k = 0; k < count; k++) {
            double c = set[k];
            double cb = fixed_cos(c), sb = fixed_sin(c);
            double ring = w.torus_major + w.torus_minor * cb;
            V3 at{kTyreWidth * w.torus_minor * sb, ring * ca, ring * sa};
            V3 out = unit(V3{sb / kTyreWidth, cb * ca, cb * sa});
            V3 mid = of(w.position) + at + out * 0.012;
            Place knob = along(mid, out);
            // Turn the knob so its long side runs across the tread.
            V3 y = out, z = unit(around - y * dot(around, y)), x = cross(y, z);
            knob.x[0] = x.x, knob.x[1] = x.y, knob.x[2] = x.z;
            knob.z[0] = z.x, knob.z[1] = z.y, knob.z[2] = z.z;
            mesh_box(knobs, place_then(p.base, knob), 0.075, 0.04, 0.055, inset(kKnob));
        }
    }
    // Rim: a channel on the tyre's inner edge, then hub, spokes and disc.
    double rim_r = w.torus_major - w.torus_minor + 0.01;
    Place rim_place;
    rim_place.x[0] = 2.2;
    V3 c = of(w.position);
    mesh_torus(p.metal, place_then(squeeze, rim_place), rim_r, 0.045, p.d.around, 4, inset(kRim));
    mesh_torus(p.chrome, place_then(squeeze, rim_place), rim_r, 0.045, p.d.around, 4, inset(kRim));
    tube(p, p.metal, c + V3{-0.27, 0, 0}, V3{1, 0, 0}, 0, 0.54, 0.1, 0.1, true, kHub);
    for (int k = 0; k < 2; k++)
        tube(p, p.metal, c + V3{k ? 0.17 : -0.2, 0, 0}, V3{1, 0, 0}, 0, 0.03, 0.16, 0.16, true, kHub);
    for (int i = 0; i < p.d.spokes; i++) {
        double a = 2 * kPi * i / p.d.spokes;
        double side = (i % 2) ? 1 : -1;
        double twist = (i % 4 < 2) ? 0.35 : -0.35;  // crossing lacing
        V3 hub{side * 0.185, 0.15 * fixed_cos(a + twist), 0.15 * fixed_sin(a + twist)};
        V3 rim{side * 0.035, (rim_r - 0.03) * fixed_cos(a), (rim_r - 0.03) * fixed_sin(a)};
        rod(p, p.engine, c + hub, c + rim, 0.012, kSpoke, 3);
    }
    // Disc on the left in front, on the right behind; the rear sprocket on
    // the left.
    double disc_x = front ? -0.29 : 0.29, disc_r = front ? 0.44 : 0.37;
    tube(p, p.metal, c + V3{disc_x - 0.01, 0, 0}, V3{1, 0, 0}, 0, 0.02, disc_r, disc_r, true, kDisc,
         p.d.sides * 2);
    tube(p, p.chrome, c + V3{disc_x - 0.01, 0, 0}, V3{1, 0, 0}, 0, 0.02, disc_r, disc_r, true, kDisc,
         p.d.sides * 2);
    if (!front)
        tube(p, p.engine, c + V3{-0.25, 0, 0}, V3{1, 0, 0}, 0, 0.025, 0.36, 0.36, true, kSprocket, p.d.sides * 2);
    ModelBuild model;
    model.meshes.push_back(tyre);
    if (!knobs.triangles.empty())
        model.meshes.push_back(knobs);
    ModelBuild rest = finish(p);
    for (MeshBuild& m : rest.meshes)
        model.meshes.push_back(m);
    return model;
}

// The side plates below the seat and the front plate ahead of the bars,
// each face carrying the whole plate picture.
ModelBuild side_plates_model(const BikeSpec& b, int level)
{
    Geometry g = geometry_of(b);
    Part p = part_at(g.frame, level);
    V3 pivot = g.pivot;
    std::vector<double> outline = {pivot.y + 1.33, pivot.z + 0.28, pivot.y + 1.4, pivot.z + 1.32,
                                   pivot.y + 0.85, pivot.z + 1.18, pivot.y + 0.6,  pivot.z + 0.5};
    outline = rounded(outline, 0.08, p.d.corner);
    for (int k = 0; k < 2; k++)
        slab(p, p.plastic, k ? 0.33 : -0.33, outline, 0.015, UvRect{});
    return finish(p);
}

ModelBuild front_plate_model(const BikeSpec& b, int level)
{
    Geometry g = geometry_of(b);
    Part p = part_at(g.fork_upper, level);
    // The plate's own frame: x out of its face (forward and up), y up the
    // steering axis, z to the bike's right, so its faces read the right way
    // round from ahead.
    V3 centre = g.fork_upper + g.steer * 0.25 + g.ahead * 0.42;
    Place frame;
    frame.x[0] = g.ahead.x, frame.x[1] = g.ahead.y, frame.x[2] = g.ahead.z;
    frame.y[0] = g.steer.x, frame.y[1] = g.steer.y, frame.y[2] = g.steer.z;
    frame.z[0] = 1, frame.z[1] = 0, frame.z[2] = 0;
    frame.t[0] = centre.x, frame.t[1] = centre.y, frame.t[2] = centre.z;
    std::vector<double> outline = {0.42, -0.38, 0.42, 0.38, -0.4, 0.42, -0.45, 0, -0.4, -0.42};
    outline = rounded(outline, 0.1, p.d.corner);
    mesh_extrude(p.plastic, place_then(p.base, frame), outline, 0.015, UvRect{});
    return finish(p);
}

// What the models are made from: bikes with equal keys share their models.
std::string geometry_key(const BikeSpec& b)
{
    std::string key;
    auto put = [&](const float* v, int n) {
        for (int i = 0; i < n; i++) {
            char text[32];
            std::snprintf(text, sizeof text, "%.6g,", static_cast<double>(v[i]));
            key += text;
        }
    };
    for (const BikeWheel* w : {&b.front_wheel, &b.rear_wheel}) {
        put(w->position, 3);
        put(&w->torus_major, 1);
        put(&w->torus_minor, 1);
    }
    put(b.frame_position, 3);
    put(b.fork_upper_position, 3);
    put(b.fork_lower_position, 3);
    put(b.swingarm_position, 3);
    put(b.swingarm_pivot, 3);
    put(&b.fork_tube_spacing, 1);
    put(&b.skeleton.grip[0][0], 6);
    put(&b.skeleton.foot_rest[0][0], 6);
    return key + "|";
}

}  // namespace

ModelBuild bike_part_model(const BikeSpec& bike, BikePart part, bool two_stroke, int level)
{
    switch (part) {
    case kPartFrame:
        return frame_model(bike, two_stroke, level);
    case kPartForkUpper:
        return fork_upper_model(bike, level);
    case kPartForkLower:
        return fork_lower_model(bike, level);
    case kPartSwingarm:
        return swingarm_model(bike, level);
    case kPartFrontWheel:
        return wheel_model(bike, true, level);
    case kPartRearWheel:
        return wheel_model(bike, false, level);
    case kPartSidePlates:
        return side_plates_model(bike, level);
    case kPartFrontPlate:
    default:
        return front_plate_model(bike, level);
    }
}

bool add_bike_models(Archive& archive)
{
    // Built and compressed once per distinct model; every stem of the table
    // then stores the same bytes under its own names.
    std::map<std::string, Bytes> made;
    std::vector<std::string> stems;
    for (int32_t i = 0; i < kBikeCount; i++) {
        std::string stem = bike_graphics_prefix(i);
        if (!stem.empty() && stem.back() == '-')
            stem.pop_back();
        bool seen = false;
        for (const std::string& s : stems)
            seen = seen || s == stem;
        if (seen)
            continue;
        stems.push_back(stem);
        const BikeSpec& bike = bike_record(i);
        std::string cls = bike.bike_class;
        bool two_stroke = cls.empty() || cls.back() != 'f';
        for (int part = 0; part < kBikePartCount; part++) {
            for (int level = 0; level < kBikeLevelCount; level++) {
                std::string key = geometry_key(bike) + std::to_string(part) + "/" + std::to_string(level) + "/" +
                                  (part == kPartFrame && two_stroke ? "2" : "4");
                auto found = made.find(key);
                if (found == made.end()) {
                    ModelBuild model = bike_part_model(bike, BikePart(part), two_stroke, level);
                    found = made.emplace(key, gzip_encode(bytes_of(model_text(model)))).first;
                }
                std::string name = stem + kBikePartSuffix[part];
                if (kBikeLevelLod[level])
                    name += "_lod" + std::to_string(kBikeLevelLod[level]);
                if (!archive_add(archive, name + ".rg.gz", found->second))
                    return false;
            }
        }
    }
    return true;
}
