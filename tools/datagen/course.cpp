/*
 * Turns a list of control points into a course: a uniform cubic B-spline is evaluated densely,
 * resampled at equal arc-length steps, and each sample then gets a unit tangent and a curvature
 * from its neighbours. The other functions read that course. They wrap distances on a closed loop,
 * find the nearest sample, and smooth or interpolate per-sample values indexed like
 * course.samples. They also mark grid nodes with their nearest segment, distance along and signed
 * side distance. course_from_spline must run first, since the others rely on its equal step and
 * its sample order.
 */
#include "course.h"

#include <cmath>

namespace {

// Spline points evaluated per control point span before resampling: enough
// that straight lines between them follow the curve to well under 0.01 ft.
const int kSpanSteps = 96;

struct Dense {
    double x, z, width;
};

// Uniform cubic B-spline: the four weights sum to one, and the curve passes near, not through, its
// control points. At t = 0 it is (p0 + 4 p1 + p2) / 6. Width is blended the same way as position.
Dense bspline(const PathPoint& p0, const PathPoint& p1, const PathPoint& p2, const PathPoint& p3, double t)
{
    double t2 = t * t;
    double t3 = t2 * t;
    double b0 = (1.0 - t) * (1.0 - t) * (1.0 - t) / 6.0;
    double b1 = (3.0 * t3 - 6.0 * t2 + 4.0) / 6.0;
    double b2 = (-3.0 * t3 + 3.0 * t2 + 3.0 * t + 1.0) / 6.0;
    double b3 = t3 / 6.0;
    return Dense{b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.z + b1 * p1.z + b2 * p2.z + b3 * p3.z,
                 b0 * p0.width + b1 * p1.width + b2 * p2.width + b3 * p3.width};
}

std::vector<Dense> lay_out(const std::vector<PathPoint>& points, bool closed)
{
    std::vector<PathPoint> q;
    int n = int(points.size());
    // For a closed course, q is the points shifted one back and wrapped. For 4 points q is p3, p0,
    // p1, p2, p3, p0, p1, giving 4 spans that join smoothly round the loop.
    if (closed) {
        // Span i runs between the influence of points i and i+1.
        for (int i = 0; i < n + 3; i++)
            q.push_back(points[size_t((i + n - 1) % n)]);
    } else {
        // Tripled end points pin the curve to them.
        q.push_back(points.front());
        // With three copies of a point, the first span's weights at t = 0 all fall on it, (1 + 4 +
        // 1) / 6 = 1, so the curve starts and ends exactly on the end points. n points give n + 1
        // spans.
        q.push_back(points.front());
        q.insert(q.end(), points.begin(), points.end());
        q.push_back(points.back());
        q.push_back(points.back());
    }
    std::vector<Dense> dense;
    int spans = int(q.size()) - 3;
    // Each span adds kSpanSteps points from t = 0 up to, but not including, t = 1, which is the
    // next span's start.
    for (int i = 0; i < spans; i++)
        for (int k = 0; k < kSpanSteps; k++)
            dense.push_back(bspline(q[size_t(i)], q[size_t(i + 1)], q[size_t(i + 2)], q[size_t(i + 3)],
                                    double(k) / kSpanSteps));
    // A closed course repeats its first point so that the last leg is measured. An open course
    // evaluates the last span at t = 1, which lands exactly on the last point.
    if (closed)
        dense.push_back(dense.front());
    else
        dense.push_back(bspline(q[size_t(spans - 1)], q[size_t(spans)], q[size_t(spans + 1)], q[size_t(spans + 2)], 1.0));
    return dense;
}

int wrap_index(int i, int count)
{
    // A modulo that stays within 0..count-1 for negative i as well: -1 with count 5 gives 4.
    return ((i % count) + count) % count;
}

}  // namespace

Course course_from_spline(const std::vector<PathPoint>& points, bool closed, double step)
{
    std::vector<Dense> dense = lay_out(points, closed);
    // along[i] is the chord length from the first dense point, standing in for arc length.
    std::vector<double> along(dense.size(), 0.0);
    for (size_t i = 1; i < dense.size(); i++) {
        double dx = dense[i].x - dense[i - 1].x;
        double dz = dense[i].z - dense[i - 1].z;
        along[i] = along[i - 1] + std::sqrt(dx * dx + dz * dz);
    }

    Course course;
    course.closed = closed;
    course.length = along.back();
    // Rounds the number of intervals, then stretches or shrinks the step to fit exactly: length
    // 1005 with step 10 gives 101 intervals of about 9.95. There are always at least two
    // intervals.
    int intervals = int(course.length / step + 0.5);
    if (intervals < 2)
        intervals = 2;
    course.step = course.length / intervals;
    // A closed course leaves out the sample at s = length, which would repeat the first one.
    int samples = closed ? intervals : intervals + 1;
    course.samples.resize(size_t(samples));
    size_t j = 0;
    for (int i = 0; i < samples; i++) {
        double s = course.step * i;
        // j only moves forward because s grows. Stopping at dense.size() - 2 keeps j + 1 valid,
        // and t is capped at 1 for rounding at the far end.
        while (j + 2 < dense.size() && along[j + 1] <= s)
            j++;
        double t = (s - along[j]) / (along[j + 1] - along[j]);
        if (t > 1.0)
            t = 1.0;
        CourseSample& sample = course.samples[size_t(i)];
        sample.x = dense[j].x + (dense[j + 1].x - dense[j].x) * t;
        sample.z = dense[j].z + (dense[j + 1].z - dense[j].z) * t;
        sample.width = dense[j].width + (dense[j + 1].width - dense[j].width) * t;
        sample.s = s;
    }
    if (!closed) {
        // The last sample of an open course is set to the last control point exactly, not to the
        // interpolated position.
        course.samples.back().x = points.back().x;
        course.samples.back().z = points.back().z;
        course.samples.back().width = points.back().width;
    }

    // Neighbours wrap on a closed course and clamp on an open one, so an open course's end samples
    // take a one-sided difference over a single step.
    auto neighbour = [&](int i) -> const CourseSample& {
        if (closed)
            return course.samples[size_t(wrap_index(i, samples))];
        return course.samples[size_t(i < 0 ? 0 : (i >= samples ? samples - 1 : i))];
    };
    for (int i = 0; i < samples; i++) {
        const CourseSample& before = neighbour(i - 1);
        const CourseSample& after = neighbour(i + 1);
        // A central difference over two steps, normalised below to a unit tangent.
        double dx = after.x - before.x;
        double dz = after.z - before.z;
        double length = std::sqrt(dx * dx + dz * dz);
        course.samples[size_t(i)].tx = dx / length;
        course.samples[size_t(i)].tz = dz / length;
    }
    for (int i = 0; i < samples; i++) {
        const CourseSample& before = neighbour(i - 1);
        const CourseSample& after = neighbour(i + 1);
        // The sine of the turn over two steps, which for these small angles is the angle.
        double turn = before.tx * after.tz - before.tz * after.tx;
        // Dividing the angle by the two steps between the tangents gives the curvature. For a
        // circle of radius 100 sampled every 2, the tangents differ by 0.04 radians, and 0.04 / 4
        // = 0.01 = 1/100. The value is positive when turning from +x towards +z.
        course.samples[size_t(i)].curvature = turn / (2.0 * course.step);
    }
    return course;
}

double course_wrap(const Course& course, double ds)
{
    if (!course.closed)
        return ds;
    // On a closed course, a difference of distances is brought into [-length/2, length/2): on a
    // loop of length 1000, 900 becomes -100. Open courses return it unchanged.
    double half = course.length * 0.5;
    while (ds >= half)
        ds -= course.length;
    while (ds < -half)
        ds += course.length;
    return ds;
}

int course_nearest_sample(const Course& course, Point2 point)
{
    // A linear scan by squared distance; ties keep the earlier sample, and an empty course gives
    // 0.
    int best = 0;
    double best_distance = -1.0;
    for (size_t i = 0; i < course.samples.size(); i++) {
        double dx = course.samples[i].x - point.x;
        double dz = course.samples[i].z - point.z;
        double d = dx * dx + dz * dz;
        if (best_distance < 0.0 || d < best_distance) {
            best_distance = d;
            best = int(i);
        }
    }
    return best;
}

std::vector<double> course_smooth(const Course& course, const std::vector<double>& values, double radius)
{
    int count = int(values.size());
    // reach truncates: radius 25 with step 10 averages 5 samples, and a radius below one step
    // gives reach 0, a plain copy. Open courses repeat their end values past the ends.
    int reach = int(radius / course.step);
    std::vector<double> out(values.size(), 0.0);
    for (int i = 0; i < count; i++) {
        double sum = 0.0;
        for (int k = -reach; k <= reach; k++) {
            int j = i + k;
            if (course.closed)
                j = wrap_index(j, count);
            else
                j = j < 0 ? 0 : (j >= count ? count - 1 : j);
            sum += values[size_t(j)];
        }
        out[size_t(i)] = sum / double(2 * reach + 1);
    }
    return out;
}

double course_value_at(const Course& course, const std::vector<double>& values, double s)
{
    int count = int(values.size());
    // values hold one entry per sample, one step apart. Open courses hold their end values beyond
    // the ends, while closed ones wrap, negative s included.
    double position = s / course.step;
    if (!course.closed) {
        if (position <= 0.0)
            return values.front();
        if (position >= double(count - 1))
            return values.back();
    }
    double whole = std::floor(position);
    double t = position - whole;
    int i = wrap_index(int(whole), count);
    int next = course.closed ? (i + 1) % count : (i + 1 < count ? i + 1 : i);
    return values[size_t(i)] + (values[size_t(next)] - values[size_t(i)]) * t;
}

std::vector<CourseProjection> course_project(const Course& course, double reach, int size, double spacing)
{
    // Grid nodes sit at (c * spacing, r * spacing) from the origin, with row r along z. Each
    // segment visits only the nodes inside its bounding box, widened by the larger half width plus
    // reach.
    std::vector<CourseProjection> out(size_t(size) * size_t(size));
    // Squared distance of each slot's current foot point, to compare without roots.
    std::vector<float> nearest(out.size(), 0.0f);
    int count = int(course.samples.size());
    int segments = course.closed ? count : count - 1;
    for (int i = 0; i < segments; i++) {
        const CourseSample& a = course.samples[size_t(i)];
        const CourseSample& b = course.samples[size_t((i + 1) % count)];
        double wa = 0.5 * a.width;
        double wb = 0.5 * b.width;
        double limit = (wa > wb ? wa : wb) + reach;
        double ex = b.x - a.x;
        double ez = b.z - a.z;
        double length2 = ex * ex + ez * ez;
        double length = std::sqrt(length2);
        double lowx = (a.x < b.x ? a.x : b.x) - limit;
        double highx = (a.x > b.x ? a.x : b.x) + limit;
        double lowz = (a.z < b.z ? a.z : b.z) - limit;
        double highz = (a.z > b.z ? a.z : b.z) + limit;
        // ceil and floor keep the range to the nodes inside the box; nodes below zero or past size
        // - 1 are cut off.
        int c0 = int(std::ceil(lowx / spacing));
        int c1 = int(std::floor(highx / spacing));
        int r0 = int(std::ceil(lowz / spacing));
        int r1 = int(std::floor(highz / spacing));
        c0 = c0 < 0 ? 0 : c0;
        r0 = r0 < 0 ? 0 : r0;
        c1 = c1 > size - 1 ? size - 1 : c1;
        r1 = r1 > size - 1 ? size - 1 : r1;
        for (int r = r0; r <= r1; r++) {
            double pz = r * spacing - a.z;
            for (int c = c0; c <= c1; c++) {
                double px = c * spacing - a.x;
                double t = (px * ex + pz * ez) / length2;
                // An open course's first and last segments run on past its
                // ends, so that it ends square rather than round.
                double low = !course.closed && i == 0 ? t : 0.0;
                double high = !course.closed && i == segments - 1 ? t : 1.0;
                t = t < low ? low : (t > high ? high : t);
                double dx = px - ex * t;
                double dz = pz - ez * t;
                double d2 = dx * dx + dz * dz;
                // A cheap bound first. The exact test against the half width interpolated along
                // the segment comes after the nearest check, so a node is kept when it lies within
                // reach of the track's edge.
                if (d2 > limit * limit)
                    continue;
                size_t index = size_t(r) * size_t(size) + size_t(c);
                CourseProjection& slot = out[index];
                // A node already taken by a nearer segment keeps it; nearest is only compared once
                // the slot's segment is non-negative.
                if (slot.segment >= 0 && double(nearest[index]) <= d2)
                    continue;
                double d = std::sqrt(d2);
                if (d - (wa + (wb - wa) * t) > reach)
                    continue;
                // Side from the segment's own direction keeps the sign steady across its length.
                double cross = ex * pz - ez * px;
                slot.segment = i;
                // s is measured from the segment's start sample; on the extended ends of an open
                // course it can fall below 0 or past the length.
                slot.s = float(a.s + length * t);
                // side is the distance to the segment, positive where ex * pz >= ez * px and
                // negative otherwise.
                slot.side = float(cross < 0.0 ? -d : d);
                nearest[index] = float(d2);
            }
        }
    }
    return out;
}
