// Xlib is kept out of the test files: its macros (None, Status, Bool...)
// collide with GoogleTest's names.
#include "display_test_support.h"

#include "platform/window.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

// A connection of the test's own, opened under the game's retry policy.
Display* open_display()
{
    Display* display = nullptr;
    auto connect = [](void* out) {
        *static_cast<Display**>(out) = XOpenDisplay(nullptr);
        return *static_cast<Display**>(out) != nullptr;
    };
    koru_retry_display(connect, &display, nullptr);
    return display;
}

}  // namespace

bool start_test_video()
{
    bool started = koru_start_video();
    pin_mesa_drivers();
    return started;
}

void pin_mesa_drivers()
{
    dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    dlopen(SL_MESA_DRI_DIR "/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
}

void stop_test_video(bool* started)
{
    if (*started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    *started = false;
}

// A WM_DELETE_WINDOW message of the WM_PROTOCOLS kind, as a window manager
// sends it.
bool send_window_close(unsigned long window)
{
    Display* display = open_display();
    if (!display)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return sent != 0;
}

unsigned long root_window_id()
{
    Display* display = open_display();
    if (!display)
        return 0;
    unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}
