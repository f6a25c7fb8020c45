// The main loop's decisions, as plain functions of its state: which view a
// frame is drawn from, where a key goes, what TAB switches to, whether a tic
// simulates. The loop (main_loop.cpp) gathers the facts and carries out what
// these return, so the rules can be checked without a window.
#pragma once
#include "files/bindings.h"

#include <cstdint>

// View modes: the camera a frame is drawn from.
constexpr int kViewRiderEye = 0;
constexpr int kViewEditor = 2;
constexpr int kViewChase = 3;
constexpr int kViewTrackside = 4;
constexpr int kViewNoTrack = 5;

// Menus; the values are the menu numbers the menu screens use.
constexpr int kMenuNone = -1;
constexpr int kMenuMain = 0;
constexpr int kMenuQuit = 14;
constexpr int kMenuMessageBox = 15;
constexpr int kMenuChat = 16;
constexpr int kMenuQuitNow = 18;

// The trackside view's own camera. Yaw turns about +y; yaw 0 and pitch 0
// look along -z, the way a bike with heading 0 faces.
struct FreeCamera {
    float position[3];
    float yaw;    // radians
    float pitch;  // radians, positive up
};

// The loop's own state, carried from frame to frame.
struct LoopState {
    int view_mode;
    int menu;                 // kMenuNone when no menu is shown
    int menu_item;
    int menu_at_frame_start;  // to see whether an event switched menus
    bool menu_changed;        // while set, pressed keys do not reach the menu
    bool mouse_held;          // the "cursor-left" control is down
    int cursor_x;             // the "cursor-x" and "cursor-y" axes
    int cursor_y;
    bool paused;              // offline only: no tics run
    bool quit;                // the loop ends at the start of the next frame
    bool viewing_local;       // the viewed rider is the local player
    float orbit_angle;        // chase view of a rider that is not the local one
    float orbit_distance;
    float orbit_height;
    FreeCamera free_camera;   // placed by every reset that loads a track
    float free_camera_speed;
    bool automatic_cameras;   // the trackside view follows the gate-to-camera table
    int32_t track_camera;     // the track camera the digit keys chose; -1 the free camera
    int64_t tic_number;       // tics simulated
    float controls[kControlCount];  // the control vector of the last tic
};

// The state the loop starts with: view 0 (the frame's normalisation turns
// it into view 5 while no track is loaded), no menu, chase orbit 0, 10, 5.
LoopState loop_state_initial();

// What a frame's view is drawn from.
struct ViewFacts {
    bool has_track;
    bool has_viewed_rider;
    bool viewed_rider_local;
    bool spying;  // setting spy: the trackside view treats every rider as another's
};
struct ViewChoice {
    int view_mode;
    bool viewing_local;
};
// With a track, view 5 becomes 0; spying keeps view 4 and counts the viewed
// rider as not local; a local rider is seen in views 0, 2 and 3 only (any
// other becomes 0); without a viewed rider the view is 4, without a track 5.
ViewChoice normalise_view_mode(int view_mode, const ViewFacts& facts);

// TAB: rider's eye to chase (to the editor with "--editor"), editor to
// chase, chase to trackside, no track stays, anything else to rider's eye.
int tab_view_mode(int view_mode, bool editor_enabled);

// The control codes the key handling compares against: the named controls
// resolved at start-up and the game-key bindings. 0 is "not bound".
struct KeyCodes {
    uint32_t close;
    uint32_t esc;
    uint32_t cursor_left;
    uint32_t pause;
    uint32_t step;
    uint32_t rewind;
    uint32_t skip;
    uint32_t previous;
    uint32_t next;
    uint32_t console;
    uint32_t screenshot;
};

struct KeyContext {
    bool has_track;
    bool online;
    bool editor_enabled;            // "--editor"
    bool spying;
    bool online_without_race_slot;  // watching a race one is not in
    int camera_count;               // track cameras
    // The editor, in its view, is offered each key first; true when it used
    // it. Null while there is no editor.
    bool (*editor_takes_key)(uint32_t code, bool pressed);
};

// What a key asks of the parts of the game beyond the loop's state.
struct KeyActions {
    bool to_menu;          // the menu handler gets the key
    bool run_tic_now;      // the step key while paused: one simulation tic at once
    bool tab_pressed;      // TAB switched the view (view_mode has the new one)
    bool settle_riders;    // leaving the editor: rebuild the terrain, settle the riders
    int demo_seek;         // -1 rewind, +1 skip, 0 neither
    int change_rider;      // -1 previous, +1 next in the running order, 0 neither
    bool screenshot;
    bool select_camera;    // camera_index is the track camera to view (-1: free camera)
    int camera_index;
};

// One input event, in the order the loop handles keys: close, menu-change
// tracking, mouse button, Esc and the menus, console key, pause and step,
// TAB, demo seeking, rider changing, screenshot, camera digits. Changes the
// loop state and says what else is to be done. The bindings' own values are
// set by the caller (bindings_key_event).
KeyActions handle_key_event(LoopState& state, const KeyCodes& codes, const KeyContext& context,
                            uint32_t code, bool pressed);

// Whether a tic runs the simulation: not while paused, not without a track,
// and online not before the server's time is known.
bool sim_tic_due(bool paused, bool has_track, bool online, int64_t network_tic);

// Where a tic's controls go, and whether the rest of the tic (online hooks
// and simulation) waits.
enum class TicControl { none, editor, rider, camera };
struct TicPlan {
    TicControl control;
    bool rest_skipped;
};
TicPlan plan_tic_controls(int view_mode, int menu, bool viewing_local, bool online);
