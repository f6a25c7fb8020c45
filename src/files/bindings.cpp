// The twenty control bindings, their defaults, their resolution through the
// platform's named controls and the control vector built from them.
#include "files/bindings.h"

#include "platform/input.h"
#include "platform/log.h"

namespace {

struct BindingDefault {
    const char* settings_key;
    const char* display_name;
    const char* key_name;
};

// Settings-file order; the index is the BindingSlot.
constexpr BindingDefault kDefaults[kBindingCount] = {
    {"throttle_key", "Throttle", "x"},
    {"front_brake_key", "Front Brake", "c"},
    {"rear_brake_key", "Rear Brake", "v"},
    {"left_key", "Left", "left"},
    {"right_key", "Right", "right"},
    {"clutch_key", "Clutch", "z"},
    {"upshift_key", "Upshift", "up"},
    {"downshift_key", "Downshift", "down"},
    {"dab_key", "Sit/Dab", "right ctrl"},
    {"back_up_key", "Back up", "b"},
    {"lean_forward_key", "Lean Forward", "n"},
    {"lean_backward_key", "Lean Backward", "m"},
    {"pause_key", "Pause", "pause"},
    {"step_key", "Step", "."},
    {"rewind_key", "Rewind", "\\"},
    {"skip_key", "Skip", "/"},
    {"prev_key", "Previous Bike", "["},
    {"next_key", "Next Bike", "]"},
    {"console_key", "Chat", "t"},
    {"screenshot_key", "Screenshot", "s"},
};

// Where each rider binding lands in the control vector, and with which sign.
struct ControlTarget {
    int control;
    float scale;
};

constexpr ControlTarget kTargets[kRiderBindingCount] = {
    {1, 1.0f},   // throttle
    {2, 1.0f},   // front brake
    {3, 1.0f},   // rear brake
    {0, 1.0f},   // left steers positive
    {0, -1.0f},  // right steers negative
    {5, 1.0f},   // clutch lever
    {4, 1.0f},   // upshift
    {4, -1.0f},  // downshift
    {6, 1.0f},   // sit/dab
    {7, 1.0f},   // back up
    {8, -1.0f},  // lean forward
    {8, 1.0f},   // lean backward
};

constexpr Binding default_binding(const BindingDefault& d)
{
    return Binding{d.display_name, d.key_name, 0, nullptr, nullptr, 0.0f, 1.0f, 0.0f};
}

// Built at compile time so the defaults hold before any start-up code runs.
Binding g_bindings[kBindingCount] = {
    default_binding(kDefaults[0]),  default_binding(kDefaults[1]),  default_binding(kDefaults[2]),
    default_binding(kDefaults[3]),  default_binding(kDefaults[4]),  default_binding(kDefaults[5]),
    default_binding(kDefaults[6]),  default_binding(kDefaults[7]),  default_binding(kDefaults[8]),
    default_binding(kDefaults[9]),  default_binding(kDefaults[10]), default_binding(kDefaults[11]),
    default_binding(kDefaults[12]), default_binding(kDefaults[13]), default_binding(kDefaults[14]),
    default_binding(kDefaults[15]), default_binding(kDefaults[16]), default_binding(kDefaults[17]),
    default_binding(kDefaults[18]), default_binding(kDefaults[19]),
};

void close_axis(Binding& binding)
{
    if (binding.axis) {
        koru_close_axis(binding.axis);
        binding.axis = nullptr;
    }
}

// (raw / 32768 - low) / (high - low), kept in [0, 1]. A range with high below
// low is a control pushed the other way. A range of zero width makes the
// quotient infinite (a step at low) or, exactly at low, not a number, which
// counts as 0.
float axis_value(int raw, float low, float high)
{
    float v = (float(raw) / 32768.0f - low) / (high - low);
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

}  // namespace

Binding* bindings()
{
    return g_bindings;
}

const char* binding_key(int slot)
{
    if (slot < 0 || slot >= kBindingCount)
        return nullptr;
    return kDefaults[slot].settings_key;
}

void bindings_set_defaults()
{
    for (int i = 0; i < kBindingCount; i++) {
        close_axis(g_bindings[i]);
        g_bindings[i] = default_binding(kDefaults[i]);
    }
}

void resolve_binding(KoruWindow* window, Binding& binding)
{
    close_axis(binding);
    binding.key_code = 0;
    binding.value = 0.0f;
    if (binding.axis_name) {
        binding.axis = koru_open_axis(window, binding.axis_name);
        if (!binding.axis)
            koru_log("No axis \"%s\" for %s\n", binding.axis_name, binding.display_name);
        return;
    }
    if (binding.key_name) {
        uint32_t code = 0;
        if (koru_button_code(window, binding.key_name, &code))
            binding.key_code = int32_t(code);
        else
            koru_log("No control \"%s\" for %s\n", binding.key_name, binding.display_name);
    }
}

void release_bindings()
{
    for (Binding& binding : g_bindings)
        close_axis(binding);
}

void bindings_key_event(int32_t code, bool pressed)
{
    if (code == 0)
        return;  // 0 is the code of a binding that has no key
    for (Binding& binding : g_bindings)
        if (binding.key_code == code)
            binding.value = pressed ? 1.0f : 0.0f;
}

void bindings_clear_values()
{
    for (int i = 0; i < kRiderBindingCount; i++)
        g_bindings[i].value = 0.0f;
}

void rebuild_control_vector(float controls[kControlCount])
{
    for (int i = 0; i < kControlCount; i++)
        controls[i] = 0.0f;
    for (Binding& binding : g_bindings)
        if (binding.axis)
            binding.value = axis_value(koru_read_axis(binding.axis), binding.axis_low,
                                       binding.axis_high);
    for (int i = 0; i < kRiderBindingCount; i++)
        controls[kTargets[i].control] += g_bindings[i].value * kTargets[i].scale;
}
