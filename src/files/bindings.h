// Control bindings: each game control is bound to a key or to an axis of a
// device. The control vector the rider is driven with is rebuilt from the
// bindings every tic.
#pragma once
#include <cstdint>

struct KoruWindow;
struct KoruAxis;

struct Binding {
    const char* display_name;  // "Throttle", "Left", ...
    const char* key_name;      // or null
    int32_t key_code;          // resolved through the platform; 0 when none
    const char* axis_name;     // or null
    KoruAxis* axis;            // open axis handle, or null
    float axis_low;
    float axis_high;
    float value;               // 0..1: key down, or the scaled axis
};

enum BindingSlot {
    kBindThrottle, kBindFrontBrake, kBindRearBrake, kBindLeft, kBindRight, kBindClutch,
    kBindUpshift, kBindDownshift, kBindDab, kBindBackUp, kBindLeanForward, kBindLeanBackward,
    kBindPause, kBindStep, kBindRewind, kBindSkip, kBindPrevious, kBindNext, kBindConsole,
    kBindScreenshot, kBindingCount
};
// The first twelve bindings drive the rider; the rest are game keys.
constexpr int kRiderBindingCount = 12;
constexpr int kControlCount = 9;

// The bindings, in settings-file order, holding their defaults at start.
Binding* bindings();
// The settings-file key of a binding ("throttle_key", ...).
const char* binding_key(int slot);
// Puts every binding back to its default key.
void bindings_set_defaults();
// Asks the platform for the key code of the key name, or opens the axis.
void resolve_binding(KoruWindow* window, Binding& binding);
// Releases the axes of every binding.
void release_bindings();
// A key event: every binding of that key takes the value pressed ? 1 : 0.
void bindings_key_event(int32_t code, bool pressed);
// Clears the values of the rider bindings (the first twelve).
void bindings_clear_values();
// Reads the axis bindings and sums every binding into the nine controls:
// steer, throttle, front brake, rear brake, shift, clutch, sit/dab, back up, lean.
void rebuild_control_vector(float controls[kControlCount]);
