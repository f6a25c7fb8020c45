/*
 * Aims a track camera at a target and chooses which track camera the trackside view uses.
 * track_camera_aim builds right, up and back axes from the camera position toward the target,
 * using world +y as the upright reference. It then narrows the field of view with track_camera_fov
 * from the same camera-to-target distance. The rider's next checkpoint comes through a replaceable
 * function pointer that defaults to race_next_checkpoint. trackside_camera_index maps that
 * checkpoint to a camera through camera_for_checkpoint.
 */
#include "scene/track_view.h"

#include "race/race_tic.h"
#include "race/scenery.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Process-wide; set_next_checkpoint_hook never stores null, so next_checkpoint_of calls it without
// a check.
NextCheckpointHook g_next_checkpoint = race_next_checkpoint;

void normalise(double v[3])
{
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is rather than divided by zero.
    if (length > 0)
        for (int i = 0; i < 3; i++)
            v[i] /= length;
}

void cross(double out[3], const double a[3], const double b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

double track_camera_fov(double camera_fov, double auto_fov_size, double distance)
{
    // The negated tests also send NaN sizes or distances to the camera's own field of view.
    if (!(auto_fov_size > 0) || !(distance > 0))
        return camera_fov;
    // The full angle the region subtends, in degrees: size 10 at distance 10 gives 2*atan(0.5) =
    // 53.13, so a 60-degree camera narrows to 53.13 while a 45-degree one stays at 45.
    double fitted = 2.0 * std::atan(auto_fov_size * 0.5 / distance) * 180.0 / std::numbers::pi;
    return std::min(camera_fov, fitted);
}

TrackView track_camera_aim(const TrackCamera& camera, const double target[3])
{
    TrackView v{};
    for (int i = 0; i < 3; i++) {
        v.position[i] = camera.position[i];
        v.back[i] = camera.position[i] - target[i];
    }
    double distance = std::sqrt(v.back[0] * v.back[0] + v.back[1] * v.back[1] + v.back[2] * v.back[2]);
    // A target on the camera gives no direction, so back falls to +z; the fov still gets the tiny
    // distance and then keeps the camera's own.
    if (distance < 1e-9) {
        v.back[0] = v.back[1] = 0;
        v.back[2] = 1;
    }
    normalise(v.back);
    const double up[3] = {0, 1, 0};
    cross(v.right, up, v.back);
    // Looking straight up or down makes back parallel to up and the cross product vanish, so +x is
    // taken as the right axis; up = back x right then completes the basis.
    if (v.right[0] * v.right[0] + v.right[1] * v.right[1] + v.right[2] * v.right[2] < 1e-12) {
        v.right[0] = 1;
        v.right[1] = v.right[2] = 0;
    }
    normalise(v.right);
    cross(v.up, v.back, v.right);
    v.fov = track_camera_fov(camera.fov, camera.auto_fov_size, distance);
    return v;
}

void set_next_checkpoint_hook(NextCheckpointHook hook)
{
    g_next_checkpoint = hook ? hook : race_next_checkpoint;
}

int32_t next_checkpoint_of(int32_t slot)
{
    return g_next_checkpoint(slot);
}

int32_t trackside_camera_index(int32_t selected, bool automatic, int32_t checkpoint, int32_t camera_count)
{
    if (automatic) {
        int32_t covering = camera_for_checkpoint(checkpoint);
        if (covering >= 0 && covering < camera_count)
            return covering;
    }
    // An automatic pick outside 0..camera_count-1 falls back to the selected camera.
    return selected >= 0 && selected < camera_count ? selected : -1;
}
