/*
 * Maps real time onto fixed tics. Each frame, pace_frame waits and picks a step, the caller may
 * scale it with online_step_adjust and hands it to frame_clock_advance, then calls next_tic until
 * it returns false, with each tic draining its input through take_tic_event. Only sim_clock moves
 * in whole tics, so the part of a step short of a tic carries over to the next frame.
 */
#include "app/pacing.h"

#include "platform/input.h"

#include <algorithm>
#include <cmath>

void frame_clock_start(FrameClock& clock, const PacingClock& time)
{
    double now = time.now(time.user);
    clock = FrameClock{};
    clock.frame_start = now;
    clock.sim_target = now;
    clock.sim_clock = now;
}

// Bucket k holds gaps of 2^(k-1) up to under 2^k tics: a gap of 3 tics passes the limits 1 and 2
// and stops at 4, giving 2. The cap of 7 keeps the index inside the 8-entry histogram.
int frame_gap_bucket(double gap)
{
    int bucket = 0;
    for (double limit = kTicLength; bucket < 7 && gap >= limit; limit *= 2)
        bucket++;
    return bucket;
}

double pace_frame(FrameClock& clock, const PaceSettings& settings, const PacingClock& time)
{
    double gap = time.now(time.user) - clock.frame_start;
    clock.gap_histogram[frame_gap_bucket(gap)]++;
    clock.last_gap = gap;
    double step;
    if (!settings.online && settings.lock_fps > 0) {
        step = 1.0 / settings.lock_fps;
        time.sleep_until(time.user, clock.frame_start + step);
    } else if (!settings.online && settings.warp) {
        step = kWarpTics * kTicLength;
    } else {
        // Frames shorter than a tic are padded by sleeping; slow frames lose
        // real time rather than run a burst of catch-up tics.
        while (gap < kTicLength) {
            time.sleep_until(time.user, clock.frame_start + kTicLength);
            gap = time.now(time.user) - clock.frame_start;
        }
        step = std::min(gap, kMaxFrameStep);
    }
    clock.smallest_step = std::min(clock.smallest_step, step);
    clock.largest_step = std::max(clock.largest_step, step);
    clock.frame_start = time.now(time.user);
    return step;
}

void frame_clock_advance(FrameClock& clock, double step)
{
    if (clock.gap_log.size() < kFrameGapLogLimit)
        clock.gap_log.push_back(float(clock.last_gap));
    clock.sim_target += step;
    clock.play_clock += step;
}

double online_step_adjust(double step, int64_t network_tic, int64_t tic_number, int64_t gate_drop_tic)
{
    // d is the server's lead in seconds beyond one tic. At d = 0 every branch returns the step
    // unchanged. After the gate drops, d = 8 tics gives a factor of 1.0625.
    double d = double(network_tic - tic_number - 1) * kTicLength;
    if (d < 0)
        return step * (std::clamp(d + 1, 0.0, 1.0) + 1) * 0.5;
    if (tic_number < gate_drop_tic)
        return step * (std::clamp(d, 0.0, 1.0) * 3 + 1);
    return step * (std::clamp(8 * d, 0.0, 1.0) * 0.125 + 1);
}

bool next_tic(FrameClock& clock, double now, double* tic_real_time)
{
    if (clock.sim_clock >= clock.sim_target)
        return false;
    clock.sim_clock += kTicLength;
    *tic_real_time = now - clock.sim_target + clock.sim_clock;
    return true;
}

bool take_tic_event(KoruWindow* window, double tic_real_time, double now, KoruEvent* event)
{
    if (tic_real_time >= now)
        return koru_next_event(window, event);
    // The queue hands out events stamped at or before a time; an event at
    // the tic's own time belongs to the next tic.
    return koru_next_event_before(window, std::nextafter(tic_real_time, -HUGE_VAL), event);
}
