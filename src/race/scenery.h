// What stands on and around a track besides its ground: camera-facing
// pictures (billboards), placed models with collision (statues), the flag
// men and the track-side cameras, read from the track folder's text files
// and written back for the editor. The track's light and sky are in
// lighting.h.
//
// Everything here is names and numbers: pictures, models and shapes are
// kept as names, and the drawing side loads them when a GL context exists.
// Collision shapes are the exception: they need no GL and the reader loads
// them so a missing one is reported while the track loads.
//
// Tracks arrive from race servers, so every file is hostile input: counts,
// names and numbers are bounded (the limits below), a number that is not
// finite or beyond kMaxSceneryNumber makes its record fail, and a record that
// fails ends its file with what was read before it kept.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct CollisionShape;
struct DataStream;
struct Ripemd160;
struct Terrain;

// Limits. The counts are far beyond what a real track holds (a few hundred
// billboards, a few dozen statues, ten cameras) and keep a hostile file from
// asking for gigabytes.
constexpr int32_t kMaxBillboards = 131072;       // flying dirt pieces and flag men included
constexpr int32_t kMaxStatues = 16384;           // start gate pieces included
constexpr int32_t kMaxExtraFlaggers = 256;
constexpr int32_t kMaxTrackCameras = 1024;
constexpr int32_t kMaxSceneryNames = 16384;      // distinct picture, model and shape names
constexpr int32_t kSceneryNameSize = 1024;       // names have at most 1,023 characters
// No coordinate, size or angle of a scenery record is larger than this
// (about 200 miles); larger ones are refused rather than carried into the
// renderer's fixed-point depth keys.
constexpr float kMaxSceneryNumber = 1048576.0f;

constexpr int32_t kGateCameraEntries = 1024;  // checkpoints the camera table covers
constexpr int32_t kStartFlaggerPictures = 5;
constexpr int32_t kLapBoardPictures = 4;      // normal, half-way, last lap, finished
constexpr int32_t kExtraFlaggerPictures = 2;  // idle, waving
constexpr int32_t kExtraFlaggerCheckpoints = 4;
// From this angle on a statue is not turned by its angle: it stands upright
// and turns to face the camera beyond 2^angle feet.
constexpr float kFacingAngle = 3.25f;
// 2^64 ft: farther than anything is ever drawn, so a larger angle changes
// nothing but would overflow.
constexpr float kMaxFacingExponent = 64.0f;

// A camera-facing picture standing on the ground.
struct Billboard {
    float position[3];   // x, ground height at (x, z) + height_above_ground, z
    float height_above_ground;
    float size;          // the picture's height
    float aspect;        // width = size * aspect
    int32_t picture;     // scenery name number; -1 for none (not drawn)
    uint8_t colour[4];   // red, green, blue, alpha; 255 each untinted
    bool visible;
    uint32_t depth_key;  // set by the renderer each frame
    uint32_t texture;    // 0 until the drawing side loads the picture
};

// A model placed on the track. Its collision record (sim/statues.h, same
// index) holds the last tic a rider touched it.
struct Statue {
    float position[3];  // x, ground height at (x, z) + height_above_ground, z
    float height_above_ground;
    float angle;
    int32_t model;         // scenery name numbers; -1 for none
    int32_t picture;
    int32_t normal_map;    // the picture's companions found on disk; -1 for none
    int32_t specular_map;
    int32_t shape_name;
    const CollisionShape* shape;  // loaded with the statue; null without one
    // The statue's axes in world coordinates: heading (its x), up (its y)
    // and the third, in that order; axes[i] is a unit vector.
    float axes[3][3];
    // Beyond this distance the drawing turns it to face the camera; 0 never.
    float facing_distance;
};

// The start flag man walks from `from` to `to` (heights above the ground)
// while the gate drops; the race picks which of his pictures shows.
struct StartFlagger {
    int32_t billboard;
    float from[3], to[3];
    float walk_time;  // seconds
    int32_t pictures[kStartFlaggerPictures];
};

struct LapBoard {
    int32_t billboard;
    int32_t pictures[kLapBoardPictures];
};

// A flag man who waves while a racing rider heads for one of his checkpoints.
struct ExtraFlagger {
    int32_t billboard;
    int32_t checkpoints[kExtraFlaggerCheckpoints];  // -1 for none
    int32_t pictures[kExtraFlaggerPictures];
};

struct Flaggers {
    bool has_starter;  // each only when its whole record read
    StartFlagger starter;
    bool has_lap_board;
    LapBoard lap_board;
    std::vector<ExtraFlagger> extra;
};

struct TrackCamera {
    float position[3];
    float yaw, pitch;
    float fov;           // degrees
    float auto_fov_size;
};

// The loaded track's scenery: one record, emptied by scenery_reset.
struct SceneryState {
    // Distinct names of pictures, models and shapes, numbered from 0.
    std::vector<std::string> names;
    std::unordered_map<std::string, int32_t> name_numbers;

    std::vector<Billboard> billboards;
    // The first billboard after the flag men: the ones the editor writes
    // back and scripts count from.
    int32_t first_file_billboard;
    std::vector<Statue> statues;
    // The first statue after the start gate pieces, likewise.
    int32_t first_file_statue;
    Flaggers flaggers;
    std::vector<TrackCamera> cameras;
    // Checkpoint -> the camera that covers it; -1 for none.
    int32_t gate_camera[kGateCameraEntries];
};

extern SceneryState g_scenery;

// Empties the scenery (and the statues' collision cells) for the next track.
void scenery_reset();

// The name with number `number`, or null for -1 and numbers out of range.
const char* scenery_name(int32_t number);
// The number of `name`, added when new. -1 for null or "", for a name of
// kSceneryNameSize characters or more, and when the table is full.
int32_t scenery_intern(const char* name);

// Adds a billboard at (x, ground height + y, z) with no terrain meaning
// ground 0. A picture starting with '#', six hexadecimal digits and '#'
// tints it (red, green, blue) and the rest is the picture; null or "" gives
// a billboard without a picture. Returns its number, or -1 when a number is
// not finite or too large, the name is too long, or a limit is reached.
int32_t add_billboard(const Terrain* terrain, float x, float y, float z, float size, float aspect,
                      const char* picture);
// `count` billboards without pictures at the origin, hidden, for pieces that
// place their own (flying dirt). The first one's number, or -1 when they do
// not all fit (none are added then).
int32_t reserve_billboards(int32_t count);

// Adds a statue at (x, ground height + y, z). Null, "" or "null" names
// none. Finds the picture's normal and specular maps among the data files,
// loads the collision shape (posting "Warning: missing shape file ..." when
// it is named but cannot be read) and turns the statue: below kFacingAngle
// about the ground's normal at (x, z) by `angle`, else upright. Returns its
// number, or -1 as for add_billboard.
int32_t add_statue(const Terrain* terrain, float x, float y, float z, float angle, const char* model,
                   const char* picture, const char* shape);

// Whether a name from a track file may be opened here: only data names
// ("@...") that stay inside the data folders (no ".." part). A track from a
// server must not make the game read a device or a file of the player's
// ("/dev/stdin" would never end); any other name counts as missing.
bool scenery_file_allowed(const char* name);

// The maps a statue's picture (or, failing that, its model) has beside it:
// `kind` is "_norm" or "_spec". The first candidate name that opens through
// the file layer, or "" when none does.
std::string statue_companion(const char* picture, const char* model, const char* kind);

// --- Files -----------------------------------------------------------------
// Each reader takes a data name (normally "@" + track folder + "/" + file)
// and the loaded terrain for heights (null: flat ground at 0), and returns
// whether the file opened. The *_from forms read an open stream, for tests
// and fuzzing; they show no loading texts.

// "flaggers": the start flag man, the lap board, then extra flag men until a
// record fails; checkpoints are clamped to [-1, checkpoint_count - 1].
// Whatever happens, the billboards after these are the file's billboards.
bool read_flaggers(const char* path, const Terrain* terrain, int32_t checkpoint_count);
void read_flaggers_from(DataStream* stream, const Terrain* terrain, int32_t checkpoint_count);

// "billboards": records until one fails. When the file opens the loading
// screen shows "Loading billboards" with progress per record.
bool read_billboards(const char* path, const Terrain* terrain);
void read_billboards_from(DataStream* stream, const Terrain* terrain, bool progress);
// Writes the file's billboards with a picture to "@<folder>/billboards".
// False, after posting "Can't open 'billboards'", when it cannot be created.
bool write_billboards(const char* track_folder);

// "statues": records until one fails. The statues before these are the
// start gate pieces; the mark is set whether or not the file opens.
bool read_statues(const char* path, const Terrain* terrain);
void read_statues_from(DataStream* stream, const Terrain* terrain, bool progress);
// Writes the file's statues to "@<folder>/statues", "null" for missing
// names. False, after posting "Can't open 'statues'", when it cannot be created.
bool write_statues(const char* track_folder);

// One collision record per statue, at the same index, in the 8 x 8 cells
// over the terrain's extent.
void build_statue_cells(const Terrain& terrain);
// Feeds each distinct statue model file, in statue order, into the digest.
// Returns how many files were fed.
int32_t digest_statue_models(Ripemd160& digest);

// "cameras": one command per line (fov, autofovsize, gate, addcamera).
// With verbosity above 0 logs "%d cameras found".
bool read_cameras(const char* path, const Terrain* terrain, int verbosity);
void read_cameras_from(DataStream* stream, const Terrain* terrain);
// The camera covering checkpoint `checkpoint`, or -1.
int32_t camera_for_checkpoint(int32_t checkpoint);
