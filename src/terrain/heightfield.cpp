// Reading the heightfield: the "terrain.hf" header with its samples inline
// or in "terrain.png", and the "shadows.pgm" light map.
#include "files/alloc.h"
#include "files/digest.h"
#include "files/image.h"
#include "files/stream.h"
#include "platform/log.h"
#include "terrain/terrain_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kNameSize = 1024;

// The height a stored value stands for. Worked in double so that 0 and
// 65535 give the lowest and the highest height; with a range so wide that
// even a double loses the small end, the result is held within the two.
inline float height_of(uint16_t v, double lowest, double range, double low, double high)
{
    double h = lowest + range * double(v) / 65535.0;
    return float(h < low ? low : (h > high ? high : h));
}

bool header_usable(int exponent, float spacing, float lowest, float highest)
{
    if (exponent < kMinSizeExponent || exponent > kMaxSizeExponent)
        return false;
    // Differences between any two heights must be numbers, and so must the
    // normal's spacing squared.
    if (!std::isfinite(lowest) || !std::isfinite(highest) || !std::isfinite(highest - lowest))
        return false;
    if (!(spacing > 0.0f) || !std::isfinite(spacing * float(2 << exponent)))
        return false;
    return std::isfinite(1.0f / spacing) && std::isnormal(spacing * spacing);
}

// One row of stored values into the heights and the digest (low byte first).
void take_row(Terrain& t, int row, const uint16_t* values, Ripemd160& digest)
{
    int n = t.samples;
    unsigned char bytes[2 * (2 << kMaxSizeExponent) + 2];
    double lowest = t.lowest;
    double range = double(t.highest) - double(t.lowest);
    double low = t.lowest < t.highest ? t.lowest : t.highest;
    double high = t.lowest < t.highest ? t.highest : t.lowest;
    float* heights = t.heights + size_t(row) * size_t(n);
    for (int c = 0; c < n; c++) {
        bytes[2 * c] = static_cast<unsigned char>(values[c] & 0xFF);
        bytes[2 * c + 1] = static_cast<unsigned char>(values[c] >> 8);
        heights[c] = height_of(values[c], lowest, range, low, high);
    }
    ripemd160_add(digest, bytes, size_t(2 * n));
}

// N x N little-endian values straight after the ':'.
bool read_inline_samples(DataStream* stream, Terrain& t, Ripemd160& digest)
{
    int n = t.samples;
    unsigned char bytes[2 * (2 << kMaxSizeExponent) + 2];
    uint16_t values[(2 << kMaxSizeExponent) + 1];
    for (int r = 0; r < n; r++) {
        if (stream_read(stream, bytes, size_t(2 * n)) != size_t(2 * n))
            return false;
        for (int c = 0; c < n; c++)
            values[c] = uint16_t(bytes[2 * c] | (bytes[2 * c + 1] << 8));
        take_row(t, r, values, digest);
    }
    return true;
}

// The samples from "terrain.png": image row r and column c give sample
// (c, r); a smaller image has its last row and column repeated, and an
// image that cannot be read gives a flat ground at the lowest height.
void read_image_samples(const char* folder, Terrain& t, Ripemd160& digest)
{
    char name[kNameSize];
    snprintf(name, sizeof name, "@%s/terrain.png", folder);
    int width = 0, height = 0;
    uint16_t* image = nullptr;
    if (!image_load_grey16(name, &width, &height, &image) || width <= 0 || height <= 0) {
        mem_free(image);
        image = nullptr;
        width = height = 0;
    }
    int n = t.samples;
    uint16_t values[(2 << kMaxSizeExponent) + 1];
    for (int r = 0; r < n; r++) {
        if (image) {
            const uint16_t* row = image + size_t(r < height ? r : height - 1) * size_t(width);
            for (int c = 0; c < n; c++)
                values[c] = row[c < width ? c : width - 1];
        } else {
            memset(values, 0, sizeof(uint16_t) * size_t(n));
        }
        take_row(t, r, values, digest);
    }
    mem_free(image);
}

}  // namespace

void heightfield_free(Terrain& t)
{
    mem_free(t.heights);
    mem_free(t.base_heights);
    mem_free(t.light_map);
    t.heights = nullptr;
    t.base_heights = nullptr;
    t.light_map = nullptr;
}

bool heightfield_read(DataStream* stream, const char* track_folder, Terrain& t)
{
    int exponent = 0;
    float spacing = 0.0f, lowest = 0.0f, highest = 0.0f;
    int got = stream_scanf(stream, "%d %f %f %f ", &exponent, &spacing, &lowest, &highest);
    // Values that cannot make a grid (too big to hold, no spacing, not
    // numbers) are as useless as missing ones.
    if (got != 4 || !header_usable(exponent, spacing, lowest, highest)) {
        terrain_post("Bad height field parameters");
        terrain_post("Error reading heights");
        return false;
    }

    t.size_exponent = exponent;
    t.samples = (2 << exponent) + 1;
    t.spacing = spacing;
    t.extent = spacing * float(2 << exponent);
    t.inverse_spacing = 1.0f / spacing;
    t.tile_size = 2.0f * spacing;
    t.lowest = lowest;
    t.highest = highest;
    t.change_counter = 0;
    size_t count = size_t(t.samples) * size_t(t.samples);
    t.heights = static_cast<float*>(mem_alloc_or_stop(count * sizeof(float)));
    t.base_heights = static_cast<float*>(mem_alloc_or_stop(count * sizeof(float)));
    t.light_map = static_cast<uint8_t*>(mem_alloc_or_stop(count));

    Ripemd160 digest;
    ripemd160_begin(digest);
    if (stream_getc(stream) == ':') {
        if (!read_inline_samples(stream, t, digest)) {
            // The digest context holds no allocation: nothing to finish.
            heightfield_free(t);
            terrain_post("Error reading heights");
            return false;
        }
    } else {
        read_image_samples(track_folder, t, digest);
    }
    ripemd160_end(digest, t.sample_digest);
    if (terrain_verbosity() >= 2)
        koru_log("Height samples digest %s\n", t.sample_digest);

    memcpy(t.base_heights, t.heights, count * sizeof(float));
    memset(t.light_map, 0, count);
    return true;
}

bool shadows_read(const char* track_folder, Terrain& t)
{
    char name[kNameSize];
    snprintf(name, sizeof name, "@%s/shadows.pgm", track_folder);
    size_t count = size_t(t.samples) * size_t(t.samples);
    // Without the file every sample is fully lit.
    DataStream* probe = stream_open(name, "rb");
    if (!probe) {
        memset(t.light_map, 0, count);
        return true;
    }
    stream_close(probe);

    Image image{};
    if (!image_load_pgm(name, &image) || image.channels < 1) {
        image_free(&image);
        terrain_post("Error reading shadows");
        return false;
    }
    if (image.width != t.samples || image.height != t.samples) {
        koru_log("Bad shadow dimensions (%dx%d)\n", image.width, image.height);
        image_free(&image);
        return false;
    }
    // Kept inverted, as shadow: 0 is fully lit.
    for (size_t i = 0; i < count; i++)
        t.light_map[i] = uint8_t(255 - image.pixels[i * size_t(image.channels)]);
    image_free(&image);
    return true;
}
