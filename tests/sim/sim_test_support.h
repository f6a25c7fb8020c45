// Shared by the bike simulation tests and the tic benchmark: ground built in
// memory, the generated release as the data folder (for the stock collision
// shapes), a hold that keeps a bike from falling over sideways, and ways to
// look at the bodies of a rider.
#pragma once
#include "sim/rider.h"
#include "terrain/terrain.h"
#include "terrain/terrain_memory.h"

#include <ode/ode.h>

#include <cstdint>
#include <string>
#include <vector>

// A plane of ground, height(x, z) = height + slope_x * x + slope_z * z,
// held in vectors, with one surface type of the game's defaults (grip 1 at
// every speed) painted everywhere.
using TestGround = TerrainStore;
// N x N samples (N = 2^(exponent+1) + 1) `spacing` feet apart, from (0, 0).
void ground_plane(TestGround& ground, int exponent, float spacing, float height, double slope_x, double slope_z);

// Points the data folder at `folder` (a build folder, whose zzzz.saf holds
// the generated release, or a folder of loose files) and the home folder at
// a new empty folder, so that "@name" reads only what is there, and keeps
// the simulation's console lines out of the way. The destructor puts the
// environment back, forgets the folders and frees the cached shapes.
class TestDataFolder {
public:
    explicit TestDataFolder(const char* folder);
    ~TestDataFolder();
    TestDataFolder(const TestDataFolder&) = delete;
    TestDataFolder& operator=(const TestDataFolder&) = delete;

private:
    std::string home_root;
    std::string saved_home;
    std::string saved_data;
    bool had_home = false;
    bool had_data = false;
};

// Counts the physics library's messages from now on. A world step whose
// solver fails says so only in a message and then carries on with the
// forces found so far (contacts and joints may get none), so the tests
// treat any message as a fault. Call it after sim_world_create, which
// installs the game's own handler.
void ode_messages_catch();
int32_t ode_message_count();
const std::string& ode_first_message();

// Whether the stock shape of every part that has one was read (the release
// may not ship them yet; the riders are built without them then).
bool stock_shapes_loaded(const RiderSlot& rider);

// A test-only angular motor between the frame and the world that stops the
// frame turning about its own long axis (roll), leaving pitch, yaw and all
// translation free. Make it once the bike stands where it is meant to; drop
// it before the rider is freed.
dJointID roll_hold_create(const RiderSlot& rider);
void roll_hold_destroy(dJointID hold);

// Moves every body of the rider by (dx, dy, dz), keeping velocities.
void rider_shift(RiderSlot& rider, double dx, double dy, double dz);
// The bike-local origin's height: the frame's height less its rest offset
// (exact for a bike turned only about the vertical).
double rider_origin_height(const RiderSlot& rider);

// Whether every position, rotation and velocity of the rider's bodies is a
// finite number.
bool rider_state_finite(const RiderSlot& rider);
// The largest linear speed of any of the rider's bodies, ft/s.
double rider_top_speed(const RiderSlot& rider);

// FNV-1a (64-bit) over the raw bytes of every body's position, rotation
// (the nine matrix entries), linear and angular velocity, slot by slot.
uint64_t riders_state_hash();

// The bodies and joints in the world now, counted from the library's own
// export of it. Contact joints are counted apart: they belong to the contact
// group, which a tic empties after its step and the control step then
// fills again for the next one.
struct WorldCensus {
    int32_t bodies;
    int32_t joints;    // not counting contacts
    int32_t contacts;
};
WorldCensus world_census(dWorldID world);

// Fork and shock travel used, as fractions of their full travel (0 fully
// extended, 1 fully compressed).
double fork_compression(const RiderSlot& rider);
double shock_compression(const RiderSlot& rider);

// The rider body's place against its seat point, in the frame's axes:
// how far ahead (toward the nose) and how far above (ft).
struct SeatOffset {
    double ahead;
    double above;
};
SeatOffset seat_offset(const RiderSlot& rider);
