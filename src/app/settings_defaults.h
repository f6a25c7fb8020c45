// Every user preference the game keeps between runs: the window size, the
// HUD switches, the race options and start gates, the video mode and
// servers, the graphics, camera and sound options. Each field is named after
// its key in the settings file (settings_file.h), which also holds the
// player's bike setup (sim/setup.h) and the control bindings
// (files/bindings.h). The records carry their menu labels, ranges and
// options, because the same records are the menus' items. Until the settings
// file is read these defaults (with the Compatibility video preset) are what
// the game runs with.
#pragma once
#include "sim/setup.h"

#include <cstdint>

// A labelled number; values read from outside are clamped into
// [minimum, maximum] and the menus move it by step.
struct NumberSetting {
    const char* label;
    double value;
    double step;
    double minimum;
    double maximum;
};

// A labelled choice among option texts; current is an index into options.
struct ChoiceSetting {
    const char* label;
    const char* const* options;
    int32_t option_count;
    int32_t current;
};

// Room for a text setting: at most 127 characters and the NUL.
constexpr int kSettingTextSize = 128;
constexpr int kServerNameHistoryCount = 16;
constexpr int kServerNameHistorySize = kSettingTextSize;
constexpr int kStartGateCount = 40;

// What each start gate holds (the options of the slot settings, by index).
enum StartGateKind : int32_t {
    kGateEmpty,
    kGateHuman,
    kGateRobot,
    kGateRobotTwoStroke,
    kGateRobotFourStroke,
};

// The video presets, by index.
enum VideoPreset : int32_t {
    kPresetCompatibility,
    kPresetHighFps,
    kPresetNormal,
    kPresetHighDetail,
    kVideoPresetCount
};

struct Settings {
    int32_t xres;
    int32_t yres;
    int32_t draw_fps;
    int32_t draw_time;
    int32_t draw_ping;
    int32_t draw_speed;
    int32_t spy;                    // spectator camera switching in the trackside view
    char track[kSettingTextSize];   // folder of the selected track; "": the first track
    ChoiceSetting record;           // record a demo of every race
    ChoiceSetting skill;            // the robots' skill
    NumberSetting minutes;          // race length in minutes; 0: by laps
    NumberSetting laps;
    ChoiceSetting slot[kStartGateCount];  // keys slot00 .. slot39
    NumberSetting ghost_fade_distance;
    ChoiceSetting time_trial_abort;
    // Options are the display-mode list, attached when it is built.
    ChoiceSetting video_mode;
    char server_name[kSettingTextSize];
    char server_name_hist[kServerNameHistoryCount][kServerNameHistorySize];
    NumberSetting ground_detail;
    NumberSetting ground_texture_detail;
    ChoiceSetting ground_mesh_dim;
    ChoiceSetting ground_texture_levels;
    ChoiceSetting ground_texture_dim;
    ChoiceSetting ground_texture_dim_new;
    NumberSetting ground_texture_update_rate;
    ChoiceSetting ground_mipmaps;
    ChoiceSetting texture_compress;
    ChoiceSetting render_texture;
    ChoiceSetting use_shader;
    NumberSetting roost_density;
    NumberSetting treadmark_limit;
    NumberSetting reshade_delay;
    NumberSetting terrain_resync_rate;
    ChoiceSetting lens_flare;
    ChoiceSetting reflections;
    ChoiceSetting hide_rider;
    ChoiceSetting rigid_camera;
    NumberSetting model_detail;
    NumberSetting model_texture_detail;
    NumberSetting fov;              // field of view in degrees
    NumberSetting first_person_height;
    NumberSetting first_person_angle;
    NumberSetting first_person_gimbal;
    NumberSetting third_person_height;
    NumberSetting third_person_distance;
    NumberSetting volume;
    NumberSetting comp_volume;      // the other riders' engines
    ChoiceSetting playback_mode;
    int32_t billboard_optimize_lookahead;
    int32_t message_lines;          // message lines shown over the scene
    int32_t demo_backups;
    float map_scale;
};

// The bike selected before the settings file says otherwise.
constexpr const char kDefaultBike[] = "yz250f(2017)";
// The server a fresh run offers to connect to. The server program is not
// part of the game; one started on the same machine is found without any
// setting.
constexpr const char kDefaultServerName[] = "localhost";

// The range map_scale is held to.
constexpr float kMapScaleMinimum = 0.125f;
constexpr float kMapScaleMaximum = 8.0f;

// Fills every record with its label, range, options and default value, with
// the Compatibility video preset.
void settings_set_defaults(Settings& settings);

// Puts the bike setup as a fresh player has it: the records' defaults on
// kDefaultBike, with the stability preset of the default stability.
void bike_setup_set_defaults(BikeSetup& setup);

// Sets the settings a video preset controls (index 0 to 3; others are
// ignored).
void apply_video_preset(Settings& settings, int32_t preset);
// The preset whose values the settings hold now, or -1 when none matches.
int32_t matching_video_preset(const Settings& settings);
// The line the graphics menu shows: "Current Settings: Normal" and so on,
// "Current Settings: Custom" when no preset matches.
const char* video_preset_status(const Settings& settings);

// Selects the option whose text equals text exactly; a text that names no
// option leaves the choice as it was. Returns whether it matched.
bool choice_select(ChoiceSetting& choice, const char* text);

// The text of the current option, or "" when the choice has none.
const char* choice_text(const ChoiceSetting& choice);

// Sets a number, clamped into the record's range.
void number_set(NumberSetting& number, double value);
