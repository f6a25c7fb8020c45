// The reset sequence: the one routine every new race, demo playback, time
// trial and forced reload goes through. It keeps or reloads the track (its
// files in a fixed order, with the track digest over them) and then lines
// the riders up; the parts of the sequence whose subsystems do not exist
// yet say so in the log, once each per run.
#pragma once
#include "sim/bike_body.h"

#include <cstddef>
#include <cstdint>

struct Ripemd160;
struct Terrain;

constexpr int kRiderSlots = 160;
constexpr int kTrackFolderSize = 512;

// What a reset is asked to do.
struct ResetRequest {
    const int32_t* lineup;     // kRiderSlots line-up codes, or null for a time trial
    bool playback;             // a demo is being played
    bool record_demo;
    int32_t race_tics;         // race length in tics; 0 races by laps
    int32_t laps;
    int32_t robot_skill;       // 0 Novice, 1 Amateur, 2 Expert
    const char* track_folder;  // the folder of the Track setting
    int verbosity;             // "--debug" 1, "--super-debug" 2
    // The local player's bike, name and number; null takes the bike setup's
    // defaults ("cr125", "Joe Motocross", "999").
    const char* local_bike;
    const char* local_name;
    const char* local_number;
    // The player's graphics choices; null or "" keeps the bike's own.
    BikeTextureNames local_textures;
    // Seconds of play so far: the local rider's mechanic counts his refusals
    // on this clock.
    double play_clock;
};

// Line-up codes: what each rider slot gets at a reset.
enum LineupCode : int32_t {
    kLineupDemoRider = 0,   // the next rider of the demo being played
    kLineupLocal = 1,       // the player at this computer
    kLineupRobot = 2,       // the next robot of the shuffled roster
    kLineupRobot125 = 3,    // the next robot on a bike whose name has "125"
    kLineupRobot250 = 4,    // likewise "250"
    kLineupRemote = 5,      // a rider of the race server
    kLineupPlainFirst = 6,  // 6 to 999: a plain robot on "rm125" without skins
    kLineupByNumber = 1000, // and above: the roster robot numbered code - 1000
};

// The loaded track, from one reset to the next.
struct TrackState {
    bool loaded;
    char folder[kTrackFolderSize];
    char display_name[kTrackFolderSize];
    char digest[41];      // RIPEMD-160 of the track files, "" before it is complete
    bool reload_forced;   // the next reset reads the track again even if it is the same
    // Where the free camera goes after a reset: 5 ft above the first start
    // position, turned the way a rider there faces (yaw 0 looks along -z).
    float camera_position[3];
    float camera_yaw;
    uint32_t notes_said;  // the not-built notes already logged this run
    int32_t lineup[kRiderSlots];  // the line-up of the last reset
    int32_t viewed_slot;          // the rider the views follow; -1 none
};

extern TrackState g_track;

// The drawing side of a track load, which lives above the race: the game
// installs it at start-up (scene/scene_hooks.h). A null function does
// nothing and texture memory then counts as 0, so the tests and a server
// load tracks without any drawing.
struct TrackDrawing {
    // Textures and models loaded from now on belong to a new generation.
    void (*next_generation)();
    // Textures and models of older generations, which the new track did not
    // ask for again, are freed.
    void (*delete_unused)();
    size_t (*texture_memory)();  // bytes of texture memory in use
    // Makes the drawing side of the terrain just loaded (with the ground
    // settings the game set); nothing without a GL context.
    void (*make_ground)(Terrain& terrain);
    // Whether the drawing side was made for this terrain, and rendering its
    // ground textures around (x, z) before the first frame.
    bool (*ground_made_for)(const Terrain& terrain);
    void (*complete_ground)(const Terrain& terrain, float x, float z);
    // Loads the pictures and models the track's lighting and scenery name,
    // once all of its files are read (so they belong to its generation and
    // survive the freeing of the unused ones), and forgets them before the
    // track goes, so no drawing reaches a freed texture or model.
    void (*load_scenery)();
    void (*forget_scenery)();
};
void reset_set_drawing(const TrackDrawing& drawing);

// Runs the reset sequence. True when a track is loaded afterwards; false when
// the track could not be loaded, in which case no track is loaded at all.
bool reset_race(const ResetRequest& request);
// The next reset reloads the track even when it is the loaded one.
void track_force_reload();
// Frees the loaded track (terrain, lighting, and the scenery with the
// statues' collision cells); shutdown calls it.
void track_free();

// Where slot `slot` lines up when the track has no start gates: across the
// middle of the ground 5 ft apart, on the ground, with heading 0.
void start_position_without_gates(const Terrain& terrain, int slot, float position[3], float* heading);

// The track files that go into the track digest while the track is scanned,
// in their order; "timing_gates", "statues" and the statues' model files
// follow later in the load.
constexpr int kScannedTrackFiles = 6;
extern const char* const kScannedTrackFileNames[kScannedTrackFiles];
// Feeds "@<folder>/<file>" into the digest; a file that cannot be opened
// adds nothing. False when it could not be opened.
bool track_digest_add_file(Ripemd160& digest, const char* folder, const char* file);
