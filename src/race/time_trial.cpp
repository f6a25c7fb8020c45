// Time trial attempts, aborts and lap bookkeeping.
#include "race/time_trial.h"

#include "race/lap_scoring.h"
#include "race/race_clock.h"
#include "race/running_order.h"
#include "race/timing_gates.h"
#include "sim/rider.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>

TimeTrial g_time_trial;

namespace {

constexpr int32_t kPlayerSlot = 0;
constexpr float kControlPressed = 0.5f;

// Every position from the end of the first lap on is forgotten, so a lap
// is only valid with every checkpoint passed in this attempt.
void ride_to_the_line(int32_t slot)
{
    const int32_t line = int32_t(g_timing.first_lap.size()) - 1;
    RiderTiming& t = g_lap_scoring.riders[slot];
    if (int32_t(t.tics.size()) > line)
        t.tics.resize(size_t(std::max(line, 0)));
    t.next = std::max(line, 0);
}

// The lap from the end of the first lap to the end of the next, 0 when a
// position of it has no time.
int32_t completed_lap_time(int32_t slot)
{
    const int32_t first = int32_t(g_timing.first_lap.size());
    const int32_t normal = int32_t(g_timing.normal_lap.size());
    for (int32_t p = first; p < first + normal; p++)
        if (gate_time(slot, p) < 0)
            return 0;
    int32_t start = gate_time(slot, first - 1);
    int32_t end = gate_time(slot, first + normal - 1);
    return start >= 0 && end >= 0 ? end - start : 0;
}

}  // namespace

void time_trial_reset()
{
    g_time_trial = TimeTrial{};
    g_time_trial.restart_distance = kFirstRestartDistance;
    time_trial_start_attempt();
    g_time_trial.restart_distance = kFirstRestartDistance + 1;
}

void time_trial_start_attempt()
{
    RiderSlot* player = g_riders[kPlayerSlot];
    if (!player || !timing_has_laps() || !g_terrain)
        return;
    const int32_t first = int32_t(g_timing.first_lap.size());
    const int32_t normal = int32_t(g_timing.normal_lap.size());
    const int32_t position = std::clamp(first + normal - g_time_trial.restart_distance, first, first + normal - 1);
    const int32_t checkpoint = sequence_checkpoint(position);
    if (checkpoint < 0 || checkpoint >= int32_t(g_timing.checkpoints.size()))
        return;
    const Checkpoint& c = g_timing.checkpoints[size_t(checkpoint)];
    // A bike at heading h faces (-sin h, -cos h).
    double heading = std::atan2(-double(c.direction[0]), -double(c.direction[2]));
    rider_place(*player, *g_terrain, c.centre[0], c.centre[2], heading);
    ride_to_the_line(kPlayerSlot);
    g_time_trial.last_lap = 0;
    g_time_trial.attempts++;
    build_running_order();
}

void time_trial_tic(bool abort_allowed)
{
    TimeTrial& tt = g_time_trial;
    RiderSlot* player = g_riders[kPlayerSlot];
    if (!g_race_clock.time_trial || !player || !timing_has_laps())
        return;
    if (abort_allowed) {
        if (player->controls.back_up > kControlPressed) {
            if (tt.abort_armed) {
                tt.abort_armed = false;
                time_trial_start_attempt();
                tt.restart_distance++;
                return;
            }
        } else {
            tt.abort_armed = true;
        }
        if (player->controls.throttle > kControlPressed)
            tt.restart_distance = kFirstRestartDistance;
    }

    const int32_t first = int32_t(g_timing.first_lap.size());
    const int32_t normal = int32_t(g_timing.normal_lap.size());
    if (positions_passed(kPlayerSlot) < first + normal)
        return;
    int32_t lap = completed_lap_time(kPlayerSlot);
    tt.last_lap = lap;
    if (lap >= 1 && (tt.best_lap == 0 || lap < tt.best_lap))
        tt.best_lap = lap;
    for (int32_t slot = 0; slot < kRiderSlotCount; slot++)
        if (g_riders[slot])
            ride_to_the_line(slot);
    build_running_order();
}
