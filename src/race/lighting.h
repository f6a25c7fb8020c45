// A track's light and sky, read from its "lighting" file: the sun, ambient
// light, clip planes, sky pictures, fog and lens flares.
#pragma once
#include <cstdint>

struct DataStream;

constexpr int kSkyPictures = 6;        // north, east, south, west, up, environment
constexpr int kMaxFlareElements = 8;
// Real skies have a sun and perhaps a light or two; this many flares is
// plenty and keeps a hostile file from asking for gigabytes (a flare with
// its names is about 8 KB). Sources beyond it are ignored.
constexpr int kMaxFlares = 64;
constexpr int kPictureNameSize = 1024;  // names are read with at most 1,023 characters

constexpr float kMinNearPlane = 1.0f / 1024.0f;
constexpr float kMaxNearPlane = 0.875f;
constexpr float kMaxFarPlane = 1048576.0f;

// The light the scene is drawn with.
struct Lighting {
    float sun_vector[3];       // normalised once a file has been read
    float sun_colour[3];
    float ambient[3];
    float global_ambient[3];
    float near_plane;          // within [1/1024, 0.875]
    float far_plane;           // within [near plane, 1048576]
    int dynamic_lighting;      // 0 or 1
};

// One picture of a lens flare. The renderer decides what the placement and
// size mean on screen; the texture is loaded by the GL side from the name.
struct FlareElement {
    float placement[2];
    float colour[3];
    float size;
    char picture[kPictureNameSize];
    uint32_t texture;  // 0 until the GL side loads it
};

struct LensFlare {
    bool is_point;      // a point source at `source`, else a direction
    float source[3];
    FlareElement elements[kMaxFlareElements];
    int element_count;
};

// The track's light, sky and flares: one record for the loaded track.
struct LightingState {
    Lighting lighting;
    char sky[kSkyPictures][kPictureNameSize];  // picture names, by the order above
    uint32_t sky_textures[kSkyPictures];       // 0 until the GL side loads them
    float fog_colour[3];
    float fog_density;  // 0: no fog

    LensFlare* flares;  // growing: 8 at first, doubling
    int flare_count;
    int flare_capacity;
    // Elements given since the last flare source, for the next one.
    FlareElement pending[kMaxFlareElements];
    int pending_count;
};

extern LightingState g_lighting;

// The light every track starts from: sun (1, 1, 1), sun colour (1, 1, 1),
// ambient 0.5, global ambient 0.2, near plane 0.25, far plane 5000, no
// dynamic lighting; no sky names, no fog, no flares.
Lighting lighting_defaults();
// Frees the flares and puts every value back to the defaults.
void lighting_reset();

// Reads a "lighting" file (a data name or path), from the defaults. An
// unknown setting posts "Error reading lighting: Unknown identifier '...'"
// and ends the reading. Whether or not the file exists, the clip planes are
// then clamped, the sun vector normalised and every sky picture not named
// set to its default ("@sky-n.ppm" and so on). A value with a number that
// is not finite is ignored like one that does not read; a line too long
// for the reader keeps its first 2,047 bytes. Returns whether it opened.
bool read_lighting(const char* path);
// The same from an open stream (tests and fuzzing), with loading progress
// per line when `progress` is set but no stage texts.
void read_lighting_from(DataStream* stream, bool progress);
