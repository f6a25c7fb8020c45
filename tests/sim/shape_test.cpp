// Collision shapes: ".shp" parsing and the cache, the ground, shape and
// tyre touches on a real ODE world, the tether rope, and the statue cells.
#include "sim/shape.h"
#include "sim/statues.h"
#include "sim/world.h"

#include "../files/file_test_support.h"
#include "../terrain/draw_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kH = kSimTicLength;

ShapeSphere sphere(double x, double y, double z, double radius, double friction = 0.5, double spring = 5000.0,
                   double damping = 40.0)
{
    return ShapeSphere{{x, y, z}, radius, friction, spring, damping};
}

CollisionShape shape_of(const std::vector<ShapeSphere>& spheres)
{
    CollisionShape shape{};
    shape.spheres = spheres;
    for (const ShapeSphere& s : spheres)
        shape.bound = std::max(shape.bound, std::hypot(s.centre[0], s.centre[1], s.centre[2]) + s.radius);
    return shape;
}

void expect_sphere(const ShapeSphere& got, const ShapeSphere& want)
{
    for (int i = 0; i < 3; i++)
        EXPECT_DOUBLE_EQ(got.centre[i], want.centre[i]) << "centre " << i;
    EXPECT_DOUBLE_EQ(got.radius, want.radius);
    EXPECT_DOUBLE_EQ(got.friction, want.friction);
    EXPECT_DOUBLE_EQ(got.spring, want.spring);
    EXPECT_DOUBLE_EQ(got.damping, want.damping);
}

void expect_vec(const double* got, double x, double y, double z, double tolerance = 1e-9)
{
    EXPECT_NEAR(got[0], x, tolerance);
    EXPECT_NEAR(got[1], y, tolerance);
    EXPECT_NEAR(got[2], z, tolerance);
}

// ---------------------------------------------------------------- parsing

std::string many_spheres(int count, int listed)
{
    std::string text = std::to_string(count) + "\n";
    for (int i = 0; i < listed; i++)
        text += "0 0 0 1 1 1 1\n";
    return text;
}

struct ParseCase {
    const char* what;
    std::string text;
    size_t size;  // npos: the whole text
    bool ok;
    std::vector<ShapeSphere> spheres;
    double bound;
};

TEST(ShapeParse, ReadsGoodTextsAndRejectsBrokenOnes)
{
    const size_t all = std::string::npos;
    const std::vector<ParseCase> cases = {
        {"one sphere", "1\n0 0.5 0 0.25 0.8 5000 40\n", all, true, {sphere(0, 0.5, 0, 0.25, 0.8, 5000, 40)}, 0.75},
        {"bound from the farther sphere",
         "2  1 2 2 0.5 1 100 10\t0 0 -1 1 0.5 200 20",
         all,
         true,
         {sphere(1, 2, 2, 0.5, 1, 100, 10), sphere(0, 0, -1, 1, 0.5, 200, 20)},
         3.5},
        {"no spheres", "0", all, true, {}, 0.0},
        {"signs and exponents", "1 +1e0 -2.5E-1 0 .5 0 0 0", all, true, {sphere(1, -0.25, 0, 0.5, 0, 0, 0)},
         std::sqrt(1.0625) + 0.5},
        {"text after the spheres is not read", "1 0 0 0 1 1 1 1 junk", all, true, {sphere(0, 0, 0, 1, 1, 1, 1)}, 1.0},
        {"bytes past the size are not read", "1 0 0 0 1 1 1 47", 15, true, {sphere(0, 0, 0, 1, 1, 1, 4)}, 1.0},
        {"the largest count", many_spheres(4096, 4096), all, true,
         std::vector<ShapeSphere>(4096, sphere(0, 0, 0, 1, 1, 1, 1)), 1.0},
        {"empty", "", all, false, {}, 0},
        {"count only", "1", all, false, {}, 0},
        {"missing number", "1 0 0 0 1 1 1", all, false, {}, 0},
        {"letters", "1 0 0 x 1 1 1 1", all, false, {}, 0},
        {"letters for the count", "one 0 0 0 1 1 1 1", all, false, {}, 0},
        {"negative count", "-1 0 0 0 1 1 1 1", all, false, {}, 0},
        {"count beyond a long", "99999999999999999999 0 0 0 1 1 1 1", all, false, {}, 0},
        {"count above the cap", many_spheres(4097, 4097), all, false, {}, 0},
        {"NaN", "1 0 0 0 nan 1 1 1", all, false, {}, 0},
        {"infinite", "1 0 0 0 1 inf 1 1", all, false, {}, 0},
        {"overflowing", "1 1e999 0 0 1 1 1 1", all, false, {}, 0},
        {"negative radius", "1 0 0 0 -0.5 1 1 1", all, false, {}, 0},
        {"negative spring", "1 0 0 0 1 1 -5 1", all, false, {}, 0},
        {"truncated", "1 0 0 0 0.5 0.8 5000 40", 20, false, {}, 0},
        {"NUL inside", std::string("1 0 0 0 1 1 1\0 1", 16), all, false, {}, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionShape out{};
        out.spheres.push_back(sphere(9, 9, 9, 9));  // left over from before
        out.bound = 42;
        size_t size = c.size == all ? c.text.size() : c.size;
        ASSERT_EQ(shape_parse(c.text.data(), size, out), c.ok);
        ASSERT_EQ(out.spheres.size(), c.spheres.size());
        for (size_t i = 0; i < c.spheres.size(); i++)
            expect_sphere(out.spheres[i], c.spheres[i]);
        EXPECT_DOUBLE_EQ(out.bound, c.bound);
    }
}

// ---------------------------------------------------------------- loading

class ShapeFiles : public FileLayerTest {
protected:
    void TearDown() override
    {
        shape_free_all();
        FileLayerTest::TearDown();
    }
};

TEST_F(ShapeFiles, LoadsOnceByNameAndTriesFailedNamesAgain)
{
    write_file(data + "frame.shp", "1\n0 1 0 0.5 0.7 3000 30\n");
    const CollisionShape* frame = shape_load("@frame.shp");
    ASSERT_NE(frame, nullptr);
    EXPECT_STREQ(frame->name, "@frame.shp");
    ASSERT_EQ(frame->spheres.size(), 1u);
    expect_sphere(frame->spheres[0], sphere(0, 1, 0, 0.5, 0.7, 3000, 30));
    EXPECT_DOUBLE_EQ(frame->bound, 1.5);

    // Cached: a changed file is not read again during the run.
    write_file(data + "frame.shp", "0\n");
    EXPECT_EQ(shape_load("@frame.shp"), frame);
    EXPECT_EQ(frame->spheres.size(), 1u);
    EXPECT_EQ(shape_cache_count(), 1);

    EXPECT_EQ(shape_load("@missing.shp"), nullptr);
    write_file(data + "broken.shp", "2 0 0 0 1 1 1 1");
    EXPECT_EQ(shape_load("@broken.shp"), nullptr);
    EXPECT_EQ(shape_cache_count(), 1);
    write_file(data + "broken.shp", "1 0 0 0 2 1 1 1");
    const CollisionShape* mended = shape_load("@broken.shp");
    ASSERT_NE(mended, nullptr);
    EXPECT_DOUBLE_EQ(mended->bound, 2.0);
    EXPECT_EQ(shape_cache_count(), 2);

    shape_free_all();
    EXPECT_EQ(shape_cache_count(), 0);
    const CollisionShape* reread = shape_load("@frame.shp");
    ASSERT_NE(reread, nullptr);
    EXPECT_TRUE(reread->spheres.empty());
}

// ---------------------------------------------------------------- instances

TEST(ShapeInstance, PlacesSpheresByTheBodysRotationRows)
{
    CollisionShape shape = shape_of({sphere(1, 0, 0, 0.5), sphere(0, 2, 3, 0.25)});
    ShapeInstance instance;
    shape_instance_init(instance, &shape);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, std::numbers::pi / 2);  // x turns to -z, z to +x
    const dReal position[3] = {10, 20, 30};
    shape_instance_place(instance, position, r);
    expect_vec(instance.centre, 10, 20, 30);
    ASSERT_EQ(instance.world.size(), 2u);
    expect_vec(instance.world[0].centre, 10, 20, 29);
    expect_vec(instance.world[1].centre, 13, 22, 30);
    EXPECT_DOUBLE_EQ(instance.world[1].radius, 0.25);
    // The shape's own spheres stay in the body's frame.
    expect_vec(shape.spheres[0].centre, 1, 0, 0, 0);
}

// ---------------------------------------------------------------- ground

using HeightFunction = std::function<float(int, int)>;

// 5 x 5 samples 4 ft apart: a 16 ft square.
const HeightFunction kFlat = [](int, int) { return 0.0f; };
// A ridge 4 ft high along x = 8.
const HeightFunction kRidge = [](int c, int) { return c == 2 ? 4.0f : 0.0f; };
// A V valley with its bottom along x = 8 at height 0 and 45 degree walls.
const HeightFunction kValley = [](int c, int) { return float(std::abs(c - 2) * 4); };

struct GroundCase {
    const char* what;
    const HeightFunction* heights;
    double centre[3];
    double radius;
    bool touches;
    double depth;
    double normal[3];
};

TEST(ShapeGround, DeepestTriangleWinsAndDownwardNormalsAreLaidFlat)
{
    const double s = std::sqrt(0.5);
    // Above the ridge at x = 8.5 the right face is 0.7/sqrt(2) away, the
    // ridge line itself sqrt(0.29): the face is nearer, so deeper.
    const double ridge_depth = 1.0 - 0.7 * s;
    const std::vector<GroundCase> cases = {
        {"flat", &kFlat, {6, 0.7, 6}, 1.0, true, 0.3, {0, 1, 0}},
        {"flat, clear above", &kFlat, {6, 1.2, 6}, 1.0, false, 0, {0, 0, 0}},
        {"right of the ridge", &kRidge, {8.5, 4.2, 6}, 1.0, true, ridge_depth, {s, s, 0}},
        {"left of the ridge", &kRidge, {7.5, 4.2, 6}, 1.0, true, ridge_depth, {-s, s, 0}},
        // Sunk under the valley's bottom edge the nearest point is on the
        // edge above the centre.
        {"straight under the valley edge", &kValley, {8, -0.5, 6}, 1.0, true, 0.5, {0, 1, 0}},
        {"under the valley edge, off to one side", &kValley, {8.1, -0.5, 6}, 1.0, true, 1.0 - std::sqrt(0.26),
         {1, 0, 0}},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.what);
        DrawGrid grid;
        grid.make(1, 4.0f, *c.heights);
        GroundTouch touch{};
        ASSERT_EQ(sphere_ground_touch(grid.terrain, c.centre, c.radius, touch), c.touches);
        if (!c.touches)
            continue;
        EXPECT_NEAR(touch.depth, c.depth, 1e-12);
        expect_vec(touch.normal, c.normal[0], c.normal[1], c.normal[2], 1e-12);
        expect_vec(touch.point, c.centre[0] - c.radius * c.normal[0], c.centre[1] - c.radius * c.normal[1],
                   c.centre[2] - c.radius * c.normal[2], 1e-12);
    }
}

// ---------------------------------------------------------------- physics

class Physics : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_world_create());
        dRSetIdentity(identity);
    }
    void TearDown() override { sim_world_destroy(); }

    dBodyID body_at(double x, double y, double z, bool gravity = true)
    {
        dBodyID body = dBodyCreate(g_sim.world);
        dMass mass;
        dMassSetSphereTotal(&mass, kMass, 1.0);
        dBodySetMass(body, &mass);
        dBodySetPosition(body, x, y, z);
        dBodySetGravityMode(body, gravity ? 1 : 0);
        return body;
    }

    void place_static(ShapeInstance& instance, double x, double y, double z)
    {
        const dReal position[3] = {x, y, z};
        shape_instance_place(instance, position, identity);
    }

    static const dReal* force_of(dBodyID body) { return dBodyGetForce(body); }

    static constexpr double kMass = 2.0;  // slugs
    dMatrix3 identity;
};

// A soft contact acts, over one step, as a spring on the depth left at the
// end of the step plus a damper on the separating speed then: the push it
// gave is k (e - h s) - c s.
double soft_push(double k, double c, double e, double separating)
{
    return k * (e - kH * separating) - c * separating;
}

// Friction at a contact `lever` ft below a body's centre turns the body as
// much as it slows it: the change of spin about z is the change of speed
// along x times lever * m / I.
void expect_friction_lever(dBodyID body, double speed_before, double lever)
{
    dMass mass;
    dBodyGetMass(body, &mass);
    double slowed = dBodyGetLinearVel(body)[0] - speed_before;
    EXPECT_LT(slowed, 0.0);
    EXPECT_NEAR(dBodyGetAngularVel(body)[2], slowed * lever * mass.mass / mass.I[10], 1e-9);
}

TEST_F(Physics, GroundContactsPushUpWithTheFixedSpringAndDamper)
{
    DrawGrid grid;
    grid.make(1, 4.0f, kFlat);
    // The lower sphere sinks 0.3 ft into the ground, the upper is clear of it;
    // their own spring and damper play no part against the ground.
    CollisionShape shape = shape_of({sphere(0, 0, 0, 1.0, 0.8, 90000, 1), sphere(0, 3, 0, 1.0)});
    ShapeInstance instance;
    shape_instance_init(instance, &shape);
    dBodyID body = body_at(6, 0.7, 6);
    dBodySetLinearVel(body, 5, 0, 0);
    shape_instance_place_body(instance, body);
    ASSERT_TRUE(shape_collide_ground(grid.terrain, instance, body, kH));
    EXPECT_EQ(dBodyGetNumJoints(body), 1);

    dWorldStep(g_sim.world, kH);
    double v = dBodyGetLinearVel(body)[1];
    EXPECT_GT(v, 0.0);
    double push = kMass * (v / kH + 32.0);
    EXPECT_NEAR(push, soft_push(2500, 250, 0.3, v), 1e-6);
    // The contact is a radius below the centre, not on the ground's surface.
    expect_friction_lever(body, 5, 1.0);
    dJointGroupEmpty(g_sim.contacts);

    dBodySetPosition(body, 6, 1.5, 6);
    shape_instance_place_body(instance, body);
    EXPECT_FALSE(shape_collide_ground(grid.terrain, instance, body, kH));
    EXPECT_EQ(dBodyGetNumJoints(body), 0);
}

TEST_F(Physics, CoincidentCentresTouchWithoutAContact)
{
    struct Case {
        double distance;
        double radius_a, radius_b;
        bool joint;
    };
    const Case cases[] = {
        {0.0, 1.0, 1.0, false},
        {0.05, 1.0, 1.0, false},  // under 1/16 ft and under the smaller radius / 16
        {0.05, 0.5, 1.0, true},   // 0.5 / 16 is only 1/32 ft
        {0.06, 2.0, 2.0, false},
        {0.07, 2.0, 2.0, true},   // not under 1/16 ft
        {0.0, 0.0, 1.0, false},   // a point at the centre: no way apart
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " radii " << c.radius_a << ", "
                                        << c.radius_b);
        CollisionShape shape_a = shape_of({sphere(0, 0, 0, c.radius_a)});
        CollisionShape shape_b = shape_of({sphere(0, 0, 0, c.radius_b)});
        ShapeInstance a, b;
        shape_instance_init(a, &shape_a);
        shape_instance_init(b, &shape_b);
        dBodyID body_a = body_at(0, 5, 0);
        dBodyID body_b = body_at(c.distance, 5, 0);
        shape_instance_place_body(a, body_a);
        shape_instance_place_body(b, body_b);
        EXPECT_TRUE(shape_collide_shapes(a, body_a, b, body_b, kResponseJoint, kH));
        EXPECT_EQ(dBodyGetNumJoints(body_a), c.joint ? 1 : 0);
        EXPECT_EQ(dBodyGetNumJoints(body_b), c.joint ? 1 : 0);
        dJointGroupEmpty(g_sim.contacts);
        dBodyDestroy(body_a);
        dBodyDestroy(body_b);
    }
}

// A body's sphere (radius 1, spring 50000, damping 40) sunk 0.1 ft into a
// sphere below it (radius 1.5, spring 80000, damping 60): the softer spring
// is cut to 25000 so that it asks no more than 2500 lbf, and the lighter
// damper is used. The contact sits in the middle of the overlap, 0.95 ft
// below the upper centre, where friction on the sliding body acts.
TEST_F(Physics, JointContactsPushShapesApart)
{
    enum Below { kStatueFirst, kStatueSecond, kTwoBodies };
    for (Below below : {kStatueFirst, kStatueSecond, kTwoBodies}) {
        SCOPED_TRACE(int(below));
        CollisionShape upper_shape = shape_of({sphere(0, 0, 0, 1.0, 0.6, 50000, 40)});
        CollisionShape lower_shape = shape_of({sphere(0, 0, 0, 1.5, 0.9, 80000, 60)});
        ShapeInstance upper, lower;
        shape_instance_init(upper, &upper_shape);
        shape_instance_init(lower, &lower_shape);
        dBodyID top = body_at(0, 2.4, 0, below != kTwoBodies);
        dBodySetLinearVel(top, 5, 0, 0);
        dBodyID bottom = below == kTwoBodies ? body_at(0, 0, 0, false) : nullptr;
        shape_instance_place_body(upper, top);
        if (bottom)
            shape_instance_place_body(lower, bottom);
        else
            place_static(lower, 0, 0, 0);

        bool touched = below == kStatueSecond
                           ? shape_collide_shapes(upper, top, lower, bottom, kResponseJoint, kH)
                           : shape_collide_shapes(lower, bottom, upper, top, kResponseJoint, kH);
        ASSERT_TRUE(touched);
        EXPECT_EQ(dBodyGetNumJoints(top), 1);
        dWorldStep(g_sim.world, kH);

        double v_top = dBodyGetLinearVel(top)[1];
        EXPECT_GT(v_top, 0.0);
        double gravity = below == kTwoBodies ? 0.0 : -32.0;
        double push = kMass * (v_top / kH - gravity);
        double separating = v_top;
        if (bottom) {
            double v_bottom = dBodyGetLinearVel(bottom)[1];
            EXPECT_LT(v_bottom, 0.0);
            EXPECT_NEAR(v_bottom, -v_top, 1e-9);
            separating = v_top - v_bottom;
        }
        EXPECT_NEAR(push, soft_push(25000, 40, 0.1, separating), 1e-6);
        expect_friction_lever(top, 5, 0.95);
        dJointGroupEmpty(g_sim.contacts);
        dBodyDestroy(top);
        if (bottom)
            dBodyDestroy(bottom);
    }
}

TEST_F(Physics, ForceResponsePushesEnabledBodiesWithAClampedSpringDamper)
{
    struct Case {
        const char* what;
        double spring_b;
        double velocity_b;  // along x; A sits at x = 0, B at x = 1.9
        bool b_enabled;
        double push;        // on B along +x, on A along -x
    };
    // Radii 1 and 1: 0.1 ft deep. A's spring is the stiffer, its damping
    // (10) the lighter.
    const Case cases[] = {
        {"spring and closing damper", 5000, -20, true, 500 + 10 * 20},
        {"stiff spring clamped", 20000, 0, true, 1000},
        {"separating fast pulls, clamped", 5000, 200, true, -1000},
        {"spring cut to 2500 lbf", 50000, 180, true, 2500 - 1800},
        {"disabled body gets nothing", 5000, 0, false, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionShape shape_a = shape_of({sphere(0, 0, 0, 1.0, 0.5, 100000, 10)});
        CollisionShape shape_b = shape_of({sphere(0, 0, 0, 1.0, 0.5, c.spring_b, 30)});
        ShapeInstance a, b;
        shape_instance_init(a, &shape_a);
        shape_instance_init(b, &shape_b);
        dBodyID body_a = body_at(0, 5, 0);
        dBodyID body_b = body_at(1.9, 5, 0);
        dBodySetLinearVel(body_b, c.velocity_b, 0, 0);
        if (!c.b_enabled)
            dBodyDisable(body_b);
        shape_instance_place_body(a, body_a);
        shape_instance_place_body(b, body_b);
        EXPECT_TRUE(shape_collide_shapes(a, body_a, b, body_b, kResponseForce, kH));
        EXPECT_EQ(dBodyGetNumJoints(body_a), 0);
        expect_vec(force_of(body_a), -c.push, 0, 0, 1e-9);
        if (c.b_enabled)
            expect_vec(force_of(body_b), c.push, 0, 0, 1e-9);
        else
            expect_vec(force_of(body_b), 0, 0, 0, 0);
        dBodyDestroy(body_a);
        dBodyDestroy(body_b);
    }
}

TEST_F(Physics, ReportResponseOnlyTells)
{
    CollisionShape shape = shape_of({sphere(0, 0, 0, 1.0)});
    ShapeInstance a, b;
    shape_instance_init(a, &shape);
    shape_instance_init(b, &shape);
    dBodyID body_a = body_at(0, 5, 0);
    dBodyID body_b = body_at(1.5, 5, 0);
    shape_instance_place_body(a, body_a);
    shape_instance_place_body(b, body_b);
    EXPECT_TRUE(shape_collide_shapes(a, body_a, b, body_b, kResponseReport, kH));
    EXPECT_EQ(dBodyGetNumJoints(body_a), 0);
    expect_vec(force_of(body_a), 0, 0, 0, 0);
    expect_vec(force_of(body_b), 0, 0, 0, 0);

    dBodySetPosition(body_b, 2.5, 5, 0);
    shape_instance_place_body(b, body_b);
    for (ContactResponse response : {kResponseJoint, kResponseForce, kResponseReport})
        EXPECT_FALSE(shape_collide_shapes(a, body_a, b, body_b, response, kH));
    EXPECT_EQ(dBodyGetNumJoints(body_a), 0);
    expect_vec(force_of(body_a), 0, 0, 0, 0);
}

// The rope's row is the whole vector from A to B (length L), so over one
// step it pulls along that vector with L (k e - (c + h k) L u), u the speed
// at which the points close at the step's end.
TEST_F(Physics, TetherPullsOnlyBeyondItsLength)
{
    dBodyID body = body_at(0, 0, 0, false);
    const dReal centre[3] = {0, 0, 0};
    const dReal anchor[3] = {0, 0, 3};
    EXPECT_FALSE(tether(body, centre, nullptr, anchor, 5.0, kH));
    EXPECT_FALSE(tether(body, centre, nullptr, anchor, 3.0, kH));  // exactly taut
    EXPECT_EQ(dBodyGetNumJoints(body), 0);

    ASSERT_TRUE(tether(body, centre, nullptr, anchor, 2.0, kH));
    EXPECT_EQ(dBodyGetNumJoints(body), 1);
    dWorldStep(g_sim.world, kH);
    double v = dBodyGetLinearVel(body)[2];
    EXPECT_GT(v, 0.0);
    const double length = 3.0, depth = 1.0, k = 5000, c = 500;
    EXPECT_NEAR(kMass * v / kH, length * (k * depth - (c + kH * k) * length * v), 1e-6);
    dJointGroupEmpty(g_sim.contacts);

    // Body points turn with their bodies: this one is 1 ft towards +z.
    dBodySetPosition(body, 0, 0, 0);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, std::numbers::pi / 2);
    dBodySetRotation(body, r);
    const dReal behind[3] = {-1, 0, 0};
    EXPECT_FALSE(tether(body, behind, nullptr, anchor, 2.5, kH));
    dBodyID other = body_at(0, 0, 3.5, false);
    const dReal front[3] = {0, 0, -0.5};
    EXPECT_FALSE(tether(body, behind, other, front, 2.0, kH));
    EXPECT_TRUE(tether(body, behind, other, front, 1.5, kH));
    EXPECT_EQ(dBodyGetNumJoints(other), 1);
}

// ---------------------------------------------------------------- tyres

TEST_F(Physics, TyreTorusTakesTheWheelsXAxis)
{
    dBodyID wheel = body_at(1, 2, 3);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, std::numbers::pi / 2);
    dBodySetRotation(wheel, r);
    TyreTorus torus = tyre_torus_of_body(wheel, 1.1, 0.35);
    expect_vec(torus.centre, 1, 2, 3);
    expect_vec(torus.axle, 0, 0, -1, 1e-12);
    EXPECT_EQ(torus.major, 1.1);
    EXPECT_EQ(torus.minor, 0.35);
}

// A wheel at the origin with its axle along x (circle radius 1, tube 0.3)
// against a sphere of spring 1000 and no damping, by force.
TEST_F(Physics, TorusMeetsASphereAtTheNearestCirclePoint)
{
    struct Case {
        const char* what;
        double centre[3];
        double radius;
        bool touches;
        double depth;
        double direction[3];  // from the tube towards the sphere
    };
    const double s = std::sqrt(0.5);
    const double r5 = std::sqrt(5.0);
    const Case cases[] = {
        {"beside the tread", {0.5, 1.5, 0}, 0.6, true, 0.9 - std::sqrt(0.5), {s, s, 0}},
        // On the axle every circle point is as near.
        {"on the axle", {2, 0, 0}, 2.0, true, 2.3 - r5, {2 / r5, NAN, NAN}},
        {"inside the hoop", {0, 0, 0}, 0.5, false, 0, {0, 0, 0}},
        {"clear of the tread", {0, 2.5, 0}, 0.6, false, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dBodyID wheel = body_at(0, 0, 0);
        dBodyID ball = body_at(c.centre[0], c.centre[1], c.centre[2]);
        CollisionShape shape = shape_of({sphere(0, 0, 0, c.radius, 0.5, 1000, 0)});
        ShapeInstance instance;
        shape_instance_init(instance, &shape);
        shape_instance_place_body(instance, ball);
        TyreTorus torus = tyre_torus_of_body(wheel, 1.0, 0.3);
        ASSERT_EQ(torus_collide_shape(torus, wheel, instance, ball, kResponseForce, kH), c.touches);
        const dReal* on_ball = force_of(ball);
        const dReal* on_wheel = force_of(wheel);
        double push = 1000 * c.depth;
        EXPECT_NEAR(std::hypot(on_ball[0], on_ball[1], on_ball[2]), push, 1e-9);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(on_wheel[i], -on_ball[i], 1e-9);
            if (!std::isnan(c.direction[i])) {
                EXPECT_NEAR(on_ball[i], push * c.direction[i], 1e-9) << i;
            }
        }
        dBodyDestroy(wheel);
        dBodyDestroy(ball);
    }
}

// Two wheels of tube 0.28: tyre against tyre is spring 10000, damping 100.
TEST_F(Physics, TorusMeetsATorusAtTheNearestTubePoints)
{
    struct Case {
        const char* what;
        double centre_b[3];
        double axle_b[3];
        bool touches;
        double push[3];  // on wheel B
    };
    const Case cases[] = {
        // Circles 0.55 apart, 0.01 ft deep.
        {"side by side in one plane", {0, 0, 2.55}, {1, 0, 0}, true, {0, 0, 100}},
        {"parallel, one beside the other", {0.55, 0, 0}, {1, 0, 0}, true, {100, 0, 0}},
        // The nearest points are (0, 0, 1) and (0, 0, 1.5): 0.06 ft deep.
        {"crossed axles", {0, 0, 2.5}, {0, 1, 0}, true, {0, 0, 600}},
        // The same turned 0.1 rad about a's axle, between a's samples.
        {"crossed axles, turned",
         {0, -2.5 * std::sin(0.1), 2.5 * std::cos(0.1)},
         {0, std::cos(0.1), std::sin(0.1)},
         true,
         {0, -600 * std::sin(0.1), 600 * std::cos(0.1)}},
        {"apart", {0, 0, 3.0}, {1, 0, 0}, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dBodyID wheel_a = body_at(0, 0, 0);
        dBodyID wheel_b = body_at(c.centre_b[0], c.centre_b[1], c.centre_b[2]);
        TyreTorus a = tyre_torus_of_body(wheel_a, 1.0, 0.28);
        TyreTorus b = {{c.centre_b[0], c.centre_b[1], c.centre_b[2]}, {c.axle_b[0], c.axle_b[1], c.axle_b[2]}, 1.0,
                       0.28};
        ASSERT_EQ(torus_collide_torus(a, wheel_a, b, wheel_b, kResponseForce, kH), c.touches);
        expect_vec(force_of(wheel_b), c.push[0], c.push[1], c.push[2], 1e-6);
        expect_vec(force_of(wheel_a), -c.push[0], -c.push[1], -c.push[2], 1e-6);
        dBodyDestroy(wheel_a);
        dBodyDestroy(wheel_b);
    }
}

// ---------------------------------------------------------------- statues

class StatueCellsTest : public testing::Test {
protected:
    void TearDown() override { statue_cells_clear(cells); }

    void add(double x, double z, const CollisionShape* shape)
    {
        StatueCollider statue{};
        statue.position[0] = x;
        statue.position[2] = z;
        dRSetIdentity(statue.rotation);
        shape_instance_init(statue.shape, shape);
        shape_instance_place(statue.shape, statue.position, statue.rotation);
        statue.last_touch_tic = -1;
        cells.statues.push_back(statue);
    }

    std::vector<int32_t> find(double x0, double x1, double z0, double z1)
    {
        std::vector<int32_t> out = {99};  // left over from before
        statue_cells_find(cells, x0, x1, z0, z1, out);
        return out;
    }

    StatueCells cells;
    CollisionShape small = shape_of({sphere(0, 0, 0, 10.0)});
};

// An 800 ft track: cells 100 ft across.
TEST_F(StatueCellsTest, FindsEachNearbyStatueOnceInStatueOrder)
{
    add(250, 50, &small);     // 0: cell column 2 only
    add(195, 50, &small);     // 1: reaches over into column 2 from column 1
    add(750, 750, &small);    // 2: the far corner
    add(150, 50, nullptr);    // 3: no shape, nothing to hit
    add(-50, 900, &small);    // 4: off the track, kept in the edge cell
    statue_cells_build(cells, 800.0);
    EXPECT_DOUBLE_EQ(cells.cell_size, 100.0);

    using List = std::vector<int32_t>;
    EXPECT_EQ(find(120, 260, 20, 80), (List{0, 1}));
    EXPECT_EQ(find(110, 120, 20, 80), (List{1}));
    EXPECT_EQ(find(0, 99, 0, 99), List{});
    EXPECT_EQ(find(0, 10, 790, 800), (List{4}));
    EXPECT_EQ(find(-500, -400, 1000, 1200), (List{4}));
    EXPECT_EQ(find(0, 800, 0, 800), (List{0, 1, 2, 4}));
    EXPECT_EQ(find(260, 120, 20, 80), List{});  // an empty square

    statue_cells_clear(cells);
    EXPECT_TRUE(cells.statues.empty());
    EXPECT_EQ(find(0, 800, 0, 800), List{});
}

}  // namespace
