// Engine, clutch, gearbox and brakes: gear selection and shifting, the
// torque tables, the driveline as numbers, and then bikes in the real
// physics world on flat ground: the torques the driveline puts on the
// bodies, the brake motors and their assists, wheelie prevention, the
// automatic shift, engine braking, and a bike that rides off, shifts up and
// brakes to a stop.
#include "sim/drivetrain.h"

#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/world.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kTicsPerSecond = 128;
constexpr double kH = kSimTicLength;

const BikeSpec& bike_named(const char* name)
{
    int32_t index = bike_lookup(name);
    EXPECT_GE(index, 0) << name;
    return bike_record(index < 0 ? 0 : index);
}

BikeSpec bike_with_gears(std::vector<float> ratios)
{
    BikeSpec bike = bike_named("cr125");
    for (int32_t g = 0; g < kGearCount; g++)
        bike.gear_ratio[g] = ratios[size_t(g)];
    return bike;
}

// A rider record with a bike but no bodies: enough for everything that does
// not read the world.
RiderSlot bodiless_rider(const char* bike)
{
    RiderSlot r{};
    r.parts.bike = bike_lookup(bike);
    r.setup = rider_setup_at_creation();
    final_drive_update(r);
    return r;
}

double rad_per_s(double rpm)
{
    return rpm / kRadPerSecToRpm;
}

}  // namespace

// ---------------------------------------------------------------- gears

TEST(GearSelection, TakesTheHighestGearAtOrBelowTheRequest)
{
    struct Case {
        const char* what;
        std::vector<float> ratios;
        int32_t request;
        int32_t gear;
    };
    const std::vector<float> five = {2.3571f, 1.8667f, 1.5789f, 1.2941f, 1.1333f, -1.0f};
    const std::vector<float> six = {2.4f, 2.0f, 1.7f, 1.5f, 1.3f, 1.2f};
    const Case cases[] = {
        {"five speed, sixth asked", five, 5, 4},
        {"five speed, far above", five, 100, 4},
        {"five speed, top", five, 4, 4},
        {"five speed, third", five, 2, 2},
        {"first", five, 0, 0},
        {"below first", five, -3, 0},
        {"six speed, sixth", six, 5, 5},
        {"six speed, above", six, 9, 5},
        {"a gap is stepped over", {2.0f, 1.6f, 1.3f, -1.0f, 1.0f, 0.9f}, 3, 2},
        {"above a gap", {2.0f, 1.6f, 1.3f, -1.0f, 1.0f, 0.9f}, 4, 4},
        {"only three down, then second", {2.0f, 1.5f, -1.0f, -1.0f, -1.0f, -1.0f}, 5, 1},
        {"three down reaches second", {2.0f, 1.5f, -1.0f, -1.0f, -1.0f, -1.0f}, 4, 1},
        {"one gear: three down finds it", {2.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f}, 3, 0},
        {"one gear: no second either", {2.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f}, 5, 0},
        {"a zero ratio is no gear", {2.0f, 1.5f, 1.2f, 0.0f, -1.0f, -1.0f}, 3, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gear_select(bike_with_gears(c.ratios), c.request), c.gear) << c.what;

    // The table's five-speed bikes end at index 4, asked for sixth.
    const BikeSpec& cr125 = bike_named("cr125");
    ASSERT_EQ(bike_gear_count(cr125), 5);
    EXPECT_EQ(gear_select(cr125, 5), 4);
}

TEST(ManualShift, OnePressShiftsOnceAndReleasingReArms)
{
    RiderSlot r = bodiless_rider("cr125");  // five gears
    struct Step {
        const char* what;
        int32_t request;
        bool crashed;
        int32_t gear;
    };
    const Step steps[] = {
        {"up", 1, false, 1},
        {"held", 1, false, 1},
        {"still held", 1, false, 1},
        {"released", 0, false, 1},
        {"up again", 1, false, 2},
        {"straight to down", -1, false, 1},
        {"down held", -1, false, 1},
        {"out of range up", 2, false, 1},
        {"out of range down", -5, false, 1},
        {"released", 0, false, 1},
        {"crashed: ignored", 1, true, 1},
        {"up after the crash", 1, false, 2},
        {"released", 0, false, 2},
        {"up", 1, false, 3},
        {"released", 0, false, 3},
        {"up to the top", 1, false, 4},
        {"released", 0, false, 4},
        {"up from the top stays", 1, false, 4},
        {"released", 0, false, 4},
    };
    for (const Step& s : steps) {
        r.state.crash_counter = s.crashed ? 10 : 0;
        shift_request(r, s.request);
        EXPECT_EQ(r.drive.gear, s.gear) << s.what;
    }

    // Down from first stays in first.
    r.drive.gear = 0;
    r.drive.last_shift = 0;
    shift_request(r, -1);
    EXPECT_EQ(r.drive.gear, 0);
    EXPECT_EQ(r.drive.last_shift, -1);
}

TEST(FinalDrive, RearOverFrontTeethWithClampedAdjustments)
{
    const BikeSpec& cr125 = bike_named("cr125");  // 13 / 52
    ASSERT_EQ(cr125.front_sprocket, 13.0f);
    ASSERT_EQ(cr125.rear_sprocket, 52.0f);
    struct Case {
        int32_t front, rear;
        float ratio;
    };
    const Case cases[] = {
        {0, 0, 4.0f},
        {1, 0, 52.0f / 14.0f},
        {0, -2, 50.0f / 13.0f},
        {-2, 2, 54.0f / 11.0f},
        {9, -9, 50.0f / 15.0f},  // clamped to +-2
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(final_drive_ratio(cr125, c.front, c.rear), c.ratio) << c.front << " " << c.rear;

    // Whole teeth only, and never fewer than three.
    BikeSpec tiny = cr125;
    tiny.front_sprocket = 4.0f;
    tiny.rear_sprocket = 10.7f;
    EXPECT_FLOAT_EQ(final_drive_ratio(tiny, -2, 0), 10.0f / 3.0f);
    EXPECT_FLOAT_EQ(final_drive_ratio(tiny, 0, 1), 11.0f / 4.0f);

    // The rider's own ratio follows its setup.
    RiderSlot r = bodiless_rider("cr125");
    EXPECT_FLOAT_EQ(r.drive.final_drive, 4.0f);
    r.setup.front_sprocket_adjustment = -1;
    r.setup.rear_sprocket_adjustment = 2;
    final_drive_update(r);
    EXPECT_FLOAT_EQ(r.drive.final_drive, 54.0f / 12.0f);
}

// ---------------------------------------------------------------- engine

TEST(EngineTorque, ReadsTheTablesAtTheirPointsAndLinearlyBetween)
{
    const BikeSpec& bike = bike_named("crf450(2011)");
    auto blend = [](double closed, double full, double throttle) { return closed + throttle * (full - closed); };
    auto between = [](const float* t, int i, double f) { return t[i] + (double(t[i + 1]) - t[i]) * f; };
    const float* a = bike.closed_throttle;
    const float* b = bike.full_throttle;
    struct Case {
        double rpm;
        double throttle;
        double torque;
    };
    const Case cases[] = {
        {6500, 1.0, b[13]},
        {6500, 0.0, a[13]},
        {6500, 0.25, blend(a[13], b[13], 0.25)},
        {0, 1.0, b[0]},
        {6750, 1.0, between(b, 13, 0.5)},
        {6750, 0.6, blend(between(a, 13, 0.5), between(b, 13, 0.5), 0.6)},
        {11900, 1.0, between(b, 23, 0.8)},
        {24500, 1.0, b[49]},
        {30000, 0.5, blend(a[49], b[49], 0.5)},
        {-2000, 1.0, b[0]},
        {NAN, 1.0, b[0]},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(engine_table_torque(bike, c.rpm, c.throttle), c.torque, 1e-5) << c.rpm << " " << c.throttle;
    // The peak of the table is where the bike table says it is.
    EXPECT_NEAR(engine_table_torque(bike, 6500, 1.0), 34.6, 0.05);

    // The rider's torque is the table at its engine speed and throttle.
    RiderSlot r = bodiless_rider("crf450(2011)");
    r.setup.assists = 0;
    r.drive.engine_speed = rad_per_s(6750);
    r.controls.throttle = 0.6f;
    EXPECT_NEAR(engine_torque(r), engine_table_torque(bike, 6750, 0.6), 1e-3);
    EXPECT_NEAR(engine_rpm(r), 6750, 1e-9);
}

// ---------------------------------------------------------------- driveline

namespace {

// A yz250f-like driveline in second gear, wheel at rest.
DrivelineInput driveline_case(double rpm, double windup, double clutch)
{
    DrivelineInput in{};
    in.engine_speed = rad_per_s(rpm);
    in.windup = windup;
    in.wheel_angle = 0.0;
    in.wheel_rate = 0.0;
    in.ratio = 22.1;
    in.clutch = clutch;
    in.auto_clutch_rpm = 5000;
    in.engine_torque = 15.0;
    in.stiffness = 7500;
    in.damping = 0.75;
    in.inertia = 0.006;
    in.tic_length = kH;
    return in;
}

double raw_torque(const DrivelineInput& in)
{
    double damping = std::clamp(in.damping * (in.engine_speed - in.wheel_rate * in.ratio), -500.0, 500.0);
    return damping + in.stiffness * (in.windup - in.wheel_angle);
}

}  // namespace

TEST(Driveline, AutomaticClutchOpenAtItsRpmAndClosedTwoThousandAbove)
{
    struct Case {
        double rpm;
        double engagement;
    };
    const Case cases[] = {{4000, 0.0}, {5000, 0.0}, {5500, 0.25}, {6000, 0.5}, {7000, 1.0}, {9000, 1.0}};
    for (const Case& c : cases) {
        DrivelineInput in = driveline_case(c.rpm, 0.05, 1.0);
        DrivelineResult out = driveline_advance(in);
        double q = raw_torque(in);
        ASSERT_GT(q, 0.0);
        EXPECT_NEAR(out.clutch, c.engagement, 1e-12) << c.rpm;
        EXPECT_NEAR(out.torque, q * c.engagement * c.engagement, 1e-9) << c.rpm;
        EXPECT_NEAR(out.engine_speed, in.engine_speed + kH * (in.engine_torque - out.torque / in.ratio) / in.inertia,
                    1e-9)
            << c.rpm;
    }
    // The rider's own lever still counts when it is the smaller.
    DrivelineInput in = driveline_case(9000, 0.05, 0.5);
    EXPECT_NEAR(driveline_advance(in).torque, raw_torque(in) * 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(auto_clutch_limit(5000, 5000), 0.0);
    EXPECT_DOUBLE_EQ(auto_clutch_limit(7000, 5000), 1.0);
    EXPECT_DOUBLE_EQ(auto_clutch_limit(1500, 0), 0.75);
}

TEST(Driveline, EngineBrakingGoesThroughTheAutomaticClutch)
{
    // The wheel turns faster than the engine in this gear, the wind-up is
    // behind: the wheel drives the engine at 5000 rpm, where the automatic
    // clutch would be fully open for drive.
    DrivelineInput in = driveline_case(5000, -0.05, 1.0);
    in.wheel_rate = rad_per_s(6000) / in.ratio;
    DrivelineResult out = driveline_advance(in);
    double q = raw_torque(in);
    ASSERT_LT(q, 0.0);
    EXPECT_DOUBLE_EQ(out.clutch, 1.0);
    EXPECT_NEAR(out.torque, q, 1e-9);
    // The wheel's pull speeds the engine up past what its own torque does.
    EXPECT_GT(out.engine_speed, in.engine_speed + kH * in.engine_torque / in.inertia);

    // With the lever half out it is cut by the lever alone.
    in.clutch = 0.5;
    EXPECT_NEAR(driveline_advance(in).torque, q * 0.25, 1e-9);
}

TEST(Driveline, OpenClutchPassesNothingAndTheWindUpFollowsTheWheel)
{
    for (double windup : {0.3, -0.3, 0.0, 2.5}) {
        DrivelineInput in = driveline_case(9000, windup, 0.0);
        in.wheel_angle = 0.7;
        in.wheel_rate = 20.0;
        DrivelineResult out = driveline_advance(in);
        EXPECT_EQ(out.torque, 0.0) << windup;
        EXPECT_DOUBLE_EQ(out.engine_speed, in.engine_speed + kH * in.engine_torque / in.inertia);
        EXPECT_NEAR(out.windup, in.wheel_angle + out.engine_speed * kH / in.ratio, 1e-12) << windup;
    }
}

TEST(Driveline, ClutchSlipsBeyondAQuarterTurnOfWindUpAndAnglesWrap)
{
    // Wound up a whole radian with the clutch in: it slips back to pi/4.
    DrivelineInput in = driveline_case(9000, 1.0, 1.0);
    DrivelineResult out = driveline_advance(in);
    EXPECT_NEAR(out.windup, kPi / 4 + out.engine_speed * kH / in.ratio, 1e-12);
    EXPECT_NEAR(out.torque, raw_torque(in), 1e-9);  // the torque of the full wind-up, this once

    // Half engaged, the slip starts at pi/8.
    in = driveline_case(9000, -0.5, 0.5);
    in.wheel_rate = rad_per_s(12000) / in.ratio;
    out = driveline_advance(in);
    EXPECT_NEAR(out.windup, -kPi / 8 + out.engine_speed * kH / in.ratio, 1e-12);

    // Across the -pi..pi seam the wind-up is the short way round.
    in = driveline_case(9000, 3.0, 1.0);
    in.wheel_angle = -3.0;
    in.engine_speed = 0.0;
    in.engine_torque = 0.0;
    out = driveline_advance(in);
    EXPECT_NEAR(out.torque, 7500 * (6.0 - 2 * kPi), 1e-6);
    EXPECT_GE(out.windup, -kPi);
    EXPECT_LE(out.windup, kPi);

    // A wind-up carried past pi comes back into range.
    in = driveline_case(12000, 3.1, 1.0);
    in.wheel_angle = 3.1;
    in.ratio = 2.0;  // a short ratio moves it 1 rad and more in a tic
    out = driveline_advance(in);
    EXPECT_GE(out.windup, -kPi);
    EXPECT_LE(out.windup, kPi);
    EXPECT_NEAR(std::remainder(out.windup - (3.1 + out.engine_speed * kH / 2.0), 2 * kPi), 0.0, 1e-9);
}

// ---------------------------------------------------------------- in the world

namespace {

// The ground: 257 x 257 samples 4 ft apart, 10 ft up, room for a ride.
constexpr int kGroundExponent = 7;
constexpr float kGroundSpacing = 4.0f;
constexpr float kGroundHeight = 10.0f;
constexpr double kStartX = 512.0;
constexpr double kStartZ = 960.0;

class Drivetrain : public testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TestDataFolder>(SL_BUILD_DIR);
        ASSERT_TRUE(sim_world_create());
        ode_messages_catch();
        ground_plane(ground, kGroundExponent, kGroundSpacing, kGroundHeight, 0, 0);
        rider = rider_create(0, kRiderLocal, bike_lookup("yz250f(2017)"), RiderIdentity{});
        ASSERT_NE(rider, nullptr);
        bike = &bike_record(rider->parts.bike);
        place();
    }
    void TearDown() override
    {
        EXPECT_EQ(ode_message_count(), 0) << ode_first_message();
        roll_hold_destroy(hold);
        rider_free_all();
        sim_world_destroy();
        data.reset();
    }

    // Back at the start, at rest, held upright with the bars straight.
    void place()
    {
        roll_hold_destroy(hold);
        rider_place(*rider, ground.terrain, kStartX, kStartZ, 0.0);
        hold = roll_hold_create(*rider);
        dJointID head = rider->parts.joint[kJointSteeringHead];
        dJointSetHingeParam(head, dParamVel, 0.0);
        dJointSetHingeParam(head, dParamFMax, 400.0);
    }
    // One tic: the world step with the control step, the drivetrain's share
    // included.
    void step()
    {
        sim_tic(ground.terrain, tic);
        tic++;
    }
    void run(double seconds)
    {
        for (int32_t i = 0; i < int32_t(seconds * kTicsPerSecond); i++)
            step();
    }
    double speed() const
    {
        const dReal* v = dBodyGetLinearVel(rider->parts.body[kBodyFrame]);
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    // Forward speed (ft/s along -z).
    double forward() const { return -dBodyGetLinearVel(rider->parts.body[kBodyFrame])[2]; }
    double wheel_rate() const { return dJointGetHingeAngleRate(rider->parts.joint[kJointRearAxle]); }
    double ratio() const
    {
        return double(bike->gear_ratio[rider->drive.gear]) * bike->primary_ratio * rider->drive.final_drive;
    }
    // Every body rolling forward at `v` ft/s, the wheels turning with it
    // and the engine in step with the rear wheel.
    void set_rolling(double v)
    {
        for (dBodyID body : rider->parts.body)
            dBodySetLinearVel(body, 0, 0, -v);
        double front = bike->front_wheel.torus_major + bike->front_wheel.torus_minor;
        double rear = bike->rear_wheel.torus_major + bike->rear_wheel.torus_minor;
        dBodySetAngularVel(rider->parts.body[kBodyFrontWheel], -v / front, 0, 0);
        dBodySetAngularVel(rider->parts.body[kBodyRearWheel], -v / rear, 0, 0);
        rider->drive.engine_speed = v / rear * ratio();
        rider->drive.windup = dJointGetHingeAngle(rider->parts.joint[kJointRearAxle]);
    }
    // The rear axle hinge turning at `rate` against the swingarm.
    void set_wheel_rate(double rate)
    {
        dVector3 axis;
        dJointGetHingeAxis(rider->parts.joint[kJointRearAxle], axis);
        const dReal* arm = dBodyGetAngularVel(rider->parts.body[kBodySwingarm]);
        double along = arm[0] * axis[0] + arm[1] * axis[1] + arm[2] * axis[2] - rate;
        dBodySetAngularVel(rider->parts.body[kBodyRearWheel], along * axis[0], along * axis[1], along * axis[2]);
    }
    double brake(int32_t joint) const { return dJointGetHingeParam(rider->parts.joint[joint], dParamFMax); }

    std::unique_ptr<TestDataFolder> data;
    TestGround ground;
    RiderSlot* rider = nullptr;
    const BikeSpec* bike = nullptr;
    dJointID hold = nullptr;
    int32_t tic = 0;
};

void torque_of(dBodyID body, double out[3])
{
    const dReal* t = dBodyGetTorque(body);
    for (int i = 0; i < 3; i++)
        out[i] = t[i];
}

// A body's own x axis in the world.
void x_axis(dBodyID body, double out[3])
{
    const dReal* rot = dBodyGetRotation(body);
    out[0] = rot[0];
    out[1] = rot[4];
    out[2] = rot[8];
}

}  // namespace

TEST_F(Drivetrain, CreationGivesTheFinalDriveOfTheStockSprockets)
{
    EXPECT_FLOAT_EQ(rider->drive.final_drive, bike->rear_sprocket / bike->front_sprocket);
}

// The driveline torque acts about the wheel's axle on the rear wheel and
// the other way about the frame's cross axis, as much as the driveline
// says; at the automatic clutch's rpm nothing at all.
TEST_F(Drivetrain, TorqueGoesOntoTheRearWheelAndBackOntoTheFrame)
{
    struct Case {
        double rpm;
        bool drives;
    };
    for (const Case c : {Case{7000, true}, Case{5000, false}, Case{4000, false}}) {
        place();
        run(0.5);
        // The tic's own control step runs the drivetrain too; the state is
        // set after it, so the step below starts from known values.
        sim_tic(ground.terrain, tic++);
        rider->controls.clutch = 1.0f;
        rider->controls.throttle = 1.0f;
        rider->drive.engine_speed = rad_per_s(c.rpm);
        rider->drive.windup = dJointGetHingeAngle(rider->parts.joint[kJointRearAxle]) + 0.02;

        DrivelineInput in{};
        in.engine_speed = rider->drive.engine_speed;
        in.windup = rider->drive.windup;
        in.wheel_angle = dJointGetHingeAngle(rider->parts.joint[kJointRearAxle]);
        in.wheel_rate = wheel_rate();
        in.ratio = ratio();
        in.clutch = rider->controls.clutch;
        in.auto_clutch_rpm = rider->setup.auto_clutch_rpm;
        in.engine_torque = engine_torque(*rider);
        in.stiffness = bike->driveline_stiffness;
        in.damping = bike->driveline_damping;
        in.inertia = bike->engine_inertia;
        in.tic_length = kH;
        DrivelineResult want = driveline_advance(in);

        double wheel_before[3], frame_before[3], wheel_after[3], frame_after[3];
        torque_of(rider->parts.body[kBodyRearWheel], wheel_before);
        torque_of(rider->parts.body[kBodyFrame], frame_before);
        drivetrain_step(*rider, 1);  // not a shifting tic
        torque_of(rider->parts.body[kBodyRearWheel], wheel_after);
        torque_of(rider->parts.body[kBodyFrame], frame_after);
        double wheel_axis[3], frame_axis[3];
        x_axis(rider->parts.body[kBodyRearWheel], wheel_axis);
        x_axis(rider->parts.body[kBodyFrame], frame_axis);
        if (c.drives)
            EXPECT_GT(want.torque, 100.0) << c.rpm;
        else
            EXPECT_EQ(want.torque, 0.0) << c.rpm;
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(wheel_after[i] - wheel_before[i], -want.torque * wheel_axis[i], 1e-6) << c.rpm;
            EXPECT_NEAR(frame_after[i] - frame_before[i], want.torque * frame_axis[i], 1e-6) << c.rpm;
        }
        EXPECT_DOUBLE_EQ(rider->drive.engine_speed, want.engine_speed);
        EXPECT_DOUBLE_EQ(rider->drive.windup, want.windup);
    }
}

TEST_F(Drivetrain, BrakesAreAxleMotorsThatTheAssistsRelease)
{
    run(0.25);
    struct Case {
        const char* what;
        uint8_t assists;
        double front_depth, front_slip;
        double rear_depth, rear_slip;
        double front, rear;  // share of the braking torque left
    };
    const uint8_t none = 0;
    const uint8_t front_abs = kAssistFrontAntilock;
    const uint8_t rear_abs = kAssistRearAntilock;
    const uint8_t stoppie = kAssistStopStoppies;
    const Case cases[] = {
        {"no assists, locked", none, 0.1, 5.0, 0.1, 5.0, 1, 1},
        {"front anti-lock, sliding", front_abs, 0.1, 2.1, 0.1, 5.0, 0, 1},
        {"front anti-lock, gripping", front_abs, 0.1, 1.9, 0.1, 0.0, 1, 1},
        {"front anti-lock, wheel in the air", front_abs, 0.0, 5.0, 0.1, 0.0, 1, 1},
        {"rear anti-lock, sliding", rear_abs, 0.1, 5.0, 0.1, 2.1, 1, 0},
        {"rear anti-lock, gripping", rear_abs, 0.1, 0.0, 0.1, 1.9, 1, 1},
        {"rear anti-lock, wheel in the air", rear_abs, 0.1, 0.0, 0.0, 5.0, 1, 1},
        {"stoppie prevention, rear in the air", stoppie, 0.1, 0.0, 0.0, 0.0, 0, 1},
        {"stoppie prevention, both down", stoppie, 0.1, 0.0, 0.1, 0.0, 1, 1},
        {"stoppie prevention, both up", stoppie, 0.0, 0.0, 0.0, 0.0, 1, 1},
        {"no stoppie prevention, rear in the air", none, 0.1, 0.0, 0.0, 0.0, 1, 1},
    };
    rider->setup.front_brake_torque = 400;
    rider->setup.rear_brake_torque = 300;
    for (const Case& c : cases) {
        for (float lever : {1.0f, 0.5f}) {
            rider->setup.assists = c.assists;
            rider->controls.front_brake = lever;
            rider->controls.rear_brake = lever;
            TireContact& front = rider->tire[0];
            TireContact& rear = rider->tire[1];
            front.depth = c.front_depth;
            rear.depth = c.rear_depth;
            // Slip at an angle, so that every component counts.
            const double f[3] = {0.6 * c.front_slip, 0.0, -0.8 * c.front_slip};
            const double b[3] = {0.0, 0.6 * c.rear_slip, 0.8 * c.rear_slip};
            std::copy(f, f + 3, front.velocity);
            std::copy(b, b + 3, rear.velocity);
            drivetrain_step(*rider, 1);
            EXPECT_DOUBLE_EQ(brake(kJointFrontAxle), 400 * lever * c.front) << c.what << " " << lever;
            EXPECT_DOUBLE_EQ(brake(kJointRearAxle), 300 * lever * c.rear) << c.what << " " << lever;
            EXPECT_EQ(dJointGetHingeParam(rider->parts.joint[kJointFrontAxle], dParamVel), 0.0);
            EXPECT_EQ(dJointGetHingeParam(rider->parts.joint[kJointRearAxle], dParamVel), 0.0);
        }
    }
}

TEST_F(Drivetrain, WheeliePreventionCutsTheThrottleWhileOnlyTheRearTouches)
{
    run(0.25);
    struct Case {
        const char* what;
        bool assist;
        double front_depth, rear_depth;
        double pitch_rate;  // about the frame's own x axis, nose up positive
        bool cut;
    };
    const Case cases[] = {
        {"rear wheel only, level", true, 0.0, 0.1, 0.0, true},
        {"rear wheel only, nose rising", true, 0.0, 0.1, 1.0, true},
        {"rear wheel only, nose falling slowly", true, 0.0, 0.1, -1.0 / 64, true},
        {"rear wheel only, nose falling", true, 0.0, 0.1, -0.1, false},
        {"both wheels down", true, 0.1, 0.1, 1.0, false},
        {"in the air", true, 0.0, 0.0, 1.0, false},
        {"front wheel only", true, 0.1, 0.0, 1.0, false},
        {"assist off", false, 0.0, 0.1, 1.0, false},
    };
    rider->controls.throttle = 1.0f;
    rider->drive.engine_speed = rad_per_s(8000);
    double full = engine_table_torque(*bike, 8000, 1.0);
    ASSERT_GT(full, 5.0);
    dBodyID frame = rider->parts.body[kBodyFrame];
    for (const Case& c : cases) {
        rider->setup.assists = c.assist ? kAssistStopWheelies : 0;
        rider->tire[0].depth = c.front_depth;
        rider->tire[1].depth = c.rear_depth;
        // The frame's own x axis in the world, whichever way it stands.
        double axis[3];
        x_axis(frame, axis);
        dBodySetAngularVel(frame, c.pitch_rate * axis[0], c.pitch_rate * axis[1], c.pitch_rate * axis[2]);
        EXPECT_DOUBLE_EQ(engine_torque(*rider), c.cut ? 0.0 : full) << c.what;
    }
    // Engine braking is left as it is.
    rider->setup.assists = kAssistStopWheelies;
    rider->tire[0].depth = 0.0;
    rider->tire[1].depth = 0.1;
    dBodySetAngularVel(frame, 0, 0, 0);
    rider->controls.throttle = 0.0f;
    double closed = engine_table_torque(*bike, 8000, 0.0);
    ASSERT_LT(closed, 0.0);
    EXPECT_DOUBLE_EQ(engine_torque(*rider), closed);
}

// Every 32nd tic, with the rear suspension loaded, the rear wheel's speed
// in this gear is held against the bike's shift points.
TEST_F(Drivetrain, AutomaticShiftingAtTheTableShiftPoints)
{
    const double up = bike->shift_up_rpm;
    const double down = bike->shift_down_rpm;
    ASSERT_LT(down, up);
    run(1.0);
    ASSERT_LT(dJointGetHingeAngle(rider->parts.joint[kJointSwingarmPivot]), -0.01) << "the rider sags the shock";

    struct Case {
        const char* what;
        int32_t gear;
        double wheel_rpm;  // engine rpm the rear wheel asks for in that gear
        int32_t tic;
        double rear_slip;
        int32_t after;
    };
    const Case cases[] = {
        {"above shift-up", 1, up + 20, 64, 0, 2},
        {"just below shift-up", 1, up - 20, 64, 0, 1},
        {"just above shift-down", 2, down + 20, 64, 0, 2},
        {"below shift-down", 2, down - 20, 64, 0, 1},
        {"first stays first", 0, down - 20, 64, 0, 0},
        {"top stays top", 4, up + 500, 64, 0, 4},
        {"not a shifting tic", 1, up + 20, 65, 0, 1},
        {"tic 0 shifts", 1, up + 20, 0, 0, 2},
        {"spinning rear wheel", 1, up + 20, 64, 2.5, 1},
        {"rear wheel slipping a little", 1, up + 20, 64, 1.5, 2},
    };
    rider->setup.assists |= kAssistAutoShift;
    for (const Case& c : cases) {
        rider->drive.gear = c.gear;
        rider->tire[1].depth = 0.05;
        rider->tire[1].velocity[0] = c.rear_slip;
        rider->tire[1].velocity[1] = 0.0;
        rider->tire[1].velocity[2] = 0.0;
        set_wheel_rate(c.wheel_rpm / kRadPerSecToRpm / ratio());
        drivetrain_step(*rider, c.tic);
        EXPECT_EQ(rider->drive.gear, c.after) << c.what;
    }

    // Off, nothing shifts.
    rider->setup.assists &= uint8_t(~kAssistAutoShift);
    rider->drive.gear = 1;
    set_wheel_rate((up + 20) / kRadPerSecToRpm / ratio());
    drivetrain_step(*rider, 64);
    EXPECT_EQ(rider->drive.gear, 1);

    // An unloaded rear suspension (the bike just placed, fully extended)
    // holds the gear too.
    place();
    rider->setup.assists |= kAssistAutoShift;
    ASSERT_GE(dJointGetHingeAngle(rider->parts.joint[kJointSwingarmPivot]), -0.01);
    rider->drive.gear = 1;
    set_wheel_rate((up + 20) / kRadPerSecToRpm / ratio());
    drivetrain_step(*rider, 64);
    EXPECT_EQ(rider->drive.gear, 1);
}

// Rolling at 40 ft/s in second gear with the throttle shut: with the clutch
// in, the engine holds the bike back and winds down with it; with the
// clutch out the bike only coasts while the engine falls to idle on its
// own.
TEST_F(Drivetrain, ClosedThrottleBrakesTheBikeThroughTheClutch)
{
    struct Run {
        double start_rpm;  // a tenth of a second in
        double speed;      // at the end
        double rpm;
        double wheel_rpm;  // the engine speed the rear wheel asks for
    };
    auto ride = [&](float clutch) {
        place();
        run(0.5);
        rider->drive.gear = 1;
        rider->setup.assists &= uint8_t(~kAssistAutoShift);
        set_rolling(40.0);
        rider->controls.throttle = 0.0f;
        rider->controls.clutch = clutch;
        run(0.1);
        Run out;
        out.start_rpm = engine_rpm(*rider);
        run(1.5);
        out.speed = forward();
        out.rpm = engine_rpm(*rider);
        out.wheel_rpm = wheel_rate() * ratio() * kRadPerSecToRpm;
        return out;
    };
    Run engaged = ride(1.0f);
    Run coasting = ride(0.0f);
    EXPECT_GT(coasting.speed, 30.0);
    EXPECT_GT(engaged.start_rpm, 5000.0);
    EXPECT_LT(engaged.speed, coasting.speed - 2.0);
    EXPECT_LT(engaged.rpm, engaged.start_rpm - 500.0);
    // Still turning with the wheel, not let go by the automatic clutch.
    EXPECT_NEAR(engaged.rpm, engaged.wheel_rpm, 300.0);
    // Coasting, the engine falls toward idle whatever the wheel does.
    EXPECT_LT(coasting.rpm, coasting.start_rpm - 3000.0);
    EXPECT_LT(coasting.rpm, coasting.wheel_rpm - 3000.0);
}

// A locking front wheel on slippery ground: without anti-lock the full
// brake stops it turning while the bike still slides on; with anti-lock it
// is let go each time it starts to slide and keeps turning most of the way.
TEST_F(Drivetrain, AntiLockKeepsTheFrontWheelTurning)
{
    ground.surfaces[0].friction_mu[0] = 0.4f;
    auto turning = [&](uint8_t assists) {
        place();
        run(0.5);
        rider->setup.assists = assists;
        rider->setup.front_brake_torque = 500;
        set_rolling(50.0);
        rider->controls.clutch = 0.0f;
        rider->controls.front_brake = 1.0f;
        // The front wheel's turning against the bike's speed, on average
        // while the bike still moves at 20 ft/s or more.
        double sum = 0.0;
        int32_t count = 0;
        double tyre = bike->front_wheel.torus_major + bike->front_wheel.torus_minor;
        for (int32_t i = 0; i < 2 * kTicsPerSecond && forward() > 20.0; i++) {
            step();
            sum += dJointGetHingeAngleRate(rider->parts.joint[kJointFrontAxle]) * tyre / forward();
            count++;
        }
        return count > 0 ? sum / count : 0.0;
    };
    double locked = turning(0);
    double released = turning(kAssistFrontAntilock);
    EXPECT_LT(locked, 0.2);
    EXPECT_GT(released, 0.6);
}

// A yz250f at full throttle on flat ground with automatic shifting: it
// gathers speed and revs, shifts up, and full brakes stop it.
TEST_F(Drivetrain, FullThrottleRidesOffShiftsUpAndBrakesToAStop)
{
    run(0.5);
    rider->setup.assists |= kAssistAutoShift | kAssistStopWheelies;
    rider->controls.clutch = 1.0f;
    rider->controls.throttle = 1.0f;
    double top_rpm = 0.0;
    int32_t top_gear = 0;
    double speed_at_1s = 0.0;
    for (int32_t i = 0; i < 6 * kTicsPerSecond; i++) {
        step();
        top_rpm = std::max(top_rpm, engine_rpm(*rider));
        top_gear = std::max(top_gear, rider->drive.gear);
        if (i == kTicsPerSecond)
            speed_at_1s = forward();
        ASSERT_TRUE(rider_state_finite(*rider)) << i;
    }
    EXPECT_GT(speed_at_1s, 5.0);
    EXPECT_GT(forward(), speed_at_1s + 20.0);
    EXPECT_GT(top_rpm, double(bike->shift_down_rpm));
    EXPECT_GE(top_gear, 2);
    EXPECT_GE(rider->drive.gear, 2);
    // The rear wheel drives the bike: it turns at about the bike's speed.
    double tyre = bike->rear_wheel.torus_major + bike->rear_wheel.torus_minor;
    EXPECT_NEAR(wheel_rate() * tyre, forward(), 0.15 * forward());

    rider->controls.throttle = 0.0f;
    rider->controls.front_brake = 1.0f;
    rider->controls.rear_brake = 1.0f;
    double fastest = forward();
    run(6.0);
    EXPECT_LT(speed(), 0.5) << "from " << fastest << " ft/s";
    // Stopped, the automatic clutch is open and the engine idles on.
    EXPECT_GT(engine_rpm(*rider), 500.0);
    EXPECT_LT(engine_rpm(*rider), 3000.0);
}
