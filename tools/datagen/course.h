// Centre lines of race courses and where each grid sample lies relative to
// them. A centre line is a uniform cubic B-spline through a list of control
// points, closed for a lap or open for a start chute; its curvature is
// continuous, so berms and banking shaped from it change smoothly. Shapers
// work in course coordinates: distance along the line (s) and signed distance
// across it (side).
#pragma once
#include <vector>

struct Point2 {
    double x = 0.0;
    double z = 0.0;
};

// A control point of a centre line and the full track width there.
struct PathPoint {
    double x = 0.0;
    double z = 0.0;
    double width = 0.0;
};

struct CourseSample {
    double x = 0.0, z = 0.0;    // on the centre line
    double tx = 0.0, tz = 0.0;  // unit direction of travel
    double s = 0.0;             // distance along the course from its first sample
    double curvature = 0.0;     // 1/ft; positive when the course bends toward positive side
    double width = 0.0;         // full track width
};

struct Course {
    std::vector<CourseSample> samples;  // evenly spaced
    double length = 0.0;
    double step = 0.0;
    bool closed = false;
};

// Lays the spline of `points` and resamples it every `step` feet (or a
// little less, so the line divides evenly). A closed course runs through
// the points in order and back to the start; an open one starts exactly at
// the first point and ends exactly at the last.
Course course_from_spline(const std::vector<PathPoint>& points, bool closed, double step);

// A course distance difference: on a closed course brought into
// [-length/2, length/2), on an open one unchanged.
double course_wrap(const Course& course, double ds);

// The sample nearest to a point (ties go to the lower index).
int course_nearest_sample(const Course& course, Point2 point);

// Moving average of one value per sample over +-radius feet of course; an
// open course repeats its end values beyond its ends.
std::vector<double> course_smooth(const Course& course, const std::vector<double>& values, double radius);

// A value per sample read at a course distance, linearly between samples
// (clamped to the ends on an open course).
double course_value_at(const Course& course, const std::vector<double>& values, double s);

struct CourseProjection {
    int segment = -1;   // the nearest segment starts at this sample; -1: out of reach
    float s = 0.0f;     // course distance of the foot point
    float side = 0.0f;  // signed distance from the centre line
};

// For every sample of a size x size grid with the given spacing, the nearest
// point of the centre line, considering only grid samples within `reach`
// feet beyond the track edge. Nearness is plain distance: then the foot
// point, and everything shaped from it, moves continuously across the grid.
// On an open course the foot point of a grid sample beyond either end lies
// on the line running on from that end, so its distance s is below 0 or
// beyond the length, and its side is measured square to that line. Result
// is row-major like the grid.
std::vector<CourseProjection> course_project(const Course& course, double reach, int size, double spacing);
