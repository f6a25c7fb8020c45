// The flag men, the lap board and the pit board.
#include "race/race_boards.h"

#include "race/lap_scoring.h"
#include "race/race_clock.h"
#include "race/running_order.h"
#include "race/scenery.h"
#include "race/time_trial.h"
#include "race/timing_gates.h"
#include "sim/rider.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

void set_billboard(int32_t index, const float at[3], int32_t picture)
{
    // An index outside the billboards is ignored.
    if (index < 0 || index >= int32_t(g_scenery.billboards.size()))
        return;
    Billboard& b = g_scenery.billboards[size_t(index)];
    // With a null `at`, only the picture changes. at[1] is a height above the ground, which is
    // taken as 0 when there is no terrain.
    if (at) {
        float ground = g_terrain ? terrain_height(*g_terrain, at[0], at[2]) : 0.0f;
        b.position[0] = at[0];
        b.position[1] = ground + at[1];
        b.position[2] = at[2];
        b.height_above_ground = at[1];
    }
    b.picture = picture;
}

// "%d:%02d.%d" with tenths.
std::string lap_text(const char* label, int32_t tics, const char* tail)
{
    // A lap without a time gives an empty line.
    if (tics <= 0)
        return std::string();
    // Example: 7,808 tics give 610 tenths and "1:01.0". The product is taken in 64 bits so that
    // large tic counts do not overflow.
    int64_t tenths = int64_t(tics) * 10 / kRaceTicsPerSecond;
    char text[64];
    snprintf(text, sizeof text, "%s - %d:%02d.%d%s", label, int(tenths / 600), int(tenths / 10 % 60),
             int(tenths % 10), tail);
    return text;
}

// The gap at the last position both have passed: positive behind.
int32_t gap_tics(int32_t slot, int32_t other)
{
    // The last position both have passed is the smaller next position minus one. Example: next
    // positions 12 and 15 compare at position 11. If either has no time there (a skipped
    // position), the gap is 0.
    int32_t position = std::min(positions_passed(slot), positions_passed(other)) - 1;
    if (position < 0)
        return 0;
    int32_t mine = gate_time(slot, position), theirs = gate_time(other, position);
    return mine >= 0 && theirs >= 0 ? mine - theirs : 0;
}

}  // namespace

LapBoardValues lap_board_values()
{
    LapBoardValues v{0, g_race_clock.final_laps, kLapBoardNormal};
    const std::vector<OrderEntry>& order = g_running_order.raw;
    // An empty order counts the leader as having passed nothing.
    const int32_t leader = order.empty() ? 0 : order.front().passed;
    v.lap = laps_completed(leader);
    // A leader whose last passed position closes a lap after time runs out gets a target of its
    // laps plus the extra laps, unless final_laps is already lower. Example: 7 laps done and 2
    // extra laps give 9.
    if (race_by_time() && g_race_clock.tic >= race_time_end() && leader > 0 && is_lap_end(leader - 1))
        v.target = std::min(v.target, v.lap + g_race_clock.laps);
    // Tested in this order, so finished beats last lap, and last lap beats half-way.
    if (v.lap >= v.target)
        v.picture = kLapBoardFinished;
    else if (v.lap == v.target - 1)
        v.picture = kLapBoardLastLap;
    else if (v.lap == g_race_clock.half_way_lap)
        v.picture = kLapBoardHalfWay;
    return v;
}

int32_t start_flagger_picture(double seconds, double board_seconds, double walk_seconds)
{
    const double b = board_seconds;
    // Example with board 5 s and walk 2 s: 5.05 s gives 0, 5.2 s gives 1, 5.7 s gives 2, 7 s gives
    // 3 and 8 s gives 4.
    if (seconds < b + 0.1)
        return 0;
    if (seconds < b + 0.4)
        return 1;
    if (seconds < b + 1.0)
        return 2;
    if (seconds < b + 1.0 + walk_seconds)
        return 3;
    return 4;
}

double start_flagger_walk(double seconds, double board_seconds, double walk_seconds)
{
    if (!(walk_seconds > 0.0))
        return seconds - 1.0 - board_seconds >= 0.0 ? 1.0 : 0.0;
    return std::clamp((seconds - 1.0 - board_seconds) / walk_seconds, 0.0, 1.0);
}

bool rider_racing(int32_t slot)
{
    if (slot < 0 || slot >= kRiderSlotCount || !g_riders[slot])
        return false;
    const RiderSlot& r = *g_riders[slot];
    // Only riders of the server can be hidden, and they are playback riders
    // shown by their presence.
    if (r.kind == kRiderPlayback && r.state.presence <= 0.0f)
        return false;
    // A rider counts as started only from the gate drop plus the start delay.
    return g_race_clock.tic >= g_race_clock.gate_drop + g_race_clock.start_delay && !rider_finished(slot);
}

void flaggers_update()
{
    const Flaggers& f = g_scenery.flaggers;
    const double seconds = g_race_clock.tic * kRaceTicLength;
    if (f.has_starter) {
        const StartFlagger& s = f.starter;
        // The division is in integers, so the board time is taken in whole seconds: kBoardTime
        // (640 tics) gives 5.0.
        const double board = double(g_race_clock.board_time / kRaceTicsPerSecond);
        double along = start_flagger_walk(seconds, board, s.walk_time);
        float at[3];
        for (int i = 0; i < 3; i++)
            at[i] = float(s.from[i] + (s.to[i] - s.from[i]) * along);
        set_billboard(s.billboard, at, s.pictures[start_flagger_picture(seconds, board, s.walk_time)]);
    }
    if (f.has_lap_board)
        set_billboard(f.lap_board.billboard, nullptr, f.lap_board.pictures[lap_board_values().picture]);
    if (f.extra.empty())
        return;
    // The checkpoints riders are heading for, once for all the flag men.
    std::vector<bool> wanted(g_timing.checkpoints.size(), false);
    for (int32_t slot = 0; slot < kRiderSlotCount; slot++) {
        if (!rider_racing(slot))
            continue;
        int32_t c = sequence_checkpoint(positions_passed(slot));
        if (c >= 0 && c < int32_t(wanted.size()))
            wanted[size_t(c)] = true;
    }
    for (const ExtraFlagger& e : f.extra) {
        bool wave = false;
        for (int32_t c : e.checkpoints)
            wave = wave || (c >= 0 && c < int32_t(wanted.size()) && wanted[size_t(c)]);
        set_billboard(e.billboard, nullptr, e.pictures[wave ? 1 : 0]);
    }
}

bool pit_board_for(int32_t slot, PitBoard* out)
{
    if (slot < 0 || slot >= kRiderSlotCount || !g_riders[slot])
        return false;
    const RiderSlot& r = *g_riders[slot];
    *out = PitBoard{};
    out->name = r.name;
    const int32_t place = race_position(slot);
    char text[64];
    if (g_race_clock.time_trial) {
        snprintf(text, sizeof text, "P%d", place);
    } else {
        const OrderEntry* e = penalised_entry(slot);
        // The lap shown is the one being ridden, counted from the penalised entry when there is
        // one.
        snprintf(text, sizeof text, "L%d P%d", laps_completed(e ? e->passed : positions_passed(slot)) + 1, place);
    }
    out->place = text;

    const std::vector<OrderEntry>& order = g_running_order.penalised;
    if (order.size() >= 2 && place >= 1) {
        // The leader compares with the second (order[1]); place p compares with order[p - 2], the
        // rider one place ahead. Example: place 3 compares with order[1]. The leader's gap is
        // negative while it is ahead.
        int32_t other = place == 1 ? order[1].slot : order[size_t(place) - 2].slot;
        int32_t gap = gap_tics(slot, other);
        // A zero gap, including one with no shared time, leaves the gap text empty.
        if (gap != 0) {
            snprintf(text, sizeof text, "%+.1f ", gap * kRaceTicLength);
            out->gap = text;
        }
    }
    int32_t last = 0, best = 0;
    if (g_race_clock.time_trial) {
        last = g_time_trial.last_lap;
        best = g_time_trial.best_lap;
    } else {
        // The last lap is the most recently completed one.
        last = lap_time(slot, laps_completed(positions_passed(slot)), g_race_clock.gate_drop);
        best = best_lap(slot).tics;
    }
    out->last = lap_text("Last", last, " ");
    out->best = lap_text("Best", best, "");
    return true;
}
