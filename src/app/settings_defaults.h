// The setting records that start-up and the main loop read before the
// settings file exists: the window size, the HUD switches, the camera and
// message keys, the video mode, the server-name history and the graphics
// keys the derived detail values are computed from. Each
// field is named after its key in the settings file. Until the settings file
// is read these defaults (the Compatibility video preset) are what the game
// runs with.
#pragma once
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

constexpr int kServerNameHistoryCount = 16;
constexpr int kServerNameHistorySize = 128;

struct Settings {
    int32_t xres;
    int32_t yres;
    int32_t draw_fps;
    int32_t draw_time;
    int32_t draw_ping;
    int32_t draw_speed;
    int32_t spy;            // spectator camera switching in the trackside view
    const char* track;      // folder of the selected track; null: the first track
    NumberSetting fov;      // field of view in degrees
    int32_t message_lines;  // message lines shown over the scene
    // Options are the display-mode list, attached when it is built.
    ChoiceSetting video_mode;
    char server_name_hist[kServerNameHistoryCount][kServerNameHistorySize];
    NumberSetting ground_detail;
    ChoiceSetting ground_mesh_dim;
    ChoiceSetting ground_texture_levels;
    ChoiceSetting ground_texture_dim_new;
    NumberSetting ground_texture_update_rate;
    ChoiceSetting texture_compress;
    NumberSetting roost_density;
    NumberSetting treadmark_limit;
    ChoiceSetting reflections;
    NumberSetting model_detail;
    NumberSetting model_texture_detail;
};

// Fills every record with its label, range, options and default value.
void settings_set_defaults(Settings& settings);

// Selects the option whose text equals text exactly; a text that names no
// option leaves the choice as it was. Returns whether it matched.
bool choice_select(ChoiceSetting& choice, const char* text);

// The text of the current option, or "" when the choice has none.
const char* choice_text(const ChoiceSetting& choice);

// Sets a number, clamped into the record's range.
void number_set(NumberSetting& number, double value);
