// The stock collision shapes the generator writes: their format, their fit
// to the bike table's chassis, their clearance from the ground with the
// suspension anywhere in its travel, and the digests the build accepts.
#include "datagen/shapes.h"
#include "files/digest.h"
#include "fixed_files_digests.h"
#include "saf_reader.h"
#include "sim/bike_table.h"
#include "sim/shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Sphere {
    double centre[3];
    double radius, friction, spring, damping;
};

// Reads a shape the tolerant way a loader would: white-space separated
// numbers, the count first. False on anything else, or on leftovers.
bool parse_shape(const std::string& text, std::vector<Sphere>& out)
{
    out.clear();
    const char* at = text.c_str();
    char* end = nullptr;
    long count = std::strtol(at, &end, 10);
    if (end == at || count < 0 || count > 1000)
        return false;
    at = end;
    for (long i = 0; i < count; i++) {
        double v[7];
        for (double& value : v) {
            value = std::strtod(at, &end);
            if (end == at)
                return false;
            at = end;
        }
        out.push_back({{v[0], v[1], v[2]}, v[3], v[4], v[5], v[6]});
    }
    while (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')
        at++;
    return *at == '\0';
}

// "-?digits.dddd"
bool is_fixed_number(const std::string& word)
{
    size_t at = word.size() > 0 && word[0] == '-' ? 1 : 0;
    size_t digits = 0;
    while (at < word.size() && std::isdigit(static_cast<unsigned char>(word[at]))) {
        at++;
        digits++;
    }
    if (digits == 0 || at >= word.size() || word[at] != '.')
        return false;
    at++;
    size_t decimals = 0;
    while (at < word.size() && std::isdigit(static_cast<unsigned char>(word[at]))) {
        at++;
        decimals++;
    }
    return decimals == 4 && at == word.size();
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

const std::vector<StockShapeFile>& shapes()
{
    static const std::vector<StockShapeFile> files = stock_shapes();
    return files;
}

std::vector<Sphere> spheres_of(int shape)
{
    std::vector<Sphere> spheres;
    EXPECT_TRUE(parse_shape(shapes()[size_t(shape)].text, spheres)) << shapes()[size_t(shape)].name;
    return spheres;
}

const double* body_position(int shape)
{
    const ChassisGeometry& g = chassis_geometry();
    switch (shape) {
    case kShapeFrame: return g.frame;
    case kShapeForkUpper: return g.fork_upper;
    case kShapeForkLower: return g.fork_lower;
    case kShapeSwingarm: return g.swingarm;
    case kShapeFrontWheel: return g.front_wheel;
    case kShapeRearWheel: return g.rear_wheel;
    default: return g.rider;
    }
}

// A point in the (z, y) plane of the bike: x plays no part on flat ground
// with the bike upright.
struct Point {
    double z, y;
};

// The bike with its suspension compressed, seen from the frame: the
// wheels, the lower fork and the swingarm move; frame, steering and rider
// stay. Flat ground is the line under both tyres.
struct Compressed {
    double fork;   // ft the lower fork has slid towards the upper one
    double swing;  // rad the swingarm has turned up
    Point fork_shift;
    Point front, rear;  // wheel centres
    double normal_z, normal_y, height;  // ground: normal . p == height, normal up

    Compressed(double fork_compression, double swing_angle)
        : fork(fork_compression), swing(swing_angle)
    {
        const ChassisGeometry& g = chassis_geometry();
        double dz = g.fork_upper[2] - g.fork_lower[2];
        double dy = g.fork_upper[1] - g.fork_lower[1];
        double length = std::hypot(dz, dy);
        fork_shift = {fork * dz / length, fork * dy / length};
        front = {g.front_wheel[2] + fork_shift.z, g.front_wheel[1] + fork_shift.y};
        rear = swingarm_point({g.rear_wheel[2], g.rear_wheel[1]});

        double front_outer = g.front_major + g.front_minor;
        double rear_outer = g.rear_major + g.rear_minor;
        double ez = rear.z - front.z, ey = rear.y - front.y;
        double distance = std::hypot(ez, ey);
        ez /= distance;
        ey /= distance;
        double along = (rear_outer - front_outer) / distance;
        double across = std::sqrt(1.0 - along * along);
        normal_z = along * ez - across * ey;
        normal_y = along * ey + across * ez;
        height = normal_z * front.z + normal_y * front.y - front_outer;
    }

    // A bike-local rest point of the swingarm, turned about the pivot.
    Point swingarm_point(Point p) const
    {
        const ChassisGeometry& g = chassis_geometry();
        double z = p.z - g.swingarm_pivot[2], y = p.y - g.swingarm_pivot[1];
        double c = std::cos(swing), s = std::sin(swing);
        return {g.swingarm_pivot[2] + z * c - y * s, g.swingarm_pivot[1] + y * c + z * s};
    }

    // Height of a sphere's lowest point above the ground.
    double clearance(int shape, const Sphere& sphere) const
    {
        const double* body = body_position(shape);
        Point p = {body[2] + sphere.centre[2], body[1] + sphere.centre[1]};
        if (shape == kShapeForkLower)
            p = {p.z + fork_shift.z, p.y + fork_shift.y};
        else if (shape == kShapeSwingarm)
            p = swingarm_point(p);
        return normal_z * p.z + normal_y * p.y - height - sphere.radius;
    }
};

// Distance from a point to the surface of a tyre's tube (negative inside).
double torus_distance(const double point[3], const double centre[3], double major, double minor)
{
    double x = point[0] - centre[0];
    double radial = std::hypot(point[1] - centre[1], point[2] - centre[2]);
    return std::hypot(x, radial - major) - minor;
}

}  // namespace

TEST(tools_shapes, SevenFilesInTheFixedFileOrderWithFixedDecimals)
{
    const char* const names[] = {"generic_frame.shp", "generic_fork_upper.shp", "generic_fork_lower.shp",
                                 "generic_swingarm.shp", "front_wheel.shp", "rear_wheel.shp",
                                 "generic_rider.shp"};
    ASSERT_EQ(shapes().size(), 7u);
    for (size_t i = 0; i < shapes().size(); i++) {
        const StockShapeFile& file = shapes()[i];
        SCOPED_TRACE(file.name);
        EXPECT_STREQ(file.name, names[i]);
        // A count line, then one line of seven numbers per sphere, each line
        // ended by "\n" and nothing after the last.
        ASSERT_FALSE(file.text.empty());
        ASSERT_EQ(file.text.back(), '\n');
        EXPECT_EQ(file.text.find('\r'), std::string::npos);
        std::vector<std::string> lines = split(file.text.substr(0, file.text.size() - 1), '\n');
        int count = std::atoi(lines[0].c_str());
        EXPECT_EQ(lines[0], std::to_string(count));
        EXPECT_GE(count, 6);
        EXPECT_LE(count, 16);
        ASSERT_EQ(lines.size(), size_t(count) + 1);
        for (size_t l = 1; l < lines.size(); l++) {
            std::vector<std::string> words = split(lines[l], ' ');
            ASSERT_EQ(words.size(), 7u) << lines[l];
            for (const std::string& word : words)
                EXPECT_TRUE(is_fixed_number(word)) << lines[l];
        }

        std::vector<Sphere> spheres;
        ASSERT_TRUE(parse_shape(file.text, spheres));
        ASSERT_EQ(spheres.size(), size_t(count));
        for (const Sphere& s : spheres) {
            for (double v : {s.centre[0], s.centre[1], s.centre[2], s.radius, s.friction, s.spring, s.damping})
                EXPECT_TRUE(std::isfinite(v));
            EXPECT_GT(s.radius, 0.0);
            EXPECT_LE(s.radius, 0.5);
            EXPECT_GE(s.friction, 0.5);
            EXPECT_LE(s.friction, 0.9);
            EXPECT_GE(s.spring, 2500.0);
            EXPECT_LE(s.spring, 10000.0);
            EXPECT_GE(s.damping, 50.0);
            EXPECT_LE(s.damping, 250.0);
        }
    }
}

// The generator keeps its own copy of the chassis; every bike of the table
// must still be that chassis, or the shapes no longer fit.
TEST(tools_shapes, TheChassisIsTheBikeTablesForEveryBike)
{
    const ChassisGeometry& g = chassis_geometry();
    auto same = [](const float* table, const double* ours) {
        return std::fabs(table[0] - ours[0]) < 1e-6 && std::fabs(table[1] - ours[1]) < 1e-6 &&
               std::fabs(table[2] - ours[2]) < 1e-6;
    };
    for (int32_t i = 0; i < kBikeCount; i++) {
        const BikeSpec& b = bike_record(i);
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(same(b.front_wheel.position, g.front_wheel));
        EXPECT_TRUE(same(b.rear_wheel.position, g.rear_wheel));
        EXPECT_NEAR(b.front_wheel.torus_major, g.front_major, 1e-6);
        EXPECT_NEAR(b.front_wheel.torus_minor, g.front_minor, 1e-6);
        EXPECT_NEAR(b.rear_wheel.torus_major, g.rear_major, 1e-6);
        EXPECT_NEAR(b.rear_wheel.torus_minor, g.rear_minor, 1e-6);
        EXPECT_TRUE(same(b.frame_position, g.frame));
        EXPECT_TRUE(same(b.fork_upper_position, g.fork_upper));
        EXPECT_TRUE(same(b.fork_lower_position, g.fork_lower));
        EXPECT_TRUE(same(b.swingarm_position, g.swingarm));
        EXPECT_TRUE(same(b.swingarm_pivot, g.swingarm_pivot));
        EXPECT_TRUE(same(b.rider_position, g.rider));
        EXPECT_LE(b.fork_travel, g.fork_travel);
        EXPECT_LE(b.shock_linkage.travel, g.swingarm_travel);
        EXPECT_NEAR(b.fork_tube_spacing / 2, g.fork_leg_x, 0.01);
        EXPECT_NEAR(b.frame_box[0] / 2, g.swingarm_arm_x, 0.01);

        // The rider's hands hold the bars: each grip lies inside a sphere of
        // the steering.
        for (const float* grip : b.skeleton.grip) {
            bool held = false;
            for (const Sphere& s : spheres_of(kShapeForkUpper))
                held = held || std::hypot(grip[0] - s.centre[0], grip[1] - s.centre[1], grip[2] - s.centre[2]) <
                                   s.radius;
            EXPECT_TRUE(held) << grip[0];
        }
    }
}

// Standing on its tyres on flat ground, a bike touches it with nothing but
// its tyres, however far the fork and the swingarm are compressed, and the
// skid plate rides well clear at rest.
TEST(tools_shapes, NothingButTheTyresReachesTheGroundAnywhereInTheTravel)
{
    const ChassisGeometry& g = chassis_geometry();
    const int shapes_off_the_ground[] = {kShapeFrame, kShapeForkUpper, kShapeForkLower, kShapeSwingarm,
                                         kShapeRider};
    const int steps = 20;
    double lowest = 1e9;
    for (int f = 0; f <= steps; f++) {
        for (int a = 0; a <= steps; a++) {
            Compressed bike(g.fork_travel * f / steps, g.swingarm_travel * a / steps);
            for (int shape : shapes_off_the_ground) {
                int index = 0;
                for (const Sphere& s : spheres_of(shape)) {
                    double clearance = bike.clearance(shape, s);
                    lowest = std::min(lowest, clearance);
                    ASSERT_GE(clearance, 0.3) << shapes()[size_t(shape)].name << " sphere " << index
                                              << ", fork " << bike.fork << " ft, swingarm " << bike.swing << " rad";
                    index++;
                }
            }
        }
    }
    // Fully compressed the frame comes close: the check has teeth.
    EXPECT_LT(lowest, 0.6);

    Compressed rest(0, 0);
    double skid = 1e9;
    for (const Sphere& s : spheres_of(kShapeFrame))
        skid = std::min(skid, rest.clearance(kShapeFrame, s));
    EXPECT_GE(skid, 1.3);
    // The ground at rest runs under both tyres where the wheels' heights put
    // it, nearly level.
    auto ground_at = [&](double z) { return (rest.height - rest.normal_z * z) / rest.normal_y; };
    EXPECT_NEAR(ground_at(g.front_wheel[2]), g.front_wheel[1] - g.front_major - g.front_minor, 1e-3);
    EXPECT_NEAR(ground_at(g.rear_wheel[2]), g.rear_wheel[1] - g.rear_major - g.rear_minor, 1e-3);
    EXPECT_NEAR(rest.normal_y, 1.0, 1e-3);
}

// The fork legs and the swingarm's arms ride beside their tyres, and the
// lower fork's fender over the front one, without touching them.
TEST(tools_shapes, LegsArmsAndFenderClearTheirTyres)
{
    const ChassisGeometry& g = chassis_geometry();
    struct Case {
        int shape;
        const double* wheel;
        double major, minor;
    } cases[] = {
        {kShapeForkLower, g.front_wheel, g.front_major, g.front_minor},
        {kShapeSwingarm, g.rear_wheel, g.rear_major, g.rear_minor},
    };
    for (const Case& c : cases) {
        const double* body = body_position(c.shape);
        int beside = 0;
        for (const Sphere& s : spheres_of(c.shape)) {
            double point[3] = {body[0] + s.centre[0], body[1] + s.centre[1], body[2] + s.centre[2]};
            double gap = torus_distance(point, c.wheel, c.major, c.minor) - s.radius;
            EXPECT_GE(gap, 0.01) << shapes()[size_t(c.shape)].name << " at " << s.centre[0] << " " << s.centre[1]
                                 << " " << s.centre[2];
            // Legs and arms lie just outside the tyre's half-width.
            if (std::fabs(std::fabs(s.centre[0]) - 0.42) < 1e-9)
                beside++;
        }
        EXPECT_GE(beside, 6) << shapes()[size_t(c.shape)].name;
    }
}

// Seated, the rider floats a little above the seat: close, but not in it.
TEST(tools_shapes, TheRiderSitsJustAboveTheSeat)
{
    const ChassisGeometry& g = chassis_geometry();
    double gap = 1e9;
    for (const Sphere& r : spheres_of(kShapeRider)) {
        for (const Sphere& f : spheres_of(kShapeFrame)) {
            double d = std::hypot(g.rider[0] + r.centre[0] - g.frame[0] - f.centre[0],
                                  g.rider[1] + r.centre[1] - g.frame[1] - f.centre[1],
                                  g.rider[2] + r.centre[2] - g.frame[2] - f.centre[2]);
            gap = std::min(gap, d - r.radius - f.radius);
        }
    }
    EXPECT_GT(gap, 0.02);
    EXPECT_LT(gap, 0.2);

    // The seat is about 3.1 ft up where the rider sits.
    double seat_top = 0;
    for (const Sphere& f : spheres_of(kShapeFrame))
        if (std::fabs(g.frame[2] + f.centre[2] - 4.1) < 0.3 && f.centre[0] == 0)
            seat_top = std::max(seat_top, g.frame[1] + f.centre[1] + f.radius);
    EXPECT_NEAR(seat_top, 3.1, 0.1);

    // The helmet: the highest sphere, about the size of a head.
    std::vector<Sphere> rider = spheres_of(kShapeRider);
    auto top = std::max_element(rider.begin(), rider.end(),
                                [](const Sphere& a, const Sphere& b) { return a.centre[1] < b.centre[1]; });
    EXPECT_GE(top->centre[1], 1.3);
    EXPECT_LE(top->centre[1], 1.6);
    EXPECT_NEAR(top->radius, 0.45, 0.05);
}

TEST(tools_shapes, WheelsAreRingsOnTheTyresTube)
{
    const ChassisGeometry& g = chassis_geometry();
    struct Case {
        int shape;
        double major, minor;
    } cases[] = {{kShapeFrontWheel, g.front_major, g.front_minor}, {kShapeRearWheel, g.rear_major, g.rear_minor}};
    for (const Case& c : cases) {
        std::vector<Sphere> ring = spheres_of(c.shape);
        ASSERT_EQ(ring.size(), 12u);
        for (size_t i = 0; i < ring.size(); i++) {
            const Sphere& s = ring[i];
            EXPECT_EQ(s.centre[0], 0.0);
            EXPECT_NEAR(std::hypot(s.centre[1], s.centre[2]), c.major, 1e-4);
            EXPECT_EQ(s.radius, c.minor);
            // Evenly round: each a twelfth of a turn on from the one before.
            const Sphere& next = ring[(i + 1) % ring.size()];
            double step = std::atan2(next.centre[2], next.centre[1]) - std::atan2(s.centre[2], s.centre[1]);
            step = std::remainder(step, 2 * std::numbers::pi);
            EXPECT_NEAR(step, std::numbers::pi / 6, 1e-3);
        }
    }
}

// The build's archive ships exactly these bytes, and the build accepts the
// digests of exactly these bytes in each line-end form; every form parses
// to the same spheres.
TEST(tools_shapes, TheReleaseShipsThemAndTheBuildAcceptsTheirDigests)
{
    std::vector<unsigned char> release = read_whole_file(std::string(SL_BUILD_DIR) + "/zzzz.saf");
    SafArchive archive = read_saf(release);
    ASSERT_EQ(archive.error, "");
    const char* const line_ends[] = {"\n", "\r\n", "\r"};
    std::string joined[3];
    for (const StockShapeFile& file : shapes()) {
        SCOPED_TRACE(file.name);
        const SafMember* member = find_member(archive, file.name);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(std::string(release.begin() + long(member->offset),
                              release.begin() + long(member->offset + member->size)),
                  file.text);
        // The game's own parser reads every form to the same spheres, the
        // ones this test reads.
        std::vector<Sphere> plain;
        ASSERT_TRUE(parse_shape(file.text, plain));
        for (int form = 0; form < 3; form++) {
            std::string converted = with_line_ends(file.text, line_ends[form]);
            joined[form] += converted;
            CollisionShape shape{};
            ASSERT_TRUE(shape_parse(converted.data(), converted.size(), shape)) << form;
            ASSERT_EQ(shape.spheres.size(), plain.size());
            for (size_t i = 0; i < plain.size(); i++) {
                const ShapeSphere& a = shape.spheres[i];
                const Sphere& b = plain[i];
                EXPECT_TRUE(a.centre[0] == b.centre[0] && a.centre[1] == b.centre[1] && a.centre[2] == b.centre[2] &&
                            a.radius == b.radius && a.friction == b.friction && a.spring == b.spring &&
                            a.damping == b.damping)
                    << form << ", sphere " << i;
            }
        }
    }
    EXPECT_EQ(with_line_ends("1\n2\n", "\r\n"), "1\r\n2\r\n");
    EXPECT_EQ(with_line_ends("1\n2\n", "\r"), "1\r2\r");
    for (int form = 0; form < 3; form++) {
        char hex[41];
        ripemd160_hex(joined[form].data(), joined[form].size(), hex);
        EXPECT_STREQ(kFixedFileDigests[form], hex) << form;
    }
    EXPECT_STRNE(kFixedFileDigests[0], kFixedFileDigests[1]);
    EXPECT_STRNE(kFixedFileDigests[1], kFixedFileDigests[2]);
    EXPECT_STRNE(kFixedFileDigests[0], kFixedFileDigests[2]);
}
