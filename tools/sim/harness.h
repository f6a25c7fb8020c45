// scrubline-sim: the bike simulation run headless, as fast as it goes, on a
// track of the data release or on ground made in memory, with riders driven
// by a control script or a simple pilot, writing what the bikes do as CSV.
// Everything but the entry point lives here so the tests can reach it.
#pragma once
#include "sim/rider.h"
#include "terrain/terrain.h"
#include "terrain/terrain_memory.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* kHarnessDefaultTrack = "hillside";
constexpr const char* kHarnessDefaultBike = "yz250f(2017)";
constexpr double kHarnessStartSpacing = 5.0;  // ft between riders across the start
constexpr double kHarnessMaxSlope = 60.0;     // degrees either way

// --- Command line ------------------------------------------------------------

enum HarnessGroundKind : int32_t { kGroundTrack, kGroundFlat, kGroundSlope };

struct HarnessOptions {
    HarnessGroundKind ground = kGroundTrack;
    std::string track = kHarnessDefaultTrack;
    double slope_degrees = 0.0;
    std::string bike;  // "" the setup file's bike, else kHarnessDefaultBike
    int32_t riders = 1;
    std::string setup_file;
    bool erode_given = false;
    double erode = 0.0;  // ground deformation strength, 0..100
    std::string script_file;
    bool pilot = false;
    double pilot_speed = 0.0;  // ft/s
    int64_t tics = 1280;
    int64_t every = 16;
    bool verbose = false;  // the simulation's console lines on stderr
    bool help = false;
};

// Reads the arguments after the program name. False with a one-line
// message (no trailing newline) for anything it cannot use.
bool harness_parse_args(int argc, const char* const* argv, HarnessOptions& out, std::string& error);
// The usage text, several lines.
const char* harness_usage();

// --- Control script ------------------------------------------------------------

// The controls a script sets, by the name a script line uses.
enum ScriptKey : int32_t {
    kScriptThrottle,
    kScriptFront,
    kScriptRear,
    kScriptSteer,
    kScriptClutch,
    kScriptShift,
    kScriptLean,
    kScriptDab,
    kScriptBackup,
    kScriptKeyCount
};
extern const char* const kScriptKeyNames[kScriptKeyCount];

struct ScriptSet {
    int64_t tic;
    ScriptKey key;
    double value;
};

// A parsed script and where it has got to. Every control holds its value
// until a later line changes it; before any line every control is 0 (the
// clutch lever released, so the clutch is engaged).
struct ControlScript {
    std::vector<ScriptSet> sets;  // in file order; tics never go back
    size_t next = 0;
    double held[kScriptKeyCount] = {};
};

// Lines "TIC key=value ...": a tic (0 or more, not below the line before)
// and one or more settings; blank lines and lines starting with '#' are
// passed over. Values must be numbers within the control's range (0..1,
// steer and lean -1..1, shift -1, 0 or 1). False with "line N: ..." in
// `error` at the first line it cannot use.
bool script_parse(std::string_view text, ControlScript& out, std::string& error);
// Takes every line for tics up to and including `tic` into the held values.
void script_advance(ControlScript& script, int64_t tic);

// What a script or the pilot asks of a rider, as the player's controls are:
// the clutch as its lever (0 released, 1 pulled in) and the steering as the
// control value the rider's controls keep (positive pushes the bars left,
// which leans and turns the bike right).
struct HarnessControls {
    double throttle;
    double front;
    double rear;
    double steer;
    double clutch_lever;
    double shift;
    double lean;
    double dab;
    double backup;
};
HarnessControls script_controls(const ControlScript& script);
// Hands the controls to the rider through its control setters (each clamps
// to its range; the clutch engages gradually, so call it every tic).
void apply_controls(RiderSlot& rider, const HarnessControls& controls);

// --- Pilot -----------------------------------------------------------------------

// Holds a speed with the throttle or both brakes in proportion to the speed
// error, and a heading by steering toward it (positive error: the target
// lies to the left). The clutch lever stays released.
HarnessControls pilot_controls(double target_speed, double speed, double heading_error);

// --- Measures ----------------------------------------------------------------------

// From a body's rotation (ODE's 3 x 4 row-major matrix): the heading of its
// -z axis about the vertical, 0 along world -z, growing as it turns left
// toward -x.
double frame_heading(const double* rotation);
// Angle a - b brought into -pi..pi.
double angle_difference(double a, double b);

// One CSV row's values for a rider.
struct RiderSample {
    double position[3];  // the frame's, ft
    double speed;        // the frame's, ft/s
    double rpm;
    int32_t gear;
    double roll;   // rad, positive leaning toward the bike's -x side
    double steer;  // steering head angle, rad
    double fork;   // travel used, 0..1
    double shock;
    bool crashed;
    double front_depth;  // tyre contact depths, ft
    double rear_depth;
    int32_t crashes;
};
RiderSample rider_sample(const RiderSlot& rider);
extern const char* const kHarnessCsvHeader;
void csv_row(int64_t tic, int32_t slot, const RiderSample& sample, std::string& out);

// --- Ground ---------------------------------------------------------------------

// Ground made in memory: a plane of hardpack rising along -z at `degrees`
// (0 level), height 0 along the middle row; the Terrain points into the
// vectors, so the record must not be copied while it is used.
using MemoryGround = TerrainStore;
void memory_ground(MemoryGround& ground, double degrees);
// Firm dirt: grip falling from about 1 as the tyre slides faster, a few
// pounds of rolling resistance, shallow ruts.
void hardpack_surface(SurfaceType& surface);

// Where slot `slot` lines up: across the middle of the ground, 5 ft apart
// along x, heading 0 (facing -z).
void harness_start_position(const Terrain& terrain, int32_t slot, double* x, double* z);

// --- Running ------------------------------------------------------------------------

// Runs the simulation the options describe: CSV rows to `out`, messages to
// `err`. Returns the exit status: 0, or 1 when something could not be read
// or made (one line on `err`).
int harness_run(const HarnessOptions& options, FILE* out, FILE* err);
// The whole program: arguments, then harness_run. Bad arguments: one line
// on `err` and status 2.
int harness_main(int argc, const char* const* argv, FILE* out, FILE* err);
