// Control capture against the real platform: a window of the test X server
// for key names, and an SDL virtual joystick whose axes are pushed by hand.
// The capture's clock is handed in, so the quarter-second waits are steps
// of a number rather than time spent.
#include "files/capture.h"

#include "../platform/window_test_support.h"
#include "platform/devices.h"

#include <SDL.h>

#include <cstring>

namespace {

constexpr uint32_t key(uint32_t scan_code)
{
    return kKoruKeyBase + scan_code;
}

constexpr uint32_t kKeyQ = key(0x10);
constexpr uint32_t kKeyW = key(0x11);
constexpr uint32_t kKeyEsc = key(0x01);

class Capture : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        bindings_set_defaults();
        SDL_SetMainReady();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_WHEEL;
        desc.naxes = 3;
        desc.nbuttons = 2;
        desc.name = "Capture Stick";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        window = open_test_window("Scrubline capture test");
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < SDL_NumJoysticks() && !stick; i++)
            if (const char* name = SDL_JoystickNameForIndex(i); name && strcmp(name, "Capture Stick") == 0)
                stick = SDL_JoystickOpen(i);
        ASSERT_NE(stick, nullptr) << SDL_GetError();
        device = koru_find_device(window, "CaptureStick");
        ASSERT_NE(device, nullptr);
        settle(window, 0.05);
    }
    void TearDown() override
    {
        cancel_capture(capture);
        release_bindings();
        bindings_set_defaults();
        if (stick)
            SDL_JoystickClose(stick);
        if (window)
            koru_destroy_gl_window(window);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    }
    // Moves a stick axis and lets the platform see it.
    void push(int axis, int16_t raw)
    {
        SDL_JoystickSetVirtualAxis(stick, axis, raw);
        settle(window, 0.03);
    }

    KoruWindow* window = nullptr;
    SDL_Joystick* stick = nullptr;
    KoruDevice* device = nullptr;
    ControlCapture capture{};
    Binding& throttle = bindings()[kBindThrottle];
};

}  // namespace

// A named key is taken a quarter second after it was pressed; characters
// have no name and later keys do not replace it.
TEST_F(Capture, AKeyIsBoundOnceItHasSettled)
{
    start_capture(capture, window, throttle, 10.0, false);
    EXPECT_TRUE(capture_running(capture));
    EXPECT_EQ(device->open_count, 3) << "every axis is watched";

    EXPECT_EQ(capture_key(capture, 'q', 10.0), CaptureEnd::running);
    EXPECT_EQ(capture_key(capture, kKoruClose, 10.0), CaptureEnd::running);
    EXPECT_EQ(capture_tic(capture, 10.5), CaptureEnd::running) << "a character is not a key";
    EXPECT_EQ(capture_key(capture, kKeyQ, 11.0), CaptureEnd::running);
    EXPECT_EQ(capture_key(capture, kKeyW, 11.1), CaptureEnd::running);
    EXPECT_EQ(capture_tic(capture, 11.25), CaptureEnd::running);
    EXPECT_EQ(capture_tic(capture, 11.2578125), CaptureEnd::key);
    EXPECT_FALSE(capture_running(capture));

    EXPECT_EQ(uint32_t(throttle.key_code), kKeyQ);
    ASSERT_NE(throttle.key_name, nullptr);
    uint32_t code = 0;
    ASSERT_TRUE(koru_button_code(window, throttle.key_name, &code)) << throttle.key_name;
    EXPECT_EQ(code, kKeyQ) << "the name resolves back to the key";
    EXPECT_EQ(throttle.axis_name, nullptr);
    EXPECT_EQ(device->open_count, 0) << "the watched axes are released";

    // The new key drives the control, the old one no longer does.
    float controls[kControlCount];
    bindings_key_event(int32_t(key(0x2D)), true);  // "x", the old throttle
    rebuild_control_vector(controls);
    EXPECT_EQ(controls[1], 0.0f);
    bindings_key_event(int32_t(kKeyQ), true);
    rebuild_control_vector(controls);
    EXPECT_EQ(controls[1], 1.0f);
}

// A stick pushed from rest at 0 to full down: low and high lie 1/16 and
// 15/16 of the way, so low is above high. The axis wins over a key pressed
// with it, and the binding's old axis goes.
TEST_F(Capture, AnAxisPushedFromRestIsBoundWithItsRange)
{
    throttle.key_name = nullptr;
    throttle.axis_name = "CaptureStick axis 2";
    resolve_binding(window, throttle);
    ASSERT_NE(throttle.axis, nullptr);
    ASSERT_EQ(device->open_count, 1);

    start_capture(capture, window, throttle, 0.0, false);
    EXPECT_EQ(device->open_count, 4);
    capture_key(capture, kKeyQ, 0.0);
    push(1, -16384);
    EXPECT_EQ(capture_tic(capture, 0.125), CaptureEnd::running);
    push(1, -32768);
    EXPECT_EQ(capture_tic(capture, 0.25), CaptureEnd::running);
    push(1, -24000);  // back a little: the extreme stays
    EXPECT_EQ(capture_tic(capture, 0.375), CaptureEnd::running);
    EXPECT_EQ(capture_tic(capture, 0.5), CaptureEnd::running) << "only a quarter second since the last new extreme";
    EXPECT_EQ(capture_tic(capture, 0.5078125), CaptureEnd::axis);

    ASSERT_NE(throttle.axis_name, nullptr);
    EXPECT_STREQ(throttle.axis_name, "CaptureStick axis 1");
    EXPECT_NE(throttle.axis, nullptr);
    EXPECT_EQ(throttle.key_name, nullptr);
    EXPECT_EQ(throttle.key_code, 0);
    // The platform reads full down as -32767 of 32768.
    EXPECT_NEAR(throttle.axis_low, -0.0625, 1e-4);
    EXPECT_NEAR(throttle.axis_high, -0.9375, 1e-4);
    EXPECT_GT(throttle.axis_low, throttle.axis_high);
    EXPECT_EQ(device->open_count, 1) << "only the binding's own axis stays open";

    // Pushed down, the control opens; at rest it is closed.
    float controls[kControlCount];
    rebuild_control_vector(controls);
    EXPECT_NEAR(controls[1], (-24000.0 / 32768 + 0.0625) / (-0.9375 + 0.0625), 1e-3);
    push(1, -32768);
    rebuild_control_vector(controls);
    EXPECT_EQ(controls[1], 1.0f);
    push(1, 0);
    rebuild_control_vector(controls);
    EXPECT_EQ(controls[1], 0.0f);
}

// An axis that moves less than half its travel from rest is never bound;
// the key pressed meanwhile is, after the last movement has settled. The
// rest is where the stick was at the start, not the centre.
TEST_F(Capture, SmallAxisMovementsDoNotBindButDelayAKey)
{
    push(0, 8192);  // resting at 0.25
    start_capture(capture, window, throttle, 0.0, false);
    capture_key(capture, kKeyW, 0.0);
    push(0, 24575);  // 0.49997 above the rest
    EXPECT_EQ(capture_tic(capture, 0.25), CaptureEnd::running);
    EXPECT_EQ(capture_tic(capture, 0.5), CaptureEnd::running) << "the movement restarted the wait";
    EXPECT_EQ(capture_tic(capture, 0.5078125), CaptureEnd::key);
    EXPECT_EQ(uint32_t(throttle.key_code), kKeyW);
    EXPECT_EQ(throttle.axis, nullptr);
    EXPECT_EQ(device->open_count, 0);
}

// Esc ends the capture with the binding as it was; with verbosity on the
// watching is logged.
TEST_F(Capture, EscCancelsAndLeavesTheBindingAsItWas)
{
    LogCapture log;
    start_capture(capture, window, throttle, 5.0, true);
    capture_key(capture, kKeyQ, 5.0);
    push(2, -32768);
    EXPECT_EQ(capture_tic(capture, 5.1), CaptureEnd::running);
    EXPECT_EQ(capture_key(capture, kKeyEsc, 5.2), CaptureEnd::cancelled);
    EXPECT_FALSE(capture_running(capture));
    EXPECT_EQ(capture_tic(capture, 9.0), CaptureEnd::running) << "nothing is bound later";

    EXPECT_STREQ(throttle.key_name, "x");
    EXPECT_EQ(throttle.axis_name, nullptr);
    EXPECT_EQ(throttle.axis, nullptr);
    EXPECT_EQ(device->open_count, 0);
    EXPECT_NE(log.text().find("Watching pots\n"), std::string::npos) << log.text();
    for (int axis = 0; axis < 3; axis++) {
        std::string line = "\tCaptureStick axis " + std::to_string(axis) + " Ok\n";
        EXPECT_NE(log.text().find(line), std::string::npos) << line;
    }
    EXPECT_NE(log.text().find("Done watching pots\n"), std::string::npos);
}
