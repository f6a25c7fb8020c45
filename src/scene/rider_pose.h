// The drawn rider's pose, worked out each frame from the simulation: the
// rider body where the physics has it (tilted back when it comes close to
// the bars), hands on the grips, feet on the foot rests or on the ground,
// the head turned toward where the rider is going. Nothing here moves a
// simulated body: the pose is computed from their places and handed to the
// drawing.
#pragma once
#include "render/model_draw.h"
#include "sim/rider.h"
#include "sim/rider_bones.h"

// A limb of two segments (upper arm and forearm, thigh and shin) from its
// root to a target. The reach is capped at 0.95 x (l1 + l2) so that a limb
// never straightens fully; the end is the target, or the capped point on
// the way to it. The middle joint lies h = (l1^2 - l2^2 + d^2) / (2d) from
// the root along the root-end line and sqrt(l1^2 - h^2) away from it, on the
// side of `hint` (a world point; only its offset across the line counts).
// With the root on the target, or the hint on the line, any side is taken.
struct LimbSolution {
    double middle[3];
    double end[3];
};
LimbSolution limb_solve(const double root[3], const double target[3], double l1, double l2, const double hint[3]);

// Which body the drawing shows.
enum RiderView : int32_t {
    kRiderViewOutside = 0,     // seen from outside
    kRiderViewFirstHidden = 1, // the viewed rider in first person, rider not drawn
    kRiderViewFirstBody = 2,   // the viewed rider in first person with the first-person body
};

struct RiderPose {
    // Where the rider body model is drawn: the rider body's place and
    // rotation, tilted back when it is within 1.25 ft of the bar centre
    // (turned about its left hip point). Column-major 4 x 4, world.
    float body_matrix[16];
    // The bones of the rider models, in the drawn body's frame.
    BonePose bones;
    // The head model's place and rotation, world, column-major 4 x 4.
    float head_matrix[16];
    // Every bone's joint where the pose puts it, world: the tests check the
    // hands against the grips and the feet against their targets.
    double joint[kRiderBoneCount][3];
    double lean_back;  // the tilt used, 0..1 (0: the body as simulated)
};

// The pose of `rider` now, from its bodies, grips, feet, throttle and
// velocity. The rider must have its bodies.
void rider_pose_compute(const RiderSlot& rider, RiderPose& out);
