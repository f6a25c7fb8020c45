// The reset sequence. Built so far: the status texts, the roster shuffle,
// freeing the riders, keeping or freeing the loaded track, the load
// generations of textures and models, the track digest with the statue
// models, the lighting, the terrain with its drawing side, the timing
// gates, the scenery (flag men, billboards, statues with their collision
// cells, cameras, and the billboards kept for flying dirt), the line-up with its riders created
// and placed, freeing what the new track no longer uses, the loading delay
// report, the viewed rider, the player's setup reaching the local rider,
// the race clock, the start gates standing, a time trial's first attempt,
// the free camera's place, the ground's textures for the view from there
// and the working-set request. Every other step logs once per run that it
// is not built yet.
#include "race/reset.h"

#include "files/alloc.h"
#include "files/digest.h"
#include "files/stream.h"
#include "platform/log.h"
#include "race/lighting.h"
#include "race/lap_scoring.h"
#include "race/lineup.h"
#include "race/race_messages.h"
#include "race/race_tic.h"
#include "race/scenery.h"
#include "race/series.h"
#include "race/status.h"
#include "race/timing_gates.h"
#include "race/track_list.h"
#include "sim/random.h"
#include "sim/rider.h"
#include "sim/robot_roster.h"
#include "sim/setup.h"
#include "sim/tire_effects.h"
#include "sim/world.h"
#include "terrain/deform.h"
#include "terrain/terrain.h"

#include <cstdio>
#include <cstring>

TrackState g_track;

const char* const kScannedTrackFileNames[kScannedTrackFiles] = {
    "terrain.hf", "terrain.png", "texturelist", "tilemap", "nofrills.js", "tileinfo",
};

namespace {

constexpr int kNameSize = kTrackFolderSize + 64;
constexpr float kFreeCameraHeight = 5.0f;
constexpr float kStartSpacing = 5.0f;  // between riders lined up without gates
// Billboards kept hidden for the dirt pieces that wheels throw.
constexpr int32_t kFlyingDirtPieces = 2000;

// The steps that are not built yet, each noted once per run.
enum Note : uint32_t {
    kNoteLines = 1u << 2,
    kNoteDemoTrack = 1u << 5,
    kNoteScript = 1u << 6,
    kNoteMap = 1u << 12,
    kNoteLineup = 1u << 14,
    kNoteTrackScript = 1u << 17,
};

TrackDrawing g_drawing = {};

size_t drawing_texture_memory()
{
    return g_drawing.texture_memory ? g_drawing.texture_memory() : 0;
}

void note(Note which, const char* text)
{
    if (g_track.notes_said & which)
        return;
    g_track.notes_said |= which;
    koru_log("%s", text);
}

void unload_track()
{
    // The terrain takes its drawing side with it; the scenery takes the
    // statues' collision cells, so no rider hits the last track's statues.
    if (g_drawing.forget_scenery)
        g_drawing.forget_scenery();
    terrain_free();
    lighting_reset();
    scenery_reset();
    timing_gates_reset();
    g_track.loaded = false;
    g_track.folder[0] = '\0';
    g_track.display_name[0] = '\0';
    g_track.digest[0] = '\0';
}

void log_texture_memory(int verbosity, const char* after)
{
    if (verbosity > 0)
        koru_log("%lu bytes texture memory used after %s\n",
                 static_cast<unsigned long>(drawing_texture_memory()), after);
}

// Textures and models nothing of the new track asked for again: they
// belong to an older generation and go.
void delete_unused_resources()
{
    if (g_drawing.delete_unused)
        g_drawing.delete_unused();
}

// Steps 8 to 18: the track's files, in order. False when the terrain could
// not be loaded; the track is then unloaded.
bool load_track(const char* folder, int verbosity)
{
    // 8.
    if (!folder || !*folder || strlen(folder) >= sizeof g_track.folder) {
        koru_log("No track folder to load\n");
        return false;
    }
    // Everything this track loads, or asks for again, belongs to a new
    // generation; what is left in older ones is freed once the riders
    // are back.
    if (g_drawing.next_generation)
        g_drawing.next_generation();
    snprintf(g_track.folder, sizeof g_track.folder, "%s", folder);
    g_track.loaded = true;
    int listed = track_find(folder);
    snprintf(g_track.display_name, sizeof g_track.display_name, "%s",
             listed >= 0 ? track_display_name(listed) : folder);

    // 9.
    Ripemd160 digest;
    ripemd160_begin(digest);
    for (const char* file : kScannedTrackFileNames) {
        loading_progress("Scanning");
        track_digest_add_file(digest, folder, file);
    }
    show_status_done("Scanning", false);
    if (verbosity > 0)
        koru_log("Loading '@%s/'\n", folder);

    // 10.
    char name[kNameSize];
    snprintf(name, sizeof name, "@%s/lighting", folder);
    read_lighting(name);

    // 11. The drawing side is made with the terrain, so a new track is
    // always drawn with its own heights, atlas and tile map. Without it the
    // track still loads; the ground just is not drawn.
    if (!terrain_load(folder)) {
        unload_track();
        return false;
    }
    if (g_drawing.make_ground)
        g_drawing.make_ground(*g_terrain);
    log_texture_memory(verbosity, "hf creation");

    // 12. The start gate pieces become statues here, ahead of the file's.
    track_digest_add_file(digest, folder, "timing_gates");
    snprintf(name, sizeof name, "@%s/timing_gates", folder);
    read_timing_gates(name, g_terrain, verbosity);
    const int32_t checkpoint_count = int32_t(g_timing.checkpoints.size());
    const Terrain* terrain = g_terrain;
    reserve_billboards(kFlyingDirtPieces);
    // 13.
    snprintf(name, sizeof name, "@%s/flaggers", folder);
    read_flaggers(name, terrain, checkpoint_count);
    log_texture_memory(verbosity, "flagger creation");
    // 14.
    snprintf(name, sizeof name, "@%s/billboards", folder);
    if (read_billboards(name, terrain))
        log_texture_memory(verbosity, "billboard creation");
    // 15.
    track_digest_add_file(digest, folder, "statues");
    snprintf(name, sizeof name, "@%s/statues", folder);
    read_statues(name, terrain);
    // 16. Riders collide with the statues through these cells from the
    // first tic of the race.
    show_status_logged("Loading map");
    log_texture_memory(verbosity, "statue creation");
    note(kNoteMap, "Map picture and editor not built yet\n");
    show_status_done("Loading map", true);
    build_statue_cells(*terrain);
    // 17. The statues' models are part of what riders race on, so a track
    // whose models differ is a different track online.
    digest_statue_models(digest);
    ripemd160_end(digest, g_track.digest);
    if (verbosity > 0)
        koru_log("Track digest %s\n", g_track.digest);
    // 18.
    snprintf(name, sizeof name, "@%s/cameras", folder);
    read_cameras(name, terrain, verbosity);
    if (g_drawing.load_scenery)
        g_drawing.load_scenery();
    return true;
}

// Steps 19 to 30, for a loaded track.
void line_up(const ResetRequest& request)
{
    // 19, 20. Without a demo the viewed rider is the player.
    g_track.viewed_slot = lineup_prepare(request.lineup, g_track.lineup);
    // 21.
    note(kNoteLineup, "Robot lines not built yet\n");
    // 22.
    show_status_logged("Loading bikes");
    lineup_create_riders(g_track.lineup, request, *g_terrain);
    show_status_done("Loading bikes", true);
    // 23, 24.
    note(kNoteTrackScript, "Script host not built yet: no track script loaded\n");
    race_message("%d MB texture memory used\n", int(drawing_texture_memory() >> 20));
    delete_unused_resources();
    // 25, 26.
    race_lined_up();

    // 27.
    koru_log("Max loading delay was %f (%s)\n", g_status.longest_gap, g_status.longest_gap_text);
    // 28. Until there is a running order, the first rider in slot order.
    if (g_track.viewed_slot < 0 || !g_riders[g_track.viewed_slot]) {
        g_track.viewed_slot = -1;
        for (int32_t i = 0; i < kRiderSlotCount && g_track.viewed_slot < 0; i++)
            if (g_riders[i])
                g_track.viewed_slot = i;
    }
    if (g_sim.contacts)
        dJointGroupEmpty(g_sim.contacts);
    // 29. The player's setup reaches the viewed local rider the way any
    // setup does, through the mechanic; what was changed before the reset
    // is on the bike now, so nothing is left to announce.
    if (g_track.viewed_slot >= 0 && g_riders[g_track.viewed_slot]->kind == kRiderLocal)
        setup_apply_local(player_mechanic(), player_setup(), *g_riders[g_track.viewed_slot],
                          request.play_clock);
    setup_watch_clear(player_setup_watch(), player_setup());
    // 30. The free camera above the viewed rider, or where the first rider
    // would line up when there is none, turned the way riders start there.
    float position[3];
    float heading = 0.0f;
    const int32_t slot = g_track.viewed_slot >= 0 ? g_track.viewed_slot : 0;
    if (!start_position_at_gates(*g_terrain, slot, position, &heading))
        start_position_without_gates(*g_terrain, slot, position, &heading);
    if (g_track.viewed_slot >= 0) {
        const dReal* at = dBodyGetPosition(g_riders[g_track.viewed_slot]->parts.body[kBodyFrame]);
        for (int i = 0; i < 3; i++)
            position[i] = float(at[i]);
    }
    g_track.camera_position[0] = position[0];
    g_track.camera_position[1] = position[1] + kFreeCameraHeight;
    g_track.camera_position[2] = position[2];
    g_track.camera_yaw = heading;
    // The ground's textures around the first view are rendered now, behind
    // the loading screen, rather than filling in over the first frames.
    if (g_drawing.ground_made_for && g_drawing.ground_made_for(*g_terrain)) {
        show_status("Preparing the ground");
        if (g_drawing.complete_ground)
            g_drawing.complete_ground(*g_terrain, position[0], position[2]);
    }
    raise_working_set();
}

}  // namespace

void reset_set_drawing(const TrackDrawing& drawing)
{
    g_drawing = drawing;
}

bool track_digest_add_file(Ripemd160& digest, const char* folder, const char* file)
{
    char name[kNameSize];
    snprintf(name, sizeof name, "@%s/%s", folder, file);
    DataStream* stream = stream_open(name, "rb");
    if (!stream)
        return false;
    unsigned char buffer[16384];
    for (;;) {
        size_t got = stream_read(stream, buffer, sizeof buffer);
        if (got == 0)
            break;
        ripemd160_add(digest, buffer, got);
    }
    stream_close(stream);
    return true;
}

void start_position_without_gates(const Terrain& terrain, int slot, float position[3], float* heading)
{
    float middle = terrain.extent * 0.5f;
    position[0] = middle + float(slot) * kStartSpacing;
    position[2] = middle;
    position[1] = terrain_height(terrain, position[0], position[2]);
    *heading = 0.0f;
}

void track_force_reload()
{
    g_track.reload_forced = true;
}

void track_free()
{
    unload_track();
}

bool reset_race(const ResetRequest& request)
{
    TerrainReporting reporting{race_message_hook(), show_status, request.verbosity};
    terrain_set_reporting(reporting);

    // 1. The race being left counts for its series event as it stands.
    close_series_event_of_race();
    show_status("Resetting...");
    koru_log("Resetting\n");
    status_restart_gap_measure();
    // 2. A fresh seed each reset, so line-ups differ between races.
    random_seed_from_clock();
    roster_shuffle();
    // 3.
    show_status_logged("Remembering lines");
    note(kNoteLines, "Robot lines and demo files not built yet: nothing saved or closed\n");
    show_status_done("Remembering lines", true);
    // 4.
    show_status_logged("Cleaning up");
    koru_log("Deallocating bikes\n");
    rider_free_all();
    lap_scoring_reset();
    g_track.viewed_slot = -1;
    // Digging from the last race must not land on the next one.
    deform_queue_clear();
    tire_effects_reset();
    koru_log("Finished deallocating bikes\n");
    show_status_done("Cleaning up", true);
    // 5. Offline, the track is the Track setting's, or a played demo's.
    race_begin(request.race_tics, request.laps, request.lineup == nullptr);
    if (request.playback)
        note(kNoteDemoTrack, "Demo reader not built yet: playback loads the Track setting's track\n");
    const char* folder = request.track_folder;
    // 6.
    note(kNoteScript, "Script host not built yet: no script to release\n");

    // 7. The same track again keeps what is loaded.
    bool keep = g_track.loaded && folder && strcmp(folder, g_track.folder) == 0 && !g_track.reload_forced;
    if (!keep) {
        if (g_track.loaded) {
            koru_log("Deallocating track\n");
            unload_track();
            g_track.reload_forced = false;
        }
        if (!load_track(folder, request.verbosity)) {
            delete_unused_resources();
            return false;
        }
    }
    line_up(request);
    return true;
}
