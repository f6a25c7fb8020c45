// Fuzzes the "tileinfo" reader with the input as the whole file, then checks
// what every type must hold however bad the file was.
#include "files/stream_internal.h"
#include "terrain/terrain_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Aborting is how a failed condition reaches the fuzzer, which records the input that caused it as
// a crash.
void check(bool condition)
{
    if (!condition)
        abort();
}

void ignore(const char*) {}

// True only when a NUL lies within the first `size` bytes, so the fixed-size buffer holds a
// terminated string; memchr never looks past `size`, so an unterminated name fails here instead of
// being read past its end.
bool ends_within(const char* text, size_t size)
{
    return memchr(text, '\0', size) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every message the reader reports goes to a function that drops it, so bad files produce no
    // output.
    terrain_set_reporting(TerrainReporting{ignore, nullptr, 0});
    // fmemopen reads the fuzzer's bytes in place as a read-only file; the const_cast is only there
    // because fmemopen takes a non-const buffer.
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    DataStream* stream = stream_attach(file, 0, -1, int64_t(size), false, false);
    check(stream != nullptr);
    SurfaceList list{};
    // The result of the read is not looked at: each check below must hold whether the file was
    // accepted, partly read or refused.
    tileinfo_read(stream, list);
    stream_close(stream);

    check(list.count >= 0 && list.count <= kMaxSurfaceTypes);
    for (int i = 0; i < list.count; i++) {
        const SurfaceType& s = list.types[i];
        check(ends_within(s.name, sizeof s.name) && ends_within(s.texture_name, sizeof s.texture_name));
        // Friction speeds never decrease from one point to the next; equal neighbours are allowed.
        for (int p = 1; p < kFrictionPoints; p++)
            check(s.friction_speed[p - 1] <= s.friction_speed[p]);
        for (int p = 0; p < kFrictionPoints; p++)
            check(s.friction_mu[p] >= 0.0f && s.friction_speed[p] <= kUnusedFrictionSpeed);
        for (int p = 1; p < kRollResistPoints; p++)
            check(s.roll_speed[p - 1] <= s.roll_speed[p]);
        for (int p = 0; p < kRollResistPoints; p++)
            check(s.roll_g[p] >= 0.0f && s.roll_f[p] >= 0.0f);
        check(s.slip_function >= 0 && s.slip_function <= 2);
        check(s.roost_count >= 0 && s.roost_count <= kMaxRoostKinds);
        check(s.treadmark_count >= 0 && s.treadmark_count <= kMaxTreadmarkKinds);
        for (int k = 0; k < s.roost_count; k++)
            check(ends_within(s.roost[k].texture, sizeof s.roost[k].texture));
        for (int k = 0; k < s.treadmark_count; k++)
            check(ends_within(s.treadmark[k].texture, sizeof s.treadmark[k].texture));
        // However large the file's numbers, no size passes its limit (a
        // not-a-number compares false and is allowed through).
        check(!(s.erode[kErodeRadius] > kMaxErodeRadius) && !(s.erode[kErodeInnerRadius] > kMaxErodeRadius));
        check(!(s.erode[kErodeDisplacement] > kMaxErodeDisplacement));
        for (int k = 0; k < s.roost_count; k++)
            check(!(s.roost[k].values[kRoostSize] > kMaxRoostSize) &&
                  !(s.roost[k].values[kRoostGrow] > kMaxRoostGrow));
        for (int k = 0; k < s.treadmark_count; k++)
            check(!(s.treadmark[k].values[kTreadSize] > kMaxTreadSize));
        // Every type keeps at least one erosion limit, and the limits' depths strictly increase,
        // so no two share a depth.
        check(s.erode_limit_count >= 1 && s.erode_limit_count <= kMaxErodeLimits);
        for (int k = 1; k < s.erode_limit_count; k++)
            check(s.erode_limit[k - 1].depth < s.erode_limit[k].depth);
    }
    // Frees the list whether or not it holds any types.
    surface_list_free(list);
    return 0;
}
