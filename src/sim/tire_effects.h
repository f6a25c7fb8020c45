// What the tyres leave behind besides grip: tyre marks stamped on the
// ground, dirt thrown up (roost), dig samples for the ground deformation,
// and the debug markers that show the forces behind the digging.
//
// Before the world step every rider gets its treadmarks and roost, from
// the contact state of that tic (sampled again for riders whose contacts
// were not computed, such as playback riders); after the step the riders
// simulated here turn their wheels' ground forces into dig samples.
//
// The marks and the thrown dirt are kept as plain lists for the marks
// renderer and the roost system to take.
#pragma once
#include "sim/rider.h"
#include "terrain/terrain.h"

#include <cstdint>
#include <string>
#include <vector>

// Wheel numbers as the treadmark rules name them.
constexpr int32_t kTreadRearWheel = 0;
constexpr int32_t kTreadFrontWheel = 1;
// The debug logging flag that places the dig force markers.
constexpr uint32_t kTireLogErode = 1;
constexpr float kTireLogSpacing = 10.0f;
// A marker's text is cut to this many characters.
constexpr size_t kTireLogTextMax = 1023;

// A tyre mark laid on the ground.
struct TreadMark {
    float x, z;          // centre
    float angle;         // about the vertical: the angle of direction
    float direction[2];  // cos and sin of the angle: the way back along the travel
    float size;          // width
    float aspect;        // length / width
    int32_t surface;     // the surface type whose rule made it
    int32_t kind;        // the rule's index among the surface's treadmarks
    int32_t wheel;       // kTreadFrontWheel or kTreadRearWheel
};

// One particle of thrown dirt, as it leaves the tyre.
struct RoostThrow {
    int32_t slot;        // the rider's
    int32_t wheel;       // 0 front, 1 rear
    int32_t surface;     // surface type under the wheel
    int32_t kind;        // index of the roost kind in that surface
    double position[3];
    double velocity[3];
};

// A text placed in the world for debugging.
struct TireLogMarker {
    float position[3];
    std::string text;
};

struct TireEffects {
    int32_t roost_density;    // 0..1000; a hundredth of it is the emission rounds per tic
    int32_t treadmark_limit;  // marks beyond this many since the track loaded are not made
    int32_t treadmark_count;
    std::vector<TreadMark> marks;
    // The dirt thrown in the current tic; emptied at the start of the next
    // tic's roost stage.
    std::vector<RoostThrow> roost;
    uint32_t log_flags;       // kTireLogErode
    float log_spacing;
    std::vector<TireLogMarker> log_markers;
};

extern TireEffects g_tire_effects;

// The settings' values; the game hands them in when they change.
void tire_effects_set_roost_density(int32_t density);
void tire_effects_set_treadmark_limit(int32_t limit);
// A new track: no marks, nothing thrown, the mark count from zero. The
// debug markers stay until "clearlog".
void tire_effects_reset();
// "log": the flags and the distance between markers; "clearlog" empties
// the markers.
void tire_log_set(uint32_t flags, float spacing);
void tire_log_clear();

// The tic's work of every rider, in the order of the tic: before the
// world step (roost and treadmarks, starting at slot tic mod rider count
// and wrapping, so no rider is always first to the particle pool), and
// after it (the dig samples and markers of the riders simulated here).
void tire_effects_before_step(const Terrain& terrain, int32_t tic);
void tire_effects_after_step(const Terrain& terrain, int32_t tic);

// Both wheels' contact point, velocity, normal and depth, without joints;
// at most once per tic and rider. Returns whether it sampled now.
bool tire_sample(RiderSlot& rider, const Terrain& terrain, int32_t tic);

// A touching wheel's treadmark: with `stamp` the last stamp point and
// `contact` the contact point, the first rule of the surface under the
// stamp point that fires lays a mark and moves the stamp point one
// spacing along; when none fires and the contact is further than every
// rule's spacing, the stamp point jumps to it. Returns whether a mark was
// made.
bool treadmark_step(const Terrain& terrain, double stamp[3], const double contact[3], double slip,
                    double speed, int32_t wheel_number);
// Each wheel: restarts its stamp point on touching down, otherwise runs
// treadmark_step.
void tire_track_step(RiderSlot& rider, const Terrain& terrain, int32_t tic);

// How a wheel's ground force becomes a dig sample.
struct TirePushInput {
    double force[3];      // the contact's force on the wheel
    float normal[3];      // the ground's upward normal there, unnormalised
    double slip;          // slip speed
    double speed;         // the wheel's linear speed
    double direction[2];  // unit x, z of the wheel's travel along the ground
    bool front;
};
struct TirePush {
    double t[2];          // the scaled force along the ground, x and z
    bool sample;          // strong enough to dig
    float vector[2];      // the sample's push, length 0.125 .. 1
};
TirePush tire_push(const SurfaceType& surface, const TirePushInput& in);
// After the world step, for a rider simulated here: each touching wheel's
// dig sample while the strength is above zero (a wheel without one lets
// its batcher flush), and the debug marker while logging is on.
void tire_marks_step(RiderSlot& rider, const Terrain& terrain, int32_t tic);

// One wheel's numbers on a debug marker.
struct TireLogWheel {
    double speed, slip;
    double fx, fz;    // the force on the wheel across and along its travel
    double pfx, pfz;  // the same of the scaled push
};
// "front:\n" and the front block, "rear:\n" and the rear block, the forces
// negated (what the ground gets), cut to 1023 characters.
std::string tire_log_text(const TireLogWheel& front, const TireLogWheel& rear);

// The emission rounds of a tic: density / 100, and one more with the
// remainder's chance.
int32_t roost_rounds(int32_t density);
// Each round, each touching wheel throws from each roost kind of its
// surface floor(count) particles and one more with the fraction's chance,
// at most `rounds` a round. Appends them to `out`.
void tire_roost_step(RiderSlot& rider, const Terrain& terrain, int32_t tic, int32_t rounds,
                     std::vector<RoostThrow>& out);
