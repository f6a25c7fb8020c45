#include "course.h"

#include <cmath>

static double distance(Point2 a, Point2 b)
{
    double dx = b.x - a.x;
    double dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

CoursePiece straight(double length)
{
    CoursePiece piece;
    piece.length = length;
    return piece;
}

CoursePiece arc(double radius, double degrees)
{
    CoursePiece piece;
    piece.radius = radius;
    piece.degrees = degrees;
    return piece;
}

// Path points this far apart are so close to the true arc that straight
// lines between them are as good as the arc itself.
static const double kPlanResolution = 0.25;

// Cosine and sine of a small angle by their series, which at these angles
// (well under 0.01 radians) are exact to double precision and, unlike the
// library functions, give the same bits everywhere.
static void small_rotation(double angle, double& c, double& s)
{
    double a2 = angle * angle;
    c = 1.0 - a2 / 2.0 + a2 * a2 / 24.0 - a2 * a2 * a2 / 720.0;
    s = angle * (1.0 - a2 / 6.0 + a2 * a2 / 120.0 - a2 * a2 * a2 / 5040.0);
}

static std::vector<Point2> lay_out(Point2 start, double heading_x, double heading_z,
                                   const std::vector<CoursePiece>& pieces)
{
    const double kPi = 3.14159265358979323846;
    std::vector<Point2> path{start};
    Point2 at = start;
    double length = std::sqrt(heading_x * heading_x + heading_z * heading_z);
    double hx = heading_x / length;
    double hz = heading_z / length;
    for (const CoursePiece& piece : pieces) {
        if (piece.radius <= 0.0) {
            int steps = int(std::ceil(piece.length / kPlanResolution));
            Point2 from = at;
            for (int k = 1; k <= steps; k++) {
                double t = piece.length * k / steps;
                at = Point2{from.x + hx * t, from.z + hz * t};
                path.push_back(at);
            }
            continue;
        }
        double angle = piece.degrees * kPi / 180.0;
        int steps = int(std::ceil(std::fabs(angle) * piece.radius / kPlanResolution));
        double c, s;
        small_rotation(angle / steps, c, s);
        // The centre lies to the side the heading turns toward.
        double side = angle > 0.0 ? 1.0 : -1.0;
        Point2 centre{at.x - hz * piece.radius * side, at.z + hx * piece.radius * side};
        double rx = at.x - centre.x;
        double rz = at.z - centre.z;
        for (int k = 1; k <= steps; k++) {
            double nx = rx * c - rz * s;
            double nz = rx * s + rz * c;
            double nhx = hx * c - hz * s;
            double nhz = hx * s + hz * c;
            rx = nx;
            rz = nz;
            hx = nhx;
            hz = nhz;
            at = Point2{centre.x + rx, centre.z + rz};
            path.push_back(at);
        }
        // Keep the heading a unit vector over many pieces.
        double h = std::sqrt(hx * hx + hz * hz);
        hx /= h;
        hz /= h;
    }
    return path;
}

Point2 course_plan_end(Point2 start, double heading_x, double heading_z, const std::vector<CoursePiece>& pieces)
{
    return lay_out(start, heading_x, heading_z, pieces).back();
}

Course course_from_plan(Point2 start, double heading_x, double heading_z, const std::vector<CoursePiece>& pieces,
                        double step)
{
    std::vector<Point2> dense = lay_out(start, heading_x, heading_z, pieces);
    dense.back() = dense.front();

    std::vector<double> along(dense.size(), 0.0);
    for (size_t i = 1; i < dense.size(); i++)
        along[i] = along[i - 1] + distance(dense[i - 1], dense[i]);

    Course course;
    course.length = along.back();
    int samples = int(course.length / step + 0.5);
    course.step = course.length / samples;
    course.samples.resize(size_t(samples));
    size_t j = 0;
    for (int i = 0; i < samples; i++) {
        double s = course.step * i;
        while (j + 2 < dense.size() && along[j + 1] <= s)
            j++;
        double t = (s - along[j]) / (along[j + 1] - along[j]);
        CourseSample& sample = course.samples[size_t(i)];
        sample.x = dense[j].x + (dense[j + 1].x - dense[j].x) * t;
        sample.z = dense[j].z + (dense[j + 1].z - dense[j].z) * t;
        sample.s = s;
    }
    for (int i = 0; i < samples; i++) {
        const CourseSample& before = course.samples[size_t((i + samples - 1) % samples)];
        const CourseSample& after = course.samples[size_t((i + 1) % samples)];
        double dx = after.x - before.x;
        double dz = after.z - before.z;
        double length = std::sqrt(dx * dx + dz * dz);
        course.samples[size_t(i)].tx = dx / length;
        course.samples[size_t(i)].tz = dz / length;
    }
    for (int i = 0; i < samples; i++) {
        const CourseSample& before = course.samples[size_t((i + samples - 1) % samples)];
        const CourseSample& after = course.samples[size_t((i + 1) % samples)];
        // The sine of the turn over two steps, which for these small angles is the angle.
        double turn = before.tx * after.tz - before.tz * after.tx;
        course.samples[size_t(i)].curvature = turn / (2.0 * course.step);
    }
    return course;
}

double course_wrap(const Course& course, double ds)
{
    double half = course.length * 0.5;
    while (ds >= half)
        ds -= course.length;
    while (ds < -half)
        ds += course.length;
    return ds;
}

int course_nearest_sample(const Course& course, Point2 point)
{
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
    int reach = int(radius / course.step);
    std::vector<double> out(values.size(), 0.0);
    for (int i = 0; i < count; i++) {
        double sum = 0.0;
        for (int k = -reach; k <= reach; k++)
            sum += values[size_t(((i + k) % count + count) % count)];
        out[size_t(i)] = sum / double(2 * reach + 1);
    }
    return out;
}

double course_value_at(const Course& course, const std::vector<double>& values, double s)
{
    int count = int(values.size());
    double position = s / course.step;
    double whole = std::floor(position);
    double t = position - whole;
    int i = ((int(whole) % count) + count) % count;
    int next = (i + 1) % count;
    return values[size_t(i)] + (values[size_t(next)] - values[size_t(i)]) * t;
}

std::vector<CourseProjection> course_project(const Course& course, const std::vector<double>& half_widths,
                                             double reach, int size, double spacing)
{
    std::vector<CourseProjection> out(size_t(size) * size_t(size));
    int count = int(course.samples.size());
    for (int i = 0; i < count; i++) {
        const CourseSample& a = course.samples[size_t(i)];
        const CourseSample& b = course.samples[size_t((i + 1) % count)];
        double wa = half_widths[size_t(i)];
        double wb = half_widths[size_t((i + 1) % count)];
        double limit = (wa > wb ? wa : wb) + reach;
        double ex = b.x - a.x;
        double ez = b.z - a.z;
        double length2 = ex * ex + ez * ez;
        double length = std::sqrt(length2);
        double lowx = (a.x < b.x ? a.x : b.x) - limit;
        double highx = (a.x > b.x ? a.x : b.x) + limit;
        double lowz = (a.z < b.z ? a.z : b.z) - limit;
        double highz = (a.z > b.z ? a.z : b.z) + limit;
        int c0 = int(std::ceil(lowx / spacing));
        int c1 = int(std::floor(highx / spacing));
        int r0 = int(std::ceil(lowz / spacing));
        int r1 = int(std::floor(highz / spacing));
        if (c0 < 0)
            c0 = 0;
        if (r0 < 0)
            r0 = 0;
        if (c1 > size - 1)
            c1 = size - 1;
        if (r1 > size - 1)
            r1 = size - 1;
        for (int r = r0; r <= r1; r++) {
            for (int c = c0; c <= c1; c++) {
                double px = c * spacing - a.x;
                double pz = r * spacing - a.z;
                double t = (px * ex + pz * ez) / length2;
                if (t < 0.0)
                    t = 0.0;
                if (t > 1.0)
                    t = 1.0;
                double dx = px - ex * t;
                double dz = pz - ez * t;
                double d = std::sqrt(dx * dx + dz * dz);
                double edge = d - (wa + (wb - wa) * t);
                if (edge > reach)
                    continue;
                CourseProjection& slot = out[size_t(r) * size_t(size) + size_t(c)];
                if (slot.segment >= 0 && std::fabs(slot.side) <= d)
                    continue;
                // Side from the segment's own direction keeps the sign steady across its length.
                double cross = (ex * pz - ez * px) / length;
                slot.segment = i;
                slot.s = a.s + length * t;
                slot.side = cross < 0.0 ? -d : d;
            }
        }
    }
    return out;
}
