// Run as the only client of an X server: tells whether the server keeps
// taking connections and keeps its state while clients come and go one at a
// time, as test programs do. Each round connects once (no retries), checks
// that the root window still carries the mark left by the first round, and
// disconnects, which leaves the server without clients. Exit status 0 when
// every round found the mark; otherwise 1, with the first failure on
// standard error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRounds = 40;
constexpr char kMark[] = "left by the first client";

bool has_mark(Display* display, Atom name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int got = XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 64, False,
                                 XA_STRING, &type, &format, &count, &after, &data);
    bool same = got == Success && data && count == sizeof kMark - 1 &&
                memcmp(data, kMark, sizeof kMark - 1) == 0;
    if (data)
        XFree(data);
    return same;
}

}  // namespace

int main()
{
    for (int round = 0; round < kRounds; round++) {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            fprintf(stderr, "round %d: the server refused the connection\n", round);
            return 1;
        }
        Atom name = XInternAtom(display, "SCRUBLINE_PROBE_MARK", False);
        if (round == 0) {
            XChangeProperty(display, DefaultRootWindow(display), name, XA_STRING, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(kMark),
                            int(sizeof kMark - 1));
            XSync(display, False);
        }
        if (!has_mark(display, name)) {
            fprintf(stderr, "round %d: the root window lost its mark (the server reset)\n",
                    round);
            XCloseDisplay(display);
            return 1;
        }
        XCloseDisplay(display);
    }
    return 0;
}
