// The editor's save: the heights as "terrain.hf" plus "terrain.png", the
// sun shading baked per sample, and the tile map.
#include "files/alloc.h"
#include "files/image.h"
#include "files/stream.h"
#include "platform/log.h"
#include "terrain/terrain_files.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kNameSize = 1024;

void track_file_name(char (&name)[kNameSize], const char* folder, const char* file)
{
    snprintf(name, sizeof name, "@%s/%s", folder, file);
}

inline int clamp_index(int i, int n)
{
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

inline float grid_at(const Terrain& t, int c, int r)
{
    int n = t.samples;
    return t.heights[clamp_index(r, n) * n + clamp_index(c, n)];
}

inline unsigned char channel(float value)
{
    float v = value * 0.5f * 255.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : static_cast<unsigned char>(v);
}

// The sun's light on sample (c, r) and its colour: the surface normal from
// the clamped neighbours on both sides, dotted with the sun direction, in
// the sample's share of sunlight, then sun colour plus ambient at half
// intensity, clamped to a byte.
void shade_sample(const Terrain& t, const ShadingLight& light, int c, int r, unsigned char rgb[3])
{
    float s = 2.0f * t.spacing;
    float hx = (grid_at(t, c + 1, r) - grid_at(t, c - 1, r)) * s;
    float hz = (grid_at(t, c, r + 1) - grid_at(t, c, r - 1)) * s;
    const float* l = light.sun_vector;
    float factor = (s * s * l[1] - hx * l[0] - hz * l[2]) / std::sqrt(s * s * s * s + hx * hx + hz * hz);
    factor = factor > 0.0f ? (factor < 1.0f ? factor : 1.0f) : 0.0f;
    factor *= 1.0f - float(t.light_map[r * t.samples + c]) / 255.0f;
    for (int i = 0; i < 3; i++)
        rgb[i] = channel(factor * light.sun_colour[i] + light.ambient[i]);
}

bool write_shading(const Terrain& t, const char* folder, const char* file, const unsigned char* pixels)
{
    char name[kNameSize];
    track_file_name(name, folder, file);
    DataStream* out = stream_open(name, "wb");
    if (!out) {
        terrain_post("Can't open '%s'", file);
        return false;
    }
    size_t bytes = size_t(t.samples) * size_t(t.samples) * 3;
    stream_printf(out, "P6\n%d %d\n255\n", t.samples, t.samples);
    bool good = stream_write(out, pixels, bytes) == bytes;
    good = stream_close(out) && good;
    if (!good)
        terrain_post("Can't write '%s'", file);
    return good;
}

bool write_heights(Terrain& t, const char* folder)
{
    size_t count = size_t(t.samples) * size_t(t.samples);
    float lowest = t.heights[0], highest = t.heights[0];
    for (size_t i = 1; i < count; i++) {
        lowest = fminf(lowest, t.heights[i]);
        highest = fmaxf(highest, t.heights[i]);
    }

    char name[kNameSize];
    track_file_name(name, folder, "terrain.hf");
    DataStream* out = stream_open(name, "wb");
    if (!out) {
        terrain_post("Can't open 'terrain.hf'");
        return false;
    }
    stream_printf(out, "%d %f %f %f\n", t.size_exponent, double(t.spacing), double(lowest), double(highest));
    if (!stream_close(out)) {
        terrain_post("Can't write 'terrain.hf'");
        return false;
    }
    t.lowest = lowest;
    t.highest = highest;

    // A flat ground has no range to spread over the 16 bits: all zeros.
    double range = double(highest) - double(lowest);
    auto* samples = static_cast<uint16_t*>(mem_alloc_or_stop(count * sizeof(uint16_t)));
    for (size_t i = 0; i < count; i++) {
        double v = range > 0.0 ? (double(t.heights[i]) - lowest) / range * 65535.0 : 0.0;
        samples[i] = uint16_t(v <= 0.0 ? 0 : (v >= 65535.0 ? 65535 : std::lround(v)));
    }
    track_file_name(name, folder, "terrain.png");
    bool good = image_write_png(name, samples, t.samples, t.samples, 1, 16);
    mem_free(samples);
    if (!good)
        terrain_post("Can't open 'terrain.png'");
    return good;
}

bool write_tile_map(const Terrain& t, const char* folder)
{
    char name[kNameSize];
    track_file_name(name, folder, "tilemap");
    DataStream* out = stream_open(name, "wb");
    if (!out) {
        terrain_post("Can't open 'tilemap'");
        return false;
    }
    size_t tiles = size_t(t.tiles_per_side) * size_t(t.tiles_per_side);
    bool good = stream_write(out, t.tile_map, tiles) == tiles;
    good = stream_close(out) && good;
    if (!good)
        terrain_post("Can't write 'tilemap'");
    return good;
}

}  // namespace

bool terrain_save(const char* track_folder, const ShadingLight& light)
{
    if (!g_terrain)
        return false;
    Terrain& t = *g_terrain;
    if (!write_heights(t, track_folder))
        return false;

    size_t count = size_t(t.samples) * size_t(t.samples);
    auto* shading = static_cast<unsigned char*>(mem_alloc_or_stop(count * 3));
    for (int r = 0; r < t.samples; r++)
        for (int c = 0; c < t.samples; c++)
            shade_sample(t, light, c, r, shading + (size_t(r) * size_t(t.samples) + size_t(c)) * 3);
    // Both shading files are written at the grid's own size.
    bool good = write_shading(t, track_folder, "shading.ppm", shading) &&
                write_shading(t, track_folder, "shadingx2.ppm", shading);
    mem_free(shading);
    if (!good || !write_tile_map(t, track_folder))
        return false;
    // The decal list is not built yet, so the track's "decals" file is left
    // as it is rather than overwritten with nothing.
    koru_log("Decals not built yet: 'decals' not written\n");
    return true;
}
