// From the key to what the bike does: the default keys pressed through the
// bindings, the control vector applied to the player's rider with the
// player's default setup, and the real bike ridden on flat ground in the
// physics world. A sign turned anywhere between the key and the bodies
// shows here as a bike leaning, turning or shifting its rider the wrong way.
#include "app/rider_input.h"
#include "app/settings_defaults.h"

#include "files/bindings.h"
#include "sim/bike_table.h"
#include "sim/rider.h"
#include "sim/setup.h"
#include "sim/steering.h"
#include "sim/world.h"
#include "../sim/sim_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;
constexpr int32_t kTicsPerSecond = 128;

// Speed along the frame's nose, ft/s.
double forward_speed(const RiderSlot& r)
{
    const dReal* m = dBodyGetRotation(r.parts.body[kBodyFrame]);
    const dReal* v = dBodyGetLinearVel(r.parts.body[kBodyFrame]);
    return -(v[0] * m[2] + v[1] * m[6] + v[2] * m[10]);
}

// Where the nose points about the vertical: 0 along world -z, growing as
// the bike turns to its left, toward -x.
double heading_of(const RiderSlot& r)
{
    const dReal* m = dBodyGetRotation(r.parts.body[kBodyFrame]);
    return std::atan2(m[2], m[10]);
}

double angle_between(double a, double b)
{
    return std::remainder(a - b, 2 * kPi);
}


// The ground's push on the front tyre along the ground normal this tic
// (lbf), 0 in the air.
double front_load(const RiderSlot& r)
{
    const TireContact& c = r.tire[0];
    if (c.depth <= 0.0)
        return 0.0;
    return c.feedback.f1[0] * c.normal[0] + c.feedback.f1[1] * c.normal[1] + c.feedback.f1[2] * c.normal[2];
}

class KeysToTheBike : public testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<TestDataFolder>(SL_BUILD_DIR);
        ASSERT_TRUE(sim_world_create());
        ode_messages_catch();
        ground_plane(ground, 9, 4.0f, 0.0f, 0, 0);
        bindings_set_defaults();
        for (int i = 0; i < kBindingCount; i++)
            resolve_binding(nullptr, bindings()[i]);  // key names need no window
        bike_setup_set_defaults(setup);
    }
    void TearDown() override
    {
        EXPECT_EQ(ode_message_count(), 0) << ode_first_message();
        rider_free_all();
        sim_world_destroy();
        bindings_clear_values();
        release_bindings();
        bindings_set_defaults();
        data.reset();
    }

    // The player's bike on the default setup, facing -z near the far edge of
    // the ground, with room to ride 1,500 ft.
    RiderSlot* start()
    {
        rider_free_all();
        bindings_clear_values();
        input = RiderInput{};
        RiderSlot* r = rider_create(0, kRiderLocal, setup_choice(setup, kSetupBike), RiderIdentity{});
        if (!r)
            return nullptr;
        rider_place(*r, ground.terrain, 2048.0, 4000.0, 0.0);
        setup_apply(setup, *r);
        return r;
    }

    void key(int slot, bool down) { bindings_key_event(bindings()[slot].key_code, down); }

    // One tic as the game runs it: the control vector rebuilt from the keys,
    // applied to the rider, then the simulation.
    void tic(RiderSlot& r)
    {
        float controls[kControlCount];
        rebuild_control_vector(controls);
        apply_rider_controls(r, controls, setup, input);
        sim_tic(ground.terrain, tics++);
    }

    // The throttle key held while slower than `target` and let go above it.
    void ride(RiderSlot& r, double target, int32_t count)
    {
        for (int32_t i = 0; i < count; i++) {
            key(kBindThrottle, forward_speed(r) < target);
            tic(r);
        }
    }

    std::unique_ptr<TestDataFolder> data;
    TestGround ground;
    BikeSetup setup;
    RiderInput input{};
    int32_t tics = 0;
};

}  // namespace

// The default keys are the ones the player is told about.
TEST_F(KeysToTheBike, TheDefaultKeysAreBound)
{
    const struct {
        int slot;
        const char* name;
    } keys[] = {{kBindThrottle, "x"}, {kBindLeft, "left"}, {kBindRight, "right"},
                {kBindLeanForward, "n"}, {kBindLeanBackward, "m"}};
    for (const auto& k : keys) {
        EXPECT_STREQ(bindings()[k.slot].key_name, k.name);
        EXPECT_NE(bindings()[k.slot].key_code, 0) << k.name;
    }
}

// With the default setup ("Reversed Steering" Yes), holding Left at 25 ft/s
// leans the bike to the rider's left (toward its -x side) and turns it left;
// Right does the opposite; with "Reversed Steering" No both swap. The same
// holds with arcade physics off, where the stability law steers.
TEST_F(KeysToTheBike, LeftAndRightLeanAndTurnTheBikeTheirWay)
{
    ASSERT_EQ(setup_choice(setup, kSetupReverseSteering), kSetupYes) << "the default";
    BikeSetup plain = setup;
    ASSERT_TRUE(setup_read_line(plain, "reverse_steering", "No"));
    const BikeSetup reversed = setup;
    // The stability law instead of the arcade physics.
    BikeSetup simulation = setup;
    ASSERT_TRUE(setup_read_line(simulation, "arcade", "No"));
    struct Case {
        const char* what;
        const BikeSetup* setup;
        int key;
        double side;  // +1: leans and turns to the rider's left
    };
    const Case cases[] = {
        {"Left, default setup", &reversed, kBindLeft, 1.0},
        {"Right, default setup", &reversed, kBindRight, -1.0},
        {"Left, not reversed", &plain, kBindLeft, -1.0},
        {"Right, not reversed", &plain, kBindRight, 1.0},
        {"Left, arcade physics off", &simulation, kBindLeft, 1.0},
        {"Right, arcade physics off", &simulation, kBindRight, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup = *c.setup;
        RiderSlot* r = start();
        ASSERT_NE(r, nullptr);
        ride(*r, 25.0, 5 * kTicsPerSecond);
        double speed = forward_speed(*r);
        double straight_roll = rider_roll(*r);
        double before = heading_of(*r);
        key(c.key, true);
        ride(*r, 25.0, kTicsPerSecond);
        key(c.key, false);
        double roll = rider_roll(*r);
        double turned = angle_between(heading_of(*r), before);
        printf("%s: at %.1f ft/s, roll %.2f deg before, %.2f deg after a second; heading turned %.1f deg\n", c.what,
               speed, straight_roll / kDegrees, roll / kDegrees, turned / kDegrees);
        EXPECT_EQ(r->state.crashes, 0);
        EXPECT_GT(speed, 20.0);
        EXPECT_LT(std::fabs(straight_roll), 3 * kDegrees) << "riding straight before the key";
        EXPECT_GT(c.side * roll, 10 * kDegrees) << "lean";
        EXPECT_GT(c.side * turned, 15 * kDegrees) << "turn";
    }
}

// Riding straight, holding Lean Forward moves the rider body toward the
// nose relative to the frame and puts more weight on the front tyre; Lean
// Backward moves him toward the tail and takes weight off it.
TEST_F(KeysToTheBike, LeanKeysMoveTheRiderTheWayTheirNamesSay)
{
    struct Seen {
        double ahead;  // ft, mean over the last half second
        double load;   // lbf, the same
        double roll;
    };
    auto hold = [&](int lean_key) {
        Seen out{};
        RiderSlot* r = start();
        EXPECT_NE(r, nullptr);
        if (!r)
            return out;
        ride(*r, 20.0, 4 * kTicsPerSecond);
        // Coasting, so that the throttle pitches every case the same way.
        key(kBindThrottle, false);
        if (lean_key >= 0)
            key(lean_key, true);
        const int32_t settle = kTicsPerSecond, measure = kTicsPerSecond / 2;
        for (int32_t i = 0; i < settle + measure; i++) {
            tic(*r);
            if (i >= settle) {
                out.ahead += seat_offset(*r).ahead / measure;
                out.load += front_load(*r) / measure;
                out.roll = std::fmax(out.roll, std::fabs(rider_roll(*r)));
            }
        }
        if (lean_key >= 0)
            key(lean_key, false);
        EXPECT_EQ(r->state.crashes, 0);
        EXPECT_GT(forward_speed(*r), 10.0) << "still riding";
        return out;
    };
    Seen sitting = hold(-1);
    Seen forward = hold(kBindLeanForward);
    Seen backward = hold(kBindLeanBackward);
    printf("rider ahead of the seat point: %.3f ft sitting, %.3f leaning forward, %.3f leaning back\n", sitting.ahead,
           forward.ahead, backward.ahead);
    printf("front tyre load: %.1f lbf sitting, %.1f leaning forward, %.1f leaning back\n", sitting.load, forward.load,
           backward.load);
    // The load the rider's weight moves onto the front tyre, sitting still
    // that far forward: his weight times the shift over the wheelbase. The
    // bike's own pitching takes some of it.
    RiderSlot* r = start();
    ASSERT_NE(r, nullptr);
    dMass rider_mass;
    dBodyGetMass(r->parts.body[kBodyRider], &rider_mass);
    const dReal* front = dBodyGetPosition(r->parts.body[kBodyFrontWheel]);
    const dReal* rear = dBodyGetPosition(r->parts.body[kBodyRearWheel]);
    double wheelbase = std::hypot(front[0] - rear[0], front[2] - rear[2]);
    double per_foot = rider_mass.mass * 32.0 / wheelbase;
    printf("the rider's %.1f lbf over a %.2f ft wheelbase: %.1f lbf on the front a foot forward\n",
           rider_mass.mass * 32.0, wheelbase, per_foot);
    for (const Seen& s : {sitting, forward, backward})
        EXPECT_LT(s.roll, 5 * kDegrees) << "riding straight";
    EXPECT_GT(forward.ahead, sitting.ahead + 0.3);
    EXPECT_LT(backward.ahead, sitting.ahead - 0.3);
    EXPECT_GT(forward.load - sitting.load, 0.5 * per_foot * (forward.ahead - sitting.ahead));
    EXPECT_GT(sitting.load - backward.load, 0.5 * per_foot * (sitting.ahead - backward.ahead));
}
