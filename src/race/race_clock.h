// The race clock: tics since the reset, when the start gates fall, how long
// the race is and how many laps the winner must ride. One record for the
// program, set by every reset and advanced once a tic after the riders have
// moved and been scored.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t kRaceTicsPerSecond = 128;
constexpr double kRaceTicLength = 1.0 / kRaceTicsPerSecond;
// A lap target nobody reaches: a race by time until its laps are known.
constexpr int32_t kNoLapTarget = 1000000;
// When the start flag man begins his sequence: 5 s after the reset.
constexpr int32_t kBoardTime = 5 * kRaceTicsPerSecond;
// A time trial starts its clock here, long past any gate drop.
constexpr int32_t kTimeTrialStartTic = 300 * kRaceTicsPerSecond;
// Online, a player without a place in the race starts this much later.
constexpr int32_t kSpectatorStartDelay = 127;

struct RaceClock {
    int32_t tic;           // tics since the reset
    int32_t gate_drop;     // the tic the start gates begin to fall
    int32_t start_delay;   // tics the gate fall (and playback) is shifted later
    int32_t race_length;   // tics; 0 races by laps
    int32_t laps;          // the laps asked for at the reset
    int32_t half_way_lap;  // the lap board's half-way lap
    int32_t final_laps;    // laps the winner must complete
    int32_t board_time;    // tics: when the start flag man's sequence begins
    bool time_trial;       // the reset had no line-up
};

extern RaceClock g_race_clock;

// The gate-drop tic an offline race draws from one raw random output r:
// 13 s plus r's low 31 bits as a fraction of 2 s, so the riders cannot
// learn the moment.
int32_t gate_drop_from_random(uint32_t r);

// The clock at a reset: tic 0, the length and laps asked for, the board
// time, and offline a gate drop drawn from the game's generator. A time
// trial's clock starts at kTimeTrialStartTic instead.
void race_clock_reset(int32_t race_tics, int32_t laps, bool time_trial);
// The lap targets of a new race: by time, no target until the time runs
// out; by laps, the laps asked for with half-way at (laps + 1) / 2.
void race_clock_reset_lap_targets();

// Whether the race is by time (a length in tics was given).
bool race_by_time();
// The tic the time of a race by time runs out (at most INT32_MAX).
int32_t race_time_end();
// The race described for the menus: "%d laps", "%d minutes" or
// "%d minutes + %d laps". Returns the text's length as snprintf does.
int race_length_text(char* buffer, size_t size);
