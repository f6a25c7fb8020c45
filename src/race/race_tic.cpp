// Driving the race rules from the reset and the main loop.
#include "race/race_tic.h"

#include "race/lap_scoring.h"
#include "race/race_boards.h"
#include "race/race_clock.h"
#include "race/race_start.h"
#include "race/running_order.h"
#include "race/time_trial.h"
#include "race/timing_gates.h"
#include "sim/rider.h"

namespace {

// Online the order is also rebuilt at this interval, for riders whose
// positions arrive from the server.
constexpr int32_t kOnlineOrderInterval = 512;

// The positions everyone has passed, summed: when it changes, the order may.
int64_t g_positions_seen = -1;

// Summing each occupied slot's positions_passed gives a total that changes when anyone passes a
// position, which race_tic uses to decide whether to rebuild the running order; race_begin clears
// the stored total to -1 before the track loads, race_lined_up stores the first real one,
// race_tic_controls runs before each simulation tic and race_tic after it.
int64_t positions_total()
{
    int64_t total = 0;
    for (int32_t slot = 0; slot < kRiderSlotCount; slot++)
        if (g_riders[slot])
            total += positions_passed(slot);
    return total;
}

RiderSlot* local_rider()
{
    // The first local rider in slot order gets the false-start rule.
    for (RiderSlot* r : g_riders)
        if (r && r->kind == kRiderLocal)
            return r;
    return nullptr;
}

}  // namespace

void race_begin(int32_t race_tics, int32_t laps, bool time_trial)
{
    race_clock_reset(race_tics, laps, time_trial);
    running_order_reset();
    g_time_trial = TimeTrial{};
    g_positions_seen = -1;
}

void race_lined_up()
{
    race_clock_reset_lap_targets();
    race_start_reset();
    if (g_race_clock.time_trial)
        time_trial_reset();
    build_running_order();
    g_positions_seen = positions_total();
    flaggers_update();
}

void race_tic_controls(bool online)
{
    if (RiderSlot* local = local_rider())
        false_start_tic(*local, online);
}

void race_tic(int32_t sim_tic, bool online, bool time_trial_abort)
{
    // The gates see the clock's tic before it advances this tic.
    start_gates_tic(sim_tic);
    g_race_clock.tic++;
    time_trial_tic(time_trial_abort);

    const RaceClock& c = g_race_clock;
    int64_t total = positions_total();
    bool due = total != g_positions_seen;
    if (race_by_time())
        due = due || int64_t(c.tic) == int64_t(c.gate_drop) + c.race_length / 2 || c.tic == race_time_end();
    if (online)
        due = due || c.tic % kOnlineOrderInterval == 0;
    if (due) {
        build_running_order();
        // The stored total is the one just built from, so the next tic rebuilds only on a new
        // change.
        g_positions_seen = positions_total();
    }
    flaggers_update();
}

int32_t race_next_checkpoint(int32_t slot)
{
    // Returns -1 for an out-of-range slot, an empty slot or a track without laps.
    if (slot < 0 || slot >= kRiderSlotCount || !g_riders[slot] || !timing_has_laps())
        return -1;
    return sequence_checkpoint(positions_passed(slot));
}
