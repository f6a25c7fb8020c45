// Every rider's progress round the course: the tic at which it passed each
// sequence position (timing_gates.h), the checkpoint crossing test that
// records them each tic, lap times and best laps, and the penalty for
// cutting the course.
//
// The records live here, one per rider slot, rather than in the
// simulation's rider: the simulation knows nothing of courses and laps. The
// reset empties them when it frees the riders.
#pragma once
#include "sim/rider.h"

#include <cstdint>
#include <vector>

// Tics of one second, for the penalty's margin and its default reference.
constexpr int32_t kScoringTicsPerSecond = 128;
// Without anyone to compare with, a cut section is taken to need this long.
constexpr int32_t kDefaultSectionTics = 60 * kScoringTicsPerSecond;
// No position beyond this is ever taken: a rider would need centuries.
constexpr int32_t kMaxSequencePosition = 1 << 28;

struct RiderTiming {
    // One tic per position from 0 up to the farthest taken, -1 for a
    // position skipped. Grows as positions are taken.
    std::vector<int32_t> tics;
    int32_t next;  // the next position to pass: how many count as passed
};

struct LapScoring {
    RiderTiming riders[kRiderSlotCount];
};

extern LapScoring g_lap_scoring;

// Every rider back to no positions passed; the reset calls it with the
// riders' freeing.
void lap_scoring_reset();

// The tic at which the rider in `slot` passed `position`, or -1.
int32_t gate_time(int32_t slot, int32_t position);
// How many positions the rider counts as passed (its next position).
int32_t positions_passed(int32_t slot);

// The crossing test for a rider whose frame stands at (x, z) this tic. Of
// the positions 3 and 2 behind its next one, the next one and the two after
// it (in that order; none below 0), a checkpoint is crossed when the rider
// is within its radius on the side its direction points to. A crossed
// position at or ahead of the next is taken; one behind only if it has no
// time yet. An uncrossed lap end without a time ends the test, so no lap
// can be skipped. Taking a position records `tic` and moves the next
// position past it. Returns whether any position was taken.
bool timing_cross(RiderTiming& rider, float x, float z, int32_t tic);
// The crossing test for every rider this tic, after the riders have moved:
// every rider offline, only the local rider online; playback riders never
// (their records arrive with them). A rider that takes a position has its
// part-touch flag cleared.
void timing_tic(int32_t tic, bool online);

// The time of lap `lap` (1 upward) in tics: lap 1 from the gate drop to
// its end, later laps from end to end. 0 when the lap has no time.
int32_t lap_time(int32_t slot, int32_t lap, int32_t gate_drop_tic);
struct BestLap {
    int32_t lap;   // 0 for none
    int32_t tics;  // 0 for none
};
// The shortest of laps 2 and later with a time (the earliest of equals).
BestLap best_lap(int32_t slot);

// Tics added to the rider's time for cutting the course. For each run of
// skipped positions ending at a passed one, the others' average time over
// the same stretch (in normal laps every lap of theirs at the same place)
// plus one second is compared with the rider's own, and what the rider
// saved is added. Riders without times over the stretch are not counted;
// with none the stretch is taken to need kDefaultSectionTics. The rider in
// `excluded_slot` (-1 for none) is left out of the comparison.
int32_t cut_penalty(int32_t slot, int32_t excluded_slot);
