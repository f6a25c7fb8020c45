// Rider controls, steering and stability. Nobody balances the simulated bike
// by hand: each tic the rider's steering input becomes a torque at the
// handlebars, together with a stability controller that steers the bike the
// way a real rider does to hold a lean. Here are the control setters, the
// angles the law reads, the law itself (as a pure function, and as the
// control step's piece that reads the bodies and applies it), the arcade
// variant, steering damping, the joint reaction balance, backing up and the
// takeoff and landing bookkeeping.
//
// Signs: roll is positive when the bike leans toward its -x side (the
// rider's left), which is also the sense of a positive angular velocity
// about the frame's own z axis; a positive steering angle and a positive
// steering torque turn the bars toward -x too. So a lean is caught by
// steering into it, and a positive steering input, pushing the bars left,
// leans and turns the bike to the right.
#pragma once
#include "sim/rider.h"
#include "terrain/terrain.h"

#include <ode/ode.h>

#include <cstdint>

// Control setters. Each clamps to its range (a NaN counts as 0); throttle,
// dab, back up and lean stay 0 while the rider is crashed.
void rider_set_throttle(RiderSlot& rider, float throttle);
void rider_set_front_brake(RiderSlot& rider, float brake);
void rider_set_rear_brake(RiderSlot& rider, float brake);
// `left_minus_right` is the left control minus the right one; "Reversed
// Steering" flips its sign.
void rider_set_steering(RiderSlot& rider, float left_minus_right, bool reversed);
// From the clutch lever (0 released .. 1 pulled): engagement 1 - 8/7 x lever,
// clamped. It falls at once but rises by at most 4 tic lengths a tic, so a
// dropped lever engages over a quarter second. Call once a tic.
void rider_set_clutch(RiderSlot& rider, float lever);
void rider_set_dab(RiderSlot& rider, float dab);
void rider_set_back_up(RiderSlot& rider, float back_up);
// Positive leans the rider forward, toward the bars.
void rider_set_lean(RiderSlot& rider, float lean);
// From the upshift control minus the downshift one: +1 above 0.5, -1 below
// -0.5, else 0.
void rider_set_shift(RiderSlot& rider, float up_minus_down);

// The frame's lean from upright (rad): the frame's up axis against its
// forward direction in the horizontal plane. 0 for a frame standing on its
// nose or tail, where the lean has no meaning.
double rider_roll(const RiderSlot& rider);
// The frame's angular velocity about its own z axis (rad/s).
double rider_roll_rate(const RiderSlot& rider);
// The angle between the fork's plane and the front wheel's velocity (rad):
// about minus the steering angle while the bike runs straight; 0 while the
// wheel moves slower than 1 ft/s across the steering axis.
double heading_deviation(const RiderSlot& rider);
// Front axle rate times the tyre's outer radius (ft/s, positive forward).
double front_wheel_ground_speed(const RiderSlot& rider);
// The steering head hinge's angle and rate.
double steering_angle(const RiderSlot& rider);
double steering_rate(const RiderSlot& rider);

// Applies T (lbf*ft) about the steering axis, turned to the world with the
// frame: +T on the front wheel, -T on the frame.
void steering_torque(RiderSlot& rider, double torque);

// Pulls a body's velocity toward `target` with at most `max_force` lbf: no
// force within 0.25 ft/s, full force from 1.5 ft/s off; the force lies in
// the horizontal plane, against the velocity error's horizontal part.
void velocity_pull(dBodyID body, const double target[3], double max_force);

// What the stability law reads each tic.
struct SteeringSense {
    double steering;       // control, -1..1
    bool slow_steering;    // assist bit 0
    double angle;          // steering angle, rad
    double ground_speed;   // front wheel ground speed, ft/s
    double mu;             // first friction point of the surface under the front wheel
    bool front_touching;
    double front_spin;     // front axle rate, rad/s
    double wheel_height;   // front tyre's clearance above the ground under it, ft
    double deviation;      // heading deviation, rad
    double roll;           // rad
    double roll_rate;      // rad/s
    double frame_speed;    // ft/s
    float collision_lock;  // counter
};

struct SteeringLaw {
    double torque;     // about the steering axis, within low..high
    double stability;  // C: damping, leveling and the bars' centring
    double input;      // I: the rider's input, blended with the lean-rate controller
    double low, high;  // torque limits
    double lock;       // N: lock angle, rad
    double effort;     // 0..1
};

// The lock angle: full lock (pi/4) up to the full lock speed, narrowing to
// the restricted lock angle (wider on slippery ground) at the restricted
// lock speed and above.
double lock_angle(const RiderStability& stability, double mu, double ground_speed);
// The steering law of one tic (arcade physics off, not crashed). Moves the
// landing damping multiplier toward the landing factor while the front
// wheel is in the air or barely turning, and back toward 1 on the ground.
SteeringLaw steering_law(const RiderStability& stability, const SteeringSense& sense, float& land_damping);
// The input torque I alone: steering x strength with direct steering 1, the
// lean-rate controller alone with 0, a blend between.
double steering_input(const RiderStability& stability, double steering, double roll, double roll_rate);
// How hard the bars work against the lock, 0..1 (feeds the dab's righting
// force). A lock of 0 counts as reached on any deviation past it.
double steering_effort(double ground_speed, double lock, double roll, double deviation, double angle);

// Arcade physics. The tyres' grip: 1 upright, down to 0.625 from a lean of
// pi/4 on.
double arcade_grip(double roll);
// The roll motor's speed about the frame's z axis: toward a lean of
// -pi/4 x steering, faster the farther off, slower with more roll damping.
double arcade_roll_rate(double steering, double roll, double roll_damping);
// The bars on the ground: the torque factor (times steering strength).
double arcade_bar_factor(double deviation, double steering, double angle, double rate);

// The law's readings for a rider now. `terrain` null: no ground to measure
// against (mu 1, the wheel counts as high above any ground).
SteeringSense steering_sense(const RiderSlot& rider, const Terrain* terrain);

// Pieces of the control step, in their order there:
// takeoff and landing tics. A takeoff is the first falling tic with both
// wheels off the ground; a landing the first tic a wheel touches after it.
void airborne_step(RiderSlot& rider, int32_t tic);
// Backing up (back-up control above 0 and the frame slower than 5 ft/s,
// not crashed): dab down, the bike walked backward in pulses and turned by
// the steering. Returns whether it is backing up (the dab and stopping
// assist is skipped then).
bool back_up_step(RiderSlot& rider, int32_t tic);
// Steering and stability, or the arcade variant. Returns the torque it
// applied about the steering axis (0 while crashed).
double steering_step(RiderSlot& rider, const Terrain* terrain);
// Damps every rotation of the front wheel but its spin.
void steering_damping_step(RiderSlot& rider);
// Cancels the net force and torque the bike's own six joints put on it in
// the last world step (the solver's leftovers), from the third control step
// after a reset on, while not crashed; after a crash it waits as after a
// reset, for the rider mount's feedback is stale until it has been
// attached for a step.
void joint_reaction_balance_step(RiderSlot& rider);
