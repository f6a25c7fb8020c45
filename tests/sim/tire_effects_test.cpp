// What the tyres leave behind, on a real bike in the physics world over a
// flat grid of "loam" held in memory: dig samples and requests from a
// spinning rear wheel, treadmarks at the surface's spacing, roost counts
// by density and count and where the dirt flies, the push a ground force
// makes, and the debug markers with their exact text.
#include "sim/random.h"
#include "sim/console.h"
#include "sim/tire_effects.h"
#include "sim/world.h"
#include "terrain/deform.h"
#include "terrain/terrain_files.h"

#include "../terrain/draw_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kGround = 10.0f;

void ignore_console(const char*) {}

double dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

class TireEffectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        sim_set_console(ignore_console);
        ASSERT_TRUE(sim_world_create());
        // 128 ft of flat loam, 1 ft cells.
        ground.make(6, 1.0f, [](int, int) { return kGround; });
        ground.add_surfaces(1);
        surface_type_defaults(loam());
        reset_effects();
        random_seed(20240601u);
    }
    void TearDown() override
    {
        if (hold)
            dJointDestroy(hold);
        rider_free_all();
        sim_world_destroy();
        reset_effects();
        sim_set_console(nullptr);
    }
    static void reset_effects()
    {
        deform_set_strength(0);
        deform_queue_clear();
        tire_effects_reset();
        tire_effects_set_roost_density(1000);
        tire_effects_set_treadmark_limit(100000);
        tire_log_set(0, kTireLogSpacing);
        tire_log_clear();
    }

    SurfaceType& loam() { return ground.surfaces[0]; }
    const Terrain& terrain() { return ground.terrain; }

    RoostKind& add_roost(bool splash, float count, float slip_threshold)
    {
        RoostKind& k = loam().roost[loam().roost_count++];
        roost_kind_defaults(k);
        k.values[kRoostSplash] = splash ? 1.0f : 0.0f;
        k.values[kRoostCount] = count;
        k.values[kRoostSlipThreshold] = slip_threshold;
        return k;
    }
    TreadmarkKind& add_treadmark(float spacing)
    {
        TreadmarkKind& k = loam().treadmark[loam().treadmark_count++];
        treadmark_kind_defaults(k);
        k.values[kTreadSpacing] = spacing;
        return k;
    }

    // A bike at (x, z) facing -z, lowered so both tyres press 0.05 ft into
    // the ground, at rest.
    RiderSlot* pressed_bike(double x, double z)
    {
        RiderSlot* r = rider_create(0, kRiderLocal, bike_lookup("cr125"), RiderIdentity{});
        if (!r)
            return nullptr;
        rider_place(*r, terrain(), x, z, 0.0);
        double drop = minimum_clearance(*r) + 0.05;
        for (dBodyID b : r->parts.body) {
            const dReal* p = dBodyGetPosition(b);
            dBodySetPosition(b, p[0], p[1] - drop, p[2]);
        }
        return r;
    }
    // How far the lower tyre stands above touching.
    double minimum_clearance(const RiderSlot& r)
    {
        double clearance = 1e9;
        for (const TireContact& c : r.tire) {
            const dReal* p = dBodyGetPosition(c.body);
            clearance = std::min(clearance, p[1] - (c.major + c.minor) - double(kGround));
        }
        return clearance;
    }
    // Every body moving at `v`; the wheels turning at `front_spin` and
    // `rear_spin` times the rolling rate for that speed.
    void set_motion(RiderSlot& r, double v, double front_spin, double rear_spin)
    {
        for (dBodyID b : r.parts.body) {
            dBodySetLinearVel(b, 0, 0, -v);
            dBodySetAngularVel(b, 0, 0, 0);
        }
        spin(r, 0, front_spin * v);
        spin(r, 1, rear_spin * v);
    }
    // The wheel's tread turning backward under it at `tread` ft/s (rolling
    // forward along -z when positive).
    void spin(RiderSlot& r, int wheel, double tread)
    {
        const TireContact& c = r.tire[wheel];
        dVector3 axle;
        dBodyVectorToWorld(c.body, 1, 0, 0, axle);
        double w = -tread / (c.major + c.minor);
        dBodySetAngularVel(c.body, axle[0] * w, axle[1] * w, axle[2] * w);
    }
    // Keeps the frame from rolling over: an angular motor about its long
    // axis (test-only, the bike has no rider balance here).
    void hold_roll(RiderSlot& r)
    {
        hold = dJointCreateAMotor(g_sim.world, nullptr);
        dJointAttach(hold, r.parts.body[kBodyFrame], nullptr);
        dJointSetAMotorMode(hold, dAMotorUser);
        dJointSetAMotorNumAxes(hold, 1);
        dJointSetAMotorAxis(hold, 0, 1, 0, 0, 1);
        dJointSetAMotorParam(hold, dParamVel, 0);
        dJointSetAMotorParam(hold, dParamFMax, 1e5);
    }

    DrawGrid ground;
    dJointID hold = nullptr;
};

// --- A spinning rear wheel ---------------------------------------------------------

TEST_F(TireEffectsTest, ASpinningRearWheelOnLoamDigsAndLaysMarks)
{
    add_treadmark(2.0f);
    RoostKind& roost = add_roost(false, 1.0f, 4.0f);
    roost.values[kRoostRandomize] = 0.0f;
    RiderSlot* r = rider_create(0, kRiderLocal, bike_lookup("cr125"), RiderIdentity{});
    ASSERT_NE(r, nullptr);
    rider_place(*r, terrain(), 64.0, 110.0, 0.0);
    hold_roll(*r);
    int32_t tic = 0;
    // Settle with deformation off: nothing is sampled.
    for (; tic < 64; tic++)
        sim_tic(terrain(), tic);
    for (const DeformBatcher& b : r->deform) {
        EXPECT_EQ(b.count, 0);
        EXPECT_EQ(b.pending_count, 0);
    }
    ASSERT_GT(r->tire[1].depth, 0.0);
    EXPECT_TRUE(g_tire_effects.marks.empty());  // standing still

    // 20 ft/s forward, the rear tread running at 60.
    deform_set_strength(kDeformStrengthOne);
    tire_log_set(kTireLogErode, 3.0f);
    set_motion(*r, 20.0, 1.0, 3.0);
    const double start_frame = dBodyGetPosition(r->parts.body[kBodyFrame])[2];
    const float start_rear = float(dBodyGetPosition(r->parts.body[kBodyRearWheel])[2]);
    size_t rear_throws = 0, front_throws = 0;
    for (; tic < 128; tic++) {
        spin(*r, 1, 3.0 * -dBodyGetLinearVel(r->parts.body[kBodyRearWheel])[2]);
        sim_tic(terrain(), tic);
        for (const RoostThrow& t : g_tire_effects.roost)
            (t.wheel == 1 ? rear_throws : front_throws)++;
    }
    const dReal* frame = dBodyGetPosition(r->parts.body[kBodyFrame]);
    ASSERT_LT(frame[2], start_frame - 5.0) << "the bike did not move";

    // Samples became requests along the path, pushing forward.
    const DeformBatcher& rear = r->deform[1];
    ASSERT_GE(rear.pending_count, 4);
    EXPECT_EQ(deform_queue_length(), 0);
    for (int32_t k = 0; k < rear.pending_count; k++) {
        const DeformRequest& q = rear.pending[k];
        EXPECT_NEAR(q.x, 64.0f, 0.5f) << k;
        EXPECT_LT(q.z, start_rear) << k;
        EXPECT_LT(q.vz, -0.1f) << k;
        double length = hypot(q.vx, q.vz);
        EXPECT_GE(length, 0.125 - 1e-6) << k;
        EXPECT_LE(length, 1.0 + 1e-6) << k;
        EXPECT_GE(q.weight, 1);
        EXPECT_LE(q.weight, kDeformRunSamples);
        if (k > 0) {
            EXPECT_LT(q.z, rear.pending[k - 1].z) << k;
        }
    }
    // Off the ground long enough, the message goes out into the queue.
    int32_t pending = rear.pending_count;
    deform_flush(terrain(), r->deform[1], tic + kDeformStaleTics + 1);
    EXPECT_EQ(deform_queue_length(), pending);

    // The rear wheel's marks, two feet apart along the path.
    std::vector<TreadMark> marks;
    for (const TreadMark& m : g_tire_effects.marks)
        if (m.wheel == kTreadRearWheel)
            marks.push_back(m);
    ASSERT_GE(marks.size(), 3u);
    for (size_t k = 1; k < marks.size(); k++) {
        EXPECT_NEAR(hypot(marks[k].x - marks[k - 1].x, marks[k].z - marks[k - 1].z), 2.0, 0.05) << k;
        EXPECT_NEAR(marks[k].direction[1], 1.0, 0.05) << k;  // back along the travel
    }

    // The slipping rear wheel throws; the rolling front wheel does not.
    EXPECT_GT(rear_throws, 0u);
    EXPECT_EQ(front_throws, 0u);

    // Debug markers at least 3 ft apart, each with both wheels' numbers.
    const std::vector<TireLogMarker>& markers = g_tire_effects.log_markers;
    ASSERT_GE(markers.size(), 2u);
    for (size_t k = 1; k < markers.size(); k++) {
        const float* a = markers[k - 1].position;
        const float* b = markers[k].position;
        EXPECT_GT(hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]), 3.0) << k;
        EXPECT_EQ(markers[k].text.rfind("front:\nspeed=", 0), 0u);
        EXPECT_NE(markers[k].text.find("\nrear:\nspeed="), std::string::npos);
    }
    tire_log_clear();
    EXPECT_TRUE(g_tire_effects.log_markers.empty());
}

// --- Sampling once a tic ------------------------------------------------------------

TEST_F(TireEffectsTest, TheContactsAreSampledAtMostOnceATic)
{
    RiderSlot* r = pressed_bike(40.0, 40.0);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(tire_sample(*r, terrain(), 7));
    double depth = r->tire[0].depth;
    ASSERT_GT(depth, 0.0);
    // Pushed deeper within the same tic: the contacts stay as sampled.
    const dReal* p = dBodyGetPosition(r->tire[0].body);
    dBodySetPosition(r->tire[0].body, p[0], p[1] - 0.1, p[2]);
    EXPECT_FALSE(tire_sample(*r, terrain(), 7));
    EXPECT_EQ(r->tire[0].depth, depth);
    EXPECT_TRUE(tire_sample(*r, terrain(), 8));
    EXPECT_NEAR(r->tire[0].depth, depth + 0.1, 1e-9);
}

// --- Treadmarks ---------------------------------------------------------------------

TEST_F(TireEffectsTest, TreadmarksAreStampedAtTheSpacing)
{
    add_treadmark(6.0f);
    double stamp[3] = {10.0, 0.0, 30.0};
    // Half a foot a tic along +x: a mark every 12 steps, centred half a
    // spacing on from its stamp point.
    int made = 0;
    for (int i = 1; i <= 80; i++) {
        double contact[3] = {10.0 + 0.5 * i, kGround, 30.0};
        made += treadmark_step(terrain(), stamp, contact, 0.0, 10.0, kTreadRearWheel);
    }
    ASSERT_EQ(made, 6);
    ASSERT_EQ(g_tire_effects.marks.size(), 6u);
    for (int k = 0; k < 6; k++) {
        const TreadMark& m = g_tire_effects.marks[size_t(k)];
        EXPECT_FLOAT_EQ(m.x, 13.0f + 6.0f * float(k));
        EXPECT_FLOAT_EQ(m.z, 30.0f);
        EXPECT_FLOAT_EQ(m.direction[0], -1.0f);
        EXPECT_NEAR(m.direction[1], 0.0f, 1e-7);
        EXPECT_NEAR(fabs(m.angle), kPi, 1e-6);
        EXPECT_EQ(m.size, 8.0f);
        EXPECT_EQ(m.aspect, 0.5f);
        EXPECT_EQ(m.kind, 0);
    }
    EXPECT_EQ(stamp[0], 46.0);
    EXPECT_EQ(g_tire_effects.treadmark_count, 6);

    // Twenty feet in one tic: one mark, the stamp point six feet on.
    double far_stamp[3] = {10.0, 0.0, 50.0};
    double far[3] = {10.0, kGround, 70.0};
    EXPECT_TRUE(treadmark_step(terrain(), far_stamp, far, 0.0, 10.0, kTreadRearWheel));
    EXPECT_EQ(far_stamp[2], 56.0);
    EXPECT_TRUE(treadmark_step(terrain(), far_stamp, far, 0.0, 10.0, kTreadRearWheel));
    EXPECT_EQ(far_stamp[2], 62.0);
}

TEST_F(TireEffectsTest, TreadmarkRulesChooseBySlipSpeedAndWheel)
{
    TreadmarkKind& slide = add_treadmark(4.0f);
    slide.values[kTreadSlipThreshold] = -2.0f;  // only while slipping less than 2
    slide.front = kTreadFrontWheel;
    TreadmarkKind& fast = add_treadmark(5.0f);
    fast.values[kTreadSpeedThreshold] = 30.0f;
    struct Case {
        const char* what;
        double slip, speed;
        int32_t wheel;
        int kind;   // the rule that fires, -1 none
        double stamp_x;
    };
    const Case cases[] = {
        {"front, rolling", 1.0, 10.0, kTreadFrontWheel, 0, 4.0},
        {"front, sliding", 2.0, 10.0, kTreadFrontWheel, -1, 10.0},  // beyond every spacing: jumps
        {"rear, rolling", 1.0, 10.0, kTreadRearWheel, -1, 10.0},
        {"rear, fast", 1.0, 30.0, kTreadRearWheel, 1, 5.0},
        {"front, sliding fast", 3.0, 31.0, kTreadFrontWheel, 1, 5.0},
    };
    for (const Case& c : cases) {
        g_tire_effects.marks.clear();
        double stamp[3] = {0.0, 0.0, 20.0};
        double contact[3] = {10.0, kGround, 20.0};
        bool made = treadmark_step(terrain(), stamp, contact, c.slip, c.speed, c.wheel);
        EXPECT_EQ(made, c.kind >= 0) << c.what;
        if (made) {
            EXPECT_EQ(g_tire_effects.marks.back().kind, c.kind) << c.what;
        }
        EXPECT_EQ(stamp[0], c.stamp_x) << c.what;
    }
    // Short of every spacing with no rule firing, the stamp point stays.
    double stamp[3] = {0.0, 0.0, 20.0};
    double near[3] = {3.0, kGround, 20.0};
    EXPECT_FALSE(treadmark_step(terrain(), stamp, near, 5.0, 0.0, kTreadRearWheel));
    EXPECT_EQ(stamp[0], 0.0);
}

TEST_F(TireEffectsTest, TheMarkLimitStillAllowsTheFirstMark)
{
    add_treadmark(1.0f);
    tire_effects_set_treadmark_limit(0);
    double stamp[3] = {10.0, 0.0, 10.0};
    double contact[3] = {20.0, kGround, 10.0};
    EXPECT_TRUE(treadmark_step(terrain(), stamp, contact, 0.0, 10.0, kTreadRearWheel));
    EXPECT_FALSE(treadmark_step(terrain(), stamp, contact, 0.0, 10.0, kTreadRearWheel));
    EXPECT_EQ(g_tire_effects.marks.size(), 1u);
    EXPECT_EQ(stamp[0], 11.0);  // not moved once over the limit
}

TEST_F(TireEffectsTest, AWheelTouchingDownRestartsItsMarks)
{
    add_treadmark(1.0f);
    RiderSlot* r = pressed_bike(40.0, 40.0);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->marks[1].restart);
    tire_track_step(*r, terrain(), 1);
    EXPECT_FALSE(r->marks[1].restart);
    EXPECT_EQ(r->marks[1].last[0], r->tire[1].point[0]);
    EXPECT_EQ(r->marks[1].last[2], r->tire[1].point[2]);
    EXPECT_TRUE(g_tire_effects.marks.empty());
    // Lifted clear: the restart flag comes back.
    for (dBodyID b : r->parts.body) {
        const dReal* p = dBodyGetPosition(b);
        dBodySetPosition(b, p[0], p[1] + 3.0, p[2]);
    }
    tire_track_step(*r, terrain(), 2);
    EXPECT_TRUE(r->marks[0].restart);
    EXPECT_TRUE(r->marks[1].restart);
}

// --- Roost ----------------------------------------------------------------------------

TEST_F(TireEffectsTest, RoostRoundsFollowTheDensity)
{
    EXPECT_EQ(roost_rounds(0), 0);
    EXPECT_EQ(roost_rounds(1000), 10);
    EXPECT_EQ(roost_rounds(300), 3);
    int64_t total = 0;
    const int draws = 20000;
    for (int i = 0; i < draws; i++) {
        int32_t n = roost_rounds(250);
        ASSERT_TRUE(n == 2 || n == 3) << n;
        total += n;
    }
    EXPECT_NEAR(double(total) / draws, 2.5, 0.03);
}

TEST_F(TireEffectsTest, RoostCountsFollowDensityAndCount)
{
    RoostKind& kind = add_roost(true, 1.0f, 4.0f);
    RiderSlot* r = pressed_bike(40.0, 40.0);
    ASSERT_NE(r, nullptr);
    struct Case {
        int32_t density;
        float count;
        double per_tic;  // both wheels
    };
    const Case cases[] = {
        {300, 2.0f, 12.0},   // 3 rounds of 2, each wheel
        {100, 5.0f, 2.0},    // 1 round: at most 1 a round
        {1000, 3.0f, 60.0},  // 10 rounds of 3
        {0, 10.0f, 0.0},
        {500, 0.0f, 0.0},
        {250, 1.5f, 7.5},    // 2.5 rounds of 1.5 on average
        {200, 0.25f, 1.0},   // 2 rounds of a quarter
    };
    const int tics = 4000;
    for (const Case& c : cases) {
        kind.values[kRoostCount] = c.count;
        std::vector<RoostThrow> out;
        for (int tic = 0; tic < tics; tic++)
            tire_roost_step(*r, terrain(), tic, roost_rounds(c.density), out);
        double mean = double(out.size()) / tics;
        bool exact = c.density % 100 == 0 && c.count == floorf(c.count);
        EXPECT_NEAR(mean, c.per_tic, exact ? 0.0 : 0.06 * c.per_tic) << c.density << " " << c.count;
        size_t front = 0;
        for (const RoostThrow& t : out) {
            front += t.wheel == 0;
            EXPECT_EQ(t.kind, 0);
            EXPECT_EQ(t.surface, 0);
        }
        EXPECT_NEAR(double(front), double(out.size()) / 2, 0.05 * double(out.size()) + 1);
    }
}

TEST_F(TireEffectsTest, TreadRoostNeedsSlip)
{
    add_roost(false, 3.0f, 4.0f);
    RiderSlot* r = pressed_bike(40.0, 40.0);
    ASSERT_NE(r, nullptr);
    std::vector<RoostThrow> out;
    tire_roost_step(*r, terrain(), 1, 5, out);
    EXPECT_TRUE(out.empty());
    // Rolling at 20 ft/s with the rear tread at 30: about 8 ft/s of slip.
    set_motion(*r, 20.0, 1.0, 1.5);
    tire_roost_step(*r, terrain(), 2, 5, out);
    ASSERT_EQ(out.size(), 15u);
    for (const RoostThrow& t : out)
        EXPECT_EQ(t.wheel, 1);
}

TEST_F(TireEffectsTest, TreadRoostLeavesTheTyreBehindTheContact)
{
    RoostKind& kind = add_roost(false, 4.0f, 4.0f);
    kind.values[kRoostRandomize] = 0.0f;
    kind.values[kRoostDig] = 0.5f;
    kind.values[kRoostVscale] = 2.0f;
    RiderSlot* r = pressed_bike(40.0, 40.0);
    ASSERT_NE(r, nullptr);
    struct Case {
        const char* what;
        double spin;                // both treads, times rolling at 20 ft/s
        double front_arc, rear_arc; // the widest throw, radians
        double way;                 // the way the throws turn from the contact
    };
    // Treads at 30 ft/s throw from 30 / 64 of the way from half pi to a
    // sixteenth; the front's arc is kept to an eighth of pi. Spinning,
    // the dirt leaves up the back of the tyre (the way the tread slides
    // over the ground); locked and sliding along, a 64th at the front.
    double arc = kPi / 2 + (kPi / 16 - kPi / 2) * 30.0 / 64.0;
    const Case cases[] = {
        {"spinning", 1.5, kPi / 8, arc, 1.0},
        {"locked", 0.0, kPi / 64, kPi / 64, -1.0},
    };
    for (const Case& c : cases) {
        set_motion(*r, 20.0, c.spin, c.spin);
        std::vector<RoostThrow> out;
        for (int tic = 10; tic < 30; tic++) {
            r->sample_tic = -1;
            tire_roost_step(*r, terrain(), tic, 2, out);
        }
        ASSERT_FALSE(out.empty()) << c.what;
        double widest[2] = {0.0, 0.0};
        for (const RoostThrow& t : out) {
            const TireContact& tyre = r->tire[t.wheel];
            const dReal* centre = dBodyGetPosition(tyre.body);
            double lever[3], from[3];
            for (int i = 0; i < 3; i++) {
                lever[i] = tyre.point[i] - centre[i];
                from[i] = t.position[i] - centre[i];
            }
            // On the tyre's circle through the contact, in the wheel's plane.
            EXPECT_NEAR(sqrt(dot(from, from)), sqrt(dot(lever, lever)), 1e-9) << c.what;
            EXPECT_NEAR(from[0], lever[0], 1e-9) << c.what;
            // Positive from the bottom toward the back (+z).
            double turned = atan2(lever[2] * from[1] - lever[1] * from[2], dot(lever, from));
            EXPECT_GE(turned * c.way, -1e-12) << c.what;
            widest[t.wheel] = std::max(widest[t.wheel], fabs(turned));
            // The tread's own velocity there, scaled.
            dVector3 v;
            dBodyGetPointVel(tyre.body, t.position[0], t.position[1], t.position[2], v);
            EXPECT_NEAR(t.velocity[0], v[0] * 0.5, 1e-9);
            EXPECT_NEAR(t.velocity[1], v[1] * 0.5 * 2.0, 1e-9);
            EXPECT_NEAR(t.velocity[2], v[2] * 0.5, 1e-9);
        }
        EXPECT_LE(widest[0], c.front_arc + 1e-9) << c.what;
        EXPECT_GT(widest[0], 0.8 * c.front_arc) << c.what;
        EXPECT_LE(widest[1], c.rear_arc + 1e-9) << c.what;
        EXPECT_GT(widest[1], 0.8 * c.rear_arc) << c.what;
    }
}

TEST_F(TireEffectsTest, SplashesGoOffToTheSidesAlongTheTicsTravel)
{
    RoostKind& kind = add_roost(true, 2.0f, 4.0f);
    kind.values[kRoostRandomize] = 0.0f;
    kind.values[kRoostDig] = 1.0f;
    RiderSlot* r = pressed_bike(40.0, 40.0);
    ASSERT_NE(r, nullptr);
    set_motion(*r, 10.0, 1.0, 1.0);
    std::vector<RoostThrow> out;
    tire_roost_step(*r, terrain(), 5, 3, out);
    ASSERT_EQ(out.size(), 12u);
    for (size_t k = 0; k < out.size(); k++) {
        const RoostThrow& t = out[k];
        const TireContact& tyre = r->tire[t.wheel];
        // Off at 45 degrees to the travel (-z), left and right in turn.
        double speed = hypot(t.velocity[0], t.velocity[2]);
        EXPECT_LE(speed, 10.0 + 1e-9);
        EXPECT_NEAR(fabs(t.velocity[0]), fabs(t.velocity[2]), 1e-9);
        EXPECT_LE(t.velocity[2], 0.0);
        EXPECT_NEAR(t.velocity[1], 0.0, 1e-9);
        int particle = int(k % 2);
        EXPECT_EQ(t.velocity[0] > 0.0, ((particle + 5) & 1) == 0) << k;
        // From the stretch the wheel covered this tic.
        EXPECT_NEAR(t.position[0], tyre.point[0], 1e-9);
        EXPECT_GE(t.position[2], tyre.point[2] - 1e-9);
        EXPECT_LE(t.position[2], tyre.point[2] + 10.0 / 128.0 + 1e-9);
    }
}

// --- The push a ground force makes --------------------------------------------------

TEST(TirePush, ForcesBecomeDigVectors)
{
    SurfaceType s{};
    surface_type_defaults(s);
    struct Case {
        const char* what;
        double force[3];
        float normal[3];
        double slip, speed;
        bool front;
        float lateral, front_scale, project;
        bool sample;
        double vx, vz;  // the sample's vector
    };
    // Travel along -z; the ground's normal unnormalised as the height query
    // gives it (y = spacing squared). Defaults: dig from 50 to 150 lbf,
    // full speed from 15 ft/s, slip scale 1 up to 0 ft/s and 1.5 from 5.
    const Case cases[] = {
        {"driving hard", {0, 300, -200}, {0, 4, 0}, 10, 20, false, 1, 1, 1, true, 0, -1},
        {"no slip", {0, 300, -120}, {0, 4, 0}, 0, 20, false, 1, 1, 1, true, 0, -0.125 - 0.875 * 0.7},
        {"half slip", {0, 300, -80}, {0, 4, 0}, 2.5, 20, false, 1, 1, 1, true, 0, -0.125 - 0.875 * 0.5},
        {"fading in", {0, 300, -200}, {0, 4, 0}, 10, 12.5, false, 1, 1, 1, true, 0, -1},
        {"too slow", {0, 300, -200}, {0, 4, 0}, 10, 10, false, 1, 1, 1, false, 0, 0},
        {"too weak", {0, 300, -30}, {0, 4, 0}, 10, 20, false, 1, 1, 1, false, 0, 0},
        {"sideways unscaled", {120, 0, 0}, {0, 1, 0}, 0, 20, false, 1, 1, 1, true, 0.125 + 0.875 * 0.7, 0},
        {"sideways removed", {120, 0, -100}, {0, 1, 0}, 0, 20, false, 0, 1, 1, true, 0, -0.125 - 0.875 * 0.5},
        {"front halved", {0, 300, -200}, {0, 4, 0}, 0, 20, true, 1, 0.5, 1, true, 0, -0.125 - 0.875 * 0.5},
        {"front ignores the scale for the rear", {0, 300, -200}, {0, 4, 0}, 0, 20, false, 1, 0.5, 1, true, 0,
         -0.125 - 0.875 * 1.0},
        // On a slope facing +x, the normal load leans downhill; projected
        // out it digs nothing, kept it digs downhill.
        {"slope, projected", {100, 100, 0}, {1, 1, 0}, 0, 20, false, 1, 1, 1, false, 0, 0},
        {"slope, kept", {100, 100, 0}, {1, 1, 0}, 0, 20, false, 1, 1, 0, true, 0.125 + 0.875 * 0.5, 0},
    };
    for (const Case& c : cases) {
        s.erode[kErodeLateralScale] = c.lateral;
        s.erode[kErodeFrontScale] = c.front_scale;
        s.erode[kErodeProjectToGround] = c.project;
        TirePushInput in{};
        for (int i = 0; i < 3; i++) {
            in.force[i] = c.force[i];
            in.normal[i] = c.normal[i];
        }
        in.slip = c.slip;
        in.speed = c.speed;
        in.direction[0] = 0.0;
        in.direction[1] = -1.0;
        in.front = c.front;
        TirePush p = tire_push(s, in);
        EXPECT_EQ(p.sample, c.sample) << c.what;
        if (p.sample) {
            EXPECT_NEAR(p.vector[0], c.vx, 1e-6) << c.what;
            EXPECT_NEAR(p.vector[1], c.vz, 1e-6) << c.what;
        }
    }
}

// --- Debug markers --------------------------------------------------------------------

TEST(TireLog, TheMarkerTextIsExact)
{
    TireLogWheel front{12.345, 0.5, 10.0, -250.25, 0.0, 3.125};
    TireLogWheel rear{20.0, 41.999, -80.0, 0.004, 1.0, -2.0};
    EXPECT_EQ(tire_log_text(front, rear),
              "front:\nspeed=12.35\nslip=0.50\nfx=-10.00\nfz=250.25\npfx=0.00\npfz=-3.12\n"
              "rear:\nspeed=20.00\nslip=42.00\nfx=80.00\nfz=-0.00\npfx=-1.00\npfz=2.00\n");
    // Numbers too long for the marker are cut at 1023 characters.
    TireLogWheel huge{1e300, 1e300, 1e300, 1e300, 1e300, 1e300};
    std::string text = tire_log_text(huge, huge);
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.rfind("front:\nspeed=1000000000", 0), 0u);
}

}  // namespace
