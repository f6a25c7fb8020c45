// The rider's body: the seat, crashing, the dab, righting and realigning
// the bike, and the feet.
#include "sim/rider_body.h"

#include "sim/geometry.h"
#include "sim/steering.h"
#include "sim/world.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGravity = 32.0;

// Speeds that change how the assists behave (ft/s).
constexpr double kSlowSpeed = 5.0;
constexpr double kFastSpeed = 15.0;

// The seat holds a share of the rider's mass: 0.64 / 3.
constexpr double kSeatMassShare = 0.21333333333333335;
// Beyond these offsets from the seat point the rider is held hard.
constexpr double kSeatReach = 0.75;
constexpr double kSeatLow = 0.5;
constexpr double kSeatHard = 2500.0;
// The rider sits this far above the seat point; the dab lowers him by half
// a foot.
constexpr double kSeatRide = 0.125;
constexpr double kDabDrop = 0.5;

// Crash detection: a long jump leaves the rider fragile for a moment after
// the landing.
constexpr double kSensitivityNormal = 1.5;
constexpr double kLongJump = 0.559;              // s of air before it counts
constexpr double kLongJumpRamp = 7.9365087;      // per s of air past that
constexpr double kFragileTime = 0.25;            // s after the landing
constexpr double kFragileRamp = 8.0;             // per s
constexpr int32_t kImpactTics = 4;
constexpr double kHeadFirstSpeed = 5.0;
constexpr double kStatueHitSpeed = 20.0;

// While crashed.
constexpr double kFootDownRise = 8.0;            // per s
constexpr double kFootDownFall = 4.0;            // per s
constexpr double kStillSpeedSquared = 4.0;       // the counter runs below 2 ft/s
constexpr double kArmReach = 0.875;              // of the arm's length
constexpr int32_t kHipRopeAbove = 511;
constexpr double kHipRopeBehind = 10.0;          // ft behind the grips
constexpr double kHipRopeLength = 8.0;
constexpr int32_t kSeatRopesFrom = 511;
constexpr double kSeatRopeLength = 5.0;
constexpr int32_t kSeatRopeShortest = 128;       // the ropes are 0 long from here down
constexpr double kSeatRopeSpan = 384.0;          // tics from 5 ft to 0
constexpr double kSeatRopeUp = 10.0;             // the two orienting ropes' points
constexpr double kSeatRopeAcross = 5.0;
constexpr int32_t kFootClimbBelow = 320;
constexpr double kFootClimbUp = 3.0;             // above the foot rest
constexpr double kFootClimbBack = 1.0;
constexpr double kFootClimbSpeed = 4.0;          // ft/s
constexpr double kFootClimbGain = 32.0;

// The dab and the stopping assist.
constexpr float kAssistDabSpeed = 75.0f;         // with a strongly negative lock counter
constexpr float kAssistDabLock = -512.0f;
constexpr double kStopPull = 1000.0;             // lbf
constexpr double kUprightRoll = kPi / 16;

// The righting force.
constexpr double kRightingForce = 400.0;         // lbf
constexpr double kRightingHeight = 4.0;          // ft above the frame's centre
constexpr double kRightingRate = kPi / 8;        // rad/s
constexpr double kRightingRateHard = 3 * kPi / 8;
constexpr double kFastRightingRoll = 3 * kPi / 16;
constexpr double kGroundReach = 1.0;             // ft beyond the seat height
constexpr double kFallenUp = 0.707;              // frame up axis' height past 45 degrees
constexpr float kBackUpSlow = 0.125f;

// Realigning after a fall.
constexpr double kRealignTorque = 320.0;         // per slug of the bike
constexpr double kRealignReach = 16.0;           // ft ahead to the target
constexpr double kUprightForHeading = kPi / 4;

// The feet.
constexpr double kFootAboveGround = 0.125;       // a dabbed foot
constexpr double kFootOut = 0.6;                 // beside the foot rest
// A held dab's foot-down amount settles at 1 - 4 tic lengths (each tic's
// fall follows its rise), so the foot is on the ground from a little below 1.
constexpr double kFootDownFull = 0.9375;
constexpr double kFootRest = 0.25;               // a fallen foot's height
constexpr double kFootDrag = 0.9375;             // per tic
constexpr double kDabSideRoll = 0.1;
constexpr int32_t kFeetBackFrom = 128;
constexpr int32_t kFeetBackAt = 64;

int32_t g_crash_delay[kCrashDelayCount] = {};

double clamp(double x, double lo, double hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

double squared(const dReal* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

double speed_of(dBodyID body)
{
    return sqrt(squared(dBodyGetLinearVel(body)));
}

void to_double(const float* in, double* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

const BikeSpec& spec_of(const RiderSlot& r)
{
    return bike_record(r.parts.bike);
}

bool touching(const TireContact& tire)
{
    return tire.depth > 0.0;
}

// The seat point: where the rider body sits on the frame, in the frame's
// own coordinates.
void seat_point(const BikeSpec& bike, dReal out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = double(bike.rider_position[i]) - double(bike.frame_position[i]);
}

// One soft contact between the rider body and the frame along `normal`
// (the way the rider is pushed) with spring k and damper c; none when both
// are 0.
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

// The riding place of both feet: on the foot rests, the leaning side's
// foot moved toward the ground beside the bike by the foot-down amount;
// each moving with the rider body.
void feet_on_bike(RiderSlot& r, const Terrain& terrain)
{
    const BikeSpec& bike = spec_of(r);
    dBodyID frame = r.parts.body[kBodyFrame];
    dBodyID rider = r.parts.body[kBodyRider];
    double roll = rider_roll(r);
    const dReal* rot = dBodyGetRotation(frame);
    double out_x = rot[0], out_z = rot[8];  // the frame's +x, flattened
    double out_length = sqrt(out_x * out_x + out_z * out_z);
    for (int32_t side = 0; side < 2; side++) {
        RiderFoot& foot = r.state.foot[side];
        const float* rest = bike.skeleton.foot_rest[side];
        dVector3 at;
        dBodyGetRelPointPos(frame, rest[0], rest[1], rest[2], at);
        // The foot goes down on the side the bike leans to; nearly upright
        // both do.
        bool leaning_side = side == 0 ? roll > -kDabSideRoll : roll < kDabSideRoll;
        if (r.state.foot_down > 0.0f && leaning_side) {
            double outward = side == 0 ? -1.0 : 1.0;
            double ground[3] = {at[0], 0.0, at[2]};
            if (out_length > 0.1) {
                ground[0] += outward * out_x / out_length * kFootOut;
                ground[2] += outward * out_z / out_length * kFootOut;
            }
            ground[1] = double(terrain_height(terrain, float(ground[0]), float(ground[2]))) + kFootAboveGround;
            double amount = fmin(1.0, double(r.state.foot_down) / kFootDownFull);
            for (int i = 0; i < 3; i++)
                at[i] += (ground[i] - at[i]) * amount;
        }
        dVector3 v;
        dBodyGetPointVel(rider, at[0], at[1], at[2], v);
        for (int i = 0; i < 3; i++) {
            foot.position[i] = at[i];
            foot.velocity[i] = v[i];
        }
    }
}

// Keeps a foot within a leg's length of its hip and below the plane through
// the hip across the rider body's up axis.
void keep_foot_on_leg(RiderSlot& r, int32_t side)
{
    const BikeSpec& bike = spec_of(r);
    dBodyID rider = r.parts.body[kBodyRider];
    RiderFoot& foot = r.state.foot[side];
    const float* hip_at = bike.skeleton.hip[side];
    dVector3 hip, hip_v;
    dBodyGetRelPointPos(rider, hip_at[0], hip_at[1], hip_at[2], hip);
    dBodyGetRelPointVel(rider, hip_at[0], hip_at[1], hip_at[2], hip_v);

    double leg = double(bike.skeleton.thigh) + double(bike.skeleton.shin);
    double d[3];
    sub3(d, foot.position, hip);
    double length = length3(d);
    if (length > leg) {
        double u[3] = {d[0] / length, d[1] / length, d[2] / length};
        double along = dot3(foot.velocity, u) - dot3(hip_v, u);
        for (int i = 0; i < 3; i++) {
            foot.position[i] = hip[i] + u[i] * leg;
            foot.velocity[i] -= along * u[i];
        }
    }

    const dReal* rot = dBodyGetRotation(rider);
    double up[3] = {rot[1], rot[5], rot[9]};
    sub3(d, foot.position, hip);
    double above = dot3(d, up);
    if (above > 0.0) {
        const dReal* body_v = dBodyGetLinearVel(rider);
        double across = dot3(foot.velocity, up) - (body_v[0] * up[0] + body_v[1] * up[1] + body_v[2] * up[2]);
        for (int i = 0; i < 3; i++) {
            foot.position[i] -= above * up[i];
            foot.velocity[i] -= across * up[i];
        }
    }
}

// A crashed rider's hands stay near the grips, the body near the bike,
// and it bumps into the frame and the bars rather than through them.
void hold_at_bars(RiderSlot& r)
{
    const RiderSkeleton& s = spec_of(r).skeleton;
    dBodyID rider = r.parts.body[kBodyRider];
    dBodyID bars = r.parts.body[kBodyForkUpper];
    double h = kSimTicLength;
    double arm = kArmReach * (double(s.upper_arm) + double(s.forearm));
    for (int32_t side = 0; side < 2; side++) {
        dReal hand[3], grip[3];
        to_double(s.hand[side], hand);
        to_double(s.grip[side], grip);
        tether(rider, hand, bars, grip, arm, h);
    }
    if (r.state.crash_counter > kHipRopeAbove) {
        dReal hip[3], behind[3];
        for (int i = 0; i < 3; i++)
            hip[i] = 0.5 * (double(s.hip[0][i]) + double(s.hip[1][i]));
        behind[0] = 0.0;
        behind[1] = s.grip[0][1];
        behind[2] = double(s.grip[0][2]) + kHipRopeBehind;
        tether(rider, hip, bars, behind, kHipRopeLength, h);
    }
    rider_place_shapes(r);
    const ShapeInstance& body = r.shape[kBodyRider];
    if (!body.shape)
        return;
    for (int32_t part : {int32_t(kBodyFrame), int32_t(kBodyForkUpper)})
        if (r.shape[part].shape)
            shape_collide_shapes(body, rider, r.shape[part], r.parts.body[part], kResponseJoint, h);
}

// Three ropes from the frame pull the rider back onto the seat, upright on
// it, shortening from 5 ft at a counter of 512 to nothing at 128.
void pull_onto_seat(RiderSlot& r)
{
    dBodyID frame = r.parts.body[kBodyFrame];
    dBodyID rider = r.parts.body[kBodyRider];
    dReal seat[3];
    seat_point(spec_of(r), seat);
    double length =
        kSeatRopeLength * clamp(double(r.state.crash_counter - kSeatRopeShortest) / kSeatRopeSpan, 0.0, 1.0);
    const double offsets[3][3] = {
        {0.0, 0.0, 0.0}, {-kSeatRopeAcross, kSeatRopeUp, 0.0}, {kSeatRopeAcross, kSeatRopeUp, 0.0}};
    for (const double* o : offsets) {
        dReal on_frame[3] = {seat[0] + o[0], seat[1] + o[1], seat[2] + o[2]};
        dReal on_rider[3] = {o[0], o[1], o[2]};
        tether(frame, on_frame, rider, on_rider, length, kSimTicLength);
    }
}

// The foot on the low side climbs back toward a point above its foot rest,
// ready to ride.
void lift_low_foot(RiderSlot& r)
{
    const BikeSpec& bike = spec_of(r);
    int32_t side = rider_roll(r) > 0.0 ? 0 : 1;
    const float* rest = bike.skeleton.foot_rest[side];
    dVector3 to;
    dBodyGetRelPointPos(r.parts.body[kBodyFrame], rest[0], double(rest[1]) + kFootClimbUp,
                        double(rest[2]) + kFootClimbBack, to);
    RiderFoot& foot = r.state.foot[side];
    double w[3];
    for (int i = 0; i < 3; i++)
        w[i] = kFootClimbGain * (to[i] - foot.position[i]);
    double length = length3(w);
    if (length > 1.0)
        for (double& x : w)
            x /= length;
    for (int i = 0; i < 3; i++)
        foot.velocity[i] = kFootClimbSpeed * w[i];
}

void crashed_step(RiderSlot& r)
{
    RiderState& s = r.state;
    s.foot_down = float(fmin(1.0, double(s.foot_down) + kFootDownRise * kSimTicLength));
    if (squared(dBodyGetLinearVel(r.parts.body[kBodyRider])) < kStillSpeedSquared)
        s.crash_counter--;
    else
        hold_at_bars(r);
    if (s.crash_counter <= 0) {
        s.crash_counter = 0;
        bike_reseat_rider(r.parts);
        return;
    }
    if (s.crash_counter <= kSeatRopesFrom)
        pull_onto_seat(r);
    if (s.crash_counter < kFootClimbBelow)
        lift_low_foot(r);
}

// Remembers which way the nose points while the bike stands on its wheels,
// so that after a fall it can be turned back that way.
void remember_heading(RiderSlot& r)
{
    if (fabs(rider_roll(r)) >= kUprightForHeading)
        return;
    const dReal* rot = dBodyGetRotation(r.parts.body[kBodyFrame]);
    double x = -rot[2], z = -rot[10];
    double length = sqrt(x * x + z * z);
    if (length < 0.1)
        return;
    r.state.heading[0] = float(x / length);
    r.state.heading[1] = float(z / length);
    r.state.heading_known = true;
}

// How much of the righting force is kept: all of it when the lean is past
// what the speed allows, else only as far as the steering asks for it.
double righting_share(const RiderSlot& r, double roll, double speed, double target_rate)
{
    double top = r.setup.max_dab_speed;
    double limit = r.setup.stability.roll_limit_angle;
    double allowed;
    if (speed >= top) {
        allowed = 5 * kPi / 2;
    } else if (speed > kFastSpeed) {
        double span = top * top - kFastSpeed * kFastSpeed;
        double x = span > 0.0 ? clamp((speed * speed - kFastSpeed * kFastSpeed) / span, 0.0, 1.0) : 1.0;
        allowed = (limit + (2 * kPi - limit) * x) * 1.25;
    } else {
        double x = top > 0.0 ? clamp(speed * speed / (top * top), 0.0, 1.0) : 1.0;
        allowed = limit * 1.25 * (1.0 - pow(1.0 - x, 8));
    }
    double past = clamp(4.0 * (fabs(roll) - allowed), 0.0, 1.0);
    double steer = target_rate > 0.0 ? r.controls.steering : -r.controls.steering;
    return clamp(2.0 * steer - 1.0, 0.0, 1.0) * (1.0 - past) + past;
}

}  // namespace

void crash_delays_set(const int32_t* tics, int32_t count)
{
    if (!tics)
        return;
    for (int32_t i = 0; i < count && i < kCrashDelayCount; i++)
        g_crash_delay[i] = tics[i] < 0 ? 0 : (tics[i] > kCrashDelayMax ? kCrashDelayMax : tics[i]);
}

void crash_delays_clear()
{
    for (int32_t& d : g_crash_delay)
        d = 0;
}

int32_t crash_delay(int32_t crashes)
{
    int32_t i = crashes < 0 ? 0 : (crashes >= kCrashDelayCount ? kCrashDelayCount - 1 : crashes);
    return g_crash_delay[i];
}

double crash_sensitivity(int32_t takeoff_tic, int32_t landing_tic, int32_t tic)
{
    if (landing_tic < takeoff_tic)
        return kSensitivityNormal;
    double airtime = double(landing_tic - takeoff_tic) * kSimTicLength;
    double since = double(tic - landing_tic) * kSimTicLength;
    double long_jump = clamp((airtime - kLongJump) * kLongJumpRamp, 0.0, 1.0);
    double fresh = clamp((since - kFragileTime) * -kFragileRamp, 0.0, 1.0);
    return kSensitivityNormal - 0.5 * long_jump * fresh;
}

void crash_start(RiderSlot& r, const Terrain& terrain, bool count)
{
    if (r.parts.bike < 0)
        return;
    dJointAttach(r.parts.joint[kJointRiderMount], nullptr, nullptr);
    feet_on_bike(r, terrain);
    r.state.crash_counter = kCrashCounterStart + crash_delay(r.state.crashes);
    if (count)
        r.state.crashes++;
    // A thrown rider holds no controls; his setters keep them at 0 until he
    // is back on the bike, and nothing reads the ones held at the crash.
    r.controls.throttle = 0.0f;
    r.controls.dab = 0.0f;
    r.controls.back_up = 0.0f;
    r.controls.lean = 0.0f;
    r.controls.shift = 0;
    r.state.dab = 0.0f;
}

bool crash_on_touch(RiderSlot& r, const Terrain& terrain, uint32_t ground_parts, uint32_t statue_parts)
{
    if (r.parts.bike < 0 || r.state.crash_counter > 0 || r.state.collision_lock < 0.0f)
        return false;
    dBodyID rider = r.parts.body[kBodyRider];
    double speed = speed_of(rider);
    // Upside down: the rider body's up axis points below the horizontal.
    bool upside_down = dBodyGetRotation(rider)[5] < 0.0;
    bool head_first = (ground_parts & kPartRider) && upside_down && speed > kHeadFirstSpeed;
    bool statue_hit = (statue_parts & kPartRider) && speed > kStatueHitSpeed;
    if (!head_first && !statue_hit)
        return false;
    crash_start(r, terrain, true);
    return true;
}

void crash_step(RiderSlot& r, const Terrain& terrain, int32_t tic)
{
    if (r.parts.bike < 0)
        return;
    if (r.state.crash_counter > 0) {
        crashed_step(r);
        return;
    }
    remember_heading(r);
    if (r.setup.arcade || r.state.collision_lock < 0.0f)
        return;
    double t = crash_sensitivity(r.state.takeoff_tic, r.state.landing_tic, tic);

    // Thrown off the seat: the rider body moving fast against the frame
    // under it.
    dBodyID rider = r.parts.body[kBodyRider];
    const dReal* at = dBodyGetPosition(rider);
    const dReal* v = dBodyGetLinearVel(rider);
    dVector3 under;
    dBodyGetPointVel(r.parts.body[kBodyFrame], at[0], at[1], at[2], under);
    double relative[3] = {v[0] - under[0], v[1] - under[1], v[2] - under[2]};
    if (length3(relative) > kCrashRelativeSpeed * t) {
        crash_start(r, terrain, true);
        return;
    }

    // Jolted: the acceleration the rider felt over the last four tics,
    // gravity's pull counted in.
    const double* before = r.state.rider_velocity[((tic % kImpactTics) + kImpactTics) % kImpactTics];
    double span = kImpactTics * kSimTicLength;
    double felt[3] = {(v[0] - before[0]) / span, (v[1] - before[1]) / span + kGravity, (v[2] - before[2]) / span};
    if (length3(felt) > kCrashImpact * t)
        crash_start(r, terrain, true);
}

void dab_step(RiderSlot& r)
{
    RiderState& s = r.state;
    if (r.parts.bike < 0 || s.crash_counter > 0) {
        s.dab = 0.0f;
        return;
    }
    dBodyID frame = r.parts.body[kBodyFrame];
    double speed = speed_of(frame);
    const RiderControls& c = r.controls;
    if (c.back_up > 0.0f && speed < kSlowSpeed) {
        s.dab = 1.0f;
        return;
    }
    float control = c.dab < 0.0f ? 0.0f : (c.dab > 1.0f ? 1.0f : c.dab);
    s.dab = control;
    if (!(r.setup.assists & kAssistAutoDab))
        return;
    float top = r.setup.max_dab_speed;
    float limit = s.collision_lock <= kAssistDabLock && top <= kAssistDabSpeed ? kAssistDabSpeed : top;
    if (speed > double(limit))
        return;
    double roll = fabs(rider_roll(r));
    // At speed only a bike leaning too far for it gets the foot.
    if (speed > kFastSpeed && !(roll > fmin((speed - kFastSpeed) / kFastSpeed * kPi / 4, kPi / 4)))
        return;
    bool shut = c.throttle == 0.0f || c.clutch == 0.0f;
    if (!(shut || speed < kSlowSpeed || roll > kUprightRoll))
        return;
    double share = top > 0.0f ? (double(top) - speed) / double(top) : 0.0;
    s.dab = float(clamp(share, double(control), 1.0));
    if (speed < kSlowSpeed && shut && touching(r.tire[0]) && touching(r.tire[1])) {
        r.controls.front_brake = 1.0f;
        r.controls.rear_brake = 1.0f;
        const double rest[3] = {0.0, 0.0, 0.0};
        velocity_pull(frame, rest, kStopPull);
    }
}

void seat_step(RiderSlot& r)
{
    if (r.parts.bike < 0 || r.state.crash_counter > 0)
        return;
    const BikeSpec& bike = spec_of(r);
    dBodyID frame = r.parts.body[kBodyFrame];
    dBodyID rider = r.parts.body[kBodyRider];
    double m = double(bike.rider_mass) * kSeatMassShare;
    // A pure damper along the mount's sliding axis.
    dJointID mount = r.parts.joint[kJointRiderMount];
    dJointSetHinge2Param(mount, dParamSuspensionERP, 0);
    dJointSetHinge2Param(mount, dParamSuspensionCFM,
                         1.0 / (m * (30.0 * double(r.setup.rider_forward_damping) + 5.0)));

    dReal at_seat[3];
    seat_point(bike, at_seat);
    dVector3 seat;
    dBodyGetRelPointPos(frame, at_seat[0], at_seat[1], at_seat[2], seat);
    const dReal* at = dBodyGetPosition(rider);
    double d[3] = {seat[0] - at[0], seat[1] - at[1], seat[2] - at[2]};
    if (dot3(d, d) < 1.0 / 1024.0)
        return;
    const dReal* rot = dBodyGetRotation(frame);
    const dReal back[3] = {rot[2], rot[6], rot[10]};  // the frame's +z, toward the tail
    const dReal up[3] = {rot[1], rot[5], rot[9]};
    double j = dot3(back, d);
    double e = dot3(up, d);
    double dab = r.state.dab;

    // Fore and aft, measured toward the nose: the rider slides forward as he
    // sinks (along the mount's sliding axis, fully so with the dab), and
    // leaning forward moves him forward.
    double target = clamp(0.5 * (1.0 + dab) * e + double(r.controls.lean), -kSeatReach, kSeatReach);
    double error = j - target;
    double k = m * (100.0 * fabs(error) + 600.0 * double(r.setup.rider_forward_spring));
    double c = 0.0;
    if (fabs(j) > kSeatReach)
        k = c = kSeatHard * m;
    seat_contact(rider, frame, back, error < 0.0 ? -1.0 : 1.0, fabs(error), k, c);

    // Up and down: the dab lowers the rider.
    double lift = e + kSeatRide - kDabDrop * dab;
    if (e >= -kSeatReach && e <= kSeatLow) {
        k = m * 400.0 * double(r.setup.rider_vertical_spring);
        c = m * 100.0 * double(r.setup.rider_vertical_damping);
    } else {
        k = c = kSeatHard * m;
    }
    seat_contact(rider, frame, up, lift < 0.0 ? -1.0 : 1.0, fabs(lift), k, c);
}

bool realign_target(const RiderSlot& r, double target[3])
{
    if (r.parts.bike < 0 || !r.state.heading_known)
        return false;
    const dReal* p = dBodyGetPosition(r.parts.body[kBodyFrame]);
    target[0] = p[0] + kRealignReach * double(r.state.heading[0]);
    target[1] = p[1];
    target[2] = p[2] + kRealignReach * double(r.state.heading[1]);
    return true;
}

bool realign_toward(RiderSlot& r, const double target[3])
{
    if (r.parts.bike < 0)
        return true;
    dBodyID frame = r.parts.body[kBodyFrame];
    const dReal* rot = dBodyGetRotation(frame);
    const dReal* p = dBodyGetPosition(frame);
    double nx = -rot[2], nz = -rot[10];
    double length = sqrt(nx * nx + nz * nz);
    if (length < 1e-6)
        return true;  // on its nose or tail: no way to point
    nx /= length;
    nz /= length;
    double tx = target[0] - p[0], tz = target[2] - p[2];
    double ahead = nx * tx + nz * tz;
    // Positive: the target lies to the nose's left (-x), where a positive
    // turn about the vertical swings it.
    double left = nz * tx - nx * tz;
    bool well_ahead = ahead > 0.0 && 0.25 * ahead > fabs(left);

    double rate = (r.state.collision_lock < 0.0f ? kPi : kPi / 2) * (left >= 0.0 ? 1.0 : -1.0);
    double torque = kRealignTorque * double(r.parts.total_mass);
    // Nearly there, the turn eases off with the angle still to go.
    if (well_ahead)
        torque *= fabs(4.0 * left / ahead);
    dJointID motor = dJointCreateAMotor(g_sim.world, g_sim.contacts);
    dJointAttach(motor, frame, nullptr);
    dJointSetAMotorMode(motor, dAMotorUser);
    dJointSetAMotorNumAxes(motor, 1);
    dJointSetAMotorAxis(motor, 0, 0, 0.0, 1.0, 0.0);
    dJointSetAMotorParam(motor, dParamVel, rate);
    dJointSetAMotorParam(motor, dParamFMax, torque);
    if (!well_ahead) {
        // Wheels that hardly weigh on the ground let the bike turn.
        double lift = double(r.parts.total_mass) * kGravity;
        for (const TireContact& tire : r.tire)
            if (touching(tire))
                dBodyAddForce(tire.body, 0.0, lift, 0.0);
    }
    return well_ahead;
}

void righting_step(RiderSlot& r, const Terrain& terrain)
{
    RiderState& s = r.state;
    if (r.parts.bike < 0 || s.crash_counter > 0 || s.dab == 0.0f || r.setup.arcade)
        return;
    const BikeSpec& bike = spec_of(r);
    dBodyID frame = r.parts.body[kBodyFrame];
    double speed = speed_of(frame);
    const dReal* centre = dBodyGetPosition(r.parts.body[kBodyRider]);
    double ground = terrain_height(terrain, float(centre[0]), float(centre[2]));
    bool near_ground = centre[1] - ground <= kGroundReach + double(bike.rider_position[1]);
    if (!touching(r.tire[0]) && !near_ground)
        return;
    if (speed > double(r.setup.max_dab_speed))
        return;
    double roll = rider_roll(r);
    if (speed > kFastSpeed && !(touching(r.tire[0]) && touching(r.tire[1]) && fabs(roll) >= kFastRightingRoll))
        return;
    s.foot_down = float(fmin(1.0, double(s.foot_down) + kFootDownRise * kSimTicLength));

    if (speed < kSlowSpeed) {
        if ((r.setup.assists & kAssistRealign) && r.controls.back_up <= kBackUpSlow) {
            double target[3];
            // Turned away from its way, the bike is turned back before it is
            // stood up.
            if (realign_target(r, target) && !realign_toward(r, target))
                return;
        }
    } else if (s.collision_lock > 0.0f) {
        return;
    }

    double rate = roll < 0.0 ? kRightingRate : -kRightingRate;
    if ((r.setup.assists & kAssistAutoDab) && s.collision_lock < 0.0f)
        rate = roll < 0.0 ? kRightingRateHard : -kRightingRateHard;
    if (fabs(roll) < kPi / 16)
        rate *= fabs(roll) * 16 / kPi;
    double rate_now = rider_roll_rate(r);
    double force = 0.0;
    if (rate > 0.0 && rate_now < rate)
        force = -kRightingForce;
    else if (rate < 0.0 && rate_now > rate)
        force = kRightingForce;
    if (fabs(roll) < kPi / 32)
        force *= fabs(roll) * 32 / kPi;
    bool backing_slowly = r.controls.back_up > 0.0f && speed < kSlowSpeed;
    if (!backing_slowly) {
        force *= righting_share(r, roll, speed, rate);
        if (speed > kSlowSpeed)
            force *= double(s.steering_effort);
    }
    if (force == 0.0)
        return;
    if (dBodyGetRotation(frame)[5] < kFallenUp) {
        // Lying over: lift the frame's top.
        dBodyAddForceAtRelPos(frame, 0.0, fabs(force), 0.0, 0.0, kRightingHeight, 0.0);
    } else {
        dBodyAddForceAtRelPos(frame, 0.0, fabs(force) / 8, 0.0, 0.0, kRightingHeight, 0.0);
        dBodyAddRelForceAtRelPos(frame, force, 0.0, 0.0, 0.0, kRightingHeight, 0.0);
    }
}

void feet_step(RiderSlot& r, const Terrain& terrain)
{
    RiderState& s = r.state;
    s.foot_down = float(fmax(0.0, double(s.foot_down) - kFootDownFall * kSimTicLength));
    if (r.parts.bike < 0)
        return;
    if (s.crash_counter > 0) {
        double h = kSimTicLength;
        for (RiderFoot& foot : s.foot) {
            foot.velocity[1] -= kGravity * h;
            for (int i = 0; i < 3; i++)
                foot.position[i] += foot.velocity[i] * h;
            double floor = double(terrain_height(terrain, float(foot.position[0]), float(foot.position[2]))) +
                           kFootRest;
            if (foot.position[1] < floor) {
                foot.position[1] = floor;
                foot.velocity[0] = foot.velocity[1] = foot.velocity[2] = 0.0;
            } else {
                for (double& v : foot.velocity)
                    v *= kFootDrag;
            }
        }
    } else {
        feet_on_bike(r, terrain);
    }
    keep_foot_on_leg(r, 0);
    keep_foot_on_leg(r, 1);
}

void rider_foot_pose(const RiderSlot& r, int32_t side, double out[3])
{
    side = side == 0 ? 0 : 1;
    const RiderFoot& foot = r.state.foot[side];
    for (int i = 0; i < 3; i++)
        out[i] = foot.position[i];
    int32_t counter = r.state.crash_counter;
    if (r.parts.bike < 0 || counter <= 0 || counter >= kFeetBackFrom)
        return;
    const float* rest = spec_of(r).skeleton.foot_rest[side];
    dVector3 at;
    dBodyGetRelPointPos(r.parts.body[kBodyFrame], rest[0], rest[1], rest[2], at);
    double w = clamp(double(kFeetBackFrom - counter) / double(kFeetBackFrom - kFeetBackAt), 0.0, 1.0);
    for (int i = 0; i < 3; i++)
        out[i] += (at[i] - out[i]) * w;
}

void rider_body_remember_velocity(RiderSlot& r, int32_t tic)
{
    if (r.parts.bike < 0)
        return;
    const dReal* v = dBodyGetLinearVel(r.parts.body[kBodyRider]);
    double* slot = r.state.rider_velocity[((tic % kImpactTics) + kImpactTics) % kImpactTics];
    for (int i = 0; i < 3; i++)
        slot[i] = v[i];
}

void rider_body_reset(RiderSlot& r)
{
    RiderState& s = r.state;
    for (auto& v : s.rider_velocity)
        v[0] = v[1] = v[2] = 0.0;
    s.foot_down = 0.0f;
    s.dab = 0.0f;
    s.heading_known = false;
    s.heading[0] = 0.0f;
    s.heading[1] = -1.0f;
    if (r.parts.bike < 0)
        return;
    const BikeSpec& bike = spec_of(r);
    for (int32_t side = 0; side < 2; side++) {
        const float* rest = bike.skeleton.foot_rest[side];
        dVector3 at;
        dBodyGetRelPointPos(r.parts.body[kBodyFrame], rest[0], rest[1], rest[2], at);
        for (int i = 0; i < 3; i++) {
            s.foot[side].position[i] = at[i];
            s.foot[side].velocity[i] = 0.0;
        }
    }
}
