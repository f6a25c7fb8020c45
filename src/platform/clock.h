// KORU clock: a monotonic millisecond clock and sleeping until a given time.
#pragma once
#include <cstdint>

struct KoruTime {
    int64_t seconds;
    int32_t microseconds;
};

// Time since the system's monotonic counter started (boot); never goes back.
KoruTime koru_clock();
// The same clock in whole milliseconds.
uint64_t koru_milliseconds();
// The same clock in seconds, for pacing arithmetic.
double koru_seconds();
// Sleeps until koru_seconds() >= target: most of the interval in the kernel,
// the last millisecond by yielding, so the wake-up is punctual.
void koru_sleep_until(double target);
