// Rider controls, the steering and stability law, the arcade variant,
// steering damping, the joint reaction balance, backing up and the takeoff
// and landing tics.
#include "sim/steering.h"

#include "sim/geometry.h"
#include "sim/world.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullLock = kPi / 4;  // the steering head's stops
// The steering head gets this much more than the law's torque.
constexpr double kTorqueGain = 1.5;
// In the air, or with the front wheel barely turning, the bars centre
// themselves with this spring (lbf*ft per rad, before the gain).
constexpr double kBarCentring = 50.0;
// The front wheel counts as turning slowly at this axle rate and below.
constexpr double kSlowSpin = kPi / 4;  // rad/s
// Slippery ground widens the restricted lock, but no further than for
// this mu.
constexpr double kLeastLockMu = 0.125;
// Within this clearance the torque limits near the lock still apply, and
// a tyre this far off the ground is allowed its full lock.
constexpr double kLockClearance = 0.5;  // ft
// A rider hit in the front end loses his balance help until the counter
// falls below this; while it is above 0 the help is kept within 200.
constexpr double kLockCounterFull = 64.0;
constexpr double kLockedStability = 200.0;

// The lean-rate controller used below full direct steering.
constexpr double kLeanGain = 2.5;                  // 1/s, lean error to lean rate
constexpr double kLeanRateUpright = 3.125 * kPi;   // back toward upright
constexpr double kLeanRateOutward = 1.25 * kPi;    // further over
constexpr double kLeanRateDeadBand = 0.125;        // rad/s
constexpr double kLeanRateFull = 0.25;             // rad/s: full strength beyond

// Clutch lever to engagement, and how fast engagement may grow.
constexpr double kClutchLeverGain = 8.0 / 7.0;
constexpr double kClutchEngageRate = 4.0;  // per second

// Backing up: below this frame speed, walking at up to this speed in
// pulses one period long, with these most force and torque.
constexpr double kBackUpTopSpeed = 5.0;  // ft/s
constexpr double kWalkSpeed = 4.0;       // ft/s
constexpr int32_t kWalkPeriod = 128;     // tics
constexpr int32_t kWalkWaitBits = 0x180;
constexpr double kWalkForce = 2000.0;    // lbf
constexpr double kWalkTorque = 2000.0;   // lbf*ft

// The velocity pull: dead within 0.25 ft/s, full force from 1.5 ft/s.
constexpr double kPullDeadSquared = 1.0 / 16.0;
constexpr double kPullDead = 0.25;
constexpr double kPullGain = 0.8;

// Arcade physics.
constexpr double kArcadeGripLoss = 0.375;
constexpr double kArcadeRollMotorForce = 1000.0;  // lbf*ft
constexpr double kArcadeTailDistance = 20.0;      // ft behind the frame
constexpr double kArcadeTailDrag = 0.25;          // lbf per ft/s
constexpr double kArcadeGravityDrop = 16.0;       // ft fallen in the first second

// The joint reaction balance waits for this many control steps after a
// reset: the first steps from a new place carry the jolt of settling.
constexpr int32_t kBalanceWait = 2;

double clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Controls come from devices, networks and scripts: a NaN must not reach
// the bodies.
float clamp_control(float v, float lo, float hi)
{
    if (std::isnan(v))
        v = 0.0f;
    return v < lo ? lo : (v > hi ? hi : v);
}

// Moves v toward 0 by d; 0 within +-d.
double shrink(double v, double d)
{
    return v > d ? v - d : (v < -d ? v + d : 0.0);
}

bool crashed(const RiderSlot& r)
{
    return r.state.crash_counter > 0;
}

// The steering axis in the frame's (and the fork's) own coordinates.
void steering_axis_local(const BikeSpec& bike, double axis[3])
{
    const float* up = bike.fork_upper_position;
    const float* low = bike.fork_lower_position;
    for (int i = 0; i < 3; i++)
        axis[i] = double(up[i]) - double(low[i]);
    double k = 1.0 / length3(axis);
    for (int i = 0; i < 3; i++)
        axis[i] *= k;
}

// One tic's angular motor between a body and the world about a world axis.
void angular_motor(dBodyID body, const double axis[3], double rate, double max_torque)
{
    dJointID motor = dJointCreateAMotor(g_sim.world, g_sim.contacts);
    dJointAttach(motor, body, nullptr);
    dJointSetAMotorMode(motor, dAMotorUser);
    dJointSetAMotorNumAxes(motor, 1);
    dJointSetAMotorAxis(motor, 0, 0, axis[0], axis[1], axis[2]);
    dJointSetAMotorParam(motor, dParamVel, rate);
    dJointSetAMotorParam(motor, dParamFMax, max_torque);
}

// Moves the landing damping multiplier toward `target` by (factor - 1)
// every `time` seconds (at once when `time` is 0), never past it, and keeps
// it between 1 and the factor: a factor lowered by a new setup must not
// leave an old, larger multiplier stranded where no rate can move it.
void move_land_damping(float& m, double target, double time, double factor)
{
    double value = m;
    if (!(time > 0.0)) {
        value = target;
    } else {
        double step = fabs(factor - 1.0) / time * kSimTicLength;
        value = value < target ? std::min(value + step, target) : std::max(value - step, target);
    }
    m = float(clamp(value, std::min(1.0, factor), std::max(1.0, factor)));
}

double floor_multiple(int64_t v, int64_t n)
{
    int64_t q = v / n;
    if (v % n != 0 && v < 0)
        q--;
    return double(q * n);
}

SteeringLaw air_law(const RiderStability& st, const SteeringSense& in, float& land_damping, double input)
{
    SteeringLaw out{};
    move_land_damping(land_damping, st.land_damping_factor, st.land_damping_rampup, st.land_damping_factor);
    out.stability = -kBarCentring * in.angle;
    out.input = in.slow_steering ? input : 0.0;
    return out;
}

SteeringLaw ground_law(const RiderStability& st, const SteeringSense& in, float& land_damping)
{
    SteeringLaw out{};
    move_land_damping(land_damping, 1.0, st.land_damping_falloff, st.land_damping_factor);
    double roll = in.roll;
    double rate = in.roll_rate;
    double c = double(st.roll_damping) * double(land_damping) * rate;
    double level = double(st.leveling) * roll;
    double slow_speed = st.slow_damping_speed;
    if (in.frame_speed < slow_speed) {
        double slow = st.slow_damping_factor;
        double k = slow + (1.0 - slow) * in.frame_speed / slow_speed;
        c *= k;
        level *= k;
    }
    bool growing = roll >= 0.0 ? rate > 0.0 : rate < 0.0;
    double over = fabs(roll) - double(st.roll_limit_angle);
    if (growing && over > 0.0)
        c *= 1.0 + double(st.roll_limit_factor) * over;
    c += level;
    if (in.collision_lock > 0.0f) {
        double most = kLockedStability * clamp((kLockCounterFull - double(in.collision_lock)) / kLockCounterFull, 0, 1);
        c = clamp(c, -most, most);
    }
    out.stability = c;
    out.input = steering_input(st, in.steering, roll, rate);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- controls

void rider_set_throttle(RiderSlot& r, float throttle)
{
    r.controls.throttle = crashed(r) ? 0.0f : clamp_control(throttle, 0.0f, 1.0f);
}

void rider_set_front_brake(RiderSlot& r, float brake)
{
    r.controls.front_brake = clamp_control(brake, 0.0f, 1.0f);
}

void rider_set_rear_brake(RiderSlot& r, float brake)
{
    r.controls.rear_brake = clamp_control(brake, 0.0f, 1.0f);
}

void rider_set_steering(RiderSlot& r, float left_minus_right, bool reversed)
{
    float s = clamp_control(left_minus_right, -1.0f, 1.0f);
    r.controls.steering = reversed ? -s : s;
}

void rider_set_clutch(RiderSlot& r, float lever)
{
    lever = clamp_control(lever, 0.0f, 1.0f);
    double target = clamp(1.0 - kClutchLeverGain * double(lever), 0.0, 1.0);
    double now = r.controls.clutch;
    if (target > now)
        target = std::min(target, now + kClutchEngageRate * kSimTicLength);
    r.controls.clutch = float(target);
}

void rider_set_dab(RiderSlot& r, float dab)
{
    r.controls.dab = crashed(r) ? 0.0f : clamp_control(dab, 0.0f, 1.0f);
}

void rider_set_back_up(RiderSlot& r, float back_up)
{
    r.controls.back_up = crashed(r) ? 0.0f : clamp_control(back_up, 0.0f, 1.0f);
}

void rider_set_lean(RiderSlot& r, float lean)
{
    r.controls.lean = crashed(r) ? 0.0f : clamp_control(lean, -1.0f, 1.0f);
}

void rider_set_shift(RiderSlot& r, float up_minus_down)
{
    r.controls.shift = up_minus_down > 0.5f ? 1 : (up_minus_down < -0.5f ? -1 : 0);
}

// ------------------------------------------------------------------ angles

double rider_roll(const RiderSlot& r)
{
    const dReal* m = dBodyGetRotation(r.parts.body[kBodyFrame]);
    // Forward is the frame's -z; up its y. Horizontal parts only (x, z).
    double dx = -m[2], dz = -m[10];
    double d = sqrt(dx * dx + dz * dz);
    if (!(d > 1e-9))
        return 0.0;
    dx /= d;
    dz /= d;
    double ux = m[1], uz = m[9];
    // The vertical part of u x d: +sin(lean) toward -x.
    double across = uz * dx - ux * dz;
    return acos(clamp(across, -1.0, 1.0)) - kPi / 2;
}

double rider_roll_rate(const RiderSlot& r)
{
    dBodyID frame = r.parts.body[kBodyFrame];
    const dReal* w = dBodyGetAngularVel(frame);
    dVector3 own;
    dBodyVectorFromWorld(frame, w[0], w[1], w[2], own);
    return own[2];
}

double heading_deviation(const RiderSlot& r)
{
    const BikeSpec& bike = bike_record(r.parts.bike);
    double a[3];
    steering_axis_local(bike, a);
    const dReal* vw = dBodyGetLinearVel(r.parts.body[kBodyFrontWheel]);
    dVector3 v;
    dBodyVectorFromWorld(r.parts.body[kBodyForkUpper], vw[0], vw[1], vw[2], v);
    double along = v[1] * a[2] - v[2] * a[1];
    if (along * along + v[0] * v[0] > 1.0)
        return -atan2(v[0], along);
    return 0.0;
}

double front_wheel_ground_speed(const RiderSlot& r)
{
    const TireContact& t = r.tire[0];
    return (t.major + t.minor) * dJointGetHingeAngleRate(r.parts.joint[kJointFrontAxle]);
}

double steering_angle(const RiderSlot& r)
{
    return dJointGetHingeAngle(r.parts.joint[kJointSteeringHead]);
}

double steering_rate(const RiderSlot& r)
{
    return dJointGetHingeAngleRate(r.parts.joint[kJointSteeringHead]);
}

// ----------------------------------------------------------------- forces

void steering_torque(RiderSlot& r, double torque)
{
    double local[3];
    steering_axis_local(bike_record(r.parts.bike), local);
    dVector3 a;
    dBodyVectorToWorld(r.parts.body[kBodyFrame], local[0], local[1], local[2], a);
    dBodyAddTorque(r.parts.body[kBodyFrontWheel], torque * a[0], torque * a[1], torque * a[2]);
    dBodyAddTorque(r.parts.body[kBodyFrame], -torque * a[0], -torque * a[1], -torque * a[2]);
}

void velocity_pull(dBodyID body, const double target[3], double max_force)
{
    const dReal* v = dBodyGetLinearVel(body);
    double dv[3] = {v[0] - target[0], v[1] - target[1], v[2] - target[2]};
    double off2 = dot3(dv, dv);
    if (off2 < kPullDeadSquared)
        return;
    double force = clamp((sqrt(off2) - kPullDead) * kPullGain, 0.0, 1.0) * max_force;
    double flat = sqrt(dv[0] * dv[0] + dv[2] * dv[2]);
    if (!(flat > 0.0))
        return;
    double k = -force / flat;
    dBodyAddForce(body, dv[0] * k, 0.0, dv[2] * k);
}

// -------------------------------------------------------------------- law

double lock_angle(const RiderStability& st, double mu, double ground_speed)
{
    double n0 = std::min(kFullLock, double(st.restricted_lock) / std::max(mu, kLeastLockMu));
    double full = std::max(double(st.full_lock_speed), 1.0);
    double o = 1.0 / std::max(1.0 + full, double(st.restricted_lock_speed));
    double t = (1.0 / std::max(1.0, ground_speed) - o) / (1.0 / full - o);
    t = std::max(std::min(t, 1.0), 0.0);
    return n0 + t * (kFullLock - n0);
}

double steering_input(const RiderStability& st, double steering, double roll, double roll_rate)
{
    double strength = st.steering_strength;
    double direct = st.direct_steering;
    double input = steering * strength * direct;
    if (direct >= 1.0)
        return input;
    // The lean rate that takes the bike to the lean the input asks for:
    // quick back toward upright, slower further over.
    double target = -kLeanGain * (steering * double(st.roll_limit_angle) + roll);
    bool upright = (roll > 0.0 && target < 0.0) || (roll < 0.0 && target > 0.0);
    double most = upright ? kLeanRateUpright : kLeanRateOutward;
    target = clamp(target, -most, most);
    double error = shrink(roll_rate - target, kLeanRateDeadBand);
    double v = error < -kLeanRateFull  ? -strength
               : error > kLeanRateFull ? strength
                                       : 4.0 * strength * error;
    return v + direct * (input - v);
}

double steering_effort(double ground_speed, double lock, double roll, double deviation, double angle)
{
    double k = clamp((ground_speed - 5.0) / 10.0, 0.0, 1.0);
    double x = 0.25 * k * lock;
    double w = (0.375 * k + 0.125) * lock;
    auto share = [w](double a) { return w > 0.0 ? std::min(a / w, 1.0) : (a > 0.0 ? 1.0 : 0.0); };
    double e1, e2;
    if (roll < 0.0) {
        e1 = share(deviation - x);
        e2 = clamp((angle + kPi / 12) * (-12.0 / kPi), 0.0, 1.0);
    } else {
        e1 = share(-(deviation + x));
        e2 = clamp((angle - kPi / 12) * (12.0 / kPi), 0.0, 1.0);
    }
    return std::max(e1, e2);
}

SteeringLaw steering_law(const RiderStability& st, const SteeringSense& in, float& land_damping)
{
    double most = st.max_steering_force;
    double s = in.ground_speed;
    double lock = lock_angle(st, in.mu, s);
    double low = -most, high = most;
    // Near the lock the limit on one side turns into a push back toward
    // the centre; in the air the allowed angle opens to full lock.
    if (s > 1.0 && in.wheel_height < kLockClearance) {
        double p = clamp(2.0 * in.wheel_height, 0.0, 1.0) * (kFullLock - lock) + lock;
        double sp = 1.125 * p + 0.015;
        double r = in.deviation;
        if (r > p)
            low = (0.25 - 1.25 * clamp((r - sp) / (p - sp), 0.0, 1.0)) * most;
        else if (r < -p)
            high = most * (1.25 * clamp((r + sp) / (sp - p), 0.0, 1.0) - 0.25);
    }
    double input = in.steering * double(st.steering_strength) * double(st.direct_steering);
    bool slow_wheel = !in.front_touching || in.front_spin <= kSlowSpin;
    SteeringLaw out = slow_wheel ? air_law(st, in, land_damping, input) : ground_law(st, in, land_damping);
    out.low = low;
    out.high = high;
    out.lock = lock;
    out.effort = steering_effort(s, lock, in.roll, in.deviation, in.angle);
    out.torque = clamp(kTorqueGain * (out.stability + out.input), low, high);
    return out;
}

double arcade_grip(double roll)
{
    return 1.0 - kArcadeGripLoss * clamp(4.0 * fabs(roll) / kPi, 0.0, 1.0);
}

double arcade_roll_rate(double steering, double roll, double roll_damping)
{
    double target = -kFullLock * steering;
    double off = fabs(roll - target);
    double g = clamp((roll_damping - 40.0) * 0.025, 0.0, 1.0);
    double rate = std::min(off, 1.0 / 16.0) * 16.0 * (1.5 - 0.5 * g);
    return roll >= target ? -rate : rate;
}

double arcade_bar_factor(double deviation, double steering, double angle, double rate)
{
    double q = shrink(clamp(deviation - 0.5 * steering - angle, -0.25, 0.25), 1.0 / 32.0);
    double r = shrink(8.0 * q - rate, 1.0 / 2400.0);
    return r < -4.0 / 3.0 ? -2.0 / 3.0 : (r > 4.0 / 3.0 ? 2.0 / 3.0 : r / 2.0);
}

SteeringSense steering_sense(const RiderSlot& r, const Terrain* terrain)
{
    SteeringSense in{};
    in.steering = r.controls.steering;
    in.slow_steering = (r.setup.assists & kAssistSlowSteering) != 0;
    in.angle = steering_angle(r);
    in.ground_speed = front_wheel_ground_speed(r);
    in.front_touching = r.tire[0].depth > 0.0;
    in.front_spin = dJointGetHingeAngleRate(r.parts.joint[kJointFrontAxle]);
    in.mu = 1.0;
    in.wheel_height = HUGE_VAL;
    if (terrain) {
        const dReal* p = dBodyGetPosition(r.parts.body[kBodyFrontWheel]);
        const SurfaceType& surface = surface_type(*terrain, surface_at(*terrain, float(p[0]), float(p[2])));
        in.mu = surface.friction_mu[0];
        double ground = terrain_height(*terrain, float(p[0]), float(p[2]));
        in.wheel_height = p[1] - ground - (r.tire[0].major + r.tire[0].minor);
    }
    in.deviation = heading_deviation(r);
    in.roll = rider_roll(r);
    in.roll_rate = rider_roll_rate(r);
    in.frame_speed = length3(dBodyGetLinearVel(r.parts.body[kBodyFrame]));
    in.collision_lock = r.state.collision_lock;
    return in;
}

// ------------------------------------------------------------ control step

void airborne_step(RiderSlot& r, int32_t tic)
{
    bool touching = r.tire[0].depth > 0.0 || r.tire[1].depth > 0.0;
    if (!touching) {
        double vy = dBodyGetLinearVel(r.parts.body[kBodyFrame])[1];
        if (vy < 0.0 && r.state.landing_tic >= r.state.takeoff_tic)
            r.state.takeoff_tic = tic;
    } else if (r.state.landing_tic < r.state.takeoff_tic) {
        r.state.landing_tic = tic;
    }
}

bool back_up_step(RiderSlot& r, int32_t tic)
{
    dBodyID frame = r.parts.body[kBodyFrame];
    if (!(r.controls.back_up > 0.0f) || crashed(r) || length3(dBodyGetLinearVel(frame)) >= kBackUpTopSpeed) {
        r.state.backing_up = false;
        return false;
    }
    if (!r.state.backing_up) {
        r.state.backing_up = true;
        r.state.back_up_tic = tic;
    }
    r.state.dab = 1.0f;
    int32_t phase = ((tic % kWalkPeriod) + kWalkPeriod) % kWalkPeriod;
    double w = (1.0 - sin(2.0 * kPi / double(kWalkPeriod - 1) * double(phase))) / 2.0;
    // A walk that starts mid-period waits for the next one on most tics.
    double first_period = floor_multiple(int64_t(r.state.back_up_tic) + kWalkPeriod, kWalkPeriod);
    if (double(tic) < first_period && (tic & kWalkWaitBits) != 0)
        w = 0.0;
    const dReal* m = dBodyGetRotation(frame);
    double target[3] = {kWalkSpeed * w * m[2], kWalkSpeed * w * m[6], kWalkSpeed * w * m[10]};
    velocity_pull(frame, target, kWalkForce);
    const double up[3] = {0.0, 1.0, 0.0};
    angular_motor(frame, up, w * -double(r.controls.steering) * kPi / 2, kWalkTorque);
    return true;
}

namespace {

double arcade_step(RiderSlot& r, const SteeringSense& in, const Terrain* terrain)
{
    const RiderStability& st = r.setup.stability;
    dBodyID frame = r.parts.body[kBodyFrame];
    if (!in.front_touching) {
        // Steering in the air only while the bike is well clear of the
        // ground it will come down on a second from now.
        double a = 0.0;
        if (in.slow_steering && terrain) {
            const dReal* p = dBodyGetPosition(frame);
            const dReal* v = dBodyGetLinearVel(frame);
            double ahead = terrain_height(*terrain, float(p[0] + v[0]), float(p[2] + v[2]));
            double clear = p[1] + v[1] - kArcadeGravityDrop - ahead;
            if (clear >= double(bike_record(r.parts.bike).frame_position[1]))
                a = double(st.direct_steering) * in.steering * double(st.steering_strength);
        }
        double torque = kTorqueGain * (-kBarCentring * in.angle + a);
        steering_torque(r, torque);
        return torque;
    }
    // The lean is driven straight to where the input asks.
    const dReal* m = dBodyGetRotation(frame);
    const double along[3] = {m[2], m[6], m[10]};
    angular_motor(frame, along, arcade_roll_rate(in.steering, in.roll, st.roll_damping), kArcadeRollMotorForce);
    // The bars follow the direction of travel.
    double torque = arcade_bar_factor(in.deviation, in.steering, in.angle, steering_rate(r)) *
                    double(st.steering_strength);
    steering_torque(r, torque);
    // A drag far behind keeps the tail behind the bike.
    dVector3 v;
    dBodyGetRelPointVel(frame, 0.0, 0.0, kArcadeTailDistance, v);
    dBodyAddForceAtRelPos(frame, -kArcadeTailDrag * v[0], -kArcadeTailDrag * v[1], -kArcadeTailDrag * v[2], 0.0,
                          0.0, kArcadeTailDistance);
    return torque;
}

}  // namespace

double steering_step(RiderSlot& r, const Terrain* terrain)
{
    if (crashed(r)) {
        r.state.steering_effort = 0.0f;
        return 0.0;
    }
    SteeringSense in = steering_sense(r, terrain);
    if (r.setup.arcade) {
        r.state.steering_effort = 0.0f;
        return arcade_step(r, in, terrain);
    }
    SteeringLaw law = steering_law(r.setup.stability, in, r.state.land_damping);
    r.state.steering_effort = float(law.effort);
    steering_torque(r, law.torque);
    return law.torque;
}

void steering_damping_step(RiderSlot& r)
{
    dBodyID wheel = r.parts.body[kBodyFrontWheel];
    dVector3 a;
    dBodyVectorToWorld(wheel, 1.0, 0.0, 0.0, a);
    const dReal* w = dBodyGetAngularVel(wheel);
    double spin = a[0] * w[0] + a[1] * w[1] + a[2] * w[2];
    double k = r.setup.stability.steering_damping;
    double t[3];
    for (int i = 0; i < 3; i++)
        t[i] = (a[i] * spin - w[i]) * k;
    dBodyAddTorque(wheel, t[0], t[1], t[2]);
    dBodyAddTorque(r.parts.body[kBodyFrame], -t[0], -t[1], -t[2]);
}

void joint_reaction_balance_step(RiderSlot& r)
{
    // A crash lets go of the rider mount, and a let-go joint keeps the
    // feedback of its last step until it is attached again: after the
    // rider is back on the seat the balance waits as after a reset.
    if (crashed(r)) {
        r.state.stepped_tics = 0;
        return;
    }
    bool ready = r.state.stepped_tics >= kBalanceWait;
    if (!ready)
        r.state.stepped_tics++;
    if (!ready)
        return;
    dBodyID frame = r.parts.body[kBodyFrame];
    const dReal* c = dBodyGetPosition(frame);
    double force[3] = {0, 0, 0};
    double torque[3] = {0, 0, 0};
    for (int32_t j = 0; j < kBikeJointCount; j++) {
        const dJointFeedback& fb = r.parts.feedback[j];
        const dReal* f[2] = {fb.f1, fb.f2};
        const dReal* t[2] = {fb.t1, fb.t2};
        for (int side = 0; side < 2; side++) {
            dBodyID body = dJointGetBody(r.parts.joint[j], side);
            for (int i = 0; i < 3; i++) {
                force[i] += f[side][i];
                torque[i] += t[side][i];
            }
            if (!body)
                continue;
            const dReal* p = dBodyGetPosition(body);
            double lever[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
            double fs[3] = {f[side][0], f[side][1], f[side][2]};
            double moment[3];
            cross3(moment, lever, fs);
            for (int i = 0; i < 3; i++)
                torque[i] += moment[i];
        }
    }
    dBodyAddForce(frame, -force[0], -force[1], -force[2]);
    dBodyAddTorque(frame, -torque[0], -torque[1], -torque[2]);
}
