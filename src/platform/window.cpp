// The game's window: creation on the game thread or on a message thread,
// message handling, display mode switches and the frame bracket.
#include "platform/display_modes.h"
#include "platform/log.h"
#include "platform/options.h"
#include "platform/window_record.h"

#include <SDL_syswm.h>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// SDL's X11 code (input methods, visual selection in the GL loader) runs on
// the message thread; it wants more than a token stack.
constexpr size_t kMessageThreadStack = 512 * 1024;

// How long the message thread rests between two looks at the queue. Input
// events are stamped when they are taken, so this bounds their stamp error.
constexpr Uint32 kMessagePollMilliseconds = 1;

// An X server that resets when its last client leaves drops every
// connection that arrives while it regenerates (tens of milliseconds on a
// busy machine): a refused start is tried again a few times before it counts.
constexpr int kDisplayAttempts = 5;
constexpr Uint32 kDisplayPauseMilliseconds = 50;  // times the failed attempt's number

std::once_flag g_scaling_noted;

// Some systems scale up the windows of programs that do not declare
// themselves DPI-aware; X11 and the other SDL drivers used here never do, so
// there is nothing to turn off. Said once, so a log shows it was considered.
void note_display_scaling(const char* driver)
{
    std::call_once(g_scaling_noted, [driver] {
        koru_log("Display scaling: DPI awareness has no meaning under the %s video driver; "
                 "nothing to disable\n",
                 driver);
    });
}

void desktop_size(int* width, int* height)
{
    const KoruDisplayMode& current = koru_display_modes()[0];
    *width = current.width > 0 ? current.width : 640;
    *height = current.height > 0 ? current.height : 480;
}

void store_client_size(KoruWindow& w, bool log)
{
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w.sdl_window, &width, &height);
    {
        std::lock_guard lock(w.window_mutex);
        w.client_width = width;
        w.client_height = height;
    }
    if (log)
        koru_log("WM_SIZE message %dx%d\n", width, height);
}

void note_visibility(KoruWindow& w)
{
    Uint32 flags = SDL_GetWindowFlags(w.sdl_window);
    w.visible = (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

void set_moving(KoruWindow& w, bool moving)
{
    std::lock_guard lock(w.window_mutex);
    w.moving = moving;
}

// The desktop's own size runs as a full-screen window over the desktop mode;
// any other size changes the display mode while the window has it.
void enter_fullscreen(KoruWindow& w, int width, int height)
{
    const KoruDisplayMode* modes = koru_display_modes();
    KoruDisplayMode mode = koru_choose_fullscreen_mode(modes, width, height);
    bool desktop = modes[0].width == 0 ||
                   (mode.width == modes[0].width && mode.height == modes[0].height);
    int result;
    if (desktop) {
        result = SDL_SetWindowFullscreen(w.sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_DisplayMode want = {};
        want.w = mode.width;
        want.h = mode.height;
        SDL_DisplayMode closest;
        int display = SDL_GetWindowDisplayIndex(w.sdl_window);
        if (!SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &closest)) {
            koru_log("Can't switch to full screen %dx%d: %s\n", mode.width, mode.height,
                     SDL_GetError());
            return;
        }
        SDL_SetWindowDisplayMode(w.sdl_window, &closest);
        result = SDL_SetWindowFullscreen(w.sdl_window, SDL_WINDOW_FULLSCREEN);
    }
    if (result != 0) {
        koru_log("Can't switch to full screen %dx%d: %s\n", mode.width, mode.height,
                 SDL_GetError());
        return;
    }
    w.fullscreen_active = true;
    w.mode_width = mode.width;
    w.mode_height = mode.height;
    koru_log("Full screen %dx%d%s\n", mode.width, mode.height, desktop ? " (desktop mode)" : "");
}

void enter_windowed(KoruWindow& w, int width, int height)
{
    if (width <= 0 || height <= 0)
        desktop_size(&width, &height);
    if (w.fullscreen_active && SDL_SetWindowFullscreen(w.sdl_window, 0) != 0)
        koru_log("Can't leave full screen: %s\n", SDL_GetError());
    w.fullscreen_active = false;
    // Without a window manager nobody puts the old size back.
    SDL_SetWindowSize(w.sdl_window, width, height);
    SDL_ShowWindow(w.sdl_window);
    koru_log("Windowed %dx%d\n", width, height);
}

void switch_display_mode(KoruWindow& w, const KoruModeRequest& request)
{
    set_moving(w, true);
    if (request.fullscreen)
        enter_fullscreen(w, request.width, request.height);
    else
        enter_windowed(w, request.width, request.height);
    store_client_size(w, false);
    note_visibility(w);
    set_moving(w, false);
}

bool make_system_window(KoruWindow& w)
{
    int width = w.requested_width;
    int height = w.requested_height;
    if (width <= 0 || height <= 0)
        desktop_size(&width, &height);
    koru_log("Creating window\n");
    w.sdl_window = SDL_CreateWindow(w.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                    SDL_WINDOWPOS_UNDEFINED, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!w.sdl_window) {
        koru_log("Can't create window! (%s)\n", SDL_GetError());
        return false;
    }
    w.sdl_window_id = SDL_GetWindowID(w.sdl_window);
    w.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    if (w.cursor)
        SDL_SetCursor(w.cursor);
    // Screen savers and monitor power-off would interrupt a race; SDL keeps
    // them off while video runs, said here so it does not depend on a hint.
    SDL_DisableScreenSaver();

    int x = 0, y = 0, window_x = 0, window_y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(w.sdl_window, &window_x, &window_y);
    w.cursor_x = x - window_x;
    w.cursor_y = y - window_y;

    if (w.fullscreen_wanted)
        switch_display_mode(w, KoruModeRequest{true, w.requested_width, w.requested_height, true});
    store_client_size(w, false);
    note_visibility(w);
    SDL_RaiseWindow(w.sdl_window);
    return true;
}

void handle_window_event(KoruWindow& w, const SDL_WindowEvent& e)
{
    if (e.windowID != w.sdl_window_id)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        note_visibility(w);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        store_client_size(w, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // SDL itself puts an exclusive full-screen mode back when the window
        // is restored, and gives the desktop its mode back (minimising the
        // window) when focus goes; what is left is to come to the front.
        w.active = true;
        if (w.fullscreen_active)
            SDL_RaiseWindow(w.sdl_window);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        w.active = false;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Closing is the game's decision: the request becomes the "Close"
        // control and the window stays until the game destroys it.
        koru_post_event(&w, kKoruClose, true, koru_event_time(e.timestamp));
        break;
    default:
        break;
    }
}

void handle_message(KoruWindow& w, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:  // also what SIGINT and SIGTERM turn into
        koru_post_event(&w, kKoruClose, true, koru_event_time(event.quit.timestamp));
        break;
    case SDL_WINDOWEVENT:
        handle_window_event(w, event.window);
        break;
    default:
        koru_handle_input_message(w, event);
        break;
    }
}

int message_thread(void* data)
{
    KoruWindow& w = *static_cast<KoruWindow*>(data);
    bool made = make_system_window(w);
    {
        std::lock_guard lock(w.thread_mutex);
        w.thread_state = made ? 1 : -1;
    }
    w.thread_ready.notify_all();
    if (!made)
        return 1;
    while (!w.closing) {
        koru_pump_messages(w);
        SDL_Delay(kMessagePollMilliseconds);
    }
    return 0;
}

bool start_message_thread(KoruWindow& w)
{
    koru_log("Starting message processing thread\n");
    w.thread = SDL_CreateThreadWithStackSize(message_thread, "koru messages",
                                             kMessageThreadStack, &w);
    if (!w.thread) {
        koru_log("Can't create thread! (%s)\n", SDL_GetError());
        return false;
    }
    std::unique_lock lock(w.thread_mutex);
    w.thread_ready.wait(lock, [&w] { return w.thread_state != 0; });
    return w.thread_state == 1;
}

void stop_message_thread(KoruWindow& w)
{
    if (!w.thread)
        return;
    koru_log("Setting close flag\n");
    w.closing = true;
    SDL_WaitThread(w.thread, nullptr);
    w.thread = nullptr;
    koru_log("Message processing thread done\n");
}

void close_window(KoruWindow* w)
{
    stop_message_thread(*w);
    w->closing = true;
    koru_log("Closing input devices\n");
    koru_destroy_devices(w);
    if (w->sdl_window) {
        koru_log("Destroying window\n");
        SDL_DestroyWindow(w->sdl_window);
        w->sdl_window = nullptr;
    }
    if (w->cursor)
        SDL_FreeCursor(w->cursor);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    koru_log("Window shutdown complete\n");
    delete w;
}

}  // namespace

bool koru_retry_display(bool (*connect)(void* user), void* user, int* attempts)
{
    int attempt = 0;
    bool connected = false;
    while (!connected && attempt < kDisplayAttempts) {
        if (attempt > 0)
            SDL_Delay(Uint32(attempt) * kDisplayPauseMilliseconds);
        attempt++;
        connected = connect(user);
    }
    if (attempts)
        *attempts = attempt;
    return connected;
}

bool koru_start_video()
{
    std::string first_refusal;
    auto start = [](void* user) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        std::string& refusal = *static_cast<std::string*>(user);
        if (refusal.empty())
            refusal = SDL_GetError();
        return false;
    };
    int attempts = 0;
    if (!koru_retry_display(start, &first_refusal, &attempts)) {
        koru_log("Can't start video: %s\n", SDL_GetError());
        return false;
    }
    // Said, so that a log shows how often the display turned a start away.
    if (attempts > 1)
        koru_log("Video started at attempt %d (refused before: %s)\n", attempts,
                 first_refusal.c_str());
    return true;
}

void koru_pump_messages(KoruWindow& w)
{
    SDL_PumpEvents();
    // Axis motion is read from the devices when wanted; its messages would
    // only pile up while the game is busy elsewhere.
    SDL_FlushEvent(SDL_JOYAXISMOTION);
    SDL_FlushEvent(SDL_JOYBALLMOTION);
    SDL_FlushEvent(SDL_JOYHATMOTION);
    SDL_FlushEvent(SDL_CONTROLLERAXISMOTION);
    SDL_FlushEvents(SDL_CONTROLLERTOUCHPADDOWN, SDL_CONTROLLERSENSORUPDATE);
    // Device messages (0x600 to 0x6FF) are left for koru_poll_devices on the
    // game thread, which owns the device records.
    const Uint32 ranges[2][2] = {{SDL_FIRSTEVENT, SDL_JOYAXISMOTION - 1},
                                 {SDL_FINGERDOWN, SDL_LASTEVENT}};
    SDL_Event events[32];
    for (const auto& range : ranges) {
        int n;
        while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, range[0], range[1])) > 0)
            for (int i = 0; i < n; i++)
                handle_message(w, events[i]);
    }
    KoruModeRequest request;
    {
        std::lock_guard lock(w.request_mutex);
        request = w.request;
        w.request.pending = false;
    }
    if (request.pending)
        switch_display_mode(w, request);
}

KoruWindow* koru_create_gl_window(const char* title, int width, int height, int depth,
                                  int alpha_bits, int depth_bits, int stencil_bits,
                                  int accumulation_bits)
{
    if (!koru_start_video())
        return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    note_display_scaling(driver);
    koru_display_modes();
    bool threaded = koru_option_bool("threaded", false);
    bool fullscreen = (depth & kKoruFullscreen) != 0 || koru_option_bool("fullscreen", false);
    koru_log("Options:\n");
    koru_log("%10s [%s]\n", "threaded:", threaded ? "on" : "off");
    // SDL lets a thread other than the one that started video create and
    // handle a window only where the system allows it: Xlib does, with the
    // locking SDL switches on. Elsewhere the game thread does it all.
    if (threaded && strcmp(driver, "x11") != 0) {
        koru_log("Message processing thread not available with the %s video driver; "
                 "messages handled on the game thread\n",
                 driver);
        threaded = false;
    }
    // The window's close box is a request to the game, never a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

    KoruWindow* w = new KoruWindow;
    w->title = title ? title : "";
    w->requested_width = width;
    w->requested_height = height;
    w->colour_bits = depth & 0xFF;
    w->alpha_bits = alpha_bits;
    w->depth_bits = depth_bits;
    w->stencil_bits = stencil_bits;
    w->accumulation_bits = accumulation_bits;
    w->fullscreen_wanted = fullscreen;
    w->threaded = threaded;

    koru_set_gl_attributes(*w);
    bool made = threaded ? start_message_thread(*w) : make_system_window(*w);
    // The context belongs to the game thread, which draws; the message
    // thread never touches GL.
    if (!made || !koru_create_gl_context(*w)) {
        close_window(w);
        return nullptr;
    }
    koru_start_input(*w);
    return w;
}

void koru_destroy_gl_window(KoruWindow* window)
{
    if (!window)
        return;
    koru_delete_gl_context(*window);
    close_window(window);
}

bool koru_begin_frame(KoruWindow* w, int* width, int* height)
{
    if (!w->visible)
        return false;
    w->window_mutex.lock();
    if (w->moving) {
        w->window_mutex.unlock();
        return false;
    }
    *width = w->client_width;
    *height = w->client_height;
    return true;
}

void koru_end_frame(KoruWindow* w)
{
    SDL_GL_SwapWindow(w->sdl_window);
    w->window_mutex.unlock();
}

bool koru_window_can_draw(KoruWindow* w)
{
    if (!w->visible)
        return false;
    std::lock_guard lock(w->window_mutex);
    return !w->moving;
}

void koru_set_display_mode(KoruWindow* w, int width, int height, bool fullscreen)
{
    std::lock_guard lock(w->request_mutex);
    w->request = KoruModeRequest{true, width, height, fullscreen};
}

bool koru_window_active(const KoruWindow* w)
{
    return w->active;
}

bool koru_window_threaded(const KoruWindow* w)
{
    return w->threaded;
}

bool koru_window_fullscreen(const KoruWindow* w)
{
    return w->fullscreen_active;
}

unsigned long koru_window_x11_id(KoruWindow* w)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w->sdl_window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}
