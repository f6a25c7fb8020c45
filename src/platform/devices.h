// KORU input devices: the records behind device buttons and axes.
//
// Every source of axes or device buttons is a device record with a printable
// name and a 15-bit device id: the window's cursor, joysticks and wheels
// (SDL joysticks), Xbox-style pads (SDL game controllers, named
// "XInputGamepad0" to "XInputGamepad3", with buttons numbered as the XInput
// button bits and stick Y pointing up), and optionally the mouse as a device
// of relative axes. Records live until the window closes: a device that is
// unplugged keeps its record (reading 0, sending nothing) and gets it back
// when plugged in again, so bindings made to it stay valid.
//
// Options:
//   "dinput"           on: joysticks and wheels are devices (off: only pads)
//   "xinput"           on: Xbox-style pads are "XInputGamepad%d" devices with
//                      the pad layout; off: they are plain joysticks
//   "dinputsticksonly" off: the mouse becomes the device "Mouse" too (motion
//                      as relative axes 0 and 1, wheel as axis 2; buttons
//                      left, right, middle, back, forward as 0 to 4)
#pragma once
#include <SDL_gamecontroller.h>
#include <SDL_joystick.h>
#include <cstddef>
#include <cstdint>
#include <vector>

struct KoruWindow;

enum class KoruDeviceKind { cursor, mouse, joystick, gamepad };

struct KoruDevice {
    KoruDeviceKind kind;
    char name[80];       // spaces and dots removed; "#2", "#3" for look-alikes
    char base_name[80];  // without the "#n"
    uint32_t id;         // in bits 16 to 30
    int button_count;
    int axis_count;
    int open_count;      // handles and bindings in use; events only while open
    bool relative;       // axes report motion since the last read
    bool attached;       // plugged in now
    int gamepad_slot;    // the number in "XInputGamepad%d", -1 for others
    SDL_JoystickID instance_id;  // -1 when not attached
    SDL_Joystick* joystick;
    SDL_GameController* controller;
};

struct KoruDeviceList {
    std::vector<KoruDevice*> devices;
    std::vector<const char*> absolute_axes;  // interned "<device> axis <n>"
    bool joysticks;   // option "dinput"
    bool gamepads;    // option "xinput"
    bool mouse;       // option "dinputsticksonly" off
    bool sdl_started; // the joystick subsystem is ours to stop
};

// The 15-bit hash of a device name in bits 16 to 30: E is the sum of the
// characters at even positions modulo 65536, O that of the odd ones modulo
// 256, and the id is ((O << 8) + E) << 16 masked with 0x7FFF0000.
uint32_t koru_device_name_hash(const char* name);
// The hash of the name, moved on by 0x10000 while it is 0 or already taken.
uint32_t koru_new_device_id(const KoruDeviceList& list, const char* name);
// The printable name of a device: the system's name with every blank and '.'
// removed ("Joystick" when nothing is left), then "#2", "#3", ... when a
// record already has that name.
void koru_device_name(const KoruDeviceList& list, const char* system_name, char* out,
                      size_t size);

// Reads the options, brings up SDL's joysticks and game controllers, and
// lists the devices present ("roll call"), the cursor device and, with
// "dinputsticksonly" off, the mouse.
void koru_start_devices(KoruWindow* window);
// Takes SDL's device events: devices plugged in or out, and button changes
// of open devices as timestamped events. Runs on the game thread.
void koru_poll_devices(KoruWindow* window);
// Closes and destroys every record ("Killing <name>" for each).
void koru_destroy_devices(KoruWindow* window);

// Without a window (null) there are no devices.
KoruDevice* koru_find_device(KoruWindow* window, const char* name);
const std::vector<KoruDevice*>& koru_devices(KoruWindow* window);
// The open count of a device goes up (opening it the first time) or down.
void koru_open_device(KoruWindow* window, KoruDevice* device);
void koru_release_device(KoruWindow* window, KoruDevice* device);
// The current value of an axis of the device (see koru_read_axis).
int koru_device_axis(KoruWindow* window, KoruDevice* device, int axis);
