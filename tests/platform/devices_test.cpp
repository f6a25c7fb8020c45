// Joysticks, wheels and pads, through SDL's virtual joysticks.
#include "platform/devices.h"

#include "window_test_support.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace {

// There is no window manager on the test display, so the window never has
// the focus; SDL drops joystick input of unfocused programs unless told.
class Devices : public testing::Test {
protected:
    // Set before each test and removed after, so the setting does not carry into other tests.
    void SetUp() override { setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1); }
    void TearDown() override { unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS"); }
};

// A 12-button, 3-axis wheel, as SDL would list a plain joystick.
SDL_VirtualJoystickDesc wheel_description(const char* name)
{
    // Zeroed first so every field not set here is empty; SDL accepts the description only with
    // version set to SDL_VIRTUAL_JOYSTICK_DESC_VERSION.
    SDL_VirtualJoystickDesc d = {};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_WHEEL;
    d.naxes = 3;
    d.nbuttons = 12;
    d.name = name;
    return d;
}

// A pad with the Xbox 360 controller's vendor and product numbers.
SDL_VirtualJoystickDesc pad_description()
{
    // Axis and button counts are SDL's game controller counts; under the default options the pad
    // is listed as "XInputGamepad0" rather than by its name.
    SDL_VirtualJoystickDesc d = {};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.vendor_id = 0x045E;
    d.product_id = 0x028E;
    d.name = "Virtual Pad";
    return d;
}

// The SDL joystick of the virtual device with this name (opened once more,
// so its values can be set).
SDL_Joystick* virtual_joystick(const char* name)
{
    // Matches SDL's names, not the cleaned names; the caller closes the returned joystick, and
    // null means no device had the name.
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        const char* n = SDL_JoystickNameForIndex(i);
        if (n && strcmp(n, name) == 0)
            return SDL_JoystickOpen(i);
    }
    return nullptr;
}

int device_index(SDL_JoystickID instance)
{
    // SDL_JoystickDetachVirtual takes a device index, and indices shift as devices come and go, so
    // the index is found afresh from the instance id; -1 if none matches.
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance)
            return i;
    return -1;
}

bool has_axis_name(KoruWindow* w, const char* name)
{
    int count = 0;
    const char* const* names = koru_absolute_axes(w, &count);
    for (int i = 0; i < count; i++)
        if (strcmp(names[i], name) == 0)
            return true;
    return false;
}

}  // namespace

TEST(DeviceIds, HashOfTheName)
{
    // For the two 0xFF bytes O and E are both 255, so 0xFFFF shifted up is masked to 0x7FFF0000;
    // the empty name sums to 0.
    const struct {
        const char* name;
        uint32_t id;
    } cases[] = {
        // E = sum of characters 0, 2, 4, ... mod 65536; O = sum of 1, 3, ...
        // mod 256; id = ((O * 256 + E) << 16) & 0x7FFF0000.
        {"AB", 0x42410000},     // O 0x42, E 0x41
        {"abc", 0x62C40000},    // O 98, E 97 + 99 = 196
        {"~a~a~", 0x437A0000},  // O 194, E 378: E carries into O's byte, bit 31 dropped
        {"\xff\xff", 0x7FFF0000},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(koru_device_name_hash(c.name), c.id) << c.name;
}

TEST(DeviceIds, TakenAndZeroIdsMoveOn)
{
    KoruDeviceList list = {};
    KoruDevice first = {}, second = {};
    // An empty name hashes to 0, which is passed over for the next step of 0x10000.
    EXPECT_EQ(koru_new_device_id(list, ""), 0x10000u);
    first.id = koru_new_device_id(list, "AB");
    EXPECT_EQ(first.id, 0x42410000u);
    list.devices.push_back(&first);
    // Each id already in the list moves the result up by 0x10000: 0x42410000, then 0x42420000,
    // then 0x42430000.
    second.id = koru_new_device_id(list, "AB");
    EXPECT_EQ(second.id, 0x42420000u);
    list.devices.push_back(&second);
    EXPECT_EQ(koru_new_device_id(list, "AB"), 0x42430000u);
    // At the top of the range the id wraps past 0.
    KoruDevice top = {};
    top.id = 0x7FFF0000;
    list.devices.push_back(&top);
    EXPECT_EQ(koru_new_device_id(list, "\xff\xff"), 0x10000u);
}

TEST(DeviceNames, BlanksAndDotsGoAndLookAlikesAreNumbered)
{
    KoruDeviceList list = {};
    KoruDevice a = {}, b = {};
    char name[80];
    // Blanks, tabs and dots are dropped from the SDL name; a name with nothing left becomes
    // "Joystick".
    koru_device_name(list, "Logitech G29 Driving Force Racing Wheel", name, sizeof name);
    EXPECT_STREQ(name, "LogitechG29DrivingForceRacingWheel");
    koru_device_name(list, "Mr. Pad\t2.0", name, sizeof name);
    EXPECT_STREQ(name, "MrPad20");
    koru_device_name(list, " . ", name, sizeof name);
    EXPECT_STREQ(name, "Joystick");
    koru_device_name(list, "Twin Stick", name, sizeof name);
    strcpy(a.name, name);
    list.devices.push_back(&a);
    // A name already held by a device in the list gets "#2", and one more twin "#3".
    koru_device_name(list, "Twin Stick", name, sizeof name);
    EXPECT_STREQ(name, "TwinStick#2");
    strcpy(b.name, name);
    list.devices.push_back(&b);
    koru_device_name(list, "Twin Stick", name, sizeof name);
    EXPECT_STREQ(name, "TwinStick#3");
    // Long names are cut so the settings file can read them back.
    koru_device_name(list, std::string(200, 'x').c_str(), name, sizeof name);
    EXPECT_LE(strlen(name), 59u);
}

// Runs the device test once per options string given at the instantiation below.
class DevicesOnEitherThread : public Devices, public testing::WithParamInterface<const char*> {
};

// Device messages are taken on the game thread whichever thread handles the
// window's.
TEST_P(DevicesOnEitherThread, WheelsAndPadsAreNamedReadAndSendTimedButtons)
{
    LogCapture log;
    // The parameter is an options string, empty or "[threaded:yes]", applied for the rest of the
    // test.
    ScopedOptions options(GetParam());
    SDL_SetMainReady();
    // The joystick subsystem is started and the virtual devices attached before the window opens,
    // so the window finds them when it first lists devices.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    SDL_VirtualJoystickDesc wheel = wheel_description("Test Wheel v.2");
    SDL_VirtualJoystickDesc pad = pad_description();
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&wheel), 0) << SDL_GetError();
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&pad), 0) << SDL_GetError();

    KoruWindow* w = open_test_window("Scrubline devices test");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(koru_window_threaded(w), GetParam()[0] != 0);
    settle(w);

    // "Test Wheel v.2" is found as "TestWheelv2", its blanks and dots gone.
    KoruDevice* wheel_device = koru_find_device(w, "TestWheelv2");
    KoruDevice* pad_device = koru_find_device(w, "XInputGamepad0");
    ASSERT_NE(wheel_device, nullptr);
    ASSERT_NE(pad_device, nullptr);
    EXPECT_EQ(wheel_device->button_count, 12);
    EXPECT_EQ(wheel_device->axis_count, 3);
    EXPECT_EQ(pad_device->button_count, 16);
    EXPECT_EQ(pad_device->axis_count, 6);
    // With no other device holding the same hash, each id is the plain hash of the cleaned name.
    EXPECT_EQ(wheel_device->id, koru_device_name_hash("TestWheelv2"));
    EXPECT_EQ(pad_device->id, koru_device_name_hash("XInputGamepad0"));
    EXPECT_NE(koru_find_device(w, "cursor"), nullptr);
    EXPECT_EQ(koru_find_device(w, "Mouse"), nullptr);  // only with dinputsticksonly off
    // Axes are numbered from 0, so the wheel's third axis is "axis 2" and "axis 3" does not exist.
    EXPECT_TRUE(has_axis_name(w, "TestWheelv2 axis 2"));
    EXPECT_TRUE(has_axis_name(w, "XInputGamepad0 axis 5"));
    EXPECT_FALSE(has_axis_name(w, "TestWheelv2 axis 3"));

    // Button names in both written forms; out of range fails.
    uint32_t code = 0;
    // The wheel has buttons 0 to 11, so 300 and 12 are refused, and a refused name does not open
    // the device.
    EXPECT_FALSE(koru_button_code(w, "TestWheelv2 button 300", &code));
    EXPECT_FALSE(koru_button_code(w, "TestWheelv2 button 12", &code));
    EXPECT_EQ(wheel_device->open_count, 0);
    ASSERT_TRUE(koru_button_code(w, "TestWheelv2.key[3]", &code));
    // A button's code is its device's id plus the button's number; the first accepted name opens
    // the device once.
    EXPECT_EQ(code, wheel_device->id + 3);
    EXPECT_EQ(wheel_device->open_count, 1);
    ASSERT_TRUE(koru_button_code(w, "TestWheelv2 button 3", &code));
    EXPECT_EQ(code, wheel_device->id + 3);
    // Either written form gives the same code, and the code maps back to the spaced form.
    EXPECT_STREQ(koru_button_name(w, code), "TestWheelv2 button 3");
    uint32_t pad_a = 0;
    ASSERT_TRUE(koru_button_code(w, "XInputGamepad0 button 12", &pad_a));  // A

    // SDL handles of the virtual devices, through which the test sets their axes and buttons.
    SDL_Joystick* wheel_input = virtual_joystick("Test Wheel v.2");
    SDL_Joystick* pad_input = virtual_joystick("Virtual Pad");
    ASSERT_TRUE(wheel_input && pad_input);

    KoruAxis* steering = koru_open_axis(w, "TestWheelv2.axis[0]");
    KoruAxis* left_y = koru_open_axis(w, "XInputGamepad0 axis 1");
    KoruAxis* right_x = koru_open_axis(w, "XInputGamepad0 axis 2");
    KoruAxis* trigger = koru_open_axis(w, "XInputGamepad0 axis 4");
    ASSERT_TRUE(steering && left_y && right_x && trigger);
    EXPECT_EQ(koru_open_axis(w, "XInputGamepad0 axis 6"), nullptr);

    // Event times must fall between this reading and the one after the events, with 2 ms of slack
    // below.
    double before = koru_seconds();
    SDL_JoystickSetVirtualAxis(wheel_input, 0, -12345);
    SDL_JoystickSetVirtualAxis(pad_input, SDL_CONTROLLER_AXIS_LEFTY, 20000);
    SDL_JoystickSetVirtualAxis(pad_input, SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    SDL_JoystickSetVirtualAxis(pad_input, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualButton(wheel_input, 3, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad_input, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    // Only the two button presses are waited for, up to 3 seconds; the axis changes are read below
    // instead. The events are sorted by code because presses on two devices need not arrive in a
    // fixed order.
    std::vector<KoruEvent> events = read_events(w, 2, 3.0);
    double after = koru_seconds();
    ASSERT_EQ(events.size(), 2u);
    std::sort(events.begin(), events.end(),
              [](const KoruEvent& a, const KoruEvent& b) { return a.code < b.code; });
    std::vector<uint32_t> codes = {events[0].code, events[1].code};
    std::vector<uint32_t> expected = {std::min(code, pad_a), std::max(code, pad_a)};
    EXPECT_EQ(codes, expected);
    for (const KoruEvent& e : events) {
        EXPECT_TRUE(e.pressed);
        EXPECT_GE(e.time, before - 0.002);
        EXPECT_LE(e.time, after);
    }

    EXPECT_EQ(koru_read_axis(steering), -12345);
    EXPECT_EQ(koru_read_axis(left_y), -20000);  // the pad's y points up
    // SDL's -32768 comes back as -32767.
    EXPECT_EQ(koru_read_axis(right_x), -32767);
    // The trigger's full press reads 32767; after it drops to -32768 below it reads 0.
    EXPECT_EQ(koru_read_axis(trigger), 32767);

    SDL_JoystickSetVirtualButton(wheel_input, 3, SDL_RELEASED);
    SDL_JoystickSetVirtualAxis(pad_input, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    // Releasing the button gives one event; the trigger's change gives none.
    events = read_events(w, 1, 3.0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, code);
    EXPECT_FALSE(events[0].pressed);
    EXPECT_EQ(koru_read_axis(trigger), 0);

    // Axes and SDL handles are closed before the window is destroyed and the subsystem stopped;
    // the log is read only after, so it holds the lines written while devices are killed.
    koru_close_axis(steering);
    koru_close_axis(left_y);
    koru_close_axis(right_x);
    koru_close_axis(trigger);
    SDL_JoystickClose(wheel_input);
    SDL_JoystickClose(pad_input);
    koru_destroy_gl_window(w);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);

    std::string text = log.text();
    for (const char* line : {"DirectInput roll call...\n", "Ignoring XInput device\n",
                             "12 keys\n", "Adding axis \"TestWheelv2 axis 0\"\n",
                             "End of DirectInput roll call\n", "XInput roll call...\n",
                             "XInputGamepad0 found\n", "End of XInput roll call\n",
                             "Killing TestWheelv2\n", "Killing XInputGamepad0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// "" runs with device messages on the game thread and "[threaded:yes]" with a separate message
// thread; each instance is named for which.
INSTANTIATE_TEST_SUITE_P(GameThreadAndMessageThread, DevicesOnEitherThread,
                         testing::Values("", "[threaded:yes]"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] ? "Threaded" : "GameThread");
                         });

TEST_F(Devices, DevicesComeAndGoWhileTheGameRuns)
{
    KoruWindow* w = open_test_window("Scrubline hot-plug test");
    ASSERT_NE(w, nullptr);
    settle(w);
    EXPECT_EQ(koru_find_device(w, "Stick"), nullptr);

    // Two devices with one SDL name, plus the pad, plugged in while the window is already running.
    SDL_VirtualJoystickDesc stick = wheel_description("Stick");
    SDL_VirtualJoystickDesc twin = wheel_description("Stick");
    SDL_VirtualJoystickDesc pad = pad_description();
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&stick), 0) << SDL_GetError();
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&twin), 0) << SDL_GetError();
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&pad), 0) << SDL_GetError();
    settle(w);
    KoruDevice* first = koru_find_device(w, "Stick");
    // The second "Stick" is named "Stick#2" and given its own id.
    KoruDevice* second = koru_find_device(w, "Stick#2");
    KoruDevice* pad_device = koru_find_device(w, "XInputGamepad0");
    ASSERT_TRUE(first && second && pad_device);
    EXPECT_NE(first->id, second->id);
    EXPECT_TRUE(has_axis_name(w, "Stick#2 axis 0"));

    KoruAxis* axis = koru_open_axis(w, "Stick#2 axis 1");
    ASSERT_NE(axis, nullptr);
    // The device record keeps SDL's instance id, which finds the SDL joystick to drive.
    SDL_Joystick* input = SDL_JoystickFromInstanceID(second->instance_id);
    ASSERT_NE(input, nullptr);
    SDL_JoystickSetVirtualAxis(input, 1, 777);
    settle(w, 0.05);
    EXPECT_EQ(koru_read_axis(axis), 777);

    // Unplugged: the record stays, reading nothing.
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_index(
                  second->instance_id)),
              0)
        << SDL_GetError();
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_index(
                  pad_device->instance_id)),
              0)
        << SDL_GetError();
    settle(w);
    EXPECT_FALSE(second->attached);
    EXPECT_FALSE(pad_device->attached);
    EXPECT_EQ(koru_read_axis(axis), 0);
    // The lookup still finds the detached record by its numbered name.
    EXPECT_EQ(koru_find_device(w, "Stick#2"), second);

    // Plugged in again: the same records come back to life.
    uint32_t id = second->id;
    // The same descriptions are attached again; the old records are matched, so no "Stick#3" or
    // "XInputGamepad1" appears and the id is kept.
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&twin), 0);
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&pad), 0);
    settle(w);
    EXPECT_TRUE(second->attached);
    EXPECT_TRUE(pad_device->attached);
    EXPECT_EQ(second->id, id);
    EXPECT_EQ(koru_find_device(w, "Stick#3"), nullptr);
    EXPECT_EQ(koru_find_device(w, "XInputGamepad1"), nullptr);
    // Looked up again because the reattached device has a new SDL instance id.
    input = SDL_JoystickFromInstanceID(second->instance_id);
    ASSERT_NE(input, nullptr);
    SDL_JoystickSetVirtualAxis(input, 1, -555);
    settle(w, 0.05);
    EXPECT_EQ(koru_read_axis(axis), -555);
    koru_close_axis(axis);
    koru_destroy_gl_window(w);
}

TEST_F(Devices, OptionsChooseWhichDevicesThereAre)
{
    // With xinput off the pad keeps its own name, cleaned to "VirtualPad"; dinputsticksonly off
    // adds a relative "Mouse".
    const struct {
        const char* options;
        const char* pad_name;  // what the pad is called, or null
        bool wheel;
        bool mouse;
    } cases[] = {
        {"", "XInputGamepad0", true, false},
        {"[xinput:off]", "VirtualPad", true, false},
        {"[dinput:off]", "XInputGamepad0", false, false},
        {"[dinput:off][xinput:off]", nullptr, false, false},
        {"[dinputsticksonly:off]", "XInputGamepad0", true, true},
    };
    // The subsystem and virtual devices are set up once, and each case's window finds them again.
    SDL_SetMainReady();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    SDL_VirtualJoystickDesc wheel = wheel_description("Wheel");
    SDL_VirtualJoystickDesc pad = pad_description();
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&wheel), 0);
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&pad), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ScopedOptions options(c.options);
        KoruWindow* w = open_test_window("Scrubline options test");
        ASSERT_NE(w, nullptr);
        settle(w);
        // One device beyond those in the table is counted in every case, plus one for each device
        // the case expects.
        size_t expected = 1 + (c.pad_name ? 1 : 0) + (c.wheel ? 1 : 0) + (c.mouse ? 1 : 0);
        EXPECT_EQ(koru_devices(w).size(), expected);
        if (c.pad_name) {
            EXPECT_NE(koru_find_device(w, c.pad_name), nullptr);
        }
        EXPECT_EQ(koru_find_device(w, "Wheel") != nullptr, c.wheel);
        KoruDevice* mouse = koru_find_device(w, "Mouse");
        EXPECT_EQ(mouse != nullptr, c.mouse);
        if (mouse) {
            EXPECT_TRUE(mouse->relative);
            // The mouse aliases reach it; motion reads once, then 0.
            KoruAxis* x = koru_open_axis(w, "mouse-x");
            ASSERT_NE(x, nullptr);
            uint32_t left = 0;
            ASSERT_TRUE(koru_button_code(w, "mouse-left", &left));
            // "mouse-left" maps to the mouse's button 0, whose code is the mouse's id.
            EXPECT_EQ(left, mouse->id);
            SDL_Event motion = {};
            motion.type = SDL_MOUSEMOTION;
            motion.motion.xrel = 7;
            ASSERT_EQ(SDL_PushEvent(&motion), 1);
            ASSERT_EQ(SDL_PushEvent(&motion), 1);
            settle(w, 0.05);
            // Two motions of 7 are summed into 14 on the first read; the next read gives 0 as no
            // new motion came.
            EXPECT_EQ(koru_read_axis(x), 14);
            EXPECT_EQ(koru_read_axis(x), 0);
            koru_close_axis(x);
        }
        koru_destroy_gl_window(w);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
