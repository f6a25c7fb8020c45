#include "app/start_values.h"

#include "app/command_line.h"
#include "app/game.h"
#include "app/messages.h"
#include "app/settings_file.h"
#include "app/start_lists.h"
#include "files/folders.h"
#include "platform/display_modes.h"
#include "platform/log.h"
#include "race/lighting.h"
#include "sim/bike_table.h"
#include "sim/setup.h"

#include <cstdio>
#include <cstring>

int prepare_start_values(Game& g, int argc, char** argv)
{
    // The records hold their built-in defaults from the start of the run.
    settings_set_defaults(g.settings);

    // 5. No server has been visited yet.
    memset(g.settings.server_name_hist, 0, sizeof g.settings.server_name_hist);

    // 6. The display modes are the options of the video mode setting, so
    // they exist before any settings are read.
    display_modes_build(g.display_modes, g.settings.xres, g.settings.yres);
    display_modes_add_platform(g.display_modes, koru_display_modes());
    g.settings.video_mode.options = g.display_modes.texts;
    g.settings.video_mode.option_count = g.display_modes.count;
    g.settings.video_mode.current = kVideoModeDefaultFullscreen;

    // 7. The default bike with the preset of its stability; the
    // Compatibility video preset came with the records' defaults. Then the
    // default lighting, and over all of it what the player saved last time.
    // What the file set is where the setup starts, not a change to announce.
    BikeSetup& setup = player_setup();
    bike_setup_set_defaults(setup);
    lighting_reset();
    read_settings(g.settings, setup);
    setup_watch_clear(player_setup_watch(), setup);
    g.selected_bike = bike_record(setup_bike(setup)).name;
    messages_set_visible_limit(g.settings.message_lines);

    // 8. The detail values the settings call for; options may override them.
    // The sound files can be read, but nothing makes a rider's sound yet.
    koru_log("Engine sound synthesis not built yet: no per-slot sound records\n");
    koru_log("Demo rider names not built yet\n");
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
    // Before anything is loaded: the texture loader reads its options at
    // every load.
    apply_detail_values(g.detail, g.values.verbosity);

    // 10. Online play gets its track from the server.
    forget_track_when_connecting(g.values);
    return -1;
}
