// The tyre against the ground: the torus-triangle depth on flat, leaned,
// valley and crest ground, the surface's friction and rolling resistance
// curves, the contact's softness, and a wheel settling on real ODE.
#include "sim/tire_contact.h"
#include "sim/world.h"

#include "../terrain/draw_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMajor = 0.95;  // ft; not binary fractions, so rounding shows
constexpr double kMinor = 0.3;
constexpr double kGround = 3.0;

struct Point {
    float mu_or_g, f, speed;
};

// A surface whose friction and rolling resistance points are exactly the
// given ones, every other point unused (friction at the unused speed,
// rolling resistance at speed 0 and sorted first, with values that would
// show if they were used).
SurfaceType surface_with(int kind, const std::vector<Point>& friction, const std::vector<Point>& roll)
{
    SurfaceType s{};
    s.slip_function = kind;
    for (int i = 0; i < kFrictionPoints; i++) {
        s.friction_mu[i] = 99.0f;
        s.friction_speed[i] = kUnusedFrictionSpeed;
    }
    for (size_t i = 0; i < friction.size(); i++) {
        s.friction_mu[i] = friction[i].mu_or_g;
        s.friction_speed[i] = friction[i].speed;
    }
    int first = kRollResistPoints - int(roll.size());
    for (int i = 0; i < kRollResistPoints; i++) {
        s.roll_g[i] = 99.0f;
        s.roll_f[i] = 99.0f;
        s.roll_speed[i] = 0.0f;
    }
    for (size_t i = 0; i < roll.size(); i++) {
        s.roll_g[first + int(i)] = roll[i].mu_or_g;
        s.roll_f[first + int(i)] = roll[i].f;
        s.roll_speed[first + int(i)] = roll[i].speed;
    }
    return s;
}

double dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void expect_near3(const double* got, double x, double y, double z, double tolerance, const char* what)
{
    EXPECT_NEAR(got[0], x, tolerance) << what;
    EXPECT_NEAR(got[1], y, tolerance) << what;
    EXPECT_NEAR(got[2], z, tolerance) << what;
}

class Tire : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_world_create());
        flat(kGround);
        // Every type grips with mu 1 at any slip and resists rolling with
        // 6 lbf at no depth, 12 at full; surface 2 lies under the tile the
        // test wheels stand on (x 4..8, z 4..8).
        ground.add_surfaces(3);
        for (SurfaceType& s : ground.surfaces)
            s = surface_with(1, {{1.0f, 0, 1.0f}}, {{6.0f, 12.0f, 2.0f}});
        ground.tiles[1 * 4 + 1] = 2;
    }
    void TearDown() override { sim_world_destroy(); }

    // A 9 x 9 grid, 2 ft apart, heights from f(column, row).
    template <typename F>
    void shape(F f)
    {
        std::vector<SurfaceType> keep = ground.surfaces;
        std::vector<uint8_t> tiles = ground.tiles;
        ground.make(2, 2.0f, f);
        if (!keep.empty()) {
            ground.surfaces = keep;
            ground.terrain.surfaces = ground.surfaces.data();
            ground.terrain.surface_count = int(keep.size());
            ground.tiles = tiles;
            ground.terrain.tile_map = ground.tiles.data();
        }
    }
    void flat(float height)
    {
        shape([height](int, int) { return height; });
    }

    // A wheel body of 0.5 slug at (x, y, z), turned by `angle` about
    // (ax, ay, az), and the contact record for it.
    dBodyID wheel(double x, double y, double z, double ax = 0, double ay = 0, double az = 1, double angle = 0)
    {
        dBodyID body = dBodyCreate(g_sim.world);
        dMass mass;
        dMassSetSphereTotal(&mass, 0.5, kMajor);
        dBodySetMass(body, &mass);
        dBodySetPosition(body, x, y, z);
        dMatrix3 r;
        dRFromAxisAndAngle(r, ax, ay, az, angle);
        dBodySetRotation(body, r);
        tire_contact_init(contact, body, kMajor, kMinor);
        return body;
    }

    DrawGrid ground;
    TireContact contact{};
};

// Exactly resting makes no joint (the depth rounds to nothing); pressed in
// by 0.1 the tube's bottom is 0.1 below the ground, under the centre.
TEST_F(Tire, FlatGroundTouchesOnlyWhenPressedIn)
{
    struct Case {
        double sink;
        bool touches;
    };
    for (Case c : {Case{-0.05, false}, Case{0.0, false}, Case{0.1, true}, Case{0.25, true}}) {
        SCOPED_TRACE(c.sink);
        dBodyID body = wheel(7.3, kGround + (kMajor + kMinor) - c.sink, 6.1);
        EXPECT_EQ(tire_contact(ground.terrain, contact, 1.0, kSimTicLength), c.touches);
        EXPECT_EQ(dBodyGetNumJoints(body), c.touches ? 1 : 0);
        EXPECT_NEAR(contact.depth, c.touches ? c.sink : 0.0, 1e-12);
        if (c.touches) {
            expect_near3(contact.normal, 0, 1, 0, 1e-12, "normal");
            expect_near3(contact.point, 7.3, kGround - c.sink, 6.1, 1e-12, "point");
            EXPECT_EQ(contact.surface, 2);
        }
        dJointGroupEmpty(g_sim.contacts);
        dBodyDestroy(body);
    }
}

// Leaned by a about z the circle's lowest point sits R cos a below the
// centre and R sin a to the side; flat on its side (90 degrees) every
// circle point is equally low and any one of them, R from the centre, will
// do. Set down exactly on the ground, leaned or not, it does not touch.
TEST_F(Tire, LeanedWheelOnFlatGround)
{
    for (double degrees : {0.0, 30.0, 45.0, 60.0, 75.0, 90.0}) {
        SCOPED_TRACE(degrees);
        double a = degrees * kPi / 180.0;
        double y = kGround + kMajor * cos(a) + kMinor;
        dBodyID body = wheel(7.3, y, 6.1, 0, 0, 1, a);
        EXPECT_FALSE(tire_contact(ground.terrain, contact, 1.0, kSimTicLength));
        EXPECT_EQ(contact.depth, 0.0);
        dBodySetPosition(body, 7.3, y - 0.05, 6.1);
        tire_contact_sample(ground.terrain, contact);
        EXPECT_EQ(dBodyGetNumJoints(body), 0);
        EXPECT_NEAR(contact.depth, 0.05, 1e-9);
        expect_near3(contact.normal, 0, 1, 0, 1e-12, "normal");
        EXPECT_NEAR(contact.point[1], kGround - 0.05, 1e-9);
        if (degrees < 90.0) {
            EXPECT_NEAR(contact.point[0], 7.3 + kMajor * sin(a), 1e-9);
            EXPECT_NEAR(contact.point[2], 6.1, 1e-9);
        } else {
            EXPECT_NEAR(hypot(contact.point[0] - 7.3, contact.point[2] - 6.1), kMajor, 1e-9);
        }
        dBodyDestroy(body);
    }
}

// A V of two slopes (rise k per foot) meeting at x = 8, and a wheel rolling
// across it (axle along z), off to one side: both slopes press into the
// tube and the nearer one, the deeper, gives the contact with its face
// normal.
TEST_F(Tire, InAValleyTheDeeperSlopeWins)
{
    const double k = 0.5, s = sqrt(1 + k * k);
    shape([k](int c, int) { return float(k * std::abs(c - 4) * 2.0); });
    for (double offset : {0.1, -0.1}) {
        SCOPED_TRACE(offset);
        // The near slope 0.2 deep; the far one then 0.2 - 2 k |offset| / s.
        double y = s * (kMajor + kMinor - 0.2) + k * std::abs(offset);
        wheel(8.0 + offset, y, 6.1, 0, 1, 0, kPi / 2);
        tire_contact_sample(ground.terrain, contact);
        double side = offset > 0 ? 1.0 : -1.0;  // the near slope's side
        double n[3] = {-side * k / s, 1 / s, 0};
        EXPECT_NEAR(contact.depth, 0.2, 1e-9);
        expect_near3(contact.normal, n[0], n[1], n[2], 1e-9, "normal");
        double reach = kMajor + kMinor;
        expect_near3(contact.point, 8.0 + offset - reach * n[0], y - reach * n[1], 6.1, 1e-9, "point");
    }
}

// A crest of two slopes at x = 8, the wheel centred over it: each slope's
// deepest circle point lies beyond the crest, where its foot is off that
// slope's triangles (and the point itself under that slope's extended
// plane), so the depth comes from the distance to the crest edge, not to
// the plane.
TEST_F(Tire, OverACrestTheEdgeDistanceCounts)
{
    const double k = 0.25, s = sqrt(1 + k * k), top = 4.0;
    shape([k, top](int c, int) { return float(top - k * std::abs(c - 4) * 2.0); });
    const double rise = 0.05;  // of the circle points above the crest
    wheel(8.0, top + kMajor / s + rise, 6.1, 0, 1, 0, kPi / 2);
    tire_contact_sample(ground.terrain, contact);
    // Each circle point sits R k / s to the side of the crest line and
    // `rise` above it; the plane depth would exceed the minor radius.
    double across = kMajor * k / s;
    double distance = hypot(across, rise);
    EXPECT_NEAR(contact.depth, kMinor - distance, 1e-9);
    EXPECT_NEAR(std::abs(contact.normal[0]), across / distance, 1e-9);
    EXPECT_NEAR(contact.normal[1], rise / distance, 1e-9);
    EXPECT_NEAR(contact.normal[2], 0.0, 1e-12);
    // The tube's deepest point is the circle point less the minor radius
    // along the normal.
    EXPECT_NEAR(std::abs(contact.point[0] - 8.0), std::abs(across - kMinor * across / distance), 1e-9);
    EXPECT_NEAR(contact.point[1], top + rise - kMinor * rise / distance, 1e-9);
}

// Over a sharp crest and a steep step, wherever the wheel is (its centre
// above the ground, upright or leaned), a contact pushes up out of the
// ground: even a crest poking inside the wheel's circle never makes one
// that pulls the wheel down onto it.
TEST_F(Tire, ContactsNeverPullIntoTheGround)
{
    auto crest = [](int c, int) { return float(4.0 - 2.0 * std::abs(c - 4) * 2.0); };
    auto step = [](int c, int) { return c < 4 ? 0.0f : 3.0f; };
    const double leaned[3] = {0.0, 0.5, sqrt(0.75)};
    const double upright[3] = {0.0, 0.0, 1.0};
    for (int shape_number = 0; shape_number < 2; shape_number++) {
        if (shape_number == 0)
            shape(crest);
        else
            shape(step);
        int touches = 0;
        for (const double* axle : {upright, leaned})
            for (double x = 6.0; x <= 10.0; x += 0.05)
                for (double rise = 0.0; rise <= 2.0; rise += 0.05) {
                    double centre[3] = {x, terrain_height(ground.terrain, float(x), 5.0f) + rise, 5.0};
                    TireTouch touch;
                    if (!tire_find_contact(ground.terrain, centre, axle, kMajor, kMinor, touch))
                        continue;
                    touches++;
                    ASSERT_GT(touch.normal[1], 0.0) << "shape " << shape_number << " at " << x << ", " << rise;
                    ASSERT_NEAR(dot(touch.normal, touch.normal), 1.0, 1e-12);
                }
        EXPECT_GT(touches, 1000) << "shape " << shape_number;
    }
}

TEST(SurfaceFriction, CurvesByKind)
{
    std::vector<Point> three = {{0.5f, 0, 2.0f}, {1.0f, 0, 6.0f}, {0.7f, 0, 10.0f}};
    struct Case {
        int kind;
        std::vector<Point> points;
        double slip;
        double mu;
    };
    const Case cases[] = {
        // One point: the same everywhere.
        {1, {{0.8f, 0, 5.0f}}, 0.0, 0.8},
        {1, {{0.8f, 0, 5.0f}}, 50.0, 0.8},
        {0, {{0.8f, 0, 5.0f}}, 3.0, 0.8},
        // Linear in speed between points, flat outside them.
        {1, three, 1.0, 0.5},
        {1, three, 4.0, 0.75},
        {1, three, 6.0, 1.0},
        {1, three, 8.0, 0.85},
        {1, three, 12.0, 0.7},
        {2, three, 4.0, 0.75},
        {2, three, -3.0, 0.5},
        // Kind 0 interpolates on squares: 16 lies 12/32 of the way from 4
        // to 36, 64 lies 28/64 of the way from 36 to 100.
        {0, three, 4.0, 0.5 + 0.5 * 12.0 / 32.0},
        {0, three, 8.0, 1.0 - 0.3 * 28.0 / 64.0},
        {0, three, 12.0, 0.7},
        // An unknown kind is treated like kind 0.
        {7, three, 4.0, 0.5 + 0.5 * 12.0 / 32.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " slip " << c.slip);
        EXPECT_NEAR(surface_friction(surface_with(c.kind, c.points, {}), c.slip), c.mu, 1e-6);
    }
}

// Kind 2 takes the spin about the axle out of the contact's velocity: the
// centre at (5, 5, 5), axle along x, the contact 1.25 ft below.
TEST_F(Tire, SlipMeasureByKind)
{
    struct Case {
        int kind;
        double linear_z, spin_x, spin_z;
        double slip;
    };
    // v = (1.25 spin_z, 0, linear_z - 1.25 spin_x); without the axle spin
    // u = (1.25 spin_z, 0, linear_z); kind 2 gives u . v / |v| in -|v|..|v|.
    const Case cases[] = {
        {2, 2.0, 4.8, 2.4, 0.2},      // v (3, 0, -4), u (3, 0, 2): 1 / 5
        {1, 2.0, 4.8, 2.4, 5.0},
        {0, 2.0, 4.8, 2.4, 5.0},
        {2, 10.0, 12.0, 0.0, -5.0},   // spinning ahead: u . v / |v| = -10
        {2, 10.0, 4.8, 0.0, 4.0},     // dragging: 10, held to |v| = 4
        {2, 10.0, 8.04, 0.0, 0.05},   // |v| below 1/16: |v|, though u . v < 0
    };
    dBodyID body = wheel(5, 5, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " spin " << c.spin_x);
        dBodySetLinearVel(body, 0, 0, c.linear_z);
        dBodySetAngularVel(body, c.spin_x, 0, c.spin_z);
        contact.point[0] = 5;
        contact.point[1] = 5 - 1.25;
        contact.point[2] = 5;
        dVector3 v;
        dBodyGetPointVel(body, contact.point[0], contact.point[1], contact.point[2], v);
        for (int i = 0; i < 3; i++)
            contact.velocity[i] = v[i];
        EXPECT_NEAR(tire_slip_measure(contact, c.kind), c.slip, 1e-9);
    }
}

TEST(TireFrictionDirection, AcrossTheSlipElseAcrossTheWheel)
{
    struct Case {
        double velocity[3];
        double axle[3];
        bool given;
        double direction[3];
    };
    const Case cases[] = {
        {{0, 0, 4}, {1, 0, 0}, true, {1, 0, 0}},       // rolling along z: across is x
        {{0, 0, -4}, {1, 0, 0}, true, {-1, 0, 0}},
        {{3, -7, 0}, {1, 0, 0}, true, {0, 0, -1}},     // the normal part has no say
        {{0, -5, 0}, {1, 0, 0}, true, {0, 0, -1}},     // straight down: n x axle
        {{0.01, 0, 0}, {0, 0, 1}, true, {1, 0, 0}},    // too slow to have a direction
        {{0, -5, 0}, {0, 1, 0}, false, {0, 0, 0}},     // axle along the normal too
    };
    const double up[3] = {0, 1, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity[0] << " " << c.velocity[1] << " " << c.velocity[2]);
        double d[3] = {};
        ASSERT_EQ(tire_friction_direction(up, c.velocity, c.axle, d), c.given);
        if (c.given)
            expect_near3(d, c.direction[0], c.direction[1], c.direction[2], 1e-12, "direction");
    }
}

// Unused points (speed 0) sort first and carry values of 99 that would show.
TEST(SurfaceRollResistance, InterpolatesUsedPointsByTangentialSpeed)
{
    SurfaceType s = surface_with(1, {}, {{4.0f, 10.0f, 2.0f}, {8.0f, 20.0f, 6.0f}});
    ASSERT_EQ(s.roll_speed[0], 0.0f);
    struct Case {
        double w, l, resistance;
    };
    for (Case c : {Case{0.0, 0.0, 4.0}, Case{1.0, 1.0, 10.0}, Case{1.0, 0.5, 7.0}, Case{4.0, 0.0, 6.0},
                   Case{4.0, 1.0, 15.0}, Case{4.0, 0.25, 8.25}, Case{10.0, 0.5, 14.0}}) {
        SCOPED_TRACE(testing::Message() << "w " << c.w << " l " << c.l);
        EXPECT_NEAR(surface_roll_resistance(s, c.w, c.l), c.resistance, 1e-6);
    }
    EXPECT_EQ(surface_roll_resistance(surface_with(1, {}, {}), 3.0, 0.5), 0.0);
}

// On the test surface (g 6, f 12 at 2 ft/s, unused zero-speed points
// first) pressed in by a third of the tube the resistance is 8 lbf at any
// speed: below 1 ft/s the force is 8 lbf per ft/s of ground speed, above
// it 8 lbf against the motion; the speed into the ground does not count.
TEST_F(Tire, RollingResistancePushesAgainstTheGroundSpeed)
{
    struct Case {
        double velocity[3];
        double force[3];
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0.5, 0, 0}, {-4, 0, 0}},
        {{0.25, -3, 0}, {-2, 0, 0}},
        {{0, 0, 4}, {0, 0, -8}},
        {{3, 1, -4}, {-8 * 0.6, 0, 8 * 0.8}},
    };
    dBodyID body = wheel(7.3, kGround + kMajor + kMinor - kMinor / 3, 6.1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity[0] << " " << c.velocity[1] << " " << c.velocity[2]);
        dBodySetForce(body, 0, 0, 0);
        dBodySetLinearVel(body, c.velocity[0], c.velocity[1], c.velocity[2]);
        ASSERT_TRUE(tire_contact(ground.terrain, contact, 1.0, kSimTicLength));
        expect_near3(dBodyGetForce(body), c.force[0], c.force[1], c.force[2], 1e-9, "force");
        dJointGroupEmpty(g_sim.contacts);
    }
}

// kp = 24000 M + 1000, kd = 2300 M + 200 with M the compression cubed;
// ERP = h kp / (h kp + kd), CFM = 1 / (h kp + kd), h = 1/128.
TEST(TireSoftness, SpringAndDamperAsErpAndCfm)
{
    struct Case {
        double depth;
        double hkp, kd;
    };
    for (Case c : {Case{0.0, 1000.0 / 128, 200.0}, Case{0.15, 4000.0 / 128, 487.5},
                   Case{0.3, 25000.0 / 128, 2500.0}, Case{0.6, 25000.0 / 128, 2500.0},
                   Case{-0.1, 1000.0 / 128, 200.0}}) {
        SCOPED_TRACE(c.depth);
        double erp = 0, cfm = 0;
        tire_softness(c.depth, 0.3, 1.0 / 128, erp, cfm);
        EXPECT_NEAR(erp, c.hkp / (c.hkp + c.kd), 1e-12);
        EXPECT_NEAR(cfm, 1.0 / (c.hkp + c.kd), 1e-15);
    }
}

// Dropped from 0.4 ft above the ground, a 0.5 slug wheel settles where the
// contact's spring carries its weight: kp(depth) depth = 16 lbf, with the
// joint's force reading the weight.
TEST_F(Tire, DroppedWheelSettlesCarryingItsWeight)
{
    dBodyID body = wheel(7.3, kGround + kMajor + kMinor + 0.4, 6.1);
    int touching = 0;
    for (int tic = 0; tic < 3 * 128; tic++) {
        dJointGroupEmpty(g_sim.contacts);
        touching += tire_contact(ground.terrain, contact, 1.0, kSimTicLength) ? 1 : 0;
        dWorldStep(g_sim.world, kSimTicLength);
    }
    ASSERT_GT(touching, 0);
    ASSERT_GT(contact.depth, 0.0);
    double weight = 0.5 * 32.0;
    EXPECT_NEAR(contact.feedback.f1[1], weight, 0.02 * weight);
    EXPECT_NEAR(contact.feedback.f1[0], 0.0, 1e-6);
    EXPECT_NEAR(contact.feedback.f1[2], 0.0, 1e-6);
    EXPECT_NEAR(dBodyGetLinearVel(body)[1], 0.0, 1e-3);
    // The depth where the spring alone holds the weight.
    double low = 0, high = kMinor;
    for (int i = 0; i < 60; i++) {
        double d = (low + high) / 2, m = pow(d / kMinor, 3);
        if ((24000 * m + 1000) * d < weight)
            low = d;
        else
            high = d;
    }
    EXPECT_NEAR(contact.depth, low, 0.01 * low);
}

}  // namespace
