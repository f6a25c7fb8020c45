// The drawn rider's pose: every point is worked out in doubles from the
// bodies' places, and only the results handed to the drawing are floats.
// It runs for every visible rider each frame, so it allocates nothing and
// calls into the physics library only to read.
#include "scene/rider_pose.h"

#include "sim/rider_body.h"

#include <cmath>

namespace {

struct V3 {
    double x, y, z;
};

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 load(const double p[3]) { return {p[0], p[1], p[2]}; }
V3 load(const float p[3]) { return {p[0], p[1], p[2]}; }
void store(V3 a, double out[3])
{
    out[0] = a.x;
    out[1] = a.y;
    out[2] = a.z;
}
double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// `a` scaled to unit length, or `fallback` when it has next to none.
V3 normalize_or(V3 a, V3 fallback)
{
    double l = length(a);
    return l > 1e-12 ? a * (1.0 / l) : fallback;
}

// Some unit vector square to the unit vector `u`: crossed with the axis it
// leans on least, so the result never comes out short.
V3 any_perpendicular(V3 u)
{
    double ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
    V3 axis = ax <= ay && ax <= az ? V3{1, 0, 0} : (ay <= az ? V3{0, 1, 0} : V3{0, 0, 1});
    return normalize_or(cross(u, axis), V3{1, 0, 0});
}

// A rigid frame: world = origin + x * local.x + y * local.y + z * local.z.
struct Frame {
    V3 origin;
    V3 x, y, z;  // unit axes in world
};

Frame body_frame(dBodyID body)
{
    const dReal* p = dBodyGetPosition(body);
    const dReal* m = dBodyGetRotation(body);  // row-major 3 x 4: columns are the axes
    return {{p[0], p[1], p[2]}, {m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}};
}

V3 to_world(const Frame& f, V3 local) { return f.origin + f.x * local.x + f.y * local.y + f.z * local.z; }
V3 to_world_dir(const Frame& f, V3 local) { return f.x * local.x + f.y * local.y + f.z * local.z; }
V3 to_local(const Frame& f, V3 world)
{
    V3 d = world - f.origin;
    return {dot(d, f.x), dot(d, f.y), dot(d, f.z)};
}
V3 to_local_dir(const Frame& f, V3 world) { return {dot(world, f.x), dot(world, f.y), dot(world, f.z)}; }

// A 3 x 3 rotation by its columns.
struct Rot {
    V3 c[3];
};
constexpr Rot kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// The smallest rotation turning the unit vector `a` onto the unit vector
// `b`: about a x b, by the angle between them. Opposite vectors take a half
// turn about any axis square to `a`.
Rot rotation_between(V3 a, V3 b)
{
    V3 v = cross(a, b);
    double c = dot(a, b);
    if (c < -1.0 + 1e-12) {
        V3 n = any_perpendicular(a);
        // Half turn about n: 2 n n^T - I.
        return {{{2 * n.x * n.x - 1, 2 * n.y * n.x, 2 * n.z * n.x},
                 {2 * n.x * n.y, 2 * n.y * n.y - 1, 2 * n.z * n.y},
                 {2 * n.x * n.z, 2 * n.y * n.z, 2 * n.z * n.z - 1}}};
    }
    // I + [v]x + [v]x^2 / (1 + c), written out by columns.
    double k = 1.0 / (1.0 + c);
    return {{{1 - k * (v.y * v.y + v.z * v.z), v.z + k * v.x * v.y, -v.y + k * v.x * v.z},
             {-v.z + k * v.x * v.y, 1 - k * (v.x * v.x + v.z * v.z), v.x + k * v.y * v.z},
             {v.y + k * v.x * v.z, -v.x + k * v.y * v.z, 1 - k * (v.x * v.x + v.y * v.y)}}};
}

void store_rotation(const Rot& r, float out[9])
{
    for (int i = 0; i < 3; i++) {
        out[i * 3 + 0] = float(r.c[i].x);
        out[i * 3 + 1] = float(r.c[i].y);
        out[i * 3 + 2] = float(r.c[i].z);
    }
}

void store_matrix(const Frame& f, float out[16])
{
    const V3* axes[3] = {&f.x, &f.y, &f.z};
    for (int i = 0; i < 3; i++) {
        out[i * 4 + 0] = float(axes[i]->x);
        out[i * 4 + 1] = float(axes[i]->y);
        out[i * 4 + 2] = float(axes[i]->z);
        out[i * 4 + 3] = 0.0f;
    }
    out[12] = float(f.origin.x);
    out[13] = float(f.origin.y);
    out[14] = float(f.origin.z);
    out[15] = 1.0f;
}

// A limb never straightens beyond this share of its full length.
constexpr double kLimbReach = 0.95;
// The lean back: how near the shoulders may come to the bar centre before
// the drawn body tilts, and how far back full tilt leans the up axis.
constexpr double kLeanBackDistance = 1.25;
constexpr double kLeanBackTilt = 0.375;
// Elbow and knee bend hints, ft, in the drawn body's frame from the root.
constexpr double kElbowOut = 0.5;
constexpr double kElbowBack = 2.0;
constexpr double kElbowDown[2] = {1.0, 0.9};  // left, right
constexpr double kElbowDropPerHeight = 1.5;
constexpr double kThrottleElbowDrop = 0.125;
constexpr double kKneeOut = 0.5;
constexpr double kKneeForward = 2.0;
// The head looks along the way the body goes at this speed and above
// (ft/s), and never further than this (a distance between unit vectors)
// from its neutral direction, forward and up in the ratio 1.5 : 1.
constexpr double kHeadFullSpeed = 32.0;
constexpr double kHeadReach = 0.75;
constexpr double kHeadNeutralForward = 1.5;
constexpr double kHeadNeutralUp = 1.0;

// The look direction kept within kHeadReach of `neutral` (both unit): a
// direction beyond it is turned back toward neutral onto the limit.
V3 keep_near(V3 look, V3 neutral, V3 side)
{
    if (length(look - neutral) <= kHeadReach)
        return look;
    // The largest angle whose chord is kHeadReach.
    double limit = 2.0 * std::asin(0.5 * kHeadReach);
    V3 across = look - neutral * dot(look, neutral);
    V3 toward = normalize_or(across, side);  // straight behind: turn sideways
    return neutral * std::cos(limit) + toward * std::sin(limit);
}

}  // namespace

LimbSolution limb_solve(const double root_in[3], const double target_in[3], double l1, double l2,
                        const double hint_in[3])
{
    V3 root = load(root_in), target = load(target_in), hint = load(hint_in);
    V3 to_target = target - root;
    double d = length(to_target);
    LimbSolution out;
    if (d < 1e-9) {
        // The target on the root: no line to bend across. The end stays on
        // the target and the middle goes toward the hint (or straight up).
        V3 toward = normalize_or(hint - root, V3{0, 1, 0});
        store(root + toward * l1, out.middle);
        store(target, out.end);
        return out;
    }
    V3 u = to_target * (1.0 / d);
    double reach = kLimbReach * (l1 + l2);
    V3 end = target;
    if (d > reach) {
        d = reach;
        end = root + u * reach;
    }
    // Along the line from the root to the middle; a target nearer than
    // |l1 - l2| cannot be met with both lengths, the middle then sits on
    // the line at full length.
    double h = clamp((l1 * l1 - l2 * l2 + d * d) / (2.0 * d), -l1, l1);
    double across = std::sqrt(std::fmax(0.0, l1 * l1 - h * h));
    V3 off = hint - root;
    V3 side = normalize_or(off - u * dot(off, u), any_perpendicular(u));
    store(root + u * h + side * across, out.middle);
    store(end, out.end);
    return out;
}

void rider_pose_compute(const RiderSlot& rider, RiderPose& out)
{
    const RiderSkeleton& sk = bike_record(rider.parts.bike).skeleton;
    const Frame body = body_frame(rider.parts.body[kBodyRider]);
    const Frame fork = body_frame(rider.parts.body[kBodyForkUpper]);
    const Frame bike = body_frame(rider.parts.body[kBodyFrame]);

    // Lean back: with the chest nearly on the bars the drawn body tilts
    // back, turning about its left hip, so the arms keep room to bend.
    V3 chest = to_world(body, {0.0, 0.5 * (sk.shoulder[0][1] + sk.shoulder[1][1]),
                               0.5 * (sk.shoulder[0][2] + sk.shoulder[1][2])});
    V3 bars = to_world(fork, {0.0, 0.5 * (sk.grip[0][1] + sk.grip[1][1]), 0.5 * (sk.grip[0][2] + sk.grip[1][2])});
    double o = clamp(kLeanBackDistance - length(chest - bars), 0.0, 1.0);
    Frame drawn = body;
    if (o > 0.0) {
        drawn.y = normalize_or(body.y + body.z * (kLeanBackTilt * o), body.y);
        // Keep x where it is as far as it can be: it is square to the new
        // up already (the tilt is about it), so this is a turn about x.
        drawn.z = normalize_or(cross(body.x, drawn.y), body.z);
        drawn.x = cross(drawn.y, drawn.z);
        V3 hip = load(sk.hip[0]);
        drawn.origin = to_world(body, hip) - to_world_dir(drawn, hip);
    }
    out.lean_back = o;
    store_matrix(drawn, out.body_matrix);

    float seat[kRiderBoneCount][3];
    rider_bone_joints(sk, seat);
    V3 joint[kRiderBoneCount];  // world
    for (int32_t b : {kBoneTorso, kBonePelvis, kBoneHead, kBoneUpperArmLeft, kBoneUpperArmRight, kBoneThighLeft,
                      kBoneThighRight})
        joint[b] = to_world(drawn, load(seat[b]));

    // Arms: shoulders to the grips. Each elbow follows the tilt of the
    // shoulders: on a leaning body the low side's hangs lower and the high
    // side's comes up, the way a rider's outside elbow lifts in a turn. A
    // twisted throttle drops the right elbow a little.
    const int32_t arm[2][3] = {{kBoneUpperArmLeft, kBoneForearmLeft, kBoneHandLeft},
                               {kBoneUpperArmRight, kBoneForearmRight, kBoneHandRight}};
    const int32_t leg[2][3] = {{kBoneThighLeft, kBoneShinLeft, kBoneFootLeft},
                               {kBoneThighRight, kBoneShinRight, kBoneFootRight}};
    const double throttle = clamp(rider.controls.throttle, 0.0, 1.0);
    for (int32_t side = 0; side < 2; side++) {
        const double outward = side == 0 ? -1.0 : 1.0;
        V3 root = joint[arm[side][0]];
        double other_higher = joint[arm[1 - side][0]].y - root.y;
        double down = kElbowDown[side] + kElbowDropPerHeight * other_higher;
        if (side == 1)
            down += kThrottleElbowDrop * throttle;
        V3 hint = root + to_world_dir(drawn, {outward * kElbowOut, -down, kElbowBack});
        double r[3], t[3], h[3];
        store(root, r);
        store(to_world(fork, load(sk.grip[side])), t);
        store(hint, h);
        LimbSolution s = limb_solve(r, t, sk.upper_arm, sk.forearm, h);
        joint[arm[side][1]] = load(s.middle);
        joint[arm[side][2]] = load(s.end);
    }
    // Legs: hips to the feet where the body simulation draws them.
    for (int32_t side = 0; side < 2; side++) {
        const double outward = side == 0 ? -1.0 : 1.0;
        V3 root = joint[leg[side][0]];
        V3 hint = root + to_world_dir(drawn, {outward * kKneeOut, 0.0, -kKneeForward});
        double r[3], t[3], h[3];
        store(root, r);
        rider_foot_pose(rider, side, t);
        store(hint, h);
        LimbSolution s = limb_solve(r, t, sk.thigh, sk.shin, h);
        joint[leg[side][1]] = load(s.middle);
        joint[leg[side][2]] = load(s.end);
    }

    // Head: toward where the body is going. Climbing is not looked at (a
    // jump's take-off would tip the head back) but falling is.
    const V3 forward = drawn.z * -1.0;
    V3 v = load(dBodyGetLinearVel(rider.parts.body[kBodyRider]));
    double rise = dot(v, drawn.y);
    if (rise > 0.0)
        v = v - drawn.y * rise;
    double speed = length(v);
    V3 look = normalize_or(v, forward);
    if (speed < kHeadFullSpeed) {
        double w = speed / kHeadFullSpeed;
        // Slow and backward: the blend passes through nothing, look ahead.
        look = normalize_or(forward * (1.0 - w) + look * w, forward);
    }
    V3 neutral = normalize_or(forward * kHeadNeutralForward + drawn.y * kHeadNeutralUp, forward);
    look = keep_near(look, neutral, drawn.x);
    Frame head;
    head.origin = to_world(drawn, load(sk.head));
    head.z = look * -1.0;
    // Up as near the body's as the look allows; the look lies within the
    // limit above, so it is never along the body's up and x never vanishes.
    head.x = normalize_or(cross(drawn.y, head.z), drawn.x);
    head.y = cross(head.z, head.x);
    store_matrix(head, out.head_matrix);

    // Bones, in the drawn body's frame: each joint where it now is, each
    // limb segment turned from its seated direction onto its posed one.
    BonePose& bones = out.bones;
    bones.count = kRiderBoneCount;
    Rot turn[kRiderBoneCount];
    for (int32_t b = 0; b < kRiderBoneCount; b++)
        turn[b] = kIdentity;
    for (int32_t side = 0; side < 2; side++) {
        for (const int32_t* chain : {arm[side], leg[side]}) {
            for (int32_t k = 0; k < 2; k++) {
                V3 seated = normalize_or(load(seat[chain[k + 1]]) - load(seat[chain[k]]), V3{0, -1, 0});
                V3 posed = normalize_or(to_local_dir(drawn, joint[chain[k + 1]] - joint[chain[k]]), seated);
                turn[chain[k]] = rotation_between(seated, posed);
            }
        }
        // The hand goes on as the forearm does (a straight wrist); the foot
        // stays level with the bike, as it stands on the foot rest.
        turn[arm[side][2]] = turn[arm[side][1]];
        turn[leg[side][2]] = {{to_local_dir(drawn, bike.x), to_local_dir(drawn, bike.y), to_local_dir(drawn, bike.z)}};
    }
    turn[kBoneHead] = {{to_local_dir(drawn, head.x), to_local_dir(drawn, head.y), to_local_dir(drawn, head.z)}};
    for (int32_t b = 0; b < kRiderBoneCount; b++) {
        V3 at = to_local(drawn, joint[b]);
        for (int32_t i = 0; i < 3; i++)
            bones.centres[b][i] = seat[b][i];
        bones.translations[b][0] = float(at.x);
        bones.translations[b][1] = float(at.y);
        bones.translations[b][2] = float(at.z);
        store_rotation(turn[b], bones.rotations[b]);
        store(joint[b], out.joint[b]);
    }
}
