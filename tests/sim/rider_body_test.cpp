// The rider's body in the real physics world on flat ground built in
// memory: the seat, the crash tests and their thresholds, crashing and
// getting back on, the dab, the righting force, realigning after a fall
// and the feet.
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/rider_body.h"
#include "sim/statues.h"
#include "sim/steering.h"
#include "sim/world.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kTicsPerSecond = 128;
constexpr double kTic = 1.0 / 128.0;
constexpr double kMiddle = 256.0;
constexpr float kGroundHeight = 10.0f;

class RiderBody : public testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TestDataFolder>(SL_BUILD_DIR);
        ASSERT_TRUE(sim_world_create());
        ode_messages_catch();
        ground_plane(ground, 6, 4.0f, kGroundHeight, 0, 0);
        crash_delays_clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(ode_message_count(), 0) << ode_first_message();
        for (dJointID hold : holds)
            roll_hold_destroy(hold);
        holds.clear();
        statue_cells_clear(g_statue_cells);
        rider_free_all();
        sim_world_destroy();
        crash_delays_clear();
        data.reset();
    }

    RiderSlot* place(const char* bike = "cr125", double heading = 0.0)
    {
        RiderSlot* r = rider_create(0, kRiderLocal, bike_lookup(bike), RiderIdentity{});
        if (r)
            rider_place(*r, ground.terrain, kMiddle, kMiddle, heading);
        return r;
    }
    void hold_upright(const RiderSlot& r) { holds.push_back(roll_hold_create(r)); }

    // One tic of the simulation, the rider's body included in the control
    // step.
    void step()
    {
        sim_tic(ground.terrain, tic);
        tic++;
    }
    void run(int32_t tics)
    {
        for (int32_t i = 0; i < tics; i++)
            step();
    }
    double ground_at(const double* p) const { return terrain_height(ground.terrain, float(p[0]), float(p[2])); }

    std::unique_ptr<TestDataFolder> data;
    TestGround ground;
    std::vector<dJointID> holds;
    int32_t tic = 0;
};


bool mount_attached(const RiderSlot& r)
{
    dJointID mount = r.parts.joint[kJointRiderMount];
    return dJointGetBody(mount, 0) == r.parts.body[kBodyRider] && dJointGetBody(mount, 1) == r.parts.body[kBodyFrame];
}

void set_velocity(dBodyID body, double x, double y, double z)
{
    dBodySetLinearVel(body, x, y, z);
    dBodySetAngularVel(body, 0, 0, 0);
}

// Every body of the rider moving at (x, y, z), none turning.
void set_bike_velocity(RiderSlot& r, double x, double y, double z)
{
    for (dBodyID body : r.parts.body)
        set_velocity(body, x, y, z);
}

double distance(const double* a, const double* b)
{
    double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void world_point(dBodyID body, const float* p, double out[3])
{
    dVector3 w;
    dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
    out[0] = w[0];
    out[1] = w[1];
    out[2] = w[2];
}

// Stands the bike at (x, z) turned by `heading`, leaning by `lean` (rad,
// toward -x when positive) about the line its tyres stand on, as low as it
// goes without touching the ground, at rest, rider seated.
void pose_bike(RiderSlot& r, const Terrain& terrain, double heading, double lean)
{
    dQuaternion yaw, roll, q;
    dQFromAxisAndAngle(yaw, 0, 1, 0, heading);
    dQFromAxisAndAngle(roll, 0, 0, 1, lean);
    dQMultiply0(q, yaw, roll);
    BikePose pose;
    dRfromQ(pose.rotation, q);
    double y = terrain_height(terrain, float(kMiddle), float(kMiddle));
    for (int i = 0; i < 400; i++) {
        pose.origin[0] = kMiddle;
        pose.origin[1] = y;
        pose.origin[2] = kMiddle;
        bike_place(r.parts, pose);
        bike_reseat_rider(r.parts);
        if (!rider_touches_world(r, terrain))
            break;
        y += 0.0625;
    }
}

// The nose's direction in the horizontal plane, as an angle about the
// vertical (0 facing -z, positive turned toward -x).
double nose_heading(const RiderSlot& r)
{
    const dReal* m = dBodyGetRotation(r.parts.body[kBodyFrame]);
    return atan2(m[2], m[10]);
}

double wrap(double a)
{
    while (a > kPi)
        a -= 2 * kPi;
    while (a < -kPi)
        a += 2 * kPi;
    return a;
}

}  // namespace

// ------------------------------------------------------------- sensitivity

// After a jump of more than about 0.56 s the rider is more fragile (a
// factor down to 1 instead of 1.5) for the first eighth of a second on the
// ground, recovering by a quarter second; in the air and after a hop the
// factor is 1.5.
TEST(CrashSensitivity, ALongJumpLeavesTheRiderFragileForAQuarterSecondAfterLanding)
{
    struct Case {
        const char* what;
        int32_t takeoff, landing, tic;
        double factor;
    };
    // 0.559 s of air is 71.552 tics; the ramp to full fragility is 1/7.9365
    // s (16.128 tics) long.
    const Case cases[] = {
        {"in the air", 1000, 900, 1100, 1.5},
        {"in the air right after a long jump's landing", 1300, 1256, 1300, 1.5},
        {"landed from a hop", 1000, 1032, 1032, 1.5},
        {"landed from 0.5 s of air", 1000, 1064, 1064, 1.5},
        {"landed from 1 s of air", 1000, 1128, 1128, 1.0},
        {"1 s of air, 1/16 s on the ground", 1000, 1128, 1136, 1.0},
        {"1 s of air, 1/8 s on the ground", 1000, 1128, 1144, 1.0},
        {"1 s of air, 3/16 s on the ground", 1000, 1128, 1152, 1.25},
        {"1 s of air, 1/4 s on the ground", 1000, 1128, 1160, 1.5},
        {"1 s of air, 1 s on the ground", 1000, 1128, 1256, 1.5},
        {"0.6 s of air (half way up the ramp)", 0, 80, 80, 1.5 - 0.5 * (80 * kTic - 0.559) * 7.9365087},
        {"0.7 s of air", 0, 90, 90, 1.0},
        {"takeoff and landing at the reset", 0, 0, 0, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(crash_sensitivity(c.takeoff, c.landing, c.tic), c.factor, 1e-9);
    }
}

// --------------------------------------------------------- the delay table

TEST(CrashDelays, SixteenClampedEntriesTheLastOneForEveryLaterCrash)
{
    crash_delays_clear();
    for (int32_t n = -1; n < 20; n++)
        EXPECT_EQ(crash_delay(n), 0) << n;
    int32_t tics[16];
    for (int32_t i = 0; i < 16; i++)
        tics[i] = 100 * (i + 1);
    tics[3] = -5;
    tics[4] = 460801;
    tics[5] = 460800;
    crash_delays_set(tics, 16);
    EXPECT_EQ(crash_delay(0), 100);
    EXPECT_EQ(crash_delay(-3), 100);
    EXPECT_EQ(crash_delay(2), 300);
    EXPECT_EQ(crash_delay(3), 0);
    EXPECT_EQ(crash_delay(4), 460800);
    EXPECT_EQ(crash_delay(5), 460800);
    EXPECT_EQ(crash_delay(15), 1600);
    EXPECT_EQ(crash_delay(16), 1600);
    EXPECT_EQ(crash_delay(1000), 1600);

    // A shorter list changes only its own entries; more than 16 are not read.
    const int32_t two[2] = {7, 8};
    crash_delays_set(two, 2);
    EXPECT_EQ(crash_delay(0), 7);
    EXPECT_EQ(crash_delay(1), 8);
    EXPECT_EQ(crash_delay(2), 300);
    crash_delays_set(nullptr, 16);
    EXPECT_EQ(crash_delay(0), 7);
    crash_delays_clear();
    EXPECT_EQ(crash_delay(15), 0);
}

// -------------------------------------------------------------- the seat

// Seated at rest the rider sits on the seat point (his weight on the seat's
// spring); leaning moves him forward or back on the seat, and the dab lowers
// him (half a foot, less what the seat's hard stop below takes) and slides
// him forward.
TEST_F(RiderBody, LeaningMovesTheRiderAlongTheSeatAndTheDabLowersHim)
{
    struct Case {
        const char* what;
        float lean, dab;
    };
    const Case cases[] = {{"sitting", 0, 0}, {"leaning forward", 1, 0}, {"leaning back", -1, 0}, {"dabbing", 0, 1}};
    SeatOffset seen[4];
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(cases[i].what);
        RiderSlot* r = place();
        ASSERT_NE(r, nullptr);
        hold_upright(*r);
        r->controls.lean = cases[i].lean;
        r->controls.dab = cases[i].dab;
        run(2 * kTicsPerSecond);
        ASSERT_TRUE(rider_state_finite(*r));
        EXPECT_EQ(r->state.crash_counter, 0);
        seen[i] = seat_offset(*r);
        printf("%s: %.3f ft ahead, %.3f ft above the seat point\n", cases[i].what, seen[i].ahead, seen[i].above);
        roll_hold_destroy(holds.back());
        holds.pop_back();
        rider_free(0);
    }
    EXPECT_NEAR(seen[0].ahead, 0.0, 0.1);
    EXPECT_NEAR(seen[0].above, 0.0, 0.25);
    EXPECT_GT(seen[1].ahead, seen[0].ahead + 0.6);
    EXPECT_LT(seen[2].ahead, seen[0].ahead - 0.6);
    EXPECT_NEAR(seen[1].above, seen[0].above, 0.05);
    EXPECT_NEAR(seen[2].above, seen[0].above, 0.05);
    EXPECT_LT(seen[3].above, seen[0].above - 0.3);
    EXPECT_GT(seen[3].above, seen[0].above - 0.55);
    EXPECT_GT(seen[3].ahead, seen[0].ahead + 0.3);
}

// ----------------------------------------------------------- crash tests

// The rider body moving against the frame under it faster than 31 ft/s
// times the sensitivity throws the rider: 46.5 ft/s normally, 31 ft/s just
// after a long jump. Moving together with the bike is no crash at any
// speed; a negative collision lock counter and arcade physics stop the test.
TEST_F(RiderBody, MovingTooFastAgainstTheBikeThrowsTheRider)
{
    struct Case {
        const char* what;
        double rider;  // speed of the rider body along (0.6, 0.48, -0.64)
        double bike;   // of every other body, the same way
        bool fragile;  // just landed from a long jump
        float lock;
        bool arcade;
        bool crash;
    };
    const Case cases[] = {
        {"just under 46.5", 46.45, 0, false, 0, false, false},
        {"just over 46.5", 46.55, 0, false, 0, false, true},
        {"together with the bike at 90", 90, 90, false, 0, false, false},
        {"46.55 against a bike at 20", 66.55, 20, false, 0, false, true},
        {"after a long jump, just under 31", 30.95, 0, true, 0, false, false},
        {"after a long jump, just over 31", 31.05, 0, true, 0, false, true},
        {"a positive lock counter", 46.55, 0, false, 30, false, true},
        {"a negative lock counter", 200, 0, false, -0.5f, false, false},
        {"arcade physics", 200, 0, false, 0, true, false},
    };
    const double way[3] = {0.6, 0.48, -0.64};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RiderSlot* r = place();
        ASSERT_NE(r, nullptr);
        for (dBodyID body : r->parts.body)
            set_velocity(body, c.bike * way[0], c.bike * way[1], c.bike * way[2]);
        dBodyID rider = r->parts.body[kBodyRider];
        set_velocity(rider, c.rider * way[0], c.rider * way[1], c.rider * way[2]);
        // The rider body has moved so for a while: no jolt.
        for (double* v : r->state.rider_velocity)
            for (int i = 0; i < 3; i++)
                v[i] = c.rider * way[i];
        int32_t now = 2000;
        r->state.takeoff_tic = c.fragile ? now - 136 : now - 520;
        r->state.landing_tic = c.fragile ? now - 8 : now - 500;
        r->state.collision_lock = c.lock;
        r->setup.arcade = c.arcade;
        crash_step(*r, ground.terrain, now);
        EXPECT_EQ(r->state.crash_counter > 0, c.crash);
        EXPECT_EQ(r->state.crashes, c.crash ? 1 : 0);
        EXPECT_EQ(mount_attached(*r), !c.crash);
        rider_free(0);
    }
}

// The rider body's change of velocity over the last four tics, as an
// acceleration with gravity's pull added, above 1376 ft/s^2 times the
// sensitivity throws the rider. Free fall feels like nothing; standing
// still like 32 ft/s^2 up. Just after a long jump a smaller jolt does it
// than after a hop.
TEST_F(RiderBody, AHardJoltThrowsTheRiderAndLessOfOneAfterALongJump)
{
    struct Case {
        const char* what;
        double before[3];  // the rider body's velocity four tics ago
        double now[3];     // every body's velocity now
        bool fragile;
        float lock;
        bool crash;
    };
    // 1.5 x 1376 = 2064 ft/s^2: 4 tics is 1/32 s.
    const double across = std::sqrt(2064.0 * 2064.0 - 32.0 * 32.0) / 32.0;
    const double across_fragile = std::sqrt(1376.0 * 1376.0 - 32.0 * 32.0) / 32.0;
    const Case cases[] = {
        {"steady at 60 ft/s", {0, 0, -60}, {0, 0, -60}, false, 0, false},
        {"falling freely", {0, -10, 0}, {0, -11, 0}, false, 0, false},
        {"stopped sideways, just under", {0, 0, 0}, {across - 0.05, 0, 0}, false, 0, false},
        {"stopped sideways, just over", {0, 0, 0}, {across + 0.05, 0, 0}, false, 0, true},
        {"landing at 63.45 ft/s", {0, -63.45, 0}, {0, 0, 0}, false, 0, false},
        {"landing at 63.55 ft/s", {0, -63.55, 0}, {0, 0, 0}, false, 0, true},
        {"after a hop, landing at 42.05 ft/s", {0, -42.05, 0}, {0, 0, 0}, false, 0, false},
        {"after a long jump, landing at 41.95 ft/s", {0, -41.95, 0}, {0, 0, 0}, true, 0, false},
        {"after a long jump, landing at 42.05 ft/s", {0, -42.05, 0}, {0, 0, 0}, true, 0, true},
        {"after a long jump, stopped sideways", {0, 0, 0}, {across_fragile + 0.05, 0, 0}, true, 0, true},
        {"a negative lock counter", {0, -200, 0}, {0, 0, 0}, false, -100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RiderSlot* r = place();
        ASSERT_NE(r, nullptr);
        for (dBodyID body : r->parts.body)
            set_velocity(body, c.now[0], c.now[1], c.now[2]);
        int32_t now = 2001;
        for (double* v : r->state.rider_velocity)
            for (int i = 0; i < 3; i++)
                v[i] = c.now[i];
        for (int i = 0; i < 3; i++)
            r->state.rider_velocity[now % 4][i] = c.before[i];
        r->state.takeoff_tic = c.fragile ? now - 136 : now - 40;
        r->state.landing_tic = now - 4;
        r->state.collision_lock = c.lock;
        crash_step(*r, ground.terrain, now);
        EXPECT_EQ(r->state.crash_counter > 0, c.crash);
        rider_free(0);
    }
}

// The rider body touching the ground upside down faster than 5 ft/s, or a
// statue faster than 20 ft/s, throws the rider, arcade physics or not;
// not while already crashed or with a negative collision lock counter.
TEST_F(RiderBody, TheHeadFirstAndStatueTestsTakeTheTouchSpeedAndPose)
{
    struct Case {
        const char* what;
        double lean;   // of the bike and its rider about the long axis
        double speed;  // of the rider body
        uint32_t ground, statue;
        float lock;
        bool arcade;
        int32_t counter;
        bool crash;
    };
    const Case cases[] = {
        {"upside down on the ground at 6", 2.0, 6, kPartRider, 0, 0, false, 0, true},
        {"upside down on the ground at 4", 2.0, 4, kPartRider, 0, 0, false, 0, false},
        {"on its side on the ground at 6", 1.4, 6, kPartRider, 0, 0, false, 0, false},
        {"upside down, only the frame touching", 2.0, 6, kPartFrame, 0, 0, false, 0, false},
        {"upside down with arcade physics", 2.0, 6, kPartRider, 0, 0, true, 0, true},
        {"upside down, negative lock", 2.0, 6, kPartRider, 0, -2, false, 0, false},
        {"upside down, already crashed", 2.0, 6, kPartRider, 0, 0, false, 300, false},
        {"a statue at 21", 0, 21, 0, kPartRider, 0, false, 0, true},
        {"a statue at 19", 0, 19, 0, kPartRider, 0, false, 0, false},
        {"a statue at 21 touching the frame", 0, 21, 0, kPartFrame, 0, false, 0, false},
        {"a statue at 21, negative lock", 0, 21, 0, kPartRider, -1, false, 0, false},
        {"a statue at 21 with arcade physics", 0, 21, 0, kPartRider, 0, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RiderSlot* r = place();
        ASSERT_NE(r, nullptr);
        pose_bike(*r, ground.terrain, 0.0, c.lean);
        set_velocity(r->parts.body[kBodyRider], 0, -c.speed * 0.6, c.speed * 0.8);
        r->state.collision_lock = c.lock;
        r->setup.arcade = c.arcade;
        r->state.crash_counter = c.counter;
        bool crashed = crash_on_touch(*r, ground.terrain, c.ground, c.statue);
        EXPECT_EQ(crashed, c.crash);
        EXPECT_EQ(r->state.crash_counter, c.crash ? kCrashCounterStart : c.counter);
        EXPECT_EQ(r->state.crashes, c.crash ? 1 : 0);
        rider_free(0);
    }
}

// The same tests inside the contact search: a bike tipped past its side
// sinking its rider into the ground, and a rider running into a statue.
TEST_F(RiderBody, TheContactSearchThrowsARiderWhoLandsOnHisHeadOrHitsAStatue)
{
    RiderSlot* r = place();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(stock_shapes_loaded(*r));
    struct Case {
        const char* what;
        double lean, speed;
        bool crash;
    };
    const Case heads[] = {{"upside down at 8", 2.0, 8, true},
                          {"upside down at 4", 2.0, 4, false},
                          {"on its side at 8", 1.45, 8, false}};
    for (const Case& c : heads) {
        SCOPED_TRACE(c.what);
        rider_reset(*r);
        pose_bike(*r, ground.terrain, 0.3, c.lean);
        // Lowered until the rider's shape reaches the ground.
        bool rider_touches = false;
        for (int i = 0; i < 64 && !rider_touches; i++) {
            rider_shift(*r, 0, -0.0625, 0);
            rider_place_shapes(*r);
            for (const ShapeSphere& s : r->shape[kBodyRider].world) {
                GroundTouch touch;
                rider_touches = rider_touches || sphere_ground_touch(ground.terrain, s.centre, s.radius, touch);
            }
        }
        ASSERT_TRUE(rider_touches);
        set_velocity(r->parts.body[kBodyRider], 0, -c.speed, 0);
        rider_collide_world(*r, ground.terrain, 10);
        dJointGroupEmpty(g_sim.contacts);
        EXPECT_EQ(r->state.crash_counter > 0, c.crash);
        EXPECT_EQ(mount_attached(*r), !c.crash);
    }

    // A statue: one sphere of 1 ft where the rider's chest is.
    CollisionShape rock{};
    rock.spheres.push_back(ShapeSphere{{0, 0, 0}, 1.0, 1.0, 5000.0, 100.0});
    rock.bound = 1.0;
    const Case statues[] = {{"into a statue at 24", 0, 24, true}, {"into a statue at 16", 0, 16, false}};
    for (const Case& c : statues) {
        SCOPED_TRACE(c.what);
        rider_reset(*r);
        pose_bike(*r, ground.terrain, 0.0, 0.0);
        statue_cells_clear(g_statue_cells);
        StatueCollider statue{};
        const dReal* chest = dBodyGetPosition(r->parts.body[kBodyRider]);
        statue.position[0] = chest[0];
        statue.position[1] = chest[1] + 0.5;
        statue.position[2] = chest[2] - 1.5;
        dRSetIdentity(statue.rotation);
        shape_instance_init(statue.shape, &rock);
        shape_instance_place(statue.shape, statue.position, statue.rotation);
        statue.last_touch_tic = -1;
        g_statue_cells.statues.push_back(statue);
        statue_cells_build(g_statue_cells, ground.terrain.extent);
        set_velocity(r->parts.body[kBodyRider], 0, 0, -c.speed);
        rider_collide_world(*r, ground.terrain, 20);
        dJointGroupEmpty(g_sim.contacts);
        EXPECT_EQ(g_statue_cells.statues[0].last_touch_tic, 20) << "the rider missed the statue";
        EXPECT_EQ(r->state.crash_counter > 0, c.crash);
    }
    statue_cells_clear(g_statue_cells);
}

// ----------------------------------------------------------- crash start

// Crashing lets go of the rider (the mount joins nothing) and of the
// controls he held, puts the feet on the foot rests moving with the rider
// body, and starts the counter at 512 plus the delay for this crash,
// counting it; the 16th and later crashes take the last delay. A replayed
// crash is not counted.
TEST_F(RiderBody, CrashStartLetsGoAndStartsTheCounterFromTheDelayTable)
{
    int32_t delays[16];
    for (int32_t i = 0; i < 16; i++)
        delays[i] = 40 * (i + 1);
    crash_delays_set(delays, 16);
    RiderSlot* r = place();
    ASSERT_NE(r, nullptr);
    dBodyID rider = r->parts.body[kBodyRider];
    dBodySetLinearVel(rider, 3, 1, -2);
    dBodySetAngularVel(rider, 0.5, 0, 2);
    RiderControls& held = r->controls;
    held.throttle = held.dab = held.back_up = held.lean = 1.0f;
    held.front_brake = 0.5f;
    held.steering = 0.3f;
    held.shift = 1;

    crash_start(*r, ground.terrain, true);
    // Nothing the rider held stays held; the brakes and steering are the
    // bike's and stay.
    EXPECT_EQ(r->controls.throttle, 0.0f);
    EXPECT_EQ(r->controls.dab, 0.0f);
    EXPECT_EQ(r->controls.back_up, 0.0f);
    EXPECT_EQ(r->controls.lean, 0.0f);
    EXPECT_EQ(r->controls.shift, 0);
    EXPECT_EQ(r->controls.front_brake, 0.5f);
    EXPECT_EQ(r->controls.steering, 0.3f);
    EXPECT_FALSE(mount_attached(*r));
    EXPECT_EQ(dJointGetBody(r->parts.joint[kJointRiderMount], 0), nullptr);
    EXPECT_EQ(dJointGetBody(r->parts.joint[kJointRiderMount], 1), nullptr);
    EXPECT_EQ(r->state.crash_counter, 512 + 40);
    EXPECT_EQ(r->state.crashes, 1);
    const BikeSpec& bike = bike_record(r->parts.bike);
    for (int32_t side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        double rest[3];
        world_point(r->parts.body[kBodyFrame], bike.skeleton.foot_rest[side], rest);
        const RiderFoot& foot = r->state.foot[side];
        EXPECT_LT(distance(foot.position, rest), 1e-9);
        dVector3 v;
        dBodyGetPointVel(rider, foot.position[0], foot.position[1], foot.position[2], v);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(foot.velocity[i], v[i], 1e-9);
        EXPECT_GT(std::fabs(foot.velocity[0] - 3.0), 0.5) << "the body's turning is not in the feet's velocity";
    }

    crash_start(*r, ground.terrain, true);
    EXPECT_EQ(r->state.crash_counter, 512 + 80);
    EXPECT_EQ(r->state.crashes, 2);
    crash_start(*r, ground.terrain, false);
    EXPECT_EQ(r->state.crash_counter, 512 + 120);
    EXPECT_EQ(r->state.crashes, 2);
    r->state.crashes = 15;
    crash_start(*r, ground.terrain, true);
    EXPECT_EQ(r->state.crash_counter, 512 + 640);
    r->state.crashes = 40;
    crash_start(*r, ground.terrain, true);
    EXPECT_EQ(r->state.crash_counter, 512 + 640);
    EXPECT_EQ(r->state.crashes, 41);
}

// ------------------------------------------------------ crashed and back

// A rider thrown off a standing bike stays by it: while he flies the ropes
// keep his hands near the grips, and his fallen feet stay within a leg of
// his hips. Only while he lies still does the counter run down: the ropes
// pull him back onto the seat and, with no delay, he rides again after 512
// still tics; a delay adds its tics.
TEST_F(RiderBody, AThrownRiderStaysByTheBikeAndIsPulledBackOntoTheSeat)
{
    for (int32_t delay : {0, 96}) {
        SCOPED_TRACE(delay);
        crash_delays_set(&delay, 1);
        RiderSlot* r = place();
        ASSERT_NE(r, nullptr);
        hold_upright(*r);
        run(kTicsPerSecond);
        const RiderSkeleton& s = bike_record(r->parts.bike).skeleton;
        dBodyID rider = r->parts.body[kBodyRider];
        dBodyID bars = r->parts.body[kBodyForkUpper];

        crash_start(*r, ground.terrain, true);
        ASSERT_EQ(r->state.crash_counter, 512 + delay);
        // Thrown up and off to the right.
        set_velocity(rider, 25, 12, -5);
        int32_t back = -1;
        int32_t still_tics = 0;
        double worst_hand = 0;
        double longest_leg = 0;
        double near_seat = INFINITY;  // the rider's distance from the seat point at a counter of 100
        for (int32_t i = 0; i < 512 + delay + 3 * kTicsPerSecond; i++) {
            step();
            ASSERT_TRUE(rider_state_finite(*r));
            const dReal* v = dBodyGetLinearVel(rider);
            still_tics += v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < 4.0;
            if (r->state.crash_counter == 0) {
                back = i + 1;
                break;
            }
            if (i > 8 && i < kTicsPerSecond / 2) {
                for (int32_t side = 0; side < 2; side++) {
                    double hand[3], grip[3];
                    world_point(rider, s.hand[side], hand);
                    world_point(bars, s.grip[side], grip);
                    worst_hand = std::fmax(worst_hand, distance(hand, grip));
                }
            }
            for (int32_t side = 0; side < 2; side++) {
                double hip[3];
                world_point(rider, s.hip[side], hip);
                longest_leg = std::fmax(longest_leg, distance(r->state.foot[side].position, hip));
            }
            if (r->state.crash_counter == 100) {
                SeatOffset o = seat_offset(*r);
                near_seat = std::sqrt(o.ahead * o.ahead + o.above * o.above);
            }
        }
        printf("delay %d: back after %d tics (%d still), hands within %.3f ft of the grips, legs %.3f ft at most, "
               "%.3f ft from the seat at 100\n",
               delay, back, still_tics, worst_hand, longest_leg, near_seat);
        ASSERT_GT(back, 0) << "never back on the bike";
        EXPECT_EQ(still_tics, 512 + delay) << "the counter runs down only while the rider is still";
        EXPECT_GT(back, 512 + delay) << "a thrown rider moves for a while";
        EXPECT_LT(back, 512 + delay + 2 * kTicsPerSecond);
        EXPECT_LT(worst_hand, 0.875 * (s.upper_arm + s.forearm) + 0.5);
        EXPECT_LE(longest_leg, s.thigh + s.shin + 1e-6);
        EXPECT_LT(near_seat, 0.25);
        EXPECT_TRUE(mount_attached(*r));
        EXPECT_EQ(r->state.crashes, 1);
        // Seated again and riding on: the rider stays on the seat.
        run(kTicsPerSecond);
        EXPECT_EQ(r->state.crash_counter, 0);
        SeatOffset o = seat_offset(*r);
        EXPECT_LT(std::fabs(o.ahead), 0.2);
        EXPECT_LT(std::fabs(o.above), 0.3);
        roll_hold_destroy(holds.back());
        holds.pop_back();
        rider_free(0);
    }
}

// A crashed rider's foot falls with gravity, slowed by a sixteenth of its
// speed a tic, and comes to rest a quarter foot above the ground; a foot
// flung away is held at a leg's length from its hip, and one above the
// hip's plane is put back below it.
TEST_F(RiderBody, AFallenFootComesToRestAboveTheGroundWithinALegOfTheHip)
{
    RiderSlot* r = place();
    ASSERT_NE(r, nullptr);
    // Standing exactly on the ground, so that the hip is near 3 ft up.
    rider_shift(*r, 0, -(rider_origin_height(*r) - kGroundHeight), 0);
    crash_start(*r, ground.terrain, true);
    const RiderSkeleton& s = bike_record(r->parts.bike).skeleton;
    dBodyID rider = r->parts.body[kBodyRider];
    double hip[2][3];
    world_point(rider, s.hip[0], hip[0]);
    world_point(rider, s.hip[1], hip[1]);
    ASSERT_LT(hip[0][1] - kGroundHeight, s.thigh + s.shin + 0.25);
    RiderFoot& left = r->state.foot[0];
    RiderFoot& right = r->state.foot[1];
    const double left_at[3] = {hip[0][0], hip[0][1] - 1.0, hip[0][2] + 0.2};
    for (int i = 0; i < 3; i++) {
        left.position[i] = left_at[i];
        left.velocity[i] = 0;
    }
    // The right foot flung outward and up.
    for (int i = 0; i < 3; i++)
        right.position[i] = hip[1][i];
    right.position[0] += 1.0;
    right.position[1] -= 0.5;
    right.velocity[0] = 60;
    right.velocity[1] = 10;
    right.velocity[2] = 0;

    feet_step(*r, ground.terrain);
    EXPECT_NEAR(left.velocity[1], -32.0 * kTic * 0.9375, 1e-12);
    EXPECT_NEAR(left.position[1], left_at[1] - 32.0 * kTic * kTic, 1e-12);
    double leg = double(s.thigh) + double(s.shin);
    for (int32_t i = 0; i < 2 * kTicsPerSecond; i++) {
        feet_step(*r, ground.terrain);
        EXPECT_LE(distance(right.position, hip[1]), leg + 1e-9) << "tic " << i;
        double d[3] = {right.position[0] - hip[1][0], right.position[1] - hip[1][1], right.position[2] - hip[1][2]};
        EXPECT_LE(d[1], 1e-9) << "above the hip, tic " << i;  // the rider body stands upright
    }
    EXPECT_NEAR(left.position[1], kGroundHeight + 0.25, 1e-9);
    EXPECT_NEAR(left.position[0], left_at[0], 1e-9);
    EXPECT_EQ(left.velocity[1], 0.0);
    EXPECT_EQ(left.velocity[0], 0.0);
    // The flung foot swung down on the leg at its full length and lies on
    // the ground to the right of the hip.
    EXPECT_NEAR(right.position[1], kGroundHeight + 0.25, 0.01);
    EXPECT_NEAR(distance(right.position, hip[1]), leg, 1e-6);
    EXPECT_GT(right.position[0], hip[1][0] + 0.1);
}

// A crashed rider thrown hard (45 ft/s, which would carry him more than
// 20 ft in a second on his own) stays within a few feet of the bars: the
// ropes at his hands and hip hold him.
TEST_F(RiderBody, TheRopesHoldTheCrashedRiderWithinReachOfTheBars)
{
    RiderSlot* r = place();
    ASSERT_NE(r, nullptr);
    hold_upright(*r);
    run(kTicsPerSecond);
    dBodyID rider = r->parts.body[kBodyRider];
    crash_start(*r, ground.terrain, true);
    set_velocity(rider, 40, 20, 0);
    double farthest = 0;
    for (int32_t i = 0; i < kTicsPerSecond; i++) {
        step();
        const dReal* a = dBodyGetPosition(rider);
        const dReal* b = dBodyGetPosition(r->parts.body[kBodyForkUpper]);
        double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        farthest = std::fmax(farthest, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
    printf("thrown at 45 ft/s: at most %.2f ft from the fork\n", farthest);
    // A free throw would be more than 20 ft away after a second.
    EXPECT_LT(farthest, 6.0);
    EXPECT_GT(r->state.crash_counter, 0);
}

// --------------------------------------------------------- dab and righting

// Stopped and let go slightly leaning, a bike without the dab falls over;
// with the dab the righting force holds it up, and the foot comes down.
TEST_F(RiderBody, TheDabHoldsAStoppedBikeUpThatWouldOtherwiseFallOver)
{
    for (float dab : {0.0f, 1.0f}) {
        for (double lean : {0.08, -0.08}) {
            SCOPED_TRACE(testing::Message() << "dab " << dab << " lean " << lean);
            RiderSlot* r = place();
            ASSERT_NE(r, nullptr);
            pose_bike(*r, ground.terrain, 0.0, lean);
            r->controls.dab = dab;
            double most = 0;
            for (int32_t i = 0; i < 4 * kTicsPerSecond; i++) {
                step();
                most = std::fmax(most, std::fabs(rider_roll(*r)));
            }
            double final_roll = rider_roll(*r);
            printf("dab %.0f, lean %+.2f: roll at most %.3f, at the end %+.3f, foot down %.3f\n", dab, lean, most,
                   final_roll, r->state.foot_down);
            ASSERT_TRUE(rider_state_finite(*r));
            if (dab > 0) {
                EXPECT_LT(most, 0.3);
                // Raised 8 tic lengths by the righting and lowered 4 by the
                // feet each tic: full but for the last fall.
                EXPECT_FLOAT_EQ(r->state.foot_down, 1.0f - 4.0f / 128.0f);
            } else {
                EXPECT_GT(std::fabs(final_roll), 0.8) << "it did not fall";
                EXPECT_EQ(final_roll > 0, lean > 0) << "it fell the other way";
                EXPECT_FLOAT_EQ(r->state.foot_down, 0.0f);
            }
            rider_free(0);
        }
    }
}

// With "dab when stopped" on, a rider rolling to a stop with the throttle
// shut gets the dab (more of it the slower he goes), both brakes and a pull
// to a stand; above the maximum dab speed nothing, whatever else holds.
TEST_F(RiderBody, DabWhenStoppedDabsBelowTheMaximumDabSpeedOnly)
{
    struct Case {
        const char* what;
        double speed;
        float throttle, control;
        bool assist;
        float lock;
        float dab;     // expected
        bool brakes;
    };
    const Case cases[] = {
        {"assist off", 2, 0, 0, false, 0, 0, false},
        {"assist off, dab control", 2, 0, 0.5f, false, 0, 0.5f, false},
        {"stopping, throttle shut", 1, 0, 0, true, 0, 29.0f / 30.0f, true},
        {"stopping on the throttle", 2, 0.5f, 0, true, 0, 28.0f / 30.0f, false},
        {"rolling at 10 on the throttle, upright", 10, 0.5f, 0, true, 0, 0, false},
        {"rolling at 10, throttle shut", 10, 0, 0, true, 0, 20.0f / 30.0f, false},
        {"rolling at 10, the dab control above", 10, 0, 0.9f, true, 0, 0.9f, false},
        {"at 20, upright", 20, 0, 0, true, 0, 0, false},
        {"above the maximum", 31, 0, 0, true, 0, 0, false},
        {"above the maximum, strongly locked", 31, 0, 0, true, -600, 0, false},
        {"above the maximum, strongly locked, dab control", 31, 0, 0.25f, true, -600, 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RiderSlot* r = place();
        ASSERT_NE(r, nullptr);
        hold_upright(*r);
        run(kTicsPerSecond / 2);
        ASSERT_GT(r->tire[0].depth, 0.0);
        ASSERT_GT(r->tire[1].depth, 0.0);
        r->setup.assists = c.assist ? uint8_t(r->setup.assists | kAssistAutoDab)
                                    : uint8_t(r->setup.assists & ~kAssistAutoDab);
        r->controls.throttle = c.throttle;
        r->controls.clutch = 1.0f;
        r->controls.dab = c.control;
        r->controls.front_brake = 0;
        r->controls.rear_brake = 0;
        r->state.collision_lock = c.lock;
        set_bike_velocity(*r, 0, 0, -c.speed);
        dBodySetForce(r->parts.body[kBodyFrame], 0, 0, 0);
        dab_step(*r);
        EXPECT_NEAR(r->state.dab, c.dab, 1e-5);
        EXPECT_EQ(r->controls.front_brake == 1.0f && r->controls.rear_brake == 1.0f, c.brakes);
        const dReal* f = dBodyGetForce(r->parts.body[kBodyFrame]);
        if (c.brakes) {
            // The pull to a stand: 0.8 x (1 - 0.25) of 1000 lbf, against the motion.
            EXPECT_NEAR(f[2], 600.0, 1e-6);
            EXPECT_EQ(f[1], 0.0);
        } else {
            EXPECT_EQ(f[2], 0.0);
        }
        roll_hold_destroy(holds.back());
        holds.pop_back();
        rider_free(0);
    }
}

// A crashed rider has no dab; backing up slowly puts it down fully.
TEST_F(RiderBody, NoDabWhileCrashedAndAFullOneBackingUp)
{
    RiderSlot* r = place();
    ASSERT_NE(r, nullptr);
    r->setup.assists |= kAssistAutoDab;
    r->controls.dab = 0.7f;
    dab_step(*r);
    EXPECT_FLOAT_EQ(r->state.dab, 1.0f);  // standing still, the assist gives all of it
    r->controls.back_up = 1.0f;
    r->controls.dab = 0.0f;
    r->setup.assists = 0;
    dab_step(*r);
    EXPECT_FLOAT_EQ(r->state.dab, 1.0f);
    crash_start(*r, ground.terrain, true);
    r->controls.dab = 1.0f;
    dab_step(*r);
    EXPECT_FLOAT_EQ(r->state.dab, 0.0f);
}

// ---------------------------------------------------------------- realign

// A bike that fell over turned away from the way it was going is turned
// back toward it on the spot and stood up, with "realign after fall" on and
// the dab down; with it off it stays turned away.
TEST_F(RiderBody, RealignTurnsAFallenBikeBackTheWayItWasGoing)
{
    for (bool realign : {true, false}) {
        for (double turned : {1.2, -2.0}) {
            SCOPED_TRACE(testing::Message() << (realign ? "realign" : "no realign") << ", turned " << turned);
            RiderSlot* r = place("yz250f(2017)", 0.5);
            ASSERT_NE(r, nullptr);
            run(8);
            ASSERT_TRUE(r->state.heading_known);
            pose_bike(*r, ground.terrain, 0.5 + turned, 1.25);
            r->setup.assists = realign ? uint8_t(r->setup.assists | kAssistRealign)
                                       : uint8_t(r->setup.assists & ~kAssistRealign);
            run(kTicsPerSecond / 2);
            double fallen = rider_roll(*r);
            r->controls.dab = 1.0f;
            run(5 * kTicsPerSecond);
            ASSERT_TRUE(rider_state_finite(*r));
            double off = wrap(nose_heading(*r) - 0.5);
            printf("%s, turned %+.1f: fallen to %.2f, now %.3f rad off its way, roll %+.3f\n",
                   realign ? "realign" : "no realign", turned, fallen, off, rider_roll(*r));
            if (realign) {
                EXPECT_LT(std::fabs(off), 0.2);
            } else {
                EXPECT_GT(std::fabs(off), std::fabs(turned) - 0.3);
            }
            rider_free(0);
        }
    }
}

// ---------------------------------------------------------------- the feet

// Riding, the feet are on the foot rests; with the dab down the foot on
// the leaning side (both when nearly upright) goes to the ground beside the
// bike and the other stays on its rest.
TEST_F(RiderBody, TheFeetRideOnTheRestsAndTheDabPutsTheLeaningSidesFootDown)
{
    struct Case {
        const char* what;
        double lean;
        float dab;
        bool down[2];  // left, right
    };
    const Case cases[] = {
        {"riding upright", 0.0, 0, {false, false}},
        {"dabbing upright", 0.0, 1, {true, true}},
        {"dabbing leaning left", 0.2, 1, {true, false}},
        {"dabbing leaning right", -0.2, 1, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RiderSlot* r = place();
        ASSERT_NE(r, nullptr);
        pose_bike(*r, ground.terrain, 0.0, c.lean);
        hold_upright(*r);
        r->controls.dab = c.dab;
        r->setup.assists &= uint8_t(~kAssistRealign);
        run(kTicsPerSecond);
        const BikeSpec& bike = bike_record(r->parts.bike);
        for (int32_t side = 0; side < 2; side++) {
            SCOPED_TRACE(side == 0 ? "left" : "right");
            const RiderFoot& foot = r->state.foot[side];
            double rest[3];
            world_point(r->parts.body[kBodyFrame], bike.skeleton.foot_rest[side], rest);
            double above = foot.position[1] - ground_at(foot.position);
            printf("%s, %s foot: %.3f ft from its rest, %.3f ft above the ground\n", c.what,
                   side == 0 ? "left" : "right", distance(foot.position, rest), above);
            if (c.down[side]) {
                EXPECT_NEAR(above, 0.125, 0.01);
                // Beside the bike, on its own side.
                dVector3 local;
                dBodyGetPosRelPoint(r->parts.body[kBodyFrame], foot.position[0], foot.position[1],
                                    foot.position[2], local);
                EXPECT_EQ(local[0] > 0, side == 1);
                EXPECT_GT(std::fabs(local[0]), std::fabs(bike.skeleton.foot_rest[side][0]));
            } else {
                EXPECT_LT(distance(foot.position, rest), 1e-9);
            }
            dVector3 v;
            dBodyGetPointVel(r->parts.body[kBodyRider], foot.position[0], foot.position[1], foot.position[2], v);
            for (int i = 0; i < 3; i++)
                EXPECT_NEAR(foot.velocity[i], v[i], 1e-9);
        }
        EXPECT_FLOAT_EQ(r->state.foot_down, c.dab > 0 ? 1.0f - 4.0f / 128.0f : 0.0f);
        roll_hold_destroy(holds.back());
        holds.pop_back();
        rider_free(0);
    }
}

// A crashed rider's feet are drawn where they fell until the counter drops
// below 128, then blended back to the foot rests, reaching them at 64.
TEST_F(RiderBody, TheFallenFeetAreDrawnBackToTheRestsFrom128To64)
{
    RiderSlot* r = place();
    ASSERT_NE(r, nullptr);
    crash_start(*r, ground.terrain, true);
    const BikeSpec& bike = bike_record(r->parts.bike);
    double rest[3];
    world_point(r->parts.body[kBodyFrame], bike.skeleton.foot_rest[0], rest);
    double fallen[3] = {rest[0] + 1.0, rest[1] - 0.5, rest[2] + 2.0};
    for (int i = 0; i < 3; i++)
        r->state.foot[0].position[i] = fallen[i];
    struct Case {
        int32_t counter;
        double share;  // of the way back to the rest
    };
    const Case cases[] = {{400, 0}, {128, 0}, {127, 1.0 / 64}, {96, 0.5}, {64, 1}, {10, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        r->state.crash_counter = c.counter;
        double drawn[3];
        rider_foot_pose(*r, 0, drawn);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(drawn[i], fallen[i] + (rest[i] - fallen[i]) * c.share, 1e-9);
    }
}
