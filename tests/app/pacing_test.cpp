#include "app/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A clock that only moves when slept on or told to.
struct FakeTime {
    double now = 1000.0;
    int sleeps = 0;
};

PacingClock fake_clock(FakeTime& t)
{
    return PacingClock{
        [](void* u) { return static_cast<FakeTime*>(u)->now; },
        [](void* u, double when) {
            auto* t = static_cast<FakeTime*>(u);
            t->sleeps++;
            if (when > t->now)
                t->now = when;
        },
        &t};
}

// Runs one frame that took `work` seconds of real time; returns its tic count.
int run_frame(FrameClock& clock, FakeTime& t, const PaceSettings& settings, double work)
{
    t.now += work;
    double step = pace_frame(clock, settings, fake_clock(t));
    frame_clock_advance(clock, step);
    int tics = 0;
    double tic_time;
    while (next_tic(clock, t.now, &tic_time))
        tics++;
    return tics;
}

}  // namespace

TEST(Pacing, SlowFrameIsCappedAtSixteenTics)
{
    FakeTime t;
    FrameClock clock;
    frame_clock_start(clock, fake_clock(t));
    EXPECT_EQ(run_frame(clock, t, {}, 0.5), 16);
    EXPECT_EQ(clock.gap_histogram[7], 1u);  // 0.5 s is longer than 64 tics
    EXPECT_DOUBLE_EQ(clock.largest_step, 0.125);
}

TEST(Pacing, ShortFramesSleepUpToOneTic)
{
    FakeTime t;
    FrameClock clock;
    frame_clock_start(clock, fake_clock(t));
    EXPECT_EQ(run_frame(clock, t, {}, 0.001), 1);
    EXPECT_GE(t.sleeps, 1);
    EXPECT_EQ(clock.gap_histogram[0], 1u);
    EXPECT_DOUBLE_EQ(clock.smallest_step, kTicLength);
}

TEST(Pacing, LockFpsSixtyAlternatesTwoAndThreeTics)
{
    FakeTime t;
    FrameClock clock;
    frame_clock_start(clock, fake_clock(t));
    PaceSettings settings;
    settings.lock_fps = 60;
    std::vector<int> tics;
    int total = 0;
    for (int i = 0; i < 60; i++) {
        tics.push_back(run_frame(clock, t, settings, 0.002));
        total += tics.back();
    }
    for (int n : tics)
        EXPECT_TRUE(n == 2 || n == 3) << n;
    EXPECT_NE(std::count(tics.begin(), tics.end(), 2), 0);
    EXPECT_NE(std::count(tics.begin(), tics.end(), 3), 0);
    EXPECT_EQ(total, 128);  // one second of frames is one second of tics
    EXPECT_NEAR(clock.sim_target - clock.play_clock, 1000.0, 1e-9);
}

TEST(Pacing, WarpRunsHundredTicsOfflineOnly)
{
    FakeTime t;
    FrameClock clock;
    frame_clock_start(clock, fake_clock(t));
    PaceSettings settings;
    settings.warp = true;
    EXPECT_EQ(run_frame(clock, t, settings, 0.001), 100);
    EXPECT_EQ(t.sleeps, 0);
    settings.online = true;
    EXPECT_EQ(run_frame(clock, t, settings, 2 * kTicLength), 2);
}

TEST(Pacing, OnlineAdjustment)
{
    struct Case {
        int64_t network_tic, tic, gate;
        double factor;
    } cases[] = {
        {100, 101, 0, (1.0 - 2 * kTicLength + 1) * 0.5},  // two tics ahead: a little slower
        {0, 500, 0, 0.5},                                 // far ahead: half speed
        {101, 100, 0, 1.0},                               // exactly in step
        {100 + 1 + 64, 100, 1000, 1 + 0.5 * 3},           // half a second behind before the drop
        {100 + 1 + 8, 100, 0, 1 + 0.5 * 0.125},           // 8 tics behind after the drop
        {100 + 1 + 128, 100, 0, 1.125},                   // at most 12.5 % faster
    };
    for (const Case& c : cases)
        EXPECT_NEAR(online_step_adjust(0.01, c.network_tic, c.tic, c.gate), 0.01 * c.factor, 1e-12)
            << c.network_tic << " " << c.tic;
}

TEST(Pacing, GapBuckets)
{
    EXPECT_EQ(frame_gap_bucket(0.0), 0);
    EXPECT_EQ(frame_gap_bucket(kTicLength * 0.99), 0);
    EXPECT_EQ(frame_gap_bucket(kTicLength), 1);
    EXPECT_EQ(frame_gap_bucket(kTicLength * 3), 2);
    EXPECT_EQ(frame_gap_bucket(kTicLength * 63), 6);
    EXPECT_EQ(frame_gap_bucket(kTicLength * 64), 7);
}
