// Control capture: binding a control by using it. While a capture runs, the
// first named key pressed, or the first axis pushed well away from where it
// rested, becomes the binding. Both wait a quarter second after the last
// movement, so that a stick pushed through its travel is bound by where it
// ended up, and an axis moved together with a key wins over the key.
#pragma once
#include "files/bindings.h"

#include <cstdint>
#include <vector>

struct KoruWindow;
struct KoruAxis;

// Every axis the platform names, watched while capturing.
struct CaptureAxis {
    const char* name;  // interned by the platform
    KoruAxis* axis;    // null when it would not open
    float rest;        // raw / 32768 when the capture started
    float extreme;     // the value furthest from rest so far
};

struct ControlCapture {
    Binding* target;  // null while no capture runs
    KoruWindow* window;
    uint32_t esc;     // the code of "esc", which cancels
    uint32_t key;     // the captured key; 0 none yet
    double time;      // play clock of the start or of the last movement
    bool verbose;
    std::vector<CaptureAxis> axes;
};

enum class CaptureEnd { running, key, axis, cancelled };

// A quarter second without movement ends a capture.
constexpr double kCaptureSettle = 0.25;
// An axis is bound once its extreme lies this far from rest.
constexpr float kCaptureAxisTravel = 0.5f;

// The capture the controls menu starts and the main loop runs.
ControlCapture& control_capture();
bool capture_running(const ControlCapture& capture);

// Starts capturing for `target`: opens every axis the platform names and
// reads its rest. With `verbose`, logs "Watching pots" and each axis with
// "Ok" or "Failed".
void start_capture(ControlCapture& capture, KoruWindow* window, Binding& target, double now,
                   bool verbose);
// A key pressed while capturing: "esc" cancels; the first other key the
// platform has a name for is kept (typed characters have none). Returns
// cancelled or running; without a capture nothing happens.
CaptureEnd capture_key(ControlCapture& capture, uint32_t code, double now);
// Once a tic: follows the axes, and binds an axis or the kept key when they
// have settled. low and high of a bound axis lie 1/16 and 15/16 of the way
// from rest to the extreme, so the full range is reached short of the end of
// the travel. Ending releases every other opened axis and the binding's old
// axis. Without a capture nothing happens (running).
CaptureEnd capture_tic(ControlCapture& capture, double now);
// Stops a capture without binding anything (as "esc" does).
void cancel_capture(ControlCapture& capture);
