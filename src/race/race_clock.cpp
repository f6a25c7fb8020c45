// The race clock's reset and the description of a race's length.
#include "race/race_clock.h"

#include "sim/random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

RaceClock g_race_clock;

int32_t gate_drop_from_random(uint32_t r)
{
    constexpr double kEarliest = 13.0;  // seconds
    constexpr double kSpread = 2.0;
    // Example: a fraction of 0.5 gives 14 s, which is 1,792 tics; the result is truncated to a
    // whole tic.
    return int32_t((random_unit(r) * kSpread + kEarliest) / kRaceTicLength);
}

void race_clock_reset(int32_t race_tics, int32_t laps, bool time_trial)
{
    RaceClock& c = g_race_clock;
    // Starts from a zeroed clock, so the tic is 0 and any field not set below is cleared.
    c = RaceClock{};
    // A negative length is taken as 0, so the race is by laps.
    c.race_length = race_tics > 0 ? race_tics : 0;
    c.laps = laps;
    c.board_time = kBoardTime;
    c.start_delay = 0;
    c.gate_drop = gate_drop_from_random(random_next());
    c.time_trial = time_trial;
    if (time_trial)
        c.tic = kTimeTrialStartTic;
    // Must come after the length and laps are set, since the targets are derived from them.
    race_clock_reset_lap_targets();
}

void race_clock_reset_lap_targets()
{
    RaceClock& c = g_race_clock;
    if (c.race_length > 0) {
        c.final_laps = kNoLapTarget;
        c.half_way_lap = kNoLapTarget;
    } else {
        c.final_laps = c.laps;
        // Example: 5 laps put half-way at lap 3, and 4 laps at lap 2.
        c.half_way_lap = (c.laps + 1) / 2;
    }
}

bool race_by_time()
{
    return g_race_clock.race_length > 0;
}

int32_t race_time_end()
{
    // The sum is taken in 64 bits and capped, so it cannot overflow.
    return int32_t(std::min<int64_t>(int64_t(g_race_clock.gate_drop) + g_race_clock.race_length, INT32_MAX));
}

int race_length_text(char* buffer, size_t size)
{
    const RaceClock& c = g_race_clock;
    if (c.race_length == 0)
        return snprintf(buffer, size, "%d laps", c.laps);
    // The length is rounded to whole minutes: 7,680 tics are 60 s, which gives 1.
    int minutes = int(std::lround(c.race_length * kRaceTicLength / 60.0));
    if (c.laps < 1)
        return snprintf(buffer, size, "%d minutes", minutes);
    return snprintf(buffer, size, "%d minutes + %d laps", minutes, c.laps);
}
