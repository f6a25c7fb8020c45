// Rider slots: making and freeing riders, resetting and placing them, their
// presence, and the control step's suspension and seat.
#include "sim/rider.h"

#include "sim/console.h"
#include "sim/drivetrain.h"
#include "sim/rider_body.h"
#include "sim/steering.h"
#include "sim/suspension.h"
#include "sim/world.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Slot table of riders, indexed by slot number; null marks a free slot. Each entry is owned here:
// rider_create allocates it with new and rider_free deletes it and nulls the entry.
RiderSlot* g_riders[kRiderSlotCount] = {};

namespace {

constexpr double kPi = 3.14159265358979323846;
// Degrees to radians, so 5 * kDegrees, the restricted steering lock, is about 0.0873 rad.
constexpr double kDegrees = kPi / 180.0;
// Placing lifts a touching bike by this much a try; a bike that still
// touches this far up is left where it is (a statue over the start, say).
constexpr double kPlaceStep = 0.25;
// With kPlaceStep 0.25 the last try stands 399 * 0.25 = 99.75 above the terrain height, and a bike
// that still touches there stays at that height.
constexpr int32_t kPlaceTries = 400;
// Presence at or below this rests the bodies.
constexpr float kSolidPresence = 0.25f;
// Suspension travel and the rider's play on the seat, on top of the parts'
// reach at rest.
constexpr double kReachSlack = 2.0;

// The parts that collide as sphere sets, with the bike-table file of each
// one's shape.
struct ShapedPart {
    BikeBody body;
    BikeFile file;
};
// Only these five parts get a sphere-set shape; the two wheels get an empty shape instance and
// collide through their tire contacts as tori.
constexpr ShapedPart kShapedParts[] = {
    {kBodyFrame, kFileFrameShape},         {kBodyForkUpper, kFileForkUpperShape},
    {kBodyForkLower, kFileForkLowerShape}, {kBodySwingarm, kFileSwingarmShape},
    {kBodyRider, kFileRiderShape},
};

void copy_text(char* to, const char* from, size_t size)
{
    // snprintf cuts the text to fit `size` and always ends it with a NUL; a null source becomes an
    // empty text.
    snprintf(to, size, "%s", from ? from : "");
}

// Each control step turns the fork slider's position and rate into a force, and the swingarm
// hinge's angle and rate into a torque. The result is applied as a joint motor's target velocity
// and force limit, so the springs and dampers act through the joints rather than as added forces.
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

// The farthest any part reaches from the frame's centre, in any pose the
// joints allow: each part's distance from the frame at rest plus its own
// size, with room for the suspension's travel and the rider's movement on
// the seat.
double rider_reach(const RiderSlot& r, const BikeSpec& bike)
{
    const float* frame = bike.frame_position;
    auto away = [&](const float* p) {
        double dx = p[0] - frame[0], dy = p[1] - frame[1], dz = p[2] - frame[2];
        return sqrt(dx * dx + dy * dy + dz * dz);
    };
    // at[] is indexed by part number, so its order must follow the BikeBody numbering.
    const float* at[kBikeBodyCount] = {frame,
                                       bike.front_wheel.position,
                                       bike.rear_wheel.position,
                                       bike.fork_upper_position,
                                       bike.fork_lower_position,
                                       bike.swingarm_position,
                                       bike.rider_position};
    double reach = 0.0;
    for (int32_t part = 0; part < kBikeBodyCount; part++) {
        double size = 0.0;
        // Wheels count their outer radius, major plus minor torus radius. A part whose shape did
        // not load counts size 0. Example: a part 1.0 from the frame with bound 0.5 gives 1.5, and
        // the largest such value plus 2.0 is the reach.
        if (part == kBodyFrontWheel)
            size = bike.front_wheel.torus_major + bike.front_wheel.torus_minor;
        else if (part == kBodyRearWheel)
            size = bike.rear_wheel.torus_major + bike.rear_wheel.torus_minor;
        else if (r.shape[part].shape)
            size = r.shape[part].shape->bound;
        double d = away(at[part]) + size;
        reach = d > reach ? d : reach;
    }
    return reach + kReachSlack;
}

}  // namespace

// Values every new rider starts with; rider_create assigns them over the slot's setup. The roll
// limit angle is pi/4, 45 degrees.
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

// Returns null, with nothing changed, for a slot out of range or taken, a bike index out of range,
// no world, or a bike that cannot be built. In that last case the half-made record is deleted.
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
    bike_paint_plate(r->parts, r->number);
    const char* const textures[kBikeTextureCount] = {identity.textures.bike, identity.textures.wheel,
                                                     identity.textures.rider, identity.textures.head};
    for (int32_t i = 0; i < kBikeTextureCount; i++)
        copy_text(r->texture[i], textures[i], sizeof r->texture[i]);
    copy_text(r->personality, identity.personality, sizeof r->personality);

    const BikeSpec& bike = bike_record(bike_index);
    for (const ShapedPart& part : kShapedParts) {
        const char* name = bike.file[part.file];
        const CollisionShape* shape = shape_load(name);
        // A missing shape only warns; the rider is still made, and that part has no sphere set and
        // adds no size to the reach.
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
    final_drive_update(*r);
    r->gate_tics.reserve(16);
    for (auto& line : r->lines)
        line.reserve(16);
    // -1 rather than 0, so these tics match no tic counted from 0 up.
    r->state.last_touch_tic = -1;
    r->state.contact_tic = -1;
    r->shapes_tic = -1;
    // Computed after the shapes load, since the reach uses their bounds.
    r->reach = rider_reach(*r, bike);
    g_riders[slot] = r;
    rider_reset(*r);
    // Must follow rider_reset, which sets presence 1. A playback rider thus starts as a ghost with
    // its bodies disabled.
    rider_set_presence(*r, kind == kRiderPlayback ? 0.0f : 1.0f);
    return r;
}

void rider_free(int32_t slot)
{
    // An out-of-range or empty slot is ignored, so freeing a slot twice does nothing the second
    // time.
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
    // Puts the bike back in its rest pose and clears controls, drivetrain, crash and airborne
    // counters, and tire marks. The rider is reseated only after the bike has moved.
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
    r.state.land_damping = 1.0f;
    r.state.steering_effort = 0.0f;
    r.state.backing_up = false;
    r.state.back_up_tic = 0;
    r.state.stepped_tics = 0;
    for (TireMarkState& m : r.marks)
        m = TireMarkState{{0, 0, 0}, true};
    for (DeformBatcher& b : r.deform)
        deform_batcher_reset(b);
    rider_set_presence(r, 1.0f);
    bike_reseat_rider(r.parts);
    rider_body_reset(r);
}

void rider_place(RiderSlot& r, const Terrain& terrain, double x, double z, double heading)
{
    // Reset first so old speeds and counters do not carry over. Then the bike is lifted from the
    // terrain height in steps until nothing touches. Example: touching at the terrain height but
    // free 0.25 higher takes two tries.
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
    // Clamps to 0..1; a NaN fails both tests and becomes 0. Bodies are enabled only above 0.25,
    // matching the ghost test in rider_control_step, where exactly 0.25 is a ghost.
    presence = presence > 1.0f ? 1.0f : (presence >= 0.0f ? presence : 0.0f);
    r.state.presence = presence;
    bike_set_enabled(r.parts, presence > kSolidPresence);
}

void rider_control_step(RiderSlot& r, const Terrain& terrain, int32_t tic)
{
    // A negative bike index means the slot has no bike to drive.
    if (r.parts.bike < 0)
        return;
    // A ghost only moves its feet.
    if (r.state.presence <= kSolidPresence) {
        feet_step(r, terrain);
        return;
    }
    float& lock = r.state.collision_lock;
    // The collision lock decays by 1 each step toward zero: 3.5 becomes 2.5, and anything within
    // -1..1 snaps to 0.
    lock = lock > 1.0f ? lock - 1.0f : (lock < -1.0f ? lock + 1.0f : 0.0f);
    airborne_step(r, tic);
    crash_step(r, terrain, tic);
    // Dabbing is tried only on steps where backing up did not act.
    if (!back_up_step(r, tic))
        dab_step(r);
    seat_step(r);
    apply_suspension(r, bike_record(r.parts.bike));
    steering_step(r, &terrain);
    shift_request(r, r.controls.shift);
    drivetrain_step(r, tic);
    steering_damping_step(r);
    joint_reaction_balance_step(r);
    righting_step(r, terrain);
    RiderControls& c = r.controls;
    // The brakes are clamped to 0..1 after the steps above have set them, so feet_step and the
    // next step see only values in range.
    c.front_brake = c.front_brake < 0.0f ? 0.0f : (c.front_brake > 1.0f ? 1.0f : c.front_brake);
    c.rear_brake = c.rear_brake < 0.0f ? 0.0f : (c.rear_brake > 1.0f ? 1.0f : c.rear_brake);
    feet_step(r, terrain);
    rider_body_remember_velocity(r, tic);
}
