// The race's part of every reset and every tic: the one place the reset
// and the main loop call into the race rules.
#pragma once
#include <cstdint>

// At the start of a reset, before the track and riders: the clock (with
// its gate drop drawn offline), an empty running order, and the time
// trial flag when there is no line-up.
void race_begin(int32_t race_tics, int32_t laps, bool time_trial);
// Once the riders stand at the gates: the lap targets, every gate piece
// up, the player's false-start reference, a time trial's first attempt,
// the running order and the flag men as they stand before the start.
void race_lined_up();

// Before the simulation tic: the false-start rule forces the local
// player's controls when it holds him (online only).
void race_tic_controls(bool online);
// After the simulation tic (stamped `sim_tic`) and the crossing test: the
// start gates, the clock's advance, the time trial's bookkeeping, the
// running order when anyone passed a position (or half the time or all of
// it is gone, or every 512 tics online), and the flag men.
// `time_trial_abort` is the player's "backing up aborts attempt" choice.
void race_tic(int32_t sim_tic, bool online, bool time_trial_abort);

// The checkpoint a rider heads for next, -1 without a rider or laps: the
// trackside view switches to the camera covering it.
int32_t race_next_checkpoint(int32_t slot);
