// Collision shapes: reading and caching ".shp" files, placing instances,
// and the contact tests of spheres against the ground, each other, tyre
// tori and the tether rope.
#include "sim/shape.h"

#include "files/alloc.h"
#include "files/stream.h"
#include "sim/geometry.h"
#include "sim/world.h"
#include "terrain/terrain_triangles.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// More spheres than any part needs; a larger count is a broken file, and
// capping it keeps a hostile count from reserving gigabytes.
constexpr long kMaxShapeSpheres = 4096;

// The ground holds everything with the same stiff spring and damper,
// whatever the sphere's own values, so that parts settle alike on any track.
constexpr double kGroundSpring = 2500.0;  // lbf/ft
constexpr double kGroundDamping = 250.0;  // lbf*s/ft
// The largest spring force a shape contact may ask for; a stiffer spring
// is softened for deep overlaps so that a part that sank in is not shot out.
constexpr double kMaxSpringForce = 2500.0;  // lbf
// The force mode's push is clamped so that a deep overlap stays a shove.
constexpr double kMaxPushForce = 1000.0;  // lbf
// Centres this close cannot say which way is apart; such a pair counts as
// touching but gets no contact.
constexpr double kCoincidentDistance = 1.0 / 16.0;  // ft
constexpr double kCoincidentRadiusShare = 1.0 / 16.0;

// Two tyres meeting: fixed values, the tyres have no shape file.
constexpr double kTyreFriction = 1.0;
constexpr double kTyreSpring = 10000.0;
constexpr double kTyreDamping = 100.0;
// Samples around one wheel circle when looking for the nearest points of two
// circles, then rounds of alternating nearest points to refine the best.
constexpr int kCircleSamples = 32;
constexpr int kCircleRefinements = 10;

// The tether rope: a stiff spring and a light damper.
constexpr double kTetherSpring = 5000.0;  // lbf/ft
constexpr double kTetherDamping = 500.0;  // lbf*s/ft

constexpr double kPi = 3.14159265358979323846;

struct CachedShape {
    std::string name;
    std::unique_ptr<CollisionShape> shape;
};
// Each shape lives on the heap so the pointers handed out stay valid while
// the list grows.
std::vector<CachedShape> g_shapes;

// The scanning mirrors "%d" then "%f"s: leading white space is skipped and
// a number ends where its characters end, so "1 2" and "1\n2" read alike.
// The text is a NUL-terminated copy, so the C conversions stop at its end.
bool scan_count(const char*& p, long& out)
{
    char* end = nullptr;
    errno = 0;
    long value = strtol(p, &end, 10);
    if (end == p || errno == ERANGE)
        return false;
    p = end;
    out = value;
    return true;
}

bool scan_number(const char*& p, double& out)
{
    char* end = nullptr;
    double value = strtod(p, &end);
    if (end == p || !std::isfinite(value))
        return false;
    p = end;
    out = value;
    return true;
}

bool parse_into(const char* p, CollisionShape& out)
{
    long count = 0;
    if (!scan_count(p, count) || count < 0 || count > kMaxShapeSpheres)
        return false;
    out.spheres.reserve(size_t(count));
    double bound = 0.0;
    for (long i = 0; i < count; i++) {
        ShapeSphere s;
        double* fields[7] = {&s.centre[0], &s.centre[1], &s.centre[2], &s.radius,
                             &s.friction,  &s.spring,    &s.damping};
        for (double* field : fields)
            if (!scan_number(p, *field))
                return false;
        // Negative values have no meaning for any of them, and a negative
        // spring or damper would make the contact's soft values blow up.
        if (s.radius < 0.0 || s.friction < 0.0 || s.spring < 0.0 || s.damping < 0.0)
            return false;
        double reach = std::hypot(s.centre[0], s.centre[1], s.centre[2]) + s.radius;
        if (!std::isfinite(reach))
            return false;
        bound = reach > bound ? reach : bound;
        out.spheres.push_back(s);
    }
    out.bound = bound;
    return true;
}

void copy_name(char* out, size_t size, const char* name)
{
    size_t n = strlen(name);
    if (n >= size)
        n = size - 1;
    memcpy(out, name, n);
    out[n] = '\0';
}

void set3(double* out, double x, double y, double z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void normalise3(double* v)
{
    double length = length3(v);
    if (length > 0.0)
        set3(v, v[0] / length, v[1] / length, v[2] / length);
}

double distance3(const double* a, const double* b)
{
    double d[3];
    sub3(d, a, b);
    return length3(d);
}

bool can_make_joints()
{
    return g_sim.world && g_sim.contacts;
}

// One side of a sphere pair: where and how big, what it is made of, and
// the body it belongs to (null: the unmoving world).
struct SphereSide {
    const double* centre;
    double radius;
    double friction;
    double spring;
    double damping;
    dBodyID body;
};

void point_velocity(dBodyID body, const double* p, double* out)
{
    if (!body) {
        set3(out, 0.0, 0.0, 0.0);
        return;
    }
    dVector3 v;
    dBodyGetPointVel(body, p[0], p[1], p[2], v);
    set3(out, v[0], v[1], v[2]);
}

void push_body(dBodyID body, const double* force, const double* at)
{
    if (body && dBodyIsEnabled(body))
        dBodyAddForceAtPos(body, force[0], force[1], force[2], at[0], at[1], at[2]);
}

// Sphere against sphere: the common core of shape, statue and tyre touches.
bool sphere_pair(const SphereSide& a, const SphereSide& b, ContactResponse response, double tic_length)
{
    double ab[3];
    sub3(ab, b.centre, a.centre);
    double d = length3(ab);
    double reach = a.radius + b.radius;
    if (!(d < reach))
        return false;
    double smaller_radius = a.radius < b.radius ? a.radius : b.radius;
    if (!(d > 0.0) || (d < kCoincidentDistance && d < smaller_radius * kCoincidentRadiusShare))
        return true;
    if (response == kResponseReport || (!a.body && !b.body))
        return true;

    double e = reach - d;
    double n[3];  // unit, from a toward b
    set3(n, ab[0] / d, ab[1] / d, ab[2] / d);
    double along = (a.radius - e * 0.5) / d;
    double pos[3];
    set3(pos, a.centre[0] + ab[0] * along, a.centre[1] + ab[1] * along, a.centre[2] + ab[2] * along);
    double k = a.spring < b.spring ? a.spring : b.spring;
    if (k * e > kMaxSpringForce)
        k = kMaxSpringForce / e;
    double c = a.damping < b.damping ? a.damping : b.damping;

    if (response == kResponseForce) {
        double va[3], vb[3], closing[3];
        point_velocity(a.body, pos, va);
        point_velocity(b.body, pos, vb);
        sub3(closing, va, vb);
        double f = k * e + c * dot3(closing, n);
        f = f > kMaxPushForce ? kMaxPushForce : (f < -kMaxPushForce ? -kMaxPushForce : f);
        double on_b[3], on_a[3];
        set3(on_b, n[0] * f, n[1] * f, n[2] * f);
        set3(on_a, -on_b[0], -on_b[1], -on_b[2]);
        push_body(a.body, on_a, pos);
        push_body(b.body, on_b, pos);
        return true;
    }

    // A spring and damper of nothing cannot be made soft; it holds nothing.
    double stiff = c + tic_length * k;
    if (!(stiff > 0.0) || !can_make_joints())
        return true;
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = a.friction < b.friction ? a.friction : b.friction;
    contact.surface.soft_erp = tic_length * k / stiff;
    contact.surface.soft_cfm = 1.0 / stiff;
    set3(contact.geom.pos, pos[0], pos[1], pos[2]);
    // The joint pushes its first body along the normal: from b toward a.
    set3(contact.geom.normal, -n[0], -n[1], -n[2]);
    contact.geom.depth = e;
    dJointID joint = dJointCreateContact(g_sim.world, g_sim.contacts, &contact);
    dJointAttach(joint, a.body, b.body);
    return true;
}

// The point of a wheel circle nearest to p.
void circle_nearest(const TyreTorus& t, const double* p, double* out)
{
    double v[3];
    sub3(v, p, t.centre);
    double along = dot3(v, t.axle);
    double w[3];
    set3(w, v[0] - along * t.axle[0], v[1] - along * t.axle[1], v[2] - along * t.axle[2]);
    double length = length3(w);
    if (!(length > 1e-12)) {
        // On the axle every circle point is as near; take one across the
        // axle from its smallest component.
        double pick[3] = {0.0, 0.0, 0.0};
        double ax = fabs(t.axle[0]), ay = fabs(t.axle[1]), az = fabs(t.axle[2]);
        pick[ax <= ay && ax <= az ? 0 : (ay <= az ? 1 : 2)] = 1.0;
        cross3(w, t.axle, pick);
        length = length3(w);
        if (!(length > 0.0)) {
            set3(out, t.centre[0], t.centre[1], t.centre[2]);
            return;
        }
    }
    double s = t.major / length;
    set3(out, t.centre[0] + w[0] * s, t.centre[1] + w[1] * s, t.centre[2] + w[2] * s);
}

}  // namespace

bool shape_parse(const char* text, size_t size, CollisionShape& out)
{
    out.spheres.clear();
    out.bound = 0.0;
    std::string copy;
    if (text && size > 0)
        copy.assign(text, size);
    if (!parse_into(copy.c_str(), out)) {
        out.spheres.clear();
        out.spheres.shrink_to_fit();
        out.bound = 0.0;
        return false;
    }
    return true;
}

const CollisionShape* shape_load(const char* name)
{
    if (!name)
        return nullptr;
    for (const CachedShape& cached : g_shapes)
        if (cached.name == name)
            return cached.shape.get();
    char* text = file_to_string(name);
    if (!text)
        return nullptr;
    auto shape = std::make_unique<CollisionShape>();
    bool parsed = shape_parse(text, strlen(text), *shape);
    mem_free(text);
    if (!parsed)
        return nullptr;
    copy_name(shape->name, sizeof shape->name, name);
    g_shapes.push_back(CachedShape{name, std::move(shape)});
    return g_shapes.back().shape.get();
}

void shape_free_all()
{
    g_shapes.clear();
    g_shapes.shrink_to_fit();
}

int32_t shape_cache_count()
{
    return int32_t(g_shapes.size());
}

void shape_instance_init(ShapeInstance& instance, const CollisionShape* shape)
{
    instance.shape = shape;
    if (shape)
        instance.world = shape->spheres;
    else
        instance.world.clear();
    set3(instance.centre, 0.0, 0.0, 0.0);
}

void shape_instance_place(ShapeInstance& instance, const dReal* position, const dReal* rotation)
{
    set3(instance.centre, position[0], position[1], position[2]);
    if (!instance.shape)
        return;
    const std::vector<ShapeSphere>& local = instance.shape->spheres;
    if (instance.world.size() != local.size())
        instance.world = local;
    const dReal* r = rotation;
    for (size_t i = 0; i < local.size(); i++) {
        const double* l = local[i].centre;
        set3(instance.world[i].centre, position[0] + r[0] * l[0] + r[1] * l[1] + r[2] * l[2],
             position[1] + r[4] * l[0] + r[5] * l[1] + r[6] * l[2],
             position[2] + r[8] * l[0] + r[9] * l[1] + r[10] * l[2]);
    }
}

void shape_instance_place_body(ShapeInstance& instance, dBodyID body)
{
    shape_instance_place(instance, dBodyGetPosition(body), dBodyGetRotation(body));
}

bool sphere_ground_touch(const Terrain& terrain, const double centre[3], double radius, GroundTouch& touch)
{
    double best = 0.0;
    double normal[3] = {0.0, 1.0, 0.0};
    bool found = false;
    CellRange cells = terrain_cells_over(terrain, centre[0] - radius, centre[0] + radius, centre[2] - radius,
                                         centre[2] + radius);
    // Most spheres ride well clear of the ground: nothing of these cells
    // reaches up to the sphere's lowest point.
    if (cells.col0 > cells.col1 || centre[1] - radius >= double(terrain_cells_highest(terrain, cells)))
        return false;
    for (int row = cells.row0; row <= cells.row1; row++) {
        for (int col = cells.col0; col <= cells.col1; col++) {
            if (terrain_cell_below_ball(terrain, col, row, centre, radius))
                continue;
            GroundTriangle tris[2];
            terrain_cell_triangles(terrain, col, row, tris);
            for (const GroundTriangle& tri : tris) {
                double face[3], e1[3], e2[3];
                sub3(e1, tri.p[1], tri.p[0]);
                sub3(e2, tri.p[2], tri.p[0]);
                cross3(face, e1, e2);
                normalise3(face);
                double nearest[3];
                bool inside = closest_point_on_triangle(centre, tri.p[0], tri.p[1], tri.p[2], nearest);
                double depth;
                double n[3];
                double off[3];
                sub3(off, centre, nearest);
                double distance = length3(off);
                if (inside || !(distance > 0.0)) {
                    double to_centre[3];
                    sub3(to_centre, centre, tri.p[0]);
                    depth = radius - dot3(to_centre, face);
                    set3(n, face[0], face[1], face[2]);
                } else {
                    depth = radius - distance;
                    set3(n, off[0] / distance, off[1] / distance, off[2] / distance);
                }
                if (depth > best) {
                    best = depth;
                    set3(normal, n[0], n[1], n[2]);
                    found = true;
                }
            }
        }
    }
    if (!found)
        return false;
    // Below an edge the nearest-point normal can point down; pushing a part
    // into the ground would trap it, so the push is made sideways instead.
    if (normal[1] < 0.0) {
        normal[1] = 0.0;
        double flat = length3(normal);
        if (flat < 1e-6)
            set3(normal, 0.0, 1.0, 0.0);
        else
            set3(normal, normal[0] / flat, 0.0, normal[2] / flat);
    }
    touch.depth = best;
    set3(touch.normal, normal[0], normal[1], normal[2]);
    set3(touch.point, centre[0] - radius * normal[0], centre[1] - radius * normal[1],
         centre[2] - radius * normal[2]);
    return true;
}

bool shape_collide_ground(const Terrain& terrain, const ShapeInstance& instance, dBodyID body, double tic_length)
{
    if (!instance.shape)
        return false;
    bool any = false;
    double stiff = tic_length * kGroundSpring + kGroundDamping;
    for (const ShapeSphere& s : instance.world) {
        GroundTouch touch;
        if (!sphere_ground_touch(terrain, s.centre, s.radius, touch))
            continue;
        any = true;
        if (!body || !can_make_joints())
            continue;
        dContact contact;
        memset(&contact, 0, sizeof contact);
        contact.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
        contact.surface.mu = s.friction;
        contact.surface.soft_erp = tic_length * kGroundSpring / stiff;
        contact.surface.soft_cfm = 1.0 / stiff;
        set3(contact.geom.pos, touch.point[0], touch.point[1], touch.point[2]);
        // Attached as (body, world), the normal points up out of the ground.
        set3(contact.geom.normal, touch.normal[0], touch.normal[1], touch.normal[2]);
        contact.geom.depth = touch.depth;
        dJointID joint = dJointCreateContact(g_sim.world, g_sim.contacts, &contact);
        dJointAttach(joint, body, nullptr);
    }
    return any;
}

bool shape_collide_shapes(const ShapeInstance& a, dBodyID body_a, const ShapeInstance& b, dBodyID body_b,
                          ContactResponse response, double tic_length)
{
    if (!a.shape || !b.shape)
        return false;
    if (!(distance3(a.centre, b.centre) < a.shape->bound + b.shape->bound))
        return false;
    bool any = false;
    for (const ShapeSphere& sa : a.world) {
        SphereSide side_a = {sa.centre, sa.radius, sa.friction, sa.spring, sa.damping, body_a};
        for (const ShapeSphere& sb : b.world) {
            SphereSide side_b = {sb.centre, sb.radius, sb.friction, sb.spring, sb.damping, body_b};
            any |= sphere_pair(side_a, side_b, response, tic_length);
        }
    }
    return any;
}

TyreTorus tyre_torus_of_body(dBodyID wheel, double major, double minor)
{
    TyreTorus t;
    const dReal* p = dBodyGetPosition(wheel);
    const dReal* r = dBodyGetRotation(wheel);
    set3(t.centre, p[0], p[1], p[2]);
    set3(t.axle, r[0], r[4], r[8]);
    normalise3(t.axle);
    t.major = major;
    t.minor = minor;
    return t;
}

bool torus_collide_shape(const TyreTorus& torus, dBodyID wheel, const ShapeInstance& shape, dBodyID body,
                         ContactResponse response, double tic_length)
{
    if (!shape.shape)
        return false;
    // Every tube point lies within major + minor of the wheel centre.
    if (!(distance3(torus.centre, shape.centre) < torus.major + torus.minor + shape.shape->bound))
        return false;
    bool any = false;
    for (const ShapeSphere& s : shape.world) {
        double tube[3];
        circle_nearest(torus, s.centre, tube);
        SphereSide side_tyre = {tube, torus.minor, s.friction, s.spring, s.damping, wheel};
        SphereSide side_shape = {s.centre, s.radius, s.friction, s.spring, s.damping, body};
        any |= sphere_pair(side_tyre, side_shape, response, tic_length);
    }
    return any;
}

bool torus_collide_torus(const TyreTorus& a, dBodyID wheel_a, const TyreTorus& b, dBodyID wheel_b,
                         ContactResponse response, double tic_length)
{
    if (!(distance3(a.centre, b.centre) < a.major + a.minor + b.major + b.minor))
        return false;
    // Two directions across a's axle span its circle.
    double u[3], v[3];
    double pick[3] = {0.0, 0.0, 0.0};
    double ax = fabs(a.axle[0]), ay = fabs(a.axle[1]), az = fabs(a.axle[2]);
    pick[ax <= ay && ax <= az ? 0 : (ay <= az ? 1 : 2)] = 1.0;
    cross3(u, a.axle, pick);
    normalise3(u);
    cross3(v, a.axle, u);
    normalise3(v);

    // The sample of a's circle nearest to b's circle, then alternating
    // nearest points, which slide both down to the closest pair.
    double on_a[3], on_b[3];
    double best = INFINITY;
    for (int i = 0; i < kCircleSamples; i++) {
        double angle = 2.0 * kPi * double(i) / double(kCircleSamples);
        double cu = cos(angle) * a.major, sv = sin(angle) * a.major;
        double p[3], q[3];
        set3(p, a.centre[0] + u[0] * cu + v[0] * sv, a.centre[1] + u[1] * cu + v[1] * sv,
             a.centre[2] + u[2] * cu + v[2] * sv);
        circle_nearest(b, p, q);
        double d = distance3(p, q);
        if (d < best || i == 0) {
            best = d;
            set3(on_a, p[0], p[1], p[2]);
            set3(on_b, q[0], q[1], q[2]);
        }
    }
    for (int i = 0; i < kCircleRefinements; i++) {
        circle_nearest(a, on_b, on_a);
        circle_nearest(b, on_a, on_b);
    }
    SphereSide side_a = {on_a, a.minor, kTyreFriction, kTyreSpring, kTyreDamping, wheel_a};
    SphereSide side_b = {on_b, b.minor, kTyreFriction, kTyreSpring, kTyreDamping, wheel_b};
    return sphere_pair(side_a, side_b, response, tic_length);
}

bool tether(dBodyID body_1, const dReal* a, dBodyID body_2, const dReal* b, double max_length, double tic_length)
{
    if (!body_1 && !body_2)
        return false;
    double pa[3], pb[3];
    if (body_1) {
        dVector3 w;
        dBodyGetRelPointPos(body_1, a[0], a[1], a[2], w);
        set3(pa, w[0], w[1], w[2]);
    } else {
        set3(pa, a[0], a[1], a[2]);
    }
    if (body_2) {
        dVector3 w;
        dBodyGetRelPointPos(body_2, b[0], b[1], b[2], w);
        set3(pb, w[0], w[1], w[2]);
    } else {
        set3(pb, b[0], b[1], b[2]);
    }
    double ab[3];
    sub3(ab, pb, pa);
    double squared = dot3(ab, ab);
    if (!(squared > max_length * max_length) || !can_make_joints())
        return false;
    double stiff = kTetherDamping + tic_length * kTetherSpring;
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = 0.0;
    contact.surface.soft_erp = tic_length * kTetherSpring / stiff;
    contact.surface.soft_cfm = 1.0 / stiff;
    set3(contact.geom.pos, pa[0], pa[1], pa[2]);
    // The whole vector from A to B, not a unit one: the rope's soft values
    // were chosen for a row that scales with the points' distance.
    set3(contact.geom.normal, ab[0], ab[1], ab[2]);
    contact.geom.depth = sqrt(squared) - max_length;
    dJointID joint = dJointCreateContact(g_sim.world, g_sim.contacts, &contact);
    dJointAttach(joint, body_1, body_2);
    return true;
}
