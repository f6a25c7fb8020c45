// The tyre as a torus against the ground's triangles, and the soft,
// frictional contact joint it makes each tic.
#include "sim/tire_contact.h"

#include "sim/geometry.h"
#include "sim/world.h"
#include "terrain/terrain_triangles.h"

#include <cmath>

namespace {

// A touch shallower than this is rounding, not contact: a wheel set down
// exactly on the ground (centre at major + minor) computes its depth as
// minor - ((major + minor) - major), which may come out an ulp above zero.
constexpr double kTouchEpsilon = 1e-9;  // ft

// Below this |n x v|^2 the slip is (nearly) along the normal and gives no
// direction along the ground.
constexpr double kSlipDirectionFloor = 1.0 / 1024.0;

// The slip function works on the rolling-free velocity only when the
// contact slides at least this fast; slower than that the direction of v
// is mostly noise.
constexpr double kSlipDirectionSpeed = 1.0 / 16.0;  // ft/s

// The contact's spring and damper: a soft tyre that stiffens as it is
// pressed in.
constexpr double kSpringBase = 1000.0;   // lbf/ft
constexpr double kSpringGain = 24000.0;  // lbf/ft at full depth, added
constexpr double kDamperBase = 200.0;    // lbf s/ft
constexpr double kDamperGain = 2300.0;   // lbf s/ft at full depth, added

struct Wheel {
    const double* centre;
    const double* axle;  // unit
    double major, minor;
};

void scale_add(double* out, const double* a, const double* b, double k)
{
    out[0] = a[0] + b[0] * k;
    out[1] = a[1] + b[1] * k;
    out[2] = a[2] + b[2] * k;
}

// Any unit vector perpendicular to the unit vector a.
void perpendicular(double* out, const double* a)
{
    const double x[3] = {1.0, 0.0, 0.0};
    const double z[3] = {0.0, 0.0, 1.0};
    cross3(out, a, fabs(a[0]) < 0.7 ? x : z);
    double k = 1.0 / length3(out);
    out[0] *= k;
    out[1] *= k;
    out[2] *= k;
}

// The circle point of a wheel lying flat over the triangle (its axle along
// the normal, so every circle point is equally deep): the one toward the
// triangle's point nearest the centre.
void flat_circle_point(const GroundTriangle& t, const Wheel& w, double* q)
{
    double near[3], d[3];
    closest_point_on_triangle(w.centre, t.p[0], t.p[1], t.p[2], near);
    sub3(d, near, w.centre);
    scale_add(d, d, w.axle, -dot3(d, w.axle));
    double dd = dot3(d, d);
    if (dd > 1e-24) {
        scale_add(q, w.centre, d, w.major / sqrt(dd));
    } else {
        perpendicular(d, w.axle);
        scale_add(q, w.centre, d, w.major);
    }
}

// The torus against one triangle: the circle point deepest below the
// triangle's plane and the tube's depth there. Replaces `touch` and
// raises `best` when deeper than `best`.
//
// The depth is minor minus the circle point's distance to the triangle.
// When that point's foot on the plane falls inside the triangle the
// distance is its signed height, so a point below the plane gives a depth
// of minor + |height|, and the normal is the plane's (the direction from
// the nearest point would point down). Otherwise the distance is to the
// nearest edge or corner, and the normal runs from there to the circle
// point, even when the circle point is below the plane: past a crest the
// plane of the slope beyond rises over the point, but the ground there is
// the other slope, and the tube rests on the crest's edge. (A point that
// is really under the ground lies in practice under another triangle's
// face, which gives the deeper answer.) Edge candidates whose normal does not point up are
// dropped: out of a heightfield is always up, and a contact pointing down
// would pull the wheel into the ground. That happens only when a sharp
// crest has got inside the wheel's circle, where leaving the wheel to the
// slopes' faces beats pulling it down onto the crest.
bool triangle_touch(const GroundTriangle& t, const Wheel& w, double& best, TireTouch& touch)
{
    const double* p0 = t.p[0];
    double e1[3], e2[3], n[3], rel[3];
    sub3(e1, t.p[1], p0);
    sub3(e2, t.p[2], p0);
    cross3(n, e1, e2);
    double nn = dot3(n, n);
    if (!(nn > 0.0))
        return false;
    // No part of the torus comes nearer the plane than (centre height -
    // major - minor); reject without a square root when even that cannot
    // beat the best so far.
    sub3(rel, w.centre, p0);
    double centre_height = dot3(rel, n);  // times |n|
    double reach = w.major + w.minor - best;
    if (centre_height > 0.0 && centre_height * centre_height >= reach * reach * nn)
        return false;

    double k = 1.0 / sqrt(nn);
    double un[3] = {n[0] * k, n[1] * k, n[2] * k};
    // The circle point deepest below the plane lies against the plane
    // normal's part within the wheel plane.
    double m[3], q[3];
    scale_add(m, un, w.axle, -dot3(un, w.axle));
    double mm = dot3(m, m);
    if (mm > 1e-12)
        scale_add(q, w.centre, m, -w.major / sqrt(mm));
    else
        flat_circle_point(t, w, q);
    sub3(rel, q, p0);
    double height = dot3(rel, un);
    // The distance to the triangle is at least the height.
    double limit = w.minor - best;
    if (height >= limit)
        return false;

    double foot[3], normal[3], depth;
    bool inside = closest_point_on_triangle(q, p0, t.p[1], t.p[2], foot);
    if (inside) {
        depth = w.minor - height;
        normal[0] = un[0];
        normal[1] = un[1];
        normal[2] = un[2];
    } else {
        double d[3];
        sub3(d, q, foot);
        double dd = dot3(d, d);
        if (limit <= 0.0 || dd >= limit * limit)
            return false;
        if (dd > 1e-24) {
            double dist = sqrt(dd);
            depth = w.minor - dist;
            normal[0] = d[0] / dist;
            normal[1] = d[1] / dist;
            normal[2] = d[2] / dist;
        } else {  // the circle point is on the edge itself
            depth = w.minor;
            normal[0] = un[0];
            normal[1] = un[1];
            normal[2] = un[2];
        }
        if (!(normal[1] > 0.0))
            return false;
    }
    if (!(depth > best))
        return false;
    best = depth;
    touch.depth = depth;
    scale_add(touch.point, q, normal, -w.minor);
    touch.normal[0] = normal[0];
    touch.normal[1] = normal[1];
    touch.normal[2] = normal[2];
    return true;
}

// The wheel's axle in the world, unit length.
void world_axle(const TireContact& contact, double* out)
{
    dVector3 a;
    dBodyVectorToWorld(contact.body, contact.axle[0], contact.axle[1], contact.axle[2], a);
    double length = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    double k = length > 0.0 ? 1.0 / length : 0.0;
    out[0] = a[0] * k;
    out[1] = a[1] * k;
    out[2] = a[2] * k;
}

// Finds the contact and fills the record's point, velocity, normal, depth
// and surface. Not touching: depth 0, the point at the wheel centre and the
// normal straight up.
bool sample(const Terrain& terrain, TireContact& contact)
{
    const dReal* position = dBodyGetPosition(contact.body);
    double centre[3] = {position[0], position[1], position[2]};
    double axle[3];
    world_axle(contact, axle);
    TireTouch touch;
    bool touching = tire_find_contact(terrain, centre, axle, contact.major, contact.minor, touch);
    for (int i = 0; i < 3; i++) {
        contact.point[i] = touch.point[i];
        contact.normal[i] = touch.normal[i];
    }
    contact.depth = touch.depth;
    dVector3 v;
    dBodyGetPointVel(contact.body, contact.point[0], contact.point[1], contact.point[2], v);
    contact.velocity[0] = v[0];
    contact.velocity[1] = v[1];
    contact.velocity[2] = v[2];
    contact.surface = surface_at(terrain, float(contact.point[0]), float(contact.point[2]));
    return touching;
}

double compression(double depth, double minor)
{
    double l = minor > 0.0 ? depth / minor : 1.0;
    return l < 0.0 ? 0.0 : (l > 1.0 ? 1.0 : l);
}

// Slows the wheel along the ground, at its centre: proportional to the
// speed below 1 ft/s (so it fades out instead of jittering about rest),
// the full resistance above.
void add_rolling_resistance(TireContact& contact, const SurfaceType& surface)
{
    const dReal* v = dBodyGetLinearVel(contact.body);
    const double* n = contact.normal;
    double along = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
    double vt[3] = {v[0] - n[0] * along, v[1] - n[1] * along, v[2] - n[2] * along};
    double w = length3(vt);
    double resistance = surface_roll_resistance(surface, w, compression(contact.depth, contact.minor));
    double k = -resistance / (w > 1.0 ? w : 1.0);
    if (k != 0.0)
        dBodyAddForce(contact.body, vt[0] * k, vt[1] * k, vt[2] * k);
}

}  // namespace

void tire_contact_init(TireContact& contact, dBodyID wheel, double major, double minor)
{
    contact = TireContact{};
    contact.body = wheel;
    contact.axle[0] = 1.0;
    contact.major = major;
    contact.minor = minor;
    contact.normal[1] = 1.0;
    contact.depth = 0.0;
}

bool tire_find_contact(const Terrain& terrain, const double centre[3], const double axle[3], double major,
                       double minor, TireTouch& touch)
{
    double reach = major + minor;
    CellRange cells =
        terrain_cells_over(terrain, centre[0] - reach, centre[0] + reach, centre[2] - reach, centre[2] + reach);
    Wheel w{centre, axle, major, minor};
    double best = kTouchEpsilon;
    bool found = false;
    GroundTriangle triangles[2];
    // A wheel in the air, or rolling over ground lower than its lowest
    // possible point, needs no triangle tests.
    bool clear = cells.col0 > cells.col1 || centre[1] - reach >= double(terrain_cells_highest(terrain, cells));
    for (int row = cells.row0; row <= cells.row1 && !clear; row++)
        for (int col = cells.col0; col <= cells.col1; col++) {
            // The tyre lies within `reach` of the centre.
            if (terrain_cell_below_ball(terrain, col, row, centre, reach))
                continue;
            terrain_cell_triangles(terrain, col, row, triangles);
            found = triangle_touch(triangles[0], w, best, touch) || found;
            found = triangle_touch(triangles[1], w, best, touch) || found;
        }
    if (!found) {
        touch.depth = 0.0;
        for (int i = 0; i < 3; i++) {
            touch.point[i] = centre[i];
            touch.normal[i] = i == 1 ? 1.0 : 0.0;
        }
    }
    return found;
}

double surface_friction(const SurfaceType& surface, double slip)
{
    // Kind 0 makes the curve linear in speed squared. The points' squares
    // keep their sign so a negative speed still sorts first.
    bool squared = surface.slip_function != 1 && surface.slip_function != 2;
    double x = squared ? slip * slip : slip;
    int previous = -1;
    double previous_key = 0.0;
    for (int i = 0; i < kFrictionPoints; i++) {
        double speed = double(surface.friction_speed[i]);
        if (speed >= double(kUnusedFrictionSpeed))
            continue;
        double key = squared ? speed * fabs(speed) : speed;
        if (x < key) {
            if (previous < 0)
                return double(surface.friction_mu[i]);
            double t = (x - previous_key) / (key - previous_key);
            double a = double(surface.friction_mu[previous]);
            return a + (double(surface.friction_mu[i]) - a) * t;
        }
        previous = i;
        previous_key = key;
    }
    // Beyond the last used point; a type with none keeps its first value.
    return double(surface.friction_mu[previous < 0 ? 0 : previous]);
}

double tire_slip_measure(const TireContact& contact, int slip_function)
{
    const double* v = contact.velocity;
    double speed = length3(v);
    if (slip_function != 2 || speed < kSlipDirectionSpeed)
        return speed;
    // The contact point's velocity with the wheel's spin about its own
    // axle taken out: what is left is sliding, not rolling.
    double axle[3];
    world_axle(contact, axle);
    const dReal* spin = dBodyGetAngularVel(contact.body);
    double omega[3] = {spin[0], spin[1], spin[2]};
    scale_add(omega, omega, axle, -dot3(omega, axle));
    const dReal* centre = dBodyGetPosition(contact.body);
    double lever[3] = {contact.point[0] - centre[0], contact.point[1] - centre[1], contact.point[2] - centre[2]};
    double u[3];
    cross3(u, omega, lever);
    const dReal* linear = dBodyGetLinearVel(contact.body);
    u[0] += linear[0];
    u[1] += linear[1];
    u[2] += linear[2];
    double s = dot3(u, v) / speed;
    return s < -speed ? -speed : (s > speed ? speed : s);
}

double surface_roll_resistance(const SurfaceType& surface, double w, double l)
{
    int previous = -1;
    for (int i = 0; i < kRollResistPoints; i++) {
        double speed = double(surface.roll_speed[i]);
        if (!(speed > 0.0))
            continue;
        double g = double(surface.roll_g[i]);
        double f = double(surface.roll_f[i]);
        if (w < speed && previous >= 0) {
            double s0 = double(surface.roll_speed[previous]);
            double t = (w - s0) / (speed - s0);
            double g0 = double(surface.roll_g[previous]);
            double f0 = double(surface.roll_f[previous]);
            g = g0 + (g - g0) * t;
            f = f0 + (f - f0) * t;
        }
        if (w < speed)
            return g + l * (f - g);
        previous = i;
    }
    if (previous < 0)
        return 0.0;
    double g = double(surface.roll_g[previous]);
    return g + l * (double(surface.roll_f[previous]) - g);
}

void tire_softness(double depth, double minor, double h, double& erp, double& cfm)
{
    double l = compression(depth, minor);
    double m = l * l * l;
    double kp = kSpringGain * m + kSpringBase;
    double kd = kDamperGain * m + kDamperBase;
    double d = h * kp + kd;
    erp = h * kp / d;
    cfm = 1.0 / d;
}

bool tire_friction_direction(const double normal[3], const double velocity[3], const double axle[3],
                             double direction[3])
{
    cross3(direction, normal, velocity);
    double dd = dot3(direction, direction);
    if (!(dd >= kSlipDirectionFloor)) {
        cross3(direction, normal, axle);
        dd = dot3(direction, direction);
        if (!(dd > 1e-18))
            return false;
    }
    double k = 1.0 / sqrt(dd);
    direction[0] *= k;
    direction[1] *= k;
    direction[2] *= k;
    return true;
}

bool tire_contact(const Terrain& terrain, TireContact& contact, double grip, double tic_length)
{
    if (!sample(terrain, contact))
        return false;
    const SurfaceType& surface = surface_type(terrain, contact.surface);

    dContact c{};
    c.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    // Without dContactMu2 this mu holds in both friction directions.
    c.surface.mu = surface_friction(surface, tire_slip_measure(contact, surface.slip_function)) * grip;
    tire_softness(contact.depth, contact.minor, tic_length, c.surface.soft_erp, c.surface.soft_cfm);
    double axle[3], direction[3];
    world_axle(contact, axle);
    if (tire_friction_direction(contact.normal, contact.velocity, axle, direction)) {
        c.surface.mode |= dContactFDir1;
        for (int i = 0; i < 3; i++)
            c.fdir1[i] = direction[i];
    }
    for (int i = 0; i < 3; i++) {
        c.geom.pos[i] = contact.point[i];
        c.geom.normal[i] = contact.normal[i];  // out of the ground, into the wheel (body 1)
    }
    c.geom.depth = contact.depth;
    dJointID joint = dJointCreateContact(g_sim.world, g_sim.contacts, &c);
    dJointAttach(joint, contact.body, nullptr);
    dJointSetFeedback(joint, &contact.feedback);

    add_rolling_resistance(contact, surface);
    return true;
}

void tire_contact_sample(const Terrain& terrain, TireContact& contact)
{
    sample(terrain, contact);
}
