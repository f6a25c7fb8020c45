// The "cameras" file: one command per line. A camera is assembled from the
// lines before its "addcamera"; "gate" lines point checkpoints at the camera
// the next "addcamera" adds.
#include "race/scenery.h"
#include "race/scenery_text.h"

#include "files/stream.h"
#include "platform/log.h"
#include "terrain/terrain.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Long enough for a "gate" line naming every checkpoint.
constexpr int kLineSize = 8192;
constexpr float kDefaultFov = 90.0f;

struct PendingCamera {
    float fov;
    float auto_fov_size;
};

// A value for the pending camera: its one number, finite and in range.
bool one_number(const char* text, const char* format, float* out)
{
    float value;
    if (sscanf(text, format, &value) != 1 || !scenery_numbers_ok(&value, 1))
        return false;
    *out = std::fabs(value);
    return true;
}

// Every number from 0 to 1023 after "gate" maps its checkpoint to the
// camera that comes next; the first thing that is not such a number ends
// the list.
void map_gates(const char* numbers)
{
    int32_t camera = int32_t(g_scenery.cameras.size());
    const char* at = numbers;
    for (;;) {
        while (*at == ' ' || *at == '\t')
            at++;
        if (!isdigit(static_cast<unsigned char>(*at)))
            return;
        char* end;
        errno = 0;
        long n = strtol(at, &end, 10);
        if (errno != 0 || n >= kGateCameraEntries)
            return;
        g_scenery.gate_camera[n] = camera;
        at = end;
    }
}

void add_camera(const Terrain* terrain, const char* text, PendingCamera& pending)
{
    float v[3];
    if (sscanf(text, "addcamera %f %f %f", &v[0], &v[1], &v[2]) != 3 || !scenery_numbers_ok(v, 3))
        return;
    if (int32_t(g_scenery.cameras.size()) >= kMaxTrackCameras)
        return;
    TrackCamera camera{};
    camera.position[0] = v[0];
    camera.position[1] = (terrain ? terrain_height(*terrain, v[0], v[2]) : 0.0f) + v[1];
    camera.position[2] = v[2];
    camera.fov = pending.fov;
    camera.auto_fov_size = pending.auto_fov_size;
    g_scenery.cameras.push_back(camera);
    pending = PendingCamera{kDefaultFov, 0.0f};
}

}  // namespace

void read_cameras_from(DataStream* stream, const Terrain* terrain)
{
    PendingCamera pending{kDefaultFov, 0.0f};
    std::vector<char> line(kLineSize);
    while (read_text_line(stream, line.data(), kLineSize)) {
        const char* text = line.data();
        while (*text == ' ' || *text == '\t')
            text++;
        if (strncmp(text, "fov", 3) == 0)
            one_number(text, "fov %f", &pending.fov);
        else if (strncmp(text, "autofovsize", 11) == 0)
            one_number(text, "autofovsize %f", &pending.auto_fov_size);
        else if (strncmp(text, "gate", 4) == 0)
            map_gates(text + 4);
        else if (strncmp(text, "addcamera", 9) == 0)
            add_camera(terrain, text, pending);
    }
    // Checkpoints named after the last camera have no camera to show them.
    for (int32_t& camera : g_scenery.gate_camera)
        if (camera >= int32_t(g_scenery.cameras.size()))
            camera = -1;
}

bool read_cameras(const char* path, const Terrain* terrain, int verbosity)
{
    DataStream* stream = stream_open(path, "rb");
    if (stream) {
        read_cameras_from(stream, terrain);
        stream_close(stream);
    }
    if (verbosity > 0)
        koru_log("%d cameras found\n", int(g_scenery.cameras.size()));
    return stream != nullptr;
}
