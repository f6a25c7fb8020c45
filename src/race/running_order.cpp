// Building the running order, the lap targets and the finish rule.
#include "race/running_order.h"

#include "race/lap_scoring.h"
#include "race/race_clock.h"
#include "race/results_file.h"
#include "race/series.h"
#include "race/timing_gates.h"

#include <algorithm>

// The only running order; the race code reads it, and it is rebuilt by build_running_order and
// emptied by running_order_reset.
RunningOrder g_running_order;

namespace {

constexpr char kResultsFile[] = "@results.txt";

// The earliest tic any rider passed `position`, -1 when nobody has.
int32_t earliest_at(int32_t position)
{
    // Scans every slot, including empty ones, because gate_time is read for each slot index.
    int32_t best = -1;
    for (int32_t slot = 0; slot < kRiderSlotCount; slot++) {
        int32_t t = gate_time(slot, position);
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    }
    return best;
}

// A stable sort keeps riders who are tied in slot order, since both orders are filled in slot
// order.
void sort_order(std::vector<OrderEntry>& order)
{
    std::stable_sort(order.begin(), order.end(), order_before);
}

// Each pass trades one best lap of penalty for one whole lap of positions. Take a best lap of 6000
// tics, a penalty of 14000, a normal lap of 10 positions, a first lap of 12 and 40 positions
// passed. The first pass leaves 30 positions and 8000 tics of penalty. The second leaves 20
// positions and 2000 tics. The loop then stops, so laps_taken is 2 and 2000 tics are added to the
// tic.
OrderEntry penalised(const OrderEntry& raw)
{
    OrderEntry e = raw;
    int64_t penalty = cut_penalty(raw.slot, -1);
    const int32_t first = int32_t(g_timing.first_lap.size());
    const int32_t normal = int32_t(g_timing.normal_lap.size());
    const int32_t best = best_lap(raw.slot).tics;
    // A penalty longer than the rider's best lap costs whole laps, as long
    // as he keeps his first one.
    while (best > 0 && normal > 0 && penalty > best && e.passed - normal >= first) {
        e.passed -= normal;
        penalty -= best;
        e.laps_taken++;
    }
    e.penalty = int32_t(penalty);
    // The sum is taken in 64 bits and held at INT32_MAX, so a huge penalty cannot wrap the tic
    // negative.
    e.tic = int32_t(std::min<int64_t>(int64_t(e.tic) + penalty, INT32_MAX));
    return e;
}

// Goes through rider_finished, so each call can also latch riders who have just finished.
int32_t finished_count()
{
    int32_t n = 0;
    for (const OrderEntry& e : g_running_order.penalised)
        if (rider_finished(e.slot))
            n++;
    return n;
}

}  // namespace

void running_order_reset()
{
    g_running_order.raw.clear();
    g_running_order.penalised.clear();
    g_running_order.penalised_built = false;
    g_running_order.results_final = false;
    for (bool& f : g_running_order.finished)
        f = false;
    // -1 never equals a count, so the first finish always writes the file.
    g_running_order.results_written = -1;
}

bool order_before(const OrderEntry& a, const OrderEntry& b)
{
    if (a.passed != b.passed)
        return a.passed > b.passed;
    return a.tic < b.tic;
}

// The half-way lap is set only once. For example, with a first lap of 12 positions, a normal lap
// of 10 and the leader at 35, it is (35-12)/10+2 = 4. After the time runs out, the loop walks lap
// ends that someone has reached. Each lap that ended before race_time_end raises final_laps to
// laps+f+1. The first lap that ended at or after it caps final_laps at laps+f. The loop stops at
// the first lap end that nobody has reached.
void update_lap_targets(int32_t leader_passed)
{
    RaceClock& c = g_race_clock;
    if (!race_by_time() || !timing_has_laps())
        return;
    const int32_t first = int32_t(g_timing.first_lap.size());
    const int32_t normal = int32_t(g_timing.normal_lap.size());
    const int64_t half_time = int64_t(c.gate_drop) + c.race_length / 2;
    if (c.half_way_lap == kNoLapTarget && c.tic >= half_time)
        c.half_way_lap = leader_passed >= first ? (leader_passed - first) / normal + 2 : 1;
    if (int64_t(c.tic) < int64_t(c.gate_drop) + c.race_length)
        return;
    const int32_t end = race_time_end();
    // Starts at the leader's completed laps, at least 1 and at most max(final_laps, 1), so laps
    // already settled are not scanned again.
    for (int32_t f = std::clamp(laps_completed(leader_passed), 1, std::max(c.final_laps, 1));; f++) {
        int32_t ended = earliest_at(lap_end_position(f));
        if (ended < 0)
            break;
        if (ended >= end) {
            c.final_laps = std::min(c.final_laps, c.laps + f);
            break;
        }
        c.final_laps = std::max(c.final_laps, c.laps + f + 1);
    }
}

// Uses the end of the final lap, or with no final lap count the leader's last position. The finish
// moment is the earliest time anyone reached that end. The rider's lap ends are checked from the
// latest back. A lap end with no time (-1) is skipped, and the first one with a time decides the
// answer.
bool rider_finished(int32_t slot)
{
    if (slot < 0 || slot >= kRiderSlotCount)
        return false;
    if (g_running_order.finished[slot])
        return true;
    if (!timing_has_laps() || g_race_clock.time_trial)
        return false;
    int32_t end_position = -1;
    if (g_race_clock.final_laps > 0) {
        end_position = lap_end_position(g_race_clock.final_laps);
    } else if (!g_running_order.raw.empty()) {
        end_position = g_running_order.raw.front().passed - 1;
    }
    if (end_position < 0)
        return false;
    const int32_t leader_time = earliest_at(end_position);
    if (leader_time < 0)
        return false;
    for (int32_t lap = laps_completed(positions_passed(slot)); lap >= 1; lap--) {
        int32_t t = gate_time(slot, lap_end_position(lap));
        if (t >= leader_time) {
            g_running_order.finished[slot] = true;
            return true;
        }
        // Lap ends come in time order; an earlier one cannot be later.
        if (t >= 0)
            break;
    }
    return false;
}

// The order of steps matters. The raw order is sorted first because update_lap_targets needs its
// leader. The penalised order is built afterwards. The finish test runs only after the lap targets
// are current. A rider with no positions passed gets tic 0, and a negative gate time is held at 0.
void build_running_order()
{
    RunningOrder& o = g_running_order;
    o.raw.clear();
    for (int32_t slot = 0; slot < kRiderSlotCount; slot++) {
        if (!g_riders[slot])
            continue;
        int32_t passed = positions_passed(slot);
        int32_t tic = passed > 0 ? std::max(gate_time(slot, passed - 1), 0) : 0;
        o.raw.push_back(OrderEntry{slot, passed, tic, 0, 0});
    }
    sort_order(o.raw);
    update_lap_targets(o.raw.empty() ? 0 : o.raw.front().passed);

    o.penalised.clear();
    for (const OrderEntry& e : o.raw)
        o.penalised.push_back(penalised(e));
    sort_order(o.penalised);
    o.penalised_built = true;

    if (o.penalised.empty() || !rider_finished(o.penalised.front().slot))
        return;
    // results_final is cleared only by running_order_reset, so the series event is closed once per
    // reset.
    if (!o.results_final) {
        o.results_final = true;
        // A series event is decided once the leader is home.
        close_series_event_of_race();
    }
    int32_t finishers = finished_count();
    // The file is rewritten only when the number of finished riders has changed since the last
    // attempt, whether or not that attempt succeeded.
    if (finishers != o.results_written) {
        o.results_written = finishers;
        write_results(kResultsFile);
    }
}

// Take the order [3, 0, 5] and slot 0. A step of 5 gives place 6, which is held at 2, so slot 5 is
// returned. A step of -4 gives place 0, so slot 3 is returned. Slots that are now empty are left
// out of the order.
int32_t running_order_step(int32_t slot, int32_t step)
{
    std::vector<int32_t> order;
    for (const OrderEntry& e : g_running_order.penalised)
        if (g_riders[e.slot])
            order.push_back(e.slot);
    if (order.empty())
        for (int32_t i = 0; i < kRiderSlotCount; i++)
            if (g_riders[i])
                order.push_back(i);
    if (order.empty())
        return -1;
    auto at = std::find(order.begin(), order.end(), slot);
    if (at == order.end())
        return order.front();
    int64_t place = int64_t(at - order.begin()) + step;
    place = std::clamp<int64_t>(place, 0, int64_t(order.size()) - 1);
    return order[size_t(place)];
}

const OrderEntry* penalised_entry(int32_t slot)
{
    for (const OrderEntry& e : g_running_order.penalised)
        if (e.slot == slot)
            return &e;
    return nullptr;
}

// The place comes from the index in the penalised order, so ties keep slot order.
int32_t race_position(int32_t slot)
{
    const std::vector<OrderEntry>& order = g_running_order.penalised;
    for (size_t i = 0; i < order.size(); i++)
        if (order[i].slot == slot)
            return int32_t(i) + 1;
    return 0;
}
