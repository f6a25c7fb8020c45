#include "track_hillside.h"

#include "course.h"
#include "heightfield.h"
#include "noise.h"

#include <cmath>
#include <cstdio>

namespace {

// 513 x 513 samples 2.5 ft apart: a 1,280 ft square, fine enough for whoops.
const int kExponent = 8;
const double kSpacing = 2.5;

const double kHalfWidth = 18.0;       // a 36 ft wide track
const double kTurnHalfWidth = 21.0;   // a little wider through the hairpins
const double kShoulder = 25.0;        // blend from the track edge back to natural ground
const double kBermHeight = 6.0;       // on the tightest turns
const double kWindrowHeight = 0.9;    // dirt graded off the track, along its edges

// The start area: a flat apron across the start straight (x = 735) where the
// riders line up side by side along x, funnelling into the track before turn 1.
const double kStartX = 735.0;
const double kStartBack = 585.0;       // z of its back edge
const double kStartFull = 700.0;       // full width up to here...
const double kStartFunnelEnd = 830.0;  // ...then narrowing to the track
const double kStartHalfWidth = 105.0;  // room for about forty riders abreast

const uint32_t kHillSeed = 0x5EED0001u;
const uint32_t kRimSeed = 0x5EED0002u;
const uint32_t kGrassSeed = 0x5EED0003u;
const uint32_t kDirtSeed = 0x5EED0004u;
const uint64_t kWhoopSeed = 0x5EED000000000005ull;

// The course as it is laid out on the ground: straights and constant-radius
// turns, starting on the start straight (x = 735) heading +z, the way riders
// face when they line up without start gates across the middle of the ground.
const Point2 kPlanStart{735.0, 470.0};
const double kPlanHeadingX = 0.0;
const double kPlanHeadingZ = 1.0;
const double kSin45 = 0.70710678118654752;

// Course distance of a point on the start straight, where the plan begins.
double start_straight_s(double z)
{
    return z - kPlanStart.z;
}

std::vector<CoursePiece> hillside_plan()
{
    return {
        straight(430),    // start straight
        arc(100, 180),    // turn 1: wide sweeper
        straight(420),    // tabletop
        arc(80, -180),    // turn 2: hairpin
        straight(420),    // whoops
        arc(70, 180),     // turn 3: tight hairpin
        straight(600),    // double
        arc(90, 90),      // turn 4
        straight(625),    // step-up, big tabletop
        arc(90, 90),      // turn 5
        straight(300),    // rhythm rollers
        arc(70, -45),     // S-bend: out toward the rim, across, and back onto the line
        arc(70, 90),
        arc(70, -45),
        straight(900 - 600 - 4 * 70 * kSin45),  // on to z = 900
        arc(65, 180),     // turn 6
        straight(480),    // second double
        arc(87.5, -180),  // turn 7, onto the finish
        straight(50),
    };
}

enum Shape {
    kSmooth,   // eased at both ends
    kKicker,   // slope growing toward the end: a jump face with a lip
    kFalling,  // steepest at the start: a landing or the back of a lip
};

struct Knot {
    double u;  // feet along the course from the feature's anchor
    double h;  // feet above the track bed
    Shape shape;  // of the stretch that ends at this knot
};

struct Feature {
    Point2 anchor;  // the course point nearest to this is where u = 0
    std::vector<Knot> knots;  // first and last at height 0
    double s = 0.0;
};

double shaped(Shape shape, double t)
{
    switch (shape) {
    case kKicker:
        return t * t;
    case kFalling:
        return 1.0 - (1.0 - t) * (1.0 - t);
    case kSmooth:
        break;
    }
    return t * t * (3.0 - 2.0 * t);
}

double profile_height(const std::vector<Knot>& knots, double u)
{
    if (u <= knots.front().u || u >= knots.back().u)
        return 0.0;
    for (size_t i = 1; i < knots.size(); i++) {
        if (u <= knots[i].u) {
            const Knot& a = knots[i - 1];
            const Knot& b = knots[i];
            return a.h + (b.h - a.h) * shaped(b.shape, (u - a.u) / (b.u - a.u));
        }
    }
    return 0.0;
}

std::vector<Feature> hillside_features()
{
    std::vector<Feature> features;

    // Tabletop: 26 ft face to a 7 ft deck, 40 ft deck, long landing.
    features.push_back(Feature{{535, 760},
                               {{0, 0, kSmooth}, {26, 7, kKicker}, {66, 7, kSmooth}, {100, 0, kFalling}}});

    // Whoops: ten rounded bumps 16 ft apart, each a little different.
    Feature whoops{{375, 590}, {{0, 0, kSmooth}}};
    Rng rng = rng_seeded(kWhoopSeed);
    for (int i = 0; i < 10; i++) {
        double start = 16.0 * i;
        whoops.knots.push_back(Knot{start + 8.0, rng_range(rng, 1.9, 2.6), kSmooth});
        whoops.knots.push_back(Knot{start + 16.0, 0.0, kSmooth});
    }
    features.push_back(whoops);

    // Double: a 6 ft lip, a 46 ft gap, a 6.5 ft landing mound.
    features.push_back(Feature{{235, 700},
                               {{0, 0, kSmooth},
                                {22, 6, kKicker},
                                {32, 0, kFalling},
                                {68, 0, kSmooth},
                                {80, 6.5, kSmooth},
                                {114, 0, kFalling}}});

    // Step-up: a 5 ft lip onto a 9 ft plateau, then a long roll down.
    features.push_back(Feature{{420, 210},
                               {{0, 0, kSmooth},
                                {20, 5, kKicker},
                                {28, 3, kFalling},
                                {40, 3, kSmooth},
                                {50, 9, kSmooth},
                                {90, 9, kSmooth},
                                {135, 0, kFalling}}});

    // Big tabletop on the back straight.
    features.push_back(Feature{{640, 210},
                               {{0, 0, kSmooth}, {30, 8, kKicker}, {85, 8, kSmooth}, {125, 0, kFalling}}});

    // Rhythm: five 3 ft rollers 30 ft apart.
    Feature rhythm{{1040, 420}, {{0, 0, kSmooth}}};
    for (int i = 0; i < 5; i++) {
        rhythm.knots.push_back(Knot{30.0 * i + 15.0, 3.0, kSmooth});
        rhythm.knots.push_back(Knot{30.0 * i + 30.0, 0.0, kSmooth});
    }
    features.push_back(rhythm);

    // Second double, a little shorter.
    features.push_back(Feature{{910, 830},
                               {{0, 0, kSmooth},
                                {20, 5.5, kKicker},
                                {30, 0, kFalling},
                                {60, 0, kSmooth},
                                {72, 6, kSmooth},
                                {104, 0, kFalling}}});
    return features;
}

// Natural ground: rolling hills rising to a rim around the edge, broad swells
// inside, and a little grassy roughness.
double ground_height(double x, double z, double extent, bool rough)
{
    // Each side rises on its own, so corners climb higher without a seam.
    double rim_shape = 0.0;
    for (double edge : {x, z, extent - x, extent - z}) {
        double fall = 1.0 - smoothstep(0.0, 210.0, edge);
        rim_shape += fall * fall;
    }
    double rim = 30.0 * rim_shape * (0.55 + 0.9 * (0.5 + 0.5 * fractal_noise(x / 230.0, z / 230.0, kRimSeed, 3, 0.5)));
    double swells = 9.0 * fractal_noise(x / 360.0, z / 360.0, kHillSeed, 3, 0.45);
    double h = rim + swells;
    if (rough)
        h += 0.35 * fractal_noise(x / 22.0, z / 22.0, kGrassSeed, 2, 0.5);
    return h;
}

// 1 on the start area, falling to 0 over a shoulder around it.
double start_area_weight(double x, double z)
{
    double half_width = kStartHalfWidth;
    if (z > kStartFull)
        half_width = lerp(kStartHalfWidth, kHalfWidth, clamp01((z - kStartFull) / (kStartFunnelEnd - kStartFull)));
    double outside = std::fabs(x - kStartX) - half_width;
    if (kStartBack - z > outside)
        outside = kStartBack - z;
    if (z - kStartFunnelEnd > outside)
        outside = z - kStartFunnelEnd;
    return 1.0 - smoothstep(0.0, kShoulder, outside);
}

// The ground, shaped from scratch: natural hills, then the course cut into them.
Heightfield hillside_terrain()
{
    Heightfield field = heightfield_make(kExponent, kSpacing);
    double extent = heightfield_extent(field);
    Course course = course_from_plan(kPlanStart, kPlanHeadingX, kPlanHeadingZ, hillside_plan(), 2.0);
    int count = int(course.samples.size());

    std::vector<double> curvature(course.samples.size());
    for (int i = 0; i < count; i++)
        curvature[size_t(i)] = course.samples[size_t(i)].curvature;
    curvature = course_smooth(course, curvature, 24.0);

    // Hairpins are a little wider; the track bed follows the natural ground.
    std::vector<double> half_widths(course.samples.size());
    std::vector<double> bed(course.samples.size());
    for (int i = 0; i < count; i++) {
        const CourseSample& sample = course.samples[size_t(i)];
        double turn = smoothstep(0.006, 0.012, std::fabs(curvature[size_t(i)]));
        double width = lerp(kHalfWidth, kTurnHalfWidth, turn);
        half_widths[size_t(i)] = width;
        bed[size_t(i)] = ground_height(sample.x, sample.z, extent, false);
    }
    // The track rides the swells but not their every wrinkle.
    bed = course_smooth(course, bed, 90.0);
    // Level through the start area and a little either side of it.
    double start_level = course_value_at(course, bed, start_straight_s(0.5 * (kStartBack + kStartFull)));
    double level_from = start_straight_s(kStartBack) - 30.0;
    double level_to = start_straight_s(kStartFunnelEnd) + kShoulder;
    for (int i = 0; i < count; i++) {
        double u = course_wrap(course, course.samples[size_t(i)].s);
        double flat = smoothstep(level_from - 80.0, level_from, u) * (1.0 - smoothstep(level_to, level_to + 40.0, u));
        bed[size_t(i)] = lerp(bed[size_t(i)], start_level, flat);
    }

    // Berms: banks on the outside of every turn, full height from a radius of
    // about 110 ft down, fading out on gentle bends. Signed by the turn's
    // direction so that an S-bend passes smoothly through zero where one berm
    // hands over to the other.
    std::vector<double> berm(course.samples.size());
    for (int i = 0; i < count; i++) {
        double k = curvature[size_t(i)];
        double height = kBermHeight * smoothstep(0.003, 0.009, std::fabs(k));
        berm[size_t(i)] = k < 0.0 ? -height : height;
    }
    berm = course_smooth(course, berm, 12.0);

    std::vector<Feature> features = hillside_features();
    for (Feature& feature : features)
        feature.s = course.samples[size_t(course_nearest_sample(course, feature.anchor))].s;

    const double reach = kShoulder + 0.3 * kTurnHalfWidth;
    std::vector<CourseProjection> projections =
        course_project(course, half_widths, reach, field.size, field.spacing);

    for (int r = 0; r < field.size; r++) {
        for (int c = 0; c < field.size; c++) {
            double x = c * field.spacing;
            double z = r * field.spacing;
            double ground = ground_height(x, z, extent, true);
            double start = start_area_weight(x, z);
            const CourseProjection& p = projections[size_t(r) * size_t(field.size) + size_t(c)];
            if (p.segment < 0) {
                heightfield_at(field, c, r) = lerp(ground, start_level, start);
                continue;
            }
            double half_width = course_value_at(course, half_widths, p.s);
            double track = course_value_at(course, bed, p.s);
            for (const Feature& feature : features)
                track += profile_height(feature.knots, course_wrap(course, p.s - feature.s));

            double bank = course_value_at(course, berm, p.s);
            double outside = bank > 0.0 ? -p.side : p.side;
            bank = std::fabs(bank);
            // Level on the inside, curving up ever steeper to the outside edge and a little past it.
            double q = clamp01((outside - 0.3 * half_width) / (0.95 * half_width));
            track += bank * q * q;
            // The berm's lip stands beyond the nominal edge before the shoulder begins.
            double reach_out = outside > 0.0 ? half_width * 0.3 * (bank / kBermHeight) : 0.0;
            track += 0.08 * value_noise(x / 6.0, z / 6.0, kDirtSeed);

            double edge = std::fabs(p.side) - half_width - reach_out;
            double w = smoothstep(0.0, kShoulder, edge);
            // A low windrow of dirt graded off the track lines its edges.
            double t = clamp01((edge + 2.0) / 14.0);
            double windrow = 16.0 * t * t * (1.0 - t) * (1.0 - t);
            double h = lerp(track, ground, w) + kWindrowHeight * windrow;
            heightfield_at(field, c, r) = lerp(h, start_level, start);
        }
    }
    return field;
}

}  // namespace

bool add_hillside_track(Archive& archive)
{
    Point2 end = course_plan_end(kPlanStart, kPlanHeadingX, kPlanHeadingZ, hillside_plan());
    double gap = std::fabs(end.x - kPlanStart.x) + std::fabs(end.z - kPlanStart.z);
    if (gap > 0.01) {
        fprintf(stderr, "sl_datagen: hillside course does not close (ends at %.3f %.3f)\n", end.x, end.z);
        return false;
    }
    return archive_add(archive, "hillside/desc", bytes_of("Hillside\n")) &&
           archive_add(archive, "hillside/terrain.hf", heightfield_encode(hillside_terrain()));
}
