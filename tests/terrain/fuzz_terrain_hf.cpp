// Fuzzes the "terrain.hf" reader with the input as the whole file (the track
// folder has no "terrain.png"), then checks the grid it built.
#include "files/stream_internal.h"
#include "terrain/terrain_files.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

void ignore(const char*) {}

// Grids of 2^8 + 1 samples a side and more are read by the same code as the
// small ones but take a good part of a second each; leaving them out keeps
// the runs many. Exponents past the largest grid are kept: they are refused
// before anything is allocated.
bool too_slow(const uint8_t* data, size_t size)
{
    char head[32] = {};
    memcpy(head, data, size < sizeof head - 1 ? size : sizeof head - 1);
    int exponent = 0;
    return sscanf(head, "%d", &exponent) == 1 && exponent > 6 && exponent <= kMaxSizeExponent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (too_slow(data, size))
        return 0;
    terrain_set_reporting(TerrainReporting{ignore, nullptr, 0});
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    DataStream* stream = stream_attach(file, 0, -1, int64_t(size), false, false);
    check(stream != nullptr);
    Terrain t{};
    bool read = heightfield_read(stream, "no such track folder", t);
    stream_close(stream);
    if (!read) {
        check(!t.heights && !t.base_heights && !t.light_map);
        return 0;
    }

    check(t.size_exponent >= kMinSizeExponent && t.size_exponent <= kMaxSizeExponent);
    check(t.samples == (2 << t.size_exponent) + 1);
    check(t.spacing > 0.0f && std::isfinite(t.extent) && std::isfinite(t.inverse_spacing));
    float low = fminf(t.lowest, t.highest);
    float high = fmaxf(t.lowest, t.highest);
    // Interpolation may round a little past the samples it mixes.
    float slack = (fabsf(low) + fabsf(high)) * 1e-5f + 1e-6f;
    size_t count = size_t(t.samples) * size_t(t.samples);
    for (size_t i = 0; i < count; i++) {
        check(t.heights[i] >= low && t.heights[i] <= high);
        check(t.base_heights[i] == t.heights[i] && t.light_map[i] == 0);
    }
    // The queries stay on the grid wherever they are asked.
    const float points[][2] = {{-1e30f, 0}, {0, 1e30f}, {t.extent * 0.5f, t.extent * 0.25f}, {NAN, NAN}};
    for (const auto& p : points) {
        float h = terrain_height(t, p[0], p[1]);
        check(h >= low - slack && h <= high + slack);
        float n[3];
        terrain_normal(t, p[0], p[1], n);
        check(n[1] > 0.0f);
    }
    heightfield_free(t);
    return 0;
}
