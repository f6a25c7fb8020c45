// The time trial: one player against the clock, lap after lap from a few
// checkpoints before the line, keeping the last and best lap. An attempt
// can be aborted by backing up, which restarts it a checkpoint earlier
// each time. (The ghost of the best lap comes with the demo files.)
#pragma once
#include <cstdint>

// A new attempt begins this many checkpoints before the lap end; each abort
// in a row adds one.
constexpr int32_t kFirstRestartDistance = 2;

struct TimeTrial {
    int32_t last_lap;   // tics; 0 none
    int32_t best_lap;   // tics; 0 none
    bool abort_armed;   // back up was let go since the last abort
    int32_t restart_distance;
    int32_t attempts;   // started since the reset
};

extern TimeTrial g_time_trial;

// At a time trial's reset: no laps, the first attempt started 2
// checkpoints out, the next abort 3 out.
void time_trial_reset();

// Places the local player in slot 0 at the checkpoint `restart_distance`
// before the end of the first normal lap (kept within that lap), on the
// ground and facing the way it is crossed, clear of anything it would
// touch; his next position is the end of the first lap, with no times
// from there on; the last lap is forgotten and the running order built.
// Nothing without laps or without the player.
void time_trial_start_attempt();

// Once a tic after the clock advanced, in a time trial: the abort (when
// `abort_allowed`, back up above 0.5 while armed restarts the attempt and
// moves the next restart a checkpoint further out; throttle above 0.5
// brings it back to 2), and a completed lap: timed from the line to the
// line, valid only with every checkpoint of it passed, kept as the last
// lap and as the best when first or shorter; then the player rides on
// toward the line again.
void time_trial_tic(bool abort_allowed);
