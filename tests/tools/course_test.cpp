// The hillside course as it is shaped: a closed lap of race length and
// width, rideable jumps whose landings follow the flight, and the start.
#include "datagen/course.h"
#include "datagen/jumps.h"
#include "datagen/shaping.h"
#include "datagen/track_hillside.h"
#include "datagen/track_stadium.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const double kDegrees = 57.29577951308232;

struct Shaped {
    CourseDescription description = hillside_description();
    ShapedTrack track;
    std::string error;
    bool ok = false;
    std::vector<double> xs, zs;
};

const Shaped& shaped()
{
    static Shaped s = [] {
        Shaped made;
        made.ok = shape_track(made.description, made.track, made.error);
        for (const CourseSample& sample : made.track.lap.samples) {
            made.xs.push_back(sample.x);
            made.zs.push_back(sample.z);
        }
        return made;
    }();
    return s;
}

// Ground height on the lap's centre line at lap distance s.
double centre_height(const Shaped& s, double distance)
{
    const Course& lap = s.track.lap;
    return heightfield_height(s.track.field, course_value_at(lap, s.xs, distance), course_value_at(lap, s.zs, distance));
}

// Rise per foot along the centre line, over one foot around s.
double centre_slope(const Shaped& s, double distance)
{
    return centre_height(s, distance + 0.5) - centre_height(s, distance - 0.5);
}

}  // namespace

TEST(tools_course, LapIsAClosedLoopOfRaceLengthAndWidth)
{
    CourseDescription d = hillside_description();
    Course lap = course_from_spline(d.lap, true, 1.0);
    EXPECT_GE(lap.length, 2500.0);
    EXPECT_LE(lap.length, 3500.0);
    ASSERT_GT(lap.samples.size(), 100u);
    // The last sample leads straight back to the first, one step away and
    // heading the same way.
    const CourseSample& last = lap.samples.back();
    const CourseSample& first = lap.samples.front();
    double gap = std::hypot(first.x - last.x, first.z - last.z);
    EXPECT_NEAR(gap, lap.step, 0.01);
    EXPECT_GT(last.tx * first.tx + last.tz * first.tz, 0.99);
    for (size_t i = 0; i < lap.samples.size(); i++) {
        EXPECT_GE(lap.samples[i].width, 25.0) << "at " << lap.samples[i].s;
        EXPECT_LE(lap.samples[i].width, 35.0) << "at " << lap.samples[i].s;
        // A smooth line: no turn tighter than a 25 ft radius.
        EXPECT_LT(std::fabs(lap.samples[i].curvature), 1.0 / 25.0) << "at " << lap.samples[i].s;
    }
}

TEST(tools_course, OpenCourseStartsAndEndsOnItsEndPoints)
{
    std::vector<PathPoint> points = {{0, 0, 10}, {100, 0, 10}, {200, 50, 20}};
    Course open = course_from_spline(points, false, 1.0);
    ASSERT_FALSE(open.samples.empty());
    EXPECT_NEAR(open.samples.front().x, 0.0, 1e-9);
    EXPECT_NEAR(open.samples.front().z, 0.0, 1e-9);
    EXPECT_NEAR(open.samples.back().x, 200.0, 1e-9);
    EXPECT_NEAR(open.samples.back().z, 50.0, 1e-9);
    EXPECT_NEAR(open.samples.back().width, 20.0, 1e-9);
    // Beyond its end the projection runs on square: a point straight ahead
    // of the start lies before distance 0, on the centre line.
    std::vector<CourseProjection> grid = course_project(open, 20.0, 65, 1.0);
    (void)grid;
    Course straight = course_from_spline({{10, 32, 8}, {40, 32, 8}, {60, 32, 8}}, false, 1.0);
    std::vector<CourseProjection> feet = course_project(straight, 10.0, 65, 1.0);
    const CourseProjection& behind = feet[size_t(32) * 65 + 5];
    ASSERT_GE(behind.segment, 0);
    EXPECT_NEAR(behind.s, -5.0, 1e-3);
    EXPECT_NEAR(behind.side, 0.0, 1e-3);
}

TEST(tools_course, ShapesEveryFeature)
{
    const Shaped& s = shaped();
    ASSERT_TRUE(s.ok) << s.error;
    bool table = false, gap = false, step = false;
    for (const PlacedJump& jump : s.track.jumps) {
        table = table || jump.design.kind == JumpKind::kTabletop;
        gap = gap || (jump.design.kind == JumpKind::kDouble && jump.layout.gap > 10.0);
        step = step || (jump.design.kind == JumpKind::kStepUp && jump.design.landing_height > jump.design.lip_height);
    }
    EXPECT_TRUE(table);
    EXPECT_TRUE(gap);
    EXPECT_TRUE(step);
    EXPECT_FALSE(s.track.rhythms.empty());
    EXPECT_FALSE(s.description.sands.empty());
    EXPECT_GE(s.description.berms.size(), 5u);
}

TEST(tools_course, JumpFacesAreBetween25And35Degrees)
{
    const Shaped& s = shaped();
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_FALSE(s.track.jumps.empty());
    for (const PlacedJump& jump : s.track.jumps) {
        double steepest = 0.0;
        for (double u = 0.0; u <= jump.layout.lip_u; u += 0.25)
            steepest = std::max(steepest, centre_slope(s, jump.s + u));
        double degrees = std::atan(steepest) * kDegrees;
        EXPECT_GE(degrees, 25.0) << jump.design.name;
        EXPECT_LE(degrees, 35.0) << jump.design.name;
        // The face really rises to the lip.
        double rise = centre_height(s, jump.s + jump.layout.lip_u) - centre_height(s, jump.s);
        EXPECT_GT(rise, 0.8 * jump.design.lip_height) << jump.design.name;
    }
}

TEST(tools_course, LandingsFollowTheFlightOffTheLip)
{
    const Shaped& s = shaped();
    ASSERT_TRUE(s.ok) << s.error;
    for (const PlacedJump& jump : s.track.jumps) {
        const JumpLayout& layout = jump.layout;
        // Fly from the lip as it was built, at the design speed, until the
        // bike meets the ground.
        double lip = centre_height(s, jump.s + layout.lip_u);
        double k = kGravity * (1.0 + layout.face_slope * layout.face_slope) / (2.0 * jump.design.speed * jump.design.speed);
        double touch = -1.0;
        for (double x = 1.0; x < 200.0; x += 0.05) {
            double y = lip + layout.face_slope * x - k * x * x;
            if (y <= centre_height(s, jump.s + layout.lip_u + x)) {
                touch = layout.lip_u + x;
                break;
            }
        }
        ASSERT_GT(touch, 0.0) << jump.design.name;
        // Past the knuckle, on the landing, not on the deck or in the gap...
        EXPECT_GE(touch, layout.knuckle_u - 0.5) << jump.design.name;
        EXPECT_LE(touch, layout.runout_u) << jump.design.name;
        // ...and coming down along it.
        double flight = std::atan(layout.face_slope - 2.0 * k * (touch - layout.lip_u)) * kDegrees;
        double ground = std::atan(centre_slope(s, jump.s + touch)) * kDegrees;
        EXPECT_NEAR(flight, ground, 6.0) << jump.design.name;
    }
}

TEST(tools_course, JumpLayoutRefusesALandingOutOfReach)
{
    JumpDesign design;
    design.name = "too far";
    design.kind = JumpKind::kStepUp;
    design.lip_height = 3.0;
    design.landing_height = 20.0;  // far above anything a bike at 30 ft/s reaches
    design.speed = 30.0;
    JumpLayout layout;
    std::string error;
    EXPECT_FALSE(jump_layout(design, 0.0, layout, error));
    EXPECT_NE(error.find("too far"), std::string::npos);
}

TEST(tools_course, StartChuteRunsFromThePadIntoTheLap)
{
    const Shaped& s = shaped();
    ASSERT_TRUE(s.ok) << s.error;
    const CourseSample& end = s.track.chute.samples.back();
    int nearest = course_nearest_sample(s.track.lap, Point2{end.x, end.z});
    const CourseSample& on_lap = s.track.lap.samples[size_t(nearest)];
    EXPECT_LT(std::hypot(on_lap.x - end.x, on_lap.z - end.z), 0.5 * on_lap.width);
    // The pad is level, the chute beyond it no steeper than 8 per cent.
    const Course& chute = s.track.chute;
    std::vector<double> cx, cz;
    for (const CourseSample& sample : chute.samples) {
        cx.push_back(sample.x);
        cz.push_back(sample.z);
    }
    auto height = [&](double d) {
        return heightfield_height(s.track.field, course_value_at(chute, cx, d), course_value_at(chute, cz, d));
    };
    for (double d = s.description.start.pad_from; d <= s.description.start.pad_to; d += 1.0)
        EXPECT_NEAR(height(d), height(s.description.start.pad_from), 0.01) << d;
    for (double d = s.description.start.pad_to; d + 5.0 < chute.length; d += 5.0)
        EXPECT_LT(std::fabs(height(d + 5.0) - height(d)) / 5.0, 0.08) << d;
}

// The stadium: a supercross layout on hardpack with its 180-degree turns,
// a rhythm section, whoops, a triple and a jump on the finish line.
TEST(tools_course, StadiumHasTheSupercrossFeatures)
{
    CourseDescription d = stadium_description();
    ShapedTrack t;
    std::string error;
    ASSERT_TRUE(shape_track(d, t, error)) << error;
    const Course& lap = t.lap;

    // Turns where the course comes back the way it came within 130 ft.
    int reversals = 0;
    double last = -1e9;
    for (double s = 0.0; s < lap.length; s += 5.0) {
        const CourseSample& a = lap.samples[size_t(s / lap.step) % lap.samples.size()];
        for (double ahead = 20.0; ahead <= 130.0; ahead += 5.0) {
            const CourseSample& b = lap.samples[size_t((s + ahead) / lap.step) % lap.samples.size()];
            if (a.tx * b.tx + a.tz * b.tz < -0.97 && s > last + 150.0) {
                reversals++;
                last = s;
            }
        }
    }
    EXPECT_GE(reversals, 3);

    bool rhythm = false, whoops = false;
    for (const PlacedRhythm& r : t.rhythms) {
        rhythm = rhythm || (r.design.count >= 5 && r.design.spacing >= 18.0 && r.design.height >= 3.0);
        whoops = whoops || (r.design.count >= 10 && r.design.spacing <= 10.0);
    }
    EXPECT_TRUE(rhythm);
    EXPECT_TRUE(whoops);

    double finish = course_mark_s(d, lap, {0, 0.0});
    bool triple = false, on_finish = false;
    for (const PlacedJump& j : t.jumps) {
        // Three jumps' worth in one flight: 60 ft and more from lip to landing.
        triple = triple || (j.design.kind == JumpKind::kDouble && j.layout.sweet_u - j.layout.lip_u >= 60.0);
        double from = j.s, to = j.s + j.layout.runout_u;
        on_finish = on_finish || (course_wrap(lap, finish - from) >= 0.0 && course_wrap(lap, to - finish) >= 0.0);
    }
    EXPECT_TRUE(triple);
    EXPECT_TRUE(on_finish);

    // Hardpack all round the lap's centre line.
    int hardpack = 0, samples = 0;
    for (size_t i = 0; i < lap.samples.size(); i += 10) {
        int c = int(lap.samples[i].x / (2 * d.spacing)), r = int(lap.samples[i].z / (2 * d.spacing));
        hardpack += t.materials[size_t(r) * size_t(t.tiles) + size_t(c)] == kHardpack;
        samples++;
    }
    EXPECT_EQ(hardpack, samples);
}
