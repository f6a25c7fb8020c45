// The stock collision shapes. Each part is a handful of spheres laid over
// where the part really is on the shared chassis: the frame over its skid
// plate, engine, tank, shrouds, seat and fender; the bars and clamps on the
// steering; the fork legs and fender on the lower fork; the swingarm's arms;
// a ring around each tyre; the rider's torso, hips, shoulders and helmet.
//
// Everything that is not a tyre has to stay off flat ground while the bike
// stands on its tyres, however far the suspension is compressed, or a hard
// landing would drag the frame along the ground. The skid plate is the
// lowest point of the frame and sits high enough for that. The fork legs and
// the swingarm's arms pass beside their tyres with a little air in between.
#include "shapes.h"

#include <cmath>
#include <cstdio>

namespace {

const ChassisGeometry kChassis = {
    {0.0, 1.09, 1.11},  // front wheel
    0.8333,
    0.3333,
    {0.0, 1.04, 6.0},  // rear wheel
    0.75,
    0.3333,
    {0.0, 1.98, 3.6},   // frame
    {0.0, 2.9, 2.16},   // fork upper
    {0.0, 1.77, 1.59},  // fork lower
    {0.0, 1.34, 4.99},  // swingarm
    {0.0, 1.6, 4.08},   // swingarm pivot
    {0.0, 4.5, 4.12},   // rider
    1.0,
    0.55,  // every linkage of the table turns the swingarm less than this
    0.42,
    0.42,
};

// How a part grips and how hard it is. Plastic and padding give more than
// metal; the rider's gear grips best.
struct Material {
    double friction;
    double spring;   // lbf/ft
    double damping;  // lbf*s/ft
};
constexpr Material kMetal = {0.5, 10000.0, 250.0};
constexpr Material kPlastic = {0.7, 4000.0, 100.0};
constexpr Material kPadding = {0.8, 2500.0, 150.0};
constexpr Material kRubber = {0.9, 5000.0, 150.0};
constexpr Material kRiderGear = {0.8, 2500.0, 100.0};
constexpr Material kHelmet = {0.6, 5000.0, 100.0};

struct Sphere {
    double centre[3];  // in the body's frame
    double radius;
    Material material;
};
using Spheres = std::vector<Sphere>;

// A sphere given by its bike-local centre, for the body at `body`.
Sphere placed(const double body[3], double x, double y, double z, double radius, Material material)
{
    return {{x - body[0], y - body[1], z - body[2]}, radius, material};
}

// The same sphere on both sides of the bike, left (-x) first.
void add_pair(Spheres& spheres, const Sphere& right)
{
    Sphere left = right;
    left.centre[0] = -right.centre[0];
    spheres.push_back(left);
    spheres.push_back(right);
}

Spheres frame_spheres()
{
    const double* f = kChassis.frame;
    Spheres s;
    // The skid plate under the engine, front and back.
    s.push_back(placed(f, 0.0, 1.63, 3.05, 0.3, kMetal));
    s.push_back(placed(f, 0.0, 1.63, 3.75, 0.3, kMetal));
    s.push_back(placed(f, 0.0, 2.2, 3.35, 0.45, kMetal));  // engine
    s.push_back(placed(f, 0.0, 2.45, 2.5, 0.25, kMetal));  // down tubes behind the front wheel
    s.push_back(placed(f, 0.0, 2.8, 2.95, 0.4, kPlastic)); // tank
    add_pair(s, placed(f, 0.55, 2.6, 2.75, 0.3, kPlastic)); // radiator shrouds
    // The seat, about 3.1 ft up, from the tank back over the rear wheel.
    s.push_back(placed(f, 0.0, 2.85, 3.7, 0.25, kPadding));
    s.push_back(placed(f, 0.0, 2.85, 4.3, 0.25, kPadding));
    s.push_back(placed(f, 0.0, 2.85, 4.9, 0.25, kPadding));
    add_pair(s, placed(f, 0.45, 2.5, 4.65, 0.28, kPlastic)); // side panels
    s.push_back(placed(f, 0.0, 2.95, 5.65, 0.25, kPlastic)); // rear fender
    return s;
}

// Relative to the steering head; the bar ends are the grips the rider holds.
Spheres fork_upper_spheres()
{
    Spheres s;
    add_pair(s, {{1.097, 1.145, 0.753}, 0.12, kMetal});  // bar ends
    add_pair(s, {{0.55, 1.05, 0.68}, 0.12, kMetal});
    s.push_back({{0.0, 0.98, 0.62}, 0.18, kPadding});  // bar pad
    s.push_back({{0.0, 0.3, 0.15}, 0.22, kMetal});     // top clamp
    s.push_back({{0.0, -0.42, -0.21}, 0.22, kMetal});  // bottom clamp
    s.push_back({{0.0, 0.05, -0.42}, 0.3, kPlastic});  // number plate
    return s;
}

// cos and sin of k * 30 degrees, exact but for the one square root, so that
// no library's sine decides a digit of the files.
void turn_of(int k, double& c, double& s)
{
    const double half_root3 = std::sqrt(3.0) / 2.0;
    const double first[3][2] = {{1.0, 0.0}, {half_root3, 0.5}, {0.5, half_root3}};
    int quarter = ((k % 12 + 12) % 12) / 3;
    c = first[(k % 3 + 3) % 3][0];
    s = first[(k % 3 + 3) % 3][1];
    for (int q = 0; q < quarter; q++) {
        double t = c;
        c = -s;
        s = t;
    }
}

// Relative to the lower fork body. The legs run up from the axle parallel
// to the steering axis; where they pass the tyre's tube they are slim.
Spheres fork_lower_spheres()
{
    const double* lower = kChassis.fork_lower;
    const double* upper = kChassis.fork_upper;
    const double* wheel = kChassis.front_wheel;
    double axis[3] = {upper[0] - lower[0], upper[1] - lower[1], upper[2] - lower[2]};
    double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    double axle[3] = {wheel[0] - lower[0], wheel[1] - lower[1], wheel[2] - lower[2]};

    Spheres s;
    struct LegPoint {
        double along;  // ft up the leg from the axle
        double radius;
        Material material;
    };
    const LegPoint leg[] = {
        {0.0, 0.12, kMetal},    // axle clamp
        {0.42, 0.13, kPlastic}, // fork guard
        {0.85, 0.07, kMetal},   // beside the tube
        {1.27, 0.13, kMetal},   // slider top
    };
    for (const LegPoint& p : leg) {
        double t = p.along / length;
        add_pair(s, {{kChassis.fork_leg_x, axle[1] + axis[1] * t, axle[2] + axis[2] * t}, p.radius, p.material});
    }
    // The fender arches over the tyre from behind the top to well ahead.
    const double fender_reach = 1.32;  // from the axle
    for (int k = -1; k <= 2; k++) {
        double c, sn;
        turn_of(k, c, sn);
        s.push_back({{0.0, axle[1] + fender_reach * c, axle[2] - fender_reach * sn}, 0.12, kPlastic});
    }
    return s;
}

// Relative to the swingarm body: each arm from the pivot to the axle, slim
// where it passes the tyre, and the chain guide under the left arm.
Spheres swingarm_spheres()
{
    const double* body = kChassis.swingarm;
    const double* pivot = kChassis.swingarm_pivot;
    const double* axle = kChassis.rear_wheel;
    Spheres s;
    struct ArmPoint {
        double fraction;  // of the way from the pivot to the axle
        double radius;
    };
    const ArmPoint arm[] = {{0.0, 0.18}, {0.35, 0.15}, {0.65, 0.07}, {1.0, 0.12}};
    for (const ArmPoint& p : arm) {
        double y = pivot[1] + (axle[1] - pivot[1]) * p.fraction;
        double z = pivot[2] + (axle[2] - pivot[2]) * p.fraction;
        add_pair(s, placed(body, kChassis.swingarm_arm_x, y, z, p.radius, kMetal));
    }
    double y = pivot[1] + (axle[1] - pivot[1]) * 0.45 - 0.22;
    double z = pivot[2] + (axle[2] - pivot[2]) * 0.45;
    s.push_back(placed(body, -kChassis.swingarm_arm_x, y, z, 0.12, kPlastic));
    return s;
}

// A ring of tube-sized spheres around the axle (the wheel's x axis). The
// game meets the ground and other riders with the tyre's torus; the ring
// stands for the same tyre.
Spheres wheel_spheres(double major, double minor)
{
    Spheres s;
    for (int k = 0; k < 12; k++) {
        double c, sn;
        turn_of(k, c, sn);
        s.push_back({{0.0, major * c, major * sn}, minor, kRubber});
    }
    return s;
}

// Relative to the rider's upper body, seated: hips just above the seat,
// torso leaning over the bars, helmet above the shoulders.
Spheres rider_spheres()
{
    Spheres s;
    s.push_back({{0.0, 1.4, -0.45}, 0.45, kHelmet});
    s.push_back({{0.0, 0.35, -0.2}, 0.38, kRiderGear});  // chest
    add_pair(s, {{0.62, 0.55, -0.25}, 0.22, kRiderGear}); // shoulders
    s.push_back({{0.0, -0.15, 0.0}, 0.42, kRiderGear});  // waist
    s.push_back({{0.0, -0.7, 0.2}, 0.4, kRiderGear});    // lower back
    add_pair(s, {{0.3, -1.1, 0.3}, 0.3, kRiderGear});    // hips
    return s;
}

// Four decimals from an integer count of ten-thousandths, so the text
// depends on nothing but the value: no locale, no printf rounding mode.
void append_number(std::string& out, double value)
{
    long long units = std::llround(value * 10000.0);
    char text[40];
    snprintf(text, sizeof text, "%s%lld.%04lld", units < 0 ? "-" : "", std::llabs(units) / 10000,
             std::llabs(units) % 10000);
    out += text;
}

std::string shape_text(const Spheres& spheres)
{
    std::string text = std::to_string(spheres.size()) + "\n";
    for (const Sphere& s : spheres) {
        const double values[7] = {s.centre[0],         s.centre[1],       s.centre[2],       s.radius,
                                  s.material.friction, s.material.spring, s.material.damping};
        for (int i = 0; i < 7; i++) {
            if (i > 0)
                text += ' ';
            append_number(text, values[i]);
        }
        text += '\n';
    }
    return text;
}

}  // namespace

const ChassisGeometry& chassis_geometry()
{
    return kChassis;
}

std::vector<StockShapeFile> stock_shapes()
{
    std::vector<StockShapeFile> files(kStockShapeCount);
    files[kShapeFrame] = {"generic_frame.shp", shape_text(frame_spheres())};
    files[kShapeForkUpper] = {"generic_fork_upper.shp", shape_text(fork_upper_spheres())};
    files[kShapeForkLower] = {"generic_fork_lower.shp", shape_text(fork_lower_spheres())};
    files[kShapeSwingarm] = {"generic_swingarm.shp", shape_text(swingarm_spheres())};
    files[kShapeFrontWheel] = {"front_wheel.shp", shape_text(wheel_spheres(kChassis.front_major, kChassis.front_minor))};
    files[kShapeRearWheel] = {"rear_wheel.shp", shape_text(wheel_spheres(kChassis.rear_major, kChassis.rear_minor))};
    files[kShapeRider] = {"generic_rider.shp", shape_text(rider_spheres())};
    return files;
}

std::string with_line_ends(const std::string& text, const std::string& line_end)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c == '\n')
            out += line_end;
        else
            out += c;
    }
    return out;
}

bool add_stock_shapes(Archive& archive)
{
    for (const StockShapeFile& file : stock_shapes())
        if (!archive_add(archive, file.name, bytes_of(file.text)))
            return false;
    return true;
}
