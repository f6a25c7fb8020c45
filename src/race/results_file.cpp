// Writing "@results.txt".
#include "race/results_file.h"

#include "files/stream.h"
#include "race/lap_scoring.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/reset.h"
#include "race/running_order.h"
#include "race/timing_gates.h"
#include "sim/bike_table.h"

#include <cstdio>
#include <ctime>

namespace {

// Minutes, seconds and milliseconds of a time; only the minutes carry the sign.
struct Clock {
    int minutes, seconds, milliseconds;
};

// Converts tics to milliseconds in 64 bits, so large tic counts do not overflow. It splits the
// magnitude and then puts the sign back on the minutes alone. For example, -61500 ms gives -1
// minute, 1 second and 500 ms, printed as "-1:01.500".
Clock split(int32_t tics)
{
    int64_t ms = int64_t(tics) * 1000 / kRaceTicsPerSecond;
    bool negative = ms < 0;
    if (negative)
        ms = -ms;
    Clock c{int(ms / 60000), int(ms / 1000 % 60), int(ms % 1000)};
    if (negative)
        c.minutes = -c.minutes;
    return c;
}

// Writes one table row for a rider. The total time runs from the gate drop to the entry's tic,
// which in the penalised order already includes the cut penalty. The bike name is empty when the
// rider has no bike part. The best lap comes from the lap scoring.
void write_rider_line(DataStream* s, const OrderEntry& e)
{
    const RiderSlot& r = *g_riders[e.slot];
    const char* bike = r.parts.bike >= 0 ? bike_record(r.parts.bike).name : "";
    Clock total = split(e.tic - g_race_clock.gate_drop);
    stream_printf(s, "%4s | %12s | %4d | %3d:%02d.%03d | ", r.number, bike, laps_completed(e.passed), total.minutes,
                  total.seconds, total.milliseconds);
    BestLap best = best_lap(e.slot);
    Clock lap = split(best.tics);
    stream_printf(s, "%4d | %3d:%02d.%03d\r\n", best.lap, lap.minutes, lap.seconds, lap.milliseconds);
}

// Writes the number of positions passed, then each position's time in seconds since the gate drop.
// A position with no recorded time is written as -1. A line break follows each lap end, so each
// lap takes one line.
void write_positions(DataStream* s, const OrderEntry& e)
{
    stream_printf(s, "\r\n%d\r\n", e.passed);
    bool line_open = false;
    for (int32_t p = 0; p < e.passed; p++) {
        int32_t t = gate_time(e.slot, p);
        if (t >= 0)
            stream_printf(s, "%8.3f", double(t - g_race_clock.gate_drop) * kRaceTicLength);
        else
            stream_printf(s, "%8d", -1);
        line_open = !is_lap_end(p);
        stream_printf(s, "%s", line_open ? " " : "\r\n");
    }
    // The last lap may be unfinished, or no position has been passed; this break still ends the
    // rider's block on a line of its own.
    if (line_open || e.passed == 0)
        stream_printf(s, "\r\n");
}

}  // namespace

// The caller's buffer must hold 16 characters; snprintf cuts off anything longer.
void format_race_time(char out[16], int32_t tics)
{
    Clock c = split(tics);
    snprintf(out, 16, "%3d:%02d.%03d", c.minutes, c.seconds, c.milliseconds);
}

// Writes a header line with the race length, laps, track folder and the current time. The column
// headings follow, then one row per finished rider in penalised order, then a second pass with
// each rider's position times in the same order. Empty slots are skipped in both passes.
bool write_results(const char* path)
{
    DataStream* s = stream_open(path, "wb");
    if (!s) {
        race_message("Can't open '%s'\n", path);
        return false;
    }
    const RaceClock& c = g_race_clock;
    stream_printf(s, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", c.race_length * kRaceTicLength, c.laps,
                  g_track.folder, long(time(nullptr)));
    stream_printf(s, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps", "Total Time", "BLap",
                  "Best Time");
    const std::vector<OrderEntry>& order = g_running_order.penalised;
    for (const OrderEntry& e : order)
        if (g_riders[e.slot] && rider_finished(e.slot))
            write_rider_line(s, e);
    for (const OrderEntry& e : order)
        if (g_riders[e.slot] && rider_finished(e.slot))
            write_positions(s, e);
    // A failed close is reported as a write failure, and the caller gets false even though the
    // file was created.
    if (!stream_close(s)) {
        race_message("Can't write '%s'\n", path);
        return false;
    }
    return true;
}
