// The command line: the start-up values it sets, and the parser.
//
// Arguments are read left to right. A flag matches only its exact name. An
// option with a value takes the next argument ("--lock-fps 30") or the text
// after "=" ("--lock-fps=30"). "--" ends the options; after it every argument
// is the file argument. One argument not starting with '-' is the file
// argument (a demo to play); a second one is an error, as is any other
// argument starting with '-'.
//
// Values are read in one of four ways:
//   scan     leading numeric text as scanf reads it ("12abc" is 12); text
//            that does not start with a number is the option's error.
//   scan, failure ignored   the same, but a bad value leaves the setting.
//   lenient  atoi-style: anything that is not a number gives 0.
//   text     taken as it is.
// An option with a value given as the last argument has no value: a scanned
// option reports its error, a lenient integer becomes 0, and text options
// and "scan, failure ignored" options keep what they had.
#pragma once
#include "app/detail.h"

#include <cstdint>
#include <string>

enum class GlDialect { compatibility, core, es };

// Everything the command line can set apart from the detail values, with the
// defaults start-up begins from. Text values point into the argument vector
// (which lives as long as the program) and are null when not given.
struct StartupValues {
    int32_t window_width;   // "--width"; settings key xres
    int32_t window_height;  // "--height"; settings key yres
    int32_t colour_depth;   // "--depth"
    int32_t depth_bits;     // "--zdepth"
    int32_t gl_major;       // "--glversion"
    int32_t gl_minor;
    GlDialect gl_dialect;
    bool sound_off;                    // "--nosound"
    const char* audio_recording_file;  // "--record-audio"
    bool record_video;                 // "--record-video"
    bool hud_shown;                    // cleared by "--hidden-hud"
    bool paused_text_shown;            // cleared by "--hidden-pause"
    bool debug_ground_textures;        // "--debug-ground-textures"
    bool warp;                         // "--warp"
    float lock_fps;                    // "--lock-fps"; 0 is off
    float chase_center[3];             // "--chase-center", viewed bike's body frame
    bool gl_finish;                    // "--glfinish"
    const char* file_argument;         // the demo file to play
    const char* start_track;           // "--track"
    const char* server_address;        // "--connect", without "scrubline:"
    const char* server_password;       // "--password"
    const char* console_commands;      // "--console-commands"
    int32_t verbosity;                 // "--debug" 1, "--super-debug" 2

    bool fugly;                // "--fugly": plain background instead of the sky box
    bool learn;                // "--learn" / "--nolearn"
    bool practice;             // "--practice"
    bool editor;               // "--editor"
    bool accurate_skip;        // "--accurate-skip"
    bool print_orientation;    // "--print-orientation"
    bool terrain_wireframe;    // "--terrain-wireframe"
    bool terrain_tmesh;        // cleared by "--disable-tmesh"
    int32_t draw_fps;          // "--draw-fps"; settings key draw_fps
    int32_t draw_time;         // "--draw-time"
    int32_t draw_ping;         // "--draw-ping"
    int32_t draw_speed;        // "--draw-speed"
    int32_t draw_render_stats; // "--draw-render-stats"
    int32_t rotate_lineup;     // "--rotate-lineup"
    float fake_lag_seconds;    // "--fake-lag", given in milliseconds
    int32_t fake_loss_percent; // "--fake-loss"
};

// The defaults, the window size and HUD switches taken from the settings.
StartupValues startup_values_defaults(const Settings& settings);

enum class ParseOutcome {
    run,        // go on with start-up
    open_home,  // "--open-home" was reached: open the home folder, exit 0
    stop,       // an error: print standard_error, exit with exit_status
};

struct ParseResult {
    ParseOutcome outcome;
    int exit_status;
    // Everything the parse has to say on standard error, in order: notices
    // such as the one for "--bikes" and, on a stop, the error message.
    std::string standard_error;
};

// Parses argv[1] to argv[argc - 1] into values and detail. Reading stops at
// the first error or at "--open-home"; what was set before that stays set.
ParseResult parse_command_line(int argc, const char* const* argv, StartupValues& values,
                               DetailValues& detail);

// Online play picks its own track: a server address makes any start track
// from the command line be forgotten.
void forget_track_when_connecting(StartupValues& values);

// Name of a dialect as "--glversion" spells it.
const char* gl_dialect_name(GlDialect dialect);
