// The main loop's decisions: view normalisation, TAB, pause and step, where
// keys go and which tics simulate.
#include "app/loop_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Codes far apart from each other and from characters, as the platform's
// key codes are.
constexpr KeyCodes kCodes = {
    /*close*/ 0xDEAD,  /*esc*/ 0x1001,    /*cursor_left*/ 0x2000, /*pause*/ 0x1045,
    /*step*/ 0x1034,   /*rewind*/ 0x102B, /*skip*/ 0x1035,        /*previous*/ 0x101A,
    /*next*/ 0x101B,   /*console*/ 0x1014, /*screenshot*/ 0x101F,
};
constexpr uint32_t kTab = 9;

KeyContext offline_with_track()
{
    KeyContext c{};
    c.has_track = true;
    c.camera_count = 3;
    return c;
}

// A riding state: a track, no menu, the local rider viewed from view.
LoopState riding(int view)
{
    LoopState s = loop_state_initial();
    s.view_mode = view;
    s.viewing_local = true;
    return s;
}

struct Press {
    uint32_t code;
    bool pressed;
};

// Feeds presses; returns how many simulation tics they and the tics of the
// frames between them run. One frame of `tics_per_frame` tics follows each
// event.
int tics_run(LoopState& s, const KeyContext& c, const std::vector<Press>& events,
             int tics_per_frame)
{
    int tics = 0;
    for (const Press& e : events) {
        KeyActions a = handle_key_event(s, kCodes, c, e.code, e.pressed);
        if (a.run_tic_now)
            tics++;
        for (int i = 0; i < tics_per_frame; i++)
            if (sim_tic_due(s.paused, c.has_track, c.online, 0))
                tics++;
    }
    return tics;
}

}  // namespace

TEST(app_view_modes, Normalisation)
{
    struct Case {
        int view;
        ViewFacts facts;  // track, viewed rider, rider local, spying
        int expected_view;
        bool expected_local;
    };
    const Case cases[] = {
        // No track: always the title screen.
        {0, {false, false, false, false}, 5, false},
        {3, {false, true, true, false}, 5, true},
        {5, {false, false, false, false}, 5, false},
        // A track loaded while the title showed: the rider's eye.
        {5, {true, true, true, false}, 0, true},
        // The local rider is seen from the rider's eye, editor and chase only.
        {0, {true, true, true, false}, 0, true},
        {2, {true, true, true, false}, 2, true},
        {3, {true, true, true, false}, 3, true},
        {4, {true, true, true, false}, 0, true},
        {1, {true, true, true, false}, 0, true},
        // Spying keeps the trackside view, the rider counting as another's.
        {4, {true, true, true, true}, 4, false},
        {3, {true, true, true, true}, 3, true},
        // Another rider may be watched from anywhere.
        {4, {true, true, false, false}, 4, false},
        {3, {true, true, false, false}, 3, false},
        // Nobody to view: trackside.
        {0, {true, false, false, false}, 4, false},
        {5, {true, false, false, false}, 4, false},
    };
    for (const Case& c : cases) {
        ViewChoice v = normalise_view_mode(c.view, c.facts);
        EXPECT_EQ(v.view_mode, c.expected_view)
            << "view " << c.view << " track " << c.facts.has_track << " rider "
            << c.facts.has_viewed_rider << " local " << c.facts.viewed_rider_local << " spy "
            << c.facts.spying;
        if (c.facts.has_viewed_rider) {
            EXPECT_EQ(v.viewing_local, c.expected_local) << "view " << c.view;
        }
    }
}

TEST(app_view_modes, TabTransitions)
{
    struct Case {
        int view;
        bool editor;
        int expected;
    };
    const Case cases[] = {
        {0, false, 3}, {0, true, 2}, {2, false, 3}, {2, true, 3}, {3, false, 4},
        {3, true, 4},  {4, false, 0}, {4, true, 0}, {5, false, 5}, {5, true, 5},
        {1, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tab_view_mode(c.view, c.editor), c.expected) << c.view << " " << c.editor;
}

TEST(app_view_modes, TabKeyCyclesRiderChaseTrackside)
{
    LoopState s = riding(kViewRiderEye);
    KeyContext c = offline_with_track();
    int seen[4];
    for (int& v : seen) {
        KeyActions a = handle_key_event(s, kCodes, c, kTab, true);
        EXPECT_TRUE(a.tab_pressed);
        v = s.view_mode;
    }
    EXPECT_EQ(seen[0], kViewChase);
    EXPECT_EQ(seen[1], kViewTrackside);
    EXPECT_EQ(seen[2], kViewRiderEye);
    EXPECT_EQ(seen[3], kViewChase);

    c.editor_enabled = true;
    s.view_mode = kViewRiderEye;
    handle_key_event(s, kCodes, c, kTab, true);
    EXPECT_EQ(s.view_mode, kViewEditor);
    KeyActions leave = handle_key_event(s, kCodes, c, kTab, true);
    EXPECT_EQ(s.view_mode, kViewChase);
    EXPECT_TRUE(leave.settle_riders);
}

TEST(app_view_modes, TabWithoutTrackChangesNothing)
{
    LoopState s = loop_state_initial();
    s.view_mode = kViewNoTrack;
    KeyContext c{};
    KeyActions a = handle_key_event(s, kCodes, c, kTab, true);
    EXPECT_FALSE(a.tab_pressed);
    EXPECT_EQ(s.view_mode, kViewNoTrack);
}

TEST(app_pause_and_step, StepRunsExactlyOneTicWhilePaused)
{
    LoopState s = riding(kViewRiderEye);
    KeyContext c = offline_with_track();
    // Running: every tic of a frame simulates.
    EXPECT_EQ(tics_run(s, c, {{0x1030, true}}, 4), 4);
    // Pausing: nothing runs, frame after frame.
    EXPECT_EQ(tics_run(s, c, {{kCodes.pause, true}, {kCodes.pause, false}}, 4), 0);
    EXPECT_TRUE(s.paused);
    // Each press of step is one tic; its release and other keys none.
    EXPECT_EQ(tics_run(s, c, {{kCodes.step, true}}, 4), 1);
    EXPECT_EQ(tics_run(s, c, {{kCodes.step, false}}, 4), 0);
    EXPECT_EQ(tics_run(s, c, {{kCodes.step, true}, {kCodes.step, false}, {kCodes.step, true}}, 4),
              2);
    EXPECT_EQ(tics_run(s, c, {{0x1030, true}, {0x1030, false}}, 4), 0);
    // Unpausing: the frames run again; step is an ordinary key then.
    EXPECT_EQ(tics_run(s, c, {{kCodes.pause, true}}, 4), 4);
    EXPECT_FALSE(s.paused);
    EXPECT_FALSE(handle_key_event(s, kCodes, c, kCodes.step, true).run_tic_now);
}

TEST(app_pause_and_step, PauseIsIgnoredOnline)
{
    LoopState s = riding(kViewRiderEye);
    KeyContext c = offline_with_track();
    c.online = true;
    handle_key_event(s, kCodes, c, kCodes.pause, true);
    EXPECT_FALSE(s.paused);
}

TEST(app_pause_and_step, PauseNeedsATrackAndNoMenu)
{
    LoopState s = riding(kViewRiderEye);
    KeyContext no_track{};
    handle_key_event(s, kCodes, no_track, kCodes.pause, true);
    EXPECT_FALSE(s.paused);

    KeyContext c = offline_with_track();
    s.menu = kMenuMain;
    s.menu_at_frame_start = kMenuMain;
    KeyActions a = handle_key_event(s, kCodes, c, kCodes.pause, true);
    EXPECT_TRUE(a.to_menu);
    EXPECT_FALSE(s.paused);
}

TEST(app_simulation_tics, WhichTicsSimulate)
{
    struct Case {
        bool paused, track, online;
        int64_t network_tic;
        bool expected;
    };
    const Case cases[] = {
        {false, true, false, 0, true},   {true, true, false, 0, false},
        {false, false, false, 0, false}, {false, true, true, 0, false},
        {false, true, true, 1, true},    {false, false, true, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim_tic_due(c.paused, c.track, c.online, c.network_tic), c.expected)
            << c.paused << c.track << c.online << c.network_tic;
}

TEST(app_simulation_tics, WhereControlsGo)
{
    struct Case {
        int view, menu;
        bool local, online;
        TicControl control;
        bool skipped;
    };
    const Case cases[] = {
        {0, kMenuNone, true, false, TicControl::rider, false},
        {3, kMenuNone, false, false, TicControl::camera, false},
        {4, kMenuNone, false, true, TicControl::camera, false},
        {2, kMenuNone, true, false, TicControl::editor, true},
        {2, kMenuNone, true, true, TicControl::editor, false},
        {5, kMenuNone, false, false, TicControl::none, false},
        // A menu over the local rider holds the race offline only.
        {0, kMenuMain, true, false, TicControl::none, true},
        {0, kMenuMain, true, true, TicControl::none, false},
        {4, kMenuMain, false, false, TicControl::none, false},
        {2, kMenuMain, true, false, TicControl::editor, true},
        {5, kMenuMain, false, false, TicControl::none, false},
    };
    for (const Case& c : cases) {
        TicPlan p = plan_tic_controls(c.view, c.menu, c.local, c.online);
        EXPECT_EQ(p.control, c.control) << c.view << " " << c.menu << " " << c.local;
        EXPECT_EQ(p.rest_skipped, c.skipped) << c.view << " " << c.menu << " " << c.local;
    }
}

TEST(app_keys, CloseQuitsFromAnywhere)
{
    for (int menu : {kMenuNone, kMenuMain, kMenuChat}) {
        LoopState s = loop_state_initial();
        s.menu = menu;
        s.menu_at_frame_start = menu;
        handle_key_event(s, kCodes, KeyContext{}, kCodes.close, true);
        EXPECT_TRUE(s.quit) << menu;
    }
}

TEST(app_keys, EscOpensAndClosesMenusButNotTheQuitMenu)
{
    LoopState s = riding(kViewRiderEye);
    KeyContext c = offline_with_track();
    s.menu_item = 3;
    KeyActions opened = handle_key_event(s, kCodes, c, kCodes.esc, true);
    EXPECT_EQ(s.menu, kMenuMain);
    EXPECT_EQ(s.menu_item, 0);
    // The menu changed during that event: the Esc itself still reaches the
    // new menu, but later presses of the same frame do not.
    EXPECT_TRUE(opened.to_menu);
    EXPECT_FALSE(handle_key_event(s, kCodes, c, 'a', true).to_menu);
    EXPECT_TRUE(s.menu_changed);

    // Next frame: Esc closes it.
    s.menu_changed = false;
    s.menu_at_frame_start = s.menu;
    handle_key_event(s, kCodes, c, kCodes.esc, true);
    EXPECT_EQ(s.menu, kMenuNone);

    for (int quit_menu : {kMenuQuit, kMenuQuitNow}) {
        s.menu = quit_menu;
        s.menu_at_frame_start = quit_menu;
        s.menu_changed = false;
        KeyActions a = handle_key_event(s, kCodes, c, kCodes.esc, true);
        EXPECT_EQ(s.menu, quit_menu);
        EXPECT_TRUE(a.to_menu);
    }
}

TEST(app_keys, MenuGetsPressesNotReleases)
{
    LoopState s = loop_state_initial();
    s.menu = kMenuMain;
    s.menu_at_frame_start = kMenuMain;
    KeyContext c{};
    EXPECT_TRUE(handle_key_event(s, kCodes, c, 'a', true).to_menu);
    EXPECT_FALSE(handle_key_event(s, kCodes, c, 0x101E, false).to_menu);
    EXPECT_EQ(s.view_mode, kViewNoTrack);
}

TEST(app_keys, MouseButtonAndConsoleKey)
{
    LoopState s = loop_state_initial();
    KeyContext c{};
    handle_key_event(s, kCodes, c, kCodes.cursor_left, true);
    EXPECT_TRUE(s.mouse_held);
    handle_key_event(s, kCodes, c, kCodes.cursor_left, false);
    EXPECT_FALSE(s.mouse_held);
    // The chat line opens even on the title screen.
    handle_key_event(s, kCodes, c, kCodes.console, true);
    EXPECT_EQ(s.menu, kMenuChat);
}

TEST(app_keys, GameKeysNeedATrack)
{
    LoopState s = riding(kViewChase);
    s.viewing_local = false;
    KeyContext c = offline_with_track();
    EXPECT_EQ(handle_key_event(s, kCodes, c, kCodes.rewind, true).demo_seek, -1);
    EXPECT_EQ(handle_key_event(s, kCodes, c, kCodes.skip, true).demo_seek, 1);
    EXPECT_EQ(handle_key_event(s, kCodes, c, kCodes.previous, true).change_rider, -1);
    EXPECT_EQ(handle_key_event(s, kCodes, c, kCodes.next, true).change_rider, 1);
    EXPECT_TRUE(handle_key_event(s, kCodes, c, kCodes.screenshot, true).screenshot);
    EXPECT_FALSE(handle_key_event(s, kCodes, c, kCodes.screenshot, false).screenshot);

    // The local rider cannot be swapped for another, unless spying.
    s.viewing_local = true;
    EXPECT_EQ(handle_key_event(s, kCodes, c, kCodes.next, true).change_rider, 0);
    c.spying = true;
    EXPECT_EQ(handle_key_event(s, kCodes, c, kCodes.next, true).change_rider, 1);

    // No screenshots of the editor.
    s.view_mode = kViewEditor;
    EXPECT_FALSE(handle_key_event(s, kCodes, c, kCodes.screenshot, true).screenshot);

    KeyContext no_track{};
    s.view_mode = kViewNoTrack;
    KeyActions a = handle_key_event(s, kCodes, no_track, kCodes.screenshot, true);
    EXPECT_FALSE(a.screenshot);
    EXPECT_EQ(handle_key_event(s, kCodes, no_track, kCodes.rewind, true).demo_seek, 0);
}

TEST(app_keys, DigitsSelectTrackCameras)
{
    LoopState s = riding(kViewTrackside);
    KeyContext c = offline_with_track();  // three cameras
    struct Case {
        char digit;
        int camera;
    };
    for (Case k : {Case{'0', -1}, Case{'1', 0}, Case{'3', 2}, Case{'4', 2}, Case{'9', 2}}) {
        KeyActions a = handle_key_event(s, kCodes, c, uint32_t(k.digit), true);
        EXPECT_TRUE(a.select_camera) << k.digit;
        EXPECT_EQ(a.camera_index, k.camera) << k.digit;
    }
    EXPECT_FALSE(handle_key_event(s, kCodes, c, 'a', true).select_camera);
}

TEST(app_keys, EditorTakesKeysFirst)
{
    LoopState s = riding(kViewEditor);
    KeyContext c = offline_with_track();
    c.editor_takes_key = [](uint32_t code, bool) { return code == kTab; };
    KeyActions a = handle_key_event(s, kCodes, c, kTab, true);
    EXPECT_FALSE(a.tab_pressed);
    EXPECT_EQ(s.view_mode, kViewEditor);
    handle_key_event(s, kCodes, c, kCodes.pause, true);
    EXPECT_TRUE(s.paused);
}
