// The window, its GL context and its frames, on the test X server.
#include "window_test_support.h"

#include <SDL_opengl.h>

#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace {

using GetStringFn = const GLubyte* (*)(GLenum);
using GetIntegervFn = void (*)(GLenum, GLint*);
using ClearColorFn = void (*)(GLfloat, GLfloat, GLfloat, GLfloat);
using ClearFn = void (*)(GLbitfield);
using ReadPixelsFn = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

// Looks glGetString up through the window. It returns an empty string when either the entry point
// or its result is null, so the callers' empty() checks cover both cases.
std::string gl_string(KoruWindow* w, GLenum name)
{
    auto get_string = reinterpret_cast<GetStringFn>(koru_gl_proc_address(w, "glGetString"));
    if (!get_string)
        return "";
    const GLubyte* s = get_string(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Clears the frame to a colour and reads one pixel of it back.
void clear_and_read(KoruWindow* w, float r, float g, float b, unsigned char pixel[4])
{
    // All three entry points come from the window. If any is missing, the ASSERT returns from this
    // helper and leaves pixel as the caller set it.
    auto clear_color = reinterpret_cast<ClearColorFn>(koru_gl_proc_address(w, "glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(koru_gl_proc_address(w, "glClear"));
    auto read_pixels = reinterpret_cast<ReadPixelsFn>(koru_gl_proc_address(w, "glReadPixels"));
    ASSERT_TRUE(clear_color && clear && read_pixels);
    clear_color(r, g, b, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    // Reads the bottom-left pixel as RGBA bytes, so a full red clear gives 255, 0, 0.
    read_pixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

std::string command_output(const std::string& command)
{
    std::string out;
    // Reads the whole output in 256-byte pieces. A command that cannot start gives an empty
    // string.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    // Trailing line ends are dropped so the output can equal a plain window title.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Waits for a display mode switch to land and returns the frame size then.
bool frame_size_after_switch(KoruWindow* w, int want_width, int want_height, int* width,
                             int* height)
{
    // Polls for up to 3 seconds, settling the window between tries. Only a frame that begins
    // counts. On a timeout, width and height keep the last size seen, for the failure message.
    double end = koru_seconds() + 3.0;
    while (koru_seconds() < end) {
        settle(w, 0.02);
        if (koru_begin_frame(w, width, height)) {
            koru_end_frame(w);
            if (*width == want_width && *height == want_height)
                return true;
        }
    }
    return false;
}

}  // namespace

TEST(Window, OpensWithTitleSizeAndAWorkingContext)
{
    // Captures the log lines checked after the window is gone.
    LogCapture log;
    KoruWindow* w = open_test_window("Scrubline window test", 400, 300);
    ASSERT_NE(w, nullptr);
    settle(w);
    EXPECT_TRUE(koru_window_can_draw(w));
    EXPECT_FALSE(koru_window_fullscreen(w));

    int width = 0, height = 0;
    ASSERT_TRUE(koru_begin_frame(w, &width, &height));
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    EXPECT_FALSE(gl_string(w, GL_VERSION).empty());
    EXPECT_FALSE(gl_string(w, GL_RENDERER).empty());
    EXPECT_FALSE(gl_string(w, GL_VENDOR).empty());
    unsigned char pixel[4] = {};
    clear_and_read(w, 1.0f, 0.0f, 0.0f, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    koru_end_frame(w);

    unsigned long id = koru_window_x11_id(w);
    ASSERT_NE(id, 0u);
    // The title the X server holds, read by xdotool, must be the one asked for.
    EXPECT_EQ(command_output("xdotool getwindowname " + std::to_string(id)),
              "Scrubline window test");
    koru_destroy_gl_window(w);

    std::string text = log.text();
    for (const char* line : {"Options:\n", "threaded: [off]\n", "Creating window\n",
                             "Creating OpenGL context\n", "Obtained an OpenGL",
                             "Display scaling: DPI awareness has no meaning under the x11",
                             "Deleting OpenGL context\n", "Closing input devices\n",
                             "Destroying window\n", "Window shutdown complete\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The context must be deleted before the window it was made on is destroyed.
    EXPECT_LT(text.find("Deleting OpenGL context"), text.find("Destroying window"));
}

TEST(Window, ContextsOfEachDialect)
{
    const struct {
        int major, minor;
        KoruGlDialect dialect;
        const char* options;
        KoruGlDialect expected;  // what the driver must give
        int least_major, least_minor;
    } cases[] = {
        // 3.1 has no profiles; any desktop context of 3.1 or later will do.
        {3, 1, KORU_GL_CORE, "", KORU_GL_COMPATIBILITY, 3, 1},
        {3, 3, KORU_GL_CORE, "", KORU_GL_CORE, 3, 3},
        {3, 0, KORU_GL_ES, "", KORU_GL_ES, 3, 0},
        // The options overrule the request.
        {3, 1, KORU_GL_CORE, "[gles:yes][glmajor:3][glminor:0]", KORU_GL_ES, 3, 0},
        {3, 3, KORU_GL_CORE, "[glcore:no]", KORU_GL_COMPATIBILITY, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " dialect " << c.dialect
                                        << " options " << c.options);
        LogCapture log;
        ScopedOptions options(c.options);
        koru_request_gl_version(c.major, c.minor, c.dialect);
        KoruWindow* w = open_test_window("Scrubline context test");
        // Put back to 3.1 core at once, before the ASSERT below can leave the loop, so later cases
        // and tests do not open windows under this case's request.
        koru_request_gl_version(3, 1, KORU_GL_CORE);
        ASSERT_NE(w, nullptr) << log.text();

        std::string version = gl_string(w, GL_VERSION);
        // An ES context is recognised by the version string starting with OpenGL ES; a desktop one
        // is checked through its profile mask below.
        bool es = version.rfind("OpenGL ES", 0) == 0;
        KoruGlObtained got = koru_gl_obtained(w);
        EXPECT_EQ(es, c.expected == KORU_GL_ES) << version;
        // Versions compare as major * 10 + minor, so 3.3 is 33 against a least of 31. This holds
        // only while minors stay below 10.
        EXPECT_GE(got.major * 10 + got.minor, c.least_major * 10 + c.least_minor);
        EXPECT_NE(version.find(std::to_string(got.major) + "." + std::to_string(got.minor)),
                  std::string::npos)
            << version;
        if (c.expected == KORU_GL_ES) {
            EXPECT_EQ(got.dialect, KORU_GL_ES);
        } else {
            auto get_integer =
                reinterpret_cast<GetIntegervFn>(koru_gl_proc_address(w, "glGetIntegerv"));
            GLint mask = 0;
            get_integer(GL_CONTEXT_PROFILE_MASK, &mask);
            bool core = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
            EXPECT_EQ(got.dialect, core ? KORU_GL_CORE : KORU_GL_COMPATIBILITY);
            if (c.expected == KORU_GL_CORE) {
                EXPECT_TRUE(core) << "profile mask " << mask;
            }
            // A desktop case with options, here only [glcore:no], must not be core. The plain 3.1
            // request may get either profile, since 3.1 has no profiles.
            if (c.options[0] && c.expected == KORU_GL_COMPATIBILITY) {
                EXPECT_FALSE(core) << "profile mask " << mask;
            }
        }
        EXPECT_EQ(got.red_bits, 8);
        EXPECT_TRUE(got.double_buffered);
        koru_destroy_gl_window(w);

        // Indexed by got.dialect, so this order must follow the dialect values: compatibility,
        // core, ES.
        const char* names[] = {"compatibility", "core", "ES"};
        char obtained[96];
        snprintf(obtained, sizeof obtained, "Obtained an OpenGL %d.%d %s context", got.major,
                 got.minor, names[got.dialect]);
        std::string text = log.text();
        EXPECT_NE(text.find("Asking for an OpenGL"), std::string::npos);
        EXPECT_NE(text.find(obtained), std::string::npos) << text;
        // Printed so the test output shows what each case obtained.
        printf("    %s\n", obtained);
    }
}

TEST(Window, DisplayModeSwitches)
{
    KoruWindow* w = open_test_window("Scrubline mode test", 400, 300);
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0;

    // A windowed switch only resizes; the frame size follows once the switch lands.
    koru_set_display_mode(w, 500, 400, false);
    EXPECT_TRUE(frame_size_after_switch(w, 500, 400, &width, &height))
        << width << "x" << height;

    // "Default Fullscreen": the desktop's own mode, 1280 x 1024 on the test
    // screen.
    koru_set_display_mode(w, 0, 0, true);
    EXPECT_TRUE(frame_size_after_switch(w, 1280, 1024, &width, &height))
        << width << "x" << height;
    EXPECT_TRUE(koru_window_fullscreen(w));

    // Back to a window, which must get its size back by itself.
    koru_set_display_mode(w, 400, 300, false);
    EXPECT_TRUE(frame_size_after_switch(w, 400, 300, &width, &height))
        << width << "x" << height;
    EXPECT_FALSE(koru_window_fullscreen(w));
    koru_destroy_gl_window(w);
}

TEST(Window, OpensInFullScreen)
{
    // 0 x 0 with the full-screen bit is "Default Fullscreen".
    KoruWindow* w = koru_create_gl_window("Scrubline full-screen test", 0, 0,
                                          32 | kKoruFullscreen, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(koru_window_fullscreen(w));
    int width = 0, height = 0;
    // The same desktop size as in the switch test, since 0 x 0 with the full-screen bit takes the
    // desktop's mode.
    EXPECT_TRUE(frame_size_after_switch(w, 1280, 1024, &width, &height))
        << width << "x" << height;
    koru_destroy_gl_window(w);
}

// Only X11 lets a thread other than the one that started video own the
// window; elsewhere the option is declined and said so.
TEST(Window, MessageThreadNeedsX11)
{
    // The offscreen driver's GL comes from Mesa's EGL driver, which keeps
    // its tables in its own globals; unloaded with the context's library they
    // would look leaked to a sanitizer build's leak check. Kept loaded, they
    // stay reachable.
    dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    // The variable is changed only around opening the window and is put back before any ASSERT, so
    // a failure does not leave later tests on the offscreen driver.
    const char* driver = getenv("SDL_VIDEODRIVER");
    std::string saved = driver ? driver : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    LogCapture log;
    ScopedOptions options("[threaded:yes]");
    KoruWindow* w = open_test_window("Scrubline offscreen test");
    if (driver)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    ASSERT_NE(w, nullptr);
    // The [threaded:yes] request is declined here, and the log below says why.
    EXPECT_FALSE(koru_window_threaded(w));
    // Under the offscreen driver the window has no X11 id, so it reads 0.
    EXPECT_EQ(koru_window_x11_id(w), 0u);
    koru_destroy_gl_window(w);
    EXPECT_NE(log.text().find("Message processing thread not available with the offscreen "
                              "video driver; messages handled on the game thread\n"),
              std::string::npos)
        << log.text();
}

// A mode switch handled on the message thread waits for the frame being
// drawn, and the frame never sees a size change half-way.
TEST(Window, SwitchWaitsForTheFrameInProgress)
{
    ScopedOptions options("[threaded:yes]");
    KoruWindow* w = open_test_window("Scrubline frame lock test", 400, 300);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(koru_window_threaded(w));
    settle(w);

    int width = 0, height = 0;
    // The frame begins before the switch is asked for, so the message thread has to wait for it.
    ASSERT_TRUE(koru_begin_frame(w, &width, &height));
    koru_set_display_mode(w, 520, 410, false);
    // Gives the message thread time to act. If it did not wait for the frame, the size would
    // change before the frame ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    unsigned char pixel[4];
    clear_and_read(w, 0.0f, 1.0f, 0.0f, pixel);
    EXPECT_EQ(pixel[1], 255);
    koru_end_frame(w);
    // The size handed out when the frame began still holds at its end.
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);

    // Once the frame has ended, the switch goes through.
    EXPECT_TRUE(frame_size_after_switch(w, 520, 410, &width, &height))
        << width << "x" << height;
    koru_destroy_gl_window(w);
}

TEST(Window, ThreadedWindowLogsItsThread)
{
    LogCapture log;
    ScopedOptions options("[threaded:yes]");
    KoruWindow* w = open_test_window("Scrubline thread test");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(koru_window_threaded(w));
    // The context is the game thread's: it can draw.
    int width, height;
    settle(w);
    ASSERT_TRUE(koru_begin_frame(w, &width, &height));
    unsigned char pixel[4];
    clear_and_read(w, 0.0f, 0.0f, 1.0f, pixel);
    EXPECT_EQ(pixel[2], 255);
    koru_end_frame(w);
    koru_destroy_gl_window(w);

    std::string text = log.text();
    const char* order[] = {"threaded: [on]\n",        "Starting message processing thread\n",
                           "Creating window\n",       "Creating OpenGL context\n",
                           "Deleting OpenGL context\n", "Setting close flag\n",
                           "Message processing thread done\n", "Closing input devices\n",
                           "Destroying window\n",     "Window shutdown complete\n"};
    // Each line is searched for from where the previous one was found, so the lines must appear in
    // this order. A missing line leaves the position unchanged, so the remaining lines are still
    // checked.
    size_t at = 0;
    for (const char* line : order) {
        size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << text;
        if (found != std::string::npos)
            at = found;
    }
}

// A window that is not on the screen draws no frames.
TEST(Window, HiddenWindowDrawsNoFrames)
{
    KoruWindow* w = open_test_window("Scrubline hidden test");
    ASSERT_NE(w, nullptr);
    settle(w);
    std::string id = std::to_string(koru_window_x11_id(w));
    // Polls for up to 3 seconds, settling the window between checks, until its drawable state
    // reaches the wanted value.
    auto wait_for = [w](bool drawable) {
        double end = koru_seconds() + 3.0;
        while (koru_window_can_draw(w) != drawable && koru_seconds() < end)
            settle(w, 0.02);
        return koru_window_can_draw(w) == drawable;
    };
    ASSERT_TRUE(wait_for(true));
    // Unmapping takes the window off the screen. From then until it is mapped again, begin_frame
    // must refuse.
    ASSERT_EQ(run("xdotool windowunmap " + id), 0);
    EXPECT_TRUE(wait_for(false));
    int width, height;
    EXPECT_FALSE(koru_begin_frame(w, &width, &height));
    ASSERT_EQ(run("xdotool windowmap " + id), 0);
    EXPECT_TRUE(wait_for(true));
    ASSERT_TRUE(koru_begin_frame(w, &width, &height));
    koru_end_frame(w);
    koru_destroy_gl_window(w);
}

// Every new window takes the focus, and tests run side by side, so the
// focus is asked for again until it comes.
TEST(Window, FocusMakesTheWindowActive)
{
    KoruWindow* w = open_test_window("Scrubline focus test");
    ASSERT_NE(w, nullptr);
    settle(w);
    auto wait_for = [w](bool active, double seconds) {
        double end = koru_seconds() + seconds;
        while (koru_window_active(w) != active && koru_seconds() < end)
            settle(w, 0.01);
        return koru_window_active(w) == active;
    };
    // Focusing the root window first takes the focus away, so the change back to active can be
    // seen.
    ASSERT_EQ(run("xdotool windowfocus " + std::to_string(root_window_id())), 0);
    EXPECT_TRUE(wait_for(false, 3.0));
    std::string focus = "xdotool windowfocus " + std::to_string(koru_window_x11_id(w));
    bool active = false;
    // Up to 20 tries of 0.2 seconds each, about 4 seconds in all, since a window of a test running
    // alongside may take the focus in between.
    for (int attempt = 0; attempt < 20 && !active; attempt++) {
        ASSERT_EQ(run(focus), 0);
        active = wait_for(true, 0.2);
    }
    EXPECT_TRUE(active);
    koru_destroy_gl_window(w);
}

// The one retry policy behind every connection to the display: the game's
// video start and the tests' own Xlib connections.
TEST(Window, DisplayConnectionsAreTriedUpToFiveTimes)
{
    const struct {
        int refusals;  // before the display lets the connection in
        bool connected;
        int calls;
    } cases[] = {
        {0, true, 1},
        {2, true, 3},
        {4, true, 5},
        {5, false, 5},
        {1000, false, 5},
    };
    for (const auto& c : cases) {
        struct FakeDisplay {
            int refusals;
            int calls;
        } display{c.refusals, 0};
        // Refuses until the call count passes the refusals. With 2 refusals, calls 1 and 2 fail
        // and call 3 connects, giving that case's 3 calls.
        auto connect = [](void* user) {
            auto* d = static_cast<FakeDisplay*>(user);
            return ++d->calls > d->refusals;
        };
        // Starts at -1 so the test can see the count was written. It must equal the calls made,
        // which stay at five even after 1000 refusals.
        int attempts = -1;
        EXPECT_EQ(koru_retry_display(connect, &display, &attempts), c.connected) << c.refusals;
        EXPECT_EQ(display.calls, c.calls) << c.refusals;
        EXPECT_EQ(attempts, c.calls) << c.refusals;
    }
}
