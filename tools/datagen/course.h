// The centre line of a closed race course and where each grid sample lies
// relative to it. Track shapers work in course coordinates: distance along
// the line (s) and signed distance across it (side).
#pragma once
#include <vector>

struct Point2 {
    double x = 0.0;
    double z = 0.0;
};

struct CourseSample {
    double x = 0.0, z = 0.0;    // on the centre line
    double tx = 0.0, tz = 0.0;  // unit direction of travel
    double s = 0.0;             // distance along the course from the start of its plan
    double curvature = 0.0;     // 1/ft; positive when the course bends toward positive side
};

struct Course {
    std::vector<CourseSample> samples;  // evenly spaced around the loop
    double length = 0.0;
    double step = 0.0;
};

// One piece of a course plan: a straight, or an arc that turns the direction
// of travel by `degrees` (positive from +x toward +z) on the given radius.
struct CoursePiece {
    double length = 0.0;   // straights
    double radius = 0.0;   // arcs; 0 for a straight
    double degrees = 0.0;  // arcs
};

CoursePiece straight(double length);
CoursePiece arc(double radius, double degrees);

// Lays the pieces end to end from `start`, first heading along (heading_x,
// heading_z), and resamples the path every `step` feet (or a little less, so
// the loop divides evenly). The plan should end where it started; the last
// sample joins the first whatever is left over.
Course course_from_plan(Point2 start, double heading_x, double heading_z, const std::vector<CoursePiece>& pieces,
                        double step);

// Where the plan ends: for checking that it closes.
Point2 course_plan_end(Point2 start, double heading_x, double heading_z, const std::vector<CoursePiece>& pieces);

// A course distance difference brought into [-length/2, length/2).
double course_wrap(const Course& course, double ds);

// The sample nearest to a point (ties go to the lower index).
int course_nearest_sample(const Course& course, Point2 point);

// Moving average of one value per sample over +-radius feet of course.
std::vector<double> course_smooth(const Course& course, const std::vector<double>& values, double radius);

// A value per sample read at a course distance, linearly between samples.
double course_value_at(const Course& course, const std::vector<double>& values, double s);

struct CourseProjection {
    int segment = -1;     // the nearest segment starts at this sample; -1: out of reach
    double s = 0.0;       // course distance of the foot point
    double side = 0.0;    // signed distance from the centre line
};

// For every sample of a size x size grid with the given spacing, the nearest
// point of the centre line, considering only grid samples within `reach` feet
// beyond the track edge. Nearness is plain distance: then the foot point, and
// everything shaped from it, moves continuously across the grid. half_widths
// holds one value per course sample. Result is row-major like the grid.
std::vector<CourseProjection> course_project(const Course& course, const std::vector<double>& half_widths,
                                             double reach, int size, double spacing);
