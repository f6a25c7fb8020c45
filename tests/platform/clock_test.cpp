/*
 * Checks that a clock reading has microseconds under a second and agrees with later millisecond
 * and second readings, and that koru_sleep_until never returns before its target.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, MonotonicAndConsistent)
{
    KoruTime a = koru_clock();
    uint64_t ms = koru_milliseconds();
    double s = koru_seconds();
    EXPECT_GE(a.microseconds, 0);
    EXPECT_LT(a.microseconds, 1000000);
    EXPECT_GE(ms, uint64_t(a.seconds) * 1000);
    EXPECT_GE(s, double(a.seconds));
}

TEST(Clock, SleepUntilDoesNotWakeEarly)
{
    for (double interval : {0.0, 0.0005, 0.003, 0.02}) {
        double target = koru_seconds() + interval;
        koru_sleep_until(target);
        EXPECT_GE(koru_seconds(), target);
    }
}
