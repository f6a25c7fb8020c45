#include "app/startup.h"

#include "app/command_line.h"
#include "app/detail.h"
#include "app/display_modes.h"
#include "app/messages.h"
#include "app/settings_defaults.h"
#include "base_archive_digest.h"
#include "files/alloc.h"
#include "files/data_check.h"
#include "files/file_index.h"
#include "files/folders.h"
#include "platform/log.h"
#include "platform/message_box.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

namespace {

// What start-up builds and shutdown releases.
struct Game {
    Settings settings;
    DisplayModeList display_modes;
    StartupValues values;
    DetailValues detail;
    const char* selected_bike;
};

const char* yes_no(bool flag)
{
    return flag ? "yes" : "no";
}

const char* text_or_none(const char* text)
{
    return text ? text : "none";
}

// True when arithmetic that should give a denormal gives zero instead.
bool denormals_flushed()
{
    volatile float smallest_normal = FLT_MIN;
    volatile float half = smallest_normal * 0.5f;
    return half == 0.0f;
}

// With verbosity on, one log line per value the run starts with, so a run can
// be checked against its command line after the fact.
void log_start_values(const Game& g)
{
    const StartupValues& v = g.values;
    const DetailValues& d = g.detail;
    koru_log("denormals flushed to zero: %s\n", yes_no(denormals_flushed()));
    koru_log("selected bike: %s\n", g.selected_bike);
    koru_log("video mode: %s\n", choice_text(g.settings.video_mode));
    koru_log("window width: %d\n", v.window_width);
    koru_log("window height: %d\n", v.window_height);
    koru_log("colour depth: %d\n", v.colour_depth);
    koru_log("depth-buffer bits: %d\n", v.depth_bits);
    koru_log("requested GL version: %d.%d %s\n", v.gl_major, v.gl_minor,
             gl_dialect_name(v.gl_dialect));
    koru_log("sound off: %s\n", yes_no(v.sound_off));
    koru_log("audio recording file: %s\n", text_or_none(v.audio_recording_file));
    koru_log("video recording: %s\n", yes_no(v.record_video));
    koru_log("HUD shown: %s\n", yes_no(v.hud_shown));
    koru_log("paused text shown: %s\n", yes_no(v.paused_text_shown));
    koru_log("debug ground textures: %s\n", yes_no(v.debug_ground_textures));
    koru_log("warp: %s\n", yes_no(v.warp));
    koru_log("lock-fps rate: %g\n", double(v.lock_fps));
    koru_log("chase-camera centre: %g,%g,%g\n", double(v.chase_center[0]),
             double(v.chase_center[1]), double(v.chase_center[2]));
    koru_log("GL finish each frame: %s\n", yes_no(v.gl_finish));
    koru_log("file argument: %s\n", text_or_none(v.file_argument));
    koru_log("start track: %s\n", text_or_none(v.start_track));
    koru_log("server address: %s\n", text_or_none(v.server_address));
    // The password itself stays out of the log, which players share.
    koru_log("server password: %s\n", v.server_password ? "given" : "none");
    koru_log("console command script: %s\n", text_or_none(v.console_commands));
    koru_log("verbosity: %d\n", v.verbosity);
    koru_log("plain sky: %s\n", yes_no(v.fugly));
    koru_log("learn lines: %s\n", yes_no(v.learn));
    koru_log("practice: %s\n", yes_no(v.practice));
    koru_log("editor: %s\n", yes_no(v.editor));
    koru_log("accurate skip: %s\n", yes_no(v.accurate_skip));
    koru_log("print orientation: %s\n", yes_no(v.print_orientation));
    koru_log("terrain wireframe: %s\n", yes_no(v.terrain_wireframe));
    koru_log("terrain triangle mesh: %s\n", yes_no(v.terrain_tmesh));
    koru_log("draw fps: %d\n", v.draw_fps);
    koru_log("draw time: %d\n", v.draw_time);
    koru_log("draw ping: %d\n", v.draw_ping);
    koru_log("draw speed: %d\n", v.draw_speed);
    koru_log("draw render stats: %d\n", v.draw_render_stats);
    koru_log("rotate lineup: %d\n", v.rotate_lineup);
    koru_log("fake lag seconds: %g\n", double(v.fake_lag_seconds));
    koru_log("fake loss percent: %d\n", v.fake_loss_percent);

    koru_log("terrain detail scale: %g\n", double(d.terrain_detail_scale));
    koru_log("ground mesh choice: %d\n", d.ground_mesh_choice);
    koru_log("texture level mask: %d\n", d.texture_level_mask);
    koru_log("terrain texture size: %d\n", d.terrain_texture_size);
    koru_log("terrain texture update rate: %d\n", d.terrain_texture_update_rate);
    koru_log("model lod scale: %g\n", double(d.lod_scale));
    koru_log("model lod bias: %g\n", double(d.lod_bias));
    koru_log("texture levels skipped: %d\n", d.texture_levels_skipped);
    koru_log("texture compression choice: %d\n", d.texture_compress_choice);
    koru_log("roost frequency: %d\n", d.roost_frequency);
    koru_log("treadmark limit: %d\n", d.treadmark_limit);
    koru_log("reflections choice: %d\n", d.reflections_choice);
    koru_log("detail distances: %g %g\n", double(d.detail_distance_near),
             double(d.detail_distance_far));
    koru_log("erosion rate: %d\n", d.erosion_rate);
    koru_log("no vertex arrays: %s\n", yes_no(d.no_vertex_arrays));
}

// Start-up steps 5 to 10. Returns -1 to go on, or the exit status.
int prepare(Game& g, int argc, char** argv)
{
    // The records hold their built-in defaults from the start of the run.
    settings_set_defaults(g.settings);

    // 5. No server has been visited yet.
    memset(g.settings.server_name_hist, 0, sizeof g.settings.server_name_hist);

    // 6. The display modes are the options of the video mode setting, so
    // they exist before any settings are read. The platform's full-screen
    // modes join the list once there is a window layer to ask.
    display_modes_build(g.display_modes, g.settings.xres, g.settings.yres);
    g.settings.video_mode.options = g.display_modes.texts;
    g.settings.video_mode.option_count = g.display_modes.count;
    g.settings.video_mode.current = 0;

    // 7. The default bike, and the Compatibility preset that
    // settings_set_defaults applied; the settings file comes later.
    g.selected_bike = kDefaultBike;

    // 8. The detail values the settings call for; options may override them.
    g.detail = compute_detail_values(g.settings);
    g.values = startup_values_defaults(g.settings);

    // 9. The command line.
    ParseResult parsed = parse_command_line(argc, argv, g.values, g.detail);
    if (!parsed.standard_error.empty()) {
        fputs(parsed.standard_error.c_str(), stderr);
        fflush(stderr);
    }
    if (parsed.outcome == ParseOutcome::stop)
        return parsed.exit_status;
    if (parsed.outcome == ParseOutcome::open_home) {
        open_home_folder();
        return 0;
    }

    // 10. Online play gets its track from the server.
    forget_track_when_connecting(g.values);
    return -1;
}

void free_start_lists(Game& g)
{
    display_modes_free(g.display_modes);
    g.settings.video_mode.options = nullptr;
    g.settings.video_mode.option_count = 0;
}

}  // namespace

int run_scrubline(int argc, char** argv)
{
    // 1. Alone, "--open-home" is a request to see the files, not to play.
    if (argc == 2 && strcmp(argv[1], "--open-home") == 0) {
        open_home_folder();
        return 0;
    }

    // 2. Standard output carries recorded video frames byte for byte; on
    // POSIX systems streams never translate line ends, so nothing is needed.
    messages_clear();

    // 3. Also directs the log to the home folder.
    if (!game_data_check(kBaseArchiveDigest)) {
        koru_message_box("Problem starting Scrubline", "Can't find game data\n");
        return 0;
    }

    // 4.
    koru_log("Scrubline version %s\n", kVersionText);

    Game game{};
    int status = prepare(game, argc, argv);
    if (status >= 0) {
        free_start_lists(game);
        return status;
    }

    // The window, the GL context and everything drawn in it come with the
    // window layer; until then the run goes on without them.
    koru_log("Window not built yet\n");
    file_index_build();
    if (game.values.verbosity > 0)
        log_start_values(game);

    // Shutdown, in the reverse order of what was built.
    koru_log("Freeing memory (3)\n");
    free_start_lists(game);
    koru_log("Freeing file list\n");
    search_folders_reset();
    koru_log(nullptr);
    mem_report();
    return 0;
}
