// What the player sees while the game is busy: the title screen with a
// status line, the loading progress, and the busy indicator that shows the
// program is alive during long loads.
#pragma once
#include <cstdint>

struct KoruWindow;

// The window the title screen is drawn into; null detaches (no drawing).
void status_attach(KoruWindow* window);
// Drains input events, clears the control bindings' values and the
// mouse-held flag, redraws the title screen with the text and presents it.
void show_status(const char* text);
// show_status, and the text goes to the log as a line.
void show_status_logged(const char* text);
// At most every 0.125 s: the text with zero to three cycling dots.
void loading_progress(const char* text);
// Drains input events; at most every 0.0625 s redraws the busy indicator.
void keep_alive();
// Draws the title screen into the frame being made and sends the drawing to
// GL, so that the frame can be presented; the drawing side installs it
// (scene/title_screen.h) and the loading feedback calls it. Null (the
// default): the records are kept, nothing is drawn or presented.
void status_set_title_drawer(void (*draw)(int width, int height, const char* text));

// --- Bookkeeping -----------------------------------------------------------

constexpr int kStatusTextSize = 256;
constexpr int kBusyBars = 32;
// The busy indicator stays hidden for this long after a busy period starts,
// then fades in over the same time again.
constexpr double kBusyFadeDelay = 0.25;
constexpr double kBusyFadeTime = 0.25;
// A keep_alive this long after the previous one starts a new busy period:
// the game got back to its frames in between.
constexpr double kBusyIdleGap = 0.25;
// The title screen's background and the colours of set and clear bars.
constexpr float kTitleClearColour[3] = {0.196078f, 0.6f, 0.8f};
constexpr float kBusyLitColour[3] = {1.0f, 1.0f, 1.0f};
constexpr float kBusyUnlitColour[3] = {0.1f, 0.1f, 0.1f};

// The status screen's whole state. Plain data so the reset sequence can read
// the loading gaps and tests can look inside; change it through the
// functions here.
struct StatusState {
    KoruWindow* window;
    double (*clock)();          // koru_seconds unless status_set_clock swapped it
    void (*clear_input_hook)();  // run by show_status after the bindings are cleared

    char text[kStatusTextSize];  // the status line on the title screen

    // The longest time between two status texts since the measure was
    // restarted, and the text that stood on the screen during it.
    double last_status_time;  // negative before the first text
    double longest_gap;
    char longest_gap_text[kStatusTextSize];

    double last_progress_time;  // negative before the first progress text
    uint32_t progress_dots;     // shown modulo 4

    // The busy indicator: 32 bars showing the bits of the keep_alive call
    // counter, the most significant bit at the left.
    uint32_t keep_alive_calls;
    double busy_start;      // first keep_alive of the busy period; negative when idle
    double last_keep_alive;
    double last_busy_draw;  // negative before the first

    // Input drained while busy is dropped, but a close request is kept here
    // for the main loop to act on once loading is over.
    bool close_requested;
};

extern StatusState g_status;

// The clock every status time is read from; null puts koru_seconds back.
void status_set_clock(double (*clock)());
// The main loop's hook: show_status runs it after clearing the bindings so
// the loop clears its mouse-held flag too (a button released during loading
// is never seen). Null for none.
void status_set_clear_input_hook(void (*hook)());
// Starts measuring the longest gap between status texts afresh, from now,
// with the text on the screen as the one standing.
void status_restart_gap_measure();
// The busy indicator's opacity now (0 when hidden), 0 to 1.
float status_busy_fade();

// Where bar i (0 = leftmost = bit 31) of the busy indicator is drawn on a
// drawable of the given size, in pixels from the bottom-left corner.
struct StatusBarRect {
    int x, y, width, height;
};
StatusBarRect status_bar_rect(int bar, int drawable_width, int drawable_height);
