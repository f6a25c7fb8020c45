// Input devices: the cursor, the mouse, SDL joysticks and game controllers.
#include "platform/devices.h"

#include "platform/log.h"
#include "platform/options.h"
#include "platform/window_record.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Pads take slots 0 to 3; the slot picks the record name "XInputGamepad<slot>", and a pad that
// finds all slots taken falls back to being a joystick.
constexpr int kMaxGamepads = 4;
constexpr int kMaxAxes = 100;
// Control codes are the device id plus a button number (see post_button), and ids step by 0x10000,
// so button numbers far below that bound stay clear of the next id.
constexpr int kMaxButtons = 256;  // what a control code can address
// Device names must survive "%63s" and "%63[^.]" when read back from the
// settings file, with room for a "#n".
constexpr size_t kMaxBaseName = 59;

// The pad's buttons in XInput bit order: button n is bit n of the XInput
// button word. Bits 10 and 11 are unused there, so nothing maps to them.
const SDL_GameControllerButton kPadButtons[16] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP,       SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,     SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_START,         SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,     SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,  SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,       SDL_CONTROLLER_BUTTON_INVALID,
    SDL_CONTROLLER_BUTTON_A,             SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,             SDL_CONTROLLER_BUTTON_Y,
};

// The pad's axes: left stick x and y, right stick x and y, left and right
// trigger.
const SDL_GameControllerAxis kPadAxes[6] = {
    SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,
    SDL_CONTROLLER_AXIS_RIGHTX,      SDL_CONTROLLER_AXIS_RIGHTY,
    SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

// Maps an SDL controller button to its bit in kPadButtons, or -1 for a button the table lacks,
// which post_button then drops. Entries 10 and 11 hold SDL_CONTROLLER_BUTTON_INVALID, which is -1,
// while the caller passes an 8-bit button value, so those entries are never returned.
int pad_button_number(int sdl_button)
{
    for (int n = 0; n < 16; n++)
        if (kPadButtons[n] == sdl_button)
            return n;
    return -1;
}

// Only Xbox 360 and Xbox One controllers count as pads; other game controllers stay joysticks.
bool is_xbox_pad(int index)
{
    if (!SDL_IsGameController(index))
        return false;
    SDL_GameControllerType type = SDL_GameControllerTypeForIndex(index);
    return type == SDL_CONTROLLER_TYPE_XBOX360 || type == SDL_CONTROLLER_TYPE_XBOXONE;
}

// Exact, case-sensitive match against every record, attached or not, so a detached device's name
// stays reserved.
bool name_taken(const KoruDeviceList& list, const char* name)
{
    for (const KoruDevice* d : list.devices)
        if (strcmp(d->name, name) == 0)
            return true;
    return false;
}

// Drops '.' and white space so the name reads back through "%63s" and "%63[^.]"; for example "Game
// Pad 2.0" becomes "GamePad20". Null or all-dropped input yields "Joystick". Output is cut to size
// - 1 bytes.
void strip_name(const char* system_name, char* out, size_t size)
{
    size_t n = 0;
    for (const char* p = system_name ? system_name : ""; *p && n + 1 < size; p++)
        if (*p != '.' && !isspace(static_cast<unsigned char>(*p)))
            out[n++] = *p;
    out[n] = 0;
    if (n == 0)
        snprintf(out, size, "Joystick");
}

// Both names are truncated to their fields before the id is hashed from the stored name. The list
// owns the new record until koru_destroy_devices deletes it.
KoruDevice* new_record(KoruDeviceList& list, KoruDeviceKind kind, const char* name,
                       const char* base_name)
{
    KoruDevice* d = new KoruDevice{};
    d->kind = kind;
    snprintf(d->name, sizeof d->name, "%s", name);
    snprintf(d->base_name, sizeof d->base_name, "%s", base_name);
    d->id = koru_new_device_id(list, d->name);
    d->gamepad_slot = -1;
    d->instance_id = -1;
    list.devices.push_back(d);
    return d;
}

// Only attached records match, because detach sets instance_id to -1 and leaves the record in
// place.
KoruDevice* find_by_instance(KoruDeviceList& list, SDL_JoystickID instance)
{
    for (KoruDevice* d : list.devices)
        if (d->attached && d->instance_id == instance)
            return d;
    return nullptr;
}

// A record left by a device of this kind and name that was unplugged.
KoruDevice* find_detached(KoruDeviceList& list, KoruDeviceKind kind, const char* base_name)
{
    for (KoruDevice* d : list.devices)
        if (!d->attached && d->kind == kind && strcmp(d->base_name, base_name) == 0)
            return d;
    return nullptr;
}

// Each axis name is "<device name> axis <i>", with the device name cut to 200 bytes to fit the
// buffer. Repeats are found by pointer comparison, so a reattached device adds its axes once only
// when koru_intern hands back the same pointer for the same text.
void list_absolute_axes(KoruDeviceList& list, const KoruDevice& d)
{
    for (int i = 0; i < d.axis_count; i++) {
        char text[256];
        snprintf(text, sizeof text, "%.200s axis %d", d.name, i);
        const char* name = koru_intern(text);
        if (!name || std::find(list.absolute_axes.begin(), list.absolute_axes.end(), name) !=
                         list.absolute_axes.end())
            continue;
        koru_log("Adding axis \"%s\"\n", name);
        list.absolute_axes.push_back(name);
    }
}

// A reattached device reuses the detached record with the same stripped base name, keeping its
// name and id; otherwise a new unique name like "GamePad20#2" is made.
void attach_joystick(KoruDeviceList& list, int index)
{
    const char* system_name = SDL_JoystickNameForIndex(index);
    const char* path = SDL_JoystickPathForIndex(index);
    koru_log("%s (%s)\n", system_name ? system_name : "?", path ? path : "no device path");
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        koru_log("Can't create \"%s\" (%s)\n", system_name ? system_name : "?", SDL_GetError());
        return;
    }
    int axes = std::max(SDL_JoystickNumAxes(joystick), 0);
    int buttons = std::max(SDL_JoystickNumButtons(joystick), 0);
    // A device with neither axes nor buttons is closed again and gets no record.
    if (axes == 0 && buttons == 0) {
        koru_log("Ignoring Dunsel device\n");
        SDL_JoystickClose(joystick);
        return;
    }
    koru_log("%d axes, %d keys\n", axes, buttons);
    // Counts are clamped so every bound axis and button stays within kMaxAxes and kMaxButtons.
    if (axes > kMaxAxes || buttons > kMaxButtons) {
        koru_log("Only the first %d axes and %d buttons of it can be bound\n", kMaxAxes,
                 kMaxButtons);
        axes = std::min(axes, kMaxAxes);
        buttons = std::min(buttons, kMaxButtons);
    }
    char base[kMaxBaseName + 1];
    strip_name(system_name, base, sizeof base);
    KoruDevice* d = find_detached(list, KoruDeviceKind::joystick, base);
    if (!d) {
        char name[80];
        koru_device_name(list, system_name, name, sizeof name);
        d = new_record(list, KoruDeviceKind::joystick, name, base);
    }
    d->joystick = joystick;
    d->instance_id = SDL_JoystickInstanceID(joystick);
    d->attached = true;
    d->axis_count = axes;
    d->button_count = buttons;
    list_absolute_axes(list, *d);
}

// False when all four pad slots are in use.
bool attach_gamepad(KoruDeviceList& list, int index)
{
    // Takes the lowest free slot; with slots 0 and 2 in use the new pad gets slot 1.
    bool used[kMaxGamepads] = {};
    for (const KoruDevice* d : list.devices)
        if (d->kind == KoruDeviceKind::gamepad && d->attached)
            used[d->gamepad_slot] = true;
    int slot = 0;
    while (slot < kMaxGamepads && used[slot])
        slot++;
    if (slot == kMaxGamepads)
        return false;
    char name[80];
    snprintf(name, sizeof name, "XInputGamepad%d", slot);
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    // Returns true even though nothing opened, so the caller does not retry the device as a
    // joystick.
    if (!controller) {
        koru_log("Can't create \"%s\" (%s)\n", name, SDL_GetError());
        return true;
    }
    // The record name is the slot name, so a pad plugged back in may take over another pad's old
    // record if it lands in that slot.
    KoruDevice* d = find_detached(list, KoruDeviceKind::gamepad, name);
    if (!d)
        d = new_record(list, KoruDeviceKind::gamepad, name, name);
    d->controller = controller;
    d->instance_id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    d->attached = true;
    d->gamepad_slot = slot;
    d->button_count = 16;
    d->axis_count = 6;
    koru_log("%s found\n", name);
    list_absolute_axes(list, *d);
    return true;
}

// An index whose instance id SDL cannot report (negative) is treated as known and skipped.
bool known_instance(KoruDeviceList& list, int index)
{
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    return instance < 0 || find_by_instance(list, instance) != nullptr;
}

// Takes on every joystick SDL lists that no record holds yet: the pads as
// pads while slots last, everything else as joysticks.
void attach_new_devices(KoruDeviceList& list)
{
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        if (known_instance(list, i))
            continue;
        if (list.gamepads && is_xbox_pad(i) && attach_gamepad(list, i))
            continue;
        if (list.joysticks)
            attach_joystick(list, i);
    }
}

// The record stays in the list, detached, so a device plugged back in can reuse it via
// find_detached.
void detach(KoruDeviceList& list, SDL_JoystickID instance)
{
    KoruDevice* d = find_by_instance(list, instance);
    if (!d)
        return;
    if (d->controller)
        SDL_GameControllerClose(d->controller);
    else if (d->joystick)
        SDL_JoystickClose(d->joystick);
    d->controller = nullptr;
    d->joystick = nullptr;
    d->attached = false;
    d->instance_id = -1;
    koru_log("%s unplugged\n", d->name);
}

void add_mouse(KoruDeviceList& list)
{
    koru_log("%s (%s)\n", "Mouse", "system mouse");
    koru_log("%d axes, %d keys\n", 3, 5);
    for (int i = 0; i < 3; i++)
        koru_log("axis %d is relative\n", i);
    KoruDevice* d = new_record(list, KoruDeviceKind::mouse, "Mouse", "Mouse");
    d->axis_count = 3;
    d->button_count = 5;
    d->relative = true;
    d->attached = true;
}

// Events for a device nobody has opened, or for a button past button_count (including -1 from
// pad_button_number), are dropped.
void post_button(KoruWindow* w, KoruDevice* d, int n, bool pressed, uint32_t timestamp)
{
    if (!d || d->open_count == 0 || n < 0 || n >= d->button_count)
        return;
    koru_post_event(w, d->id + uint32_t(n), pressed, koru_event_time(timestamp));
}

}  // namespace

// Bytes at even indices sum modulo 65536 and bytes at odd indices modulo 256; for "ab" that is
// even 97, odd 98, giving 98 * 256 + 97 = 25185 before the shift and mask. The shift leaves the
// low 16 bits zero for button numbers.
uint32_t koru_device_name_hash(const char* name)
{
    uint32_t even = 0, odd = 0;
    for (size_t i = 0; name[i]; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (i % 2 == 0)
            even = (even + c) % 65536;
        else
            odd = (odd + c) % 256;
    }
    return ((odd * 256 + even) << 16) & kKoruDeviceIdMask;
}

// Steps in 0x10000 increments, wrapping under kKoruDeviceIdMask, until the id is nonzero and
// unused by any record.
uint32_t koru_new_device_id(const KoruDeviceList& list, const char* name)
{
    uint32_t id = koru_device_name_hash(name);
    auto taken = [&list](uint32_t candidate) {
        for (const KoruDevice* d : list.devices)
            if (d->id == candidate)
                return true;
        return false;
    };
    while (id == 0 || taken(id))
        id = (id + 0x10000) & kKoruDeviceIdMask;
    return id;
}

// Tries the stripped base name, then "base#2", "base#3", and so on until no record has it.
void koru_device_name(const KoruDeviceList& list, const char* system_name, char* out, size_t size)
{
    char base[kMaxBaseName + 1];
    strip_name(system_name, base, sizeof base);
    snprintf(out, size, "%s", base);
    for (int n = 2; name_taken(list, out); n++)
        snprintf(out, size, "%s#%d", base, n);
}

// Options are read once here; the mouse record exists only when "dinputsticksonly" is set false.
void koru_start_devices(KoruWindow* w)
{
    KoruDeviceList& list = w->devices;
    list.joysticks = koru_option_bool("dinput", true);
    list.gamepads = koru_option_bool("xinput", true);
    list.mouse = !koru_option_bool("dinputsticksonly", true);
    if (list.joysticks || list.gamepads) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0)
            list.sdl_started = true;
        else
            koru_log("Can't start joysticks: %s\n", SDL_GetError());
    }
    // SDL is left unstarted when both joysticks and pads are disabled, and then no devices are
    // enumerated.
    int count = list.sdl_started ? SDL_NumJoysticks() : 0;

    if (!list.joysticks) {
        koru_log("DirectInput disabled\n");
    } else {
        koru_log("DirectInput roll call...\n");
        if (list.mouse)
            add_mouse(list);
        // This pass leaves Xbox pads alone when pads are enabled, so the next pass can give them
        // slots.
        for (int i = 0; i < count; i++) {
            if (known_instance(list, i))
                continue;
            if (list.gamepads && is_xbox_pad(i)) {
                const char* name = SDL_JoystickNameForIndex(i);
                const char* path = SDL_JoystickPathForIndex(i);
                koru_log("%s (%s)\n", name ? name : "?", path ? path : "no device path");
                koru_log("Ignoring XInput device\n");
                continue;
            }
            attach_joystick(list, i);
        }
        koru_log("End of DirectInput roll call\n");
    }

    if (!list.gamepads) {
        koru_log("XInput disabled\n");
    } else {
        koru_log("XInput roll call...\n");
        // A fifth pad has no slot; it is still usable as a joystick.
        for (int i = 0; i < count; i++)
            if (!known_instance(list, i) && is_xbox_pad(i) && !attach_gamepad(list, i) &&
                list.joysticks)
                attach_joystick(list, i);
        koru_log("End of XInput roll call\n");
    }

    // The cursor record is always added last, with two axes read from the window's cursor
    // position.
    KoruDevice* cursor = new_record(list, KoruDeviceKind::cursor, "cursor", "cursor");
    cursor->axis_count = 2;
    cursor->attached = true;
}

// Does nothing until koru_start_devices has started SDL.
void koru_poll_devices(KoruWindow* w)
{
    KoruDeviceList& list = w->devices;
    if (!list.sdl_started)
        return;
    SDL_Event events[32];
    int n;
    // The type range takes only SDL's joystick and controller events, which lie below the touch
    // events, and leaves the rest queued. Axis motion events are taken and ignored because axes
    // are read by polling in koru_device_axis.
    while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_JOYAXISMOTION,
                               SDL_FINGERDOWN - 1)) > 0) {
        for (int i = 0; i < n; i++) {
            const SDL_Event& e = events[i];
            switch (e.type) {
            case SDL_JOYDEVICEADDED:
            case SDL_CONTROLLERDEVICEADDED:
                // Scans every SDL index rather than the added one, so one event can attach several
                // devices and a second event finds them known.
                attach_new_devices(list);
                break;
            case SDL_JOYDEVICEREMOVED:
                detach(list, e.jdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                detach(list, e.cdevice.which);
                break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP: {
                // A pad's buttons come again as controller buttons below.
                KoruDevice* d = find_by_instance(list, e.jbutton.which);
                if (d && d->kind == KoruDeviceKind::joystick)
                    post_button(w, d, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN,
                                e.jbutton.timestamp);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                KoruDevice* d = find_by_instance(list, e.cbutton.which);
                if (d && d->kind == KoruDeviceKind::gamepad)
                    post_button(w, d, pad_button_number(e.cbutton.button),
                                e.type == SDL_CONTROLLERBUTTONDOWN, e.cbutton.timestamp);
                break;
            }
            default:
                break;
            }
        }
    }
}

// Records are deleted and pointers handed out earlier by koru_find_device or koru_devices become
// dangling; the mouse's open_id is cleared first.
void koru_destroy_devices(KoruWindow* w)
{
    KoruDeviceList& list = w->devices;
    w->mouse.open_id = 0;
    for (KoruDevice* d : list.devices) {
        if (d->kind == KoruDeviceKind::joystick || d->kind == KoruDeviceKind::gamepad ||
            d->kind == KoruDeviceKind::mouse)
            koru_log("Killing %s\n", d->name);
        if (d->controller)
            SDL_GameControllerClose(d->controller);
        else if (d->joystick)
            SDL_JoystickClose(d->joystick);
        delete d;
    }
    list.devices.clear();
    list.absolute_axes.clear();
    if (list.sdl_started)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    list.sdl_started = false;
}

KoruDevice* koru_find_device(KoruWindow* w, const char* name)
{
    if (!w)
        return nullptr;
    for (KoruDevice* d : w->devices.devices)
        if (strcmp(d->name, name) == 0)
            return d;
    return nullptr;
}

// A null window gets a shared empty list so callers can still iterate.
const std::vector<KoruDevice*>& koru_devices(KoruWindow* w)
{
    static const std::vector<KoruDevice*> none;
    return w ? w->devices.devices : none;
}

// Opens are counted; only the first one resets the mouse motion and makes that mouse the one fed
// by w->mouse.
void koru_open_device(KoruWindow* w, KoruDevice* d)
{
    if (d->open_count++ > 0)
        return;
    if (d->kind == KoruDeviceKind::mouse) {
        for (auto& m : w->mouse.motion)
            m = 0;
        w->mouse.open_id = d->id;
    }
}

// A release with no open count is ignored; only the last release clears the mouse's open_id.
void koru_release_device(KoruWindow* w, KoruDevice* d)
{
    if (d->open_count == 0 || --d->open_count > 0)
        return;
    if (d->kind == KoruDeviceKind::mouse)
        w->mouse.open_id = 0;
}

// Returns 0 for detached devices and out-of-range axes. Cursor axis 0 is x and any other is y;
// mouse axes return motion since the last read and reset it to 0.
int koru_device_axis(KoruWindow* w, KoruDevice* d, int axis)
{
    if (axis < 0 || axis >= d->axis_count || !d->attached)
        return 0;
    switch (d->kind) {
    case KoruDeviceKind::cursor:
        return axis == 0 ? w->cursor_x.load() : w->cursor_y.load();
    case KoruDeviceKind::mouse:
        return w->mouse.motion[axis].exchange(0);
    case KoruDeviceKind::joystick:
        // SDL reports -32768 to 32767; clamping the low end makes the range symmetric.
        return std::max(int(SDL_JoystickGetAxis(d->joystick, axis)), -32767);
    case KoruDeviceKind::gamepad: {
        int v = SDL_GameControllerGetAxis(d->controller, kPadAxes[axis]);
        // SDL's sticks point down for positive y; the pad layout points up.
        if (axis == 1 || axis == 3)
            v = -v;
        // Axes 4 and 5 are the triggers, reported from 0 up to 32767.
        if (axis >= 4)
            return std::clamp(v, 0, 32767);
        return std::clamp(v, -32767, 32767);
    }
    }
    return 0;
}
