// The default bike with the setup a new player gets, ridden the way a rider
// rides one: pulling away at full throttle, running straight, holding a
// circle, braking hard, jumping tabletops, hitting a wall, standing on the
// dab, digging a rut and doing it all again bit for bit. The bounds are
// what a real 250 four-stroke would meet; every test prints what it
// measured so the numbers can be quoted.
//
// The rider is made as the game makes the player's: the bike's own values
// at creation, then every record of the default setup applied. That setup
// rides with arcade physics, automatic shifting and clutch, the front
// brake's anti-lock, wheelie and stoppie prevention, dab when stopped and
// realign after a fall; its stability records stand at their stored
// defaults (stability 100 is stored, but its preset is only applied when
// the value is set). ThePlayersSetupIsTheDefaultOne pins what the other
// tests count on.
#include "harness.h"

#include "sim/bike_table.h"
#include "sim/drivetrain.h"
#include "sim/rider.h"
#include "sim/rider_body.h"
#include "sim/setup.h"
#include "sim/statues.h"
#include "sim/steering.h"
#include "sim/tire_effects.h"
#include "sim/world.h"
#include "sim_test_support.h"
#include "terrain/deform.h"
#include "terrain/terrain.h"
#include "terrain/terrain_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;
constexpr int32_t kTicsPerSecond = 128;
constexpr double kTic = 1.0 / kTicsPerSecond;
constexpr double kFeetPerSecondToMph = 3600.0 / 5280.0;

// How far a tyre's tread lies from its axle.
double tyre_radius(const BikeWheel& w)
{
    return double(w.torus_major) + double(w.torus_minor);
}

double length_of(const dReal* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double frame_speed(const RiderSlot& r)
{
    return length_of(dBodyGetLinearVel(r.parts.body[kBodyFrame]));
}

// Speed along the frame's nose.
double forward_speed(const RiderSlot& r)
{
    const dReal* m = dBodyGetRotation(r.parts.body[kBodyFrame]);
    const dReal* v = dBodyGetLinearVel(r.parts.body[kBodyFrame]);
    return -(v[0] * m[2] + v[1] * m[6] + v[2] * m[10]);
}

double heading_of(const RiderSlot& r)
{
    return frame_heading(dBodyGetRotation(r.parts.body[kBodyFrame]));
}

// The nose's angle above the horizontal.
double pitch_of(const RiderSlot& r)
{
    const dReal* m = dBodyGetRotation(r.parts.body[kBodyFrame]);
    return std::asin(std::clamp(double(-m[6]), -1.0, 1.0));
}

// The frame's up axis against the world's: 1 upright, below 0 upside down.
double uprightness(const RiderSlot& r)
{
    return dBodyGetRotation(r.parts.body[kBodyFrame])[5];
}

const dReal* frame_at(const RiderSlot& r)
{
    return dBodyGetPosition(r.parts.body[kBodyFrame]);
}

bool touching(const RiderSlot& r)
{
    return r.tire[0].depth > 0.0 || r.tire[1].depth > 0.0;
}

bool crashed(const RiderSlot& r)
{
    return r.state.crash_counter > 0;
}

// How a rider holds a speed with the throttle alone: a little throttle to
// cruise, more the slower he is.
double throttle_for(double target, double speed)
{
    return std::clamp(0.3 + 0.15 * (target - speed), 0.0, 1.0);
}

// Steering input toward a heading (positive input turns right, away from
// a target on the left, where the heading grows).
double steer_toward(double heading, double now)
{
    return std::clamp(-2.0 * angle_difference(heading, now), -1.0, 1.0);
}

// Ground held in memory, 0.5 ft between samples like the release's tracks,
// 512 ft square, level across x and shaped along z by `height` (ft at a z):
// the bike rides along -z over whatever the profile builds.
void profile_ground(MemoryGround& g, const std::function<double(double)>& height, const SurfaceType& surface)
{
    const int exponent = 9;
    const float spacing = 0.5f;
    int n = (2 << exponent) + 1;
    std::vector<float> heights(size_t(n) * size_t(n));
    for (int row = 0; row < n; row++) {
        float h = float(height(row * double(spacing)));
        for (int col = 0; col < n; col++)
            heights[size_t(row) * size_t(n) + size_t(col)] = h;
    }
    terrain_store_build(g, exponent, spacing, std::move(heights), std::vector<SurfaceType>{surface});
}

SurfaceType hardpack()
{
    SurfaceType s;
    hardpack_surface(s);
    return s;
}

class Ride : public testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TestDataFolder>(SL_BUILD_DIR);
        ASSERT_TRUE(sim_world_create());
        ode_messages_catch();
        crash_delays_clear();
        deform_queue_clear();
        deform_set_strength(0);
        tire_effects_reset();
    }
    void TearDown() override
    {
        EXPECT_EQ(ode_message_count(), 0) << ode_first_message();
        rider_free_all();
        statue_cells_clear(g_statue_cells);
        sim_world_destroy();
        deform_queue_clear();
        deform_set_strength(0);
        tire_effects_reset();
        if (g_terrain)
            terrain_free();
        data.reset();
    }

    // The flat hardpack of scrubline-sim, 8192 ft square.
    const Terrain& flat()
    {
        if (!flat_ground) {
            flat_ground = std::make_unique<MemoryGround>();
            memory_ground(*flat_ground, 0.0);
        }
        return flat_ground->terrain;
    }

    // The player's bike and setup standing at (x, z), facing `heading`.
    RiderSlot* rider_at(const Terrain& terrain, double x, double z, double heading,
                        const BikeSetup& setup = setup_defaults())
    {
        rider_free_all();
        tic = 0;
        RiderSlot* r = rider_create(0, kRiderLocal, bike_lookup(kHarnessDefaultBike), RiderIdentity{});
        if (!r)
            return nullptr;
        rider_place(*r, terrain, x, z, heading);
        setup_apply(setup, *r);
        return r;
    }

    // One tic with the controls a rider's hands and feet give.
    void step(const Terrain& terrain, RiderSlot& r, const HarnessControls& controls)
    {
        apply_controls(r, controls);
        sim_tic(terrain, tic++);
    }

    std::unique_ptr<TestDataFolder> data;
    std::unique_ptr<MemoryGround> flat_ground;
    int32_t tic = 0;
};

}  // namespace

// What the rest of the file counts on: the default setup applied to the
// default bike gives the assists a new player rides with.
TEST_F(Ride, ThePlayersSetupIsTheDefaultOne)
{
    RiderSlot* r = rider_at(flat(), 4096, 4096, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(bike_record(r->parts.bike).name, "yz250f(2017)");
    ASSERT_TRUE(stock_shapes_loaded(*r)) << "the release's collision shapes did not load";
    const RiderSetup& s = r->setup;
    EXPECT_TRUE(s.arcade);
    uint8_t expected = kAssistSlowSteering | kAssistStopWheelies | kAssistStopStoppies | kAssistFrontAntilock |
                       kAssistAutoShift | kAssistAutoDab | kAssistRealign;
    EXPECT_EQ(s.assists, expected);
    EXPECT_EQ(s.auto_clutch_rpm, 5000.0f);
    EXPECT_EQ(s.front_brake_torque, 500.0f);
    EXPECT_EQ(s.rear_brake_torque, 250.0f);
    EXPECT_NEAR(s.max_dab_speed, 88.0f, 1e-4);
    EXPECT_EQ(s.stability.leveling, 20.0f);
    EXPECT_EQ(s.stability.roll_damping, 60.0f);
    EXPECT_EQ(s.stability.direct_steering, 1.0f);
    const BikeSpec& b = bike_record(r->parts.bike);
    printf("bike %s: %d gears, primary %.4f, sprockets %.0f/%.0f, top gear %.4f, shift %.0f..%.0f rpm\n", b.name,
           bike_gear_count(b), double(b.primary_ratio), double(b.front_sprocket), double(b.rear_sprocket),
           double(b.gear_ratio[bike_gear_count(b) - 1]), double(b.shift_down_rpm), double(b.shift_up_rpm));
    printf("setup: arcade %d, assists 0x%02x, auto clutch %.0f rpm, brakes %.0f/%.0f lbf*ft, dab below %.1f ft/s, "
           "leveling %.0f, roll damping %.0f, direct steering %.3f\n",
           s.arcade, s.assists, double(s.auto_clutch_rpm), double(s.front_brake_torque),
           double(s.rear_brake_torque), double(s.max_dab_speed), double(s.stability.leveling),
           double(s.stability.roll_damping), double(s.stability.direct_steering));
}

// --- 1. Full throttle from rest --------------------------------------------

// Full throttle from a standstill, the automatic clutch and gearbox doing
// the rest: the bike pulls away without looping out or falling, shifts up
// one gear at a time into top, passes 30 mph in 3 to 6 s and runs out of
// revs in top gear at 50 to 70 mph.
TEST_F(Ride, FullThrottlePullsAwayShiftsUpAndTopsOut)
{
    const Terrain& ground = flat();
    RiderSlot* r = rider_at(ground, 4096, ground.extent - 100.0, 0);
    ASSERT_NE(r, nullptr);
    const BikeSpec& bike = bike_record(r->parts.bike);
    const int32_t top_gear = bike_gear_count(bike) - 1;
    HarnessControls c{};
    for (int32_t i = 0; i < kTicsPerSecond / 2; i++)
        step(ground, *r, c);

    c.throttle = 1.0;
    double thirty_mph_at = -1.0;
    double top_pitch = 0.0, worst_roll = 0.0, lowest_up = 1.0;
    double last_second = 0.0, top = 0.0, top_rpm = 0.0;
    int32_t gear = r->drive.gear;
    bool skipped = false;  // a shift other than up by one
    std::string shifts;
    int32_t i = 0;
    for (; i < 40 * kTicsPerSecond; i++) {
        step(ground, *r, c);
        double v = forward_speed(*r);
        if (thirty_mph_at < 0.0 && v >= 44.0)
            thirty_mph_at = (i + 1) * kTic;
        if (r->drive.gear != gear) {
            skipped = skipped || r->drive.gear != gear + 1;
            char text[64];
            snprintf(text, sizeof text, " %d at %.2f s %.1f ft/s", r->drive.gear + 1, (i + 1) * kTic, v);
            shifts += text;
            gear = r->drive.gear;
        }
        top_pitch = std::max(top_pitch, pitch_of(*r));
        worst_roll = std::max(worst_roll, std::fabs(rider_roll(*r)));
        lowest_up = std::min(lowest_up, uprightness(*r));
        // Flat out: a second without gaining 0.05 ft/s.
        if ((i + 1) % kTicsPerSecond == 0) {
            if (i > 10 * kTicsPerSecond && v - last_second < 0.05)
                break;
            last_second = v;
        }
        top = std::max(top, v);
        top_rpm = std::max(top_rpm, engine_rpm(*r));
    }
    printf("full throttle: 30 mph after %.2f s; gears%s; top %.1f ft/s (%.1f mph) at %.0f rpm in gear %d after "
           "%.1f s; nose up at most %.1f deg, roll %.2f deg\n",
           thirty_mph_at, shifts.c_str(), top, top * kFeetPerSecondToMph, top_rpm, r->drive.gear + 1, (i + 1) * kTic,
           top_pitch / kDegrees, worst_roll / kDegrees);

    EXPECT_EQ(r->state.crashes, 0);
    EXPECT_GT(lowest_up, 0.95) << "the bike went over";
    EXPECT_LT(top_pitch, 20 * kDegrees) << "looped out";
    EXPECT_GE(thirty_mph_at, 3.0);
    EXPECT_LE(thirty_mph_at, 6.0);
    EXPECT_FALSE(skipped) << shifts;
    EXPECT_EQ(r->drive.gear, top_gear) << shifts;
    EXPECT_GE(top, 73.0);
    EXPECT_LE(top, 103.0);
}

// --- 2. Straight ahead -----------------------------------------------------

namespace {

struct Straight {
    double worst_roll;      // after settling, rad
    double worst_off_line;  // ft from the line it settled on
    double turned;          // heading change since the start, rad
    double travelled;       // ft
    double end_speed;
    int32_t crashes;
};

}  // namespace

// Half throttle and hands off for a minute: after pulling away (its first
// ten seconds) the bike stays upright and on the line it settled on. The
// run covers more than a mile, so the ground is the harness's full 8192 ft
// and the bike starts at one end of it. With arcade physics off the
// stability law alone does the same.
TEST_F(Ride, HalfThrottleRunsStraightAndUprightForAMinute)
{
    const Terrain& ground = flat();
    auto run = [&](bool arcade) {
        Straight out{};
        RiderSlot* r = rider_at(ground, 4096, ground.extent - 100.0, 0);
        EXPECT_NE(r, nullptr);
        if (!r)
            return out;
        r->setup.arcade = arcade;
        double start[3] = {frame_at(*r)[0], frame_at(*r)[1], frame_at(*r)[2]};
        double heading = heading_of(*r);
        HarnessControls c{};
        c.throttle = 0.5;
        double line_at[2] = {0, 0}, line_way[2] = {0, 0};
        for (int32_t i = 0; i < 60 * kTicsPerSecond; i++) {
            step(ground, *r, c);
            const dReal* p = frame_at(*r);
            if (i + 1 == 10 * kTicsPerSecond) {
                // The line it settled on: where it is and where its nose
                // points.
                double h = heading_of(*r);
                line_at[0] = p[0];
                line_at[1] = p[2];
                line_way[0] = -std::sin(h);
                line_way[1] = -std::cos(h);
            } else if (i + 1 > 10 * kTicsPerSecond) {
                double dx = p[0] - line_at[0], dz = p[2] - line_at[1];
                double off = std::fabs(dx * line_way[1] - dz * line_way[0]);
                out.worst_off_line = std::max(out.worst_off_line, off);
                out.worst_roll = std::max(out.worst_roll, std::fabs(rider_roll(*r)));
            }
        }
        const dReal* p = frame_at(*r);
        out.turned = angle_difference(heading_of(*r), heading);
        out.travelled = std::hypot(p[0] - start[0], p[2] - start[2]);
        out.end_speed = frame_speed(*r);
        out.crashes = r->state.crashes;
        printf("half throttle, arcade %s: %.0f ft in 60 s, %.1f ft/s at the end; after 10 s roll at most %.3f deg, "
               "at most %.2f ft off its line; heading %.3f deg from the start\n",
               arcade ? "on" : "off", out.travelled, out.end_speed, out.worst_roll / kDegrees, out.worst_off_line,
               out.turned / kDegrees);
        return out;
    };
    for (bool arcade : {true, false}) {
        SCOPED_TRACE(arcade ? "arcade physics on" : "arcade physics off");
        Straight s = run(arcade);
        EXPECT_EQ(s.crashes, 0);
        EXPECT_GT(s.travelled, 5000.0);
        EXPECT_LT(s.worst_roll, 10 * kDegrees);
        EXPECT_LT(s.worst_off_line, 3.0);
        // Pulling away, the bars' free play lets the nose wander a little.
        EXPECT_LT(std::fabs(s.turned), 2 * kDegrees);
    }
}

// --- 3. Circles ------------------------------------------------------------

namespace {

struct Circle {
    double lean;         // mean roll, rad
    double lean_spread;  // max - min
    double rate;         // mean yaw rate, rad/s
    double rate_spread;
    double speed;
    double radius;         // speed / rate
    double released_roll;  // |roll| 3 s after letting go
    double released_rate;  // |yaw rate| then
    int32_t crashes;
};

// The default setup with arcade physics off and the Stability menu's 100
// chosen, which sets the advanced values from its preset.
BikeSetup simulation_setup()
{
    BikeSetup s = setup_defaults();
    EXPECT_TRUE(setup_read_line(s, "arcade", "No"));
    EXPECT_TRUE(setup_read_line(s, "stability", "100"));
    return s;
}

}  // namespace

// Held at 25 mph with the throttle and a constant steering input, the bike
// settles into a steady lean and a steady circle: more input, a deeper lean
// and a tighter circle, with the lean near what the circle needs (tan lean
// = v^2 / g R; the fat tyre wants a little more, the arcade's roll motor
// holds a little less). Letting go of the bars brings it back upright (the
// stability law leaves a lean of a few degrees: its leveling is weaker
// than the steering damping's hold on the turn).
// Besides the default setup, the stability law rides it with arcade physics
// off and the Stability preset of 100; the stored values a setup starts
// with cannot hold a lean without arcade physics (direct steering 1 turns a
// held input into a lean that grows until the bike lies down).
TEST_F(Ride, ConstantSteeringHoldsASteadyCircle)
{
    const Terrain& ground = flat();
    const double target = 36.0;  // ft/s
    auto ride = [&](const BikeSetup& setup, double steering) {
        Circle out{};
        RiderSlot* r = rider_at(ground, 4096, 4096, 0, setup);
        EXPECT_NE(r, nullptr);
        if (!r)
            return out;
        HarnessControls c{};
        auto hold = [&](int32_t tics, double steer, const std::function<void()>& after) {
            for (int32_t i = 0; i < tics; i++) {
                c.throttle = throttle_for(target, forward_speed(*r));
                c.steer = steer;
                step(ground, *r, c);
                after();
            }
        };
        // Up to speed on a straight, six seconds to settle into the turn,
        // then four measured.
        hold(6 * kTicsPerSecond, 0.0, [] {});
        hold(6 * kTicsPerSecond, steering, [] {});
        double lean_lo = 1e9, lean_hi = -1e9, rate_lo = 1e9, rate_hi = -1e9;
        double lean_sum = 0, rate_sum = 0, speed_sum = 0;
        int32_t n = 0;
        double last = heading_of(*r);
        hold(4 * kTicsPerSecond, steering, [&] {
            double roll = rider_roll(*r);
            double now = heading_of(*r);
            double rate = angle_difference(now, last) / kTic;
            last = now;
            lean_lo = std::min(lean_lo, roll);
            lean_hi = std::max(lean_hi, roll);
            rate_lo = std::min(rate_lo, rate);
            rate_hi = std::max(rate_hi, rate);
            lean_sum += roll;
            rate_sum += rate;
            speed_sum += frame_speed(*r);
            n++;
        });
        out.lean = lean_sum / n;
        out.lean_spread = lean_hi - lean_lo;
        out.rate = rate_sum / n;
        out.rate_spread = rate_hi - rate_lo;
        out.speed = speed_sum / n;
        out.radius = out.speed / std::fabs(out.rate);
        hold(3 * kTicsPerSecond, 0.0, [] {});
        out.released_roll = std::fabs(rider_roll(*r));
        last = heading_of(*r);
        hold(1, 0.0, [] {});
        out.released_rate = std::fabs(angle_difference(heading_of(*r), last)) / kTic;
        out.crashes = r->state.crashes;
        printf("  steering %+.2f: lean %.2f deg (spread %.3f), yaw %.4f rad/s (spread %.4f) at %.2f ft/s: radius "
               "%.1f ft, tan lean %.3f against v^2/gR %.3f; let go 3 s: roll %.2f deg, yaw %.4f rad/s\n",
               steering, out.lean / kDegrees, out.lean_spread / kDegrees, out.rate, out.rate_spread, out.speed,
               out.radius, std::tan(std::fabs(out.lean)), out.speed * out.speed / (32.0 * out.radius),
               out.released_roll / kDegrees, out.released_rate);
        return out;
    };
    struct Case {
        const char* what;
        BikeSetup setup;
    };
    const Case cases[] = {
        {"the default setup (arcade physics)", setup_defaults()},
        {"arcade physics off, Stability 100", simulation_setup()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        printf("circles at %.0f ft/s, %s:\n", target, k.what);
        double last_radius = 1e9, last_lean = 0;
        for (double steering : {0.2, 0.4, 0.6}) {
            SCOPED_TRACE(steering);
            Circle o = ride(k.setup, steering);
            EXPECT_EQ(o.crashes, 0);
            EXPECT_NEAR(o.speed, target, 2.0);
            // A positive input leans the bike toward +x, to its right, and
            // turns it right, where the heading falls.
            EXPECT_LT(o.lean, 0.0);
            EXPECT_LT(o.rate, 0.0);
            EXPECT_LT(o.lean_spread, 1 * kDegrees);
            EXPECT_LT(o.rate_spread, 0.05 * std::fabs(o.rate));
            double needed = o.speed * o.speed / (32.0 * o.radius);
            EXPECT_NEAR(std::tan(std::fabs(o.lean)) / needed, 1.0, 0.3);
            EXPECT_LT(o.radius, last_radius);
            EXPECT_GT(std::fabs(o.lean), last_lean);
            last_radius = o.radius;
            last_lean = std::fabs(o.lean);
            EXPECT_LT(o.released_roll, 5 * kDegrees);
            EXPECT_LT(o.released_rate, 0.1);
        }
        // Steering the other way mirrors the circle.
        Circle mirror = ride(k.setup, -0.4);
        EXPECT_GT(mirror.lean, 0.0);
        EXPECT_GT(mirror.rate, 0.0);
    }
}

// --- 4. Braking ------------------------------------------------------------

// Both brakes full on at 40 ft/s, the throttle shut: the bike stops in 25
// to 80 ft without a crash, and with the front anti-lock the front tyre
// keeps rolling with the ground, giving way a little and catching up again
// as anti-lock does. Without it the front wheel locks.
TEST_F(Ride, FullBrakesStopFromFortyFeetASecond)
{
    const Terrain& ground = flat();
    struct Stop {
        double speed;     // when the brakes went on
        double distance;  // to a stand
        double seconds;
        double front;        // mean front tyre speed over the bike's, above 10 ft/s
        int32_t longest_slide;  // tics in a row with the front tyre below half the bike's speed
        double top_pitch;    // nose down, rad
        int32_t crashes;
        bool stopped;
        double worst_roll;
    };
    auto stop = [&](bool antilock) {
        Stop out{};
        RiderSlot* r = rider_at(ground, 4096, ground.extent - 100.0, 0);
        EXPECT_NE(r, nullptr);
        if (!r)
            return out;
        if (!antilock)
            r->setup.assists &= uint8_t(~kAssistFrontAntilock);
        HarnessControls c{};
        // Up to 40 ft/s, the throttle easing off as it gets there.
        for (int32_t i = 0; i < 20 * kTicsPerSecond && forward_speed(*r) < 40.0; i++) {
            c.throttle = throttle_for(41.0, forward_speed(*r));
            step(ground, *r, c);
        }
        out.speed = forward_speed(*r);
        double start[2] = {frame_at(*r)[0], frame_at(*r)[2]};
        c = HarnessControls{};
        c.front = 1.0;
        c.rear = 1.0;
        double front_sum = 0;
        int32_t front_count = 0, slide = 0;
        int32_t i = 0;
        for (; i < 10 * kTicsPerSecond && !out.stopped; i++) {
            step(ground, *r, c);
            double v = forward_speed(*r);
            if (v > 10.0) {
                double ratio = front_wheel_ground_speed(*r) / v;
                front_sum += ratio;
                front_count++;
                slide = ratio < 0.5 ? slide + 1 : 0;
                out.longest_slide = std::max(out.longest_slide, slide);
            }
            out.top_pitch = std::max(out.top_pitch, -pitch_of(*r));
            out.worst_roll = std::max(out.worst_roll, std::fabs(rider_roll(*r)));
            out.stopped = frame_speed(*r) < 0.5;
        }
        out.seconds = i * kTic;
        out.front = front_count ? front_sum / front_count : 0.0;
        out.distance = std::hypot(frame_at(*r)[0] - start[0], frame_at(*r)[2] - start[1]);
        out.crashes = r->state.crashes;
        printf("braking from %.2f ft/s, front anti-lock %s: stopped %d in %.1f ft and %.2f s (%.2f g); front tyre "
               "on average %.2f of the ground speed, below half of it for %d tics in a row at most; nose down at "
               "most %.1f deg, roll %.2f deg\n",
               out.speed, antilock ? "on" : "off", out.stopped, out.distance, out.seconds,
               out.speed * out.speed / (2.0 * out.distance) / 32.0, out.front, out.longest_slide,
               out.top_pitch / kDegrees, out.worst_roll / kDegrees);
        return out;
    };
    Stop with = stop(true);
    EXPECT_NEAR(with.speed, 40.0, 0.5);
    EXPECT_TRUE(with.stopped);
    EXPECT_EQ(with.crashes, 0);
    EXPECT_GE(with.distance, 25.0);
    EXPECT_LE(with.distance, 80.0);
    EXPECT_GT(with.front, 0.9);
    EXPECT_LE(with.longest_slide, 4);
    EXPECT_LT(with.top_pitch, 20 * kDegrees);
    EXPECT_LT(with.worst_roll, 5 * kDegrees);

    Stop without = stop(false);
    EXPECT_LT(without.front, 0.2) << "without anti-lock the front wheel should lock";
}

// --- 5. Jumps and crashes --------------------------------------------------

namespace {

// A tabletop, in feet along the way the bike rides it: the foot of its
// face, the lip, the end of the deck and the foot of the landing.
struct Tabletop {
    double face_foot;
    double lip;
    double deck_end;
    double landing_foot;
    double height;  // the deck above the ground before the face
};

// One sized like a real one: 4 ft high, 28 degree faces, a 30 ft deck.
Tabletop small_tabletop(double face_foot)
{
    const double run = 4.0 / std::tan(28 * kDegrees);
    return {face_foot, face_foot + run, face_foot + run + 30.0, face_foot + 2 * run + 30.0, 4.0};
}

double tabletop_height(const Tabletop& t, double along)
{
    if (along <= t.face_foot || along >= t.landing_foot)
        return 0.0;
    if (along <= t.lip)
        return t.height * (along - t.face_foot) / (t.lip - t.face_foot);
    if (along <= t.deck_end)
        return t.height;
    return t.height * (t.landing_foot - along) / (t.landing_foot - t.deck_end);
}

// Walks the ground from `from` along the unit direction `way` for `length`
// feet, half a foot at a time, and finds the first tabletop: a face rising
// more steeply than 1 in 3 by 3 ft or more, a deck of 10 ft or more, and a
// landing falling more steeply than 1 in 5. Places are in feet from `from`.
bool find_tabletop(const Terrain& t, const double from[2], const double way[2], double length, Tabletop& out)
{
    const double step = 0.5;
    auto height = [&](double s) {
        return double(terrain_height(t, float(from[0] + way[0] * s), float(from[1] + way[1] * s)));
    };
    auto rise = [&](double s) { return (height(s + step) - height(s)) / step; };
    double s = 0;
    for (; s < length && rise(s) < 1.0 / 3.0; s += step) {
    }
    out.face_foot = s;
    for (; s < length && rise(s) > 0.15; s += step) {
    }
    out.lip = s;
    out.height = height(out.lip) - height(out.face_foot);
    for (; s < length && rise(s) > -0.2; s += step) {
    }
    out.deck_end = s;
    for (; s < length && rise(s) < -0.1; s += step) {
    }
    out.landing_foot = s;
    return s < length && out.height >= 3.0 && out.deck_end - out.lip >= 10.0;
}

// What a jump did: where the bike left the ground and came down (in feet
// along the way, as the tabletop's places), how long and how high it flew,
// and how it rode on.
struct Flight {
    bool flew;
    double takeoff;    // the frame
    double touchdown;  // the contact point of the first tyre down (the rear one if both)
    double airtime;    // s
    double height;     // the frame's highest rise above its riding height over the ground under it, ft
    int32_t crashes;
    double worst_roll;  // from the touchdown on
    double end_speed;
    double turned;  // heading change over the whole ride, rad
};

}  // namespace

class RideJump : public Ride {
protected:
    // Rides from `from` along `way` (heading `heading`) at `speed`, held with
    // the throttle and the bars, over the tabletop; at the face the rider
    // holds the throttle where it is until he is down again, then rides on
    // for three seconds.
    Flight ride(const Terrain& ground, const double from[2], const double way[2], double heading,
                const Tabletop& table, double speed, bool arcade)
    {
        Flight out{};
        RiderSlot* r = rider_at(ground, from[0], from[1], heading);
        EXPECT_NE(r, nullptr);
        if (!r)
            return out;
        r->setup.arcade = arcade;
        auto along = [&](const dReal* p) { return (p[0] - from[0]) * way[0] + (p[2] - from[1]) * way[1]; };
        auto ground_under = [&](const dReal* p) { return double(terrain_height(ground, float(p[0]), float(p[2]))); };
        HarnessControls c{};
        bool at_face = false, landed = false;
        int32_t takeoff_tic = -1, landed_tic = -1;
        double riding_height = 0;
        for (int32_t i = 0; i < 30 * kTicsPerSecond && (landed_tic < 0 || i < landed_tic + 3 * kTicsPerSecond);
             i++) {
            const dReal* p = frame_at(*r);
            at_face = at_face || along(dBodyGetPosition(r->parts.body[kBodyFrontWheel])) >= table.face_foot;
            if (!at_face) {
                c.throttle = throttle_for(speed, forward_speed(*r));
                riding_height = p[1] - ground_under(p);
            } else if (landed) {
                c.throttle = throttle_for(speed, forward_speed(*r));
            }
            c.steer = steer_toward(heading, heading_of(*r));
            step(ground, *r, c);
            p = frame_at(*r);
            if (at_face && takeoff_tic < 0 && !touching(*r)) {
                takeoff_tic = i;
                out.takeoff = along(p);
                out.flew = true;
            }
            if (takeoff_tic >= 0 && !landed) {
                out.height = std::max(out.height, p[1] - ground_under(p) - riding_height);
                if (touching(*r)) {
                    landed = true;
                    landed_tic = i;
                    const TireContact& tyre = r->tire[1].depth > 0.0 ? r->tire[1] : r->tire[0];
                    out.touchdown = along(tyre.point);
                    out.airtime = (i - takeoff_tic) * kTic;
                }
            }
            if (landed)
                out.worst_roll = std::max(out.worst_roll, std::fabs(rider_roll(*r)));
        }
        out.crashes = r->state.crashes;
        out.end_speed = forward_speed(*r);
        out.turned = angle_difference(heading_of(*r), heading);
        return out;
    }

    static void print(const char* what, const Tabletop& t, double speed, const Flight& f)
    {
        printf("%s at %.1f ft/s (face %.1f, lip %.1f, deck end %.1f, landing foot %.1f, %.1f ft high): took off at "
               "%.1f, down at %.1f after %.2f s, %.1f ft up; then %d crashes, roll at most %.2f deg, %.1f ft/s, "
               "heading %.2f deg off\n",
               what, speed, t.face_foot, t.lip, t.deck_end, t.landing_foot, t.height, f.takeoff, f.touchdown,
               f.airtime, f.height, f.crashes, f.worst_roll / kDegrees, f.end_speed, f.turned / kDegrees);
    }

    static void expect_cleared(const Tabletop& t, const Flight& f, double speed)
    {
        EXPECT_TRUE(f.flew);
        EXPECT_NEAR(f.takeoff, t.lip, 4.0) << "it should leave the ground at the lip";
        EXPECT_GT(f.airtime, 0.5);
        EXPECT_GT(f.height, 2.0);
        // Down on the landing's slope, not on the deck nor beyond.
        EXPECT_GE(f.touchdown, t.deck_end - 0.5);
        EXPECT_LE(f.touchdown, t.landing_foot + 0.5);
        EXPECT_EQ(f.crashes, 0);
        EXPECT_LT(f.worst_roll, 15 * kDegrees);
        EXPECT_GT(f.end_speed, 0.75 * speed);
        EXPECT_LT(std::fabs(f.turned), 5 * kDegrees);
    }
};

// A tabletop built in memory, 4 ft high with 28 degree faces and a 30 ft
// deck, taken at 39.5 ft/s: the bike leaves the lip, flies a second and
// comes down on the landing, and rides on. At 36 ft/s it lands on the deck,
// at 46 ft/s beyond the landing; both ride on. With arcade physics off,
// where a hard landing can throw the rider, the same. The landing is as
// steep as the face, so it falls away from the flight faster than the bike
// drops and the speed that puts it there is narrow: 39 ft/s lands at the
// knuckle, 40 ft/s at the landing's foot.
TEST_F(RideJump, ASmallTabletopIsClearedAtTheRightSpeed)
{
    Tabletop table = small_tabletop(180.0);
    const double from[2] = {256.0, 480.0};
    const double way[2] = {0.0, -1.0};
    MemoryGround ground;
    profile_ground(ground, [&](double z) { return tabletop_height(table, from[1] - z); }, hardpack());
    for (bool arcade : {true, false}) {
        SCOPED_TRACE(arcade ? "arcade physics on" : "arcade physics off");
        const char* what = arcade ? "tabletop, arcade on" : "tabletop, arcade off";
        Flight f = ride(ground.terrain, from, way, 0.0, table, 39.5, arcade);
        print(what, table, 39.5, f);
        expect_cleared(table, f, 39.5);
        Flight slow = ride(ground.terrain, from, way, 0.0, table, 36.0, arcade);
        print(what, table, 36.0, slow);
        EXPECT_TRUE(slow.flew);
        EXPECT_LT(slow.touchdown, table.deck_end);
        EXPECT_EQ(slow.crashes, 0);
        Flight fast = ride(ground.terrain, from, way, 0.0, table, 46.0, arcade);
        print(what, table, 46.0, fast);
        EXPECT_GT(fast.touchdown, table.landing_foot);
        EXPECT_EQ(fast.crashes, 0);
    }
}

// The default track's first tabletop. The riders line up in the middle of
// the ground facing north, where the start chute leads them into turn 1;
// the straight out of it runs west along z = 137 ft and carries the jump.
// Found by walking the ground along that straight, it is taken at 50 ft/s,
// fast enough to carry its deck: the 7.5 ft face takes the bike down to
// about 45 ft/s at the lip.
TEST_F(RideJump, TheDefaultTracksFirstTabletopIsCleared)
{
    ASSERT_TRUE(terrain_load(kHarnessDefaultTrack));
    const Terrain& ground = *g_terrain;
    const double from[2] = {560.0, 137.0};
    const double way[2] = {-1.0, 0.0};
    Tabletop table{};
    ASSERT_TRUE(find_tabletop(ground, from, way, 260.0, table));
    for (bool arcade : {true, false}) {
        SCOPED_TRACE(arcade ? "arcade physics on" : "arcade physics off");
        Flight f = ride(ground, from, way, kPi / 2, table, 50.0, arcade);
        print(arcade ? "hillside's first tabletop, arcade on" : "hillside's first tabletop, arcade off", table,
              50.0, f);
        expect_cleared(table, f, 50.0);
    }
}

namespace {

// The crash tests' two measures of the rider's body as the control step
// takes them, kept tic by tic: its speed against the frame under it, and
// the acceleration it felt over the last four tics with gravity's pull.
class JoltMeter {
public:
    void take(const RiderSlot& r)
    {
        dBodyID rider = r.parts.body[kBodyRider];
        const dReal* at = dBodyGetPosition(rider);
        const dReal* v = dBodyGetLinearVel(rider);
        dVector3 under;
        dBodyGetPointVel(r.parts.body[kBodyFrame], at[0], at[1], at[2], under);
        double rel[3] = {v[0] - under[0], v[1] - under[1], v[2] - under[2]};
        relative = length_of(rel);
        double* before = seen[count % 4];
        double felt_v[3] = {(v[0] - before[0]) / (4 * kTic), (v[1] - before[1]) / (4 * kTic) + 32.0,
                            (v[2] - before[2]) / (4 * kTic)};
        felt = count >= 4 ? length_of(felt_v) : 0.0;
        for (int i = 0; i < 3; i++)
            before[i] = v[i];
        count++;
    }
    double relative = 0;
    double felt = 0;

private:
    static double length_of(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
    double seen[4][3] = {};
    int32_t count = 0;
};

}  // namespace

// Into a 5 ft wall at 60 ft/s, the throttle chopped just before it: the
// rider is thrown, with arcade physics too (there only a rider landing on
// his head crashes, and he does, the bike flipping over the wall's edge
// onto him). With the crash delay table at its zeros he stays down 512
// tics once he lies still, then is back on the seat; the bike is stood up
// and ridden off. Slower it depends on how the bike meets the wall: on the
// ground the rider is thrown only when his speed against the frame passes
// 46.5 ft/s or the jolt 2064 ft/s^2, and at 40 ft/s a wall of 3 to 8 ft
// mostly stops bike and rider together.
TEST_F(Ride, RidingIntoAWallThrowsTheRiderWhoGetsBackOnAfterTheDelay)
{
    const double wall_at = 300.0;  // z; the bike comes from z = 480
    MemoryGround ground;
    profile_ground(ground, [&](double z) { return z < wall_at ? 5.0 : 0.0; }, hardpack());
    const Terrain& t = ground.terrain;
    for (bool arcade : {true, false}) {
        SCOPED_TRACE(arcade ? "arcade physics on" : "arcade physics off");
        RiderSlot* r = rider_at(t, 256.0, 480.0, 0.0);
        ASSERT_NE(r, nullptr);
        r->setup.arcade = arcade;
        HarnessControls c{};
        JoltMeter jolt;
        int32_t hit = -1, thrown = -1, back = -1, standing = -1, ridden = -1;
        int32_t start_counter = 0;
        double hit_speed = 0, thrown_relative = 0, thrown_felt = 0, thrown_up = 1;
        for (int32_t i = 0; i < 30 * kTicsPerSecond && ridden < 0; i++) {
            double front = dBodyGetPosition(r->parts.body[kBodyFrontWheel])[2];
            if (hit < 0 && front - wall_at < 3.0) {
                hit = i;
                hit_speed = forward_speed(*r);
            }
            c.throttle = hit < 0 ? throttle_for(60.0, forward_speed(*r)) : 0.0;
            c.steer = hit < 0 ? steer_toward(0.0, heading_of(*r)) : 0.0;
            // Back on and the bike standing, he rides off.
            if (standing >= 0)
                c.throttle = 0.3;
            step(t, *r, c);
            jolt.take(*r);
            if (thrown < 0 && crashed(*r)) {
                thrown = i;
                start_counter = r->state.crash_counter;
                thrown_relative = jolt.relative;
                thrown_felt = jolt.felt;
                thrown_up = dBodyGetRotation(r->parts.body[kBodyRider])[5];
            }
            if (thrown >= 0 && back < 0 && !crashed(*r))
                back = i;
            if (back >= 0 && standing < 0 && uprightness(*r) > 0.95 && std::fabs(rider_roll(*r)) < 10 * kDegrees)
                standing = i;
            if (standing >= 0 && ridden < 0 && frame_speed(*r) > 10.0)
                ridden = i;
        }
        printf("wall, arcade %s: hit at %.1f ft/s; thrown %.2f s later (speed against the frame %.1f ft/s, felt "
               "%.0f ft/s^2, rider %s), counter %d; back on %.2f s after that, standing %.2f s later, riding off "
               "%.2f s later; %d crashes\n",
               arcade ? "on" : "off", hit_speed, (thrown - hit) * kTic, thrown_relative, thrown_felt,
               thrown_up < 0 ? "upside down" : "upright", start_counter, (back - thrown) * kTic,
               (standing - back) * kTic, (ridden - standing) * kTic, r->state.crashes);
        ASSERT_GE(hit, 0);
        EXPECT_NEAR(hit_speed, 60.0, 2.0);
        ASSERT_GE(thrown, 0) << "the rider rode into the wall and stayed on";
        EXPECT_LT(thrown - hit, 2 * kTicsPerSecond);
        EXPECT_EQ(start_counter, kCrashCounterStart + crash_delay(0));
        ASSERT_GE(back, 0) << "the rider never got back on";
        EXPECT_GE(back - thrown, kCrashCounterStart);
        EXPECT_LT(back - thrown, 10 * kTicsPerSecond);
        EXPECT_GE(standing, 0) << "the bike was never stood up again";
        EXPECT_GE(ridden, 0) << "the bike was never ridden off";
        EXPECT_EQ(r->state.crashes, 1);
        EXPECT_EQ(dJointGetBody(r->parts.joint[kJointRiderMount], 0), r->parts.body[kBodyRider]);
    }
}

// Dropped flat onto the ground at 40 ft/s (every body lifted, the
// velocities kept) with arcade physics off, where the jolt tests run: from
// 8 ft the landing takes the shock to the bottom of its travel and the fork
// most of the way, and the jolt grows with the height until it throws the
// rider. After such a fall the jolt is measured against the thresholds of
// sensitivity 1 (31 ft/s against the frame, 1376 ft/s^2 felt).
TEST_F(Ride, DroppedFlatTheJoltGrowsWithTheHeightUntilItThrowsTheRider)
{
    const Terrain& ground = flat();
    struct Drop {
        double relative;  // peak, up to the tic he is thrown
        double felt;
        double fork;  // travel used, peak
        double shock;
        bool thrown;
    };
    auto drop = [&](double height) {
        Drop out{};
        RiderSlot* r = rider_at(ground, 4096, ground.extent - 100.0, 0);
        EXPECT_NE(r, nullptr);
        if (!r)
            return out;
        r->setup.arcade = false;
        HarnessControls c{};
        for (int32_t i = 0; i < 20 * kTicsPerSecond && forward_speed(*r) < 40.0; i++) {
            c.throttle = throttle_for(41.0, forward_speed(*r));
            step(ground, *r, c);
        }
        c.throttle = throttle_for(40.0, forward_speed(*r));
        rider_shift(*r, 0.0, height, 0.0);
        JoltMeter jolt;
        for (int32_t i = 0; i < 4 * kTicsPerSecond; i++) {
            step(ground, *r, c);
            jolt.take(*r);
            out.relative = std::max(out.relative, jolt.relative);
            out.felt = std::max(out.felt, jolt.felt);
            out.fork = std::max(out.fork, fork_compression(*r));
            out.shock = std::max(out.shock, shock_compression(*r));
            if (crashed(*r)) {
                out.thrown = true;
                break;
            }
        }
        printf("dropped %.0f ft at 40 ft/s: thrown %d; the rider's speed against the frame peaked at "
               "%.1f ft/s (%.0f%% of 31), the jolt at %.0f ft/s^2 (%.0f%% of 1376); fork %.2f, shock %.2f of their "
               "travel\n",
               height, out.thrown, out.relative, 100 * out.relative / kCrashRelativeSpeed, out.felt,
               100 * out.felt / kCrashImpact, out.fork, out.shock);
        return out;
    };
    Drop eight = drop(8.0);
    Drop sixteen = drop(16.0);
    Drop forty = drop(40.0);
    EXPECT_GT(eight.fork, 0.8);
    EXPECT_GT(eight.shock, 0.95);
    EXPECT_GT(sixteen.felt, eight.felt);
    EXPECT_GT(sixteen.relative, eight.relative);
    EXPECT_TRUE(forty.thrown);
}

// --- 6. Standing on the dab ------------------------------------------------

// Braked to a stop with the throttle shut and left there for 30 s, the
// bike stays up: dab when stopped holds it at a stand and puts the rider's
// foot down. With arcade physics (the default) the arcade's roll motor
// holds it upright and the foot stays on its rest, as the foot only comes
// down with the righting force the dab gives without arcade physics; there
// the foot is down and holds the bike. Without the dab, and without arcade
// physics, it falls over.
TEST_F(Ride, StoppedTheBikeStaysUpOnTheDab)
{
    const Terrain& ground = flat();
    struct Case {
        const char* what;
        bool arcade;
        bool dab;
        bool stays_up;
    };
    const Case cases[] = {
        {"the default setup", true, true, true},
        {"arcade physics off", false, true, true},
        {"arcade physics and dab when stopped off", false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RiderSlot* r = rider_at(ground, 4096, 4096, 0);
        ASSERT_NE(r, nullptr);
        r->setup.arcade = k.arcade;
        if (!k.dab)
            r->setup.assists &= uint8_t(~kAssistAutoDab);
        HarnessControls c{};
        for (int32_t i = 0; i < 3 * kTicsPerSecond; i++) {
            c.throttle = throttle_for(10.0, forward_speed(*r));
            step(ground, *r, c);
        }
        double rolling = forward_speed(*r);
        c.throttle = 0.0;
        c.front = 0.5;
        c.rear = 0.5;
        int32_t i = 0;
        for (; i < 10 * kTicsPerSecond && frame_speed(*r) > 0.2; i++)
            step(ground, *r, c);
        double stop_time = i * kTic;
        double worst_roll = 0, fastest = 0, least_foot = 1;
        for (i = 0; i < 30 * kTicsPerSecond; i++) {
            step(ground, *r, c);
            worst_roll = std::max(worst_roll, std::fabs(rider_roll(*r)));
            fastest = std::max(fastest, frame_speed(*r));
            least_foot = std::min(least_foot, double(r->state.foot_down));
        }
        printf("stopped from %.1f ft/s, %s: a stand after %.2f s; over 30 s roll at most %.2f deg, speed at most "
               "%.3f ft/s, dab %.2f, foot down at least %.2f; %d crashes\n",
               rolling, k.what, stop_time, worst_roll / kDegrees, fastest, double(r->state.dab), least_foot,
               r->state.crashes);
        EXPECT_GT(rolling, 8.0);
        if (k.stays_up) {
            EXPECT_LT(worst_roll, 10 * kDegrees);
            EXPECT_LT(fastest, 0.5);
            EXPECT_EQ(r->state.crashes, 0);
            EXPECT_GT(r->state.dab, 0.99f);
            if (!k.arcade) {
                EXPECT_GT(least_foot, 0.9);
            }
        } else {
            EXPECT_GT(worst_roll, 45 * kDegrees);
        }
    }
}

// --- 7. Digging ------------------------------------------------------------

namespace {

// The release's loam, as its tracks' "tileinfo" gives it.
bool release_loam(SurfaceType& out)
{
    if (!terrain_load(kHarnessDefaultTrack))
        return false;
    bool found = false;
    for (int i = 0; i < g_terrain->surface_count && !found; i++) {
        if (strcmp(g_terrain->surfaces[i].name, "loam1") == 0) {
            out = g_terrain->surfaces[i];
            found = true;
        }
    }
    terrain_free();
    return found;
}

// What a ride over deformable ground left behind and what it measured on
// the way: the telemetry of every tic as raw bytes, the state of every body
// hashed every tic, and the heights at the end.
struct DugRide {
    std::vector<uint8_t> telemetry;
    std::vector<uint64_t> hashes;
    std::vector<float> before;  // heights
    std::vector<float> after;
    int32_t changes = 0;     // bump shapes applied
    double first_dig = 0;    // z of the rear tyre when it made its first dig sample
    double last_dig = 0;     // and its last
    double spin = 0;         // the rear tyre's surface speed over the bike's, at most, above 10 ft/s
    int32_t crashes = 0;
};

void append_bytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

// Every field of a telemetry row, bit for bit.
void append_sample(std::vector<uint8_t>& out, const RiderSample& s)
{
    append_bytes(out, s.position, sizeof s.position);
    for (double v : {s.speed, s.rpm, s.roll, s.steer, s.fork, s.shock, s.front_depth, s.rear_depth})
        append_bytes(out, &v, sizeof v);
    for (int32_t v : {s.gear, int32_t(s.crashed), s.crashes})
        append_bytes(out, &v, sizeof v);
}

// A burnout down a straight of loam: half a second standing, three of full
// throttle in first gear with the rear tyre spinning, then the clutch
// pulled and four and a half of coasting.
const char* const kBurnout =
    "# burnout\n"
    "64 throttle=1\n"
    "448 throttle=0 clutch=1\n";
constexpr int32_t kBurnoutTics = 8 * kTicsPerSecond;

}  // namespace

class RideDig : public Ride {
protected:
    // Rides the burnout script from a new world on new ground of the
    // release's loam, the game's dig strength for "--erode" `erode` (0 for
    // none), applying the queued digs after every tic as the game does once
    // a frame around its rider.
    DugRide ride(double erode)
    {
        DugRide out;
        rider_free_all();
        sim_world_destroy();
        EXPECT_TRUE(sim_world_create());
        ode_messages_catch();
        deform_queue_clear();
        tire_effects_reset();
        deform_set_strength(int32_t(std::floor(erode * kDeformStrengthOne)));
        SurfaceType loam;
        EXPECT_TRUE(release_loam(loam)) << "no loam in the release's tileinfo";
        MemoryGround ground;
        profile_ground(ground, [](double) { return 10.0; }, loam);
        Terrain& t = ground.terrain;
        out.before = ground.heights;
        ControlScript script;
        std::string error;
        EXPECT_TRUE(script_parse(kBurnout, script, error)) << error;
        RiderSlot* r = rider_at(t, 256.0, 500.0, 0.0);
        EXPECT_NE(r, nullptr);
        if (!r)
            return out;
        const double rear_tyre = tyre_radius(bike_record(r->parts.bike).rear_wheel);
        bool dug = false;
        for (int32_t i = 0; i < kBurnoutTics; i++) {
            script_advance(script, i);
            const DeformBatcher& rear = r->deform[1];
            float last_sample[2] = {rear.last_x, rear.last_z};
            step(t, *r, script_controls(script));
            if (deform_strength() > 0) {
                const dReal* at = frame_at(*r);
                const float centre[2] = {float(at[0]), float(at[2])};
                deform_step(t, centre, float(deform_strength()) / float(kDeformStrengthOne), tic - 1);
            }
            double v = forward_speed(*r);
            if (v > 10.0) {
                double surface = dJointGetHingeAngleRate(r->parts.joint[kJointRearAxle]) * rear_tyre;
                out.spin = std::max(out.spin, surface / v);
            }
            // The rear tyre made a dig sample where it touches.
            if (rear.has_last && (rear.last_x != last_sample[0] || rear.last_z != last_sample[1])) {
                if (!dug)
                    out.first_dig = rear.last_z;
                dug = true;
                out.last_dig = rear.last_z;
            }
            append_sample(out.telemetry, rider_sample(*r));
            out.hashes.push_back(riders_state_hash());
        }
        out.after = ground.heights;
        out.changes = t.change_counter;
        out.crashes = r->state.crashes;
        EXPECT_EQ(deform_queue_length(), 0) << "digs still waiting";
        return out;
    }
};

// Full throttle in first gear on loam spins the rear tyre, and with digging
// on (the strength "--erode 10" gives) it digs: every dig takes dirt from
// under the tyre and throws it 1.5 ft back, so along the rut the ground
// the tyre spun over loses dirt and a pile grows behind where the spinning
// began, all the dirt accounted for to within the rounding of the heights.
// The digs are about a foot apart, so each throw lands on the one before:
// the middle of a single pass is left nearly level, the hole is at its far
// end. Without digging no height changes.
TEST_F(RideDig, ASpinningRearTyreDigsARutOnLoam)
{
    DugRide dug = ride(10.0);
    const int32_t n = (2 << 9) + 1;
    const double spacing = 0.5;
    double total = 0, moved = 0, ahead = 0, behind = 0, deepest = 0, deepest_z = 0, highest = 0, highest_z = 0;
    for (size_t i = 0; i < dug.after.size(); i++) {
        double d = double(dug.after[i]) - double(dug.before[i]);
        double z = double(i / size_t(n)) * spacing;
        total += d;
        moved += std::fabs(d);
        // Ahead of where the digging began against behind it (a dig
        // reaches a little behind its centre).
        (z < dug.first_dig - 1.0 ? ahead : behind) += d;
        if (d < deepest) {
            deepest = d;
            deepest_z = z;
        }
        if (d > highest) {
            highest = d;
            highest_z = z;
        }
    }
    // Each bump shape rounds every sample it touches (some 50 within a
    // 1.6 ft radius at this spacing) by half a step of a float near 10 ft.
    const double step = double(std::nextafter(10.0f, 20.0f) - 10.0f);
    const double rounding = double(dug.changes) * 64 * 0.5 * step;
    const double cell = spacing * spacing;
    printf("burnout on loam, --erode 10: dug from z %.1f to %.1f, the rear tyre at up to %.1fx the bike's speed; "
           "%d bump shapes moved %.4f ft^3; the ground it spun over lost %.4f ft^3 and behind the start gained "
           "%.4f ft^3; deepest %.4f ft at z %.1f, highest %.4f ft at z %.1f; all heights together changed by %.3g ft^3 "
           "(rounding allows %.3g)\n",
           dug.first_dig, dug.last_dig, dug.spin, dug.changes, moved * cell / 2, -ahead * cell, behind * cell,
           deepest, deepest_z, highest, highest_z, total * cell, rounding * cell);
    EXPECT_EQ(dug.crashes, 0);
    EXPECT_GT(dug.spin, 2.0) << "the rear tyre should spin";
    EXPECT_GT(dug.first_dig - dug.last_dig, 30.0);
    EXPECT_GT(dug.changes, 0);
    EXPECT_LT(ahead * cell, -0.1);
    EXPECT_LT(std::fabs(total), rounding);
    EXPECT_LT(deepest, -0.01);
    EXPECT_LE(deepest_z, dug.first_dig);
    EXPECT_GE(deepest_z, dug.last_dig - 2.0);
    EXPECT_GT(highest, 0.03);
    EXPECT_GE(highest_z, dug.first_dig - 1.5);

    DugRide clean = ride(0.0);
    EXPECT_EQ(clean.changes, 0);
    EXPECT_TRUE(clean.after == clean.before) << "the ground changed without digging";
    EXPECT_GT(clean.spin, 0.0);
}

// --- 8. Repeating ----------------------------------------------------------

// The same script twice, each from a new world on new ground: the
// telemetry of every tic and the state of every body are the same to the
// bit, and so is the ground it dug, the digs feeding back into the tyres'
// contacts. (Runs of scrubline-sim repeating their printed telemetry are
// checked with the program itself.)
TEST_F(RideDig, TheSameScriptGivesTheSameRideBitForBit)
{
    DugRide first = ride(10.0);
    DugRide second = ride(10.0);
    ASSERT_EQ(first.hashes.size(), size_t(kBurnoutTics));
    ASSERT_EQ(second.hashes.size(), first.hashes.size());
    size_t differ = 0;
    while (differ < first.hashes.size() && first.hashes[differ] == second.hashes[differ])
        differ++;
    EXPECT_EQ(differ, first.hashes.size()) << "the bodies first differ after tic " << differ;
    EXPECT_TRUE(first.telemetry == second.telemetry);
    EXPECT_GT(first.changes, 0);
    EXPECT_EQ(first.changes, second.changes);
    EXPECT_TRUE(first.after == second.after) << "the ground was dug differently";
    printf("burnout twice: %zu tics, %zu bytes of telemetry, end state hash 0x%016llx both times, %d digs\n",
           first.hashes.size(), first.telemetry.size(), (unsigned long long)first.hashes.back(), first.changes);
}
