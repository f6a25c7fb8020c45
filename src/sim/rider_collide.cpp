// A rider's contacts: its tyres and part shapes against the ground, its
// parts against the statues near it, and against another rider's parts.
#include "sim/rider.h"

#include "sim/rider_body.h"
#include "sim/steering.h"
#include "sim/world.h"

#include <cmath>

namespace {

// Statues are looked for within this distance of the frame.
constexpr double kStatueReach = 6.0;
// Front-end hits: speeds (ft/s) and the balance help they take away.
constexpr double kFastContactSpeed = 10.0;
constexpr double kSlowSpeed = 5.0;
constexpr float kHeadOnLock = 64.0f;
constexpr float kHitFromFrontLock = 128.0f;

constexpr uint32_t kFrontEnd = kPartFrontWheel | kPartForkLower;

bool is_wheel(int32_t part)
{
    return part == kBodyFrontWheel || part == kBodyRearWheel;
}

TyreTorus torus_of(const RiderSlot& r, int32_t wheel)
{
    const BikeWheel& w = wheel == kBodyFrontWheel ? bike_record(r.parts.bike).front_wheel
                                                  : bike_record(r.parts.bike).rear_wheel;
    return tyre_torus_of_body(r.parts.body[wheel], w.torus_major, w.torus_minor);
}

double speed_of(const RiderSlot& r)
{
    const dReal* v = dBodyGetLinearVel(r.parts.body[kBodyFrame]);
    return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// One part of a rider against a statue's shape.
bool part_against_statue(const RiderSlot& r, int32_t part, const TyreTorus* tori, const StatueCollider& statue,
                         ContactResponse response)
{
    if (is_wheel(part))
        return torus_collide_shape(tori[part == kBodyFrontWheel ? 0 : 1], r.parts.body[part], statue.shape,
                                   nullptr, response, kSimTicLength);
    if (!r.shape[part].shape)
        return false;
    return shape_collide_shapes(r.shape[part], r.parts.body[part], statue.shape, nullptr, response, kSimTicLength);
}

// Every statue near the frame against every part; touched statues remember
// the tic. Returns whether any part touched any statue; `which`, when
// given, collects the touching parts as RiderPartBit.
bool collide_statues(RiderSlot& r, int32_t tic, ContactResponse response, uint32_t* which = nullptr)
{
    const StatueCells& cells = g_statue_cells;
    if (cells.statues.empty())
        return false;
    const dReal* at = dBodyGetPosition(r.parts.body[kBodyFrame]);
    static thread_local std::vector<int32_t> near;
    statue_cells_find(cells, at[0] - kStatueReach, at[0] + kStatueReach, at[2] - kStatueReach,
                      at[2] + kStatueReach, near);
    TyreTorus tori[2] = {torus_of(r, kBodyFrontWheel), torus_of(r, kBodyRearWheel)};
    bool touched = false;
    for (int32_t index : near) {
        StatueCollider& statue = g_statue_cells.statues[size_t(index)];
        if (!statue.shape.shape)
            continue;
        bool hit = false;
        for (int32_t part = 0; part < kBikeBodyCount; part++) {
            bool part_hit = part_against_statue(r, part, tori, statue, response);
            if (part_hit && which)
                *which |= 1u << part;
            hit = part_hit || hit;
        }
        if (hit && response != kResponseReport)
            statue.last_touch_tic = tic;
        touched = touched || hit;
    }
    return touched;
}

// The parts' spheres against the ground, with joints or only as a probe;
// `which`, when given, collects the touching parts as RiderPartBit.
bool parts_against_ground(RiderSlot& r, const Terrain& terrain, bool make_joints, uint32_t* which = nullptr)
{
    bool touched = false;
    for (int32_t part = 0; part < kBikeBodyCount; part++) {
        const ShapeInstance& shape = r.shape[part];
        if (is_wheel(part) || !shape.shape)
            continue;
        bool hit = false;
        if (make_joints) {
            hit = shape_collide_ground(terrain, shape, r.parts.body[part], kSimTicLength);
        } else {
            GroundTouch touch;
            for (const ShapeSphere& s : shape.world)
                if (sphere_ground_touch(terrain, s.centre, s.radius, touch)) {
                    hit = true;
                    break;
                }
        }
        if (hit && which)
            *which |= 1u << part;
        touched = touched || hit;
    }
    return touched;
}

}  // namespace

void rider_place_shapes(RiderSlot& r)
{
    r.shapes_tic = -1;
    for (int32_t part = 0; part < kBikeBodyCount; part++)
        if (r.shape[part].shape)
            shape_instance_place_body(r.shape[part], r.parts.body[part]);
}

bool rider_collide_world(RiderSlot& r, const Terrain& terrain, int32_t tic)
{
    if (r.parts.bike < 0)
        return false;
    r.state.contact_tic = tic;
    // Arcade physics loses grip as the bike leans over.
    double grip = r.setup.arcade ? arcade_grip(rider_roll(r)) : 1.0;
    bool wheels = false;
    for (TireContact& tire : r.tire)
        wheels = tire_contact(terrain, tire, grip, kSimTicLength) || wheels;
    rider_place_shapes(r);
    r.shapes_tic = tic;
    uint32_t ground_parts = 0;
    bool parts = parts_against_ground(r, terrain, true, &ground_parts);
    if (parts)
        r.state.part_touch = true;
    uint32_t statue_parts = 0;
    bool statues = collide_statues(r, tic, kResponseJoint, &statue_parts);
    // Landing on the head or flying into a statue throws the rider.
    crash_on_touch(r, terrain, ground_parts, statue_parts);
    return wheels || parts || statues;
}

bool rider_touches_world(RiderSlot& r, const Terrain& terrain)
{
    if (r.parts.bike < 0)
        return false;
    TireTouch touch;
    for (int32_t wheel : {int32_t(kBodyFrontWheel), int32_t(kBodyRearWheel)}) {
        TyreTorus t = torus_of(r, wheel);
        if (tire_find_contact(terrain, t.centre, t.axle, t.major, t.minor, touch))
            return true;
    }
    rider_place_shapes(r);
    return parts_against_ground(r, terrain, false) || collide_statues(r, 0, kResponseReport);
}

RiderTouch rider_collide_riders(RiderSlot& a, RiderSlot& b, int32_t tic)
{
    RiderTouch touch = {0, 0};
    if (a.parts.bike < 0 || b.parts.bike < 0)
        return touch;
    // Most pairs are far apart: only the frames' distance is looked at.
    const dReal* pa = dBodyGetPosition(a.parts.body[kBodyFrame]);
    const dReal* pb = dBodyGetPosition(b.parts.body[kBodyFrame]);
    double dx = pa[0] - pb[0], dy = pa[1] - pb[1], dz = pa[2] - pb[2];
    double apart = a.reach + b.reach;
    if (dx * dx + dy * dy + dz * dz > apart * apart)
        return touch;
    ContactResponse response =
        a.state.last_touch_tic == tic || b.state.last_touch_tic == tic ? kResponseForce : kResponseJoint;
    // The bodies do not move within a tic before the world step, so shapes
    // placed for this tic's ground contacts are still where they belong.
    for (RiderSlot* r : {&a, &b}) {
        if (r->shapes_tic != tic) {
            rider_place_shapes(*r);
            r->shapes_tic = tic;
        }
    }
    TyreTorus tori_a[2] = {torus_of(a, kBodyFrontWheel), torus_of(a, kBodyRearWheel)};
    TyreTorus tori_b[2] = {torus_of(b, kBodyFrontWheel), torus_of(b, kBodyRearWheel)};
    double h = kSimTicLength;
    for (int32_t i = 0; i < kBikeBodyCount; i++) {
        bool wheel_i = is_wheel(i);
        if (!wheel_i && !a.shape[i].shape)
            continue;
        dBodyID body_i = a.parts.body[i];
        for (int32_t j = 0; j < kBikeBodyCount; j++) {
            bool wheel_j = is_wheel(j);
            if (!wheel_j && !b.shape[j].shape)
                continue;
            dBodyID body_j = b.parts.body[j];
            bool hit;
            if (wheel_i && wheel_j)
                hit = torus_collide_torus(tori_a[i == kBodyFrontWheel ? 0 : 1], body_i,
                                          tori_b[j == kBodyFrontWheel ? 0 : 1], body_j, response, h);
            else if (wheel_i)
                hit = torus_collide_shape(tori_a[i == kBodyFrontWheel ? 0 : 1], body_i, b.shape[j], body_j,
                                          response, h);
            else if (wheel_j)
                hit = torus_collide_shape(tori_b[j == kBodyFrontWheel ? 0 : 1], body_j, a.shape[i], body_i,
                                          response, h);
            else
                hit = shape_collide_shapes(a.shape[i], body_i, b.shape[j], body_j, response, h);
            if (hit) {
                touch.a |= 1u << i;
                touch.b |= 1u << j;
            }
        }
    }
    if (!touch.a)
        return touch;
    a.state.last_touch_tic = tic;
    b.state.last_touch_tic = tic;

    // A rider hit in the front end loses his balance help for a moment.
    double speed_a = speed_of(a);
    double speed_b = speed_of(b);
    bool front_a = (touch.a & kFrontEnd) != 0;
    bool front_b = (touch.b & kFrontEnd) != 0;
    auto raise = [](RiderSlot& r, float to) {
        if (r.state.collision_lock < to)
            r.state.collision_lock = to;
    };
    if (front_a && front_b) {
        if (speed_a >= kFastContactSpeed)
            raise(a, kHeadOnLock);
        if (speed_b >= kFastContactSpeed)
            raise(b, kHeadOnLock);
    } else if (front_b) {
        if (b.state.crash_counter == 0 && speed_b >= kSlowSpeed && speed_a >= kFastContactSpeed)
            raise(a, kHitFromFrontLock);
    } else if (front_a) {
        if (a.state.crash_counter == 0 && speed_a >= kSlowSpeed && speed_b >= kFastContactSpeed)
            raise(b, kHitFromFrontLock);
    }
    return touch;
}
