// Fuzzes the "timing_gates" reader with the input as the whole file, then
// checks what the timing must hold however bad the file was, runs a rider
// through every checkpoint with the crossing test and works out its laps
// and penalty.
#include "fuzz_scenery_support.h"

#include "race/lap_scoring.h"
#include "race/timing_gates.h"

#include <cmath>
#include <numbers>

namespace {

void check_sequence(const std::vector<int32_t>& entries, int32_t counted)
{
    const int32_t count = int32_t(g_timing.checkpoints.size());
    fuzz::check(int32_t(entries.size()) <= kMaxLapEntries);
    int32_t seen = 0;
    for (int32_t e : entries) {
        int32_t checkpoint = e % kUncountedReference;
        fuzz::check(e >= 0 && checkpoint < count);
        seen += e < kUncountedReference ? 1 : 0;
    }
    fuzz::check(seen == counted);
    fuzz::check(entries.empty() || (int32_t(entries.size()) >= kMinLapEntries && counted >= kMinLapEntries));
}

void check_timing()
{
    const TimingGates& t = g_timing;
    fuzz::check(int32_t(t.gates.size()) <= kMaxStartGates);
    for (const StartGate& g : t.gates) {
        for (float v : g.position)
            fuzz::check(fuzz::number_ok(v));
        fuzz::check(std::fabs(g.angle) <= std::numbers::pi_v<float>);
        fuzz::check(!g.model.empty() && !g.picture.empty() && !g.shape.empty());
        fuzz::check(g.statue >= -1 && g.statue < int32_t(g_scenery.statues.size()));
    }
    fuzz::check(int32_t(t.checkpoints.size()) <= kMaxCheckpoints);
    for (const Checkpoint& c : t.checkpoints) {
        fuzz::check(fuzz::number_ok(c.radius));
        for (int i = 0; i < 3; i++)
            fuzz::check(fuzz::number_ok(c.centre[i]) && fuzz::number_ok(c.direction[i]));
    }
    check_sequence(t.first_lap, t.first_counted);
    check_sequence(t.normal_lap, t.normal_counted);
    fuzz::check(t.first_lap.empty() == t.normal_lap.empty());
    fuzz::check(!timing_has_laps() || !t.checkpoints.empty());
}

// A rider standing on each position's checkpoint in turn, for three laps.
void ride()
{
    if (!timing_has_laps())
        return;
    lap_scoring_reset();
    RiderTiming& rider = g_lap_scoring.riders[0];
    const int32_t end = lap_end_position(3);
    // Each tic takes at least the position the rider stands on, and never
    // more than three.
    for (int32_t tic = 1; rider.next <= end; tic++) {
        fuzz::check(tic <= end + 1);
        const Checkpoint& c = g_timing.checkpoints[size_t(sequence_checkpoint(rider.next))];
        int32_t before = rider.next;
        timing_cross(rider, c.centre[0], c.centre[2], tic);
        fuzz::check(rider.next >= before && rider.next <= before + 3);
        fuzz::check(int32_t(rider.tics.size()) == rider.next);
    }
    fuzz::check(laps_completed(rider.next) <= 3);
    fuzz::check(counted_positions(rider.next) <= rider.next);
    g_lap_scoring.riders[1] = rider;
    fuzz::check(cut_penalty(0, -1) >= 0);
    BestLap best = best_lap(0);
    fuzz::check(best.tics >= 0 && best.lap >= 0);
    lap_scoring_reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataStream* stream = fuzz::open_input(data, size);
    if (!stream)
        return 0;
    scenery_reset();
    read_timing_gates_from(stream, fuzz::ground(), 0);
    stream_close(stream);
    check_timing();
    fuzz::check_scenery();
    ride();
    timing_gates_reset();
    scenery_reset();
    return 0;
}
