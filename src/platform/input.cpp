// The event queue, the window's keyboard, text and mouse messages, and the
// names of controls and axes.
#include "platform/input.h"

#include "platform/clock.h"
#include "platform/key_names.h"
#include "platform/options.h"
#include "platform/window_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// Handle returned by koru_open_axis: the window, the device and the axis index, which was checked
// against the device's axis count when opened. It holds one open count on the device until
// koru_close_axis.
struct KoruAxis {
    KoruWindow* window;
    KoruDevice* device;
    int index;
};

namespace {

// Set in a queued code to mark a release; take_event strips it again, so posted codes must fit in
// the lower 31 bits.
constexpr uint32_t kReleaseBit = 0x80000000u;

// An SDL stamp older than this is not believed (the millisecond counter
// wrapped, or the event was stamped by another clock): it counts as now.
constexpr uint32_t kLongestEventAgeMilliseconds = 10000;

struct WindowControl {
    const char* name;
    uint32_t code;
};

// Controls that exist without any device. koru_button_code tries these names exactly first and
// loosely after key names; koru_button_name checks them before anything else.
const WindowControl kWindowControls[] = {
    {"Mouse Left", kKoruMouseLeft},
    {"Mouse Middle", kKoruMouseMiddle},
    {"Mouse Right", kKoruMouseRight},
    {"Close", kKoruClose},
};

struct Alias {
    const char* name;
    const char* target;
};

// Short names that koru_resolve_alias turns into full names before parsing. Most map onto the
// dotted device form that parse_device_control reads, such as "Mouse.key[0]" for the mouse
// device's left button.
const Alias kInputAliases[] = {
    {"cursor-left", "Mouse Left"},          {"cursor-middle", "Mouse Middle"},
    {"cursor-right", "Mouse Right"},        {"cursor-x", "cursor.axis[0]"},
    {"cursor-y", "cursor.axis[1]"},         {"mouse-x", "Mouse.axis[0]"},
    {"mouse-y", "Mouse.axis[1]"},           {"mouse-left", "Mouse.key[0]"},
    {"mouse-right", "Mouse.key[1]"},        {"mouse-middle", "Mouse.key[2]"},
    {"joystick-a-x", "Joystick1.axis[0]"},  {"joystick-a-y", "Joystick1.axis[1]"},
    {"joystick-a-1", "Joystick1.key[0]"},   {"joystick-a-2", "Joystick1.key[1]"},
    {"joystick-b-x", "Joystick2.axis[0]"},  {"joystick-b-y", "Joystick2.axis[1]"},
    {"joystick-b-1", "Joystick2.key[0]"},   {"joystick-b-2", "Joystick2.key[1]"},
};

// Registers the aliases once per process, even when input is started for several windows.
std::once_flag g_aliases_added;

// Before new work, the window's messages are handled here, unless a message
// thread does that; then the reader only gives it the processor.
void service_messages(KoruWindow& w)
{
    if (w.threaded)
        std::this_thread::yield();
    else
        koru_pump_messages(w);
}

bool ring_empty(KoruWindow& w)
{
    std::lock_guard lock(w.input_mutex);
    return w.ring.count == 0;
}

// Takes only the front entry. With limited set, an entry stamped after before stays queued; since
// posted stamps never decrease, no entry behind it could qualify either.
bool take_event(KoruWindow& w, bool limited, double before, KoruEvent* out)
{
    std::lock_guard lock(w.input_mutex);
    KoruEventRing& ring = w.ring;
    if (ring.count == 0)
        return false;
    const KoruEventRing::Entry& e = ring.entries[ring.head];
    if (limited && e.time > before)
        return false;
    out->code = e.code & ~kReleaseBit;
    out->pressed = (e.code & kReleaseBit) == 0;
    out->time = e.time;
    // The head wraps round the kSize entries; count, not head and tail, tells a full ring from an
    // empty one.
    ring.head = (ring.head + 1) % KoruEventRing::kSize;
    ring.count--;
    return true;
}

// Devices are polled only when the ring is empty, so queued window messages are delivered before
// device events. If the first take fails while events remain, the front one is past the limit;
// polling then would only add events stamped later still.
bool next_event(KoruWindow* w, bool limited, double before, KoruEvent* out)
{
    service_messages(*w);
    if (take_event(*w, limited, before, out))
        return true;
    if (!ring_empty(*w))
        return false;
    koru_poll_devices(w);
    return take_event(*w, limited, before, out);
}

// The character SDL sends no text for, but the game wants typed.
int control_character(SDL_Scancode key)
{
    switch (key) {
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    case SDL_SCANCODE_BACKSPACE: return 8;
    default: return -1;
    }
}

// Posts every code point below 256 of UTF-8 text as a typed character.
void post_text(KoruWindow& w, const char* text, double time)
{
    // Decodes one- and two-byte UTF-8. "é" (C3 A9) gives (0x03 << 6) | 0x29 = 0xE9 = 233 and is
    // posted as a press of code 233; a two-byte code above 255 is dropped by the check below.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned code;
        if (*p < 0x80) {
            code = *p++;
        } else if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
            code = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            p += 2;
        } else {
            // Longer sequences are beyond 255; skip the lead and its tail.
            p++;
            // Skips continuation bytes up to the next lead byte. The terminating 0 is not a
            // continuation byte, so the scan stops there.
            while ((*p & 0xC0) == 0x80)
                p++;
            continue;
        }
        if (code < 256)
            koru_post_event(&w, code, true, time);
    }
}

// The "Mouse" device numbers its buttons left, right, middle, back, forward.
int mouse_device_button(Uint8 sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

// Left, middle and right are posted as window controls. While w.mouse.open_id is nonzero, the same
// change is also posted as a button of the mouse device, so bindings of either kind see it.
void handle_mouse_button(KoruWindow& w, const SDL_MouseButtonEvent& e)
{
    bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
    double time = koru_event_time(e.timestamp);
    if (e.button == SDL_BUTTON_LEFT)
        koru_post_event(&w, kKoruMouseLeft, pressed, time);
    else if (e.button == SDL_BUTTON_MIDDLE)
        koru_post_event(&w, kKoruMouseMiddle, pressed, time);
    else if (e.button == SDL_BUTTON_RIGHT)
        koru_post_event(&w, kKoruMouseRight, pressed, time);
    uint32_t mouse_id = w.mouse.open_id;
    int n = mouse_device_button(e.button);
    // A mouse device button's code is the device id plus its number: the back button (X1) gives id
    // + 3.
    if (mouse_id && n >= 0)
        koru_post_event(&w, mouse_id + uint32_t(n), pressed, time);
}

// "<device>.<kind>[<n>]" or "<device> <word> <n>".
bool parse_device_control(const char* name, const char* kind, const char* word, char* device,
                          int* n)
{
    // Builds the sscanf formats at run time so one parser serves keys and axes. For kind "key" the
    // first format is "%63[^.].key[%d]", which reads "Mouse.key[2]" as device "Mouse" and n 2. The
    // width 63 fits the callers' 64-byte device buffers.
    char dotted[32], spaced[32];
    snprintf(dotted, sizeof dotted, "%%63[^.].%s[%%d]", kind);
    snprintf(spaced, sizeof spaced, "%%63s %s %%d", word);
    return sscanf(name, dotted, device, n) == 2 || sscanf(name, spaced, device, n) == 2;
}

// "0x1c": a scan code written out, up to 0x1ff.
bool parse_scan_code(const char* name, uint32_t* code)
{
    // Needs "0x" and at least one digit, and strtoul must consume the rest, so "0x1c " and "0x200"
    // both fail.
    if (name[0] != '0' || (name[1] != 'x' && name[1] != 'X') || !name[2])
        return false;
    char* end = nullptr;
    unsigned long value = strtoul(name + 2, &end, 16);
    if (*end || value > 0x1FF)
        return false;
    *code = kKoruKeyBase + uint32_t(value);
    return true;
}

}  // namespace

double koru_event_time(uint32_t sdl_timestamp)
{
    // Unsigned subtraction turns a stamp later than SDL_GetTicks into a huge age, which the check
    // below treats as now. With ticks 5000 and stamp 4980, the event lands 0.02 s before
    // koru_seconds().
    uint32_t age = SDL_GetTicks() - sdl_timestamp;
    if (age > kLongestEventAgeMilliseconds)
        age = 0;
    return koru_seconds() - age * 0.001;
}

bool koru_post_event(KoruWindow* w, uint32_t code, bool pressed, double time)
{
    std::lock_guard lock(w->input_mutex);
    KoruEventRing& ring = w->ring;
    // A full ring drops the event and returns false.
    if (ring.count == KoruEventRing::kSize)
        return false;
    // Stamps come from different SDL messages (a key and the text it typed)
    // and can step back by a hair; readers take events up to a time from the
    // front of the queue, so the stamps must never decrease.
    if (time < ring.last_time)
        time = ring.last_time;
    ring.last_time = time;
    int at = (ring.head + ring.count) % KoruEventRing::kSize;
    // A release is the code with kReleaseBit set. Typed characters are always posted as presses.
    ring.entries[at] = KoruEventRing::Entry{pressed ? code : code | kReleaseBit, time};
    ring.count++;
    return true;
}

bool koru_next_event(KoruWindow* w, KoruEvent* event)
{
    return next_event(w, false, 0.0, event);
}

bool koru_next_event_before(KoruWindow* w, double time, KoruEvent* event)
{
    return next_event(w, true, time, event);
}

void koru_handle_input_message(KoruWindow& w, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeat presses are kept: menus scroll by them.
        bool pressed = event.type == SDL_KEYDOWN;
        double time = koru_event_time(event.key.timestamp);
        SDL_Scancode key = event.key.keysym.scancode;
        // A key whose koru_scan_code_from_sdl result is 0 posts no key event, but can still post
        // its control character below.
        if (uint16_t scan = koru_scan_code_from_sdl(key))
            koru_post_event(&w, kKoruKeyBase + scan, pressed, time);
        int c = pressed ? control_character(key) : -1;
        // The control character goes in as its own typed event with the key's stamp, after the key
        // press.
        if (c >= 0)
            koru_post_event(&w, uint32_t(c), true, time);
        break;
    }
    case SDL_TEXTINPUT:
        post_text(w, event.text.text, koru_event_time(event.text.timestamp));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handle_mouse_button(w, event.button);
        break;
    case SDL_MOUSEMOTION:
        // The cursor position is always tracked. Relative motion is added up for the mouse
        // device's axes 0 and 1 only while that device is open.
        w.cursor_x = event.motion.x;
        w.cursor_y = event.motion.y;
        if (w.mouse.open_id) {
            w.mouse.motion[0] += event.motion.xrel;
            w.mouse.motion[1] += event.motion.yrel;
        }
        break;
    case SDL_MOUSEWHEEL:
        // One notch is 120, as wheel mice count it.
        if (w.mouse.open_id)
            w.mouse.motion[2] += event.wheel.y * 120;
        break;
    default:
        break;
    }
}

// Called per window: the aliases go in once, and the device records are started for this window.
void koru_start_input(KoruWindow& w)
{
    std::call_once(g_aliases_added, [] {
        for (const Alias& a : kInputAliases)
            koru_add_alias(a.name, a.target);
    });
    koru_start_devices(&w);
}

// Tries exact window controls, then key names, then loose window-control matches, then a
// written-out scan code, and last a device button. Because the loose match comes after key names,
// a key name that resembles a control keeps its key code.
bool koru_button_code(KoruWindow* w, const char* name, uint32_t* code)
{
    name = koru_resolve_alias(name);
    for (const WindowControl& c : kWindowControls) {
        if (strcmp(c.name, name) == 0) {
            *code = c.code;
            return true;
        }
    }
    uint16_t scan;
    if (koru_scan_code_from_name(name, &scan)) {
        *code = kKoruKeyBase + scan;
        return true;
    }
    for (const WindowControl& c : kWindowControls) {
        if (koru_names_match_loosely(c.name, name)) {
            *code = c.code;
            return true;
        }
    }
    if (parse_scan_code(name, code))
        return true;
    char device_name[64];
    int n = -1;
    if (!parse_device_control(name, "key", "button", device_name, &n))
        return false;
    KoruDevice* device = koru_find_device(w, device_name);
    // The button number goes in the bits below the device id, and anything above 255 is refused:
    // button 3 of a device with id 0x12340000 gets code 0x12340003.
    if (!device || n < 0 || n > 255 || n >= device->button_count)
        return false;
    // A bound button keeps its device open for the rest of the run.
    koru_open_device(w, device);
    *code = device->id + uint32_t(n);
    return true;
}

// Turns a code back into a name that koru_button_code accepts. Unknown codes give null: no id
// bits, a number above 255, or an id that no record has.
const char* koru_button_name(KoruWindow* w, uint32_t code)
{
    for (const WindowControl& c : kWindowControls)
        if (c.code == code)
            return c.name;
    // A scan code without a name comes back as "0x..." text, which parse_scan_code reads back to
    // the same code.
    if (code >= kKoruKeyBase && code <= kKoruKeyBase + 0x1FF) {
        uint16_t scan = uint16_t(code - kKoruKeyBase);
        if (const char* name = koru_scan_code_name(scan))
            return koru_intern(name);
        char hex[16];
        snprintf(hex, sizeof hex, "0x%x", scan);
        return koru_intern(hex);
    }
    uint32_t id = code & kKoruDeviceIdMask;
    uint32_t n = code & ~kKoruDeviceIdMask;
    if (!id || n > 255)
        return nullptr;
    for (KoruDevice* d : koru_devices(w)) {
        if (d->id == id) {
            char text[1100];
            // Uses the spaced "<name> button <n>" form, which parse_device_control also reads.
            snprintf(text, sizeof text, "%.1000s button %d", d->name, int(n));
            return koru_intern(text);
        }
    }
    return nullptr;
}

KoruAxis* koru_open_axis(KoruWindow* w, const char* name)
{
    name = koru_resolve_alias(name);
    char device_name[64];
    int n = -1;
    if (!parse_device_control(name, "axis", "axis", device_name, &n))
        return nullptr;
    KoruDevice* device = koru_find_device(w, device_name);
    if (!device || n < 0 || n >= device->axis_count)
        return nullptr;
    // Unlike a bound button, an axis handle gives its open count back in koru_close_axis.
    koru_open_device(w, device);
    return new KoruAxis{w, device, n};
}

int koru_read_axis(KoruAxis* axis)
{
    return koru_device_axis(axis->window, axis->device, axis->index);
}

void koru_close_axis(KoruAxis* axis)
{
    if (!axis)
        return;
    koru_release_device(axis->window, axis->device);
    delete axis;
}

const char* const* koru_absolute_axes(KoruWindow* w, int* count)
{
    *count = int(w->devices.absolute_axes.size());
    return w->devices.absolute_axes.data();
}
