#include "app/scene.h"
#include "app/shutdown.h"

#include "app/game.h"
#include "app/settings_file.h"
#include "files/alloc.h"
#include "files/bindings.h"
#include "files/folders.h"
#include "files/stream.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/window.h"
#include "race/reset.h"
#include "race/series.h"
#include "race/status.h"
#include "race/track_list.h"
#include "render/font.h"
#include "render/model.h"
#include "render/texture.h"
#include "render/shaders.h"
#include "sim/engine_sound_files.h"
#include "sim/rider.h"
#include "sim/setup.h"
#include "sim/shape.h"
#include "sim/world.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

void release_rider_slots()
{
    koru_log("Deallocating bikes\n");
    rider_free_all();
    koru_log("Finished deallocating bikes\n");
}

void close_input(Game& g)
{
    koru_close_axis(g.cursor_x);
    koru_close_axis(g.cursor_y);
    g.cursor_x = nullptr;
    g.cursor_y = nullptr;
    release_bindings();
}

void close_audio(Game& g)
{
    if (g.audio_recording && !stream_close(g.audio_recording))
        koru_log("Can't close the audio recording file\n");
    g.audio_recording = nullptr;
}

// The track the player had selected is the one offered next time. Without
// a track list (start-up stopped before the scan) the setting keeps what
// was read.
void remember_track(Game& g)
{
    if (g.track_choice < 0 || g.track_choice >= track_count())
        return;
    const char* folder = track_folder(g.track_choice);
    if (folder && strlen(folder) < sizeof g.settings.track)
        snprintf(g.settings.track, sizeof g.settings.track, "%s", folder);
}

void free_lists(Game& g)
{
    skin_lists_free(g.skins);
    demo_list_free(g.demos);
    display_modes_free(g.display_modes);
    g.settings.video_mode.options = nullptr;
    g.settings.video_mode.option_count = 0;
}

void close_window(Game& g)
{
    status_attach(nullptr);
    if (g.programs_created)
        slgl_delete_programs();
    g.programs_created = false;
    koru_destroy_gl_window(g.window);
    g.window = nullptr;
}

}  // namespace

int shutdown_game(Game& g, int first_step)
{
    if (first_step <= 1) {
        // A series event left by quitting counts as it stands.
        close_series_event_of_race();
        koru_log("Network client and robot lines not built yet\n");
    }
    if (first_step <= 2) {
        koru_log("Robot line grid not built yet\n");
        sim_contacts_destroy();
    }
    if (first_step <= 3)
        release_rider_slots();
    if (first_step <= 4) {
        koru_log("Script host and demo files not built yet\n");
        track_free();
        if (g.world_created)
            sim_world_destroy();
        g.world_created = false;
        shape_free_all();
    }
    if (first_step <= 5) {
        show_status_logged("Freeing memory (1)");
        // The scenery lists were emptied with the track above; the camera
        // key list does not exist yet.
        show_status_logged("Closing input devices");
        close_input(g);
    }

    show_status_logged("Closing audio");
    close_audio(g);
    engine_sound_files_free_all();
    show_status_logged("Writing config files");
    remember_track(g);
    write_settings(g.settings, player_setup());
    koru_log("Network layer not built yet\n");
    show_status_logged("Freeing memory (2)");
    // The interned names stay with the platform for the whole run.
    series_list_free();
    free_tracks();
    show_status_logged("Freeing memory (3)");
    free_lists(g);
    show_status_logged("Freeing file list");
    search_folders_reset();
    // The terrain keeps no tables beyond a track: its heights, surfaces and
    // drawing side went with the track in step 4.
    show_status_logged("Freeing memory (4)");
    show_status_logged("Deleting textures");
    delete_textures(true);
    memset(g.hud_pictures, 0, sizeof g.hud_pictures);
    show_status_logged("Deleting models");
    delete_models(true);
    digit_fonts_free();
    frame_capture_free(g.capture);
    close_window(g);
    koru_log(nullptr);
    mem_report();
    sleep(1);
    return 0;
}

void close_audio_and_window(Game& g)
{
    close_audio(g);
    close_window(g);
}
