// The cameras of the rider views: where the rider's eye sits and how it
// rolls back toward level and looks down; the chase camera behind the
// player's bike or orbiting another rider, looking at the chase centre and
// never lower than 5 ft over the ground.
#include "app/cameras.h"

#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/world.h"
#include "terrain/terrain_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Dot product of two 3-vectors; the tests use it for axis lengths, perpendicularity and the angle
// to a target.
double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Each camera axis must have unit length and each pair must be perpendicular. The tolerance
// defaults to 1e-9 for axes computed in double; a camera built from float angles needs a looser
// one.
void expect_orthonormal(const SceneCamera& c, double tolerance = 1e-9)
{
    EXPECT_NEAR(dot(c.x, c.x), 1.0, tolerance);
    EXPECT_NEAR(dot(c.y, c.y), 1.0, tolerance);
    EXPECT_NEAR(dot(c.z, c.z), 1.0, tolerance);
    EXPECT_NEAR(dot(c.x, c.y), 0.0, tolerance);
    EXPECT_NEAR(dot(c.y, c.z), 0.0, tolerance);
    EXPECT_NEAR(dot(c.z, c.x), 0.0, tolerance);
}

// Settings as the chase tests expect them: the camera 10 ft back and 5 ft up from a chase centre
// 2.52 ft above and 0.52 ft behind the frame origin. Every other field is zero, so the
// first-person height, angle and gimbal all start at zero.
CameraSettings defaults()
{
    CameraSettings s{};
    s.third_person_distance = 10;
    s.third_person_height = 5;
    s.chase_centre[1] = 2.52f;
    s.chase_centre[2] = 0.52f;
    return s;
}

// Every test gets a new simulation world holding one local rider on the cr125 bike, plus the loop
// state's initial values. TearDown frees the riders before destroying the world.
class CamerasTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_world_create());
        rider = rider_create(0, kRiderLocal, bike_lookup("cr125"), RiderIdentity{});
        ASSERT_NE(rider, nullptr);
        loop = loop_state_initial();
    }
    void TearDown() override
    {
        rider_free_all();
        sim_world_destroy();
    }
    // Puts a body at `at`, turned by `angle` about `axis`, moving at `velocity`.
    void place(int32_t body, const double at[3], const double axis[3], double angle, const double velocity[3])
    {
        // The pose and velocity are written straight onto the body, so the cameras read them
        // without any simulation step. dRFromAxisAndAngle turns by `angle` radians about the axis
        // by the right-hand rule.
        dBodyID b = rider->parts.body[body];
        dMatrix3 r;
        dRFromAxisAndAngle(r, axis[0], axis[1], axis[2], angle);
        dBodySetPosition(b, at[0], at[1], at[2]);
        dBodySetRotation(b, r);
        dBodySetLinearVel(b, velocity[0], velocity[1], velocity[2]);
    }

    RiderSlot* rider = nullptr;
    LoopState loop{};
};

// With zero height and angle the eye sits at the fixed eye offset. A 1 ft height and a 30 degree
// angle then add a further rise and a further push along the rider's facing, and tip the view
// down.
TEST_F(CamerasTest, the_eye_rides_with_the_rider_and_looks_down_by_the_angle)
{
    const double at[3] = {10, 20, 30}, up[3] = {0, 1, 0}, still[3] = {0, 0, 0};
    place(kBodyRider, at, up, kPi / 2, still);  // facing -x
    CameraSettings s = defaults();
    SceneCamera c = rider_eye_camera(*rider, s, 0.0);
    expect_orthonormal(c);
    // (0, 0.5, -0.4) on a body turned a quarter left: 0.4 ft toward -x.
    EXPECT_NEAR(c.position[0], 9.6, 1e-9);
    EXPECT_NEAR(c.position[1], 20.5, 1e-9);
    EXPECT_NEAR(c.position[2], 30.0, 1e-9);
    // The camera's z axis points away from the view, so +x here means the view runs along -x.
    EXPECT_NEAR(c.z[0], 1.0, 1e-9);  // looking along -x

    s.first_person_height = 1;
    s.first_person_angle = 30;
    c = rider_eye_camera(*rider, s, 0.0);
    EXPECT_NEAR(c.position[1], 20.0 + 0.558383 + 0.5, 1e-6);
    EXPECT_NEAR(c.position[0], 10.0 - 0.79336953 - 0.4, 1e-6);
    // The view direction (-z) points 30 degrees below the horizon.
    EXPECT_NEAR(-c.z[1], -std::sin(kPi / 6), 1e-9);
    EXPECT_NEAR(-c.z[0], -std::cos(kPi / 6), 1e-9);
    expect_orthonormal(c);
}

// A body rolled 60 degrees about its forward axis. Without a gimbal the eye keeps that roll. With
// one, the roll is cut to 45 degrees and then eased toward level by a share that grows with the
// frame time.
TEST_F(CamerasTest, the_gimbal_holds_the_roll_within_45_degrees_and_eases_it_level)
{
    const double at[3] = {0, 5, 0}, forward[3] = {0, 0, -1}, still[3] = {0, 0, 0};
    place(kBodyRider, at, forward, kPi / 3, still);  // rolled 60 degrees
    CameraSettings s = defaults();
    // Roll is read from how far the camera's x axis tips upward against its y axis; zero means the
    // horizon is level.
    auto roll = [](const SceneCamera& c) { return std::atan2(c.x[1], c.y[1]); };
    SceneCamera free_roll = rider_eye_camera(*rider, s, 0.1);
    EXPECT_NEAR(std::fabs(roll(free_roll)), kPi / 3, 1e-9) << "no gimbal: the body's roll";

    s.first_person_gimbal = 50;
    SceneCamera held = rider_eye_camera(*rider, s, 0.0);
    EXPECT_NEAR(std::fabs(roll(held)), kPi / 4, 1e-9) << "no time passed: only the limit";
    expect_orthonormal(held);
    // Gimbal 50: (1 - 0.5^3) x 100 + 5 = 92.5 a second, times 0.01 s.
    SceneCamera eased = rider_eye_camera(*rider, s, 0.01);
    EXPECT_NEAR(std::fabs(roll(eased)), kPi / 4 * (1 - 0.925), 1e-9);
    // A long frame counts as 0.125 s, which levels it fully and no further.
    SceneCamera level = rider_eye_camera(*rider, s, 2.0);
    EXPECT_NEAR(roll(level), 0.0, 1e-9);
    EXPECT_NEAR(level.position[1], free_roll.position[1], 1e-12) << "rolling moves no eye";
}

// The target is the frame position plus the chase centre: (100, 10, 100) + (0, 2.52, 0.52) gives
// (100, 12.52, 100.52) for an unturned frame. Every case must put the camera 10 ft from it
// horizontally and 5 ft above, looking straight at it with no roll. Only the horizontal direction
// changes from case to case.
TEST_F(CamerasTest, the_chase_camera_follows_the_player_from_behind_and_orbits_others)
{
    const double at[3] = {100, 10, 100}, up[3] = {0, 1, 0}, still[3] = {0, 0, 0};
    place(kBodyFrame, at, up, 0.0, still);  // facing -z
    CameraSettings s = defaults();
    const double target[3] = {100, 12.52, 100.52};
    auto looks_at_target = [&](const SceneCamera& c) {
        double to[3] = {target[0] - c.position[0], target[1] - c.position[1], target[2] - c.position[2]};
        double length = std::sqrt(dot(to, to));
        return -dot(c.z, to) / length;  // 1 when the view axis points at the target
    };
    // side is the unit horizontal vector (x, z) from target to camera; +z is behind a frame facing
    // -z.
    struct Case {
        const char* what;
        double velocity[3];
        bool local, rigid;
        float orbit_angle;
        double side[2];  // expected horizontal direction from target to camera
    };
    // The 20 ft/s case expects the direction half way between behind (0, 1) and opposite the
    // travel (-1, 0), at 45 degrees; the 40 ft/s case goes all the way.
    const Case cases[] = {
        {"player standing: behind the tail", {0, 0, 0}, true, false, 0, {0, 1}},
        {"player riding forward", {0, 0, -40}, true, false, 0, {0, 1}},
        {"player sliding sideways fast: opposite the travel", {40, 0, 0}, true, false, 0, {-1, 0}},
        {"player sideways, rigid camera: still behind", {40, 0, 0}, true, true, 0, {0, 1}},
        {"player slow, 20 ft/s sideways: half way", {20, 0, 0}, true, false, 0, {-std::sqrt(0.5), std::sqrt(0.5)}},
        {"another rider at orbit angle a quarter turn", {0, 0, 0}, false, false, float(kPi / 2), {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Placing the body again on each pass sets this case's velocity. rigid_camera and
        // orbit_angle are also set per case, so no case inherits them from the one before.
        place(kBodyFrame, at, up, 0.0, c.velocity);
        s.rigid_camera = c.rigid;
        loop.orbit_angle = c.orbit_angle;
        // No terrain is passed, so the height check sees only the 5 ft offset.
        SceneCamera cam = chase_camera(*rider, c.local, loop, s, nullptr);
        expect_orthonormal(cam);
        double dx = cam.position[0] - target[0], dz = cam.position[2] - target[2];
        double horizontal = std::hypot(dx, dz);
        EXPECT_NEAR(horizontal, 10.0, 1e-6);
        EXPECT_NEAR(dx / horizontal, c.side[0], 1e-6);
        EXPECT_NEAR(dz / horizontal, c.side[1], 1e-6);
        EXPECT_NEAR(cam.position[1], target[1] + 5.0, 1e-6);
        EXPECT_NEAR(looks_at_target(cam), 1.0, 1e-9);
        EXPECT_NEAR(cam.x[1], 0.0, 1e-9) << "no roll";
    }
}

// The frame sits at 10 ft, below a 40 ft plateau of 65 by 65 samples 4 ft apart. The camera would
// otherwise be at 10 + 2.52 + 5 = 17.52 ft, inside the ground, so it is raised to 40 + 5 = 45 ft.
TEST_F(CamerasTest, the_chase_camera_keeps_5_ft_over_the_ground)
{
    TerrainStore ground;
    std::vector<float> heights(size_t(65) * 65, 40.0f);  // a 40 ft plateau
    terrain_store_build(ground, 5, 4.0f, heights, {});
    const double at[3] = {64, 10, 64}, up[3] = {0, 1, 0}, still[3] = {0, 0, 0};
    place(kBodyFrame, at, up, 0.0, still);
    SceneCamera c = chase_camera(*rider, true, loop, defaults(), &ground.terrain);
    EXPECT_NEAR(c.position[1], 45.0, 1e-4);
    expect_orthonormal(c);
}

// Yaw pi/2 and pitch pi/6 with no rider: the view turns to -x and tilts up 30 degrees, and the
// position is passed through unchanged.
TEST(free_camera_view, yaw_and_pitch_turn_the_view)
{
    FreeCamera f{{1, 2, 3}, float(kPi / 2), float(kPi / 6)};
    SceneCamera c = free_camera_view(f);
    expect_orthonormal(c, 1e-6);  // the angles are floats
    // Yaw a quarter turn: looking along -x; pitched 30 degrees up.
    EXPECT_NEAR(-c.z[0], -std::cos(kPi / 6), 1e-6);
    EXPECT_NEAR(-c.z[1], std::sin(kPi / 6), 1e-6);
    EXPECT_NEAR(c.position[2], 3.0, 1e-9);
}

}  // namespace

namespace {

// Nine control values, all zero by default; a test sets one entry to 1 to hold that control fully
// for a tic.
struct Controls {
    float c[9] = {};
};

// In chase view, control 0 steers the orbit angle, 1 and 2 zoom in and out by 1/64 ft a tic, and 4
// raises the orbit height.
TEST(camera_controls, steer_zoom_and_raise_the_chase_orbit)
{
    LoopState s = loop_state_initial();
    s.view_mode = kViewChase;
    Controls none, steer, in, out, raise;
    steer.c[0] = 1;
    in.c[1] = 1;
    out.c[2] = 1;
    raise.c[4] = 1;
    // Full lock turns half a circle a second; the angle stays within -pi..pi.
    double largest = 0;
    // After 512 tics of full lock the angle's size is pi, and after 1024 it is back at zero. At no
    // tic does its size pass pi, so the angle wraps rather than growing.
    for (int i = 0; i < 512; i++) {
        camera_controls_tic(s, steer.c, none.c, nullptr);
        largest = std::max(largest, std::fabs(double(s.orbit_angle)));
    }
    EXPECT_NEAR(std::fabs(s.orbit_angle), kPi, 1e-4);
    for (int i = 0; i < 512; i++) {
        camera_controls_tic(s, steer.c, none.c, nullptr);
        largest = std::max(largest, std::fabs(double(s.orbit_angle)));
    }
    EXPECT_NEAR(s.orbit_angle, 0.0, 1e-4) << "a whole circle in two seconds";
    EXPECT_LE(largest, kPi + 1e-6);

    float distance = s.orbit_distance;
    camera_controls_tic(s, in.c, none.c, nullptr);
    EXPECT_FLOAT_EQ(s.orbit_distance, distance - 1.0f / 64.0f);
    camera_controls_tic(s, out.c, none.c, nullptr);
    EXPECT_FLOAT_EQ(s.orbit_distance, distance);
    // 2000 tics would take 31.25 ft off, so the distance must stop at its floor of 0.25 ft.
    for (int i = 0; i < 2000; i++)
        camera_controls_tic(s, in.c, none.c, nullptr);
    EXPECT_FLOAT_EQ(s.orbit_distance, 0.25f);
    float height = s.orbit_height;
    for (int i = 0; i < 128; i++)
        camera_controls_tic(s, raise.c, none.c, nullptr);
    EXPECT_NEAR(s.orbit_height, height + 1.0f, 1e-4) << "a foot a second";
}

// In trackside view the free camera flies: control 1 pushes it forward, and it slows when
// released. The terrain keeps it at least 2 ft above the 10 ft flat ground.
TEST(camera_controls, the_free_camera_speeds_up_eases_off_and_stays_over_the_ground)
{
    LoopState s = loop_state_initial();
    s.view_mode = kViewTrackside;
    s.free_camera = FreeCamera{{64, 50, 64}, 0, -float(kPi / 4)};  // looking down ahead
    TerrainStore ground;
    terrain_store_build(ground, 5, 4.0f, std::vector<float>(size_t(65) * 65, 10.0f), {});
    Controls none, go, dab;
    go.c[1] = 1;
    dab.c[6] = 1;
    camera_controls_tic(s, go.c, none.c, &ground.terrain);
    // The first tic leaves (80 - 60) / 128: a gain of 80/128 less a decay of 60/128.
    EXPECT_NEAR(s.free_camera_speed, (80.0 - 60.0) / 128.0, 1e-5);
    for (int i = 0; i < 2000; i++)
        camera_controls_tic(s, go.c, none.c, &ground.terrain);
    EXPECT_NEAR(s.free_camera_speed, 100.0 - 60.0 / 128.0, 1e-3) << "held at 100, less the decay";
    EXPECT_NEAR(s.free_camera.position[1], 12.0, 1e-4) << "flown into the ground: held 2 ft above";
    for (int i = 0; i < 1000; i++)
        camera_controls_tic(s, none.c, none.c, &ground.terrain);
    // Releasing for 1000 tics must leave the speed at exactly zero, not below it.
    EXPECT_EQ(s.free_camera_speed, 0.0f);

    // The sit/dab control toggles the automatic cameras on each press only.
    bool automatic = s.automatic_cameras;
    // The second array is the previous tic's controls, and a press counts only when a control is
    // set now and was clear before. So set after clear toggles, set after set does nothing, clear
    // after set is the release, and the next set after clear toggles back.
    camera_controls_tic(s, dab.c, none.c, &ground.terrain);
    camera_controls_tic(s, dab.c, dab.c, &ground.terrain);
    EXPECT_NE(s.automatic_cameras, automatic);
    camera_controls_tic(s, none.c, dab.c, &ground.terrain);
    camera_controls_tic(s, dab.c, none.c, &ground.terrain);
    EXPECT_EQ(s.automatic_cameras, automatic);
}

}  // namespace
