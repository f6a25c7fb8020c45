// The rider's body: held on the seat by two soft contacts while riding,
// thrown off when it is jolted too hard (a crash), tied to the bike by
// ropes while crashed and pulled back onto the seat after a delay; the
// foot put down at low speed (the dab) with the force that holds a slow
// bike up, the bike turned back the way it was going after a fall, and the
// two feet as points for the dab and the rider's pose.
//
// The control step runs the pieces in this order each tic: crash_step,
// dab_step, (suspension) seat_step, (steering, drivetrain) righting_step,
// feet_step, rider_body_remember_velocity. Forces, motors and ropes made
// here act in the next world step.
#pragma once
#include "sim/rider.h"
#include "terrain/terrain.h"

#include <cstdint>

// The crash delay table: extra tics a rider stays down after its n-th crash
// (the 16th and later use the last entry). The server sends it; 0 until then.
constexpr int32_t kCrashDelayCount = 16;
constexpr int32_t kCrashDelayMax = 460800;
// A crashed rider's counter starts here (plus the delay) and the rider is
// pulled back onto the seat from 511 down.
constexpr int32_t kCrashCounterStart = 512;

// Sets the first `count` entries (at most 16) from `tics`, each clamped to
// 0..460800; the rest are left as they were. Null or a count of 0 changes
// nothing.
void crash_delays_set(const int32_t* tics, int32_t count);
// All sixteen back to 0.
void crash_delays_clear();
// The delay after crash number `crashes` (0 for the first); below 0 counts
// as 0, above 15 as 15.
int32_t crash_delay(int32_t crashes);

// How hard a jolt it takes to throw the rider, as a factor on the crash
// thresholds: 1.5 normally and in the air; after a landing from more than
// about 0.56 s of air it drops toward 1 (down to 1 from 0.685 s), for the
// first 0.125 s on the ground, and is back at 1.5 by 0.25 s.
double crash_sensitivity(int32_t takeoff_tic, int32_t landing_tic, int32_t tic);

// The crash thresholds at sensitivity 1: the rider body's speed against the
// frame under it (ft/s) and the felt acceleration over four tics (ft/s^2).
constexpr double kCrashRelativeSpeed = 31.0;
constexpr double kCrashImpact = 1376.0;

// The rider lets go: the rider mount is detached, the feet are set at the
// foot rests moving with the rider body, throttle, dab, back up, lean and a
// pending shift drop to 0, and the counter starts at 512 plus the delay for
// this crash. `count` adds the crash to the rider's tally (a replayed crash
// does not).
void crash_start(RiderSlot& rider, const Terrain& terrain, bool count);

// The crash tests of the rider's own touches, made while its contacts are
// found: the rider body touching the ground upside down faster than 5 ft/s,
// or a statue faster than 20 ft/s. `ground_parts` and `statue_parts` are
// RiderPartBit masks of what touched. Not while crashed or with a negative
// collision lock counter. Returns whether a crash started.
bool crash_on_touch(RiderSlot& rider, const Terrain& terrain, uint32_t ground_parts, uint32_t statue_parts);

// Crashing and being crashed, each tic. Riding (arcade physics off): the
// relative-speed and impact tests, unless the collision lock counter is
// negative. Crashed: the foot comes down, the counter runs down while the
// rider body is nearly still, the ropes hold the rider at the bars (and
// later pull it back onto the seat), and at 0 the rider is seated again.
// Also remembers which way the bike points while it stands on its wheels.
void crash_step(RiderSlot& rider, const Terrain& terrain, int32_t tic);

// The dab in effect this tic (state.dab): 0 while crashed, 1 while backing
// up slower than 5 ft/s, else the dab control, raised by the stopping assist
// when "dab when stopped" is on. Stopping with the throttle or clutch shut,
// the assist also brakes both wheels and pulls the bike to a stand.
void dab_step(RiderSlot& rider);

// Holds the rider on the seat (not while crashed): a damper along the
// rider mount and two soft contacts, fore-aft and vertical, toward a target
// that leaning moves forward or back by up to 0.75 ft and the dab lowers by
// half a foot.
void seat_step(RiderSlot& rider);

// While the dab is down at low speed: the force that holds the bike up,
// and with "realign after fall" below 5 ft/s, the turn back toward where
// the bike was going first.
void righting_step(RiderSlot& rider, const Terrain& terrain);

// Turns the bike on the spot toward `target` (a world point) about the
// vertical. Returns whether the target lies well ahead of the nose (within
// about 14 degrees), where the turn eases off with the angle and the bike
// may be stood up; else the wheels are also lifted so that it turns freely.
bool realign_toward(RiderSlot& rider, const double target[3]);
// Where a realigning bike turns to: ahead along the way it pointed when it
// last stood on its wheels. False while that is unknown.
bool realign_target(const RiderSlot& rider, double target[3]);

// Moves the feet: at the foot rests while riding (the leaning side's foot
// toward the ground as the foot-down amount grows), falling freely while
// crashed; always within a leg's length of the hip and below the hip.
// Runs for riders of any presence.
void feet_step(RiderSlot& rider, const Terrain& terrain);
// Where the pose draws a foot (0 left, 1 right): the foot itself, blended
// back to its foot rest as a crashed rider's counter runs from 128 to 64.
void rider_foot_pose(const RiderSlot& rider, int32_t side, double out[3]);

// Remembers the rider body's velocity of this tic for the impact test four
// tics later; the last thing of the control step.
void rider_body_remember_velocity(RiderSlot& rider, int32_t tic);
// Forgets the remembered velocities and the bike's heading and puts the
// feet on the foot rests; for a rider reset.
void rider_body_reset(RiderSlot& rider);
