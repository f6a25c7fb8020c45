// The cameras the rider views are drawn from: the rider's eye (view 0),
// the chase camera behind or around the viewed rider (view 3) and the
// trackside free camera (view 4). Each gives the scene a place and three
// axes; the scene turns them into the modelview matrix.
#pragma once
#include "app/loop_rules.h"

struct RiderSlot;
struct Terrain;

// A camera in the world: its place and its right (x), up (y) and backward
// (z) axes, unit length and at right angles; it looks along -z.
struct SceneCamera {
    double position[3];
    double x[3];
    double y[3];
    double z[3];
};

// The settings the cameras read.
struct CameraSettings {
    double first_person_height;  // 0..1
    double first_person_angle;   // degrees the rider's eye looks down
    double first_person_gimbal;  // 0..100; above 0.5 the eye rolls back toward level
    double third_person_distance;
    double third_person_height;
    bool rigid_camera;
    float chase_centre[3];       // the chase target, in the frame body's frame
};

// The rider's eye: the rider upper body's point (0, 0.558383 h + 0.5,
// -0.79336953 h - 0.4), turned like that body, between the shoulders at
// h = 0 and over the bars at h = 1; with the gimbal its roll is
// held within 45 degrees and eased toward level by the time since the last
// frame (`elapsed`, seconds); then pitched down by the angle.
SceneCamera rider_eye_camera(const RiderSlot& rider, const CameraSettings& settings, double elapsed);

// The chase camera looking at the frame body's chase centre. The player's
// own rider is followed from behind (the bike's tail side, turning toward
// the reverse of the travel once faster than 10 ft/s unless rigid);
// another rider is orbited at the loop's orbit angle, distance and height.
// The camera stays at least 5 ft above the ground under it.
SceneCamera chase_camera(const RiderSlot& rider, bool viewing_local, const LoopState& loop,
                         const CameraSettings& settings, const Terrain* terrain);

// The trackside free camera: yaw about +y, then pitch.
SceneCamera free_camera_view(const FreeCamera& camera);

// One tic of the camera controls, for a viewed rider who is not the
// player's own. Chase view: steering turns the orbit (pi/512 a tic at full
// lock, kept within -pi..pi), throttle draws the camera in and the front
// brake pushes it out by 1/64 ft a tic (never nearer than 0.25 ft), the
// shift control raises it. Trackside view: each press of the sit/dab
// control through half toggles the automatic cameras; throttle speeds the
// free camera up along its view and the front brake backs it off (80 ft/s
// a second each, within +-100 ft/s), the speed decays toward 0 by 60 ft/s
// a second, and the camera stays at least 2 ft above the ground.
// `previous` is the control vector of the tic before.
void camera_controls_tic(LoopState& loop, const float* controls, const float* previous, const Terrain* terrain);
