// Keys, characters, mouse buttons, close requests and the event queue, with
// a real window on the test X server.
#include "window_test_support.h"

#include <SDL.h>

#include <csignal>

namespace {

struct Expected {
    uint32_t code;
    bool pressed;
};

class KeysFromTheXServer : public testing::TestWithParam<const char*> {};

}  // namespace

// xdotool types the keys on the X server's keyboard; each becomes a key event, and Tab, Esc and Enter (for which SDL
// sends no text) and letters (SDL text) also become typed characters.
TEST_P(KeysFromTheXServer, ArriveAsKeyAndCharacterEvents)
{
    bool threaded = GetParam()[0] != 0;
    ScopedOptions options(GetParam());
    KoruWindow* w = open_test_window("Scrubline keys test");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(koru_window_threaded(w), threaded);
    settle(w);
    unsigned long id = koru_window_x11_id(w);
    ASSERT_NE(id, 0u);

    double before = koru_seconds();
    // Typed through the X server's keyboard (XTEST) into the focused window,
    // as a player types: keys merely sent to a window are not in the
    // server's key map and can be released again by SDL on a focus change.
    ASSERT_EQ(run("xdotool windowfocus --sync " + std::to_string(id) + " key Tab a Escape Return"), 0);
    // Frames go on meanwhile, as in the game.
    int width, height;
    if (koru_begin_frame(w, &width, &height))
        koru_end_frame(w);
    std::vector<KoruEvent> events = read_events(w, 12, 5.0);
    double after = koru_seconds();

    const Expected expected[] = {
        {0x100F, true}, {9, true},   {0x100F, false},  // Tab
        {0x101E, true}, {'a', true}, {0x101E, false},  // A
        {0x1001, true}, {27, true},  {0x1001, false},  // Esc
        {0x101C, true}, {13, true},  {0x101C, false},  // Enter
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); i++) {
        EXPECT_EQ(events[i].code, expected[i].code) << i;
        EXPECT_EQ(events[i].pressed, expected[i].pressed) << i;
        EXPECT_GE(events[i].time, before - 0.002) << i;
        EXPECT_LE(events[i].time, after) << i;
        if (i > 0) {
            EXPECT_GE(events[i].time, events[i - 1].time) << i;
        }
    }
    EXPECT_STREQ(koru_button_name(w, 0x100F), "Tab");
    EXPECT_STREQ(koru_button_name(w, 0x101E), "A");
    EXPECT_STREQ(koru_button_name(w, 0x1001), "Esc");
    EXPECT_STREQ(koru_button_name(w, 0x101C), "Enter");
    koru_destroy_gl_window(w);
}

INSTANTIATE_TEST_SUITE_P(GameThreadAndMessageThread, KeysFromTheXServer,
                         testing::Values("", "[threaded:yes]"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] ? "Threaded" : "GameThread");
                         });

TEST(Input, MouseButtonsAndTheCursor)
{
    KoruWindow* w = open_test_window("Scrubline mouse test");
    ASSERT_NE(w, nullptr);
    settle(w);
    unsigned long id = koru_window_x11_id(w);
    for (const char* button : {"1", "3", "2"})
        ASSERT_EQ(run("xdotool click --window " + std::to_string(id) + " " + button), 0);
    std::vector<KoruEvent> events = read_events(w, 6, 5.0);
    const Expected expected[] = {{0x2000, true}, {0x2000, false}, {0x2002, true},
                                 {0x2002, false}, {0x2001, true}, {0x2001, false}};
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); i++) {
        EXPECT_EQ(events[i].code, expected[i].code) << i;
        EXPECT_EQ(events[i].pressed, expected[i].pressed) << i;
    }

    // The cursor axes follow the pointer's motion over the window. The
    // motion is handed to SDL directly: moving the real pointer would race
    // with the other windows of a parallel test run.
    KoruAxis* x = koru_open_axis(w, "cursor-x");
    KoruAxis* y = koru_open_axis(w, "cursor y");  // not an axis name
    EXPECT_EQ(y, nullptr);
    y = koru_open_axis(w, "cursor axis 1");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 123;
    motion.motion.y = 45;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    settle(w, 0.05);
    EXPECT_EQ(koru_read_axis(x), 123);
    EXPECT_EQ(koru_read_axis(y), 45);
    EXPECT_EQ(koru_open_axis(w, "cursor.axis[2]"), nullptr);
    koru_close_axis(x);
    koru_close_axis(y);
    koru_destroy_gl_window(w);
}

// Every way a close can be asked for becomes the "Close" control.
TEST(Input, CloseRequestsBecomeTheCloseControl)
{
    const struct {
        const char* how;
        const char* options;
    } ways[] = {
        {"quit", ""},
        {"sigterm", ""},
        {"window", ""},
        {"quit", "[threaded:yes]"},
        {"sigterm", "[threaded:yes]"},
        {"window", "[threaded:yes]"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(testing::Message() << way.how << " " << way.options);
        ScopedOptions options(way.options);
        KoruWindow* w = open_test_window("Scrubline close test");
        ASSERT_NE(w, nullptr);
        settle(w);
        std::string how = way.how;
        if (how == "quit") {
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            ASSERT_EQ(SDL_PushEvent(&quit), 1);
        } else if (how == "sigterm") {
            ASSERT_EQ(raise(SIGTERM), 0);
        } else {
            ASSERT_TRUE(send_window_close(koru_window_x11_id(w)));
        }
        std::vector<KoruEvent> events = read_events(w, 2, 0.3);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, kKoruClose);
        EXPECT_TRUE(events[0].pressed);
        EXPECT_STREQ(koru_button_name(w, events[0].code), "Close");
        EXPECT_TRUE(koru_window_can_draw(w));  // the window stays until destroyed
        koru_destroy_gl_window(w);
    }
}

TEST(Input, TheQueueHolds256Events)
{
    KoruWindow* w = open_test_window("Scrubline queue test");
    ASSERT_NE(w, nullptr);
    settle(w);
    for (uint32_t i = 0; i < 256; i++)
        EXPECT_TRUE(koru_post_event(w, 0x1000 + i, i % 2 == 0, 1.0 + i));
    EXPECT_FALSE(koru_post_event(w, 0x1100, true, 300.0));  // the 257th is lost
    for (uint32_t i = 0; i < 256; i++) {
        KoruEvent e;
        ASSERT_TRUE(koru_next_event(w, &e));
        EXPECT_EQ(e.code, 0x1000 + i);
        EXPECT_EQ(e.pressed, i % 2 == 0);
        EXPECT_EQ(e.time, 1.0 + i);
    }
    KoruEvent e;
    EXPECT_FALSE(koru_next_event(w, &e));
    // Room again once read.
    EXPECT_TRUE(koru_post_event(w, 0x1100, true, 300.0));
    koru_destroy_gl_window(w);
}

TEST(Input, ATicTakesOnlyTheEventsOfItsTime)
{
    KoruWindow* w = open_test_window("Scrubline tic test");
    ASSERT_NE(w, nullptr);
    settle(w);
    double t = koru_seconds() + 100.0;
    koru_post_event(w, 0x101E, true, t + 0.001);
    koru_post_event(w, 0x101E, false, t + 0.002);
    koru_post_event(w, 0x1030, true, t + 0.003);
    KoruEvent e;
    ASSERT_TRUE(koru_next_event_before(w, t + 0.0025, &e));
    EXPECT_EQ(e.code, 0x101Eu);
    EXPECT_TRUE(e.pressed);
    ASSERT_TRUE(koru_next_event_before(w, t + 0.0025, &e));
    EXPECT_EQ(e.code, 0x101Eu);
    EXPECT_FALSE(e.pressed);
    EXPECT_FALSE(koru_next_event_before(w, t + 0.0025, &e));
    ASSERT_TRUE(koru_next_event_before(w, t + 0.003, &e));  // "not later than"
    EXPECT_EQ(e.code, 0x1030u);
    EXPECT_FALSE(koru_next_event(w, &e));
    koru_destroy_gl_window(w);
}
