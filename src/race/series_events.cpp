// Scoring a series and running its events: round ranks, series points, the
// line-up of the next event, and recording an event's result.
#include "race/series.h"

#include "race/running_order.h"
#include "sim/rider.h"

#include "race/track_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Starts with an empty list and no current series or event (-1 for both).
SeriesState g_series{{}, -1, -1};

namespace {

constexpr int64_t kRanked = -1000000;
constexpr int32_t kTicsPerSecond = 128;

// Where the riders of a later event line up, in turn from the last of the
// previous event to its winner: the best start goes to the winner, near the
// middle of the gate; a small field is spread out with a gate between riders.
constexpr int32_t kGateOrderLarge[] = {10, 9,  11, 8,  12, 7,  13, 6,  14, 5,  15, 4,  16, 3,
                                       17, 2,  18, 1,  19, 0,  20, 21, 22, 23, 24, 25, 26, 27,
                                       28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
// Fifteen slots, one per rider of a field of up to kSmallFieldRobots robots and the player.
constexpr int32_t kGateOrderSmall[] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34};
// Above this many robots the large order is used.
constexpr int32_t kSmallFieldRobots = 14;

}  // namespace

bool series_ends_round(const SeriesEvent& event)
{
    return event.round_points[0] != 0;
}

int32_t series_riders(const Series& series)
{
    return int32_t(series.robots.size()) + 1;
}

// Walks the completed events in order, adding each rider's moto points to a running total; only
// events that end a round write round_ranks, and other events keep whatever ranks they held.
void compute_round_ranks(Series& series)
{
    const int32_t riders = series_riders(series);
    std::vector<int64_t> total(size_t(riders), 0);
    std::vector<bool> ranked(size_t(riders), false);
    // Bounded by both completed and the event count, so a stale completed cannot index past the
    // events.
    for (int32_t e = 0; e < series.completed && e < int32_t(series.events.size()); e++) {
        SeriesEvent& event = series.events[size_t(e)];
        // positions holds 0..n, n meaning no result, so a rider without a result scores what the
        // last place n scores.
        for (int32_t r = 0; r < riders; r++)
            total[size_t(r)] += event.moto_points[size_t(event.positions[size_t(r)])];
        if (!series_ends_round(event))
            continue;
        // Only riders not yet ranked are chosen, so points that sink a total
        // below the ranked mark cannot rank a rider twice.
        std::fill(ranked.begin(), ranked.end(), false);
        // Selection by repeated scan: each pass picks the best unranked rider and gives it the
        // next rank, 0 being the best.
        for (int32_t rank = 0; rank < riders; rank++) {
            int32_t best = -1;
            for (int32_t r = 0; r < riders; r++) {
                if (ranked[size_t(r)])
                    continue;
                // Higher total wins; at equal totals the lower position in this moto wins; when
                // both tie, the strict tests keep the earlier, lower-index rider.
                if (best < 0 || total[size_t(r)] > total[size_t(best)] ||
                    (total[size_t(r)] == total[size_t(best)] &&
                     event.positions[size_t(r)] < event.positions[size_t(best)]))
                    best = r;
            }
            event.round_ranks[size_t(best)] = rank;
            ranked[size_t(best)] = true;
            // Every rider ends the round at kRanked, so the next round's running totals start
            // level: e.g. totals 50, 30, 30 all become -1000000 and the following moto's points
            // add to that.
            total[size_t(best)] = kRanked;
        }
    }
}

int64_t series_points(const Series& series, int32_t rider)
{
    int64_t points = 0;
    // A rider index outside 0..n scores nothing.
    if (rider < 0 || rider >= series_riders(series))
        return 0;
    for (int32_t e = 0; e < series.completed && e < int32_t(series.events.size()); e++) {
        const SeriesEvent& event = series.events[size_t(e)];
        // round_ranks gives each rider a rank 0..n, which picks the round points; e.g. rank 0
        // takes round_points[0], the same value that marks the round's end.
        if (series_ends_round(event))
            points += event.round_points[size_t(event.round_ranks[size_t(rider)])];
    }
    return points;
}

bool series_next_lineup(const Series& series, int32_t lineup[kRiderSlots])
{
    // The next event is the one after the completed ones; none left means no line-up.
    const int32_t e = series.completed;
    if (e < 0 || e >= int32_t(series.events.size()))
        return false;
    const int32_t n = int32_t(series.robots.size());
    // Slots no series rider takes get the demo-rider code.
    std::fill(lineup, lineup + kRiderSlots, int32_t(kLineupDemoRider));
    auto code_of = [&](int32_t rider) {
        // Rider n is the player; a robot's code is kLineupByNumber plus its roster number.
        return rider == n ? int32_t(kLineupLocal) : int32_t(kLineupByNumber) + series.robots[size_t(rider)];
    };
    // The first event has no previous results: riders go to slots 0..n in rider order.
    if (e == 0) {
        for (int32_t rider = 0; rider <= n; rider++)
            lineup[rider] = code_of(rider);
        return true;
    }
    // Riders from the last of the previous event to its winner; within one
    // position robots (lower index) before the player.
    const SeriesEvent& previous = series.events[size_t(e - 1)];
    std::vector<int32_t> riders;
    for (int32_t rider = 0; rider <= n; rider++)
        riders.push_back(rider);
    // Descending by position, stable so equal positions keep rider order; e.g. n = 2 with previous
    // positions 1, 0, 2 gives player, robot 0, robot 1, which take small-order slots 6, 8 and 10.
    std::stable_sort(riders.begin(), riders.end(), [&](int32_t a, int32_t b) {
        return previous.positions[size_t(a)] > previous.positions[size_t(b)];
    });
    // The gate order, then any slot it leaves, in order, for a field larger
    // than the order.
    const bool large = n > kSmallFieldRobots;
    std::vector<int32_t> slots(large ? std::begin(kGateOrderLarge) : std::begin(kGateOrderSmall),
                               large ? std::end(kGateOrderLarge) : std::end(kGateOrderSmall));
    // Appends every slot below kRiderSlots missing from the gate order, in ascending order, for
    // riders beyond the order's length.
    for (int32_t s = 0; s < kRiderSlots; s++)
        if (std::find(slots.begin(), slots.end(), s) == slots.end())
            slots.push_back(s);
    for (size_t i = 0; i < riders.size(); i++)
        lineup[slots[i]] = code_of(riders[i]);
    return true;
}

bool series_event_request(const Series& series, const ResetRequest& base, int32_t lineup[kRiderSlots],
                          ResetRequest* request)
{
    if (!series_next_lineup(series, lineup))
        return false;
    // Safe to index: a line-up was made, so completed is below the event count.
    const SeriesEvent& event = series.events[size_t(series.completed)];
    *request = base;
    request->lineup = lineup;
    request->playback = false;
    // Minutes to tics at 60 seconds of 128 tics: 20 minutes gives 153,600; the read bound of
    // 100,000 minutes keeps this at most 768,000,000, inside int32.
    request->race_tics = event.minutes * 60 * kTicsPerSecond;
    request->laps = event.laps;
    request->robot_skill = series.robot_skill;
    request->track_folder = track_folder(event.track);
    // The request is still filled in when the track index gives no folder; the false result keeps
    // start_next_event from resetting.
    return request->track_folder != nullptr;
}

bool start_next_event(const Series& series, const ResetRequest& base)
{
    int32_t lineup[kRiderSlots];
    ResetRequest request;
    // The reset runs only when the request was built.
    return series_event_request(series, base, lineup, &request) && reset_race(request);
}

bool enter_series_event(int32_t index, const ResetRequest& base)
{
    // Out of range or already current: false, with no reset.
    if (index < 0 || index >= int32_t(g_series.list.size()) || index == g_series.current)
        return false;
    const Series& series = g_series.list[size_t(index)];
    if (!start_next_event(series, base))
        return false;
    // The reset closed whatever event was current before this one.
    g_series.current = index;
    // The event this race counts for; close_series_event records only while completed still equals
    // it.
    g_series.current_event = series.completed;
    return true;
}

void reset_series_points(Series& series)
{
    // Every event goes back to no result (position n); nothing is written to the standings here.
    series.completed = 0;
    for (SeriesEvent& event : series.events)
        event.positions.fill(int32_t(series.robots.size()));
    compute_round_ranks(series);
}

void close_series_event(const SeriesResults& results)
{
    const int32_t index = g_series.current;
    if (index < 0 || index >= int32_t(g_series.list.size()))
        return;
    Series& series = g_series.list[size_t(index)];
    // Records only the event entered: if completed moved on, or every event is done, the result is
    // dropped and the current series is left as it is.
    if (series.completed != g_series.current_event || series.completed >= int32_t(series.events.size()))
        return;
    const int32_t n = int32_t(series.robots.size());
    SeriesEvent& event = series.events[size_t(series.completed)];
    // Every rider starts without a result; only those met in the order below get a place.
    event.positions.fill(n);
    std::vector<bool> placed(size_t(n) + 1, false);
    int32_t place = 0;
    for (const SeriesFinisher& f : results.order) {
        // All n + 1 places are given; later entries cannot place anyone.
        if (place > n)
            break;
        int32_t rider = -1;
        // Raw results place the player only when he finished clean; final results always place
        // him.
        if (f.entrant == SeriesEntrant::player) {
            if (results.final || f.finished_clean)
                rider = n;
        } else if (f.entrant == SeriesEntrant::robot) {
            // Takes the first robot with that roster number not yet placed, so a number listed
            // twice places its riders in turn.
            for (int32_t k = 0; k < n && rider < 0; k++)
                if (series.robots[size_t(k)] == f.rider_number && !placed[size_t(k)])
                    rider = k;
        }
        // Other riders, unmatched numbers and a second player entry take no place and do not use
        // one up.
        if (rider < 0 || placed[size_t(rider)])
            continue;
        placed[size_t(rider)] = true;
        event.positions[size_t(rider)] = place++;
    }
    // completed is raised first so compute_round_ranks includes this event.
    series.completed++;
    compute_round_ranks(series);
    g_series.current = -1;
    g_series.current_event = -1;
    write_standings(series);
}

SeriesResults series_results_of_race()
{
    SeriesResults results{};
    const RunningOrder& o = g_running_order;
    results.final = o.results_final;
    // Final results use the penalised order, else the raw order, matching the final flag.
    const std::vector<OrderEntry>& order = o.results_final ? o.penalised : o.raw;
    for (const OrderEntry& e : order) {
        // Order entries whose slot holds no rider are skipped.
        const RiderSlot* rider = g_riders[e.slot];
        if (!rider)
            continue;
        SeriesFinisher f{SeriesEntrant::other, 0, false};
        if (rider->kind == kRiderLocal) {
            f.entrant = SeriesEntrant::player;
            const OrderEntry* penalised = penalised_entry(e.slot);
            // Clean needs a finish and a penalised entry with no penalty; without a penalised
            // entry he is not clean.
            f.finished_clean = rider_finished(e.slot) && penalised && penalised->penalty == 0;
        } else if (rider->kind == kRiderRobot) {
            f.entrant = SeriesEntrant::robot;
            // Text that is not a number gives 0 here, which matches only a roster number 0.
            f.rider_number = atoi(rider->number);
        }
        results.order.push_back(f);
    }
    return results;
}

void close_series_event_of_race()
{
    close_series_event(series_results_of_race());
}
