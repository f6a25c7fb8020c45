// The bike table: its order, the two reference rows to the digit, and that
// every other row is a believable bike of its class.
#include "sim/bike_table.h"
#include "sim/drivetrain.h"
#include "sim/suspension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Expected names in table order: entry i must equal bike_record(i).name, and each entry must be
// found by bike_lookup at index i. The Kind and family helpers below read these names, so renaming
// a row changes how it is classed.
const char* const kNames[kBikeCount] = {
    "cr125",        "crf250(2007)", "crf250(2008)", "crf250(2009)", "crf250(2013)",    "crf250(2016)",
    "crf250(2017)", "crf250(2018)", "cr250(2007)",  "crf450(2011)", "crf450(2013)",    "crf450(2016)",
    "crf450(2017)", "crf450(2018)", "kx125",        "kx250f(2007)", "kx250f(2008)",    "kx250f(2009)",
    "kx250f(2013)", "kx250f(2016)", "kx250f(2017)", "kx250f(2018)", "kx250(2006)",     "kx450f(2011)",
    "kx450f(2013)", "kx450f(2016)", "kx450f(2017)", "kx450f(2018)", "rm125",           "rmz250(2007)",
    "rmz250(2008)", "rmz250(2009)", "rmz250(2013)", "rmz250(2016)", "rmz250(2017)",    "rmz250(2018)",
    "rm250(2008)",  "rmz450(2011)", "rmz450(2013)", "rmz450(2016)", "rmz450(2017)",    "rmz450(2018)",
    "yz125",        "yz250f(2007)", "yz250f_se(2006)", "yz250f(2008)", "yz250f(2009)", "yz250f(2013)",
    "yz250f(2016)", "yz250f(2017)", "yz250f(2018)", "yz250(2012)",  "yz450f(2011)",    "yz450f(2013)",
    "yz450f(2016)", "yz450f(2017)", "yz450f(2018)", "125sx",        "250sxf(2009)",    "250sxf(2013)",
    "250sxf(2016)", "250sxf(2017)", "250sxf(2018)", "250sx(2012)",  "350sxf(2011)",    "350sxf(2013)",
    "350sxf(2017)", "450sxf(2011)", "450sxf(2013)", "450sxf(2016)", "450sxf(2017)",    "450sxf(2018)",
    "fc250(2017)",  "fc250(2018)",  "fc450(2017)",  "fc450(2018)",  "rs50cr",          "rs50kx",
    "rs50rm",       "rs50yz",
};

// What kind of engine a bike has, from its name.
enum Kind { kFifty, kTwoStroke125, kTwoStroke250, kFourStroke250, kFourStroke350, kFourStroke450 };

// The order of the tests matters: "rs50" is matched first as a prefix, then "125", "350" and "450"
// anywhere in the name. A 250 two-stroke can't be told from a four-stroke by its name, so those
// are listed exactly, and any name left over falls to kFourStroke250, e.g. "fc250(2017)". The enum
// values index the ranges and bands arrays in the tests, so their order must follow the enum.
Kind kind_of(const std::string& name)
{
    // rfind with a start position of 0 only matches at the front, so this is a prefix test.
    if (name.rfind("rs50", 0) == 0)
        return kFifty;
    // A substring match, so both "yz125" and "125sx" land here.
    if (name.find("125") != std::string::npos)
        return kTwoStroke125;
    if (name.find("350") != std::string::npos)
        return kFourStroke350;
    if (name.find("450") != std::string::npos)
        return kFourStroke450;
    if (name == "cr250(2007)" || name == "kx250(2006)" || name == "rm250(2008)" || name == "yz250(2012)" ||
        name == "250sx(2012)")
        return kTwoStroke250;
    return kFourStroke250;
}

// The family a model year belongs to: the name before the year.
std::string family_of(const std::string& name)
{
    // When there is no '(' find returns npos and substr keeps the whole name, so "cr125" is its
    // own family. "yz250f_se(2006)" gives "yz250f_se", a family apart from "yz250f".
    return name.substr(0, name.find('('));
}

// Tables hold one value per 500 rpm, and this interpolates linearly between neighbours. For
// example, 10,250 rpm gives x = 20.5 and the value halfway between points 20 and 21. From the last
// point on, it holds the last value.
double torque_at(const float* table, double rpm)
{
    double x = rpm / 500.0;
    if (x >= kTorquePoints - 1)
        return table[kTorquePoints - 1];
    int i = int(x);
    return table[i] + (table[i + 1] - table[i]) * (x - i);
}

// The strict > keeps the first of equal maxima. The caller turns the index into rpm as index ×
// 500, so cr125's index 20 is 10,000 rpm.
int peak_index(const BikeSpec& b)
{
    int best = 0;
    for (int i = 1; i < kTorquePoints; i++) {
        if (b.full_throttle[i] > b.full_throttle[best])
            best = i;
    }
    return best;
}

// Overall reduction is gear × primary × rear/front sprockets. Wheel radius is the torus major plus
// minor radius, taken in feet by the 5280 ft/mile conversion. Worked for cr125 in top gear at
// 12,750 rpm: ratio 1.1333 × 3.15 × 52/13 ≈ 14.28, radius ≈ 1.0833. That gives ≈ 893 wheel rpm, ≈
// 101.3 ft/s, ≈ 69.1 mph.
double wheel_speed_mph(const BikeSpec& b, int gear, double rpm)
{
    double ratio = b.gear_ratio[gear] * b.primary_ratio * b.rear_sprocket / b.front_sprocket;
    double radius = b.rear_wheel.torus_major + b.rear_wheel.torus_minor;
    double feet_per_second = rpm / ratio * 2.0 * M_PI * radius / 60.0;
    return feet_per_second * 3600.0 / 5280.0;
}

// Where full throttle falls to 0 past the peak, between table points the
// way the engine reads them: nothing else stops the engine (the maximum rpm
// is only shown), so it can run no faster.
double zero_torque_rpm(const BikeSpec& b)
{
    // The loop stops at the first point at or below zero, so the point before it is still positive
    // and the denominator is at least that value. cr125: point 25 is 2.10 and point 26 is 0,
    // giving 12,500 + 500 × 2.10/2.10 = 13,000. A curve that never reaches zero past the peak
    // returns -1, which the top-speed test rejects.
    for (int i = peak_index(b) + 1; i < kTorquePoints; i++) {
        double before = b.full_throttle[i - 1], at = b.full_throttle[i];
        if (at <= 0.0)
            return 500.0 * (i - 1) + 500.0 * before / (before - at);
    }
    return -1.0;
}

// The speed at which the bike runs out of revs in top gear, on its own
// sprockets with no setup adjustment.
double limiter_speed_mph(const BikeSpec& b)
{
    // The gear count comes from bike_gear_count, so the 50s use their sixth gear. Every factor is
    // widened to double before the product is taken.
    int top = bike_gear_count(b) - 1;
    double ratio = double(b.gear_ratio[top]) * double(b.primary_ratio) * double(final_drive_ratio(b, 0, 0));
    double radius = double(b.rear_wheel.torus_major) + double(b.rear_wheel.torus_minor);
    // This is the limiter rpm turned into wheel rad/s, times the radius, over the overall ratio,
    // which gives feet per second.
    double feet_per_second = zero_torque_rpm(b) * 2.0 * M_PI / 60.0 * radius / ratio;
    return feet_per_second * 3600.0 / 5280.0;
}

// The comparisons are exact, so table values must match the float literals bit for bit and not
// merely be close.
void expect3(const float* v, float x, float y, float z, const char* what)
{
    EXPECT_EQ(v[0], x) << what;
    EXPECT_EQ(v[1], y) << what;
    EXPECT_EQ(v[2], z) << what;
}

// Fields the two reference rows give the same values for, and which every
// chassis in the table shares.
void expect_shared_chassis(const BikeSpec& b)
{
    // This runs inside loops over all rows, so the trace names the row when one of the many checks
    // below fails.
    SCOPED_TRACE(b.name);
    expect3(b.front_wheel.position, 0, 1.09f, 1.11f, "front wheel");
    EXPECT_EQ(b.front_wheel.torus_major, 0.8333f);
    EXPECT_EQ(b.front_wheel.torus_minor, 0.3333f);
    EXPECT_EQ(b.front_wheel.mass, 0.40625f);
    EXPECT_EQ(b.front_wheel.hub_radius, 0.5f);
    EXPECT_EQ(b.front_wheel.hub_mass, 0.15625f);
    expect3(b.rear_wheel.position, 0, 1.04f, 6.0f, "rear wheel");
    EXPECT_EQ(b.rear_wheel.torus_major, 0.75f);
    EXPECT_EQ(b.rear_wheel.torus_minor, 0.3333f);
    EXPECT_EQ(b.rear_wheel.mass, 0.46875f);
    EXPECT_EQ(b.rear_wheel.hub_radius, 0.5f);
    EXPECT_EQ(b.rear_wheel.hub_mass, 0.3125f);
    expect3(b.frame_position, 0, 1.98f, 3.6f, "frame");
    expect3(b.frame_box, 0.8333f, 1.6667f, 1.6667f, "frame box");
    expect3(b.fork_upper_position, 0, 2.9f, 2.16f, "fork upper");
    expect3(b.swingarm_position, 0, 1.34f, 4.99f, "swingarm");
    expect3(b.swingarm_pivot, 0, 1.6f, 4.08f, "pivot");
    expect3(b.fork_lower_position, 0, 1.77f, 1.59f, "fork lower");
    EXPECT_EQ(b.fork_tube_spacing, 0.8333f);
    EXPECT_EQ(b.fork_tube_length, 3.0f);
    EXPECT_EQ(b.fork_preload[0], 0.0f);
    EXPECT_EQ(b.fork_preload[1], 0.08333f);
    EXPECT_EQ(b.fork_air_gap[0], 0.41667f);
    EXPECT_EQ(b.fork_air_gap[1], 0.25f);
    EXPECT_EQ(b.fork_travel, 1.0f);
    EXPECT_EQ(b.shock_preload[0], 0.0f);
    EXPECT_EQ(b.shock_preload[1], 0.33333f);
    EXPECT_EQ(b.driveline_stiffness, 7500.0f);
    EXPECT_EQ(b.driveline_damping, 0.75f);
    expect3(b.rider_position, 0, 4.5f, 4.12f, "rider");
    const RiderSkeleton& s = b.skeleton;
    expect3(s.grip[0], -1.097f, 1.145f, 0.753f, "left grip");
    expect3(s.grip[1], 1.097f, 1.145f, 0.753f, "right grip");
    expect3(s.foot_rest[0], -0.6f, -0.557f, 0.584f, "left foot rest");
    expect3(s.foot_rest[1], 0.6f, -0.557f, 0.584f, "right foot rest");
    EXPECT_EQ(s.upper_arm, 0.9f);
    EXPECT_EQ(s.forearm, 1.15f);
    EXPECT_EQ(s.thigh, 1.328f);
    EXPECT_EQ(s.shin, 1.701f);
}

// These are the linkage values both reference rows carry. The shown tests apply them only to cr125
// and crf450(2011), not to every row.
void expect_honda_linkage(const BikeSpec& b)
{
    const ShockLinkage& k = b.shock_linkage;
    EXPECT_EQ(k.knee_compression, 0.283652f);
    EXPECT_EQ(k.full_compression, 0.413386f);
    EXPECT_EQ(k.travel, 0.530304f);
    EXPECT_EQ(k.knee_position, 0.75f);
    EXPECT_EQ(k.slope_start, 0.315039f);
    EXPECT_EQ(k.slope_knee, 0.460479f);
    EXPECT_EQ(k.slope_end, 0.607049f);
}

}  // namespace

TEST(sim_bike_table, eighty_rows_in_table_order)
{
    // This is an ASSERT so the loop never indexes from a null table.
    ASSERT_NE(bike_table(), nullptr);
    for (int32_t i = 0; i < kBikeCount; i++) {
        EXPECT_STREQ(bike_record(i).name, kNames[i]) << i;
        // Each record must be the element at the same offset in the array bike_table returns, not
        // a separate object.
        EXPECT_EQ(&bike_record(i), bike_table() + i);
    }
}

TEST(sim_bike_table, lookup_by_exact_name)
{
    // Every listed name must map back to its own index, so a duplicate name in the table would
    // fail here.
    for (int32_t i = 0; i < kBikeCount; i++)
        EXPECT_EQ(bike_lookup(kNames[i]), i) << kNames[i];
    EXPECT_EQ(bike_lookup("CR125"), -1);         // case matters
    // A trailing space is not trimmed.
    EXPECT_EQ(bike_lookup("cr125 "), -1);
    EXPECT_EQ(bike_lookup("crf250"), -1);        // old names are mapped elsewhere
    // A name cut short before its closing parenthesis doesn't match any prefix.
    EXPECT_EQ(bike_lookup("crf450(2011"), -1);
    EXPECT_EQ(bike_lookup(""), -1);
    // A null name must return -1, the same answer as for an unknown name.
    EXPECT_EQ(bike_lookup(nullptr), -1);
}

TEST(sim_bike_table, classes)
{
    std::map<std::string, int> count;
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& b = bike_record(i);
        std::string cls = b.bike_class;
        // operator[] starts a missing class at 0.
        count[cls]++;
        switch (kind_of(b.name)) {
        case kFifty: EXPECT_EQ(cls, "50") << b.name; break;
        case kTwoStroke125: EXPECT_EQ(cls, "125") << b.name; break;
        case kTwoStroke250: EXPECT_EQ(cls, "250") << b.name; break;
        case kFourStroke250: EXPECT_EQ(cls, "250f") << b.name; break;
        case kFourStroke450: EXPECT_EQ(cls, "450f") << b.name; break;
        // A 350 may race in either four-stroke class.
        case kFourStroke350: EXPECT_TRUE(cls == "250f" || cls == "450f") << b.name; break;
        }
    }
    // The names give 36 four-stroke 250s and 27 450s. The counts of 38 and 28 therefore mean two
    // of the three 350s are class 250f and one is class 450f.
    EXPECT_EQ(count["50"], 4);
    EXPECT_EQ(count["125"], 5);
    EXPECT_EQ(count["250"], 5);
    EXPECT_EQ(count["250f"], 38);
    EXPECT_EQ(count["450f"], 28);
    // The lookups just above insert all five expected keys, so a size of exactly 5 means no row
    // carries any other class string.
    EXPECT_EQ(count.size(), 5u);
}

TEST(sim_bike_table, cr125_row_as_given)
{
    // Both reference-row tests look a row up by name, so they also depend on bike_lookup.
    const BikeSpec& b = bike_record(bike_lookup("cr125"));
    EXPECT_STREQ(b.bike_class, "125");
    expect_shared_chassis(b);
    EXPECT_EQ(b.frame_mass, 3.65375f);
    EXPECT_EQ(b.fork_mass, 0.7396875f);
    EXPECT_EQ(b.fork_spring_rate[0], 322.545f);
    EXPECT_EQ(b.fork_spring_rate[1], 860.120f);
    EXPECT_EQ(b.fork_damping.compression, 60.0f);
    EXPECT_EQ(b.fork_damping.compression_knee, 60.0f);
    EXPECT_EQ(b.fork_damping.rebound, 30.0f);
    EXPECT_EQ(b.fork_damping.rebound_knee, 30.0f);
    EXPECT_EQ(b.swingarm_half_mass, 0.541875f);
    EXPECT_EQ(b.shock_spring_rate[0], 1814.3163f);
    EXPECT_EQ(b.shock_spring_rate[1], 4502.1919f);
    EXPECT_EQ(b.shock_damping.compression, 800.0f);
    EXPECT_EQ(b.shock_damping.compression_knee, 200.0f);
    EXPECT_EQ(b.shock_damping.rebound, 600.0f);
    EXPECT_EQ(b.shock_damping.rebound_knee, 150.0f);
    expect_honda_linkage(b);
    EXPECT_EQ(b.primary_ratio, 3.15f);
    EXPECT_EQ(b.front_sprocket, 13.0f);
    EXPECT_EQ(b.rear_sprocket, 52.0f);
    // The sixth slot holds -1. The gearing test requires slots past bike_gear_count to be at or
    // below zero.
    const float gears[kGearCount] = {2.3571f, 1.8667f, 1.5789f, 1.2941f, 1.1333f, -1.0f};
    for (int g = 0; g < kGearCount; g++)
        EXPECT_EQ(b.gear_ratio[g], gears[g]) << g;
    EXPECT_EQ(b.engine_inertia, 0.0048828f);
    const float closed[10] = {2, 2, 1, 0, -1, -1.2f, -1.4f, -1.6f, -1.8f, -2};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(b.closed_throttle[i], closed[i]) << i;
    EXPECT_EQ(b.closed_throttle[22], -10.0f);  // 11,000 rpm
    // Indices 0-4 cover 0-2,000 rpm, where the curve is flat.
    for (int i = 0; i <= 4; i++)
        EXPECT_EQ(b.full_throttle[i], 5.0f) << i;
    EXPECT_EQ(b.full_throttle[5], 5.7f);
    EXPECT_EQ(b.full_throttle[20], 15.97f);
    EXPECT_EQ(peak_index(b), 20);
    EXPECT_EQ(b.full_throttle[24], 12.74f);
    // The curve crosses zero between 12,500 and 13,000 rpm, which the top-speed test pins at
    // exactly 13,000.
    EXPECT_EQ(b.full_throttle[25], 2.10f);
    EXPECT_EQ(b.full_throttle[26], 0.0f);
    for (int i = 27; i < kTorquePoints; i++)
        EXPECT_LT(b.full_throttle[i], 0.0f) << i;
    EXPECT_EQ(b.shift_down_rpm, 9400.0f);
    EXPECT_EQ(b.shift_up_rpm, 12000.0f);
    // At 12,750 rpm, torque_at reads halfway between 2.10 and 0, giving 1.05 ≥ 0. At 13,750 it
    // reads between negative points, which is what the limiter checks require.
    EXPECT_EQ(b.max_rpm, 12750.0f);
    EXPECT_EQ(b.rider_mass, 4.6875f);
    EXPECT_STREQ(b.file[kFileFrameModel], "@cr125_frame.rg");
    EXPECT_STREQ(b.file[kFileFrameShape], "@generic_frame.shp");
    EXPECT_STREQ(b.file[kFileBikeTexture], "@cr125.png");
}

TEST(sim_bike_table, crf450_2011_row_as_given)
{
    const BikeSpec& b = bike_record(bike_lookup("crf450(2011)"));
    EXPECT_STREQ(b.bike_class, "450f");
    expect_shared_chassis(b);
    EXPECT_EQ(b.frame_mass, 4.735f);
    EXPECT_EQ(b.fork_mass, 0.703125f);
    EXPECT_EQ(b.fork_spring_rate[0], 376.303f);
    EXPECT_EQ(b.fork_spring_rate[1], 913.878f);
    EXPECT_EQ(b.fork_damping.compression, 60.0f);
    EXPECT_EQ(b.fork_damping.compression_knee, 60.0f);
    EXPECT_EQ(b.fork_damping.rebound, 32.0f);
    EXPECT_EQ(b.fork_damping.rebound_knee, 30.0f);
    EXPECT_EQ(b.swingarm_half_mass, 0.5025f);
    EXPECT_EQ(b.shock_spring_rate[0], 2486.2854f);
    EXPECT_EQ(b.shock_spring_rate[1], 5174.1606f);
    EXPECT_EQ(b.shock_damping.compression, 800.0f);
    EXPECT_EQ(b.shock_damping.compression_knee, 200.0f);
    EXPECT_EQ(b.shock_damping.rebound, 650.0f);
    EXPECT_EQ(b.shock_damping.rebound_knee, 150.0f);
    expect_honda_linkage(b);
    EXPECT_EQ(b.primary_ratio, 2.73913f);
    EXPECT_EQ(b.front_sprocket, 13.0f);
    EXPECT_EQ(b.rear_sprocket, 48.0f);
    const float gears[kGearCount] = {1.8f, 1.4706f, 1.2353f, 1.05f, 0.9091f, -1.0f};
    for (int g = 0; g < kGearCount; g++)
        EXPECT_EQ(b.gear_ratio[g], gears[g]) << g;
    EXPECT_EQ(b.engine_inertia, 0.0088501f);
    const float closed[9] = {2, 2, 1, 0, -1, -1, -2, -2, -3};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(b.closed_throttle[i], closed[i]) << i;
    for (int i = 0; i <= 4; i++)
        EXPECT_EQ(b.full_throttle[i], 5.0f) << i;
    // Index 13 is 6,500 rpm, below the 7,000 rpm floor of the 450f class. This is why the curve
    // test gives this row its own range.
    EXPECT_EQ(b.full_throttle[13], 34.6f);
    EXPECT_EQ(peak_index(b), 13);
    EXPECT_EQ(b.full_throttle[23], 20.0f);
    // max_rpm of 12,000 lands exactly on index 24. torque_at then returns exactly 0, which just
    // passes the "still pulling at max rpm" check.
    EXPECT_EQ(b.full_throttle[24], 0.0f);
    EXPECT_EQ(b.full_throttle[25], -10.0f);
    // Past point 25 each value must fall strictly, not merely stay level.
    for (int i = 26; i < kTorquePoints; i++)
        EXPECT_LT(b.full_throttle[i], b.full_throttle[i - 1]) << i;
    EXPECT_EQ(b.shift_down_rpm, 6000.0f);
    EXPECT_EQ(b.shift_up_rpm, 10500.0f);
    EXPECT_EQ(b.max_rpm, 12000.0f);
    EXPECT_EQ(b.rider_mass, 5.46875f);
}

TEST(sim_bike_table, every_chassis_is_the_shared_one)
{
    for (int32_t i = 0; i < kBikeCount; i++)
        expect_shared_chassis(bike_record(i));
}

TEST(sim_bike_table, torque_curves_fit_their_class)
{
    struct Range {
        double torque_low, torque_high, rpm_low, rpm_high;
    };
    // Rows are indexed by Kind, so they must stay in enum order. Peak rpm is always a multiple of
    // 500 because it comes from a table index.
    const Range ranges[] = {
        {3.0, 6.0, 10000, 12000},    // 50
        {15.0, 17.0, 10000, 11000},  // 125
        {27.0, 32.0, 7500, 8500},    // 250 two-stroke
        {18.5, 20.5, 9000, 10500},   // 250f
        {25.0, 28.5, 8500, 10000},   // 350f
        {35.0, 40.0, 7000, 8000},    // 450f
    };
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& b = bike_record(i);
        SCOPED_TRACE(b.name);
        Kind kind = kind_of(b.name);
        int peak = peak_index(b);
        double peak_torque = b.full_throttle[peak];
        double peak_rpm = peak * 500.0;
        Range r = ranges[kind];
        if (std::string(b.name) == "crf450(2011)")
            r = {34.0, 40.0, 6500, 8000};  // the older 450 peaks a little lower and earlier
        EXPECT_GE(peak_torque, r.torque_low);
        EXPECT_LE(peak_torque, r.torque_high);
        EXPECT_GE(peak_rpm, r.rpm_low);
        EXPECT_LE(peak_rpm, r.rpm_high);
        // Flat at idle, rising to one peak, falling past it.
        for (int k = 1; k <= 4; k++)
            EXPECT_EQ(b.full_throttle[k], b.full_throttle[0]) << k;
        EXPECT_GT(b.full_throttle[0], 0.0f);
        // Torque at idle must be under 35% of the peak. For cr125 that is 5.0 against 0.35 × 15.97
        // ≈ 5.59.
        EXPECT_LT(b.full_throttle[0], 0.35 * peak_torque);
        for (int k = 5; k <= peak; k++)
            EXPECT_GE(b.full_throttle[k], b.full_throttle[k - 1]) << k;
        for (int k = peak + 1; k < kTorquePoints; k++)
            EXPECT_LE(b.full_throttle[k], b.full_throttle[k - 1]) << k;
        // Engine braking: pushes only near idle, then brakes harder with rpm,
        // and never drives harder than an open throttle.
        EXPECT_GT(b.closed_throttle[0], 0.0f);
        EXPECT_EQ(b.closed_throttle[3], 0.0f);  // idles at 1,500 rpm
        // Starting at 2, the step from index 0 to 1 is never compared; only the values from index
        // 1 onward must not rise.
        for (int k = 2; k < kTorquePoints; k++)
            EXPECT_LE(b.closed_throttle[k], b.closed_throttle[k - 1]) << k;
        // Up to the limiter; past it both only hold the engine back.
        for (int k = 0; k < kTorquePoints && b.full_throttle[k] > 0; k++)
            EXPECT_GE(b.full_throttle[k], b.closed_throttle[k]) << k;
        // The limiter: still pulling at the maximum rpm, pulling back 1,000
        // rpm later; shifting happens inside that band.
        EXPECT_GE(torque_at(b.full_throttle, b.max_rpm), 0.0);
        EXPECT_LT(torque_at(b.full_throttle, b.max_rpm + 1000), 0.0);
        // Shifting up must happen past the peak, inside the band between the peak and max_rpm.
        EXPECT_GT(b.shift_up_rpm, peak_rpm);
        EXPECT_LT(b.shift_down_rpm, b.shift_up_rpm);
        EXPECT_LE(b.shift_up_rpm, b.max_rpm);
        // cr125 shifts up at 12,000 rpm, index 24, where 12.74 is well above half of 15.97.
        EXPECT_GT(torque_at(b.full_throttle, b.shift_up_rpm), 0.5 * peak_torque);
    }
}

TEST(sim_bike_table, engine_sizes_in_order)
{
    double torque[6] = {};
    double inertia[6] = {};
    int count[6] = {};
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& b = bike_record(i);
        Kind kind = kind_of(b.name);
        // Peak torque and inertia are summed per kind and then averaged, so one odd row can pass
        // if its kind's mean still keeps the order.
        torque[kind] += b.full_throttle[peak_index(b)];
        inertia[kind] += b.engine_inertia;
        count[kind]++;
        EXPECT_GT(b.engine_inertia, 0.0015f) << b.name;
        EXPECT_LT(b.engine_inertia, 0.01f) << b.name;
    }
    for (int k = 0; k < 6; k++) {
        // This is an ASSERT so a kind with no rows stops the test instead of dividing by zero.
        ASSERT_GT(count[k], 0);
        torque[k] /= count[k];
        inertia[k] /= count[k];
    }
    // A 50 is far below a 125; each bigger engine pulls harder and spins a
    // heavier crank.
    EXPECT_LT(torque[kFifty] * 3, torque[kTwoStroke125]);
    EXPECT_LT(torque[kTwoStroke125], torque[kFourStroke250]);
    EXPECT_LT(torque[kFourStroke250], torque[kFourStroke350]);
    EXPECT_LT(torque[kFourStroke350], torque[kFourStroke450]);
    // Two-stroke 250s must outpull four-stroke 250s on average. They are not ranked against the
    // 350s or 450s.
    EXPECT_LT(torque[kFourStroke250], torque[kTwoStroke250]);
    EXPECT_LT(inertia[kFifty], inertia[kTwoStroke125]);
    EXPECT_LT(inertia[kTwoStroke125], inertia[kFourStroke250]);
    EXPECT_LT(inertia[kFourStroke250], inertia[kFourStroke350]);
    EXPECT_LT(inertia[kFourStroke350], inertia[kFourStroke450]);
}

TEST(sim_bike_table, gearing)
{
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& b = bike_record(i);
        SCOPED_TRACE(b.name);
        int gears = bike_gear_count(b);
        // The 50s have six gears; every other row has five.
        EXPECT_EQ(gears, kind_of(b.name) == kFifty ? 6 : 5);
        for (int g = gears; g < kGearCount; g++)
            EXPECT_LE(b.gear_ratio[g], 0.0f) << "gear " << g;
        for (int g = 1; g < gears; g++) {
            EXPECT_LT(b.gear_ratio[g], b.gear_ratio[g - 1]) << "gear " << g;
            // An automatic upshift must not land below the downshift rpm, or
            // the box would hunt between two gears.
            EXPECT_GT(b.shift_up_rpm * b.gear_ratio[g] / b.gear_ratio[g - 1], b.shift_down_rpm) << "gear " << g;
        }
        EXPECT_GE(b.gear_ratio[0], 1.7f);
        EXPECT_LE(b.gear_ratio[0], 2.6f);
        EXPECT_GE(b.gear_ratio[gears - 1], 0.85f);
        EXPECT_LE(b.gear_ratio[gears - 1], 1.25f);
        EXPECT_GE(b.primary_ratio, 2.4f);
        EXPECT_LE(b.primary_ratio, 4.3f);
        EXPECT_GE(b.front_sprocket, 12.0f);
        EXPECT_LE(b.front_sprocket, 14.0f);
        EXPECT_GE(b.rear_sprocket, 47.0f);
        EXPECT_LE(b.rear_sprocket, 58.0f);
        // The sprockets must be whole tooth counts even though they are stored as floats.
        EXPECT_EQ(b.front_sprocket, std::floor(b.front_sprocket));
        EXPECT_EQ(b.rear_sprocket, std::floor(b.rear_sprocket));
        // Top gear at max_rpm and first gear at shift_up_rpm, both from wheel_speed_mph on the
        // row's own sprockets. For cr125 they come to about 69.1 and 31.3 mph.
        double top = wheel_speed_mph(b, gears - 1, b.max_rpm);
        double first = wheel_speed_mph(b, 0, b.shift_up_rpm);
        EXPECT_GE(top, 40.0);
        EXPECT_LE(top, 120.0);
        EXPECT_GE(first, 15.0);
        EXPECT_LE(first, 50.0);
    }
}

// With no air drag in the simulation only the limiter holds a bike back in
// top gear, so its gearing alone sets its top speed; every row must top out
// about where a real bike of its class does.
TEST(sim_bike_table, top_speed_fits_the_class)
{
    struct Band {
        double low, high;  // mph
    };
    // Bands are indexed by Kind, in enum order. A 350 of class 450f is still checked against the
    // 350f band.
    const Band bands[] = {
        {35.0, 45.0},  // 50
        {55.0, 65.0},  // 125
        {60.0, 70.0},  // 250 two-stroke
        {60.0, 70.0},  // 250f
        {63.0, 72.0},  // 350f
        {65.0, 75.0},  // 450f
    };
    // Faster than their class, and why:
    // - cr125 (13/52, 70.4 mph) and crf450(2011) (13/48, 100.9 mph) are the
    //   two reference rows, given as they are;
    // - yz250f(2016-2018) (13/53, 70.1 mph) are the default bike, whose ride
    //   tests were tuned on that gearing: on 13/54 (68.8 mph) it lands the
    //   hillside's first tabletop crossed up;
    // - rs50kx (45.4 mph) and rs50yz (46.6 mph) already run 12/58, the
    //   smallest front and largest rear sprocket the gearing test allows;
    // - every 450f: with their gearboxes and limiters even 12/56 leaves them
    //   at 79-86 mph, so they keep their stock sprockets (97-105 mph).
    // Each must still be out of its band: one that fits belongs off the list.
    const std::set<std::string> exempt = {"cr125",  "crf450(2011)", "yz250f(2016)", "yz250f(2017)", "yz250f(2018)",
                                          "rs50kx", "rs50yz"};

    // The reference rows' limiters are where their tables say.
    EXPECT_EQ(zero_torque_rpm(bike_record(bike_lookup("cr125"))), 13000.0);
    EXPECT_EQ(zero_torque_rpm(bike_record(bike_lookup("crf450(2011)"))), 12000.0);

    int checked = 0;
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& b = bike_record(i);
        SCOPED_TRACE(b.name);
        Kind kind = kind_of(b.name);
        ASSERT_GT(zero_torque_rpm(b), 0.0);
        double mph = limiter_speed_mph(b);
        const Band& band = bands[kind];
        bool inside = mph >= band.low && mph <= band.high;
        // Exempt rows and every 450-named row must lie outside their band. A row that has come to
        // fit fails here, so the list above stays accurate.
        if (exempt.count(b.name) || kind == kFourStroke450) {
            EXPECT_FALSE(inside) << mph << " mph now fits " << band.low << "-" << band.high;
            continue;
        }
        EXPECT_GE(mph, band.low);
        EXPECT_LE(mph, band.high);
        checked++;
    }
    // 80 rows less 33 leaves 47 rows checked against their band. A row wrongly skipped or added
    // changes this count.
    EXPECT_EQ(checked, kBikeCount - 33);  // less the 27 450s and the six other rows above
}

TEST(sim_bike_table, masses)
{
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& b = bike_record(i);
        SCOPED_TRACE(b.name);
        EXPECT_GE(b.frame_mass, 3.0f);
        EXPECT_LE(b.frame_mass, 5.0f);
        EXPECT_GE(b.fork_mass, 0.65f);
        EXPECT_LE(b.fork_mass, 0.8f);
        EXPECT_GE(b.swingarm_half_mass, 0.45f);
        EXPECT_LE(b.swingarm_half_mass, 0.6f);
        EXPECT_GE(b.rider_mass, 3.5f);
        EXPECT_LE(b.rider_mass, 6.0f);
        // The bike's own weight, with both fork bodies carrying the fork mass.
        double bike = b.frame_mass + 2 * b.fork_mass + 2 * b.swingarm_half_mass + b.front_wheel.mass +
                      b.front_wheel.hub_mass + b.rear_wheel.mass + b.rear_wheel.hub_mass;
        // The factor 32 matches standard gravity in ft/s², in keeping with the feet used for
        // speeds, which turns the summed mass into the weight band checked here.
        EXPECT_GE(bike * 32.0, 200.0);
        EXPECT_LE(bike * 32.0, 290.0);
    }
    const BikeSpec& light = bike_record(bike_lookup("cr125"));
    const BikeSpec& heavy = bike_record(bike_lookup("crf450(2011)"));
    // The reference rows themselves keep the light/heavy order.
    EXPECT_LT(light.frame_mass, heavy.frame_mass);
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& b = bike_record(i);
        Kind kind = kind_of(b.name);
        // Two-strokes of 125 and the 50s stay under 3.8, and every 450-named row stays over 4.5.
        if (kind == kTwoStroke125 || kind == kFifty) {
            EXPECT_LT(b.frame_mass, 3.8f) << b.name;
        }
        if (kind == kFourStroke450) {
            EXPECT_GT(b.frame_mass, 4.5f) << b.name;
        }
    }
}

TEST(sim_bike_table, model_years_of_a_family_differ_a_little)
{
    std::map<std::string, std::vector<const BikeSpec*>> families;
    for (int32_t i = 0; i < kBikeCount; i++)
        families[family_of(bike_record(i).name)].push_back(&bike_record(i));
    int multi_year = 0;
    for (auto& [family, bikes] : families) {
        // Single-year families such as cr125 or kx250(2006) have nothing to compare and are
        // skipped.
        if (bikes.size() < 2)
            continue;
        multi_year++;
        double low_torque = 1e9, high_torque = 0, low_mass = 1e9, high_mass = 0;
        for (const BikeSpec* b : bikes) {
            double t = b->full_throttle[peak_index(*b)];
            low_torque = std::fmin(low_torque, t);
            high_torque = std::fmax(high_torque, t);
            low_mass = std::fmin(low_mass, b->frame_mass);
            high_mass = std::fmax(high_mass, b->frame_mass);
            // The three 350s form one family but don't share a class, as the class counts show, so
            // the class check leaves them out.
            if (kind_of(b->name) != kFourStroke350) {
                EXPECT_STREQ(b->bike_class, bikes[0]->bike_class) << b->name;
            }
        }
        // Peak torque must vary across years, but by less than 10%. Frame mass must vary by less
        // than 6%.
        EXPECT_GT(high_torque, low_torque) << family << ": the years are not all alike";
        EXPECT_LT(high_torque / low_torque, 1.1) << family;
        EXPECT_LT(high_mass / low_mass, 1.06) << family;
    }
    // At least 10 families must have more than one model year.
    EXPECT_GE(multi_year, 10);
}

TEST(sim_bike_table, suspension_values)
{
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& b = bike_record(i);
        SCOPED_TRACE(b.name);
        // Spring ranges are round kg/mm in the menu's units.
        double values[4] = {fork_rate_kg_per_mm(b.fork_spring_rate[0]), fork_rate_kg_per_mm(b.fork_spring_rate[1]),
                            shock_rate_kg_per_mm(b.shock_spring_rate[0]),
                            shock_rate_kg_per_mm(b.shock_spring_rate[1])};
        for (double v : values)
            EXPECT_NEAR(v * 100.0, std::round(v * 100.0), 0.01) << v;
        EXPECT_LT(b.fork_spring_rate[0], b.fork_spring_rate[1]);
        EXPECT_LT(b.shock_spring_rate[0], b.shock_spring_rate[1]);
        // The bounds cover the outer ends of each range: the fork's low end at least 0.2, its high
        // end at most 0.7, and the shock's low end at least 2 and high end at most 8.
        EXPECT_GE(values[0], 0.2);
        EXPECT_LE(values[1], 0.7);
        EXPECT_GE(values[2], 2.0);
        EXPECT_LE(values[3], 8.0);
        EXPECT_GT(b.fork_damping.compression, 0.0f);
        EXPECT_GT(b.fork_damping.rebound, 0.0f);
        // The rear shock must be damped harder than the fork, both in compression and in rebound.
        EXPECT_GT(b.shock_damping.compression, b.fork_damping.compression);
        EXPECT_GT(b.shock_damping.rebound, b.fork_damping.rebound);
        const ShockLinkage& k = b.shock_linkage;
        EXPECT_GT(k.travel, 0.45f);
        EXPECT_LT(k.travel, 0.6f);
        EXPECT_LT(k.knee_compression, k.full_compression);
        EXPECT_LT(k.slope_start, k.slope_knee);  // progressive
        EXPECT_LT(k.slope_knee, k.slope_end);
        // The compression rises all the way and the leverage stays positive.
        double previous = -1;
        // This samples 101 evenly spaced points from 0 to 1. previous starts at -1, so the first
        // point only has to exceed -1, and each later point must rise strictly above the one
        // before it.
        for (int s = 0; s <= 100; s++) {
            LinkagePoint p = shock_linkage(k, s / 100.0);
            EXPECT_GT(p.compression, previous) << s;
            EXPECT_GT(p.leverage, 0.0) << s;
            previous = p.compression;
        }
    }
}

TEST(sim_bike_table, file_names)
{
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& b = bike_record(i);
        SCOPED_TRACE(b.name);
        for (int f = 0; f < kBikeFileCount; f++) {
            EXPECT_EQ(b.file[f][0], '@') << f;
            // The name must be strictly shorter than kBikeFileNameSize.
            EXPECT_LT(strlen(b.file[f]), size_t(kBikeFileNameSize)) << f;
        }
        // Models and the bike texture follow the graphics prefix.
        std::string prefix = bike_graphics_prefix(i);
        ASSERT_FALSE(prefix.empty());
        // The dash is dropped to form the stem. For example, "cr125-" gives "@cr125_frame.rg" and
        // "@cr125.png", as the cr125 row test also checks.
        EXPECT_EQ(prefix.back(), '-');
        std::string stem = prefix.substr(0, prefix.size() - 1);
        EXPECT_EQ(b.file[kFileFrameModel], "@" + stem + "_frame.rg");
        EXPECT_EQ(b.file[kFileBikeTexture], "@" + stem + ".png");
        EXPECT_STREQ(b.file[kFileFrameShape], "@generic_frame.shp");
        EXPECT_STREQ(b.file[kFileRiderShape], "@generic_rider.shp");
        EXPECT_STREQ(b.file[kFileFrontWheelShape], "@front_wheel.shp");
        EXPECT_STREQ(b.file[kFileForkUpperShape], "@generic_fork_upper.shp");
    }
    // Some rows borrow another row's graphics. The 50 named rs50cr shares cr125's prefix and
    // therefore its frame model.
    EXPECT_STREQ(bike_graphics_prefix(bike_lookup("rs50cr")), "cr125-");
    EXPECT_STREQ(bike_graphics_prefix(bike_lookup("cr125")), "cr125-");
    EXPECT_STREQ(bike_graphics_prefix(bike_lookup("crf450(2016)")), "crf450v2013-");
    EXPECT_STREQ(bike_graphics_prefix(bike_lookup("yz250f_se(2006)")), "yz250f_se-");
    EXPECT_STREQ(bike_graphics_prefix(bike_lookup("rmz250(2018)")), "rmz250v2010-");
    EXPECT_STREQ(bike_record(bike_lookup("rs50cr")).file[kFileFrameModel], "@cr125_frame.rg");
}

TEST(sim_bike_table, rider_skeleton_reaches_the_bike)
{
    // Only row 0 is checked. The shared-chassis test holds grips, foot rests and limb lengths
    // equal on every row, but the seated joints are tested here alone.
    const BikeSpec& b = bike_record(0);
    const RiderSkeleton& s = b.skeleton;
    auto distance = [](const float* p, const float* q) {
        double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    for (int side = 0; side < 2; side++) {
        // Seated, the hands are at the grips and the feet on the foot rests.
        for (int a = 0; a < 3; a++) {
            // The hand is the grip offset from fork_upper_position, relative to the rider. For the
            // left side: x = -1.097, y = 2.9 + 1.145 - 4.5 = -0.455, z = 2.16 + 0.753 - 4.12 =
            // -1.207.
            double grip = b.fork_upper_position[a] + s.grip[side][a] - b.rider_position[a];
            // The left foot works out to x = -0.6, y = 1.98 - 0.557 - 4.5 = -3.077, z = 3.6 +
            // 0.584 - 4.12 = 0.064.
            double rest = b.frame_position[a] + s.foot_rest[side][a] - b.rider_position[a];
            EXPECT_NEAR(s.hand[side][a], grip, 1e-3) << side << " " << a;
            EXPECT_NEAR(s.foot[side][a], rest, 1e-3) << side << " " << a;
        }
        // Arms and legs bend at the seated pose's elbows and knees.
        EXPECT_LT(distance(s.shoulder[side], s.hand[side]), 0.95 * (s.upper_arm + s.forearm));
        EXPECT_LT(distance(s.hip[side], s.foot[side]), 0.95 * (s.thigh + s.shin));
        // Each segment must keep its own length within 0.01, so the elbow and knee lie on both
        // spheres.
        EXPECT_NEAR(distance(s.shoulder[side], s.elbow[side]), s.upper_arm, 0.01);
        EXPECT_NEAR(distance(s.elbow[side], s.hand[side]), s.forearm, 0.01);
        EXPECT_NEAR(distance(s.hip[side], s.knee[side]), s.thigh, 0.01);
        EXPECT_NEAR(distance(s.knee[side], s.foot[side]), s.shin, 0.01);
        // Left is -x.
        EXPECT_EQ(s.shoulder[0][0] < 0, true);
        EXPECT_EQ(s.shoulder[1][0] > 0, true);
    }
    // Only the fourth component of each limb sphere is checked, and it must be positive.
    for (int l = 0; l < kLimbSpheres; l++)
        EXPECT_GT(s.limb_sphere[l][3], 0.0f) << l;
}
