#include "jumps.h"

#include "noise.h"

#include <cmath>
#include <cstdio>

namespace {

const double kProfileStep = 0.25;

// Radii of the rounded joints of a jump, in feet: a long transition at the
// foot of a face so the suspension is loaded gradually, a tight roll-over at
// the lip, softer edges on decks and knuckles, and a long run-out at the
// bottom of a landing.
const double kFootRadius = 16.0;
const double kLipRadius = 0.75;
const double kEdgeRadius = 3.0;
const double kRunoutRadius = 30.0;
// Shape of the parts nobody is meant to ride at speed.
const double kTakeoffTop = 2.0;      // flat on top of a double's take-off
const double kLandingTop = 3.0;      // flat on top of a landing mound before its knuckle
const double kBackDegrees = 38.0;    // back side of a take-off mound
const double kUpfaceDegrees = 34.0;  // the side of a landing mound facing the take-off
const double kRollDownDegrees = 12.0;
const double kApron = 30.0;          // straight bed kept after a feature to finish its run-out
// How far the flight at the design speed passes above the knuckle.
const double kClearance = 0.75;

struct Vertex {
    double u, y, radius;
};

struct Point {
    double u, y;
};

// A polyline with each inner corner rounded off by a curve tangent to both
// of its sides, `radius` across (a parabola standing in for the arc).
std::vector<Point> rounded(const std::vector<Vertex>& vertices)
{
    std::vector<Point> out{{vertices.front().u, vertices.front().y}};
    for (size_t i = 1; i + 1 < vertices.size(); i++) {
        const Vertex& p = vertices[i - 1];
        const Vertex& v = vertices[i];
        const Vertex& n = vertices[i + 1];
        double au = v.u - p.u, ay = v.y - p.y;
        double bu = n.u - v.u, by = n.y - v.y;
        double la = std::sqrt(au * au + ay * ay);
        double lb = std::sqrt(bu * bu + by * by);
        if (la <= 0.0 || lb <= 0.0)
            continue;
        au /= la, ay /= la, bu /= lb, by /= lb;
        double cross = std::fabs(au * by - ay * bu);
        double dot = au * bu + ay * by;
        double t = v.radius * cross / (1.0 + dot);  // radius x tan(half the turn)
        double room = 0.45 * (la < lb ? la : lb);
        t = t < room ? t : room;
        Point a{v.u - au * t, v.y - ay * t};
        Point b{v.u + bu * t, v.y + by * t};
        const int kSteps = 24;
        for (int k = 0; k <= kSteps; k++) {
            double s = double(k) / kSteps;
            double w0 = (1.0 - s) * (1.0 - s), w1 = 2.0 * s * (1.0 - s), w2 = s * s;
            out.push_back(Point{w0 * a.u + w1 * v.u + w2 * b.u, w0 * a.y + w1 * v.y + w2 * b.y});
        }
    }
    out.push_back(Point{vertices.back().u, vertices.back().y});
    return out;
}

// Samples a rounded polyline (world heights) every profile step from u = 0
// to `length`, less the bed line, and keeps the larger of that and what the
// profile holds already: features overlapping each other merge.
void merge_into(Profile& profile, const std::vector<Vertex>& vertices, double grade, double length)
{
    std::vector<Point> line = rounded(vertices);
    size_t count = size_t(length / profile.step) + 1;
    if (profile.heights.size() < count)
        profile.heights.resize(count, 0.0);
    size_t j = 0;
    for (size_t i = 0; i < count; i++) {
        double u = double(i) * profile.step;
        if (u < line.front().u || u > line.back().u)
            continue;
        while (j + 2 < line.size() && line[j + 1].u < u)
            j++;
        double span = line[j + 1].u - line[j].u;
        double t = span > 0.0 ? (u - line[j].u) / span : 0.0;
        t = clamp01(t);
        double h = line[j].y + (line[j + 1].y - line[j].y) * t - grade * u;
        if (h > profile.heights[i])
            profile.heights[i] = h;
    }
}

double flight_k(double face_slope, double speed)
{
    // y = x tan(a) - g x^2 / (2 v^2 cos^2(a)), and 1 / cos^2 = 1 + tan^2.
    return kGravity * (1.0 + face_slope * face_slope) / (2.0 * speed * speed);
}

}  // namespace

double profile_at(const Profile& profile, double u)
{
    if (u < 0.0 || profile.heights.empty())
        return 0.0;
    double position = u / profile.step;
    size_t i = size_t(position);
    if (i + 1 >= profile.heights.size())
        return 0.0;
    double t = position - double(i);
    return profile.heights[i] + (profile.heights[i + 1] - profile.heights[i]) * t;
}

double profile_length(const Profile& profile)
{
    return profile.heights.empty() ? 0.0 : profile.step * double(profile.heights.size() - 1);
}

bool jump_layout(const JumpDesign& design, double grade, JumpLayout& layout, std::string& error)
{
    char text[200];
    layout = JumpLayout{};
    layout.grade = grade;
    layout.profile.step = kProfileStep;
    double g = grade;
    double m = tan_degrees(design.face_degrees);
    double h = design.lip_height;
    double top = design.landing_height;
    double drop = design.sweet_drop;
    if (m <= g + 0.1) {
        snprintf(text, sizeof text, "%s: the face is no steeper than the bed", design.name);
        error = text;
        return false;
    }
    layout.face_slope = m;
    layout.lip_u = h / (m - g);
    layout.lip_height = h;
    double lip_y = m * layout.lip_u;

    // Relative to the bed line, the flight is h + b x - k x^2 at x feet past
    // the lip. It clears the knuckle by kClearance, so a bike at the design
    // speed never clips it, and touches down `drop` below it at the sweet
    // spot.
    double k = flight_k(m, design.speed);
    double b = m - g;
    auto descending = [&](double height, double& x) {
        double disc = b * b - 4.0 * k * (height - h);
        if (disc < 0.0)
            return false;
        x = (b + std::sqrt(disc)) / (2.0 * k);
        return true;
    };
    double knuckle_x = 0.0, sweet_x = 0.0;
    if (!descending(top + kClearance, knuckle_x) || !descending(top - drop, sweet_x)) {
        snprintf(text, sizeof text, "%s: at %.1f ft/s the flight never reaches the landing", design.name, design.speed);
        error = text;
        return false;
    }
    double s_rel = b - 2.0 * k * sweet_x;  // the flight's slope at the sweet spot, over the bed
    if (s_rel > -0.05) {
        snprintf(text, sizeof text, "%s: the flight is not coming down at the landing", design.name);
        error = text;
        return false;
    }
    layout.knuckle_u = layout.lip_u + knuckle_x;
    layout.sweet_u = layout.lip_u + sweet_x;
    layout.landing_slope = s_rel + g;
    layout.runout_u = layout.sweet_u + (design.runout_height - top + drop) / s_rel;
    double end = layout.runout_u + kApron;
    // From the knuckle to the sweet spot the landing follows the flight a
    // little below it, closing in until they meet with the same slope; on
    // from there it keeps that slope down to the run-out.
    auto flight = [&](double x) { return h + b * x - k * x * x; };
    std::vector<Vertex> landing_face;
    int pieces = int(sweet_x - knuckle_x) + 1;
    for (int i = 0; i <= pieces; i++) {
        double x = knuckle_x + (sweet_x - knuckle_x) * i / pieces;
        double closing = (sweet_x - x) / (sweet_x - knuckle_x);
        double y = flight(x) - kClearance * closing * closing;
        landing_face.push_back({layout.lip_u + x, g * (layout.lip_u + x) + y, i == 0 ? kEdgeRadius : 0.0});
    }
    double runout_y = g * layout.runout_u + design.runout_height;
    double knuckle_y = g * layout.knuckle_u + top;

    auto bed = [g](double u) { return g * u; };
    if (design.kind == JumpKind::kTabletop) {
        std::vector<Vertex> mound = {
            {0.0, 0.0, kFootRadius},
            {layout.lip_u, lip_y, kLipRadius},
            {layout.lip_u + kTakeoffTop, bed(layout.lip_u + kTakeoffTop) + h, kEdgeRadius},
        };
        mound.insert(mound.end(), landing_face.begin(), landing_face.end());
        mound.push_back({layout.runout_u, runout_y, kRunoutRadius});
        mound.push_back({end, bed(end), 0.0});
        if (layout.knuckle_u <= layout.lip_u + 2.0 * kTakeoffTop) {
            snprintf(text, sizeof text, "%s: the deck is too short", design.name);
            error = text;
            return false;
        }
        merge_into(layout.profile, mound, g, end);
        return true;
    }

    double back = tan_degrees(kBackDegrees);
    double upface = tan_degrees(kUpfaceDegrees);
    double takeoff_top = layout.lip_u + kTakeoffTop;
    double back_foot = takeoff_top + h / (back + g);
    std::vector<Vertex> takeoff = {
        {0.0, 0.0, kFootRadius},
        {layout.lip_u, lip_y, kLipRadius},
        {takeoff_top, bed(takeoff_top) + h, kEdgeRadius},
        {back_foot, bed(back_foot), kEdgeRadius},
        {back_foot + 5.0, bed(back_foot + 5.0), 0.0},
    };
    double landing_top = layout.knuckle_u - kLandingTop;
    double front_foot = landing_top - top / (upface - g);
    std::vector<Vertex> landing = {
        {front_foot - 5.0, bed(front_foot - 5.0), 0.0},
        {front_foot, bed(front_foot), kEdgeRadius},
        {landing_top, knuckle_y - g * kLandingTop, kEdgeRadius},
    };
    landing.insert(landing.end(), landing_face.begin(), landing_face.end());
    landing.push_back({layout.runout_u, runout_y, kRunoutRadius});
    if (design.kind == JumpKind::kStepUp && design.runout_height > 0.0) {
        double plateau_end = layout.runout_u + design.plateau_length;
        double roll = tan_degrees(kRollDownDegrees);
        double foot = plateau_end + design.runout_height / (roll + g);
        end = foot + kApron;
        landing.push_back({plateau_end, bed(plateau_end) + design.runout_height, kRunoutRadius});
        landing.push_back({foot, bed(foot), kRunoutRadius});
    }
    landing.push_back({end, bed(end), 0.0});
    layout.gap = front_foot > back_foot ? front_foot - back_foot : 0.0;
    merge_into(layout.profile, takeoff, g, end);
    merge_into(layout.profile, landing, g, end);
    return true;
}

Profile rhythm_profile(const RhythmDesign& design, uint64_t seed)
{
    Profile profile;
    profile.step = kProfileStep;
    double half = 0.5 * design.length;
    double length = design.spacing * double(design.count - 1) + design.length;
    profile.heights.assign(size_t(length / profile.step) + 1, 0.0);
    Rng rng = rng_seeded(seed);
    for (int i = 0; i < design.count; i++) {
        double crest = half + design.spacing * double(i);
        double height = design.height + design.jitter * rng_range(rng, -1.0, 1.0);
        for (size_t j = 0; j < profile.heights.size(); j++) {
            double t = std::fabs(double(j) * profile.step - crest) / half;
            if (t < 1.0)
                profile.heights[j] += height * (1.0 - t * t * (3.0 - 2.0 * t));
        }
    }
    return profile;
}
