// Engine, clutch, gearbox and brakes. The engine is not a body: it is one
// rotating inertia whose speed is integrated every tic. It drives the rear
// wheel through the gearbox, the final drive and a springy driveline with a
// clutch; the driveline torque acts as equal and opposite torques on the
// rear wheel and the frame. The brakes are motors on the two axle hinges.
//
// Conventions: engine speed in rad/s (rpm = rad/s x 60 / 2pi); gear index 0
// is first gear and there is no neutral; the overall ratio R = gear ratio x
// primary ratio x final drive counts engine turns per rear wheel turn.
#pragma once
#include "sim/bike_table.h"
#include "sim/rider.h"

#include <cstdint>

// rad/s to rpm.
constexpr double kRadPerSecToRpm = 9.549296585513721;

// --- Gears ---------------------------------------------------------------

// The gear a request for index n gets: the highest existing gear at or
// below n (n above 5 counts as 5), looking at most three gears down, then
// second gear if the bike has one, else first. n <= 0 gives first gear.
int32_t gear_select(const BikeSpec& bike, int32_t request);
// Puts the rider in gear_select(request).
void rider_select_gear(RiderSlot& rider, int32_t request);

// The gear-shift control: -1 down, +1 up, 0 released. A request is taken
// only when it differs from the last one taken, so holding the control
// shifts once and releasing it re-arms it. Ignored while the rider is
// crashed and for values outside -1..1.
void shift_request(RiderSlot& rider, int32_t request);

// --- Final drive -----------------------------------------------------------

// Rear sprocket teeth over front sprocket teeth, each changed by its
// adjustment (clamped to -2..2) and never below 3 teeth.
float final_drive_ratio(const BikeSpec& bike, int32_t front_adjustment, int32_t rear_adjustment);
// Sets the rider's final drive from its bike and sprocket adjustments; a
// new bike gets it at creation and every setup change of the sprockets
// must call it again.
void final_drive_update(RiderSlot& rider);

// --- Engine ------------------------------------------------------------------

// The rider's engine speed in rpm.
double engine_rpm(const RiderSlot& rider);
// The torque tables read at `rpm` (linear between the 500 rpm points, held
// outside 0..24500) and blended by throttle 0..1 from closed to full.
double engine_table_torque(const BikeSpec& bike, double rpm, double throttle);
// The engine's torque now (lbf*ft): the tables at the rider's engine speed
// and throttle. With wheelie prevention on, while only the rear wheel
// touches and the frame is not pitching nose down (its rate about its own
// x axis above -1/32 rad/s), no more than 0.
double engine_torque(const RiderSlot& rider);

// --- Driveline -------------------------------------------------------------

// One tic of the driveline and the engine, as numbers. The clutch opens
// fully at the automatic clutch rpm and closes linearly over the next
// 2000 rpm, but only against drive: engine braking always goes through the
// clutch as the rider holds it.
struct DrivelineInput {
    double engine_speed;     // rad/s
    double windup;           // engine-side angle at the wheel, rad, -pi..pi
    double wheel_angle;      // rear axle hinge angle, rad
    double wheel_rate;       // rear axle hinge rate, rad/s (positive rolls forward)
    double ratio;            // overall ratio R, > 0
    double clutch;           // clutch engagement control 0..1
    double auto_clutch_rpm;
    double engine_torque;    // lbf*ft
    double stiffness;        // lbf*ft per rad
    double damping;
    double inertia;          // slug*ft^2
    double tic_length;       // s
};
struct DrivelineResult {
    double torque;        // on the rear wheel (about -x) and the frame (about +x)
    double engine_speed;  // after the tic
    double windup;        // after the tic, -pi..pi
    double clutch;        // the engagement used
};
DrivelineResult driveline_advance(const DrivelineInput& in);
// The most the automatic clutch lets through at `rpm`: 0 up to the set
// rpm, 1 from 2000 rpm above it.
double auto_clutch_limit(double rpm, double auto_clutch_rpm);

// --- The tic -------------------------------------------------------------

// The drivetrain's share of the control step, after the world step: every
// 32nd tic the automatic shift (when on), then the driveline torques on
// the rear wheel and frame, the engine's speed, and the brake motors on the
// two axles, all acting in the next world step. Reads the tyre contacts of
// this tic. A rider whose overall ratio is not positive (no gear at all, or
// no final drive) runs as with the clutch open.
void drivetrain_step(RiderSlot& rider, int32_t tic);

// --- What the engine sound hears --------------------------------------------

// Per rider, read by the engine sound every audio update; the sound's load
// comes from the torque and the definition's torque range.
struct EngineSoundInput {
    float rpm;
    float torque;    // engine_torque
    float throttle;
};
EngineSoundInput engine_sound_input(const RiderSlot& rider);
