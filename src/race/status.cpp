// The title screen's records and the loading feedback shown on it: the
// status line, the progress dots and the busy indicator. The drawing side
// draws them through the title drawer.
#include "race/status.h"

#include "files/bindings.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

StatusState g_status = {
    nullptr, koru_seconds, nullptr, "", -1.0, 0.0, "", -1.0, 0, 0, -1.0, -1.0, -1.0, false,
};

namespace {

constexpr double kProgressInterval = 0.125;
constexpr double kBusyDrawInterval = 0.0625;

// Outside g_status: the drawing side installs it once, and it outlasts any
// resetting of the bookkeeping.
void (*g_title_drawer)(int width, int height, const char* text) = nullptr;

double now()
{
    return g_status.clock();
}

void copy_text(char (&to)[kStatusTextSize], const char* from)
{
    snprintf(to, sizeof to, "%s", from ? from : "");
}

// Keeps the window responsive while the game is not reading its input: the
// events are taken and dropped, apart from a close request.
void drain_input()
{
    if (!g_status.window)
        return;
    KoruEvent event;
    while (koru_next_event(g_status.window, &event))
        if (event.code == kKoruClose && event.pressed)
            g_status.close_requested = true;
}

// Draws the title screen with the stored text and presents it, unless the
// window cannot be drawn now or nothing draws it.
void present_title_screen()
{
    int width = 0, height = 0;
    if (!g_status.window || !g_title_drawer || !koru_begin_frame(g_status.window, &width, &height))
        return;
    g_title_drawer(width, height, g_status.text);
    koru_end_frame(g_status.window);
}

}  // namespace

void status_attach(KoruWindow* window)
{
    g_status.window = window;
}

void status_set_clock(double (*clock)())
{
    g_status.clock = clock ? clock : koru_seconds;
}

void status_set_clear_input_hook(void (*hook)())
{
    g_status.clear_input_hook = hook;
}

void status_set_title_drawer(void (*draw)(int width, int height, const char* text))
{
    g_title_drawer = draw;
}

void status_restart_gap_measure()
{
    g_status.longest_gap = 0.0;
    g_status.longest_gap_text[0] = '\0';
    g_status.last_status_time = now();
}

void show_status(const char* text)
{
    drain_input();
    // Keys released while nobody listened would otherwise stay held.
    bindings_clear_values();
    if (g_status.clear_input_hook)
        g_status.clear_input_hook();

    double t = now();
    if (g_status.last_status_time >= 0.0) {
        double gap = t - g_status.last_status_time;
        if (gap > g_status.longest_gap) {
            g_status.longest_gap = gap;
            copy_text(g_status.longest_gap_text, g_status.text);
        }
    }
    g_status.last_status_time = t;
    copy_text(g_status.text, text);
    // New text is news enough: the bars are for when the text stands still.
    g_status.busy_start = -1.0;
    present_title_screen();
}

void show_status_logged(const char* text)
{
    koru_log("%s\n", text ? text : "");
    show_status(text);
}

void loading_progress(const char* text)
{
    double t = now();
    if (g_status.last_progress_time >= 0.0 && t - g_status.last_progress_time < kProgressInterval)
        return;
    g_status.last_progress_time = t;
    static constexpr const char* kDots[4] = {"", ".", "..", "..."};
    char line[kStatusTextSize];
    snprintf(line, sizeof line, "%s%s", text ? text : "", kDots[g_status.progress_dots % 4]);
    g_status.progress_dots++;
    show_status(line);
}

void keep_alive()
{
    drain_input();
    g_status.keep_alive_calls++;
    double t = now();
    if (g_status.busy_start < 0.0 || t - g_status.last_keep_alive > kBusyIdleGap)
        g_status.busy_start = t;
    g_status.last_keep_alive = t;
    // While the bars are still hidden the screen has not changed, so there is
    // nothing to present.
    if (status_busy_fade() <= 0.0f)
        return;
    if (g_status.last_busy_draw >= 0.0 && t - g_status.last_busy_draw < kBusyDrawInterval)
        return;
    g_status.last_busy_draw = t;
    present_title_screen();
}

float status_busy_fade()
{
    if (g_status.busy_start < 0.0)
        return 0.0f;
    double t = now();
    // Frames have been drawn since the last keep_alive: not busy any more.
    if (t - g_status.last_keep_alive > kBusyIdleGap)
        return 0.0f;
    double f = (t - g_status.busy_start - kBusyFadeDelay) / kBusyFadeTime;
    return float(std::clamp(f, 0.0, 1.0));
}

StatusBarRect status_bar_rect(int bar, int drawable_width, int drawable_height)
{
    int pitch = std::max(2, drawable_width / 64);
    int width = std::max(1, pitch * 3 / 4);
    int total = pitch * (kBusyBars - 1) + width;
    int left = (drawable_width - total) / 2;
    return StatusBarRect{left + bar * pitch, drawable_height / 16, width,
                         std::max(2, drawable_height / 40)};
}
