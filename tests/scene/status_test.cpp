// The title screen and the loading feedback on a real window and GL context
// of the test X server, with a clock the tests set.
#include "race/status.h"

#include "../platform/window_test_support.h"
#include "files/bindings.h"
#include "render/gl_wrapper.h"
#include "render/shaders.h"
#include "scene/scene_hooks.h"
#include "scene/title_screen.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

double g_fake_time = 0.0;
double fake_clock()
{
    return g_fake_time;
}

KoruWindow* g_window = nullptr;
void* proc_address(const char* name)
{
    return koru_gl_proc_address(g_window, name);
}

int g_clear_hook_calls = 0;
void clear_hook()
{
    g_clear_hook_calls++;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb rgb_of(const float c[3])
{
    return {int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255))};
}

bool near(const Rgb& a, const Rgb& b, int tolerance = 1)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Fresh bookkeeping for every test: everything idle, nothing shown yet.
void reset_status()
{
    KoruWindow* window = g_status.window;
    g_status = StatusState{};
    g_status.window = window;
    g_status.clock = fake_clock;
    g_status.last_status_time = -1.0;
    g_status.last_progress_time = -1.0;
    g_status.busy_start = -1.0;
    g_status.last_keep_alive = -1.0;
    g_status.last_busy_draw = -1.0;
}

class Status : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The window and GL set-up log to a file of their own.
        log_path_ = testing::TempDir() + "sl_status_setup_" + std::to_string(getpid()) + ".txt";
        setenv("KORU_LOGFILE", log_path_.c_str(), 1);
        koru_log_restart();
        // One more hold on SDL's video, never let go, and Mesa pinned: the GL
        // driver then stays loaded to the end of the process, so what it
        // keeps is still its own when the leak checker looks (it would
        // otherwise be memory of an unloaded library that no suppression can
        // name).
        start_test_video();
        g_window = open_test_window("Scrubline status test", 400, 300);
        ready_ = g_window && slgl_init(proc_address) && slgl_version_supported() &&
                 slgl_create_programs() && slgl_create_default_textures();
        if (g_window)
            settle(g_window, 0.05);
    }
    static void TearDownTestSuite()
    {
        if (ready_)
            slgl_delete_programs();
        koru_destroy_gl_window(g_window);
        g_window = nullptr;
        koru_log(nullptr);
        koru_log_restart();
        unsetenv("KORU_LOGFILE");
        remove(log_path_.c_str());
    }

    static std::string setup_log()
    {
        std::ifstream in(log_path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    void SetUp() override
    {
        ASSERT_TRUE(ready_) << setup_log();
        scene_install_hooks();
        status_attach(g_window);
        reset_status();
        g_fake_time = 100.0;
        g_clear_hook_calls = 0;
    }
    void TearDown() override
    {
        status_attach(nullptr);
        scene_remove_hooks();
        status_set_clock(nullptr);
        status_set_clear_input_hook(nullptr);
        bindings_set_defaults();
    }

    // Draws the title screen into the back buffer of a frame and reads it
    // back before the frame is presented.
    void draw_and_read()
    {
        ASSERT_TRUE(koru_begin_frame(g_window, &width_, &height_));
        draw_title_screen(width_, height_, g_status.text);
        pixels_.assign(size_t(width_) * size_t(height_) * 3, 0);
        slglPixelStorei(GL_PACK_ALIGNMENT, 1);
        slglReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
        koru_end_frame(g_window);
        EXPECT_EQ(slglGetError(), GLenum(GL_NO_ERROR));
    }

    Rgb pixel(int x, int y) const
    {
        const unsigned char* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
        return {p[0], p[1], p[2]};
    }

    Rgb bar_centre(int bar) const
    {
        StatusBarRect r = status_bar_rect(bar, width_, height_);
        return pixel(r.x + r.width / 2, r.y + r.height / 2);
    }

    // keep_alive calls at the given times (seconds after the test's start).
    static void keep_alive_at(std::initializer_list<double> times)
    {
        for (double t : times) {
            g_fake_time = 100.0 + t;
            keep_alive();
        }
    }

    static inline std::string log_path_;
    static inline bool ready_ = false;
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> pixels_;
};

}  // namespace

TEST_F(Status, TitleScreenIsTheClearColourWithTheCounterInBars)
{
    const Rgb background = rgb_of(kTitleClearColour);
    const Rgb lit = rgb_of(kBusyLitColour);
    const Rgb unlit = rgb_of(kBusyUnlitColour);

    // Not busy: nothing but the background.
    draw_and_read();
    ASSERT_EQ(width_, 400);
    ASSERT_EQ(height_, 300);
    for (int bar : {0, 15, 31})
        EXPECT_TRUE(near(bar_centre(bar), background)) << bar_centre(bar);

    // Busy for half a second: the bars at full strength.
    keep_alive_at({0.0, 0.2, 0.4, 0.5});
    ASSERT_EQ(status_busy_fade(), 1.0f);
    EXPECT_EQ(g_status.keep_alive_calls, 4u);
    const uint32_t counter = 0xA5C3F00Fu;
    g_status.keep_alive_calls = counter;
    draw_and_read();
    for (auto [x, y] : {std::pair{0, 0}, {width_ - 1, 0}, {0, height_ - 1}, {width_ - 1, height_ - 1}})
        EXPECT_TRUE(near(pixel(x, y), background)) << x << "," << y << " " << pixel(x, y);
    for (int bar = 0; bar < kBusyBars; bar++) {
        bool set = (counter >> (31 - bar)) & 1;
        EXPECT_TRUE(near(bar_centre(bar), set ? lit : unlit))
            << "bar " << bar << " " << bar_centre(bar);
        // Bars are apart, inside the screen and in order.
        StatusBarRect r = status_bar_rect(bar, width_, height_);
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.width, width_);
        if (bar > 0) {
            StatusBarRect left = status_bar_rect(bar - 1, width_, height_);
            EXPECT_LT(left.x + left.width, r.x);
            EXPECT_TRUE(near(pixel(left.x + left.width, r.y + r.height / 2), background))
                << "gap before bar " << bar;
        }
    }
}

TEST_F(Status, BusyBarsFadeInAfterAQuarterSecondOfKeepAlives)
{
    const struct {
        const char* what;
        std::initializer_list<double> calls;
        double now;  // seconds after the first call
        float fade;
    } rows[] = {
        {"just started", {0.0}, 0.0, 0.0f},
        {"still hidden", {0.0, 0.2}, 0.25, 0.0f},
        {"half way in", {0.0, 0.2, 0.3}, 0.375, 0.5f},
        {"fully in", {0.0, 0.2, 0.4}, 0.5, 1.0f},
        {"idle since the last call: over", {0.0, 0.2, 0.4}, 0.7, 0.0f},
        {"a long pause starts a new period", {0.0, 0.2, 0.4, 0.7}, 0.8, 0.0f},
    };
    for (const auto& row : rows) {
        reset_status();
        keep_alive_at(row.calls);
        g_fake_time = 100.0 + row.now;
        EXPECT_FLOAT_EQ(status_busy_fade(), row.fade) << row.what;
    }

    // Half faded in, the lit bars are half white over the background.
    reset_status();
    keep_alive_at({0.0, 0.2, 0.375});
    g_status.keep_alive_calls = 0x80000000u;
    draw_and_read();
    const float* b = kTitleClearColour;
    Rgb half = {int(std::lround((0.5 + 0.5 * b[0]) * 255)), int(std::lround((0.5 + 0.5 * b[1]) * 255)),
                int(std::lround((0.5 + 0.5 * b[2]) * 255))};
    EXPECT_TRUE(near(bar_centre(0), half, 2)) << bar_centre(0) << " vs " << half;

    // New status text ends the busy period.
    show_status("Loading");
    EXPECT_EQ(status_busy_fade(), 0.0f);
}

TEST_F(Status, KeepAliveRedrawsAtMostEverySixteenthOfASecond)
{
    const struct {
        double at;
        double last_draw;  // g_status.last_busy_draw afterwards, -1 for never
    } rows[] = {
        // Binary fractions, so the differences are exact.
        {0.0, -1},  // hidden: nothing to draw
        {0.1875, -1},
        {0.3125, 0.3125},  // visible: drawn
        {0.34375, 0.3125},  // too soon
        {0.375, 0.375},     // a sixteenth later
        {0.40625, 0.375},
        {0.4375, 0.4375},
    };
    for (const auto& row : rows) {
        keep_alive_at({row.at});
        double expected = row.last_draw < 0 ? -1.0 : 100.0 + row.last_draw;
        EXPECT_DOUBLE_EQ(g_status.last_busy_draw, expected) << "at " << row.at;
    }
    EXPECT_EQ(g_status.keep_alive_calls, 7u);
}

TEST_F(Status, LoadingProgressCyclesDotsAtMostEveryEighthOfASecond)
{
    const struct {
        double at;
        const char* shown;
    } rows[] = {
        {0.0, "Loading bikes"},     {0.1, "Loading bikes"},     {0.125, "Loading bikes."},
        {0.2, "Loading bikes."},    {0.25, "Loading bikes.."},  {0.375, "Loading bikes..."},
        {0.4, "Loading bikes..."},  {0.5, "Loading bikes"},     {0.7, "Loading bikes."},
    };
    for (const auto& row : rows) {
        g_fake_time = 100.0 + row.at;
        loading_progress("Loading bikes");
        EXPECT_STREQ(g_status.text, row.shown) << "at " << row.at;
    }
}

TEST_F(Status, ShowStatusClearsInputAndMeasuresTheLongestGap)
{
    LogCapture log;
    status_set_clear_input_hook(clear_hook);
    resolve_binding(g_window, bindings()[kBindThrottle]);
    bindings()[kBindThrottle].value = 1.0f;
    bindings()[kBindLeanBackward].value = 1.0f;
    bindings()[kBindPause].value = 1.0f;
    double t = koru_seconds();
    ASSERT_TRUE(koru_post_event(g_window, uint32_t(bindings()[kBindThrottle].key_code), false, t));
    ASSERT_TRUE(koru_post_event(g_window, kKoruClose, true, t));

    show_status_logged("Resetting...");
    KoruEvent left_over;
    EXPECT_FALSE(koru_next_event(g_window, &left_over)) << "drained";
    EXPECT_TRUE(g_status.close_requested);
    EXPECT_EQ(bindings()[kBindThrottle].value, 0.0f);
    EXPECT_EQ(bindings()[kBindLeanBackward].value, 0.0f);
    EXPECT_EQ(bindings()[kBindPause].value, 1.0f) << "only the rider's controls are cleared";
    EXPECT_EQ(g_clear_hook_calls, 1);
    EXPECT_STREQ(g_status.text, "Resetting...");
    EXPECT_NE(log.text().find("Resetting...\n"), std::string::npos);

    const struct {
        double at;
        const char* text;
        double longest;
        const char* longest_text;
    } rows[] = {
        {0.5, "Remembering lines", 0.5, "Resetting..."},
        {2.5, "Cleaning up", 2.0, "Remembering lines"},
        {2.6, "Loading flaggers", 2.0, "Remembering lines"},
    };
    for (const auto& row : rows) {
        g_fake_time = 100.0 + row.at;
        show_status(row.text);
        EXPECT_DOUBLE_EQ(g_status.longest_gap, row.longest) << row.text;
        EXPECT_STREQ(g_status.longest_gap_text, row.longest_text) << row.text;
    }
    EXPECT_EQ(log.text().find("Cleaning up"), std::string::npos) << "show_status does not log";

    // Measured afresh from the restart, with the text then standing.
    g_fake_time = 103.0;
    status_restart_gap_measure();
    EXPECT_EQ(g_status.longest_gap, 0.0);
    g_fake_time = 103.75;
    show_status("Loading map");
    EXPECT_DOUBLE_EQ(g_status.longest_gap, 0.75);
    EXPECT_STREQ(g_status.longest_gap_text, "Loading flaggers");
    EXPECT_EQ(g_clear_hook_calls, 5);

    // Without a window nothing is drawn or drained, but the books are kept.
    status_attach(nullptr);
    g_fake_time = 110.0;
    show_status("Closing audio");
    keep_alive();
    EXPECT_STREQ(g_status.text, "Closing audio");
    EXPECT_DOUBLE_EQ(g_status.longest_gap, 6.25);
}
