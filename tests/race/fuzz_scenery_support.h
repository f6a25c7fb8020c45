// Shared by the scenery fuzz targets: the input as an open stream, a small
// sloping ground, and the checks every scenery record must pass however bad
// the file was.
#pragma once

#include "files/stream.h"
#include "files/stream_internal.h"
#include "race/race_messages.h"
#include "race/scenery.h"
#include "terrain/terrain_memory.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void check(bool condition)
{
    if (!condition)
        abort();
}

inline void ignore(const char*) {}

// The input as a stream; null when it cannot be opened. Close with
// stream_close, which closes the memory file too.
inline DataStream* open_input(const uint8_t* data, size_t size)
{
    race_set_message_hook(ignore);
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return nullptr;
    DataStream* stream = stream_attach(file, 0, -1, int64_t(size), false, false);
    check(stream != nullptr);
    return stream;
}

inline const Terrain* ground()
{
    static TerrainStore store;
    if (!store.terrain.heights) {
        std::vector<float> heights;
        for (int i = 0; i < 81; i++)
            heights.push_back(float(i % 9) - 0.5f * float(i / 9));
        terrain_store_build(store, 2, 4.0f, heights, {});
    }
    return &store.terrain;
}

inline bool number_ok(float v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxSceneryNumber;
}

inline bool name_ok(int32_t number)
{
    return number == -1 || scenery_name(number) != nullptr;
}

// What holds for every record of the scenery.
inline void check_scenery()
{
    const SceneryState& s = g_scenery;
    check(s.names.size() <= size_t(kMaxSceneryNames));
    for (const std::string& name : s.names)
        check(!name.empty() && name.size() < size_t(kSceneryNameSize));
    check(s.billboards.size() <= size_t(kMaxBillboards));
    for (const Billboard& b : s.billboards) {
        check(number_ok(b.position[0]) && number_ok(b.position[2]) && std::isfinite(b.position[1]));
        check(number_ok(b.height_above_ground) && number_ok(b.size) && number_ok(b.aspect));
        check(name_ok(b.picture));
    }
    check(s.statues.size() <= size_t(kMaxStatues));
    for (const Statue& st : s.statues) {
        check(number_ok(st.position[0]) && number_ok(st.position[2]) && std::isfinite(st.position[1]));
        check(number_ok(st.angle) && std::isfinite(st.facing_distance) && st.facing_distance >= 0.0f);
        check(name_ok(st.model) && name_ok(st.picture) && name_ok(st.shape_name));
        check(name_ok(st.normal_map) && name_ok(st.specular_map));
        for (const auto& axis : st.axes) {
            float length = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
            check(std::fabs(length - 1.0f) < 1e-4f);
        }
    }
    check(s.cameras.size() <= size_t(kMaxTrackCameras));
    for (const TrackCamera& c : s.cameras)
        check(std::isfinite(c.position[1]) && number_ok(c.fov) && c.fov >= 0.0f && number_ok(c.auto_fov_size) &&
              c.auto_fov_size >= 0.0f);
    for (int32_t camera : s.gate_camera)
        check(camera >= -1 && camera < int32_t(s.cameras.size()));
}

}  // namespace fuzz
