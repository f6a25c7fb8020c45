// The loaded track's ground: the heightfield with its base heights and light
// map, the surface types and the tile map painting them onto the ground.
// Loading and the queries need no GL; the drawing side (scene/terrain_draw.h)
// uploads from this record when a context exists and hears of its changes
// through the listener below.
#pragma once
#include <cstdint>

constexpr int kMaxSurfaceTypes = 256;
constexpr int kFrictionPoints = 8;
constexpr int kRollResistPoints = 8;
constexpr int kMaxRoostKinds = 4;
constexpr int kMaxTreadmarkKinds = 8;
constexpr int kMaxErodeLimits = 8;

// Size exponents a "terrain.hf" header may give: 2^1+1 = 3 up to 2^12+1 =
// 4097 samples per side (the largest grid keeps all the arrays of a track
// near 150 MB).
constexpr int kMinSizeExponent = 0;
constexpr int kMaxSizeExponent = 11;

// A speed that marks an unused friction point; given speeds stay below it.
constexpr float kUnusedFrictionSpeed = 1048576.0f;
constexpr float kMaxFrictionSpeed = 1048575.0f;
// The smallest speed a rolling resistance point may have (2^-20).
constexpr float kMinRollResistSpeed = 9.5367431640625e-7f;

// The numbers of a roost kind, by index into RoostKind::values.
enum RoostKey {
    kRoostSplash,
    kRoostCount,
    kRoostDig,
    kRoostSlipThreshold,
    kRoostSlowAngle,
    kRoostFastAngle,
    kRoostSlowSpeed,
    kRoostFastSpeed,
    kRoostSize,
    kRoostGrow,
    kRoostDrag,
    kRoostVscale,
    kRoostRandomize,
    kRoostR,
    kRoostG,
    kRoostB,
    kRoostA,
    kRoostFadeR,  // the fades are kept per tic: the file's value per second / 128
    kRoostFadeG,
    kRoostFadeB,
    kRoostFadeA,
    kRoostKeyCount
};

// The numbers of a treadmark kind, by index into TreadmarkKind::values.
enum TreadmarkKey {
    kTreadSize,
    kTreadAspect,
    kTreadSpacing,
    kTreadOffset,
    kTreadSlipThreshold,
    kTreadSpeedThreshold,
    kTreadKeyCount
};

// The deformation parameters, by index into SurfaceType::erode; the file
// keyword of each is "erode_" + its name in kErodeKeywords (surfaces.h).
enum ErodeKey {
    kErodeDepth,
    kErodeRadius,
    kErodeInnerDepth,
    kErodeInnerRadius,
    kErodeDisplacement,
    kErodeMinSlope,
    kErodeMaxSlope,
    kErodeDownhillScale,
    kErodeLower,
    kErodeUpper,
    kErodeOffSpeed,
    kErodeOnSpeed,
    kErodeSlipLower,
    kErodeSlipUpper,
    kErodeSlipBaseScale,
    kErodeSlipScale,
    kErodeProjectToGround,
    kErodeLateralScale,
    kErodeFrontScale,
    kErodeKeyCount
};

// One kind of thrown dirt; its keys are parsed from "roost" lines now and
// used by the roost emitter later.
struct RoostKind {
    char texture[128];
    float values[kRoostKeyCount];  // by RoostKey
    int value_count;               // kRoostKeyCount
};

// One kind of tyre mark, parsed from "treadmark" lines.
struct TreadmarkKind {
    char texture[128];             // "" for none
    float values[kTreadKeyCount];  // by TreadmarkKey
    int front;                     // "front=" is an integer: -1 any wheel, 1 front, 0 rear
    int value_count;               // kTreadKeyCount
};

struct ErodeLimit {
    float depth, scale1, scale2;
};

struct SurfaceType {
    char name[48];
    char texture_name[256];
    // GL texture id. Loading reads no images for it: the drawing side loads
    // the texture by name when a context exists, so this is 0 until then.
    uint32_t texture;
    float friction_mu[kFrictionPoints];     // sorted by speed
    float friction_speed[kFrictionPoints];
    int slip_function;                      // 0, 1 or 2
    float roll_g[kRollResistPoints];        // sorted by speed
    float roll_f[kRollResistPoints];
    float roll_speed[kRollResistPoints];
    RoostKind roost[kMaxRoostKinds];
    int roost_count;
    TreadmarkKind treadmark[kMaxTreadmarkKinds];
    int treadmark_count;
    float erode[kErodeKeyCount];            // by ErodeKey
    ErodeLimit erode_limit[kMaxErodeLimits];  // depths strictly increasing
    int erode_limit_count;
};

struct Terrain {
    int size_exponent;        // n: the grid has N = 2^(n+1) + 1 samples per side
    int samples;              // N
    float spacing;            // feet between neighbouring samples
    float extent;             // spacing * 2^(n+1)
    float inverse_spacing;
    float tile_size;          // 2 * spacing
    float highest, lowest;
    float* heights;           // N*N, row-major (row = z / spacing)
    float* base_heights;      // as loaded
    uint8_t* light_map;       // N*N, stored inverted: 0 fully lit
    int32_t change_counter;   // bumped by every deformation
    char sample_digest[41];   // RIPEMD-160 of the stored 16-bit samples

    SurfaceType* surfaces;    // surface_count entries
    int surface_count;
    uint8_t* tile_map;        // 2^n * 2^n surface numbers
    int tiles_per_side;       // 2^n
};

// The loaded track's terrain, or null.
extern Terrain* g_terrain;

// Where the terrain's messages and loading texts go. The terrain sits below
// the program frame, so whoever owns the message list and the loading screen
// hands them in. Null functions: messages go to the log, texts nowhere.
struct TerrainReporting {
    void (*post)(const char* line);    // a line for the on-screen message list
    void (*status)(const char* text);  // a text for the loading screen
    int verbosity;                     // 2 logs the sample digest
};
void terrain_set_reporting(const TerrainReporting& reporting);

// What the drawing side, which sits above the terrain, is told: samples of
// columns c0..c1 and rows r0..r1 (inclusive) changed height, and a terrain
// record is about to go away. The drawing side installs it; null functions
// (the default, and the simulation, the tools and a server) hear nothing.
struct TerrainListener {
    void (*heights_changed)(int c0, int r0, int c1, int r1);
    void (*freed)(const Terrain& terrain);
};
void terrain_set_listener(const TerrainListener& listener);
// Passes a change of heights on to the listener; deformation and the editor
// call it for every change.
void terrain_heights_changed(int c0, int r0, int c1, int r1);

// Reads "terrain.hf" (and "terrain.png"), "shadows.pgm", then "tileinfo" (or
// "texturelist") and "tilemap" from the track folder. Failures post their
// message, free everything and return false; the previous terrain is freed
// first either way.
bool terrain_load(const char* track_folder);
void terrain_free();

// The light the baked shading of a save is lit by: the track's sun
// direction (normalised), sun colour and ambient colour.
struct ShadingLight {
    float sun_vector[3];
    float sun_colour[3];
    float ambient[3];
};
// Writes "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm" and
// "tilemap" into the track folder, and makes the current range of the
// samples the terrain's highest and lowest height. Stops at the first file
// that cannot be written, posting "Can't open '<file>'".
bool terrain_save(const char* track_folder, const ShadingLight& light);

// Ground height under (x, z) on the alternating-diagonal triangulation;
// constant time, no allocation. Beyond the grid the edge heights continue.
float terrain_height(const Terrain& t, float x, float z);
// The height the ground had when it was loaded, on the same triangle.
float terrain_base_height(const Terrain& t, float x, float z);
// Upward normal of the triangle under (x, z), unnormalised, y = spacing^2.
void terrain_normal(const Terrain& t, float x, float z, float normal[3]);
// Surface type number of the tile under (x, z).
int surface_at(const Terrain& t, float x, float z);
// Surface type `index`, or a type with every default when there is no such
// type (a "tileinfo" may define none), so a surface_at result can always be
// looked up.
const SurfaceType& surface_type(const Terrain& t, int index);
