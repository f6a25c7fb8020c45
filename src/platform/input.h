// KORU input: every input source as named controls.
//
// Buttons (keys, typed characters, mouse buttons, device buttons, the window's
// close request) arrive as timestamped press and release events in one queue
// per window; axes (cursor, mouse, joystick and gamepad axes) are read on
// demand as integers. Every button has a 31-bit control code and a printable
// name, every axis a name; the settings file stores the names.
//
// Control codes:
//   0x00 to 0xFF             a typed character, press events only
//   0x1000 + scan code       a key: PC set-1 scan code, +0x100 when extended
//   0x2000, 0x2001, 0x2002   "Mouse Left", "Mouse Middle", "Mouse Right"
//   0xDEAD                   "Close": the window's close request, press only
//   device id + n            button n (0 to 255) of a device, id in bits 16-30
#pragma once
#include <cstdint>

struct KoruWindow;
struct KoruAxis;

constexpr uint32_t kKoruKeyBase = 0x1000;
constexpr uint32_t kKoruMouseLeft = 0x2000;
constexpr uint32_t kKoruMouseMiddle = 0x2001;
constexpr uint32_t kKoruMouseRight = 0x2002;
constexpr uint32_t kKoruClose = 0xDEAD;
constexpr uint32_t kKoruDeviceIdMask = 0x7FFF0000;

struct KoruEvent {
    uint32_t code;
    bool pressed;
    double time;  // koru_seconds() of the moment the event happened
};

// Adds an event to the window's queue of 256; false (and the event dropped)
// when the queue is full.
bool koru_post_event(KoruWindow* window, uint32_t code, bool pressed, double time);

// The oldest queued event. Both readers first handle the window's pending
// messages (or, when a message thread does that, just yield), try the queue,
// and when it is empty take in the devices' button changes and try again.
bool koru_next_event(KoruWindow* window, KoruEvent* event);
// The oldest queued event if it happened at or before time; false otherwise,
// leaving it queued. This is how a tic takes only the input of its own time.
bool koru_next_event_before(KoruWindow* window, double time, KoruEvent* event);

// The control code of a name. Aliases are resolved first; then, in order:
// exact match with "Mouse Left", "Mouse Middle", "Mouse Right", "Close" and
// the key names; the same with the loose comparison (case and blanks); "0x1c"
// (a scan code up to 0x1ff); a device button as "<device>.key[<n>]" or
// "<device> button <n>", which opens the device. False for anything else.
// Names of keys and window controls need no window (null is fine).
bool koru_button_code(KoruWindow* window, const char* name, uint32_t* code);
// The printable name of a control code (interned), or null for codes without
// one (characters, unknown devices). Unnamed keys print as "0x<scan code>".
const char* koru_button_name(KoruWindow* window, uint32_t code);

// Opens an axis by name: "<device>.axis[<n>]" or "<device> axis <n>", after
// alias resolution ("cursor-x" is "cursor.axis[0]"). The first handle of a
// device opens it. Null when there is no such axis.
KoruAxis* koru_open_axis(KoruWindow* window, const char* name);
// Absolute axes read -32767 to 32767 (triggers 0 to 32767); the cursor reads
// window coordinates; a relative axis reads the motion since its last read.
int koru_read_axis(KoruAxis* axis);
// Releases the handle; the device closes with its last handle.
void koru_close_axis(KoruAxis* axis);

// Names of every absolute axis ("<device> axis <n>"), for the control setup.
const char* const* koru_absolute_axes(KoruWindow* window, int* count);
