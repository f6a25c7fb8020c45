// The program frame's state: what start-up builds, the main loop runs on and
// shutdown releases. One record for the whole run.
#pragma once
#include "app/command_line.h"
#include "app/detail.h"
#include "app/display_modes.h"
#include "app/frame_capture.h"
#include "app/loop_rules.h"
#include "app/settings_defaults.h"
#include "app/skin_lists.h"
#include "app/start_lists.h"

#include <cstdint>

struct KoruWindow;
struct KoruAxis;
struct DataStream;

// The named controls the loop and the menus compare events against,
// resolved once the window exists; 0 when a name did not resolve.
struct NamedKeys {
    uint32_t up;
    uint32_t down;
    uint32_t left;
    uint32_t right;
    uint32_t enter;
    uint32_t keypad_enter;
    uint32_t esc;
    uint32_t pause;
    uint32_t cursor_left;
    uint32_t cursor_right;
    uint32_t page_up;
    uint32_t page_down;
    uint32_t close;
};

// The HUD's pictures, loaded whole (the "!") at start-up for the run.
constexpr int32_t kHudPictureCount = 4;
inline constexpr const char* kHudPictures[kHudPictureCount] = {"!@tach.png", "!@shifter.png",
                                                                "!@pitboard.png", "!@title.png"};

// Which display-mode entry is which.
constexpr int kVideoModeDefaultFullscreen = 0;
constexpr int kVideoModeWindowed = 1;

struct Game {
    Settings settings;
    DisplayModeList display_modes;
    StartupValues values;
    DetailValues detail;
    const char* selected_bike;

    KoruWindow* window;
    int32_t video_mode_used;  // the display-mode entry the window was opened with
    bool programs_created;

    bool fixed_files_match;  // online play needs the stock collision shapes
    SkinLists skins;
    DemoList demos;
    int32_t track_choice;  // index into the track list

    uint32_t hud_pictures[kHudPictureCount];  // texture ids, 0 where the data has none

    DataStream* audio_recording;  // "--record-audio": the raw mixed audio of every tic

    KoruAxis* cursor_x;
    KoruAxis* cursor_y;
    NamedKeys keys;
    bool world_created;

    bool has_track;  // a track is loaded (the reset sequence has run)
    LoopState loop;
    FrameCapture capture;  // "--record-video"
};
