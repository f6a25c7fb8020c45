// Fork and shock force laws, the linkage curve, the setup mapping, the graph
// quantities and the menu's units.
#include "sim/suspension.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const BikeSpec& cr125()
{
    return bike_record(bike_lookup("cr125"));
}

}  // namespace

TEST(sim_suspension, setting_curves)
{
    EXPECT_DOUBLE_EQ(damping_multiplier(50), 1.0);
    EXPECT_DOUBLE_EQ(damping_multiplier(75), 2.0);
    EXPECT_DOUBLE_EQ(damping_multiplier(0), 0.25);
    EXPECT_DOUBLE_EQ(damping_multiplier(100), 4.0);
    EXPECT_DOUBLE_EQ(damping_multiplier(-40), 0.25);
    EXPECT_DOUBLE_EQ(damping_multiplier(180), 4.0);
    EXPECT_DOUBLE_EQ(damping_multiplier(25), 0.5);
    EXPECT_DOUBLE_EQ(knee_factor(50), 0.0);
    EXPECT_DOUBLE_EQ(knee_factor(0), -1.0);
    EXPECT_DOUBLE_EQ(knee_factor(100), 1.0);
    EXPECT_DOUBLE_EQ(knee_factor(75), 0.5);
    EXPECT_DOUBLE_EQ(knee_factor(150), 1.0);
    EXPECT_DOUBLE_EQ(setting_fraction(30), 0.3);
    EXPECT_DOUBLE_EQ(setting_fraction(-5), 0.0);
    EXPECT_DOUBLE_EQ(setting_fraction(101), 1.0);
}

TEST(sim_suspension, setup_mapping)
{
    const BikeSpec& b = cr125();
    Suspension s = suspension_from_settings(b, suspension_default_settings());
    // Fork at 50: base damping, linear damper, mid-range spring, preload, gap.
    EXPECT_FLOAT_EQ(s.fork.damper.compression, 60);
    EXPECT_FLOAT_EQ(s.fork.damper.compression_knee, 0);
    EXPECT_FLOAT_EQ(s.fork.damper.rebound, 30);
    EXPECT_FLOAT_EQ(s.fork.damper.rebound_knee, 0);
    EXPECT_FLOAT_EQ(s.fork.spring_rate, (322.545f + 860.120f) / 2);
    EXPECT_FLOAT_EQ(s.fork.preload, 0.08333f / 2);
    EXPECT_FLOAT_EQ(s.fork.air_gap, (0.41667f + 0.25f) / 2);
    // Shock's high speed values default to 75: twice the base.
    EXPECT_FLOAT_EQ(s.shock.damper.compression, 1600);
    EXPECT_FLOAT_EQ(s.shock.damper.rebound, 1200);
    EXPECT_FLOAT_EQ(s.shock.damper.compression_knee, 0);
    EXPECT_FLOAT_EQ(s.shock.damper.rebound_knee, 0);
    EXPECT_FLOAT_EQ(s.shock.spring_rate, (1814.3163f + 4502.1919f) / 2);
    EXPECT_FLOAT_EQ(s.shock.preload, 0.33333f / 2);

    SuspensionSettings low = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    s = suspension_from_settings(b, low);
    EXPECT_FLOAT_EQ(s.fork.damper.compression, 15);
    EXPECT_FLOAT_EQ(s.fork.damper.compression_knee, -60);
    EXPECT_FLOAT_EQ(s.fork.damper.rebound_knee, -30);
    EXPECT_FLOAT_EQ(s.fork.spring_rate, 322.545f);
    EXPECT_FLOAT_EQ(s.fork.preload, 0);
    EXPECT_FLOAT_EQ(s.fork.air_gap, 0.41667f);
    EXPECT_FLOAT_EQ(s.shock.damper.rebound, 150);
    EXPECT_FLOAT_EQ(s.shock.damper.compression_knee, -200);
    EXPECT_FLOAT_EQ(s.shock.spring_rate, 1814.3163f);

    SuspensionSettings high = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    s = suspension_from_settings(b, high);
    EXPECT_FLOAT_EQ(s.fork.damper.compression, 240);
    EXPECT_FLOAT_EQ(s.fork.damper.compression_knee, 60);
    EXPECT_FLOAT_EQ(s.fork.air_gap, 0.25f);
    EXPECT_FLOAT_EQ(s.fork.preload, 0.08333f);
    EXPECT_FLOAT_EQ(s.shock.damper.compression, 3200);
    EXPECT_FLOAT_EQ(s.shock.damper.rebound_knee, 150);
    EXPECT_FLOAT_EQ(s.shock.spring_rate, 4502.1919f);
    EXPECT_FLOAT_EQ(s.shock.preload, 0.33333f);
}

TEST(sim_suspension, values_at_creation)
{
    const BikeSpec& b = bike_record(bike_lookup("crf450(2011)"));
    Suspension s = suspension_at_creation(b);
    EXPECT_FLOAT_EQ(s.fork.damper.compression, 60);
    EXPECT_FLOAT_EQ(s.fork.damper.rebound, 32);
    EXPECT_FLOAT_EQ(s.fork.damper.compression_knee, 0);
    EXPECT_FLOAT_EQ(s.fork.damper.rebound_knee, 0);
    EXPECT_FLOAT_EQ(s.fork.spring_rate, (376.303f + 913.878f) / 2);
    EXPECT_FLOAT_EQ(s.fork.preload, 0.08333f / 2);
    EXPECT_FLOAT_EQ(s.fork.air_gap, 0.41667f);  // the first end
    EXPECT_FLOAT_EQ(s.shock.damper.compression, 1600);
    EXPECT_FLOAT_EQ(s.shock.damper.rebound, 1300);
    EXPECT_FLOAT_EQ(s.shock.damper.compression_knee, 0);
    EXPECT_FLOAT_EQ(s.shock.damper.rebound_knee, 150);  // the full base
    EXPECT_FLOAT_EQ(s.shock.spring_rate, (2486.2854f + 5174.1606f) / 2);
    EXPECT_FLOAT_EQ(s.shock.preload, 0.33333f / 2);
}

TEST(sim_suspension, damper_curve)
{
    // Knee 0: linear.
    for (double s : {0.0, 0.5, 3.0, 100.0})
        EXPECT_DOUBLE_EQ(damper_curve(s, 0), s);
    // Positive knee: eight times as stiff until s = k/7, then slope 1.
    EXPECT_DOUBLE_EQ(damper_curve(5, 70), 40);
    EXPECT_DOUBLE_EQ(damper_curve(10, 70), 80);
    EXPECT_DOUBLE_EQ(damper_curve(20, 70), 90);
    // Negative knee: one eighth as stiff until s = -8k/7.
    EXPECT_DOUBLE_EQ(damper_curve(40, -70), 5);
    EXPECT_DOUBLE_EQ(damper_curve(80, -70), 10);
    EXPECT_DOUBLE_EQ(damper_curve(100, -70), 30);
    // Continuous at both knees.
    for (double k : {1.0, 30.0, 200.0}) {
        double a = k / 7;
        EXPECT_NEAR(damper_curve(a - 1e-9, k), damper_curve(a + 1e-9, k), 1e-6) << k;
        double b = 8 * k / 7;
        EXPECT_NEAR(damper_curve(b - 1e-9, -k), damper_curve(b + 1e-9, -k), 1e-6) << k;
    }
}

TEST(sim_suspension, damper_force_directions)
{
    DamperValues d = {60, 60, 30, 30};
    EXPECT_DOUBLE_EQ(damper_force(d, -0.5), 90);   // compressing: s = 30, pushes out
    EXPECT_DOUBLE_EQ(damper_force(d, -0.05), 24);  // slow: 8 s
    EXPECT_DOUBLE_EQ(damper_force(d, 0.5), -45);   // rebounding: s = 15, pulls back
    EXPECT_DOUBLE_EQ(damper_force(d, 0.0), 0);
    // A rebound knee below 0 makes slow rebound one eighth as damped.
    DamperValues soft = {60, 0, 30, -30};
    EXPECT_DOUBLE_EQ(damper_force(soft, 0.5), -15.0 / 8);
    EXPECT_DOUBLE_EQ(damper_force(soft, 2.0), -30);   // s = 60 > 8*30/7: s + k
    EXPECT_DOUBLE_EQ(damper_force(soft, -1.0), 60);   // knee 0 compression: linear
}

TEST(sim_suspension, fork_force)
{
    const BikeSpec& b = cr125();
    ForkValues fork = suspension_at_creation(b).fork;
    // Fully extended: nothing, whatever the preload or speed.
    for (float preload : {0.0f, 0.08333f, 0.5f}) {
        fork.preload = preload;
        EXPECT_EQ(fork_force(b, fork, 0.0, 0.0), 0.0);
        EXPECT_EQ(fork_force(b, fork, 0.0, -3.0), 0.0);
    }
    fork = suspension_at_creation(b).fork;
    // Half way, at rest: spring (preload + 0.5) * rate plus the air spring.
    double spring = (0.041665 + 0.5) * 591.33252;
    EXPECT_NEAR(spring, 320.3041, 1e-3);
    EXPECT_NEAR(fork_air_force(0.5, fork.air_gap, 1.0), 69.21896, 1e-4);
    EXPECT_NEAR(fork_force(b, fork, -0.5, 0.0), 389.5231, 1e-3);
    // Compressing adds the damper.
    EXPECT_NEAR(fork_force(b, fork, -0.5, -0.5), 389.5231 + damper_force(fork.damper, -0.5), 1e-3);
    // The fade-in: half the force at 1/64 of the travel, all of it from 1/32.
    double x = -1.0 / 64;
    double unfaded = (fork.preload - x) * fork.spring_rate + fork_air_force(-x, fork.air_gap, 1.0);
    EXPECT_NEAR(fork_force(b, fork, x, 0.0), 0.5 * unfaded, 1e-9);
    x = -1.0 / 32;
    unfaded = (fork.preload - x) * fork.spring_rate + fork_air_force(-x, fork.air_gap, 1.0);
    EXPECT_NEAR(fork_force(b, fork, x, 0.0), unfaded, 1e-9);
    // Past full travel the air column is not squeezed any further.
    double at_travel = fork_force(b, fork, -1.0, 0.0) - (fork.preload + 1.0) * fork.spring_rate;
    double beyond = fork_force(b, fork, -1.2, 0.0) - (fork.preload + 1.2) * fork.spring_rate;
    EXPECT_NEAR(at_travel, beyond, 1e-9);
}

TEST(sim_suspension, air_spring)
{
    EXPECT_EQ(fork_air_force(0, 0.41667, 1.0), 0.0);
    // Steeper and steeper toward the end of the travel, and steeper with less air.
    double previous_step = 0;
    double previous = 0;
    for (int i = 1; i <= 10; i++) {
        double f = fork_air_force(i * 0.1, 0.41667, 1.0);
        EXPECT_GT(f - previous, previous_step) << i;
        previous_step = f - previous;
        previous = f;
    }
    EXPECT_GT(fork_air_force(0.9, 0.25, 1.0), fork_air_force(0.9, 0.41667, 1.0));
    // At full travel with the gap at oil level 100: (1.25/0.25)^1.4 - 1.
    EXPECT_NEAR(fork_air_force(1.0, 0.25, 1.0), (std::pow(5.0, 1.4) - 1) * 82.4616928, 1e-9);
}

TEST(sim_suspension, linkage_curve)
{
    const ShockLinkage& k = cr125().shock_linkage;
    LinkagePoint start = shock_linkage(k, 0);
    EXPECT_DOUBLE_EQ(start.compression, 0);
    EXPECT_NEAR(start.leverage, k.slope_start, 1e-12);
    LinkagePoint end = shock_linkage(k, 1);
    EXPECT_NEAR(end.compression, k.full_compression, 1e-7);
    EXPECT_NEAR(end.leverage, k.slope_end, 1e-7);
    // Through the knee with one value and one slope from both pieces.
    LinkagePoint knee = shock_linkage(k, k.knee_position);
    LinkagePoint past = shock_linkage(k, double(k.knee_position) + 1e-9);
    EXPECT_NEAR(knee.compression, k.knee_compression, 1e-7);
    EXPECT_NEAR(past.compression, k.knee_compression, 1e-7);
    EXPECT_NEAR(knee.leverage, k.slope_knee, 1e-7);
    EXPECT_NEAR(past.leverage, k.slope_knee, 1e-6);
    // The leverage is the slope of the compression.
    for (double x : {0.1, 0.4, 0.7, 0.8, 0.95}) {
        double h = 1e-6;
        double slope = (shock_linkage(k, x + h).compression - shock_linkage(k, x - h).compression) / (2 * h);
        EXPECT_NEAR(shock_linkage(k, x).leverage, slope, 1e-6) << x;
    }
    // Values at two points, worked out by hand from the cubic.
    EXPECT_NEAR(shock_linkage(k, 0.5).compression, 0.176450433, 1e-8);
    EXPECT_NEAR(shock_linkage(k, 0.5).leverage, 0.399257233, 1e-8);
    EXPECT_NEAR(shock_linkage(k, 0.9).compression, 0.356917359, 1e-8);
    EXPECT_NEAR(shock_linkage(k, 0.9).leverage, 0.527068567, 1e-8);
    // Outside 0..1 the travel fraction is held at the ends.
    EXPECT_DOUBLE_EQ(shock_linkage(k, -0.3).compression, 0);
    EXPECT_NEAR(shock_linkage(k, 1.4).compression, k.full_compression, 1e-7);
}

TEST(sim_suspension, shock_torque)
{
    const BikeSpec& b = cr125();
    ShockValues shock = suspension_at_creation(b).shock;
    double travel = b.shock_linkage.travel;
    EXPECT_EQ(shock_torque(b, shock, 0.0, 0.0), 0.0);
    EXPECT_EQ(shock_torque(b, shock, 0.0, -2.0), 0.0);
    // Half way at rest: leverage * (preload + compression) * rate.
    EXPECT_NEAR(shock_torque(b, shock, -0.5 * travel, 0.0), 432.6534, 1e-3);
    EXPECT_NEAR(shock_torque(b, shock, -0.9 * travel, 0.0), 871.5638, 1e-3);
    // Compressing: the shaft speed is the hinge rate times the leverage.
    LinkagePoint p = shock_linkage(b.shock_linkage, 0.5);
    double expected = p.leverage * ((shock.preload + p.compression) * shock.spring_rate +
                                    damper_force(shock.damper, -1.0 * p.leverage));
    EXPECT_NEAR(shock_torque(b, shock, -0.5 * travel, -1.0), expected, 1e-6);
    EXPECT_GT(shock_torque(b, shock, -0.5 * travel, -1.0), shock_torque(b, shock, -0.5 * travel, 0.0));
    EXPECT_LT(shock_torque(b, shock, -0.5 * travel, 1.0), shock_torque(b, shock, -0.5 * travel, 0.0));
    // Faded in like the fork.
    double a = -travel / 64;
    LinkagePoint q = shock_linkage(b.shock_linkage, 1.0 / 64);
    EXPECT_NEAR(shock_torque(b, shock, a, 0.0), 0.5 * q.leverage * (shock.preload + q.compression) * shock.spring_rate,
                1e-9);
}

TEST(sim_suspension, motor)
{
    JointMotor push = suspension_motor(250.0);
    EXPECT_EQ(push.velocity, 100.0);
    EXPECT_EQ(push.max_force, 250.0);
    JointMotor zero = suspension_motor(0.0);
    EXPECT_EQ(zero.velocity, 100.0);
    EXPECT_EQ(zero.max_force, 0.0);
    JointMotor brake = suspension_motor(-40.0);
    EXPECT_EQ(brake.velocity, 0.0);
    EXPECT_EQ(brake.max_force, 40.0);
}

TEST(sim_suspension, graph_quantities)
{
    const BikeSpec& b = cr125();
    EXPECT_DOUBLE_EQ(fork_position_fraction(b, -0.25), 0.25);
    EXPECT_DOUBLE_EQ(fork_position_fraction(b, 0), 0);
    EXPECT_NEAR(shock_position_fraction(b, -0.5 * double(b.shock_linkage.travel)), 0.5, 1e-12);
    DamperSpeedShares c = damper_speed_shares(b.fork_damping, -0.5);  // s 30, knee 60
    EXPECT_DOUBLE_EQ(c.high, 90);
    EXPECT_DOUBLE_EQ(c.low, 60.0 / 90.0);
    DamperSpeedShares r = damper_speed_shares(b.fork_damping, 1.0);   // s 30, knee 30
    EXPECT_DOUBLE_EQ(r.high, 60);
    EXPECT_DOUBLE_EQ(r.low, 0.5);
    DamperSpeedShares still = damper_speed_shares(b.shock_damping, 0.0);  // rebound side
    EXPECT_DOUBLE_EQ(still.high, 150);
    EXPECT_DOUBLE_EQ(still.low, 1.0);
    DamperBase none = {10, 0, 10, 0};
    EXPECT_EQ(damper_speed_shares(none, 0.0).low, 0.0);
}

TEST(sim_suspension, menu_units)
{
    char text[64];
    format_fork_rate(text, sizeof text, 322.545);
    EXPECT_STREQ(text, "0.240 kg/mm");
    format_fork_rate(text, sizeof text, 913.878);
    EXPECT_STREQ(text, "0.680 kg/mm");
    format_shock_rate(text, sizeof text, 1814.3163);
    EXPECT_STREQ(text, "2.70 kg/mm");
    format_shock_rate(text, sizeof text, 5174.1606);
    EXPECT_STREQ(text, "7.70 kg/mm");
    format_millimetres(text, sizeof text, 0.08333);
    EXPECT_STREQ(text, "25.40 mm");
    format_millimetres(text, sizeof text, 0.41667);
    EXPECT_STREQ(text, "127.00 mm");
    EXPECT_NEAR(fork_rate_kg_per_mm(860.120), 0.64, 1e-5);
    EXPECT_NEAR(shock_rate_kg_per_mm(4502.1919), 6.7, 1e-6);
}
