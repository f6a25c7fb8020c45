// The drawn rider's pose: the two-segment limb solver on its own, then real
// riders in the physics world on flat ground built in memory: hands on the
// grips and feet on their targets whatever the bike does, the lean back, the
// bones the skinning gets, the head's look, and the simulated bodies left
// exactly as they were.
#include "scene/rider_pose.h"
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/rider_body.h"
#include "sim/world.h"
#include "../sim/sim_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kGroundHeight = 10.0f;
// Near the ground's corner, where floats still resolve a micro-foot, so the
// float matrices of the pose can be checked against its double joints.
constexpr double kPlaceAt = 24.0;

struct P3 {
    double x, y, z;
};
P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double len(P3 a) { return std::sqrt(dot(a, a)); }
P3 unit(P3 a) { return a * (1.0 / len(a)); }
P3 p3(const double* p) { return {p[0], p[1], p[2]}; }
P3 p3(const float* p) { return {p[0], p[1], p[2]}; }

// ----------------------------------------------------------- limb solver

struct LimbCase {
    const char* name;
    P3 root, target;
    double l1, l2;
    P3 hint;
};

// Every solution: nothing further than 0.95 of the limb's length from the
// root, the end on the target or on the way to it, the upper segment its
// full length, and no NaN.
TEST(LimbSolve, CasesReachCapAndBendTowardTheHint)
{
    const LimbCase cases[] = {
        {"arm ahead, hint below", {0, 0, 0}, {0.3, -0.9, -1.0}, 0.9, 1.15, {0.5, -1.0, 2.0}},
        {"leg down, hint ahead", {1, 2, 3}, {1.2, 0.5, 3.4}, 1.328, 1.701, {1.5, 2, 1}},
        {"equal segments, half reach", {-4, 7, 2}, {-3, 7, 2}, 1.0, 1.0, {-4, 6, 2}},
        {"target just short of the cap", {0, 0, 0}, {0, 0, -1.9}, 0.9, 1.15, {0, 1, 0}},
        {"target far away", {0, 0, 0}, {10, 0, 0}, 0.9, 1.15, {0, 1, 0}},
        {"target just past the cap", {2, 2, 2}, {2, 2 - 1.95, 2}, 0.9, 1.15, {3, 1, 2}},
        {"hint on the line", {0, 0, 0}, {1, 1, 0}, 1.0, 1.2, {2, 2, 0}},
        {"hint on the root", {0, 0, 0}, {1, 0, 0}, 1.0, 1.2, {0, 0, 0}},
        {"target on the root", {5, 5, 5}, {5, 5, 5}, 0.9, 1.15, {5, 4, 5}},
        {"target on the root, hint too", {5, 5, 5}, {5, 5, 5}, 0.9, 1.15, {5, 5, 5}},
        {"target nearer than the segments differ", {0, 0, 0}, {0.1, 0, 0}, 0.9, 1.15, {0, 1, 0}},
    };
    for (const LimbCase& c : cases) {
        SCOPED_TRACE(c.name);
        double root[3] = {c.root.x, c.root.y, c.root.z};
        double target[3] = {c.target.x, c.target.y, c.target.z};
        double hint[3] = {c.hint.x, c.hint.y, c.hint.z};
        LimbSolution s = limb_solve(root, target, c.l1, c.l2, hint);
        P3 middle = p3(s.middle), end = p3(s.end);
        for (int i = 0; i < 3; i++) {
            ASSERT_TRUE(std::isfinite(s.middle[i]));
            ASSERT_TRUE(std::isfinite(s.end[i]));
        }
        double cap = 0.95 * (c.l1 + c.l2);
        double d = len(c.target - c.root);
        EXPECT_LE(len(end - c.root), cap + 1e-12);
        EXPECT_NEAR(len(middle - c.root), c.l1, 1e-6);
        if (d <= cap) {
            EXPECT_LT(len(end - c.target), 1e-12);
        } else {
            EXPECT_NEAR(len(end - c.root), cap, 1e-9);
            EXPECT_LT(len((end - c.root) - unit(c.target - c.root) * cap), 1e-9) << "off the line to the target";
        }
        // Both lengths hold wherever the end can be met with them.
        if (d >= std::fabs(c.l1 - c.l2)) {
            EXPECT_NEAR(len(end - middle), c.l2, 1e-6);
        }
        // The bend is on the hint's side of the root-target line.
        if (d > 0) {
            P3 u = unit(c.target - c.root);
            P3 hint_across = (c.hint - c.root) - u * dot(c.hint - c.root, u);
            P3 middle_across = (middle - c.root) - u * dot(middle - c.root, u);
            if (len(hint_across) > 1e-9 && d >= std::fabs(c.l1 - c.l2) && d < c.l1 + c.l2) {
                EXPECT_GT(dot(hint_across, middle_across), 0.0);
            }
            if (d > std::fabs(c.l1 - c.l2)) {
                EXPECT_GT(len(middle_across), 1e-3) << "a limb within reach must bend";
            }
        }
    }
}

// ----------------------------------------------------------- real riders

// Turns a body about the line through `pivot` along `axis` (unit).
void turn_body(dBodyID body, P3 pivot, P3 axis, double angle)
{
    dMatrix3 t;
    dRFromAxisAndAngle(t, axis.x, axis.y, axis.z, angle);
    P3 d = p3(dBodyGetPosition(body)) - pivot;
    dBodySetPosition(body, pivot.x + t[0] * d.x + t[1] * d.y + t[2] * d.z,
                     pivot.y + t[4] * d.x + t[5] * d.y + t[6] * d.z, pivot.z + t[8] * d.x + t[9] * d.y + t[10] * d.z);
    dMatrix3 r;
    dMultiply0_333(r, t, dBodyGetRotation(body));
    dBodySetRotation(body, r);
}

P3 body_point(dBodyID body, const float local[3])
{
    dVector3 w;
    dBodyGetRelPointPos(body, local[0], local[1], local[2], w);
    return {w[0], w[1], w[2]};
}

P3 body_axis(dBodyID body, int axis)
{
    const dReal* m = dBodyGetRotation(body);
    return {m[axis], m[4 + axis], m[8 + axis]};
}

// A frame of the pose's float matrices, used in doubles.
struct Drawn {
    P3 origin, axis[3];
    P3 world(P3 local) const { return origin + axis[0] * local.x + axis[1] * local.y + axis[2] * local.z; }
    P3 local(P3 world) const
    {
        P3 d = world - origin;
        return {dot(d, axis[0]), dot(d, axis[1]), dot(d, axis[2])};
    }
};
Drawn drawn_of(const float m[16])
{
    return {{m[12], m[13], m[14]}, {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}}};
}

// Bone b's skinning move of a point given in the drawn body's frame.
P3 skin(const BonePose& pose, int32_t b, P3 p)
{
    const float* r = pose.rotations[b];
    P3 d = p - p3(pose.centres[b]);
    return P3{r[0] * d.x + r[3] * d.y + r[6] * d.z, r[1] * d.x + r[4] * d.y + r[7] * d.z,
              r[2] * d.x + r[5] * d.y + r[8] * d.z} +
           p3(pose.translations[b]);
}

class RiderPoseTest : public testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TestDataFolder>(SL_BUILD_DIR);
        ASSERT_TRUE(sim_world_create());
        ode_messages_catch();
        ground_plane(ground, 6, 4.0f, kGroundHeight, 0, 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(ode_message_count(), 0) << ode_first_message();
        if (hold)
            roll_hold_destroy(hold);
        rider_free_all();
        sim_world_destroy();
        data.reset();
    }

    // A cr125 standing still and upright on the ground, settled.
    RiderSlot& standing()
    {
        RiderSlot* r = rider_create(0, kRiderLocal, bike_lookup("cr125"), RiderIdentity{});
        EXPECT_NE(r, nullptr);
        rider_place(*r, ground.terrain, kPlaceAt, kPlaceAt, 0.0);
        hold = roll_hold_create(*r);
        for (int32_t i = 0; i < 64; i++)
            sim_tic(ground.terrain, tic++);
        return *r;
    }

    // The pose, checked to leave every simulated body exactly as it was.
    RiderPose pose_of(const RiderSlot& r)
    {
        RiderPose pose;
        uint64_t before = riders_state_hash();
        rider_pose_compute(r, pose);
        EXPECT_EQ(riders_state_hash(), before) << "the pose moved a simulated body";
        return pose;
    }

    std::unique_ptr<TestDataFolder> data;
    TestGround ground;
    dJointID hold = nullptr;
    int32_t tic = 0;
};

// What a pose must always do: each limb's end on its target, or as far
// toward it as 0.95 of the limb reaches; its segments at their lengths; the
// bones carrying every seated joint to its posed place. Returns how many
// limbs could not reach.
int32_t expect_sound_pose(const RiderSlot& r, const RiderPose& pose)
{
    const RiderSkeleton& sk = bike_record(r.parts.bike).skeleton;
    struct Limb {
        int32_t bone[3];
        double l1, l2;
    };
    const Limb limbs[4] = {
        {{kBoneUpperArmLeft, kBoneForearmLeft, kBoneHandLeft}, sk.upper_arm, sk.forearm},
        {{kBoneUpperArmRight, kBoneForearmRight, kBoneHandRight}, sk.upper_arm, sk.forearm},
        {{kBoneThighLeft, kBoneShinLeft, kBoneFootLeft}, sk.thigh, sk.shin},
        {{kBoneThighRight, kBoneShinRight, kBoneFootRight}, sk.thigh, sk.shin},
    };
    int32_t short_of = 0;
    for (int32_t k = 0; k < 4; k++) {
        SCOPED_TRACE(kRiderBoneNames[limbs[k].bone[0]]);
        int32_t side = k & 1;
        P3 target;
        if (k < 2) {
            target = body_point(r.parts.body[kBodyForkUpper], sk.grip[side]);
        } else {
            double foot[3];
            rider_foot_pose(r, side, foot);
            target = p3(foot);
        }
        P3 root = p3(pose.joint[limbs[k].bone[0]]);
        P3 middle = p3(pose.joint[limbs[k].bone[1]]);
        P3 end = p3(pose.joint[limbs[k].bone[2]]);
        double cap = 0.95 * (limbs[k].l1 + limbs[k].l2);
        EXPECT_LE(len(end - root), cap + 1e-9);
        EXPECT_NEAR(len(middle - root), limbs[k].l1, 1e-6);
        EXPECT_NEAR(len(end - middle), limbs[k].l2, 1e-6);
        if (len(target - root) <= cap) {
            EXPECT_LT(len(end - target), 0.01);
        } else {
            short_of++;
            EXPECT_LT(len(end - (root + unit(target - root) * cap)), 0.01);
        }
    }

    // The skinning: every bone carries its own joint, and a limb segment
    // carries its child's joint, from the seated place to the posed one.
    // The skeleton's seated segments differ from the segment lengths by
    // its three-decimal rounding (under 1.1e-3 ft), which a child joint
    // may be off by.
    const BonePose& bones = pose.bones;
    EXPECT_EQ(bones.count, kRiderBoneCount);
    Drawn drawn = drawn_of(pose.body_matrix);
    float seat[kRiderBoneCount][3];
    rider_bone_joints(sk, seat);
    for (int32_t b = 0; b < kRiderBoneCount; b++) {
        SCOPED_TRACE(kRiderBoneNames[b]);
        EXPECT_LT(len(drawn.world(skin(bones, b, p3(seat[b]))) - p3(pose.joint[b])), 1e-5);
        int32_t parent = kRiderBoneParent[b];
        if (parent >= kBoneUpperArmLeft) {
            EXPECT_LT(len(drawn.world(skin(bones, parent, p3(seat[b]))) - p3(pose.joint[b])), 1.1e-3);
        }
    }
    // Halfway down a forearm stays halfway, within half that rounding.
    for (int32_t forearm : {kBoneForearmLeft, kBoneForearmRight}) {
        P3 half_seated = (p3(seat[forearm]) + p3(seat[forearm + 1])) * 0.5;
        P3 half_posed = (p3(pose.joint[forearm]) + p3(pose.joint[forearm + 1])) * 0.5;
        EXPECT_LT(len(drawn.world(skin(bones, forearm, half_seated)) - half_posed), 2e-4);
    }
    return short_of;
}

// Hands on the grips and feet on their targets as the bike stands, steers
// to either lock, leans over with the throttle open, and once the rider has
// crashed and been thrown clear.
TEST_F(RiderPoseTest, HandsAndFeetStayOnTheirTargets)
{
    RiderSlot& r = standing();
    const BikeSpec& bike = bike_record(r.parts.bike);

    RiderPose pose = pose_of(r);
    EXPECT_EQ(expect_sound_pose(r, pose), 0) << "a seated rider reaches everything";
    EXPECT_EQ(pose.lean_back, 0.0);

    // Full lock both ways: the fork turned on its steering axis.
    dJointID head = r.parts.joint[kJointSteeringHead];
    dVector3 anchor, axis;
    dJointGetHingeAnchor(head, anchor);
    dJointGetHingeAxis(head, axis);
    for (double lock : {kPi / 4, -kPi / 2}) {
        turn_body(r.parts.body[kBodyForkUpper], p3(anchor), p3(axis), lock);
        SCOPED_TRACE(lock);
        EXPECT_EQ(expect_sound_pose(r, pose_of(r)), 0);
    }
    turn_body(r.parts.body[kBodyForkUpper], p3(anchor), p3(axis), kPi / 4);

    // Leaning hard over, throttle open, with a foot put down.
    r.controls.throttle = 1.0f;
    P3 pivot = body_point(r.parts.body[kBodyFrame], bike.skeleton.foot_rest[0]);
    pivot.y = kGroundHeight;
    for (dBodyID b : r.parts.body)
        turn_body(b, pivot, body_axis(r.parts.body[kBodyFrame], 2), 0.7);
    r.state.foot[0].position[1] = kGroundHeight + 0.125;
    {
        SCOPED_TRACE("leaning");
        EXPECT_EQ(expect_sound_pose(r, pose_of(r)), 0);
    }

    // Crashed and flying off the bike: out of reach of bars and foot rests.
    roll_hold_destroy(hold);
    hold = nullptr;
    crash_start(r, ground.terrain, true);
    dBodySetLinearVel(r.parts.body[kBodyRider], 0, 30, 10);
    for (int32_t i = 0; i < 16; i++)
        sim_tic(ground.terrain, tic++);
    ASSERT_GT(r.state.crash_counter, 0);
    {
        // How many limbs fall short here is the crash physics' business.
        SCOPED_TRACE("thrown");
        expect_sound_pose(r, pose_of(r));
    }
    // Far past that (the body put 20 ft up): every limb falls short.
    const dReal* at = dBodyGetPosition(r.parts.body[kBodyRider]);
    dBodySetPosition(r.parts.body[kBodyRider], at[0], at[1] + 20, at[2]);
    {
        SCOPED_TRACE("far");
        EXPECT_EQ(expect_sound_pose(r, pose_of(r)), 4);
    }
}

// The elbows follow the tilt of the shoulders: leaning either way, the low
// side's elbow hangs lower than it does upright and the high side's comes
// up, so in the body's own frame the low elbow sits below the high one. An
// open throttle drops the right elbow.
TEST_F(RiderPoseTest, ElbowsFollowTheShouldersAndDropWithThrottle)
{
    RiderSlot& r = standing();
    dBodyID body = r.parts.body[kBodyRider];
    auto elbows = [&](P3 out[2]) {
        RiderPose pose = pose_of(r);
        Drawn drawn = drawn_of(pose.body_matrix);
        out[0] = drawn.local(p3(pose.joint[kBoneForearmLeft]));
        out[1] = drawn.local(p3(pose.joint[kBoneForearmRight]));
        EXPECT_EQ(expect_sound_pose(r, pose), 0);
    };
    P3 upright[2], open[2];
    elbows(upright);
    r.controls.throttle = 1.0f;
    elbows(open);
    EXPECT_LT(open[1].y, upright[1].y - 1e-3);
    EXPECT_LT(len(open[0] - upright[0]), 1e-5);
    r.controls.throttle = 0.0f;

    // Everything turned together about the frame's long axis: a positive
    // turn puts the left side down.
    const RiderSkeleton& sk = bike_record(r.parts.bike).skeleton;
    P3 pivot = p3(dBodyGetPosition(r.parts.body[kBodyFrame]));
    pivot.y = kGroundHeight;
    struct Case {
        const char* what;
        double turn;
        int32_t low;  // 0 left, 1 right
    };
    const Case cases[] = {{"left side down", 0.6, 0}, {"right side down", -0.6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P3 axis = body_axis(r.parts.body[kBodyFrame], 2);
        for (dBodyID b : r.parts.body)
            turn_body(b, pivot, axis, c.turn);
        int32_t high = 1 - c.low;
        ASSERT_LT(body_point(body, sk.shoulder[c.low]).y, body_point(body, sk.shoulder[high]).y - 0.5);
        P3 leaning[2];
        elbows(leaning);
        printf("%s: low elbow %.3f ft, high elbow %.3f ft up the body (upright %.3f, %.3f)\n", c.what,
               leaning[c.low].y, leaning[high].y, upright[c.low].y, upright[high].y);
        EXPECT_LT(leaning[c.low].y, upright[c.low].y - 1e-2) << "the low side's elbow";
        EXPECT_GT(leaning[high].y, upright[high].y + 1e-2) << "the high side's elbow";
        EXPECT_LT(leaning[c.low].y, leaning[high].y - 0.1);
        // The high elbow stays out to its own side of the body.
        double outward = high == 0 ? -1.0 : 1.0;
        EXPECT_GT(outward * leaning[high].x, outward * upright[high].x - 0.05);
        for (dBodyID b : r.parts.body)
            turn_body(b, pivot, axis, -c.turn);
    }
}

// Within 1.25 ft of the bar centre the drawn body tilts back by the
// nearness, turning about its left hip; the simulated body stays put.
TEST_F(RiderPoseTest, LeanBackTiltsAboutTheLeftHip)
{
    RiderSlot& r = standing();
    const RiderSkeleton& sk = bike_record(r.parts.bike).skeleton;
    dBodyID body = r.parts.body[kBodyRider];
    const float chest_at[3] = {0.0f, sk.shoulder[0][1], sk.shoulder[0][2]};
    const float bars_at[3] = {0.0f, sk.grip[0][1], sk.grip[0][2]};
    const P3 seated = p3(dBodyGetPosition(body));
    struct Case {
        double distance;  // chest to bars
        double lean;
    };
    const Case cases[] = {{2.0, 0.0}, {1.25, 0.0}, {1.0, 0.25}, {0.5, 0.75}, {0.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // The body slid straight at the bars until the chest is that far.
        dBodySetPosition(body, seated.x, seated.y, seated.z);
        P3 gap = body_point(r.parts.body[kBodyForkUpper], bars_at) - body_point(body, chest_at);
        P3 to = seated + unit(gap) * (len(gap) - c.distance);
        dBodySetPosition(body, to.x, to.y, to.z);

        RiderPose pose = pose_of(r);
        EXPECT_NEAR(pose.lean_back, c.lean, 1e-9);
        Drawn drawn = drawn_of(pose.body_matrix);
        P3 up = body_axis(body, 1), back = body_axis(body, 2);
        EXPECT_LT(len(drawn.axis[0] - body_axis(body, 0)), 1e-6);
        EXPECT_LT(len(drawn.axis[1] - unit(up + back * (0.375 * c.lean))), 1e-6);
        EXPECT_LT(len(p3(pose.joint[kBoneThighLeft]) - body_point(body, sk.hip[0])), 1e-6);
        if (c.lean == 0.0) {
            EXPECT_LT(len(drawn.origin - p3(dBodyGetPosition(body))), 1e-5);
        }
        expect_sound_pose(r, pose);
    }
}

// The head looks the way the body goes: rising is left out, falling is
// not, slow travel blends toward straight ahead, and the look never strays
// more than 0.75 from forward-and-up 1.5 : 1.
TEST_F(RiderPoseTest, HeadLooksWhereTheBodyGoes)
{
    RiderSlot& r = standing();
    dBodyID body = r.parts.body[kBodyRider];
    const RiderSkeleton& sk = bike_record(r.parts.bike).skeleton;
    const P3 side = body_axis(body, 0), up = body_axis(body, 1), forward = body_axis(body, 2) * -1.0;
    const P3 neutral = unit(forward * 1.5 + up);
    struct Case {
        const char* name;
        double side, up, forward;  // velocity, body axes
        bool limited;              // held at the limit
        P3 look;                   // else the expected look, body axes
    };
    const Case cases[] = {
        {"fast ahead", 0, 0, 60, false, {0, 0, 1}},
        {"fast, drifting right", 15, 0, 60, false, {15, 0, 60}},
        {"climbing", 0, 30, 60, false, {0, 0, 1}},
        {"falling", 0, -8, 60, false, {0, -8, 60}},
        {"slow ahead", 0, 0, 16, false, {0, 0, 1}},
        {"slow sideways", 8, 0, 0, false, {0.25, 0, 0.75}},
        {"standing", 0, 0, 0, false, {0, 0, 1}},
        {"half speed backward", 0, 0, -16, false, {0, 0, 1}},
        {"fast backward", 0, 0, -40, true, {}},
        {"fast sideways", 40, 0, 0, true, {}},
        {"falling straight down", 0, -50, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P3 v = side * c.side + up * c.up + forward * c.forward;
        dBodySetLinearVel(body, v.x, v.y, v.z);
        RiderPose pose = pose_of(r);
        Drawn head = drawn_of(pose.head_matrix);
        P3 look = head.axis[2] * -1.0;
        EXPECT_NEAR(len(look), 1.0, 1e-6);
        if (c.limited) {
            EXPECT_NEAR(len(look - neutral), 0.75, 1e-6);
        } else {
            P3 want = unit(side * c.look.x + up * c.look.y + forward * c.look.z);
            EXPECT_LT(len(look - want), 1e-6);
        }
        EXPECT_LE(len(look - neutral), 0.75 + 1e-6);
        // Upright as the look allows, at the skeleton's head point: the
        // look stays at least 12 degrees off straight up (56 less the 44 the
        // limit allows), so the head's up keeps sin 12 of the body's.
        EXPECT_NEAR(dot(head.axis[0], up), 0.0, 1e-6);
        EXPECT_GT(dot(head.axis[1], up), 0.2);
        EXPECT_LT(len(head.origin - body_point(body, sk.head)), 1e-5);
        // The head bone turns as the head does, relative to the body.
        Drawn drawn = drawn_of(pose.body_matrix);
        for (int32_t col = 0; col < 3; col++) {
            P3 turned = drawn.axis[0] * pose.bones.rotations[kBoneHead][col * 3] +
                        drawn.axis[1] * pose.bones.rotations[kBoneHead][col * 3 + 1] +
                        drawn.axis[2] * pose.bones.rotations[kBoneHead][col * 3 + 2];
            EXPECT_LT(len(turned - head.axis[col]), 1e-6);
        }
    }
}

}  // namespace
