// The control bindings against the real platform: key names resolved on a
// window of the test X server, key events, and axes of SDL virtual joysticks.
#include "files/bindings.h"

#include "../platform/window_test_support.h"
#include "platform/devices.h"

#include <SDL.h>

#include <array>
#include <cstring>
#include <initializer_list>

namespace {

// Builds the code the platform's key table gives a scan code by adding kKoruKeyBase, so key(0x2D)
// is kKoruKeyBase + 0x2D, the code the table lists for "x".
constexpr uint32_t key(uint32_t scan_code)
{
    return kKoruKeyBase + scan_code;
}

// One expected default per binding, in binding index order, so row i is checked against
// bindings()[i] and binding_key(i).
struct DefaultRow {
    const char* settings_key;
    const char* display_name;
    const char* key_name;
    uint32_t code;  // from the platform's key table
};

// Sized by kBindingCount, so a row left out is zero-filled with null names and the defaults test
// fails on it, while an extra row does not compile.
const DefaultRow kDefaultRows[kBindingCount] = {
    {"throttle_key", "Throttle", "x", key(0x2D)},
    {"front_brake_key", "Front Brake", "c", key(0x2E)},
    {"rear_brake_key", "Rear Brake", "v", key(0x2F)},
    {"left_key", "Left", "left", key(0x14B)},
    {"right_key", "Right", "right", key(0x14D)},
    {"clutch_key", "Clutch", "z", key(0x2C)},
    {"upshift_key", "Upshift", "up", key(0x148)},
    {"downshift_key", "Downshift", "down", key(0x150)},
    {"dab_key", "Sit/Dab", "right ctrl", key(0x11D)},
    {"back_up_key", "Back up", "b", key(0x30)},
    {"lean_forward_key", "Lean Forward", "n", key(0x31)},
    {"lean_backward_key", "Lean Backward", "m", key(0x32)},
    {"pause_key", "Pause", "pause", key(0x45)},
    {"step_key", "Step", ".", key(0x34)},
    {"rewind_key", "Rewind", "\\", key(0x2B)},
    {"skip_key", "Skip", "/", key(0x35)},
    {"prev_key", "Previous Bike", "[", key(0x1A)},
    {"next_key", "Next Bike", "]", key(0x1B)},
    {"console_key", "Chat", "t", key(0x14)},
    {"screenshot_key", "Screenshot", "s", key(0x1F)},
};

using Controls = std::array<float, kControlCount>;

// Fills a fresh array through rebuild_control_vector so whole vectors compare with EXPECT_EQ; c
// starts uninitialised, so every one of the kControlCount entries must be written by the rebuild.
Controls control_vector()
{
    Controls c;
    rebuild_control_vector(c.data());
    return c;
}

// Resolves every binding against the window, as start-up would, so the keys and axes of all
// bindings become live together.
void resolve_all(KoruWindow* w)
{
    for (int i = 0; i < kBindingCount; i++)
        resolve_binding(w, bindings()[i]);
}

class Bindings : public testing::Test {
protected:
    void SetUp() override
    {
        // Lets SDL deliver joystick events while the test window is not focused; the axis test
        // relies on this to see virtual axis changes.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        // Bindings are shared global state, so each test starts from the defaults whatever the
        // previous test left behind.
        bindings_set_defaults();
    }
    void TearDown() override
    {
        // Axes are released before the defaults replace the names and before the window they were
        // opened through is destroyed.
        release_bindings();
        bindings_set_defaults();
        if (window)
            koru_destroy_gl_window(window);
        unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    }
    void open_window()
    {
        window = open_test_window("Scrubline bindings test");
        ASSERT_NE(window, nullptr);
        settle(window, 0.05);
    }
    // Stays null until open_window; the axis test destroys its own window and nulls this so
    // TearDown does not destroy it again.
    KoruWindow* window = nullptr;
};

}  // namespace

TEST_F(Bindings, DefaultsResolveToTheKeysOfTheKeyTable)
{
    // Collects log output so the unknown-name message can be found at the end.
    LogCapture log;
    open_window();
    for (int i = 0; i < kBindingCount; i++) {
        const DefaultRow& row = kDefaultRows[i];
        Binding& b = bindings()[i];
        EXPECT_STREQ(binding_key(i), row.settings_key);
        EXPECT_STREQ(b.display_name, row.display_name);
        ASSERT_NE(b.key_name, nullptr) << row.settings_key;
        EXPECT_STREQ(b.key_name, row.key_name);
        EXPECT_EQ(b.axis_name, nullptr);
        EXPECT_EQ(b.key_code, 0) << "unresolved until start-up asks the platform";
        // Set to 1 first so the check below proves resolving resets the value to 0.
        b.value = 1.0f;
        resolve_binding(window, b);
        EXPECT_EQ(uint32_t(b.key_code), row.code) << row.settings_key;
        EXPECT_EQ(b.value, 0.0f);
    }
    // Indexes outside 0..kBindingCount-1 give null instead of reading past the table.
    EXPECT_EQ(binding_key(-1), nullptr);
    EXPECT_EQ(binding_key(kBindingCount), nullptr);

    // A name the platform does not know leaves no code and says so.
    Binding& throttle = bindings()[kBindThrottle];
    throttle.key_name = "no such key";
    resolve_binding(window, throttle);
    EXPECT_EQ(throttle.key_code, 0);
    EXPECT_NE(log.text().find("No control \"no such key\" for Throttle\n"), std::string::npos);
}

TEST_F(Bindings, KeyEventsBuildTheControlVector)
{
    open_window();
    resolve_all(window);
    // index: steer, throttle, front brake, rear brake, shift, clutch, dab, back up, lean
    const struct {
        std::initializer_list<int> held;
        Controls expected;
    } rows[] = {
        {{}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{kBindLeft}, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{kBindRight}, {-1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{kBindLeft, kBindRight}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{kBindThrottle, kBindFrontBrake, kBindRearBrake}, {0, 1, 1, 1, 0, 0, 0, 0, 0}},
        {{kBindUpshift}, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {{kBindDownshift}, {0, 0, 0, 0, -1, 0, 0, 0, 0}},
        {{kBindUpshift, kBindDownshift}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{kBindClutch, kBindDab, kBindBackUp}, {0, 0, 0, 0, 0, 1, 1, 1, 0}},
        {{kBindLeanForward}, {0, 0, 0, 0, 0, 0, 0, 0, -1}},
        {{kBindLeanBackward}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        // Game keys drive no control.
        {{kBindPause, kBindStep, kBindConsole, kBindScreenshot}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Each row presses its keys, checks the vector, then releases them and checks for all zeros,
    // so no row inherits held keys; e.g. Left gives steer 1, Right -1, and both together cancel to
    // 0.
    for (const auto& row : rows) {
        for (int held : row.held)
            bindings_key_event(bindings()[held].key_code, true);
        EXPECT_EQ(control_vector(), row.expected) << "row with " << row.held.size() << " keys";
        for (int held : row.held)
            bindings_key_event(bindings()[held].key_code, false);
        EXPECT_EQ(control_vector(), Controls{}) << "released again";
    }

    // Clearing drops the rider's keys only.
    bindings_key_event(bindings()[kBindThrottle].key_code, true);
    bindings_key_event(bindings()[kBindPause].key_code, true);
    bindings_clear_values();
    EXPECT_EQ(bindings()[kBindThrottle].value, 0.0f);
    EXPECT_EQ(bindings()[kBindPause].value, 1.0f);

    // Every binding of the pressed key follows it; other codes touch nothing.
    Binding& rear = bindings()[kBindRearBrake];
    // Rear brake rebound to "c" shares front brake's code key(0x2E), so one press sets controls 2
    // and 3 together.
    rear.key_name = "c";
    resolve_binding(window, rear);
    bindings_key_event(int32_t(key(0x2E)), true);
    bindings_key_event(int32_t(key(0x10)), true);  // "q" is nobody's
    bindings_key_event(0, true);                   // the code of "no key"
    EXPECT_EQ(control_vector(), (Controls{0, 0, 1, 1, 0, 0, 0, 0, 0}));
}

TEST_F(Bindings, AxisBindingsScaleTheirRange)
{
    LogCapture log;
    SDL_SetMainReady();
    // Paired with SDL_QuitSubSystem at the end of the test.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_WHEEL;
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.name = "Binding Wheel";
    // A virtual wheel with two axes, so axis 0 and axis 1 exist while axis 7 below does not.
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
    open_window();
    SDL_Joystick* input = nullptr;
    // The virtual joystick's index is not fixed, so it is found by name; the handle opened here is
    // what moves its axes.
    for (int i = 0; i < SDL_NumJoysticks() && !input; i++)
        if (const char* name = SDL_JoystickNameForIndex(i); name && strcmp(name, "Binding Wheel") == 0)
            input = SDL_JoystickOpen(i);
    ASSERT_NE(input, nullptr) << SDL_GetError();
    // The platform lists the wheel without the space; both axis-name spellings below resolve to
    // this device.
    KoruDevice* device = koru_find_device(window, "BindingWheel");
    ASSERT_NE(device, nullptr);

    Binding& throttle = bindings()[kBindThrottle];
    Binding& right = bindings()[kBindRight];
    throttle.key_name = nullptr;
    throttle.axis_name = "BindingWheel axis 0";
    right.key_name = nullptr;
    // A second spelling of an axis name, which must resolve the same way as the "axis 0" form.
    right.axis_name = "BindingWheel.axis[1]";
    right.axis_low = 0.0f;
    right.axis_high = 1.0f;
    resolve_all(window);
    ASSERT_NE(throttle.axis, nullptr);
    ASSERT_NE(right.axis, nullptr);
    EXPECT_EQ(throttle.key_code, 0);
    // One open per resolved axis binding: throttle and right.
    EXPECT_EQ(device->open_count, 2);

    // Each row sets throttle's range, moves axis 0, and expects the scaled value both in control 1
    // and in the binding's value.
    const struct {
        int16_t raw;
        float low, high;
        float expected;
    } rows[] = {
        {16384, 0.1f, 0.9f, 0.5f},     // (0.5 - 0.1) / 0.8
        {-32768, 0.1f, 0.9f, 0.0f},    // below the range
        {32767, 0.1f, 0.9f, 1.0f},     // above it
        {0, -1.0f, 1.0f, 0.5f},        // a centred stick over the whole range
        {-16384, 0.5f, -0.5f, 1.0f},   // pushed the other way: low above high
        {0, 0.5f, -0.5f, 0.5f},
        {8192, 0.25f, 0.25f, 0.0f},    // no range: exactly at it counts as off
        {16384, 0.25f, 0.25f, 1.0f},   // and past it as full
    };
    for (const auto& row : rows) {
        throttle.axis_low = row.low;
        throttle.axis_high = row.high;
        SDL_JoystickSetVirtualAxis(input, 0, row.raw);
        SDL_JoystickSetVirtualAxis(input, 1, 8192);  // right: 0.25, steering -0.25
        // Lets the window take in the new axis positions before the vector is rebuilt.
        settle(window, 0.05);
        Controls c = control_vector();
        EXPECT_NEAR(c[1], row.expected, 1e-6) << row.raw << " in " << row.low << ".." << row.high;
        EXPECT_NEAR(throttle.value, row.expected, 1e-6);
        // Axis 1 at 8192 gives Right 0.25 in its 0..1 range, and Right steers negative, so steer
        // is -0.25 in every row.
        EXPECT_NEAR(c[0], -0.25f, 1e-6) << "an axis on Right steers negative";
    }

    // Unknown axes are reported and stay unopened; releasing closes the rest.
    Binding& clutch = bindings()[kBindClutch];
    clutch.key_name = nullptr;
    clutch.axis_name = "BindingWheel axis 7";
    // Axis 7 does not exist on a two-axis wheel, so resolving leaves the binding without an axis
    // and logs the name.
    resolve_binding(window, clutch);
    EXPECT_EQ(clutch.axis, nullptr);
    EXPECT_NE(log.text().find("No axis \"BindingWheel axis 7\" for Clutch\n"), std::string::npos);
    // Closes every opened axis: both pointers become null and the device's open count returns to
    // 0, while the names remain.
    release_bindings();
    EXPECT_EQ(throttle.axis, nullptr);
    EXPECT_EQ(right.axis, nullptr);
    EXPECT_EQ(device->open_count, 0);
    EXPECT_STREQ(throttle.axis_name, "BindingWheel axis 0") << "kept for the next resolve";

    // Back to the defaults: keys again, the unit range.
    bindings_set_defaults();
    EXPECT_STREQ(throttle.key_name, "x");
    EXPECT_EQ(throttle.axis_name, nullptr);
    EXPECT_EQ(throttle.axis_low, 0.0f);
    EXPECT_EQ(throttle.axis_high, 1.0f);

    // Teardown in reverse order of setup: the joystick handle, then the window, nulled so TearDown
    // skips it, then the subsystem.
    SDL_JoystickClose(input);
    koru_destroy_gl_window(window);
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
