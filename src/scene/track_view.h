// The trackside view through the track's own cameras: the chosen camera
// turns to follow the viewed rider and narrows its field of view to keep a
// region of its auto-fov size around the rider filling the picture. With
// automatic switching the camera covering the rider's next checkpoint is
// taken.
#pragma once
#include <cstdint>

struct TrackCamera;

// The field of view (degrees across the width) of a track camera looking at
// something `distance` away: with an auto-fov size above 0, the angle that
// region subtends, never wider than the camera's own; with 0, its own.
double track_camera_fov(double camera_fov, double auto_fov_size, double distance);

// A camera at `position` looking at `target`: unit right, up and back axes
// (it looks along -back), upright. Straight above or below, any right axis.
struct TrackView {
    double position[3];
    double right[3];
    double up[3];
    double back[3];
    double fov;
};
TrackView track_camera_aim(const TrackCamera& camera, const double target[3]);

// Where the race says a rider is heading: its next checkpoint, or -1 while
// it cannot tell. The race's lap scoring answers unless a hook is set; null
// puts it back.
using NextCheckpointHook = int32_t (*)(int32_t slot);
void set_next_checkpoint_hook(NextCheckpointHook hook);
int32_t next_checkpoint_of(int32_t slot);

// The track camera the trackside view uses: with automatic switching the
// camera of `checkpoint` in the track's table when it has one, otherwise
// the selected one; -1 (the free camera) when that is not a camera.
int32_t trackside_camera_index(int32_t selected, bool automatic, int32_t checkpoint, int32_t camera_count);
