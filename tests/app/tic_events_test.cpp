// How the main loop hands the window's input events to the tics of a frame:
// a real window's event queue, split between the tics by take_tic_event.
#include "app/pacing.h"

#include "../platform/window_test_support.h"

#include <iterator>
#include <vector>

namespace {

// A clock that only moves when slept on or told to.
struct FakeTime {
    double now = 1000.0;
};

PacingClock fake_clock(FakeTime& t)
{
    return PacingClock{[](void* u) { return static_cast<FakeTime*>(u)->now; },
                       [](void* u, double when) {
                           auto* t = static_cast<FakeTime*>(u);
                           if (when > t->now)
                               t->now = when;
                       },
                       &t};
}

}  // namespace

TEST(TicEvents, EachTicTakesTheEventsStampedBeforeItsTime)
{
    LogCapture log;
    KoruWindow* w = open_test_window("Scrubline tic events test");
    ASSERT_NE(w, nullptr);
    settle(w);

    FakeTime t;
    FrameClock clock;
    frame_clock_start(clock, fake_clock(t));
    double start = t.now;
    t.now += 4 * kTicLength;
    frame_clock_advance(clock, pace_frame(clock, {}, fake_clock(t)));
    // The frame's four tics stand for start + T, 2T, 3T and 4T, which is now.
    const struct {
        double after_start;
        int tic;
    } cases[] = {
        {0.5 * kTicLength, 0},
        {1.0 * kTicLength, 1},  // at a tic's own time: the next tic's
        {1.5 * kTicLength, 1},
        {2.5 * kTicLength, 2},
        {3.999 * kTicLength, 3},
        {4.0 * kTicLength, 3},
        {10.0, 3},  // later than the frame: the tic that reaches the present takes all
    };
    for (size_t i = 0; i < std::size(cases); i++)
        ASSERT_TRUE(koru_post_event(w, kKoruKeyBase + uint32_t(i), true,
                                    start + cases[i].after_start));

    std::vector<int> taken_by(std::size(cases), -1);
    double tic_time;
    int tic = 0;
    while (next_tic(clock, t.now, &tic_time)) {
        KoruEvent e;
        while (take_tic_event(w, tic_time, t.now, &e)) {
            // Anything the X server sent on its own is not one of ours.
            size_t i = e.code - kKoruKeyBase;
            if (e.code >= kKoruKeyBase && i < std::size(cases) && e.pressed)
                taken_by[i] = tic;
        }
        tic++;
    }
    EXPECT_EQ(tic, 4);
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(taken_by[i], cases[i].tic) << "stamped start + " << cases[i].after_start;
    koru_destroy_gl_window(w);
}
