// The readers behind terrain_load, one per track file, and the reporting
// they share. terrain_load strings them together; tests and fuzzers feed
// them streams of their own.
#pragma once
#include "terrain/terrain.h"

#include <cstdint>

struct DataStream;

// --- Reporting -------------------------------------------------------------

// A printf-style line for the message list (through the reporting hook; the
// log without one).
void terrain_post(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A loading-screen text.
void terrain_show(const char* text);
int terrain_verbosity();

// --- Heightfield -----------------------------------------------------------

// Reads a "terrain.hf" stream: the header, then the samples inline or from
// "terrain.png" in the track folder. Fills the size fields, range, heights,
// base heights (a copy of the heights), an all-lit light map and the sample
// digest of `t`, allocating the three arrays. On failure posts its messages,
// frees what it allocated and returns false.
bool heightfield_read(DataStream* stream, const char* track_folder, Terrain& t);
// Reads "shadows.pgm" of the track folder into the light map (inverted);
// leaves the map all lit when there is no such file. False after a read
// failure or a size other than N x N.
bool shadows_read(const char* track_folder, Terrain& t);
// Frees the heights, base heights and light map.
void heightfield_free(Terrain& t);

// --- Surface types -----------------------------------------------------------

// The keyword of each ErodeKey, and its default.
extern const char* const kErodeKeywords[kErodeKeyCount];
extern const float kErodeDefaults[kErodeKeyCount];

// A growing table of surface types (16 entries at first, doubling), at most
// kMaxSurfaceTypes.
struct SurfaceList {
    SurfaceType* types;
    int count;
    int capacity;
};
void surface_list_free(SurfaceList& list);

// A surface type with every field at its default: friction mu 1 at speed 1,
// the other points unused; rolling resistance (5, 15) at speed 1, the other
// points at speed 0; no roost, no treadmark; the erode defaults and the one
// limit (0, 1, 1).
void surface_type_defaults(SurfaceType& type);
// A roost kind and a treadmark kind with the defaults of their keys.
void roost_kind_defaults(RoostKind& kind);
void treadmark_kind_defaults(TreadmarkKind& kind);

// Largest values "tileinfo" may give the keys that set how big something
// is; a larger value (infinity included) is lowered to the limit with a
// warning. Tracks come from servers, and a dig visits every sample within
// its radius, so an unbounded radius could stall every frame.
constexpr float kMaxErodeRadius = 16.0f;        // erode_radius, erode_inner_radius (feet)
constexpr float kMaxErodeDisplacement = 16.0f;  // erode_displacement (feet)
constexpr float kMaxRoostSize = 4.0f;           // roost size= (feet)
constexpr float kMaxRoostGrow = 32.0f;          // roost grow= (feet a second)
constexpr float kMaxTreadSize = 32.0f;          // treadmark size=

// Appends the types a "tileinfo" stream defines, warning through
// terrain_post about every bad or excess entry. Never fails.
void tileinfo_read(DataStream* stream, SurfaceList& list);
// Appends one type per line of a "texturelist" stream.
void texturelist_read(DataStream* stream, SurfaceList& list);
// Reads tiles_per_side^2 bytes of a "tilemap" stream into `map`, lowering
// every number above the last type to the last type. A short file leaves the
// missing tiles at type 0 and says so in the log.
void tilemap_read(DataStream* stream, int tiles_per_side, int surface_count, uint8_t* map);
