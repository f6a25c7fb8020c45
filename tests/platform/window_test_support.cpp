// Xlib is kept out of the test files: its macros (None, Status, Bool...)
// collide with GoogleTest's names.
#include "window_test_support.h"

#include <X11/Xlib.h>

// A WM_DELETE_WINDOW message of the WM_PROTOCOLS kind, sent from a
// connection of its own as a window manager would.
bool send_window_close(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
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
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

