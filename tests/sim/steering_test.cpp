// Rider controls, the steering and stability law and the control step's
// pieces around it: the law as numbers, then posed and moving bikes in the
// real physics world on ground built in memory.
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/steering.h"
#include "sim/world.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;
constexpr double kTic = 1.0 / 128.0;
constexpr int32_t kTicsPerSecond = 128;
constexpr double kMiddle = 256.0;

// The stability values a new bike has.
RiderStability stock()
{
    return rider_setup_at_creation().stability;
}

// A front wheel rolling on the ground at `speed`, upright, on mu 1.
SteeringSense rolling(double speed)
{
    SteeringSense in{};
    in.slow_steering = true;
    in.ground_speed = speed;
    in.mu = 1.0;
    in.front_touching = true;
    in.front_spin = speed / 1.1666;
    in.wheel_height = 0.0;
    in.frame_speed = speed;
    return in;
}

// The law with the landing multiplier at rest on the ground.
SteeringLaw law(const RiderStability& st, const SteeringSense& in)
{
    float land = 1.0f;
    return steering_law(st, in, land);
}

}  // namespace

// ------------------------------------------------------------------ the law

// With direct steering 1 the input torque is steering x strength whatever
// the bike does; with 0 it is the lean-rate controller alone: full
// strength against a lean rate more than 0.375 rad/s off its target,
// nothing within 0.125 of it, proportional between.
TEST(SteeringLaw, DirectSteeringOneIsTheInputAloneAndZeroTheLeanRateControllerAlone)
{
    RiderStability st = stock();
    st.steering_strength = 60;
    st.roll_limit_angle = float(kPi / 4);
    st.direct_steering = 1;
    for (double steering : {-1.0, -0.3, 0.0, 0.55, 1.0})
        for (double roll : {-0.5, 0.0, 0.2})
            for (double rate : {-3.0, 0.0, 0.4})
                EXPECT_DOUBLE_EQ(steering_input(st, steering, roll, rate), steering * 60.0)
                    << steering << " " << roll << " " << rate;

    st.direct_steering = 0;
    struct Case {
        double steering, roll, rate;
        double input;
    };
    // Target lean rate -2.5 (steering x pi/4 + roll); error = rate - target.
    const Case cases[] = {
        {0.0, 0.0, 0.0, 0.0},           // on target
        {0.0, 0.0, 0.1, 0.0},           // inside the dead band
        {0.0, 0.0, 0.3, 4 * 60 * 0.175},  // error 0.3, 0.175 past the band
        {0.0, 0.0, -0.3, -4 * 60 * 0.175},
        {0.0, 0.0, 0.5, 60.0},          // past 0.25 after the band: full
        {0.0, 0.0, -2.0, -60.0},
        {0.0, 0.1, -0.25, 0.0},         // target -0.25: on target
        {0.0, 0.1, 0.0, 4 * 60 * 0.125},  // error 0.25
        // Steering 0.4 asks for a lean of -0.4 pi/4: target rate
        // -2.5 x (0.314159 + 0) = -0.785398, the bike not rolling: error
        // +0.785 > 0.375, full strength positive.
        {0.4, 0.0, 0.0, 60.0},
        {-0.4, 0.0, 0.0, -60.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(steering_input(st, c.steering, c.roll, c.rate), c.input, 1e-9)
            << c.steering << " " << c.roll << " " << c.rate;

    // Between the two the input, itself scaled by the direct steering, is
    // blended with the controller: 60 + 0.5 x (0.4 x 60 x 0.5 - 60).
    st.direct_steering = 0.5;
    EXPECT_NEAR(steering_input(st, 0.4, 0.0, 0.0), 36.0, 1e-9);
}

// The lean-rate target is capped at 3.125 pi rad/s back toward upright
// and at 1.25 pi away from it: each case sits exactly on its capped target
// (no input) and would be far off it under the other cap.
TEST(SteeringLaw, TheLeanRateTargetIsCappedHarderAwayFromUpright)
{
    RiderStability st = stock();
    st.steering_strength = 80;
    st.direct_steering = 0;
    st.roll_limit_angle = float(kPi);
    double limit = double(st.roll_limit_angle);
    struct Case {
        double steering, roll, rate;
    };
    const Case cases[] = {
        {1.0, -0.5, -1.25 * kPi},                // -2.5 (pi - 0.5), further over: capped
        {1.0, 0.0, -1.25 * kPi},                 // upright counts as away
        {-1.0, 0.5, 1.25 * kPi},
        {0.0, 3.0, -7.5},                        // back toward upright: not capped at 1.25 pi
        {0.0, 4.0, -3.125 * kPi},                // -10 capped at -9.82
        {0.0, -4.0, 3.125 * kPi},
        {1.0, 0.5, -2.5 * (limit + 0.5)},        // toward upright and past it: 3.125 pi cap
    };
    for (const Case& c : cases)
        EXPECT_NEAR(steering_input(st, c.steering, c.roll, c.rate), 0.0, 1e-9)
            << c.steering << " " << c.roll << " " << c.rate;
    // And off target by more than 0.375 rad/s the input is full strength.
    EXPECT_DOUBLE_EQ(steering_input(st, 1.0, -0.5, -3.125 * kPi), -80.0);
    EXPECT_DOUBLE_EQ(steering_input(st, 0.0, 3.0, -1.25 * kPi), 80.0);
}

// Full lock (pi/4) up to the full lock speed; the restricted angle from the
// restricted lock speed on, widened on slippery ground (as if mu were at
// least 0.125) and never beyond full lock.
TEST(SteeringLaw, TheLockAngleNarrowsWithSpeedToTheRestrictedAngle)
{
    RiderStability st = stock();
    st.full_lock_speed = 10;
    st.restricted_lock_speed = 50;
    st.restricted_lock = float(5 * kDegrees);
    double restricted = double(st.restricted_lock);
    struct Case {
        double mu, speed, lock;
    };
    const Case cases[] = {
        {1.0, 0.0, kPi / 4},     {1.0, 5.0, kPi / 4},        {1.0, 10.0, kPi / 4},
        {1.0, 50.0, restricted}, {1.0, 120.0, restricted},   {0.5, 50.0, 2 * restricted},
        {0.05, 80.0, restricted / 0.125}, {0.01, 80.0, restricted / 0.125}, {2.0, 60.0, restricted / 2},
        {1.0, -30.0, kPi / 4},   // rolling backward: full lock
    };
    for (const Case& c : cases)
        EXPECT_NEAR(lock_angle(st, c.mu, c.speed), c.lock, 1e-9) << c.mu << " " << c.speed;
    // Between the two speeds it narrows steadily: linear in 1/speed.
    double previous = kPi / 4;
    for (double s = 11; s < 50; s += 3) {
        double n = lock_angle(st, 1.0, s);
        EXPECT_LT(n, previous) << s;
        EXPECT_GT(n, restricted) << s;
        double o = 1.0 / 50.0;
        double t = (1.0 / s - o) / (1.0 / 10.0 - o);
        EXPECT_NEAR(n, restricted + t * (kPi / 4 - restricted), 1e-9) << s;
        previous = n;
    }
    // A slippery surface can open the restricted lock no further than full.
    st.restricted_lock = float(kPi / 4);
    EXPECT_NEAR(lock_angle(st, 0.2, 80.0), kPi / 4, 1e-7);
}

// Whatever the bike and the rider do, the torque stays within the max
// steering force and within the limits the law reports.
TEST(SteeringLaw, TheTorqueNeverExceedsTheMaxSteeringForce)
{
    for (double most : {0.0, 35.0, 400.0}) {
        RiderStability st = stock();
        st.max_steering_force = float(most);
        st.direct_steering = 0.25;
        st.slow_damping_speed = 40;
        st.slow_damping_factor = 3;
        for (double speed : {0.5, 3.0, 30.0, 90.0})
            for (double steering : {-1.0, 0.0, 1.0})
                for (double roll : {-1.2, -0.1, 0.0, 0.9})
                    for (double rate : {-4.0, 0.0, 2.0})
                        for (double deviation : {-0.7, -0.1, 0.0, 0.05, 0.6})
                            for (double height : {-0.1, 0.2, 3.0})
                                for (bool touching : {false, true}) {
                                    SteeringSense in = rolling(speed);
                                    in.steering = steering;
                                    in.roll = roll;
                                    in.roll_rate = rate;
                                    in.deviation = deviation;
                                    in.angle = -deviation;
                                    in.wheel_height = height;
                                    in.front_touching = touching;
                                    float land = 2.0f;
                                    SteeringLaw out = steering_law(st, in, land);
                                    ASSERT_LE(fabs(out.torque), most + 1e-9);
                                    ASSERT_GE(out.torque, out.low);
                                    ASSERT_LE(out.torque, out.high);
                                    ASSERT_LE(out.low, out.high);
                                }
    }
}

// Near the lock, on the ground and rolling, the limit on one side turns
// into a push back toward the centre: past S = 1.125 P + 0.015 the torque
// is at least a quarter of the max force the other way.
TEST(SteeringLaw, PastTheLockTheBarsArePushedBackTowardTheCentre)
{
    RiderStability st = stock();
    SteeringSense in = rolling(60.0);  // above the restricted lock speed
    double n = double(st.restricted_lock);
    double s = 1.125 * n + 0.015;
    struct Case {
        double deviation;
        double low, high;
    };
    const Case cases[] = {
        {0.0, -400, 400},
        {n, -400, 400},  // at P: the normal limits
        {-n, -400, 400},
        {s, 100, 400},  // at S: at least +0.25 x max
        {-s, -400, -100},
        {0.5 * (n + s), 400 * (0.25 - 1.25 * 0.5), 400},
        {-0.5 * (n + s), -400, 400 * (1.25 * 0.5 - 0.25)},
        {1.0, 100, 400},
    };
    for (const Case& c : cases) {
        in.deviation = c.deviation;
        SteeringLaw out = law(st, in);
        EXPECT_NEAR(out.low, c.low, 1e-6) << c.deviation;
        EXPECT_NEAR(out.high, c.high, 1e-6) << c.deviation;
    }
    // Standing still, or with the tyre half a foot or more off the ground,
    // there are no such limits; closer than that the lock opens up.
    in.deviation = 1.0;
    in.ground_speed = 0.5;
    EXPECT_EQ(law(st, in).low, -400);
    in.ground_speed = 60.0;
    in.wheel_height = 0.5;
    EXPECT_EQ(law(st, in).low, -400);
    in.wheel_height = 0.25;  // P half way from N to pi/4
    in.deviation = 0.5 * (n + kPi / 4) + 1e-6;
    EXPECT_LT(law(st, in).low, -399.9);
    in.deviation = 1.125 * 0.5 * (n + kPi / 4) + 0.015;
    EXPECT_NEAR(law(st, in).low, 100, 1e-6);
}

// In the air (or with the front wheel barely turning) the bars centre with
// 50 lbf*ft per radian before the gain of 1.5, and the input still acts.
TEST(SteeringLaw, InTheAirTheBarsReturnToCentreWithASpringOf75PerRadian)
{
    RiderStability st = stock();
    SteeringSense in = rolling(30.0);
    in.front_touching = false;
    in.roll = 0.4;  // ignored in the air
    in.roll_rate = 2;
    for (double angle : {-0.7, -0.1, 0.0, 0.3, 0.78}) {
        in.angle = angle;
        in.steering = 0;
        EXPECT_DOUBLE_EQ(law(st, in).torque, -75.0 * angle) << angle;
        in.steering = 0.5;
        EXPECT_DOUBLE_EQ(law(st, in).torque, 1.5 * (-50.0 * angle + 0.5 * 75.0)) << angle;
    }
    // Without the slow-steering assist the input waits for the ground.
    in.slow_steering = false;
    in.angle = 0.2;
    EXPECT_DOUBLE_EQ(law(st, in).torque, -75.0 * 0.2);
    // On the ground with the wheel turning at pi/4 rad/s or less: the same.
    in = rolling(30.0);
    in.front_spin = kPi / 4;
    in.angle = 0.2;
    in.roll = 0.3;
    EXPECT_DOUBLE_EQ(law(st, in).torque, -75.0 * 0.2);
}

// On the ground: roll damping x multiplier x roll rate plus leveling x
// roll, both raised at low speed, the damping raised further while a lean
// beyond the roll limit grows.
TEST(SteeringLaw, OnTheGroundDampingAndLevelingHoldTheLean)
{
    RiderStability st = stock();
    st.roll_damping = 60;
    st.leveling = 20;
    st.roll_limit_angle = 0.5f;
    st.roll_limit_factor = 10;
    st.slow_damping_speed = 40;
    st.slow_damping_factor = 2;
    st.max_steering_force = 1000;
    struct Case {
        double speed, roll, rate;
        double stability;
    };
    const Case cases[] = {
        {50, 0.2, 0.5, 60 * 0.5 + 20 * 0.2},
        {50, -0.2, 0.5, 60 * 0.5 - 20 * 0.2},
        {20, 0.2, 0.5, 1.5 * (60 * 0.5 + 20 * 0.2)},  // factor 2 + (1 - 2) x 20/40
        {50, 0.7, 1.0, 60 * 1.0 * (1 + 10 * 0.2) + 20 * 0.7},   // growing past the limit
        {50, 0.7, -1.0, -60 * 1.0 + 20 * 0.7},                  // shrinking: no raise
        {50, -0.7, -1.0, -60 * 1.0 * (1 + 10 * 0.2) - 20 * 0.7},
        {50, 0.0, 1.0, 60 * 1.0},                               // roll 0 counts as positive
    };
    for (const Case& c : cases) {
        SteeringSense in = rolling(c.speed);
        in.roll = c.roll;
        in.roll_rate = c.rate;
        SteeringLaw out = law(st, in);
        EXPECT_NEAR(out.stability, c.stability, 1e-4) << c.speed << " " << c.roll << " " << c.rate;
        EXPECT_NEAR(out.torque, 1.5 * c.stability, 1e-4);
    }
}

// The landing damping multiplier climbs to its factor over the ramp-up in
// the air and falls back to 1 over the falloff on the ground; a factor
// lowered by a new setup takes the multiplier down with it.
TEST(SteeringLaw, TheLandingMultiplierRampsUpInTheAirAndFallsOffOnTheGround)
{
    RiderStability st = stock();  // factor 2, ramp-up 0.0625 s, falloff 0.25 s
    SteeringSense air = rolling(30.0);
    air.front_touching = false;
    SteeringSense ground = rolling(30.0);
    ground.roll_rate = 1.0;
    float m = 1.0f;
    for (int i = 1; i <= 8; i++) {
        steering_law(st, air, m);
        EXPECT_NEAR(m, 1.0 + i * 1.0 / 0.0625 * kTic, 1e-6) << i;
    }
    steering_law(st, air, m);
    EXPECT_FLOAT_EQ(m, 2.0f);
    SteeringLaw out = steering_law(st, ground, m);
    EXPECT_NEAR(m, 2.0 - 1.0 / 0.25 * kTic, 1e-6);
    EXPECT_NEAR(out.stability, 60.0 * m, 1e-4);  // the damping uses it
    for (int i = 0; i < 40; i++)
        steering_law(st, ground, m);
    EXPECT_FLOAT_EQ(m, 1.0f);
    // Ramp-up and falloff of 0: at once.
    st.land_damping_rampup = 0;
    st.land_damping_falloff = 0;
    steering_law(st, air, m);
    EXPECT_FLOAT_EQ(m, 2.0f);
    steering_law(st, ground, m);
    EXPECT_FLOAT_EQ(m, 1.0f);
    // A factor of 1 makes the rates 0; a multiplier left at 2 from before
    // must not stay there.
    st = stock();
    st.land_damping_factor = 1;
    m = 2.0f;
    steering_law(st, ground, m);
    EXPECT_FLOAT_EQ(m, 1.0f);
}

// A rider hit in the front end (counter 64 or more) gets no stability
// torque; below 64 it comes back as the counter runs down, 200 lbf*ft at
// most while it is above 0. The rider's input is not limited.
TEST(SteeringLaw, AfterAFrontEndHitTheStabilityTorqueIsWithheld)
{
    RiderStability st = stock();
    st.max_steering_force = 1000;
    SteeringSense in = rolling(40.0);
    in.roll = 0.6;
    in.roll_rate = 2.0;  // C = 60 x 2 + 20 x 0.6 = 132 with no counter
    struct Case {
        float counter;
        double stability;
    };
    const Case cases[] = {
        {200.0f, 0.0}, {64.0f, 0.0},    {63.0f, 200.0 / 64}, {48.0f, 50.0},
        {1.0f, 132.0}, {0.0f, 132.0},   {-512.0f, 132.0},
    };
    for (const Case& c : cases) {
        in.collision_lock = c.counter;
        in.steering = 0;
        EXPECT_NEAR(law(st, in).stability, c.stability, 1e-9) << c.counter;
        in.steering = 0.5;
        EXPECT_NEAR(law(st, in).torque, 1.5 * (c.stability + 0.5 * 75), 1e-9) << c.counter;
    }
    // The other way too.
    in.roll = -0.6;
    in.roll_rate = -2.0;
    in.steering = 0;
    in.collision_lock = 48.0f;
    EXPECT_NEAR(law(st, in).stability, -50.0, 1e-9);
}

// How hard the bars work against the lock, leaning either way.
TEST(SteeringLaw, TheSteeringEffortGrowsAsTheBarsTurnIntoTheLean)
{
    double n = 0.2;
    struct Case {
        double speed, roll, deviation, angle;
        double effort;
    };
    // At 15 ft/s and above: x = 0.25 N = 0.05, w = 0.5 N = 0.1. At 5 ft/s
    // and below: x = 0, w = 0.125 N = 0.025.
    const Case cases[] = {
        {30, -0.3, 0.1, 0.0, 0.5},        // (0.1 - 0.05) / 0.1
        {30, -0.3, 0.2, 0.0, 1.0},        // capped
        {30, -0.3, -0.2, 0.0, 0.0},       // the other way: nothing
        {30, -0.3, 0.0, -kPi / 6, 1.0},   // bars 30 degrees into the lean
        {30, -0.3, 0.0, -kPi / 8, 0.5},   // 22.5 degrees: half
        {30, 0.3, -0.1, 0.0, 0.5},
        {30, 0.3, 0.0, kPi / 8, 0.5},
        {30, 0.0, -0.15, 0.0, 1.0},       // roll 0 counts as positive
        {3, -0.3, 0.0125, 0.0, 0.5},      // slow: 0.0125 / 0.025
        {10, 0.3, -0.06, 0.0, 0.56},      // half way: x 0.025, w 0.0625
    };
    for (const Case& c : cases)
        EXPECT_NEAR(steering_effort(c.speed, n, c.roll, c.deviation, c.angle), c.effort, 1e-9)
            << c.speed << " " << c.roll << " " << c.deviation << " " << c.angle;
    // A lock of 0 (restricted lock 0 at speed) still gives a number.
    for (double deviation : {-0.1, 0.0, 0.1}) {
        double e = steering_effort(30, 0.0, -0.3, deviation, 0.0);
        EXPECT_TRUE(e == 0.0 || e == 1.0) << deviation << " " << e;
    }
    EXPECT_EQ(steering_effort(30, 0.0, -0.3, 0.1, 0.0), 1.0);
}

// -------------------------------------------------------------- arcade law

TEST(ArcadeLaw, GripFallsWithTheLeanToFiveEighths)
{
    const double cases[][2] = {
        {0.0, 1.0}, {kPi / 16, 1.0 - 0.375 * 0.25}, {-kPi / 8, 1.0 - 0.375 * 0.5}, {kPi / 4, 0.625}, {1.4, 0.625},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(arcade_grip(c[0]), c[1], 1e-12) << c[0];
}

// The roll motor drives the lean to -pi/4 x steering: full speed from
// 1/16 rad off, 1.5 rad/s with roll damping 40 or less, 1 from 80 on.
TEST(ArcadeLaw, TheRollMotorDrivesTheLeanToWhereTheInputAsks)
{
    struct Case {
        double steering, roll, damping;
        double rate;
    };
    const Case cases[] = {
        {0.0, 0.0, 60, 0.0},        // on target
        {0.0, 0.3, 40, -1.5},       // leaning positive: driven negative
        {0.0, -0.3, 40, 1.5},
        {0.0, 0.3, 100, -1.0},
        {0.0, 0.3, 60, -1.25},      // half way between the dampings
        {1.0, 0.0, 40, -1.5},       // asked for -pi/4
        {1.0, -kPi / 4 - 0.01, 40, 0.01 * 16 * 1.5},
        {-0.5, kPi / 8 - 0.02, 40, 0.02 * 16 * 1.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(arcade_roll_rate(c.steering, c.roll, c.damping), c.rate, 1e-9)
            << c.steering << " " << c.roll << " " << c.damping;
}

TEST(ArcadeLaw, TheBarsFollowTheWayTheWheelIsGoing)
{
    struct Case {
        double deviation, steering, angle, rate;
        double factor;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0, 0.0, 0.0},
        {0.02, 0.0, 0.0, 0.0, 0.0},                     // inside 1/32
        {0.1, 0.0, 0.0, 0.0, (8 * (0.1 - 1.0 / 32) - 1.0 / 2400) / 2},
        {0.5, 0.0, 0.0, 0.0, 2.0 / 3},                  // q capped at 0.25: r = 1.75 > 4/3
        {-0.5, 0.0, 0.0, 0.0, -2.0 / 3},
        {0.0, 0.0, 0.0, -1.0, (1.0 - 1.0 / 2400) / 2},  // the bars turning the other way
        {0.1, 0.0, 0.0, 0.3, (8 * (0.1 - 1.0 / 32) - 0.3 - 1.0 / 2400) / 2},
        {0.0, -0.1, -0.05, 0.0, (8 * (0.1 - 1.0 / 32) - 1.0 / 2400) / 2},
        {0.0, -0.2, -0.1, 0.0, 2.0 / 3},                // 8 x 0.16875 > 4/3
    };
    for (const Case& c : cases)
        EXPECT_NEAR(arcade_bar_factor(c.deviation, c.steering, c.angle, c.rate), c.factor, 1e-12)
            << c.deviation << " " << c.steering << " " << c.angle << " " << c.rate;
}

// ---------------------------------------------------------------- controls

namespace {

// A rider record without bodies, for the setters.
RiderSlot bare_rider()
{
    RiderSlot r{};
    r.parts.bike = -1;
    return r;
}

}  // namespace

TEST(Controls, SettersClampToTheirRangesAndANaNCountsAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        void (*set)(RiderSlot&, float);
        float RiderControls::*field;
        float lo, hi;
    };
    const Case cases[] = {
        {rider_set_throttle, &RiderControls::throttle, 0, 1},
        {rider_set_front_brake, &RiderControls::front_brake, 0, 1},
        {rider_set_rear_brake, &RiderControls::rear_brake, 0, 1},
        {rider_set_dab, &RiderControls::dab, 0, 1},
        {rider_set_back_up, &RiderControls::back_up, 0, 1},
        {rider_set_lean, &RiderControls::lean, -1, 1},
    };
    for (const Case& c : cases) {
        RiderSlot r = bare_rider();
        const float values[][2] = {{0.25f, 0.25f}, {-3.0f, c.lo}, {7.0f, c.hi}, {inf, c.hi}, {-inf, c.lo},
                                   {nan, 0.0f},    {-0.5f, c.lo < 0 ? -0.5f : 0.0f}};
        for (const auto& v : values) {
            c.set(r, v[0]);
            EXPECT_EQ(r.controls.*c.field, v[1]) << v[0];
        }
    }
    RiderSlot r = bare_rider();
    const float steering[][3] = {{0.5f, 0, 0.5f}, {0.5f, 1, -0.5f}, {-2.0f, 0, -1.0f},
                                 {-2.0f, 1, 1.0f}, {nan, 1, 0.0f},  {3.0f, 0, 1.0f}};
    for (const auto& s : steering) {
        rider_set_steering(r, s[0], s[1] != 0);
        EXPECT_EQ(r.controls.steering, s[2]) << s[0] << " " << s[1];
    }
    const float shift[][2] = {{0.0f, 0}, {0.5f, 0}, {0.51f, 1}, {1.0f, 1}, {-0.5f, 0}, {-0.6f, -1}, {nan, 0}};
    for (const auto& s : shift) {
        rider_set_shift(r, s[0]);
        EXPECT_EQ(r.controls.shift, int32_t(s[1])) << s[0];
    }
}

// Throttle, dab, back up and lean stay 0 while crashed; brakes, steering
// and the clutch do not.
TEST(Controls, ACrashedRiderHasNoThrottleDabBackUpOrLean)
{
    RiderSlot r = bare_rider();
    r.state.crash_counter = 300;
    rider_set_throttle(r, 1);
    rider_set_dab(r, 1);
    rider_set_back_up(r, 1);
    rider_set_lean(r, -1);
    rider_set_front_brake(r, 1);
    rider_set_rear_brake(r, 0.5f);
    rider_set_steering(r, 0.5f, false);
    EXPECT_EQ(r.controls.throttle, 0);
    EXPECT_EQ(r.controls.dab, 0);
    EXPECT_EQ(r.controls.back_up, 0);
    EXPECT_EQ(r.controls.lean, 0);
    EXPECT_EQ(r.controls.front_brake, 1);
    EXPECT_EQ(r.controls.rear_brake, 0.5f);
    EXPECT_EQ(r.controls.steering, 0.5f);
    r.state.crash_counter = 0;
    rider_set_throttle(r, 1);
    EXPECT_EQ(r.controls.throttle, 1);
}

// The clutch lever disengages at once; released, the clutch engages by at
// most 4 tic lengths a tic (a quarter second from open to closed); 7/8 of
// the lever already opens it fully.
TEST(Controls, TheClutchEngagesOverAQuarterSecondAndOpensAtOnce)
{
    RiderSlot r = bare_rider();
    r.controls.clutch = 1;
    rider_set_clutch(r, 0.875f);
    EXPECT_NEAR(r.controls.clutch, 0.0f, 1e-6);
    rider_set_clutch(r, 1.0f);
    EXPECT_EQ(r.controls.clutch, 0.0f);
    for (int i = 1; i <= 32; i++) {
        rider_set_clutch(r, 0.0f);
        EXPECT_NEAR(r.controls.clutch, std::min(1.0, i * 4.0 / 128), 1e-6) << i;
    }
    rider_set_clutch(r, 0.0f);
    EXPECT_FLOAT_EQ(r.controls.clutch, 1.0f);
    rider_set_clutch(r, 0.4375f);  // half: 1 - 8/7 x 7/16
    EXPECT_FLOAT_EQ(r.controls.clutch, 0.5f);
    rider_set_clutch(r, 0.0f);  // back up by 1/32 only
    EXPECT_FLOAT_EQ(r.controls.clutch, 0.53125f);
    rider_set_clutch(r, 0.4375f);  // to a target just below: at once
    EXPECT_FLOAT_EQ(r.controls.clutch, 0.5f);
}

// ------------------------------------------------------- bikes in the world

namespace {

// A body's forward (-z) axis in the world.
void forward_of(dBodyID body, double out[3])
{
    const dReal* m = dBodyGetRotation(body);
    out[0] = -m[2];
    out[1] = -m[6];
    out[2] = -m[10];
}

class SteeringWorld : public testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TestDataFolder>(SL_BUILD_DIR);
        ASSERT_TRUE(sim_world_create());
        ode_messages_catch();
        // 2048 ft square, 10 ft up.
        ground_plane(ground, 8, 4.0f, 10.0f, 0, 0);
        saved_terrain = g_terrain;
        g_terrain = &ground.terrain;
    }
    void TearDown() override
    {
        EXPECT_EQ(ode_message_count(), 0) << ode_first_message();
        for (dJointID hold : holds)
            roll_hold_destroy(hold);
        holds.clear();
        rider_free_all();
        sim_world_destroy();
        g_terrain = saved_terrain;
        data.reset();
    }

    RiderSlot* make(const char* bike, double x, double z, double heading = 0.0)
    {
        int32_t index = bike_lookup(bike);
        EXPECT_GE(index, 0) << bike;
        RiderSlot* r = rider_create(0, kRiderLocal, index, RiderIdentity{});
        if (r)
            rider_place(*r, ground.terrain, x, z, heading);
        return r;
    }
    // Stands the bike at (x, y, z) turned by `heading` about the vertical
    // and leaned by `lean` about its own long axis, at rest.
    static void pose(RiderSlot& r, double x, double y, double z, double heading, double lean)
    {
        BikePose p = bike_pose(x, y, z, heading);
        dMatrix3 turn, roll;
        dRFromAxisAndAngle(turn, 0, 1, 0, heading);
        dRFromAxisAndAngle(roll, 0, 0, 1, lean);
        dMultiply0_333(p.rotation, turn, roll);
        bike_place(r.parts, p);
        bike_reseat_rider(r.parts);
    }
    // Every body moving at `v`; the wheels rolling with it over the ground.
    static void set_moving(RiderSlot& r, const double v[3])
    {
        for (dBodyID body : r.parts.body)
            dBodySetLinearVel(body, v[0], v[1], v[2]);
        double forward[3];
        forward_of(r.parts.body[kBodyFrame], forward);
        double speed = v[0] * forward[0] + v[1] * forward[1] + v[2] * forward[2];
        for (int32_t w : {0, 1}) {
            dBodyID wheel = r.tire[w].body;
            dVector3 axle;
            dBodyVectorToWorld(wheel, 1, 0, 0, axle);
            double spin = -speed / (r.tire[w].major + r.tire[w].minor);
            dBodySetAngularVel(wheel, axle[0] * spin, axle[1] * spin, axle[2] * spin);
        }
    }
    void hold_upright(const RiderSlot& r) { holds.push_back(roll_hold_create(r)); }
    void drop_holds()
    {
        for (dJointID hold : holds)
            roll_hold_destroy(hold);
        holds.clear();
    }
    void step() { sim_tic(ground.terrain, tic++); }

    std::unique_ptr<TestDataFolder> data;
    TestGround ground;
    Terrain* saved_terrain = nullptr;
    std::vector<dJointID> holds;
    int32_t tic = 0;
};

}  // namespace

// The roll of posed bikes, whichever way they face: positive leaning
// toward the bike's -x side, which is also the sense of a positive angular
// velocity about the frame's own z axis.
TEST_F(SteeringWorld, RollIsTheLeanTowardMinusXInAnyHeading)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    dBodyID frame = r->parts.body[kBodyFrame];
    for (double heading : {0.0, 1.2, -2.5, kPi})
        for (double lean : {-1.1, -0.3, 0.0, 0.05, 0.6, 1.5}) {
            pose(*r, kMiddle, 20, kMiddle, heading, lean);
            EXPECT_NEAR(rider_roll(*r), lean, 1e-9) << heading << " " << lean;
            // Where the up axis leans, in the bike's own unleaned x.
            const dReal* m = dBodyGetRotation(frame);
            double across = m[1] * cos(heading) - m[9] * sin(heading);
            if (lean != 0.0) {
                EXPECT_LT(across * lean, 0.0) << heading << " " << lean;
            }
        }
    pose(*r, kMiddle, 20, kMiddle, 0.7, 0.2);
    const dReal* m = dBodyGetRotation(frame);
    for (double rate : {-2.0, 0.5}) {
        dBodySetAngularVel(frame, rate * m[2], rate * m[6], rate * m[10]);
        EXPECT_NEAR(rider_roll_rate(*r), rate, 1e-12);
    }
    // Turning a little about its own z for a moment leans it that way.
    dBodySetAngularVel(frame, 0.5 * m[2], 0.5 * m[6], 0.5 * m[10]);
    dWorldStep(g_sim.world, kSimTicLength);
    EXPECT_GT(rider_roll(*r), 0.2);
    // A frame standing on its nose has no lean.
    pose(*r, kMiddle, 20, kMiddle, 0.0, 0.0);
    dMatrix3 nose;
    dRFromAxisAndAngle(nose, 1, 0, 0, -kPi / 2);
    dBodySetRotation(frame, nose);
    EXPECT_EQ(rider_roll(*r), 0.0);
}

// Heading deviation: 0 with the front wheel moving along the fork's plane,
// negative when it moves toward the bike's +x side, positive toward -x,
// growing with the angle; 0 below 1 ft/s.
TEST_F(SteeringWorld, HeadingDeviationIsTheFrontWheelsSlipAgainstTheForksPlane)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    dBodyID wheel = r->parts.body[kBodyFrontWheel];
    for (double heading : {0.0, 2.0, -1.0}) {
        pose(*r, kMiddle, 20, kMiddle, heading, 0.0);
        double forward[3] = {-sin(heading), 0.0, -cos(heading)};
        double right[3] = {cos(heading), 0.0, -sin(heading)};
        double previous = 0.0;
        for (double slip : {0.0, 0.05, 0.2, 0.6}) {
            for (double side : {1.0, -1.0}) {
                double v[3];
                for (int i = 0; i < 3; i++)
                    v[i] = 20.0 * (cos(slip) * forward[i] + side * sin(slip) * right[i]);
                dBodySetLinearVel(wheel, v[0], v[1], v[2]);
                double d = heading_deviation(*r);
                if (slip == 0.0) {
                    EXPECT_NEAR(d, 0.0, 1e-12);
                    continue;
                }
                EXPECT_LT(d * side, 0.0) << heading << " " << slip;
                // The fork's rake makes the deviation a little larger than
                // the slip across the ground.
                EXPECT_GE(fabs(d), slip) << heading << " " << slip;
                EXPECT_LT(fabs(d), 1.3 * slip) << heading << " " << slip;
            }
            double v[3] = {20.0 * (cos(slip) * forward[0] + sin(slip) * right[0]), 0.0,
                           20.0 * (cos(slip) * forward[2] + sin(slip) * right[2])};
            dBodySetLinearVel(wheel, v[0], v[1], v[2]);
            EXPECT_LE(heading_deviation(*r), previous);
            previous = heading_deviation(*r);
        }
        dBodySetLinearVel(wheel, 0.3 * right[0], 0.0, 0.3 * right[2]);
        EXPECT_EQ(heading_deviation(*r), 0.0);
    }
}

// A positive steering torque turns the bars toward -x, which is a positive
// steering angle; the front wheel's ground speed is positive rolling
// forward and matches the bike's speed.
TEST_F(SteeringWorld, APositiveTorqueTurnsTheBarsTowardMinusX)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    pose(*r, kMiddle, 200, kMiddle, 0.9, 0.3);  // far above the ground
    // +T on the front wheel and -T on the frame, about the steering axis
    // (fork upper less fork lower) turned with the frame.
    const BikeSpec& bike = bike_record(r->parts.bike);
    double axis[3];
    for (int i = 0; i < 3; i++)
        axis[i] = double(bike.fork_upper_position[i]) - double(bike.fork_lower_position[i]);
    double length = sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    dVector3 a;
    dBodyVectorToWorld(r->parts.body[kBodyFrame], axis[0] / length, axis[1] / length, axis[2] / length, a);
    steering_torque(*r, 20.0);
    const dReal* on_wheel = dBodyGetTorque(r->parts.body[kBodyFrontWheel]);
    const dReal* on_frame = dBodyGetTorque(r->parts.body[kBodyFrame]);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(on_wheel[i], 20.0 * a[i], 1e-12);
        EXPECT_NEAR(on_frame[i], -20.0 * a[i], 1e-12);
    }
    dWorldStep(g_sim.world, kSimTicLength);

    pose(*r, kMiddle, 200, kMiddle, 0.0, 0.0);
    for (int i = 0; i < 8; i++) {
        steering_torque(*r, 5.0);
        dWorldStep(g_sim.world, kSimTicLength);
    }
    EXPECT_GT(steering_angle(*r), 0.01);
    EXPECT_LT(steering_angle(*r), kPi / 4 - 0.1);  // still short of the stop
    EXPECT_GT(steering_rate(*r), 0.0);
    double wheel_forward[3];
    forward_of(r->parts.body[kBodyFrontWheel], wheel_forward);
    EXPECT_LT(wheel_forward[0], -0.01);

    pose(*r, kMiddle, 200, kMiddle, 0.6, 0.0);
    double v[3] = {-25.0 * sin(0.6), 0.0, -25.0 * cos(0.6)};
    set_moving(*r, v);
    EXPECT_NEAR(front_wheel_ground_speed(*r), 25.0, 1e-9);
}

namespace {

double length3_of(const dReal* v)
{
    return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A test-only push at the frame along its horizontal forward direction,
// toward `speed`, with at most `most` lbf; returns the speed along it.
double push(RiderSlot& r, double speed, double most)
{
    dBodyID frame = r.parts.body[kBodyFrame];
    double f[3];
    forward_of(frame, f);
    f[1] = 0.0;
    double k = 1.0 / sqrt(f[0] * f[0] + f[2] * f[2]);
    f[0] *= k;
    f[2] *= k;
    const dReal* v = dBodyGetLinearVel(frame);
    double along = v[0] * f[0] + v[2] * f[2];
    double force = std::min(std::max(100.0 * (speed - along), 0.0), most);
    dBodyAddForce(frame, f[0] * force, 0.0, f[2] * force);
    return along;
}

// The direction of travel in the horizontal plane, rad, 0 toward -z and
// growing toward -x (the way a positive heading turns the bike).
double travel_heading(const RiderSlot& r)
{
    const dReal* v = dBodyGetLinearVel(r.parts.body[kBodyFrame]);
    return atan2(-v[0], -v[2]);
}

}  // namespace

// In the air the bars come back to the centre on a spring of 50 x 1.5
// lbf*ft per radian (the front wheel turns it, the frame takes it back),
// damped by the steering damping.
TEST_F(SteeringWorld, InTheAirTheBarsComeBackToTheCentre)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    pose(*r, kMiddle, 200, kMiddle, 0.4, 0.0);
    EXPECT_FALSE(rider_collide_world(*r, ground.terrain, 0));
    for (int i = 0; i < 10; i++) {
        steering_torque(*r, 8.0);
        dWorldStep(g_sim.world, kSimTicLength);
    }
    dJointGroupEmpty(g_sim.contacts);
    double angle = steering_angle(*r);
    ASSERT_GT(angle, 0.02);
    double before[3];
    const dReal* t0 = dBodyGetTorque(r->parts.body[kBodyFrontWheel]);
    for (int i = 0; i < 3; i++)
        before[i] = t0[i];
    EXPECT_DOUBLE_EQ(steering_step(*r, &ground.terrain), -75.0 * angle);
    // What reached the wheel is that torque about the steering axis.
    const dReal* t1 = dBodyGetTorque(r->parts.body[kBodyFrontWheel]);
    double added[3] = {t1[0] - before[0], t1[1] - before[1], t1[2] - before[2]};
    EXPECT_NEAR(sqrt(added[0] * added[0] + added[1] * added[1] + added[2] * added[2]), 75.0 * angle, 1e-9);
    dWorldStep(g_sim.world, kSimTicLength);
    // The damping outweighs the spring: the bars creep back (a time
    // constant of about 45/75 s) without swinging past the centre.
    for (int i = 0; i < 3 * kTicsPerSecond; i++) {
        steering_step(*r, &ground.terrain);
        steering_damping_step(*r);
        dWorldStep(g_sim.world, kSimTicLength);
        ASSERT_GT(steering_angle(*r), -0.001) << i;
        if (i == kTicsPerSecond - 1) {
            EXPECT_LT(steering_angle(*r), angle / 3);
        }
    }
    EXPECT_LT(steering_angle(*r), angle / 50);
    EXPECT_GT(r->state.land_damping, 1.99f);  // ramped up in the air
}

// Holding full steering at a standstill turns the bars to the stop at
// pi/4, whichever way.
TEST_F(SteeringWorld, FullSteeringAtLowSpeedReachesFullLock)
{
    for (float steering : {1.0f, -1.0f}) {
        rider_free_all();
        RiderSlot* r = make("cr125", kMiddle, kMiddle);
        ASSERT_NE(r, nullptr);
        hold_upright(*r);
        r->controls.steering = steering;
        for (int i = 0; i < 2 * kTicsPerSecond; i++)
            step();
        EXPECT_NEAR(steering_angle(*r), steering * kPi / 4, 0.01) << steering;
        drop_holds();
    }
}

// The lock angle comes from the first friction point of the surface under
// the front wheel.
TEST_F(SteeringWorld, TheLockAngleReadsTheSurfaceUnderTheFrontWheel)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    const RiderStability& st = r->setup.stability;
    EXPECT_EQ(steering_sense(*r, &ground.terrain).mu, 1.0);
    EXPECT_NEAR(lock_angle(st, steering_sense(*r, &ground.terrain).mu, 60.0), double(st.restricted_lock), 1e-9);
    ground.surfaces[0].friction_mu[0] = 0.25f;
    SteeringSense in = steering_sense(*r, &ground.terrain);
    EXPECT_EQ(in.mu, 0.25);
    EXPECT_NEAR(lock_angle(st, in.mu, 60.0), 4.0 * double(st.restricted_lock), 1e-9);
    // Standing on its wheels the tyre is about level with the ground (a
    // little above: placing lifts it clear).
    EXPECT_GT(in.wheel_height, -0.01);
    EXPECT_LT(in.wheel_height, 0.26);
    EXPECT_FALSE(in.front_touching);  // no contacts looked for yet
    rider_collide_world(*r, ground.terrain, 0);
    // Without ground to measure against: mu 1 and far above it.
    in = steering_sense(*r, nullptr);
    EXPECT_EQ(in.mu, 1.0);
    EXPECT_GT(in.wheel_height, 1e6);
    dJointGroupEmpty(g_sim.contacts);
}

// A leaning bike rolling on the ground gets its stability torque; after a
// front-end hit (counter 64 or more) it gets none, and it comes back
// within 200 lbf*ft as the counter falls.
TEST_F(SteeringWorld, AHitInTheFrontEndTakesTheStabilityTorqueAway)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    double y = dBodyGetPosition(r->parts.body[kBodyFrame])[1] - double(bike_record(r->parts.bike).frame_position[1]);
    pose(*r, kMiddle, y - 0.3, kMiddle, 0.0, 0.3);
    ASSERT_TRUE(rider_collide_world(*r, ground.terrain, 0));
    ASSERT_GT(r->tire[0].depth, 0.0);
    double v[3] = {0.0, 0.0, -30.0};
    set_moving(*r, v);
    dBodyID frame = r->parts.body[kBodyFrame];
    const dReal* m = dBodyGetRotation(frame);
    dBodySetAngularVel(frame, m[2], m[6], m[10]);  // rolling further over at 1 rad/s
    struct Case {
        float counter;
        double torque;
    };
    double free = 1.5 * (60.0 * 1.0 + 20.0 * 0.3);
    const Case cases[] = {{0.0f, free}, {100.0f, 0.0}, {64.0f, 0.0}, {48.0f, 1.5 * 50.0}, {-30.0f, free}};
    for (const Case& c : cases) {
        r->state.collision_lock = c.counter;
        EXPECT_NEAR(steering_step(*r, &ground.terrain), c.torque, 1e-6) << c.counter;
    }
    dJointGroupEmpty(g_sim.contacts);
}

// While crashed the steering gets nothing from the law and the effort is 0.
TEST_F(SteeringWorld, ACrashedRiderGetsNoSteeringTorque)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    pose(*r, kMiddle, 200, kMiddle, 0.0, 0.0);
    for (int i = 0; i < 10; i++) {
        steering_torque(*r, 8.0);
        dWorldStep(g_sim.world, kSimTicLength);
    }
    r->state.steering_effort = 0.7f;
    r->state.crash_counter = 400;
    dBodySetTorque(r->parts.body[kBodyFrontWheel], 0, 0, 0);
    EXPECT_EQ(steering_step(*r, &ground.terrain), 0.0);
    EXPECT_EQ(r->state.steering_effort, 0.0f);
    const dReal* t = dBodyGetTorque(r->parts.body[kBodyFrontWheel]);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[1], 0.0);
    EXPECT_EQ(t[2], 0.0);
}

// Steering damping: the front wheel's spin is left alone, any other turn
// of it is resisted, with the reaction on the frame.
TEST_F(SteeringWorld, SteeringDampingLeavesTheSpinAlone)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    pose(*r, kMiddle, 200, kMiddle, 0.5, 0.2);
    dBodyID wheel = r->parts.body[kBodyFrontWheel];
    dBodyID frame = r->parts.body[kBodyFrame];
    dVector3 axle;
    dBodyVectorToWorld(wheel, 1, 0, 0, axle);
    dBodySetAngularVel(wheel, 30 * axle[0], 30 * axle[1], 30 * axle[2]);
    steering_damping_step(*r);
    const dReal* t = dBodyGetTorque(wheel);
    EXPECT_NEAR(fabs(t[0]) + fabs(t[1]) + fabs(t[2]), 0.0, 1e-9);
    dBodySetAngularVel(wheel, 30 * axle[0] + 0.0, 30 * axle[1] + 2.0, 30 * axle[2]);
    steering_damping_step(*r);
    // The vertical turn less its share along the axle, times 45.
    double expect[3] = {-(0.0 - axle[0] * axle[1] * 2.0) * 45.0, -(2.0 - axle[1] * axle[1] * 2.0) * 45.0,
                        -(0.0 - axle[2] * axle[1] * 2.0) * 45.0};
    const dReal* tw = dBodyGetTorque(wheel);
    const dReal* tf = dBodyGetTorque(frame);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(tw[i], expect[i], 1e-9) << i;
        EXPECT_NEAR(tf[i], -expect[i], 1e-9) << i;
    }
}

// The joint reaction balance adds the negative of what the six joints put
// on the bike in the last step: the sum of their forces, and the sum of
// their torques and the moments of their forces about the frame.
TEST_F(SteeringWorld, TheJointReactionBalanceCancelsTheJointsNetPush)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    pose(*r, kMiddle, 200, kMiddle, 0.3, 0.1);
    dBodyID frame = r->parts.body[kBodyFrame];
    auto fill = [&]() {
        for (int32_t j = 0; j < kBikeJointCount; j++) {
            dJointFeedback& fb = r->parts.feedback[j];
            for (int i = 0; i < 3; i++) {
                fb.f1[i] = 10.0 * j + i + 1;
                fb.f2[i] = -(10.0 * j + i + 1) + 0.5 * (i + 1);
                fb.t1[i] = 3.0 * j - i;
                fb.t2[i] = 0.25 * i - j;
            }
        }
    };
    fill();
    // Not on the first two control steps after a reset.
    for (int i = 0; i < 2; i++) {
        joint_reaction_balance_step(*r);
        const dReal* f = dBodyGetForce(frame);
        EXPECT_EQ(fabs(f[0]) + fabs(f[1]) + fabs(f[2]), 0.0) << i;
    }
    double force[3] = {0, 0, 0}, torque[3] = {0, 0, 0};
    const dReal* c = dBodyGetPosition(frame);
    for (int32_t j = 0; j < kBikeJointCount; j++) {
        const dJointFeedback& fb = r->parts.feedback[j];
        const dReal* f[2] = {fb.f1, fb.f2};
        const dReal* t[2] = {fb.t1, fb.t2};
        for (int side = 0; side < 2; side++) {
            const dReal* p = dBodyGetPosition(dJointGetBody(r->parts.joint[j], side));
            double l[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
            force[0] += f[side][0];
            force[1] += f[side][1];
            force[2] += f[side][2];
            torque[0] += t[side][0] + l[1] * f[side][2] - l[2] * f[side][1];
            torque[1] += t[side][1] + l[2] * f[side][0] - l[0] * f[side][2];
            torque[2] += t[side][2] + l[0] * f[side][1] - l[1] * f[side][0];
        }
    }
    joint_reaction_balance_step(*r);
    const dReal* f = dBodyGetForce(frame);
    const dReal* t = dBodyGetTorque(frame);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(f[i], -force[i], 1e-9) << i;
        EXPECT_NEAR(t[i], -torque[i], 1e-9) << i;
    }
    // The forces here do not cancel (0.5, 1, 1.5 per joint): 3, 6, 9.
    EXPECT_NEAR(f[0], -3.0, 1e-9);
    EXPECT_NEAR(f[2], -9.0, 1e-9);
    // Not while crashed, nor on the first two steps back on the seat: the
    // rider mount's record is stale from before the crash.
    r->state.crash_counter = 10;
    for (int i = 0; i < 3; i++) {
        if (i == 1)
            r->state.crash_counter = 0;
        dBodySetForce(frame, 0, 0, 0);
        joint_reaction_balance_step(*r);
        f = dBodyGetForce(frame);
        EXPECT_EQ(fabs(f[0]) + fabs(f[1]) + fabs(f[2]), 0.0) << i;
    }
    joint_reaction_balance_step(*r);
    EXPECT_NEAR(dBodyGetForce(frame)[0], -3.0, 1e-9);
}

// Takeoff: the first falling tic with both wheels off the ground; landing:
// the first tic a wheel touches after that.
TEST_F(SteeringWorld, TakeoffAndLandingTics)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    dBodyID frame = r->parts.body[kBodyFrame];
    struct Case {
        bool front, rear;
        double vy;
        int32_t takeoff_before, landing_before;
        int32_t tic;
        int32_t takeoff, landing;
    };
    const Case cases[] = {
        {false, false, -1.0, 0, 0, 50, 50, 0},      // falls clear: takeoff
        {false, false, 2.0, 0, 0, 50, 0, 0},        // still rising: not yet
        {false, false, -1.0, 40, 10, 50, 40, 10},   // already in the air
        {false, false, -1.0, 40, 45, 50, 50, 45},   // landed since: a new takeoff
        {true, false, -1.0, 40, 10, 50, 40, 50},    // front down: landing
        {false, true, 3.0, 40, 10, 50, 40, 50},     // rear down
        {true, true, 0.0, 40, 45, 50, 40, 45},      // on the ground already
    };
    for (const Case& c : cases) {
        r->tire[0].depth = c.front ? 0.1 : 0.0;
        r->tire[1].depth = c.rear ? 0.1 : 0.0;
        dBodySetLinearVel(frame, 5.0, c.vy, -20.0);
        r->state.takeoff_tic = c.takeoff_before;
        r->state.landing_tic = c.landing_before;
        airborne_step(*r, c.tic);
        EXPECT_EQ(r->state.takeoff_tic, c.takeoff) << c.front << c.rear << " " << c.vy << " " << c.takeoff_before;
        EXPECT_EQ(r->state.landing_tic, c.landing) << c.front << c.rear << " " << c.vy << " " << c.takeoff_before;
    }
}

// The velocity pull: nothing within 0.25 ft/s, 0.8 of the most per ft/s
// beyond, all of it from 1.5 ft/s off; horizontal only.
TEST_F(SteeringWorld, TheVelocityPullIsHorizontalAndSaturates)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    dBodyID frame = r->parts.body[kBodyFrame];
    struct Case {
        double v[3];
        double target[3];
        double force[3];
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0.2}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 1.0}, {0, 0, 600}},       // 0.75 x 0.8 of 1000
        {{0, 0, 0}, {0, 0, 2.0}, {0, 0, 1000}},
        {{3, 0, 4}, {0, 0, 0}, {-600, 0, -800}},     // 5 ft/s off: full, against it
        {{0, 5, 0}, {0, 0, 0}, {0, 0, 0}},           // only vertical: no direction
        {{1, 1, 0}, {0, 0, 0}, {-(sqrt(2.0) - 0.25) * 800, 0, 0}},  // length counts the vertical
    };
    for (const Case& c : cases) {
        dBodySetForce(frame, 0, 0, 0);
        dBodySetLinearVel(frame, c.v[0], c.v[1], c.v[2]);
        velocity_pull(frame, c.target, 1000.0);
        const dReal* f = dBodyGetForce(frame);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(f[i], c.force[i], 1e-9) << c.v[0] << " " << c.v[1] << " " << c.v[2] << " axis " << i;
    }
}

// Backing up below 5 ft/s puts the dab down and walks the bike backward
// in pulses: a walk started mid-period waits for the next period while the
// tic has bit 7 or 8 set.
TEST_F(SteeringWorld, BackingUpPullsTheBikeBackwardInPulses)
{
    RiderSlot* r = make("cr125", kMiddle, kMiddle);
    ASSERT_NE(r, nullptr);
    dBodyID frame = r->parts.body[kBodyFrame];
    r->controls.back_up = 1.0f;
    int32_t joints = dBodyGetNumJoints(frame);
    ASSERT_TRUE(back_up_step(*r, 200));
    EXPECT_TRUE(r->state.backing_up);
    EXPECT_EQ(r->state.back_up_tic, 200);
    EXPECT_EQ(r->state.dab, 1.0f);
    const dReal* f = dBodyGetForce(frame);
    EXPECT_EQ(fabs(f[0]) + fabs(f[1]) + fabs(f[2]), 0.0);  // waiting
    EXPECT_EQ(dBodyGetNumJoints(frame), joints + 1);       // the turning motor
    ASSERT_TRUE(back_up_step(*r, 256));                    // a new period: w = 1/2, 2 ft/s back
    EXPECT_EQ(r->state.back_up_tic, 200);
    f = dBodyGetForce(frame);
    EXPECT_NEAR(f[0], 0.0, 1e-6);
    EXPECT_NEAR(f[1], 0.0, 1e-9);
    EXPECT_NEAR(f[2], 2000.0, 1e-6);  // +z is backward
    dBodySetForce(frame, 0, 0, 0);
    ASSERT_TRUE(back_up_step(*r, 256 + 32));  // the pulse's low point
    f = dBodyGetForce(frame);
    EXPECT_EQ(fabs(f[0]) + fabs(f[1]) + fabs(f[2]), 0.0);
    dJointGroupEmpty(g_sim.contacts);

    // Started within the first 128 tics of 512, the walk goes at once.
    r->state.backing_up = false;
    ASSERT_TRUE(back_up_step(*r, 1030));
    EXPECT_GT(dBodyGetForce(frame)[2], 0.0);
    dJointGroupEmpty(g_sim.contacts);

    // Not at 5 ft/s, not crashed, not without the control.
    const dReal* v = dBodyGetLinearVel(frame);
    dBodySetLinearVel(frame, 0, 0, 5.0);
    EXPECT_FALSE(back_up_step(*r, 300));
    EXPECT_FALSE(r->state.backing_up);
    dBodySetLinearVel(frame, v[0], v[1], v[2]);
    r->state.crash_counter = 20;
    EXPECT_FALSE(back_up_step(*r, 300));
    r->state.crash_counter = 0;
    r->controls.back_up = 0;
    EXPECT_FALSE(back_up_step(*r, 300));
    EXPECT_EQ(dBodyGetNumJoints(frame), joints);
}

// Held upright, a bike backing up walks backward; with the bars turned it
// turns as it goes.
TEST_F(SteeringWorld, BackingUpWalksTheBikeBackward)
{
    for (float steering : {0.0f, 1.0f}) {
        rider_free_all();
        RiderSlot* r = make("cr125", kMiddle, kMiddle);
        ASSERT_NE(r, nullptr);
        hold_upright(*r);
        for (int i = 0; i < kTicsPerSecond / 2; i++)
            step();
        dBodyID frame = r->parts.body[kBodyFrame];
        double start[3];
        for (int i = 0; i < 3; i++)
            start[i] = dBodyGetPosition(frame)[i];
        double f0[3];
        forward_of(frame, f0);
        r->controls.back_up = 1.0f;
        r->controls.steering = steering;
        for (int i = 0; i < 4 * kTicsPerSecond; i++)
            step();
        const dReal* p = dBodyGetPosition(frame);
        double moved = (p[0] - start[0]) * -f0[0] + (p[2] - start[2]) * -f0[2];
        double f1[3];
        forward_of(frame, f1);
        double turned = atan2(-f1[0], -f1[2]) - atan2(-f0[0], -f0[2]);
        // The pulses average a quarter of the walking speed after the
        // first period's wait: about a foot a second.
        if (steering == 0.0f) {
            EXPECT_GT(moved, 3.0);
            EXPECT_LT(moved, 16.0);
            EXPECT_LT(fabs(turned), 0.05);
            EXPECT_LT(fabs(p[0] - start[0]), 0.5);
        } else {
            EXPECT_GT(moved, 1.0);
            EXPECT_LT(turned, -0.3);  // clockwise from above
        }
        drop_holds();
    }
}

// With arcade physics on, the tyres grip less as the bike leans: a wheel
// sliding sideways feels a friction of 1 - 0.375 x (4/pi) x lean of the
// normal force instead of all of it.
TEST_F(SteeringWorld, ArcadePhysicsTakesGripAwayInALean)
{
    // Friction over normal force of both tyres together (the solver meets
    // each tyre's friction limit only roughly), without and with arcade
    // physics.
    double ratio[2];
    double lean = 0.3;
    for (int arcade = 0; arcade < 2; arcade++) {
        rider_free_all();
        RiderSlot* r = make("cr125", kMiddle, kMiddle);
        ASSERT_NE(r, nullptr);
        r->setup.arcade = arcade != 0;
        double y = dBodyGetPosition(r->parts.body[kBodyFrame])[1] -
                   double(bike_record(r->parts.bike).frame_position[1]);
        pose(*r, kMiddle, y - 0.35, kMiddle, 0.0, lean);
        double v[3] = {8.0, 0.0, 0.0};  // sliding toward +x
        set_moving(*r, v);
        ASSERT_TRUE(rider_collide_world(*r, ground.terrain, 0));
        ASSERT_GT(r->tire[0].depth, 0.0);
        ASSERT_GT(r->tire[1].depth, 0.0);
        dWorldStep(g_sim.world, kSimTicLength);
        dJointGroupEmpty(g_sim.contacts);
        double normal = 0, across = 0;
        for (const TireContact& tire : r->tire) {
            const double* n = tire.normal;
            const dReal* f = tire.feedback.f1;
            double push = f[0] * n[0] + f[1] * n[1] + f[2] * n[2];
            double t[3] = {f[0] - n[0] * push, f[1] - n[1] * push, f[2] - n[2] * push};
            EXPECT_LT(t[0], 0.0);  // against the slide
            normal += push;
            across += sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        }
        ASSERT_GT(normal, 100.0);
        ratio[arcade] = across / normal;
    }
    EXPECT_GT(ratio[0], 0.9);
    EXPECT_NEAR(ratio[1] / ratio[0], arcade_grip(lean), 0.02);
}

namespace {

// The stability values "Stability" 100 gives, the setup menu's default.
RiderStability stability_100()
{
    RiderStability st = stock();
    st.leveling = 20;
    st.roll_damping = 80;
    st.roll_limit_angle = float(45 * kDegrees);
    st.roll_limit_factor = 32;
    st.steering_damping = 60;
    st.steering_strength = 75;
    st.max_steering_force = 400;
    st.direct_steering = 0.125;
    st.slow_damping_speed = 40;
    st.slow_damping_factor = 2;
    st.land_damping_rampup = 0.0625;
    st.land_damping_falloff = 0.25;
    st.land_damping_factor = 2;
    st.full_lock_speed = 10;
    st.restricted_lock_speed = 50;
    st.restricted_lock = float(1 * kDegrees);
    return st;
}

struct RideResult {
    double worst_roll;  // largest |roll| while riding, rad
    double end_roll;
    double turned;      // change of the direction of travel, rad
    double end_speed;
};

}  // namespace

class RiddenBike : public SteeringWorld {
protected:
    // A yz250f(2017) with `stability`, pushed by the test's hand at the
    // frame to `speed` while held upright, let go, shoved sideways with
    // 100 lbf for a quarter second when `shove`, then ridden `seconds`
    // with `steering`, the push keeping the speed.
    RideResult ride(const RiderStability& stability, double speed, bool shove, float steering, double seconds)
    {
        RideResult out = {0, 0, 0, 0};
        rider_free_all();
        RiderSlot* r = make("yz250f(2017)", 1024, 1900);
        EXPECT_NE(r, nullptr);
        if (!r)
            return out;
        r->setup.stability = stability;
        hold_upright(*r);
        double along = 0;
        for (int i = 0; i < 10 * kTicsPerSecond && along < speed - 0.5; i++) {
            along = push(*r, speed, 600.0);
            step();
        }
        EXPECT_GT(along, speed - 0.5);
        for (int i = 0; i < kTicsPerSecond; i++) {
            push(*r, speed, 600.0);
            step();
        }
        drop_holds();
        if (shove)
            for (int i = 0; i < 32; i++) {
                dBodyAddForce(r->parts.body[kBodyFrame], 100.0, 0.0, 0.0);
                push(*r, speed, 600.0);
                step();
            }
        r->controls.steering = steering;
        double heading = travel_heading(*r);
        double turned = 0;
        for (int i = 0; i < int(seconds * kTicsPerSecond); i++) {
            push(*r, speed, 600.0);
            step();
            out.worst_roll = std::max(out.worst_roll, fabs(rider_roll(*r)));
            double now = travel_heading(*r);
            double d = now - heading;
            turned += d > kPi ? d - 2 * kPi : (d < -kPi ? d + 2 * kPi : d);
            heading = now;
        }
        out.end_roll = rider_roll(*r);
        out.turned = turned;
        out.end_speed = length3_of(dBodyGetLinearVel(r->parts.body[kBodyFrame]));
        return out;
    }
};

// Ridden straight with no steering input after a shove, the stability law
// keeps the bike within 10 degrees of upright for 10 s; without leveling
// and roll damping the same shove lays it down. The setup menu's default
// Stability is ridden: the values a new bike starts with (direct steering
// 1) lose a slow lean at 30 ft/s, their leveling being weaker than the
// steering damping's hold on the yaw of the turn the lean makes.
TEST_F(RiddenBike, TheStabilityLawKeepsTheBikeUpright)
{
    RiderStability none = stock();
    none.leveling = 0;
    none.roll_damping = 0;
    struct Case {
        const char* what;
        RiderStability stability;
        double speed;
        bool upright;
    };
    const Case cases[] = {
        {"Stability 100 at 30 ft/s", stability_100(), 30, true},
        {"Stability 100 at 15 ft/s", stability_100(), 15, true},
        {"no leveling or roll damping at 30 ft/s", none, 30, false},
    };
    for (const Case& c : cases) {
        RideResult ride_out = ride(c.stability, c.speed, true, 0.0f, 10.0);
        if (c.upright) {
            EXPECT_LT(ride_out.worst_roll, 10 * kDegrees) << c.what;
            EXPECT_NEAR(ride_out.end_speed, c.speed, 1.0) << c.what;
        } else {
            EXPECT_GT(ride_out.worst_roll, 45 * kDegrees) << c.what;
        }
    }
}

// Constant steering leans the bike and turns it the way it leans: a
// positive input (bars pushed toward -x) leans it toward +x.
TEST_F(RiddenBike, ConstantSteeringLeansAndTurnsTheBike)
{
    for (float steering : {0.5f, -0.5f}) {
        RideResult out = ride(stability_100(), 30, false, steering, 3.0);
        EXPECT_LT(out.end_roll * steering, 0.0) << steering;
        EXPECT_GT(fabs(out.end_roll), 10 * kDegrees) << steering;
        EXPECT_LT(out.worst_roll, 40 * kDegrees) << steering;
        // Leaning toward -x turns toward -x, where the heading grows.
        EXPECT_GT(out.turned * out.end_roll, 0.0) << steering;
        EXPECT_GT(fabs(out.turned), 0.3) << steering;
    }
}
