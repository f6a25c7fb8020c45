// Playback riders made solid: pulled toward their recorded states by a
// spring and damper whose strength follows the presence.
#include "sim/rider.h"

#include <cmath>

namespace {

constexpr double kPullLimit = 2500.0;  // lbf for the force, lbf*ft for the torque

double clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// Shrinks v in place to length most, keeping its direction. A vector that is already short enough,
// including the zero vector, is left alone. With most 2500, (3000, 4000, 0) has length 5000, is
// scaled by 0.5 and becomes (1500, 2000, 0).
void limit(double v[3], double most)
{
    double length = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > most) {
        double scale = most / length;
        for (int i = 0; i < 3; i++)
            v[i] *= scale;
    }
}

}  // namespace

// Above 0.75 there is no pull. From 0.75 down to 0.5 both terms ramp up linearly to 5000 and 500,
// so 0.6 gives x = 0.6, spring 3000 and damper 300. Below 0.5 only the spring keeps rising: 27500
// at 0.25 and 50000 at 0 and below.
PullStrength presence_pull_strength(float presence)
{
    double p = presence;
    if (p > 0.75)
        return {0.0, 0.0};
    if (p > 0.5) {
        double x = clamp01(4.0 * (0.75 - p));
        return {5000.0 * x, 500.0 * x};
    }
    return {5000.0 + 45000.0 * clamp01(2.0 * (0.5 - p)), 500.0};
}

// Quaternions are (w, x, y, z). out is the axis scaled by the angle in radians that turns from
// into to. For example, to = (0.7071, 0, 0, 0.7071) with from the identity gives (0, 0, pi/2).
void rotation_error(const double from[4], const double to[4], double out[3])
{
    // q = to * conj(from)
    double aw = to[0], ax = to[1], ay = to[2], az = to[3];
    double bw = from[0], bx = -from[1], by = -from[2], bz = -from[3];
    double w = aw * bw - ax * bx - ay * by - az * bz;
    double x = aw * bx + ax * bw + ay * bz - az * by;
    double y = aw * by - ax * bz + ay * bw + az * bx;
    double z = aw * bz + ax * by - ay * bx + az * bw;
    if (w < 0) {  // the same rotation, the short way round
        w = -w;
        x = -x;
        y = -y;
        z = -z;
    }
    double s = sqrt(x * x + y * y + z * z);
    // A near-zero vector part means no rotation, and returning here avoids dividing by s.
    if (s < 1e-12) {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    // With w made non-negative the angle lies in 0..pi.
    double angle = 2.0 * atan2(s, w);
    out[0] = x / s * angle;
    out[1] = y / s * angle;
    out[2] = z / s * angle;
}

// Riders with no bike, or whose presence gives zero pull, get nothing. Otherwise the spring and
// damper act on the frame body only.
void rider_pull_toward(RiderSlot& r, const PullTarget& target)
{
    if (r.parts.bike < 0)
        return;
    PullStrength pull = presence_pull_strength(r.state.presence);
    if (pull.spring == 0.0 && pull.damper == 0.0)
        return;
    dBodyID frame = r.parts.body[kBodyFrame];
    const dReal* p = dBodyGetPosition(frame);
    const dReal* v = dBodyGetLinearVel(frame);
    double force[3];
    for (int i = 0; i < 3; i++)
        force[i] = pull.spring * (target.position[i] - p[i]) - pull.damper * (v[i] - target.velocity[i]);
    // The force and the torque are each capped at kPullLimit on their own.
    limit(force, kPullLimit);
    dBodyAddForce(frame, force[0], force[1], force[2]);

    const dReal* q = dBodyGetQuaternion(frame);
    const double from[4] = {q[0], q[1], q[2], q[3]};
    double e[3];
    rotation_error(from, target.rotation, e);
    const dReal* w = dBodyGetAngularVel(frame);
    double torque[3];
    // The damping term pulls the angular velocity toward zero, not toward a target rate.
    for (int i = 0; i < 3; i++)
        torque[i] = pull.spring * e[i] - pull.damper * w[i];
    limit(torque, kPullLimit);
    dBodyAddTorque(frame, torque[0], torque[1], torque[2]);
}
