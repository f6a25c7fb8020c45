// Engine, clutch, gearbox and brakes.
#include "sim/drivetrain.h"

#include "sim/bike_body.h"
#include "sim/world.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

constexpr int32_t kTopGear = kGearCount - 1;
// A request for a missing gear looks this many gears further down before
// falling back to second gear.
constexpr int32_t kGearsLookedDown = 3;

// The automatic shift looks at the gearing only now and then, so that one
// shift has settled before the next is considered.
constexpr int32_t kAutoShiftPeriod = 32;  // tics
// Only while the rear suspension carries load (the swingarm below its full
// extension): a bike in the air or unloaded would shift on a spinning
// wheel.
constexpr double kLoadedSwingarmAngle = -0.01;  // rad
// A tyre slipping faster than 2 ft/s is spinning or locked: its rate says
// nothing of the bike's speed, and the anti-lock lets the brake go.
constexpr double kSlipSpeedSquared = 4.0;

// The automatic clutch closes over this many rpm above its set point.
constexpr double kAutoClutchSpan = 2000.0;
constexpr double kAutoClutchPerRpm = 1.0 / kAutoClutchSpan;
// The driveline's damping torque is kept within this, so a sudden gear
// change cannot make it kick.
constexpr double kDampingTorqueLimit = 500.0;   // lbf*ft
constexpr double kDrivelineTorqueLimit = 1e6;   // lbf*ft
// The clutch slips once the wind-up passes this angle times its engagement.
constexpr double kSlipWindup = kPi / 4.0;

// Wheelie prevention leaves the throttle alone while the nose is already
// coming down faster than this.
constexpr double kNoseDownRate = -1.0 / 32.0;  // rad/s

// The torque tables have a point every 500 rpm.
constexpr double kTorqueIndexPerRpm = 0.002;

constexpr int32_t kSprocketAdjustmentLimit = 2;
constexpr double kFewestTeeth = 3.0;

double clamp(double v, double low, double high)
{
    return v < low ? low : (v > high ? high : v);
}

bool gear_exists(const BikeSpec& bike, int32_t gear)
{
    return gear >= 0 && gear < kGearCount && bike.gear_ratio[gear] > 0.0f;
}

// Into -pi..pi. The angles here stay within a turn or so of the range, but
// a fast engine on a short ratio can move the wind-up by more than a turn
// in one tic, so the remainder is taken rather than one turn off.
double wrap_angle(double a)
{
    if (a > kPi || a < -kPi)
        a = std::remainder(a, kTwoPi);
    return a;
}

bool touches(const TireContact& tire)
{
    return tire.depth > 0.0;
}

double slip_squared(const TireContact& tire)
{
    const double* v = tire.velocity;
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

double overall_ratio(const BikeSpec& bike, const RiderSlot& r)
{
    int32_t gear = r.drive.gear;
    if (gear < 0 || gear >= kGearCount)
        return 0.0;
    return double(bike.gear_ratio[gear]) * double(bike.primary_ratio) * double(r.drive.final_drive);
}

void auto_shift(RiderSlot& r, const BikeSpec& bike, int32_t tic)
{
    if (!(r.setup.assists & kAssistAutoShift) || tic % kAutoShiftPeriod != 0)
        return;
    if (!(dJointGetHingeAngle(r.parts.joint[kJointSwingarmPivot]) < kLoadedSwingarmAngle))
        return;
    const TireContact& rear = r.tire[1];
    if (touches(rear) && slip_squared(rear) > kSlipSpeedSquared)
        return;
    // The engine speed the rear wheel asks for in this gear: the engine's
    // own speed says little while the clutch slips.
    double wheel_rpm = overall_ratio(bike, r) * kRadPerSecToRpm *
                       dJointGetHingeAngleRate(r.parts.joint[kJointRearAxle]);
    if (wheel_rpm < double(bike.shift_down_rpm))
        r.drive.gear = gear_select(bike, r.drive.gear - 1);
    else if (wheel_rpm > double(bike.shift_up_rpm))
        r.drive.gear = gear_select(bike, r.drive.gear + 1);
}

void drive(RiderSlot& r, const BikeSpec& bike)
{
    dJointID axle = r.parts.joint[kJointRearAxle];
    double wheel_angle = dJointGetHingeAngle(axle);
    double engine_torque_now = engine_torque(r);
    if (!gear_exists(bike, r.drive.gear))
        r.drive.gear = gear_select(bike, r.drive.gear);
    double ratio = overall_ratio(bike, r);
    if (!(ratio > 0.0) || !std::isfinite(ratio)) {
        // Nothing to couple the engine to: it runs free and the wind-up
        // stays with the wheel, as with the clutch open.
        r.drive.engine_speed += kSimTicLength * engine_torque_now / double(bike.engine_inertia);
        r.drive.windup = wheel_angle;
        return;
    }
    DrivelineInput in;
    in.engine_speed = r.drive.engine_speed;
    in.windup = r.drive.windup;
    in.wheel_angle = wheel_angle;
    in.wheel_rate = dJointGetHingeAngleRate(axle);
    in.ratio = ratio;
    in.clutch = r.controls.clutch;
    in.auto_clutch_rpm = r.setup.auto_clutch_rpm;
    in.engine_torque = engine_torque_now;
    in.stiffness = bike.driveline_stiffness;
    in.damping = bike.driveline_damping;
    in.inertia = bike.engine_inertia;
    in.tic_length = kSimTicLength;
    DrivelineResult out = driveline_advance(in);
    dBodyAddRelTorque(r.parts.body[kBodyRearWheel], -out.torque, 0, 0);
    dBodyAddRelTorque(r.parts.body[kBodyFrame], out.torque, 0, 0);
    r.drive.engine_speed = out.engine_speed;
    r.drive.windup = out.windup;
}

void set_brake(dJointID axle, double torque)
{
    dJointSetHingeParam(axle, dParamVel, 0.0);
    dJointSetHingeParam(axle, dParamFMax, torque > 0.0 ? torque : 0.0);
}

void brakes(RiderSlot& r)
{
    const TireContact& front = r.tire[0];
    const TireContact& rear = r.tire[1];
    uint8_t assists = r.setup.assists;

    double front_torque = clamp(r.controls.front_brake, 0.0, 1.0) * double(r.setup.front_brake_torque);
    if ((assists & kAssistFrontAntilock) && touches(front) && slip_squared(front) > kSlipSpeedSquared)
        front_torque = 0.0;
    // A front brake with the rear wheel in the air would flip the bike over
    // the bars.
    if ((assists & kAssistStopStoppies) && touches(front) && !touches(rear))
        front_torque = 0.0;
    set_brake(r.parts.joint[kJointFrontAxle], front_torque);

    double rear_torque = clamp(r.controls.rear_brake, 0.0, 1.0) * double(r.setup.rear_brake_torque);
    if ((assists & kAssistRearAntilock) && touches(rear) && slip_squared(rear) > kSlipSpeedSquared)
        rear_torque = 0.0;
    set_brake(r.parts.joint[kJointRearAxle], rear_torque);
}

}  // namespace

int32_t gear_select(const BikeSpec& bike, int32_t request)
{
    if (request <= 0)
        return 0;
    int32_t gear = request < kTopGear ? request : kTopGear;
    for (int32_t down = 0; down <= kGearsLookedDown && gear - down >= 0; down++)
        if (gear_exists(bike, gear - down))
            return gear - down;
    return gear_exists(bike, 1) ? 1 : 0;
}

void rider_select_gear(RiderSlot& r, int32_t request)
{
    if (r.parts.bike < 0)
        return;
    r.drive.gear = gear_select(bike_record(r.parts.bike), request);
}

void shift_request(RiderSlot& r, int32_t request)
{
    if (r.state.crash_counter > 0 || request == r.drive.last_shift || request < -1 || request > 1)
        return;
    r.drive.last_shift = request;
    rider_select_gear(r, r.drive.gear + request);
}

float final_drive_ratio(const BikeSpec& bike, int32_t front_adjustment, int32_t rear_adjustment)
{
    auto teeth = [](float base, int32_t adjustment) {
        double a = clamp(adjustment, -kSprocketAdjustmentLimit, kSprocketAdjustmentLimit);
        double n = std::floor(double(base) + a);
        return n > kFewestTeeth ? n : kFewestTeeth;
    };
    return float(teeth(bike.rear_sprocket, rear_adjustment) / teeth(bike.front_sprocket, front_adjustment));
}

void final_drive_update(RiderSlot& r)
{
    if (r.parts.bike < 0)
        return;
    r.drive.final_drive = final_drive_ratio(bike_record(r.parts.bike), r.setup.front_sprocket_adjustment,
                                            r.setup.rear_sprocket_adjustment);
}

double engine_rpm(const RiderSlot& r)
{
    return r.drive.engine_speed * kRadPerSecToRpm;
}

double engine_table_torque(const BikeSpec& bike, double rpm, double throttle)
{
    double x = rpm * kTorqueIndexPerRpm;
    // Written so that a speed that is not a number reads the idle point.
    if (!(x > 0.0))
        x = 0.0;
    if (x > kTorquePoints - 1)
        x = kTorquePoints - 1;
    int32_t i = int32_t(x);
    double f = x - i;
    int32_t j = i + 1 < kTorquePoints ? i + 1 : kTorquePoints - 1;
    double a = bike.closed_throttle[i] + (double(bike.closed_throttle[j]) - bike.closed_throttle[i]) * f;
    double b = bike.full_throttle[i] + (double(bike.full_throttle[j]) - bike.full_throttle[i]) * f;
    return a + clamp(throttle, 0.0, 1.0) * (b - a);
}

double engine_torque(const RiderSlot& r)
{
    if (r.parts.bike < 0)
        return 0.0;
    double torque = engine_table_torque(bike_record(r.parts.bike), engine_rpm(r), r.controls.throttle);
    if ((r.setup.assists & kAssistStopWheelies) && !touches(r.tire[0]) && touches(r.tire[1])) {
        dBodyID frame = r.parts.body[kBodyFrame];
        const dReal* w = dBodyGetAngularVel(frame);
        dVector3 own;
        dBodyVectorFromWorld(frame, w[0], w[1], w[2], own);
        if (own[0] > kNoseDownRate && torque > 0.0)
            torque = 0.0;
    }
    return torque;
}

double auto_clutch_limit(double rpm, double auto_clutch_rpm)
{
    return clamp((rpm - auto_clutch_rpm) * kAutoClutchPerRpm, 0.0, 1.0);
}

DrivelineResult driveline_advance(const DrivelineInput& in)
{
    double rpm = in.engine_speed * kRadPerSecToRpm;
    double delta = wrap_angle(in.windup - in.wheel_angle);
    double clutch = clamp(in.clutch, 0.0, 1.0);
    double driving = clutch;
    if (rpm <= in.auto_clutch_rpm + kAutoClutchSpan) {
        double limit = auto_clutch_limit(rpm, in.auto_clutch_rpm);
        driving = clutch < limit ? clutch : limit;
    }
    double torque = clamp(in.damping * (in.engine_speed - in.wheel_rate * in.ratio), -kDampingTorqueLimit,
                          kDampingTorqueLimit) +
                    in.stiffness * delta;
    // Engine braking is never cut by the automatic clutch: it only keeps a
    // slow engine from being asked to pull.
    double e = torque < 0.0 ? clutch : driving;

    double windup = in.windup;
    double slip = kSlipWindup * e;
    if (delta > slip)
        windup = in.wheel_angle + slip;
    else if (delta < -slip)
        windup = in.wheel_angle - slip;

    torque = clamp(torque, -kDrivelineTorqueLimit, kDrivelineTorqueLimit) * e * e;
    DrivelineResult out;
    out.torque = torque;
    out.engine_speed = in.engine_speed + in.tic_length * (in.engine_torque - torque / in.ratio) / in.inertia;
    out.windup = wrap_angle(windup + out.engine_speed * in.tic_length / in.ratio);
    out.clutch = e;
    return out;
}

void drivetrain_step(RiderSlot& r, int32_t tic)
{
    if (r.parts.bike < 0)
        return;
    const BikeSpec& bike = bike_record(r.parts.bike);
    auto_shift(r, bike, tic);
    drive(r, bike);
    brakes(r);
}

EngineSoundInput engine_sound_input(const RiderSlot& r)
{
    return EngineSoundInput{float(engine_rpm(r)), float(engine_torque(r)), r.controls.throttle};
}
