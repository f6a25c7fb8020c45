// Control capture: watching the keys and every axis the platform names
// until one of them has clearly been used, then binding it.
#include "files/capture.h"

#include "platform/input.h"
#include "platform/log.h"

#include <cmath>

namespace {

ControlCapture g_capture;

float axis_position(KoruAxis* axis)
{
    return float(koru_read_axis(axis)) / 32768.0f;
}

void close_axis(KoruAxis*& axis)
{
    if (axis) {
        koru_close_axis(axis);
        axis = nullptr;
    }
}

// Releases every axis the capture still holds and ends it.
void finish(ControlCapture& c)
{
    for (CaptureAxis& a : c.axes)
        close_axis(a.axis);
    c.axes.clear();
    c.target = nullptr;
    c.window = nullptr;
    c.key = 0;
}

// The binding's old axis goes: a binding has either a key or an axis.
void clear_binding(Binding& b)
{
    close_axis(b.axis);
    b.key_name = nullptr;
    b.key_code = 0;
    b.axis_name = nullptr;
    b.axis_low = 0.0f;
    b.axis_high = 1.0f;
    b.value = 0.0f;
}

void bind_axis(ControlCapture& c, CaptureAxis& a)
{
    Binding& b = *c.target;
    clear_binding(b);
    float travel = a.extreme - a.rest;
    b.axis_name = a.name;
    b.axis = a.axis;
    a.axis = nullptr;  // the binding holds it now
    b.axis_low = a.rest + travel / 16.0f;
    b.axis_high = a.rest + travel * 15.0f / 16.0f;
    finish(c);
}

void bind_key(ControlCapture& c)
{
    Binding& b = *c.target;
    const char* name = koru_button_name(c.window, c.key);
    uint32_t code = c.key;
    clear_binding(b);
    b.key_name = name;
    b.key_code = int32_t(code);
    finish(c);
}

}  // namespace

ControlCapture& control_capture()
{
    return g_capture;
}

bool capture_running(const ControlCapture& capture)
{
    return capture.target != nullptr;
}

void start_capture(ControlCapture& c, KoruWindow* window, Binding& target, double now, bool verbose)
{
    if (capture_running(c))
        finish(c);
    c.target = &target;
    c.window = window;
    c.esc = 0;
    if (!koru_button_code(window, "esc", &c.esc))
        c.esc = 0;
    c.key = 0;
    c.time = now;
    c.verbose = verbose;
    if (verbose)
        koru_log("Watching pots\n");
    int count = 0;
    const char* const* names = window ? koru_absolute_axes(window, &count) : nullptr;
    for (int i = 0; i < count; i++) {
        CaptureAxis a{names[i], koru_open_axis(window, names[i]), 0.0f, 0.0f};
        if (a.axis)
            a.rest = a.extreme = axis_position(a.axis);
        if (verbose)
            koru_log("\t%s %s\n", a.name, a.axis ? "Ok" : "Failed");
        c.axes.push_back(a);
    }
}

CaptureEnd capture_key(ControlCapture& c, uint32_t code, double now)
{
    if (!capture_running(c))
        return CaptureEnd::running;
    if (c.esc != 0 && code == c.esc) {
        cancel_capture(c);
        return CaptureEnd::cancelled;
    }
    // The close box is a request to quit, not a control one can hold.
    if (c.key == 0 && code != kKoruClose && koru_button_name(c.window, code)) {
        c.key = code;
        c.time = now;
    }
    return CaptureEnd::running;
}

CaptureEnd capture_tic(ControlCapture& c, double now)
{
    if (!capture_running(c))
        return CaptureEnd::running;
    for (CaptureAxis& a : c.axes) {
        if (!a.axis)
            continue;
        float v = axis_position(a.axis);
        if (std::fabs(v - a.rest) > std::fabs(a.extreme - a.rest)) {
            a.extreme = v;
            c.time = now;
        }
    }
    if (now - c.time > kCaptureSettle) {
        for (CaptureAxis& a : c.axes) {
            if (a.axis && std::fabs(a.extreme - a.rest) > kCaptureAxisTravel) {
                bind_axis(c, a);
                return CaptureEnd::axis;
            }
        }
    }
    // The same wait as the axes', so that an axis moved with the key has
    // qualified by the time the key would be taken.
    if (c.key != 0 && now - c.time > kCaptureSettle) {
        bind_key(c);
        return CaptureEnd::key;
    }
    return CaptureEnd::running;
}

void cancel_capture(ControlCapture& c)
{
    if (!capture_running(c))
        return;
    bool verbose = c.verbose;
    finish(c);
    if (verbose)
        koru_log("Done watching pots\n");
}
