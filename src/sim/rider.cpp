// Rider slots: making and freeing riders, resetting and placing them, their
// presence, and the control step's suspension and seat.
#include "sim/rider.h"

#include "sim/console.h"
#include "sim/suspension.h"
#include "sim/world.h"

#include <cmath>
#include <cstdio>
#include <cstring>

RiderSlot* g_riders[kRiderSlotCount] = {};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;
// Placing lifts a touching bike by this much a try; a bike that still
// touches this far up is left where it is (a statue over the start, say).
constexpr double kPlaceStep = 0.25;
constexpr int32_t kPlaceTries = 400;
// Presence at or below this rests the bodies.
constexpr float kSolidPresence = 0.25f;
// The seat holds a share of the rider's mass: 0.64 / 3.
constexpr double kSeatMassShare = 0.21333333333333335;
// Beyond these offsets from the seat the rider is held hard.
constexpr double kSeatReach = 0.75;
constexpr double kSeatHard = 2500.0;

// The parts that collide as sphere sets, with the bike-table file of each
// one's shape.
struct ShapedPart {
    BikeBody body;
    BikeFile file;
};
constexpr ShapedPart kShapedParts[] = {
    {kBodyFrame, kFileFrameShape},         {kBodyForkUpper, kFileForkUpperShape},
    {kBodyForkLower, kFileForkLowerShape}, {kBodySwingarm, kFileSwingarmShape},
    {kBodyRider, kFileRiderShape},
};

void copy_text(char* to, const char* from, size_t size)
{
    snprintf(to, size, "%s", from ? from : "");
}

// One soft contact between the rider body and the frame along `normal`
// (pointing the way the rider is pushed), with spring k and damper c.
void seat_contact(dBodyID rider, dBodyID frame, const dReal* normal, double sign, double depth, double k, double c)
{
    if (k == 0.0 && c == 0.0)
        return;
    double h = kSimTicLength;
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = 0;
    contact.surface.soft_erp = h * k / (h * k + c);
    contact.surface.soft_cfm = 1.0 / (h * k + c);
    const dReal* p = dBodyGetPosition(rider);
    for (int i = 0; i < 3; i++) {
        contact.geom.pos[i] = p[i];
        contact.geom.normal[i] = sign * normal[i];
    }
    contact.geom.depth = depth;
    dJointID joint = dJointCreateContact(g_sim.world, g_sim.contacts, &contact);
    dJointAttach(joint, rider, frame);
}

// The rider held on the seat by two soft contacts, fore-aft and vertical,
// and damped along the mount's first axis.
void hold_on_seat(RiderSlot& r, const BikeSpec& bike)
{
    dBodyID frame = r.parts.body[kBodyFrame];
    dBodyID rider = r.parts.body[kBodyRider];
    double m = double(bike.rider_mass) * kSeatMassShare;
    dJointID mount = r.parts.joint[kJointRiderMount];
    dJointSetHinge2Param(mount, dParamSuspensionERP, 0);
    dJointSetHinge2Param(mount, dParamSuspensionCFM,
                         1.0 / (m * (30.0 * double(r.setup.rider_forward_damping) + 5.0)));

    const float* f = bike.frame_position;
    const float* p = bike.rider_position;
    dVector3 seat;
    dBodyGetRelPointPos(frame, p[0] - f[0], p[1] - f[1], p[2] - f[2], seat);
    const dReal* at = dBodyGetPosition(rider);
    double d[3] = {seat[0] - at[0], seat[1] - at[1], seat[2] - at[2]};
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1.0 / 1024.0)
        return;
    const dReal* rot = dBodyGetRotation(frame);
    const dReal forward[3] = {rot[2], rot[6], rot[10]};
    const dReal up[3] = {rot[1], rot[5], rot[9]};
    double j = forward[0] * d[0] + forward[1] * d[1] + forward[2] * d[2];
    double e = up[0] * d[0] + up[1] * d[1] + up[2] * d[2];
    double dab = r.controls.dab;

    // Fore and aft: leaning moves the target forward, dabbing with the
    // rider's height.
    double target = 0.5 * (1.0 + dab) * e - double(r.controls.lean);
    target = target < -kSeatReach ? -kSeatReach : (target > kSeatReach ? kSeatReach : target);
    double error = j - target;
    double k = m * (100.0 * fabs(error) + 600.0 * double(r.setup.rider_forward_spring));
    double c = 0.0;
    if (fabs(j) > kSeatReach)
        k = c = kSeatHard * m;
    seat_contact(rider, frame, forward, error < 0 ? -1.0 : 1.0, fabs(error), k, c);

    // Up and down: dabbing lowers the rider by half a foot.
    double lift = e + 0.125 - 0.5 * dab;
    if (e >= -kSeatReach && e <= 0.5) {
        k = m * 400.0 * double(r.setup.rider_vertical_spring);
        c = m * 100.0 * double(r.setup.rider_vertical_damping);
    } else {
        k = c = kSeatHard * m;
    }
    seat_contact(rider, frame, up, lift < 0 ? -1.0 : 1.0, fabs(lift), k, c);
}

void apply_suspension(RiderSlot& r, const BikeSpec& bike)
{
    dJointID fork = r.parts.joint[kJointFork];
    double x = dJointGetSliderPosition(fork);
    double v = dJointGetSliderPositionRate(fork);
    JointMotor motor = suspension_motor(fork_force(bike, r.parts.suspension.fork, x, v));
    dJointSetSliderParam(fork, dParamVel, motor.velocity);
    dJointSetSliderParam(fork, dParamFMax, motor.max_force);

    dJointID pivot = r.parts.joint[kJointSwingarmPivot];
    double angle = dJointGetHingeAngle(pivot);
    double rate = dJointGetHingeAngleRate(pivot);
    motor = suspension_motor(shock_torque(bike, r.parts.suspension.shock, angle, rate));
    dJointSetHingeParam(pivot, dParamVel, motor.velocity);
    dJointSetHingeParam(pivot, dParamFMax, motor.max_force);
}

}  // namespace

RiderSetup rider_setup_at_creation()
{
    RiderSetup s{};
    RiderStability& t = s.stability;
    t.leveling = 20;
    t.roll_damping = 60;
    t.roll_limit_angle = float(kPi / 4);
    t.roll_limit_factor = 10;
    t.steering_damping = 45;
    t.steering_strength = 75;
    t.max_steering_force = 400;
    t.direct_steering = 1;
    t.slow_damping_speed = 0;
    t.slow_damping_factor = 1;
    t.land_damping_rampup = 0.0625f;
    t.land_damping_falloff = 0.25f;
    t.land_damping_factor = 2;
    t.full_lock_speed = 10;
    t.restricted_lock_speed = 50;
    t.restricted_lock = float(5 * kDegrees);
    s.rider_vertical_spring = 0.5f;
    s.rider_forward_spring = 0.5f;
    s.rider_vertical_damping = 0.75f;
    s.rider_forward_damping = 0.75f;
    s.front_brake_torque = 250;
    s.rear_brake_torque = 250;
    s.auto_clutch_rpm = 5000;
    s.max_dab_speed = 30;
    s.assists = kAssistSlowSteering | kAssistStopStoppies | kAssistFrontAntilock | kAssistRealign;
    s.arcade = false;
    return s;
}

RiderSlot* rider_create(int32_t slot, RiderKind kind, int32_t bike_index, const RiderIdentity& identity)
{
    if (slot < 0 || slot >= kRiderSlotCount || g_riders[slot] || bike_index < 0 || bike_index >= kBikeCount ||
        !g_sim.world)
        return nullptr;
    auto* r = new RiderSlot();
    if (!bike_create(r->parts, bike_index, identity.textures, bike_pose_rest())) {
        delete r;
        return nullptr;
    }
    r->slot = slot;
    r->kind = kind;
    copy_text(r->name, identity.name, sizeof r->name);
    copy_text(r->number, identity.number, sizeof r->number);
    const char* const textures[kBikeTextureCount] = {identity.textures.bike, identity.textures.wheel,
                                                     identity.textures.rider, identity.textures.head};
    for (int32_t i = 0; i < kBikeTextureCount; i++)
        copy_text(r->texture[i], textures[i], sizeof r->texture[i]);
    copy_text(r->personality, identity.personality, sizeof r->personality);

    const BikeSpec& bike = bike_record(bike_index);
    for (const ShapedPart& part : kShapedParts) {
        const char* name = bike.file[part.file];
        const CollisionShape* shape = shape_load(name);
        if (!shape)
            sim_console("Warning: Can't load %.900s", name);
        shape_instance_init(r->shape[part.body], shape);
    }
    shape_instance_init(r->shape[kBodyFrontWheel], nullptr);
    shape_instance_init(r->shape[kBodyRearWheel], nullptr);
    tire_contact_init(r->tire[0], r->parts.body[kBodyFrontWheel], bike.front_wheel.torus_major,
                      bike.front_wheel.torus_minor);
    tire_contact_init(r->tire[1], r->parts.body[kBodyRearWheel], bike.rear_wheel.torus_major,
                      bike.rear_wheel.torus_minor);
    r->setup = rider_setup_at_creation();
    r->gate_tics.reserve(16);
    for (auto& line : r->lines)
        line.reserve(16);
    r->state.last_touch_tic = -1;
    r->state.contact_tic = -1;
    g_riders[slot] = r;
    rider_reset(*r);
    rider_set_presence(*r, kind == kRiderPlayback ? 0.0f : 1.0f);
    return r;
}

void rider_free(int32_t slot)
{
    if (slot < 0 || slot >= kRiderSlotCount || !g_riders[slot])
        return;
    RiderSlot* r = g_riders[slot];
    bike_destroy(r->parts);
    delete r;
    g_riders[slot] = nullptr;
}

void rider_free_all()
{
    for (int32_t i = 0; i < kRiderSlotCount; i++)
        rider_free(i);
}

int32_t rider_count()
{
    int32_t n = 0;
    for (RiderSlot* r : g_riders)
        n += r != nullptr;
    return n;
}

void rider_reset(RiderSlot& r)
{
    bike_place(r.parts, bike_pose_rest());
    r.controls = RiderControls{};
    r.drive.engine_speed = 0;
    r.drive.windup = 0;
    r.drive.gear = 0;
    r.state.crash_counter = 0;
    r.state.crashes = 0;
    r.state.takeoff_tic = 0;
    r.state.landing_tic = 0;
    r.state.collision_lock = 0;
    for (TireMarkState& m : r.marks)
        m = TireMarkState{{0, 0, 0}, true};
    rider_set_presence(r, 1.0f);
    bike_reseat_rider(r.parts);
}

void rider_place(RiderSlot& r, const Terrain& terrain, double x, double z, double heading)
{
    rider_reset(r);
    double y = terrain_height(terrain, float(x), float(z));
    for (int32_t i = 0; i < kPlaceTries; i++) {
        bike_place(r.parts, bike_pose(x, y, z, heading));
        bike_reseat_rider(r.parts);
        if (!rider_touches_world(r, terrain))
            break;
        y += kPlaceStep;
    }
}

void rider_set_presence(RiderSlot& r, float presence)
{
    presence = presence > 1.0f ? 1.0f : (presence >= 0.0f ? presence : 0.0f);
    r.state.presence = presence;
    bike_set_enabled(r.parts, presence > kSolidPresence);
}

void rider_control_step(RiderSlot& r)
{
    if (r.parts.bike < 0)
        return;
    float& lock = r.state.collision_lock;
    lock = lock > 1.0f ? lock - 1.0f : (lock < -1.0f ? lock + 1.0f : 0.0f);
    if (r.state.presence <= kSolidPresence)
        return;
    const BikeSpec& bike = bike_record(r.parts.bike);
    apply_suspension(r, bike);
    if (r.state.crash_counter == 0)
        hold_on_seat(r, bike);
}
