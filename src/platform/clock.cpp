#include "platform/clock.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

KoruTime koru_clock()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return KoruTime{int64_t(ts.tv_sec), int32_t(ts.tv_nsec / 1000)};
}

uint64_t koru_milliseconds()
{
    KoruTime t = koru_clock();
    return uint64_t(t.seconds) * 1000u + uint64_t(t.microseconds / 1000);
}

double koru_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void koru_sleep_until(double target)
{
    // The kernel may wake us late by a scheduler slice; stop sleeping a
    // millisecond early and yield the rest.
    double wake = target - 0.001;
    if (koru_seconds() < wake) {
        timespec ts;
        ts.tv_sec = time_t(wake);
        ts.tv_nsec = long((wake - double(ts.tv_sec)) * 1e9);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
    while (koru_seconds() < target)
        sched_yield();
}
