// Frame pacing, the mapping of real time to tics, and the split of the
// window's input events between the tics of a frame.
//
// The pacing is a plain function of a clock handed in by the caller, so the
// main loop runs on the platform's monotonic clock and the tests run on a
// fake one. Input events carry stamps of that same monotonic clock.
#pragma once
#include <cstdint>
#include <vector>

struct KoruEvent;
struct KoruWindow;

constexpr double kTicLength = 1.0 / 128.0;    // seconds of simulation per tic
constexpr double kMaxFrameStep = 0.125;       // a frame never covers more than 16 tics
constexpr int kWarpTics = 100;                // tics per frame in warp
constexpr uint32_t kFrameGapLogLimit = 1u << 20;

struct PacingClock {
    double (*now)(void* user);
    void (*sleep_until)(void* user, double when);
    void* user;
};

// The real-time bookkeeping of the main loop.
struct FrameClock {
    double frame_start = 0;      // real time at which the last frame's pacing ended
    double sim_target = 0;       // real time the simulation should have reached
    double sim_clock = 0;        // real time the simulation has reached, in whole tics
    double play_clock = 0;       // seconds of play, grows by each frame's step
    double smallest_step = 1e9;
    double largest_step = 0;
    double last_gap = 0;         // the gap measured at the start of the last pacing
    uint32_t gap_histogram[8] = {};  // frame gaps under 1, 2, 4, ... 64 tics, and longer
    std::vector<float> gap_log;      // the gap of every frame, up to kFrameGapLogLimit
};

struct PaceSettings {
    double lock_fps = 0;  // frames per second, 0 = off
    bool warp = false;
    bool online = false;
};

// Starts the clock at the current real time.
void frame_clock_start(FrameClock& clock, const PacingClock& time);

// Waits until the frame may end and returns its step: the seconds of
// simulation the frame adds. Updates the frame start, the histogram and the
// smallest and largest steps. The caller applies the online speed adjustment
// and then frame_clock_advance().
double pace_frame(FrameClock& clock, const PaceSettings& settings, const PacingClock& time);

// Adds the step to the simulation target and the play clock and logs the
// frame's gap.
void frame_clock_advance(FrameClock& clock, double step);

// The online speed adjustment: slows the step down when the local race clock
// runs ahead of the server's and speeds it up when it lags.
double online_step_adjust(double step, int64_t network_tic, int64_t tic_number, int64_t gate_drop_tic);

// Advances the simulation clock by one tic if it is behind the target. On
// true, *tic_real_time is the real time the tic stands for: the frame's last
// tic maps to now, earlier ones to earlier times one tic apart.
bool next_tic(FrameClock& clock, double now, double* tic_real_time);

// The window's next input event for the tic standing for tic_real_time (from
// next_tic): an earlier tic takes only the events stamped before its own
// time and leaves the rest queued for the tics after it; the tic that reaches
// the present (tic_real_time >= now) takes everything queued. False when the
// tic has nothing more to take.
bool take_tic_event(KoruWindow* window, double tic_real_time, double now, KoruEvent* event);

// The histogram bucket of a frame gap.
int frame_gap_bucket(double gap);
