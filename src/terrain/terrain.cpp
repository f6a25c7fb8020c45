// The terrain record's life (load and free), the reporting and listening
// hooks, and the queries everyone else asks the ground: height, normal and
// surface type.
#include "terrain/terrain.h"

#include "files/alloc.h"
#include "files/stream.h"
#include "platform/log.h"
#include "terrain/terrain_files.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

Terrain* g_terrain = nullptr;

namespace {

TerrainReporting g_reporting = {nullptr, nullptr, 0};
TerrainListener g_listener = {nullptr, nullptr};

// Track file names are '@' + folder + '/' + file; the longest that the
// message "Can't open '%.950s'" can show fits with room to spare.
constexpr int kTrackNameSize = 1024;

void track_file_name(char (&name)[kTrackNameSize], const char* folder, const char* file)
{
    snprintf(name, sizeof name, "@%s/%s", folder, file);
}

void free_surfaces(Terrain& t)
{
    mem_free(t.surfaces);
    t.surfaces = nullptr;
    t.surface_count = 0;
    mem_free(t.tile_map);
    t.tile_map = nullptr;
}

void free_record(Terrain* t)
{
    if (!t)
        return;
    heightfield_free(*t);
    free_surfaces(*t);
    mem_free(t);
}

// "tileinfo", or the older "texturelist" when there is none. False when
// the track has neither.
bool load_surface_types(const char* folder, Terrain& t)
{
    char name[kTrackNameSize];
    SurfaceList list{};
    track_file_name(name, folder, "tileinfo");
    if (DataStream* stream = stream_open(name, "rb")) {
        terrain_show("Loading tileinfo");
        tileinfo_read(stream, list);
        stream_close(stream);
    } else {
        track_file_name(name, folder, "texturelist");
        stream = stream_open(name, "rb");
        if (!stream) {
            terrain_post("Can't open '%.950s'", name);
            return false;
        }
        texturelist_read(stream, list);
        stream_close(stream);
    }
    t.surfaces = list.types;
    t.surface_count = list.count;
    return true;
}

bool load_tile_map(const char* folder, Terrain& t)
{
    char name[kTrackNameSize];
    track_file_name(name, folder, "tilemap");
    terrain_show("Loading tilemap");
    DataStream* stream = stream_open(name, "rb");
    if (!stream) {
        terrain_post("Can't open '%.950s'", name);
        return false;
    }
    t.tiles_per_side = 1 << t.size_exponent;
    size_t tiles = size_t(t.tiles_per_side) * size_t(t.tiles_per_side);
    t.tile_map = static_cast<uint8_t*>(mem_alloc_or_stop(tiles));
    tilemap_read(stream, t.tiles_per_side, t.surface_count, t.tile_map);
    stream_close(stream);
    return true;
}

// Keeps a position far off the grid (or not a number) to the first cell
// beyond the edge before it becomes an index: every answer there is the
// same as further out, and the conversion to int stays defined.
inline float keep_near(float u, float last)
{
    return fminf(fmaxf(u, -2.0f), last + 2.0f);
}

inline int clamp_index(int i, int n)
{
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// The triangle of the grid under a point: A the corner with the right angle,
// B its neighbour along x (same row), C its neighbour along z (same column),
// and the point's weights a towards B and b towards C. Indices unclamped.
struct Triangle {
    int a_col, a_row;
    int b_col;
    int c_row;
    float a, b;
};

inline Triangle locate(const Terrain& t, float x, float z)
{
    float last = float(t.samples - 1);
    float u = keep_near(x * t.inverse_spacing, last);
    float v = keep_near(z * t.inverse_spacing, last);
    float cu = floorf(u);
    float rv = floorf(v);
    int c = int(cu);
    int r = int(rv);
    float fu = u - cu;
    float fv = v - rv;

    Triangle tri;
    if (((c + r) & 1) == 0) {
        // Split along (c, r)-(c+1, r+1): the right angle is at (c+1, r).
        tri.a_col = c + 1;
        tri.b_col = c;
        tri.a = 1.0f - fu;
    } else {
        // Split along (c+1, r)-(c, r+1): the right angle is at (c, r).
        tri.a_col = c;
        tri.b_col = c + 1;
        tri.a = fu;
    }
    tri.b = fv;
    tri.a_row = r;
    tri.c_row = r + 1;
    if (tri.a + tri.b > 1.0f) {
        // The other triangle of the cell, with its right angle on row r+1.
        tri.a = 1.0f - tri.a;
        tri.b = 1.0f - fv;
        tri.a_row = r + 1;
        tri.c_row = r;
        int swap = tri.a_col;
        tri.a_col = tri.b_col;
        tri.b_col = swap;
    }
    return tri;
}

inline float sample(const Terrain& t, const float* grid, int col, int row)
{
    int n = t.samples;
    return grid[clamp_index(row, n) * n + clamp_index(col, n)];
}

inline float interpolate(const Terrain& t, const float* grid, const Triangle& tri)
{
    float ha = sample(t, grid, tri.a_col, tri.a_row);
    float hb = sample(t, grid, tri.b_col, tri.a_row);
    float hc = sample(t, grid, tri.a_col, tri.c_row);
    return ha + tri.a * (hb - ha) + tri.b * (hc - ha);
}

// Every field at its default, for looking up a surface number on a track
// that defines no types.
const SurfaceType& default_surface_type()
{
    static SurfaceType type = [] {
        SurfaceType t;
        surface_type_defaults(t);
        return t;
    }();
    return type;
}

}  // namespace

void terrain_set_reporting(const TerrainReporting& reporting)
{
    g_reporting = reporting;
}

void terrain_set_listener(const TerrainListener& listener)
{
    g_listener = listener;
}

void terrain_heights_changed(int c0, int r0, int c1, int r1)
{
    if (g_listener.heights_changed)
        g_listener.heights_changed(c0, r0, c1, r1);
}

void terrain_post(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0)
        return;
    if (g_reporting.post) {
        g_reporting.post(text);
        return;
    }
    size_t used = strlen(text);
    koru_log("%s%s", text, used > 0 && text[used - 1] == '\n' ? "" : "\n");
}

void terrain_show(const char* text)
{
    if (g_reporting.status)
        g_reporting.status(text);
}

int terrain_verbosity()
{
    return g_reporting.verbosity;
}

bool terrain_load(const char* track_folder)
{
    terrain_free();
    terrain_show("Loading terrain");
    char name[kTrackNameSize];
    track_file_name(name, track_folder, "terrain.hf");
    DataStream* stream = stream_open(name, "rb");
    if (!stream) {
        terrain_post("Can't open '%.950s'", name);
        return false;
    }
    auto* t = static_cast<Terrain*>(mem_calloc(1, sizeof(Terrain)));
    if (!t) {
        stream_close(stream);
        terrain_post("Error reading heights");
        return false;
    }
    terrain_show("Loading heights");
    bool good = heightfield_read(stream, track_folder, *t);
    stream_close(stream);
    if (good) {
        terrain_show("Loading shadows");
        good = shadows_read(track_folder, *t);
    }
    good = good && load_surface_types(track_folder, *t) && load_tile_map(track_folder, *t);
    // The ground texture atlas and the surface textures are GL work: the
    // drawing side builds them from this record when it uploads it.
    if (!good) {
        free_record(t);
        return false;
    }
    g_terrain = t;
    return true;
}

void terrain_free()
{
    // Its drawing side goes with it, so a later terrain never meets the
    // heights, atlas or tile map of this one.
    if (g_terrain && g_listener.freed)
        g_listener.freed(*g_terrain);
    free_record(g_terrain);
    g_terrain = nullptr;
}

float terrain_height(const Terrain& t, float x, float z)
{
    return interpolate(t, t.heights, locate(t, x, z));
}

float terrain_base_height(const Terrain& t, float x, float z)
{
    return interpolate(t, t.base_heights, locate(t, x, z));
}

void terrain_normal(const Terrain& t, float x, float z, float normal[3])
{
    Triangle tri = locate(t, x, z);
    // The spacings come from the unclamped corners and the heights from the
    // clamped ones, so beyond an edge the normal has no tilt across it.
    float dx = float(tri.b_col - tri.a_col) * t.spacing;
    float dz = float(tri.c_row - tri.a_row) * t.spacing;
    float ha = sample(t, t.heights, tri.a_col, tri.a_row);
    float hb = sample(t, t.heights, tri.b_col, tri.a_row) - ha;
    float hc = sample(t, t.heights, tri.a_col, tri.c_row) - ha;
    float sign = dx * dz < 0.0f ? -1.0f : 1.0f;
    normal[0] = -hb * dz * sign;
    normal[1] = dx * dz * sign;
    normal[2] = -dx * hc * sign;
}

int surface_at(const Terrain& t, float x, float z)
{
    int tiles = t.tiles_per_side;
    // Tile coordinates are half the sample coordinates.
    float last = float(tiles - 1);
    float u = keep_near(x * t.inverse_spacing * 0.5f, last);
    float v = keep_near(z * t.inverse_spacing * 0.5f, last);
    int c = clamp_index(int(floorf(u)), tiles);
    int r = clamp_index(int(floorf(v)), tiles);
    return t.tile_map[r * tiles + c];
}

const SurfaceType& surface_type(const Terrain& t, int index)
{
    if (index < 0 || index >= t.surface_count)
        return default_surface_type();
    return t.surfaces[index];
}
