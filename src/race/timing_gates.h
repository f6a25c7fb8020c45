// Where a race starts and how a lap is measured: the start gate pieces the
// riders line up behind, the checkpoints, and the two sequences of
// checkpoints a rider must pass, one for the first lap (from the gate) and
// one repeated for every later lap. Read from the track folder's
// "timing_gates" text file and written back for the editor.
//
// A rider's progress is counted in sequence positions 0, 1, 2, ... over the
// whole race: position p is first-lap entry p while p < F, then normal-lap
// entry (p - F) mod N, F and N being the two sequences' lengths. The
// per-rider records of passed positions are in lap_scoring.h.
//
// Tracks arrive from race servers, so the file is hostile input: counts are
// bounded by the limits below, every number must be finite and no larger in
// size than kMaxSceneryNumber, and a record that does not read ends its list
// as described at read_timing_gates.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DataStream;
struct Terrain;

constexpr int32_t kMaxStartGates = 160;
constexpr int32_t kMaxCheckpoints = 1024;
constexpr int32_t kMaxLapEntries = 1024;  // in each of the two sequences
// A sequence entry of checkpoint c + kUncountedReference is timed like any
// other but is not a row of the robot line grid.
constexpr int32_t kUncountedReference = 100000;
// A lap shorter than this, in entries or in counted entries, cannot be
// told from riding in circles.
constexpr int32_t kMinLapEntries = 3;
// The gate piece's statue stands this far behind the gate's position, on
// the side away from the riders.
constexpr float kGateStatueSetBack = 3.0f;
// Riders line up in rows this far apart behind the gates, the first row a
// sixteenth of it back.
constexpr float kGateRowSpacing = 10.0f;
constexpr float kGateFirstRow = 0.0625f;

extern const char kGateModel[];    // "@startgate.rg"
extern const char kGatePicture[];  // "@startgate.ppm"
extern const char kGateShape[];    // "@startgate.shp"

struct StartGate {
    float position[3];
    float angle;     // radians, in [-pi, pi]; riders behind it face this way
    int32_t statue;  // the scenery statue that draws and collides it; -1 none
    // The statue's names as the file gave them (defaults filled in), so the
    // editor writes back what it read.
    std::string model, picture, shape;
};

struct Checkpoint {
    float centre[3];
    // The way it must be crossed; only x and z count.
    float direction[3];
    float radius;  // horizontal
};

// The loaded track's timing: one record, emptied by timing_gates_reset.
struct TimingGates {
    std::vector<StartGate> gates;
    std::vector<Checkpoint> checkpoints;
    // Checkpoint references: 0 .. count-1, or + kUncountedReference. Both
    // are empty when the track has no laps.
    std::vector<int32_t> first_lap;
    std::vector<int32_t> normal_lap;
    int32_t first_counted;   // entries below kUncountedReference
    int32_t normal_counted;
};

extern TimingGates g_timing;

void timing_gates_reset();
// Whether laps can be counted: both sequences hold entries (reading leaves
// them empty unless each has at least kMinLapEntries, counted and in all).
bool timing_has_laps();

// --- The file --------------------------------------------------------------
// Tokens separated by white space:
//   [version2]                       counts may exceed 254
//   [startinggate:                   then one gate per line:
//     [ x y z ] angle [model [picture [shape]]]
//   ]checkpoints:                    then records until one does not read:
//     radius [ x y z ] [ dx dy dz ]
//   firstlap: references...  normallap: references...
// Blank lines in the gate list are skipped; a gate line with fewer than
// four numbers (or a number out of bounds) ends it, as does the 160th
// gate; then "checkpoints:" must follow, where the rest of its line is not
// read. A reference below 0 means checkpoint 0; others are clamped to the
// last checkpoint, keeping the kUncountedReference mark.
//
// Reading clears the gates, checkpoints and sequences first. Each gate adds
// a statue (add_statue, onto the scenery the track load has emptied)
// kGateStatueSetBack behind it. A file that breaks off logs one of
// "Error reading starting gate", "Error reading checkpoints", "Error reading
// firstlap" or "Timing gate error: lap length must be at least 3" and keeps
// the gates and checkpoints read but no laps. With verbosity above 0 a good
// file logs how many checkpoints and entries it has. False when the file
// does not open (nothing at all then).
bool read_timing_gates(const char* path, const Terrain* terrain, int verbosity);
void read_timing_gates_from(DataStream* stream, const Terrain* terrain, int verbosity);
// Writes the timing to "@<folder>/timing_gates" so that reading it back
// gives the same records. False, after posting "Can't open 'timing_gates'",
// when it cannot be created.
bool write_timing_gates(const char* track_folder);

// --- Sequence positions ----------------------------------------------------
// The checkpoint reference at a position; a negative position reads the
// first entry. -1 without laps.
int32_t sequence_entry(int32_t position);
// The checkpoint number at a position (the reference without its mark);
// -1 without laps.
int32_t sequence_checkpoint(int32_t position);
// How many of positions 0 .. passed-1 are counted entries.
int32_t counted_positions(int32_t passed);
// The last position of lap `lap` (1 upward): F - 1, then F + (lap-1) N - 1.
// -1 without laps or for lap < 1; at most INT32_MAX.
int32_t lap_end_position(int32_t lap);
// Whether `position` is the last position of some lap.
bool is_lap_end(int32_t position);
// Laps completed by a rider that has passed `passed` positions.
int32_t laps_completed(int32_t passed);

// Where slot `slot` lines up: in columns behind the gates (slot mod gates)
// and rows kGateRowSpacing apart (slot div gates), facing the gate, on the
// ground. False, leaving the outputs alone, when the track has no gates.
bool start_position_at_gates(const Terrain& terrain, int32_t slot, float position[3], float* heading);
