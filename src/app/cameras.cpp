/*
 * Builds scene cameras for the rider's eye, the chase view and the trackside free camera, and
 * steps the controls that move the last two. rider_eye_camera copies the rider body's rotation
 * columns as the axes, can ease the roll toward level, then pitches the view down. chase_camera
 * places an eye behind or around a point on the frame body, lifts it above the ground and has
 * looking_at derive the axes. camera_controls_tic changes the orbit and free-camera state in
 * LoopState that chase_camera and free_camera_view read on later frames.
 */
#include "app/cameras.h"

#include "sim/geometry.h"
#include "sim/rider.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// A point given in a body's own frame, in the world.
void body_point(dBodyID body, double x, double y, double z, double out[3])
{
    dVector3 world;
    // ODE fills a padded four-element vector, so only the three coordinates are copied out.
    dBodyGetRelPointPos(body, x, y, z, world);
    out[0] = world[0];
    out[1] = world[1];
    out[2] = world[2];
}

// Turns the camera's axes a and b about the third axis by `angle`.
void turn_pair(double a[3], double b[3], double angle)
{
    double c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 3; i++) {
        // Both old values are kept because a[i] is overwritten before b[i] is computed from it; at
        // a quarter turn a becomes the old b and b becomes minus the old a.
        double ai = a[i], bi = b[i];
        a[i] = c * ai + s * bi;
        b[i] = -s * ai + c * bi;
    }
}

SceneCamera looking_at(const double eye[3], const double target[3])
{
    SceneCamera c{};
    for (int i = 0; i < 3; i++) {
        c.position[i] = eye[i];
        // The backward axis runs from target to eye, so a camera looking along -z faces the
        // target.
        c.z[i] = eye[i] - target[i];
    }
    normalize3(c.z);
    const double up[3] = {0, 1, 0};
    // Right is up × backward: horizontal, and zero only when eye and target are stacked
    // vertically.
    cross3(c.x, up, c.z);
    // Straight above or below the target any right-hand axis will do.
    if (c.x[0] * c.x[0] + c.x[1] * c.x[1] + c.x[2] * c.x[2] < 1e-12) {
        c.x[0] = 1;
        c.x[1] = c.x[2] = 0;
    }
    normalize3(c.x);
    // Backward and right are unit and perpendicular, so their cross product is already the unit up
    // axis.
    cross3(c.y, c.z, c.x);
    return c;
}

}  // namespace

SceneCamera rider_eye_camera(const RiderSlot& rider, const CameraSettings& s, double elapsed)
{
    // The eye rides with the rider's upper body: the same point on the
    // frame would sit inside the tank.
    dBodyID frame = rider.parts.body[kBodyRider];
    const double h = s.first_person_height;
    SceneCamera c{};
    // At h = 0 the point is (0, 0.5, -0.4) in the body's frame; at h = 1 it is (0, 1.058383,
    // -1.19336953).
    body_point(frame, 0, 0.558383 * h + 0.5, -0.79336953 * h - 0.4, c.position);
    const dReal* r = dBodyGetRotation(frame);
    for (int i = 0; i < 3; i++) {
        // ODE's rotation is a 3×4 row-major matrix, so column j, read as r[i*4+j] over i, is the
        // body's j axis in world coordinates.
        c.x[i] = r[i * 4 + 0];
        c.y[i] = r[i * 4 + 1];
        c.z[i] = r[i * 4 + 2];
    }
    if (s.first_person_gimbal > 0.5) {
        // Roll about the view axis: how far the right axis leans up.
        double roll = std::atan2(c.x[1], c.y[1]);
        double shown = std::clamp(roll, -45 * kDegree, 45 * kDegree);
        if (elapsed > 0) {
            double keep = 1.0 - 0.01 * s.first_person_gimbal;
            // A higher gimbal eases faster: at 100, keep is 0 and the rate is 105 per second; at
            // 1, keep is 0.99 and the rate is about 7.97.
            double rate = (1.0 - keep * keep * keep) * 100.0 + 5.0;
            // Frame gaps count as at most 0.125 s; at gimbal 100 and 1/60 s, eased is 1.75, capped
            // to 1, so the view goes fully level.
            double eased = rate * std::min(elapsed, 0.125);
            shown -= shown * std::min(eased, 1.0);  // never past level
        }
        // The turn adds its angle to atan2(x[1], y[1]), so turning by shown - roll sets the roll
        // to exactly shown.
        turn_pair(c.x, c.y, shown - roll);
    }
    // Looking down: the view axis turns toward -y about the right axis.
    turn_pair(c.y, c.z, -s.first_person_angle * kDegree);
    return c;
}

SceneCamera chase_camera(const RiderSlot& rider, bool viewing_local, const LoopState& loop,
                         const CameraSettings& s, const Terrain* terrain)
{
    dBodyID frame = rider.parts.body[kBodyFrame];
    double target[3];
    body_point(frame, s.chase_centre[0], s.chase_centre[1], s.chase_centre[2], target);
    double direction[3] = {0, 0, 1};
    double distance = loop.orbit_distance;
    double height = loop.orbit_height;
    if (viewing_local) {
        // The frame's +z points to the tail: behind the bike.
        const dReal* r = dBodyGetRotation(frame);
        // The third column is the frame's z axis; zeroing its y keeps the camera's bearing
        // horizontal whatever the bike's pitch.
        direction[0] = r[0 * 4 + 2];
        direction[1] = 0;
        direction[2] = r[2 * 4 + 2];
        normalize3(direction);
        if (!s.rigid_camera) {
            const dReal* v = dBodyGetLinearVel(frame);
            double speed = std::hypot(v[0], v[2]);
            if (speed > 0) {
                double back[3] = {-v[0] / speed, 0, -v[2] / speed};
                // The travel weight is 0 at 10 ft/s or slower, 0.5 at 20 and 1 from 30; at 15 ft/s
                // the bearing lies a quarter of the way from tail to reverse travel.
                double w = speed >= 30 ? 1.0 : std::clamp((speed - 10) * 0.05, 0.0, 1.0);
                for (int i = 0; i < 3; i++)
                    direction[i] = direction[i] * (1 - w) + back[i] * w;
                normalize3(direction);
            }
        }
        distance = s.third_person_distance;
        height = s.third_person_height;
    } else {
        // Orbit angle 0 puts the eye on the target's +z side.
        direction[0] = std::sin(loop.orbit_angle);
        direction[2] = std::cos(loop.orbit_angle);
    }
    double eye[3] = {target[0] + direction[0] * distance, target[1] + height,
                     target[2] + direction[2] * distance};
    if (terrain)
        eye[1] = std::max(double(terrain_height(*terrain, float(eye[0]), float(eye[2]))) + 5.0, eye[1]);
    return looking_at(eye, target);
}

SceneCamera free_camera_view(const FreeCamera& f)
{
    SceneCamera c{};
    for (int i = 0; i < 3; i++)
        c.position[i] = f.position[i];
    double cy = std::cos(f.yaw), sy = std::sin(f.yaw);
    double cp = std::cos(f.pitch), sp = std::sin(f.pitch);
    // Yaw about +y, then pitch about the turned right axis.
    c.x[0] = cy;
    c.x[1] = 0;
    c.x[2] = -sy;
    c.y[0] = sy * sp;
    c.y[1] = cp;
    c.y[2] = cy * sp;
    c.z[0] = sy * cp;
    c.z[1] = -sp;
    c.z[2] = cy * cp;
    return c;
}

void camera_controls_tic(LoopState& s, const float* c, const float* previous, const Terrain* terrain)
{
    constexpr double kTic = 1.0 / 128.0;
    if (s.view_mode == kViewChase) {
        // At full lock (c[0] = 1) a full orbit takes 1024 tics; one wrap suffices because each
        // step is far below 2 pi.
        double angle = s.orbit_angle + c[0] * std::numbers::pi / 512.0;
        if (angle > std::numbers::pi)
            angle -= 2 * std::numbers::pi;
        else if (angle < -std::numbers::pi)
            angle += 2 * std::numbers::pi;
        s.orbit_angle = float(angle);
        if (c[1] > 0.5f) {
            s.orbit_distance -= 1.0f / 64.0f;
            if (s.orbit_distance < 0.25f)
                s.orbit_distance = 0.25f;
        }
        if (c[2] > 0.5f)
            s.orbit_distance += 1.0f / 64.0f;
        s.orbit_height += float(c[4] * kTic);
        return;
    }
    if (s.view_mode != kViewTrackside)
        return;
    // Toggles only on the tic the control crosses half, so holding it does not flip the setting
    // every tic.
    if (c[6] > 0.5f && !(previous[6] > 0.5f))
        s.automatic_cameras = !s.automatic_cameras;
    double speed = s.free_camera_speed;
    if (c[1] > 0.5f)
        speed += 80.0 * kTic;
    if (c[2] > 0.5f)
        speed -= 80.0 * kTic;
    speed = std::clamp(speed, -100.0, 100.0);
    // Easing off: toward rest, never past it.
    double decay = 60.0 * kTic;
    // While the throttle is held, each tic adds 0.625 and the decay takes 0.46875, a net 20 a
    // second. A speed within 0.46875 of rest snaps to 0.
    speed = speed > decay ? speed - decay : speed < -decay ? speed + decay : 0.0;
    s.free_camera_speed = float(speed);
    if (std::fabs(speed) <= 0.0001)
        return;
    SceneCamera view = free_camera_view(s.free_camera);
    for (int i = 0; i < 3; i++)
        s.free_camera.position[i] -= float(view.z[i] * speed * kTic);
    if (terrain) {
        float ground = terrain_height(*terrain, s.free_camera.position[0], s.free_camera.position[2]);
        s.free_camera.position[1] = std::max(s.free_camera.position[1], ground + 2.0f);
    }
}
