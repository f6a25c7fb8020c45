// Passed positions, the crossing test, lap times and the cutting penalty.
#include "race/lap_scoring.h"

#include "race/timing_gates.h"

#include <algorithm>

LapScoring g_lap_scoring;

namespace {

// Arrays start at this many positions and double as they fill.
constexpr size_t kFirstCapacity = 16;

// Null for slots outside 0..kRiderSlotCount-1; the public callers turn that into -1 or 0.
const RiderTiming* rider_at(int32_t slot)
{
    if (slot < 0 || slot >= kRiderSlotCount)
        return nullptr;
    return &g_lap_scoring.riders[slot];
}

// -1 covers both positions beyond the array and gaps that take filled with -1.
int32_t time_at(const RiderTiming& r, int64_t position)
{
    if (position < 0 || position >= int64_t(r.tics.size()))
        return -1;
    return r.tics[size_t(position)];
}

// Grows the array to reach `position` and fills the skipped positions with -1. With 3 entries,
// taking position 5 gives 6 entries, where 3 and 4 are -1 and next becomes 6. The max keeps a late
// fill of an earlier gap from moving next back.
void take(RiderTiming& r, int32_t position, int32_t tic)
{
    if (r.tics.capacity() == 0)
        r.tics.reserve(kFirstCapacity);
    if (size_t(position) >= r.tics.size())
        r.tics.resize(size_t(position) + 1, -1);
    r.tics[size_t(position)] = tic;
    r.next = std::max(r.next, position + 1);
}

bool crosses(const Checkpoint& c, float x, float z)
{
    float dx = x - c.centre[0];
    float dz = z - c.centre[2];
    // Counts the point only if it lies in the checkpoint's circle on the x/z plane and on the side
    // `direction` points to (dot product ≥ 0), so the test area is a half disc.
    return dx * dx + dz * dz <= c.radius * c.radius && dx * c.direction[0] + dz * c.direction[2] >= 0.0f;
}

// What the others needed from position `from` (-1: from tic 0) to `to`,
// summed into *sum over *count stretches.
void others_over(int32_t slot, int32_t excluded, int32_t from, int32_t to, double* sum, int64_t* count)
{
    const int64_t first = int64_t(g_timing.first_lap.size());
    const int64_t normal = int64_t(g_timing.normal_lap.size());
    // In normal laps every lap is the same course, so each of the others'
    // laps over the stretch is a sample.
    const bool repeats = from >= first;
    const int64_t span = int64_t(to) - from;
    // For normal laps, `from` is folded into the first normal lap and each later lap is one step
    // of `normal`. With first 5, normal 4 and from 11, start is 7 and the samples begin at 7, 11,
    // 15 and so on. A `from` of -1 is below `first`, so it is not folded, and a sample that starts
    // below 0 is timed from tic 0.
    const int64_t start = repeats ? first + (from - first) % normal : from;
    for (int32_t other = 0; other < kRiderSlotCount; other++) {
        if (other == slot || other == excluded)
            continue;
        const RiderTiming& o = g_lap_scoring.riders[other];
        // The condition a + span < size means the end position exists in that rider's array.
        for (int64_t a = start; a + span < int64_t(o.tics.size()); a += normal) {
            int32_t begin = a < 0 ? 0 : time_at(o, a);
            int32_t end = time_at(o, a + span);
            if (begin >= 0 && end >= 0) {
                *sum += double(end - begin);
                ++*count;
            }
            if (!repeats)
                break;
        }
    }
}

}  // namespace

void lap_scoring_reset()
{
    for (RiderTiming& r : g_lap_scoring.riders) {
        // Swapping in an empty vector also drops the capacity, so the first take reserves again.
        r.tics = std::vector<int32_t>();
        r.next = 0;
    }
}

int32_t gate_time(int32_t slot, int32_t position)
{
    const RiderTiming* r = rider_at(slot);
    return r ? time_at(*r, position) : -1;
}

int32_t positions_passed(int32_t slot)
{
    const RiderTiming* r = rider_at(slot);
    return r ? r->next : 0;
}

bool timing_cross(RiderTiming& rider, float x, float z, int32_t tic)
{
    if (!timing_has_laps())
        return false;
    const int32_t next = std::clamp(rider.next, 0, kMaxSequencePosition);
    // The one just passed is left out: it was taken, and a rider still
    // inside it must not count it again.
    const int32_t tried[] = {next - 3, next - 2, next, next + 1, next + 2};
    const int32_t checkpoint_count = int32_t(g_timing.checkpoints.size());
    bool took = false;
    for (int32_t p : tried) {
        if (p < 0 || p > kMaxSequencePosition)
            continue;
        int32_t checkpoint = sequence_checkpoint(p);
        if (checkpoint < 0 || checkpoint >= checkpoint_count)
            continue;
        bool has_time = time_at(rider, p) >= 0;
        if (!crosses(g_timing.checkpoints[size_t(checkpoint)], x, z)) {
            // An untimed lap end that is not being crossed stops the later tries. This keeps a
            // rider from being credited beyond a lap end they have not passed.
            if (is_lap_end(p) && !has_time)
                break;
            continue;
        }
        // Positions below next that already have a time are not taken again, but an earlier gap
        // can still be filled.
        if (p < next && has_time)
            continue;
        // Several positions may be taken in one call when their areas overlap the rider's point.
        take(rider, p, tic);
        took = true;
    }
    return took;
}

// Empty slots and playback riders are skipped, and when online so is every rider that is not
// local. A rider's part_touch is cleared whenever it takes a position.
void timing_tic(int32_t tic, bool online)
{
    for (int32_t slot = 0; slot < kRiderSlotCount; slot++) {
        RiderSlot* r = g_riders[slot];
        if (!r || r->kind == kRiderPlayback || (online && r->kind != kRiderLocal))
            continue;
        const dReal* at = dBodyGetPosition(r->parts.body[kBodyFrame]);
        if (timing_cross(g_lap_scoring.riders[slot], float(at[0]), float(at[2]), tic))
            r->state.part_touch = false;
    }
}

int32_t lap_time(int32_t slot, int32_t lap, int32_t gate_drop_tic)
{
    const RiderTiming* r = rider_at(slot);
    if (!r || lap < 1)
        return 0;
    int32_t end = time_at(*r, lap_end_position(lap));
    // Lap 1 runs from the gate drop; each later lap runs from the end of the previous one. The
    // result is 0 for an unknown slot, lap below 1, or a missing time.
    int32_t start = lap == 1 ? gate_drop_tic : time_at(*r, lap_end_position(lap - 1));
    if (end < 0 || start < 0)
        return 0;
    return end - start;
}

BestLap best_lap(int32_t slot)
{
    BestLap best{0, 0};
    const int32_t laps = laps_completed(positions_passed(slot));
    // Starts at lap 2, so lap 1 is not a candidate. The strict < keeps the earlier lap on ties,
    // and {0,0} means no lap qualified.
    for (int32_t lap = 2; lap <= laps; lap++) {
        int32_t tics = lap_time(slot, lap, 0);
        if (tics > 0 && (best.tics == 0 || tics < best.tics))
            best = {lap, tics};
    }
    return best;
}

int32_t cut_penalty(int32_t slot, int32_t excluded_slot)
{
    const RiderTiming* r = rider_at(slot);
    if (!r || !timing_has_laps())
        return 0;
    int64_t penalty = 0;
    int32_t last = -1;     // the last passed position before the one looked at
    int32_t last_tic = 0;  // its time; tic 0 before any
    for (int32_t j = 0; j < int32_t(r->tics.size()); j++) {
        int32_t tic = r->tics[size_t(j)];
        if (tic < 0)
            continue;
        // True when at least one position before j was skipped, including skipped positions at the
        // very start, where last is -1 and the stretch is timed from tic 0.
        if (j > last + 1) {
            double sum = 0.0;
            int64_t count = 0;
            others_over(slot, excluded_slot, last, j, &sum, &count);
            // The reference is the others' mean over the same stretch, or kDefaultSectionTics when
            // there are no samples, plus kScoringTicsPerSecond. With a mean of 300 and a time of
            // 250, the penalty grows by 50 + kScoringTicsPerSecond.
            double reference = count > 0 ? sum / double(count) : double(kDefaultSectionTics);
            reference += kScoringTicsPerSecond;
            double needed = double(tic) - double(last_tic);
            if (needed < reference)
                penalty += int64_t(reference - needed);
        }
        last = j;
        last_tic = tic;
    }
    // The penalty is capped at INT32_MAX before it is narrowed to int32_t.
    return int32_t(std::min<int64_t>(penalty, INT32_MAX));
}
