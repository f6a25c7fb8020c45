// Masses, joint frames and the bodies and joints of a bike in the physics
// world.
#include "sim/bike_body.h"
#include "sim/console.h"
#include "sim/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTic = 1.0 / 128.0;

std::vector<std::string> g_console_lines;

void capture_console(const char* line)
{
    g_console_lines.push_back(line);
}

// A name that bike_lookup does not know adds a test failure naming it, but the negative index is
// still returned as it came back.
int32_t index_of(const char* name)
{
    int32_t i = bike_lookup(name);
    EXPECT_GE(i, 0) << name;
    return i;
}

// A tolerance of 0 makes EXPECT_NEAR demand exact equality; callers pass float literals such as
// 1.98f so the expected double is the same float-rounded value the bike tables hold.
void expect_vector(const dReal* got, double x, double y, double z, double tolerance, const char* what)
{
    EXPECT_NEAR(got[0], x, tolerance) << what;
    EXPECT_NEAR(got[1], y, tolerance) << what;
    EXPECT_NEAR(got[2], z, tolerance) << what;
}

// The unit vector along a - b.
void unit_between(const float* a, const float* b, double out[3])
{
    // The differences are taken in double so the float inputs lose nothing before squaring; a and
    // b must differ, since equal points give a zero length and non-finite output.
    double d[3] = {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; i++)
        out[i] = d[i] / length;
}

// I * v for an ODE inertia matrix (rows of four).
void inertia_times(const dMass& m, const double v[3], double out[3])
{
    // ODE keeps the 3x3 inertia in a 3x4 row-major array with one padding column, so entry (r, c)
    // is I[r * 4 + c]; the diagonal is I[0], I[5] and I[10], and I[6] is row 1, column 2.
    for (int r = 0; r < 3; r++)
        out[r] = m.I[r * 4 + 0] * v[0] + m.I[r * 4 + 1] * v[1] + m.I[r * 4 + 2] * v[2];
}

// Each test gets a fresh physics world, console lines captured, empty asset loaders and a cleared
// bike record; TearDown destroys the bike while the world holding its bodies still exists, and
// only then destroys the world.
class sim_bike_in_world : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_world_create());
        g_console_lines.clear();
        sim_set_console(capture_console);
        // With empty loaders nothing can be loaded, so bike_create warns once per model and per
        // texture, as missing_models_and_textures_are_reported expects.
        bike_set_asset_loaders(BikeAssetLoaders{});
        // Leaves the record empty (bike index -1, null bodies), which refuses_a_bad_index relies
        // on after a refused create.
        bike_clear(bike);
    }
    void TearDown() override
    {
        bike_destroy(bike);
        sim_set_console(nullptr);
        bike_set_asset_loaders(BikeAssetLoaders{});
        sim_world_destroy();
    }
    // Each tic is one world step of kTic followed by emptying the contact group, so no contact
    // joint lasts past the step it was made for.
    void step(int tics)
    {
        for (int i = 0; i < tics; i++) {
            dWorldStep(g_sim.world, kTic);
            dJointGroupEmpty(g_sim.contacts);
        }
    }
    BikeBodies bike;
    // All four entries null: the bike keeps its own picture for every texture slot.
    BikeTextureNames no_choice = {nullptr, nullptr, nullptr, nullptr};
};

int32_t g_models_asked = 0;
std::vector<std::string> g_textures_asked;

// Hands out 1, 2, 3, ... in call order, so a model's handle tells which request it answered.
int32_t load_any_model(const char*)
{
    return ++g_models_asked;
}

// Records each name asked for and returns its 1-based position in that list, so a handle shows
// which request produced it: the tenth name asked gets 10.
uint32_t load_any_texture(const char* name)
{
    g_textures_asked.push_back(name);
    return uint32_t(g_textures_asked.size());
}

}  // namespace

TEST(sim_bike_masses, cr125_and_crf450_totals)
{
    struct Case {
        const char* name;
        double total;  // bike parts (both fork bodies carry the fork mass) plus rider
    };
    // For cr125 the terms sum to 12.248125 and for crf450(2011) to 13.95875, the totals checked
    // again below.
    const Case cases[] = {
        {"cr125", 3.65375 + 2 * 0.7396875 + 2 * 0.541875 + 0.40625 + 0.15625 + 0.46875 + 0.3125 + 4.6875},
        {"crf450(2011)", 4.735 + 2 * 0.703125 + 2 * 0.5025 + 0.40625 + 0.15625 + 0.46875 + 0.3125 + 5.46875},
    };
    for (const Case& c : cases) {
        const BikeSpec& b = bike_record(index_of(c.name));
        BikeMasses m;
        // Masses are computed from the spec table alone, without a world, for the rider
        // distribution used at creation.
        bike_masses(b, kRiderDistributionAtCreation, &m);
        EXPECT_NEAR(m.total, c.total, 1e-6) << c.name;
        double sum = 0;
        for (int i = 0; i < kBikeBodyCount; i++) {
            sum += m.body[i].mass;
            // Every body's mass is centred on its own origin (c is zero); ODE bodies need that,
            // and dMassCheck confirms each mass is physically valid.
            expect_vector(m.body[i].c, 0, 0, 0, 1e-12, c.name);
            EXPECT_TRUE(dMassCheck(&m.body[i])) << c.name << " body " << i;
        }
        EXPECT_NEAR(sum, m.total, 1e-12);
        // A third of the rider on the rider body, the rest on the frame.
        EXPECT_NEAR(m.body[kBodyRider].mass, b.rider_mass / 3.0, 1e-9) << c.name;
        EXPECT_NEAR(m.body[kBodyFrame].mass, b.frame_mass + b.rider_mass * 2.0 / 3.0, 1e-6) << c.name;
        // The two fork bodies are identical.
        EXPECT_EQ(memcmp(&m.body[kBodyForkUpper], &m.body[kBodyForkLower], sizeof(dMass)), 0) << c.name;
        EXPECT_NEAR(m.body[kBodyForkUpper].mass, b.fork_mass, 1e-9);
        EXPECT_NEAR(m.body[kBodySwingarm].mass, 2 * b.swingarm_half_mass, 1e-9);
    }
    // Totals differ by the class's parts and rider.
    BikeMasses a;
    BikeMasses b;
    bike_masses(bike_record(index_of("cr125")), kRiderDistributionAtCreation, &a);
    bike_masses(bike_record(index_of("crf450(2011)")), kRiderDistributionAtCreation, &b);
    // 3.65375 + 1.479375 + 1.08375 + 0.40625 + 0.15625 + 0.46875 + 0.3125 + 4.6875 = 12.248125;
    // the crf450(2011) terms likewise sum to 13.95875.
    EXPECT_NEAR(a.total, 12.248125, 1e-6);
    EXPECT_NEAR(b.total, 13.95875, 1e-6);
}

TEST(sim_bike_masses, inertias_by_hand)
{
    const BikeSpec& b = bike_record(index_of("cr125"));
    BikeMasses m;
    bike_masses(b, kRiderDistributionAtCreation, &m);

    // Frame box and rider sphere.
    const dMass& frame = m.body[kBodyFrame];
    double lx = b.frame_box[0], ly = b.frame_box[1], lz = b.frame_box[2];
    // Solid box about its centre: m/12 times the sum of the squares of the two other edges, on
    // each of the three diagonal entries.
    EXPECT_NEAR(frame.I[0], frame.mass / 12 * (ly * ly + lz * lz), 1e-9);
    EXPECT_NEAR(frame.I[5], frame.mass / 12 * (lx * lx + lz * lz), 1e-9);
    EXPECT_NEAR(frame.I[10], frame.mass / 12 * (lx * lx + ly * ly), 1e-9);
    const dMass& rider = m.body[kBodyRider];
    // Solid sphere, 0.4 m r^2; with r = 1 this is 0.4 m.
    EXPECT_NEAR(rider.I[0], 0.4 * rider.mass, 1e-12);

    // Wheels: hub sphere plus a ring of spheres at the torus radius.
    for (int w = 0; w < 2; w++) {
        const BikeWheel& wheel_data = w == 0 ? b.front_wheel : b.rear_wheel;
        const dMass& wheel = m.body[w == 0 ? kBodyFrontWheel : kBodyRearWheel];
        double hub_mass = wheel_data.hub_mass, hub_radius = wheel_data.hub_radius;
        double mass = wheel_data.mass, major = wheel_data.torus_major, minor = wheel_data.torus_minor;
        // Each wheel is a hub sphere, a tube term 0.4 m minor^2, and the tyre mass as a ring at
        // the torus major radius, which adds m major^2 about the axle (x) and half that about each
        // other axis.
        double hub = 0.4 * hub_mass * hub_radius * hub_radius;
        double tube = 0.4 * mass * minor * minor;
        double ring = mass * major * major;
        EXPECT_NEAR(wheel.mass, mass + hub_mass, 1e-9);
        EXPECT_NEAR(wheel.I[0], hub + tube + ring, 1e-9) << "about the axle";
        EXPECT_NEAR(wheel.I[5], hub + tube + ring / 2, 1e-9);
        EXPECT_NEAR(wheel.I[10], hub + tube + ring / 2, 1e-9);
        // The off-diagonal (y, z) entry is zero: the wheel is symmetric about its axle.
        EXPECT_NEAR(wheel.I[6], 0, 1e-9);
    }

    // The fork's tubes lie along the steering axis: it is a principal axis.
    const dMass& fork = m.body[kBodyForkUpper];
    // Two tubes, each half the fork mass, radius spacing/8, length two thirds of the tube length,
    // each offset half the spacing from the steering axis; the along term is each tube's own axial
    // inertia plus m a^2 for its offset.
    double half = 0.5 * b.fork_mass;
    double r = 0.125 * b.fork_tube_spacing;
    double l = b.fork_tube_length * 2.0 / 3.0;
    double a = 0.5 * b.fork_tube_spacing;
    double along = 2 * (half * r * r / 2 + half * a * a);
    double across = 2 * (half * (3 * r * r + l * l) / 12);
    // I[0] is the inertia about x, the across term with no offset added for either tube.
    EXPECT_NEAR(fork.I[0], across, 1e-9);
    double axis[3];
    unit_between(b.fork_upper_position, b.fork_lower_position, axis);
    double iv[3];
    inertia_times(fork, axis, iv);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(iv[k], along * axis[k], 1e-9) << k;

    // The swingarm's members run from the pivot to the rear axle.
    const dMass& arm = m.body[kBodySwingarm];
    // Two square-section members of side lx/4, each half the swingarm mass and offset lx/2 from
    // the pivot-to-axle line, give the inertia about that line.
    double side = 0.25 * lx;
    double arm_along = 2 * (b.swingarm_half_mass * (side * side + side * side) / 12 +
                            b.swingarm_half_mass * (0.5 * lx) * (0.5 * lx));
    unit_between(b.rear_wheel.position, b.swingarm_pivot, axis);
    inertia_times(arm, axis, iv);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(iv[k], arm_along * axis[k], 1e-9) << k;
}

TEST(sim_bike_masses, rider_distribution_is_clamped)
{
    // The distribution is held to [0.33, 0.5]; NaN fails every comparison and ends at the lower
    // bound.
    EXPECT_DOUBLE_EQ(clamp_rider_distribution(0.2), 0.33);
    EXPECT_DOUBLE_EQ(clamp_rider_distribution(0.9), 0.5);
    EXPECT_DOUBLE_EQ(clamp_rider_distribution(0.4), 0.4);
    EXPECT_DOUBLE_EQ(clamp_rider_distribution(std::nan("")), 0.33);
}

TEST(sim_bike_layout, at_rest)
{
    const BikeSpec& b = bike_record(index_of("crf450(2011)"));
    BikeLayout layout;
    bike_layout(b, bike_pose_rest(), &layout);
    // Tolerance 0: the layout copies the table's float positions exactly at the rest pose.
    expect_vector(layout.position[kBodyFrame], 0, 1.98f, 3.6f, 0, "frame");
    expect_vector(layout.position[kBodyFrontWheel], 0, 1.09f, 1.11f, 0, "front wheel");
    expect_vector(layout.position[kBodyRearWheel], 0, 1.04f, 6.0f, 0, "rear wheel");
    expect_vector(layout.position[kBodyForkUpper], 0, 2.9f, 2.16f, 0, "fork upper");
    expect_vector(layout.position[kBodyForkLower], 0, 1.77f, 1.59f, 0, "fork lower");
    expect_vector(layout.position[kBodySwingarm], 0, 1.34f, 4.99f, 0, "swingarm");
    expect_vector(layout.position[kBodyRider], 0, 4.5f, 4.12f, 0, "rider");

    double steer[3];
    unit_between(b.fork_upper_position, b.fork_lower_position, steer);
    const BikeJointFrame* j = layout.joint;
    EXPECT_EQ(j[kJointFrontAxle].type, kJointTypeHinge);
    EXPECT_EQ(j[kJointFrontAxle].body1, kBodyForkLower);
    EXPECT_EQ(j[kJointFrontAxle].body2, kBodyFrontWheel);
    EXPECT_FALSE(j[kJointFrontAxle].limited);
    EXPECT_EQ(j[kJointRearAxle].body1, kBodySwingarm);
    EXPECT_EQ(j[kJointRearAxle].body2, kBodyRearWheel);
    expect_vector(j[kJointRearAxle].axis1, 1, 0, 0, 0, "rear axle");
    EXPECT_EQ(j[kJointSteeringHead].body1, kBodyForkUpper);
    EXPECT_EQ(j[kJointSteeringHead].body2, kBodyFrame);
    expect_vector(j[kJointSteeringHead].anchor, 0, 2.9f, 2.16f, 0, "steering anchor");
    expect_vector(j[kJointSteeringHead].axis1, steer[0], steer[1], steer[2], 1e-12, "steering axis");
    // The steering head turns at most a quarter turn either way.
    EXPECT_DOUBLE_EQ(j[kJointSteeringHead].lo_stop, -kPi / 4);
    EXPECT_DOUBLE_EQ(j[kJointSteeringHead].hi_stop, kPi / 4);
    EXPECT_EQ(j[kJointFork].type, kJointTypeSlider);
    EXPECT_EQ(j[kJointFork].body1, kBodyForkUpper);
    EXPECT_EQ(j[kJointFork].body2, kBodyForkLower);
    EXPECT_DOUBLE_EQ(j[kJointFork].lo_stop, -1.0);
    // The fork slides from -1 down to kTopStopMargin at the top, with no bounce off either stop;
    // the swingarm pivot has the same top and no bounce, and its bottom is the shock linkage's
    // travel.
    EXPECT_DOUBLE_EQ(j[kJointFork].hi_stop, kTopStopMargin);
    EXPECT_TRUE(j[kJointFork].zero_bounce);
    EXPECT_EQ(j[kJointSwingarmPivot].body1, kBodySwingarm);
    EXPECT_EQ(j[kJointSwingarmPivot].body2, kBodyFrame);
    expect_vector(j[kJointSwingarmPivot].anchor, 0, 1.6f, 4.08f, 0, "pivot");
    EXPECT_DOUBLE_EQ(j[kJointSwingarmPivot].lo_stop, -double(b.shock_linkage.travel));
    EXPECT_DOUBLE_EQ(j[kJointSwingarmPivot].hi_stop, kTopStopMargin);
    EXPECT_TRUE(j[kJointSwingarmPivot].zero_bounce);
    EXPECT_EQ(j[kJointRiderMount].type, kJointTypeHinge2);
    EXPECT_EQ(j[kJointRiderMount].body1, kBodyRider);
    EXPECT_EQ(j[kJointRiderMount].body2, kBodyFrame);
    expect_vector(j[kJointRiderMount].anchor, 0, 4.5f, -50, 0, "mount anchor");
    // The mount's first axis lies at 45 degrees between +y and +z; its two stops, both zero, hold
    // that axis's angle at zero.
    expect_vector(j[kJointRiderMount].axis1, 0, std::sqrt(0.5), std::sqrt(0.5), 1e-15, "mount axis 1");
    expect_vector(j[kJointRiderMount].axis2, 1, 0, 0, 0, "mount axis 2");
    EXPECT_DOUBLE_EQ(j[kJointRiderMount].lo_stop, 0.0);
    EXPECT_DOUBLE_EQ(j[kJointRiderMount].hi_stop, 0.0);
}

TEST_F(sim_bike_in_world, creates_seven_bodies_and_six_joints)
{
    int32_t index = index_of("cr125");
    ASSERT_TRUE(bike_create(bike, index, no_choice, bike_pose_rest()));
    const BikeSpec& b = bike_record(index);
    EXPECT_EQ(bike.bike, index);
    BikeMasses expected;
    // Creation uses a rider distribution of 1/3 (checked at the end), so the bodies must match
    // bike_masses at that value byte for byte.
    bike_masses(b, 1.0 / 3.0, &expected);
    double total = 0;
    for (int i = 0; i < kBikeBodyCount; i++) {
        ASSERT_NE(bike.body[i], nullptr) << i;
        dMass m;
        dBodyGetMass(bike.body[i], &m);
        EXPECT_EQ(memcmp(&m, &expected.body[i], sizeof m), 0) << "body " << i;
        total += m.mass;
        const dReal* r = dBodyGetRotation(bike.body[i]);
        // Rows 0 and 1 being those of the identity fix row 2 as well: at the rest pose no body is
        // turned.
        expect_vector(r, 1, 0, 0, 0, "rotation row 0");
        expect_vector(r + 4, 0, 1, 0, 0, "rotation row 1");
        expect_vector(dBodyGetLinearVel(bike.body[i]), 0, 0, 0, 0, "velocity");
        expect_vector(dBodyGetAngularVel(bike.body[i]), 0, 0, 0, 0, "spin");
        // Only the two wheels step their rotation in finite rotation mode.
        EXPECT_EQ(dBodyGetFiniteRotationMode(bike.body[i]), i == kBodyFrontWheel || i == kBodyRearWheel) << i;
    }
    EXPECT_FLOAT_EQ(bike.total_mass, float(total));
    EXPECT_NEAR(bike.total_mass, 12.248125, 1e-5);
    expect_vector(dBodyGetPosition(bike.body[kBodyRider]), 0, 4.5f, 4.12f, 0, "rider");

    // Joints in index order: front axle, rear axle, steering head, fork, swingarm pivot, rider
    // mount, with their two bodies as paired in the next table.
    const int types[kBikeJointCount] = {dJointTypeHinge, dJointTypeHinge,  dJointTypeHinge,
                                        dJointTypeSlider, dJointTypeHinge, dJointTypeHinge2};
    const int bodies[kBikeJointCount][2] = {
        {kBodyForkLower, kBodyFrontWheel}, {kBodySwingarm, kBodyRearWheel}, {kBodyForkUpper, kBodyFrame},
        {kBodyForkUpper, kBodyForkLower},  {kBodySwingarm, kBodyFrame},     {kBodyRider, kBodyFrame},
    };
    for (int j = 0; j < kBikeJointCount; j++) {
        ASSERT_NE(bike.joint[j], nullptr) << j;
        EXPECT_EQ(int(dJointGetType(bike.joint[j])), types[j]) << j;
        EXPECT_EQ(dJointGetBody(bike.joint[j], 0), bike.body[bodies[j][0]]) << j;
        EXPECT_EQ(dJointGetBody(bike.joint[j], 1), bike.body[bodies[j][1]]) << j;
        // Each joint reports its forces into the bike's own feedback slot of the same index.
        EXPECT_EQ(dJointGetFeedback(bike.joint[j]), &bike.feedback[j]) << j;
    }
    // Nothing is in the per-tic contact group.
    dJointGroupEmpty(g_sim.contacts);
    // The steering head, swingarm pivot and rider mount are the three joints in the table that
    // include the frame.
    EXPECT_EQ(dBodyGetNumJoints(bike.body[kBodyFrame]), 3);

    dVector3 v;
    dJointGetHingeAnchor(bike.joint[kJointFrontAxle], v);
    expect_vector(v, 0, 1.09f, 1.11f, 1e-12, "front axle");
    dJointGetHingeAxis(bike.joint[kJointFrontAxle], v);
    expect_vector(v, 1, 0, 0, 1e-12, "front axle axis");
    dJointGetHingeAnchor(bike.joint[kJointRearAxle], v);
    expect_vector(v, 0, 1.04f, 6.0f, 1e-12, "rear axle");
    double steer[3];
    unit_between(b.fork_upper_position, b.fork_lower_position, steer);
    dJointGetHingeAnchor(bike.joint[kJointSteeringHead], v);
    expect_vector(v, 0, 2.9f, 2.16f, 1e-12, "steering head");
    dJointGetHingeAxis(bike.joint[kJointSteeringHead], v);
    expect_vector(v, steer[0], steer[1], steer[2], 1e-12, "steering axis");
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(bike.joint[kJointSteeringHead], dParamLoStop), -kPi / 4);
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(bike.joint[kJointSteeringHead], dParamHiStop), kPi / 4);
    dJointGetSliderAxis(bike.joint[kJointFork], v);
    expect_vector(v, steer[0], steer[1], steer[2], 1e-12, "fork axis");
    EXPECT_DOUBLE_EQ(dJointGetSliderParam(bike.joint[kJointFork], dParamLoStop), -1.0);
    EXPECT_DOUBLE_EQ(dJointGetSliderParam(bike.joint[kJointFork], dParamHiStop), kTopStopMargin);
    EXPECT_DOUBLE_EQ(dJointGetSliderParam(bike.joint[kJointFork], dParamBounce), 0.0);
    EXPECT_NEAR(dJointGetSliderPosition(bike.joint[kJointFork]), 0.0, 1e-12);
    dJointGetHingeAnchor(bike.joint[kJointSwingarmPivot], v);
    expect_vector(v, 0, 1.6f, 4.08f, 1e-12, "swingarm pivot");
    // The cr125's shock linkage travel, as a float.
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(bike.joint[kJointSwingarmPivot], dParamLoStop), -0.530304f);
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(bike.joint[kJointSwingarmPivot], dParamHiStop), kTopStopMargin);
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(bike.joint[kJointSwingarmPivot], dParamBounce), 0.0);
    EXPECT_NEAR(dJointGetHingeAngle(bike.joint[kJointSwingarmPivot]), 0.0, 1e-12);
    dJointGetHinge2Anchor(bike.joint[kJointRiderMount], v);
    expect_vector(v, 0, 4.5f, -50, 1e-9, "rider mount");
    dJointGetHinge2Axis1(bike.joint[kJointRiderMount], v);
    expect_vector(v, 0, std::sqrt(0.5), std::sqrt(0.5), 1e-12, "mount axis 1");
    dJointGetHinge2Axis2(bike.joint[kJointRiderMount], v);
    expect_vector(v, 1, 0, 0, 1e-12, "mount axis 2");
    EXPECT_DOUBLE_EQ(dJointGetHinge2Param(bike.joint[kJointRiderMount], dParamLoStop), 0.0);
    EXPECT_DOUBLE_EQ(dJointGetHinge2Param(bike.joint[kJointRiderMount], dParamHiStop), 0.0);

    // The suspension state starts byte for byte as suspension_at_creation gives it.
    Suspension s = suspension_at_creation(b);
    EXPECT_EQ(memcmp(&bike.suspension, &s, sizeof s), 0);
    EXPECT_FLOAT_EQ(bike.rider_distribution, 1.0f / 3.0f);
}

TEST_F(sim_bike_in_world, missing_models_and_textures_are_reported)
{
    ASSERT_TRUE(bike_create(bike, index_of("cr125"), no_choice, bike_pose_rest()));
    // One warning per model and one per texture: the models are reported first, so the first
    // texture warning sits at index kBikeModelCount.
    ASSERT_EQ(g_console_lines.size(), size_t(kBikeModelCount) + size_t(kBikeTextureCount));
    EXPECT_EQ(g_console_lines[0], "Warning: Can't load @cr125_frame.rg");
    EXPECT_EQ(g_console_lines[kBikeModelCount], "Warning: Can't load @cr125.png");
    // A model that did not load keeps handle 0, yet the bodies and joints are built regardless.
    for (int i = 0; i < kBikeModelCount; i++)
        EXPECT_EQ(bike.model[i], 0) << i;
    // Built all the same.
    for (int i = 0; i < kBikeBodyCount; i++)
        EXPECT_NE(bike.body[i], nullptr);
}

TEST_F(sim_bike_in_world, loaded_models_and_chosen_textures)
{
    g_models_asked = 0;
    g_textures_asked.clear();
    // Only the model and texture loaders are given; the last two stay null.
    bike_set_asset_loaders({load_any_model, load_any_texture, nullptr, nullptr});
    // An empty name and a null name both keep the bike's own picture for that slot; only the first
    // and fourth slots are changed.
    BikeTextureNames choice = {"@crf450-red.png", "", nullptr, "@rider_head-blue.png"};
    ASSERT_TRUE(bike_create(bike, index_of("crf450(2011)"), choice, bike_pose_rest()));
    EXPECT_TRUE(g_console_lines.empty());
    EXPECT_EQ(g_models_asked, kBikeModelCount);
    for (int i = 0; i < kBikeModelCount; i++)
        EXPECT_EQ(bike.model[i], i + 1);
    // Each picture, then its normal and specular maps named after it.
    const char* const asked[] = {
        "@crf450-red.png",      "@crf450-red_norm.png",      "@crf450-red_spec.png",
        "@wheels.png",          "@wheels_norm.png",          "@wheels_spec.png",  // "" keeps the bike's own
        "@rider_body.png",      "@rider_body_norm.png",      "@rider_body_spec.png",
        "@rider_head-blue.png", "@rider_head-blue_norm.png", "@rider_head-blue_spec.png",
    };
    ASSERT_EQ(g_textures_asked.size(), std::size(asked));
    for (size_t i = 0; i < std::size(asked); i++)
        EXPECT_EQ(g_textures_asked[i], asked[i]) << i;
    // The head is the fourth slot, so its picture, normal and specular maps were the 10th, 11th
    // and 12th names asked.
    EXPECT_EQ(bike.texture[kTextureHead], 10u);
    EXPECT_EQ(bike.normal_map[kTextureHead], 11u);
    EXPECT_EQ(bike.specular_map[kTextureHead], 12u);
    EXPECT_EQ(bike.plate, 0u) << "no plate painter installed";
}

TEST_F(sim_bike_in_world, refuses_a_bad_index)
{
    // Both an index below zero and one past the last bike are refused without a word to the
    // console, leaving the record empty.
    EXPECT_FALSE(bike_create(bike, -1, no_choice, bike_pose_rest()));
    EXPECT_EQ(bike.bike, -1);
    EXPECT_FALSE(bike_create(bike, kBikeCount, no_choice, bike_pose_rest()));
    EXPECT_EQ(bike.body[0], nullptr);
    EXPECT_TRUE(g_console_lines.empty());
}

// No fixture here, so no world exists; creation fails and leaves the bike index at -1.
TEST(sim_bike_world, no_world_no_bike)
{
    BikeBodies bike;
    BikeTextureNames none = {nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(g_sim.world, nullptr);
    EXPECT_FALSE(bike_create(bike, 0, none, bike_pose_rest()));
    EXPECT_EQ(bike.bike, -1);
    bike_destroy(bike);  // harmless on an empty record
}

// A bike standing somewhere else, turned a quarter to the left: every anchor
// and axis moves with it.
TEST_F(sim_bike_in_world, placed_at_a_pose)
{
    // Standing at (100, 20, -30), yawed a quarter turn.
    BikePose pose = bike_pose(100, 20, -30, kPi / 2);
    ASSERT_TRUE(bike_create(bike, index_of("cr125"), no_choice, pose));
    // Turning about +y by 90 degrees takes local (x, y, z) to (z, y, -x).
    dVector3 v;
    // The frame's rest offset (0, 1.98, 3.6) turns to (3.6, 1.98, 0), then the pose's position is
    // added.
    expect_vector(dBodyGetPosition(bike.body[kBodyFrame]), 100 + 3.6, 20 + 1.98, -30, 1e-5, "frame");
    dJointGetHingeAnchor(bike.joint[kJointFrontAxle], v);
    expect_vector(v, 100 + 1.11, 20 + 1.09, -30, 1e-5, "front axle");
    dJointGetHingeAxis(bike.joint[kJointFrontAxle], v);
    // The axle's local +x turns to -z.
    expect_vector(v, 0, 0, -1, 1e-12, "front axle axis");
    dJointGetHingeAnchor(bike.joint[kJointSwingarmPivot], v);
    expect_vector(v, 100 + 4.08, 20 + 1.6, -30, 1e-5, "pivot");
    dJointGetHinge2Anchor(bike.joint[kJointRiderMount], v);
    expect_vector(v, 100 - 50, 20 + 4.5, -30, 1e-5, "rider mount");
    dJointGetHinge2Axis1(bike.joint[kJointRiderMount], v);
    // The mount's first axis (0, √½, √½) turns to (√½, √½, 0).
    expect_vector(v, std::sqrt(0.5), std::sqrt(0.5), 0, 1e-12, "mount axis 1");
    dJointGetSliderAxis(bike.joint[kJointFork], v);
    double steer[3];
    unit_between(bike_record(bike.bike).fork_upper_position, bike_record(bike.bike).fork_lower_position, steer);
    expect_vector(v, steer[2], steer[1], -steer[0], 1e-12, "fork axis");

    // Put back elsewhere after moving: at rest, joints at zero.
    dBodySetLinearVel(bike.body[kBodyFrame], 3, 0, 0);
    step(20);
    bike_place(bike, bike_pose_rest());
    expect_vector(dBodyGetPosition(bike.body[kBodyRearWheel]), 0, 1.04f, 6.0f, 1e-6, "rear wheel");
    expect_vector(dBodyGetLinearVel(bike.body[kBodyFrame]), 0, 0, 0, 0, "at rest");
    EXPECT_NEAR(dJointGetHingeAngle(bike.joint[kJointSteeringHead]), 0, 1e-9);
    EXPECT_NEAR(dJointGetSliderPosition(bike.joint[kJointFork]), 0, 1e-9);
}

// The joints hold the parts where the table puts them: a spinning wheel
// turns about its own centre, steering turns the fork about its own axis,
// and the fork and swingarm compress toward negative positions, stopping at
// their travel.
TEST_F(sim_bike_in_world, joints_move_the_way_they_should)
{
    // Ten feet up and turned 0.3 rad; the bike falls while it is stepped, so positions are
    // compared in the fork lower's and the frame's own coordinates, where the fall cancels out.
    ASSERT_TRUE(bike_create(bike, index_of("crf450(2011)"), no_choice, bike_pose(0, 10, 0, 0.3)));
    const BikeSpec& b = bike_record(bike.bike);
    dBodyID frame = bike.body[kBodyFrame];
    dVector3 axle_before;
    dBodyGetPosRelPoint(bike.body[kBodyForkLower], dBodyGetPosition(bike.body[kBodyFrontWheel])[0],
                        dBodyGetPosition(bike.body[kBodyFrontWheel])[1],
                        dBodyGetPosition(bike.body[kBodyFrontWheel])[2], axle_before);
    dVector3 lower_before;
    const dReal* lower = dBodyGetPosition(bike.body[kBodyForkLower]);
    dBodyGetPosRelPoint(frame, lower[0], lower[1], lower[2], lower_before);

    // Spin the front wheel and steer.
    dVector3 axle;
    dJointGetHingeAxis(bike.joint[kJointFrontAxle], axle);
    // 40 rad/s about the axle; after steering it must still exceed 20, so the hinge lets the wheel
    // spin freely.
    dBodySetAngularVel(bike.body[kBodyFrontWheel], 40 * axle[0], 40 * axle[1], 40 * axle[2]);
    dVector3 steer;
    dJointGetHingeAxis(bike.joint[kJointSteeringHead], steer);
    for (int i = 0; i < 32; i++) {
        // A torque along the steering axis on the fork upper, for 32 tics.
        dBodyAddTorque(bike.body[kBodyForkUpper], 30 * steer[0], 30 * steer[1], 30 * steer[2]);
        step(1);
    }
    EXPECT_GT(std::fabs(dJointGetHingeAngleRate(bike.joint[kJointFrontAxle])), 20.0);
    double steered = dJointGetHingeAngle(bike.joint[kJointSteeringHead]);
    EXPECT_GT(std::fabs(steered), 0.05);
    dVector3 axle_after;
    const dReal* wheel = dBodyGetPosition(bike.body[kBodyFrontWheel]);
    dBodyGetPosRelPoint(bike.body[kBodyForkLower], wheel[0], wheel[1], wheel[2], axle_after);
    // The wheel centre stays where it was on the fork lower, to within a thousandth: the axle
    // hinge keeps it there.
    expect_vector(axle_after, axle_before[0], axle_before[1], axle_before[2], 1e-3, "wheel centre on the fork");
    // The fork lower lies on the steering axis, so steering leaves it on
    // that line; it may only slide along it.
    dVector3 lower_after;
    lower = dBodyGetPosition(bike.body[kBodyForkLower]);
    dBodyGetPosRelPoint(frame, lower[0], lower[1], lower[2], lower_after);
    double local_axis[3];
    unit_between(b.fork_upper_position, b.fork_lower_position, local_axis);
    double moved[3] = {lower_after[0] - lower_before[0], lower_after[1] - lower_before[1],
                       lower_after[2] - lower_before[2]};
    // The fork lower's movement in the frame is split into a part along the steering axis and the
    // rest; only the rest must be near zero.
    double along = moved[0] * local_axis[0] + moved[1] * local_axis[1] + moved[2] * local_axis[2];
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(moved[k] - along * local_axis[k], 0.0, 1e-4) << "fork lower off the steering axis " << k;

    // Keep steering: the head stops at a quarter turn.
    for (int i = 0; i < 256; i++) {
        // A far larger torque for 256 tics drives the head into its stop.
        dBodyAddTorque(bike.body[kBodyForkUpper], 200 * steer[0], 200 * steer[1], 200 * steer[2]);
        step(1);
    }
    // The stops give a little, so the angle may pass π/4 by up to 0.02 and must end within 0.05
    // short of it.
    EXPECT_LT(std::fabs(dJointGetHingeAngle(bike.joint[kJointSteeringHead])), kPi / 4 + 0.02);
    EXPECT_GT(std::fabs(dJointGetHingeAngle(bike.joint[kJointSteeringHead])), kPi / 4 - 0.05);

    // Push the fork lower up the tubes and the rear wheel up, against the
    // fork upper and the frame so the bike as a whole is not pushed: both go
    // negative and stop at their travel.
    bike_place(bike, bike_pose(0, 10, 0, 0.3));
    // Equal and opposite pairs: the fork lower is pushed up the slider axis against the fork
    // upper, and the rear wheel up the frame's +y against the frame at the axle, so the bike as a
    // whole gets no net push.
    auto squeeze = [&](double force) {
        dVector3 fork_axis;
        dJointGetSliderAxis(bike.joint[kJointFork], fork_axis);
        dBodyAddForce(bike.body[kBodyForkLower], force * fork_axis[0], force * fork_axis[1], force * fork_axis[2]);
        dBodyAddForce(bike.body[kBodyForkUpper], -force * fork_axis[0], -force * fork_axis[1],
                      -force * fork_axis[2]);
        dVector3 up;
        dBodyVectorToWorld(frame, 0, 1, 0, up);
        const dReal* axle_at = dBodyGetPosition(bike.body[kBodyRearWheel]);
        dBodyAddForce(bike.body[kBodyRearWheel], force * up[0], force * up[1], force * up[2]);
        dBodyAddForceAtPos(frame, -force * up[0], -force * up[1], -force * up[2], axle_at[0], axle_at[1],
                           axle_at[2]);
    };
    double previous_fork = 0;
    double previous_arm = 0;
    // For each of the first 16 tics under a light squeeze, both the fork position and the swingarm
    // angle must keep falling below their previous values.
    for (int i = 0; i < 16; i++) {
        squeeze(60);
        step(1);
        double fork_position = dJointGetSliderPosition(bike.joint[kJointFork]);
        double arm_angle = dJointGetHingeAngle(bike.joint[kJointSwingarmPivot]);
        EXPECT_LT(fork_position, previous_fork) << i;
        EXPECT_LT(arm_angle, previous_arm) << i;
        previous_fork = fork_position;
        previous_arm = arm_angle;
    }
    // A heavy squeeze for 256 tics drives both to their bottom stops, within 0.05 of minus their
    // travel.
    for (int i = 0; i < 256; i++) {
        squeeze(400);
        step(1);
    }
    double travel = b.fork_travel;
    EXPECT_NEAR(dJointGetSliderPosition(bike.joint[kJointFork]), -travel, 0.05);
    EXPECT_NEAR(dJointGetHingeAngle(bike.joint[kJointSwingarmPivot]), -double(b.shock_linkage.travel), 0.05);
}

TEST_F(sim_bike_in_world, falls_as_one_piece)
{
    ASSERT_TRUE(bike_create(bike, index_of("yz250f(2016)"), no_choice, bike_pose(5, 50, 5, -1.0)));
    dVector3 start[kBikeBodyCount];
    for (int i = 0; i < kBikeBodyCount; i++)
        memcpy(start[i], dBodyGetPosition(bike.body[i]), sizeof(dVector3));
    // 16.125 = 32 × (1/128)^2 × 128 × 129 / 2: each step updates the velocity and then the
    // position, so with a downward pull of 32 the drop after n steps is g h^2 n (n + 1) / 2.
    step(128);
    // Every body dropped g h^2 n (n + 1) / 2 and nothing moved against
    // anything else: the joints were built where the bodies are.
    for (int i = 0; i < kBikeBodyCount; i++) {
        const dReal* p = dBodyGetPosition(bike.body[i]);
        expect_vector(p, start[i][0], start[i][1] - 16.125, start[i][2], 1e-6, "body");
    }
}

TEST_F(sim_bike_in_world, rider_distribution_and_enabling)
{
    ASSERT_TRUE(bike_create(bike, index_of("cr125"), no_choice, bike_pose_rest()));
    const BikeSpec& b = bike_record(bike.bike);
    // 0.9 is clamped to 0.5: half the rider's mass moves to the rider body and the frame keeps the
    // other half, so their sum does not change.
    bike_set_rider_distribution(bike, 0.9);
    EXPECT_FLOAT_EQ(bike.rider_distribution, 0.5f);
    dMass m;
    dBodyGetMass(bike.body[kBodyRider], &m);
    EXPECT_NEAR(m.mass, b.rider_mass * 0.5, 1e-9);
    EXPECT_NEAR(m.I[0], 0.4 * b.rider_mass * 0.5, 1e-9);  // same 1 ft sphere
    dMass f;
    dBodyGetMass(bike.body[kBodyFrame], &f);
    EXPECT_NEAR(f.mass, b.frame_mass + b.rider_mass * 0.5, 1e-6);
    EXPECT_NEAR(m.mass + f.mass, b.frame_mass + b.rider_mass, 1e-6);
    // 0.1 is clamped up to 0.33, and the bike's total mass stays at the cr125's 12.248125.
    bike_set_rider_distribution(bike, 0.1);
    dBodyGetMass(bike.body[kBodyRider], &m);
    EXPECT_NEAR(m.mass, b.rider_mass * 0.33, 1e-9);
    EXPECT_NEAR(bike.total_mass, 12.248125, 1e-5);

    dBodyAddForce(bike.body[kBodyFrame], 10, 0, 0);
    // Disabling the bodies also clears the force just added, so nothing is left over to act once
    // they are enabled again.
    bike_set_enabled(bike, false);
    for (int i = 0; i < kBikeBodyCount; i++) {
        EXPECT_FALSE(dBodyIsEnabled(bike.body[i])) << i;
        expect_vector(dBodyGetForce(bike.body[i]), 0, 0, 0, 0, "force cleared");
    }
    step(16);  // disabled bodies do not fall
    // Compared exactly: after 16 steps the disabled frame is still at its rest position.
    expect_vector(dBodyGetPosition(bike.body[kBodyFrame]), 0, 1.98f, 3.6f, 0, "frame held");
    bike_set_enabled(bike, true);
    for (int i = 0; i < kBikeBodyCount; i++)
        EXPECT_TRUE(dBodyIsEnabled(bike.body[i])) << i;
}

TEST_F(sim_bike_in_world, rider_reseated_after_being_thrown)
{
    BikePose pose = bike_pose(10, 3, -4, 0.7);
    ASSERT_TRUE(bike_create(bike, index_of("kx450f(2016)"), no_choice, pose));
    dJointID mount = bike.joint[kJointRiderMount];
    dBodyID rider = bike.body[kBodyRider];
    dBodyID frame = bike.body[kBodyFrame];
    // Thrown: detached, far off and tumbling.
    dJointAttach(mount, nullptr, nullptr);
    dBodySetPosition(rider, 30, 2, 9);
    dMatrix3 tumble;
    dRFromAxisAndAngle(tumble, 1, 1, 0, 2.0);
    dBodySetRotation(rider, tumble);
    step(4);
    // Reseating attaches the mount to rider and frame again and puts the rider at the seat in the
    // frame's coordinates, the rider's rest position minus the frame's (0, 4.5 - 1.98, 4.12 -
    // 3.6), turned exactly as the frame is.
    bike_reseat_rider(bike);
    EXPECT_EQ(dJointGetBody(mount, 0), rider);
    EXPECT_EQ(dJointGetBody(mount, 1), frame);
    dVector3 seat;
    dBodyGetRelPointPos(frame, 0, 4.5 - 1.98, 4.12 - 3.6, seat);
    const dReal* p = dBodyGetPosition(rider);
    expect_vector(p, seat[0], seat[1], seat[2], 1e-6, "seat");
    const dReal* rr = dBodyGetRotation(rider);
    const dReal* fr = dBodyGetRotation(frame);
    for (int i = 0; i < 12; i++)
        EXPECT_NEAR(rr[i], fr[i], 1e-12) << i;
    dVector3 v;
    dJointGetHinge2Anchor(mount, v);
    dVector3 expected;
    // The mount anchor is likewise re-placed relative to the frame, at the layout's anchor (0,
    // 4.5, -50) minus the frame's rest position.
    dBodyGetRelPointPos(frame, 0, 4.5 - 1.98, -50 - 3.6, expected);
    expect_vector(v, expected[0], expected[1], expected[2], 1e-6, "mount anchor");
    // Seated again and moving with the bike: it falls with it, staying on
    // the seat.
    const dReal* fv = dBodyGetLinearVel(frame);
    // The reseated rider is given the frame's velocity and no spin, so that after 64 tics of
    // falling it can be checked to be still on the seat.
    dBodySetLinearVel(rider, fv[0], fv[1], fv[2]);
    dBodySetAngularVel(rider, 0, 0, 0);
    step(64);
    dBodyGetRelPointPos(frame, 0, 4.5 - 1.98, 4.12 - 3.6, seat);
    p = dBodyGetPosition(rider);
    expect_vector(p, seat[0], seat[1], seat[2], 1e-3, "still on the seat");
}

TEST_F(sim_bike_in_world, destroy_empties_the_record)
{
    ASSERT_TRUE(bike_create(bike, index_of("rs50cr"), no_choice, bike_pose_rest()));
    // Destroying empties the whole record: bike index -1 and every body and joint handle null.
    bike_destroy(bike);
    EXPECT_EQ(bike.bike, -1);
    for (int i = 0; i < kBikeBodyCount; i++)
        EXPECT_EQ(bike.body[i], nullptr);
    for (int j = 0; j < kBikeJointCount; j++)
        EXPECT_EQ(bike.joint[j], nullptr);
    // The slot can take a bike again.
    ASSERT_TRUE(bike_create(bike, index_of("crf450(2018)"), no_choice, bike_pose_rest()));
    // 4.64 + 1.40 + 1.00 + 0.40625 + 0.15625 + 0.46875 + 0.3125 + 5.46875 = 13.8525 for the
    // crf450(2018) built into the reused record.
    EXPECT_NEAR(bike.total_mass,
                4.64 + 2 * 0.70 + 2 * 0.50 + 0.40625 + 0.15625 + 0.46875 + 0.3125 + 5.46875, 1e-5);
}
