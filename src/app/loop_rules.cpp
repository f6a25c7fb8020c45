/*
 * Holds the main loop's decisions as functions of LoopState and the facts the caller supplies.
 * loop_state_initial seeds the state. Each frame the view is normalised, and each input event goes
 * through handle_key_event, which edits the state and returns KeyActions for the caller to carry
 * out. For each tic, plan_tic_controls and sim_tic_due decide where the controls go and whether
 * the simulation runs.
 */
#include "app/loop_rules.h"

namespace {

bool matches(uint32_t code, uint32_t bound)
{
    // An unbound control (0) never matches, even for code 0.
    return bound != 0 && code == bound;
}

bool is_quit_menu(int menu)
{
    // Esc does not close these two menus.
    return menu == kMenuQuit || menu == kMenuQuitNow;
}

constexpr uint32_t kTabCharacter = 9;

}  // namespace

LoopState loop_state_initial()
{
    LoopState s{};
    s.view_mode = kViewRiderEye;
    s.menu = kMenuNone;
    s.menu_at_frame_start = kMenuNone;
    s.orbit_angle = 0.0f;
    s.orbit_distance = 10.0f;
    s.orbit_height = 5.0f;
    s.track_camera = -1;
    return s;
}

ViewChoice normalise_view_mode(int view, const ViewFacts& f)
{
    // Later checks override earlier ones: without a track the result is always view 5, whatever
    // came before.
    if (f.has_track && view == kViewNoTrack)
        view = kViewRiderEye;
    bool local = f.has_viewed_rider && f.viewed_rider_local;
    if (f.spying && view == kViewTrackside)
        local = false;
    else if (local && view != kViewRiderEye && view != kViewEditor && view != kViewChase)
        view = kViewRiderEye;
    if (!f.has_viewed_rider)
        view = kViewTrackside;
    if (!f.has_track)
        view = kViewNoTrack;
    return ViewChoice{view, local};
}

int tab_view_mode(int view, bool editor_enabled)
{
    switch (view) {
    // Without the editor, TAB cycles 0, 3, 4, 0; with it, 0, 2, 3, 4, 0.
    case kViewRiderEye: return editor_enabled ? kViewEditor : kViewChase;
    case kViewEditor: return kViewChase;
    case kViewChase: return kViewTrackside;
    case kViewNoTrack: return kViewNoTrack;
    default: return kViewRiderEye;
    }
}

KeyActions handle_key_event(LoopState& s, const KeyCodes& codes, const KeyContext& c,
                            uint32_t code, bool pressed)
{
    KeyActions a{};
    a.camera_index = -1;

    // Close only sets quit; the rest of the event is still handled.
    if (matches(code, codes.close))
        s.quit = true;
    // menu_changed stays set until the loop clears it at the next frame start, so it covers every
    // later event in this frame.
    if (s.menu != s.menu_at_frame_start)
        s.menu_changed = true;
    if (matches(code, codes.cursor_left))
        s.mouse_held = pressed;

    bool to_menu;
    if (matches(code, codes.esc) && pressed) {
        if (s.menu == kMenuNone)
            s.menu = kMenuMain;
        else if (!is_quit_menu(s.menu))
            s.menu = kMenuNone;
        s.menu_item = 0;
        to_menu = s.menu != kMenuNone;
    } else {
        // While a menu is open every press goes to it; releases fall through to the rules below.
        to_menu = pressed && s.menu != kMenuNone;
    }
    if (to_menu) {
        // A key that opened or switched a menu is not also a choice in it.
        a.to_menu = !s.menu_changed;
        if (!c.has_track)
            s.view_mode = kViewNoTrack;
        return a;
    }

    // A key the editor uses produces no other action.
    if (s.view_mode == kViewEditor && c.editor_takes_key && c.editor_takes_key(code, pressed))
        return a;
    if (pressed && matches(code, codes.console))
        s.menu = kMenuChat;
    if (!c.has_track)
        return a;

    // Pause toggles only offline; online the key does nothing.
    if (pressed && matches(code, codes.pause) && !c.online)
        s.paused = !s.paused;
    if (pressed && matches(code, codes.step) && s.paused)
        a.run_tic_now = true;

    // Characters come as presses only.
    if (pressed && code == kTabCharacter) {
        if (s.view_mode == kViewEditor)
            a.settle_riders = true;
        s.view_mode = tab_view_mode(s.view_mode, c.editor_enabled);
        a.tab_pressed = true;
    }

    if (pressed && matches(code, codes.rewind))
        a.demo_seek = -1;
    if (pressed && matches(code, codes.skip))
        a.demo_seek = 1;

    // The player's own rider can be left only when online without a race slot or when spying.
    bool may_change_rider = !s.viewing_local || c.online_without_race_slot || c.spying;
    if (pressed && may_change_rider && matches(code, codes.previous))
        a.change_rider = -1;
    if (pressed && may_change_rider && matches(code, codes.next))
        a.change_rider = 1;

    if (pressed && matches(code, codes.screenshot) && s.view_mode != kViewEditor)
        a.screenshot = true;

    if (pressed && code >= '0' && code <= '9') {
        int digit = int(code - '0');
        a.select_camera = true;
        // The digit is capped at camera_count, minus one. With 3 cameras, 5 gives index 2, 0 gives
        // -1 (the free camera), and with no cameras every digit gives -1.
        a.camera_index = (c.camera_count < digit ? c.camera_count : digit) - 1;
    }
    return a;
}

bool sim_tic_due(bool paused, bool has_track, bool online, int64_t network_tic)
{
    if (paused || !has_track)
        return false;
    // Online, no tic runs until network_tic is positive.
    return !online || network_tic > 0;
}

TicPlan plan_tic_controls(int view, int menu, bool viewing_local, bool online)
{
    // With no menu, controls go to the editor, to nothing (no track), to the player's rider, or to
    // the camera; only the editor view offline skips the rest of the tic.
    if (menu == kMenuNone) {
        if (view == kViewEditor)
            return TicPlan{TicControl::editor, !online};
        if (view == kViewNoTrack)
            return TicPlan{TicControl::none, false};
        return TicPlan{viewing_local ? TicControl::rider : TicControl::camera, false};
    }
    if (view == kViewEditor)
        return TicPlan{TicControl::editor, !online};
    // The race waits while a menu is open over the player.
    return TicPlan{TicControl::none, !online && viewing_local};
}
