/*
 * Lays out a track's scenery as text: statues (the design's placed props, then turn markers),
 * billboards (trees and bushes, then tape and banners), then the timing gates (start row,
 * checkpoints, first-lap and normal-lap lists), flag men and cameras. Layout carries the shared
 * state: the description, the shaped track, the ground extent, a reused line buffer, the output
 * and the statue spots. Order matters: statues go first so vegetation can keep 20 feet from them,
 * and the checkpoints are built before the flag men and cameras, which refer to them by index. It
 * fails only when a placed prop stands on the track or off the ground.
 */
#include "scenery_layout.h"

#include "billboard_pictures.h"
#include "noise.h"
#include "props.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Spot {
    double x = 0.0, z = 0.0;
};

// How far (x, z) lies beyond the edge of a course: negative on the track.
double beyond_edge(const Course& course, double x, double z)
{
    double best = 1e30;
    for (const CourseSample& s : course.samples) {
        double dx = x - s.x, dz = z - s.z;
        // Pruning: a sample whose centre is at least best plus half its width away cannot give
        // less than best. Example: best 2, width 10, so reach 7; a centre 8 away gives 8 - 5 = 3,
        // skipped. When reach is not positive the squared test would mislead, so that sample is
        // measured.
        double reach = best + s.width / 2;
        if (reach > 0.0 && dx * dx + dz * dz >= reach * reach)
            continue;  // cannot beat the best so far
        double d = std::sqrt(dx * dx + dz * dz) - s.width / 2;
        best = d < best ? d : best;
    }
    return best;
}

// The sample at course distance s (wrapped on a closed course, clamped on
// an open one).
const CourseSample& sample_at(const Course& course, double s)
{
    int count = int(course.samples.size());
    // Rounds to the nearest sample: step 2 and s 5.1 give floor(3.05) = 3. On a closed course -1
    // of 100 samples wraps to 99.
    int i = int(std::floor(s / course.step + 0.5));
    if (course.closed)
        i = ((i % count) + count) % count;
    else
        i = i < 0 ? 0 : i >= count ? count - 1 : i;
    return course.samples[size_t(i)];
}

// The point `offset` feet to one side of a sample: side +1 is the side the
// course bends toward when its curvature is positive.
Spot beside(const CourseSample& s, double side, double offset)
{
    // (-tz, tx) is the tangent turned a quarter turn; the sign of side picks which edge.
    return {s.x - s.tz * side * offset, s.z + s.tx * side * offset};
}

double wrap_s(double s, double length)
{
    // fmod keeps the sign of s, so a negative result is shifted up: s -30 on a 100-foot lap gives
    // 70.
    s = std::fmod(s, length);
    return s < 0.0 ? s + length : s;
}

// Shared state for the placing functions; line is one buffer reused by every writer, and props
// records only statues.
struct Layout {
    const CourseDescription& d;
    const ShapedTrack& t;
    double extent;
    std::vector<Spot> props;  // statues placed so far, kept clear of trees
    SceneryFiles& out;
    char line[512];

    double ground(double x, double z) const { return heightfield_height(t.field, x, z); }
    bool inside(double x, double z, double margin) const
    {
        // The ground is the square from 0 to extent on both axes, shrunk by margin.
        return x >= margin && z >= margin && x <= extent - margin && z <= extent - margin;
    }
    double clearance(double x, double z) const
    {
        double a = beyond_edge(t.lap, x, z);
        // With no chute, only the lap counts.
        double b = t.chute.samples.empty() ? 1e30 : beyond_edge(t.chute, x, z);
        return a < b ? a : b;
    }
    void billboard(double x, double z, double size, double aspect, const char* picture)
    {
        // The height is written as 0, since file heights are above the ground.
        snprintf(line, sizeof line, "[ %.2f %.2f %.2f ] %.2f %.3f @%s\n", x, 0.0, z, size, aspect, picture);
        out.billboards += line;
    }
    void statue(PropKind kind, double x, double z, double angle)
    {
        const PropFiles& files = prop_files(kind);
        // A prop with an empty shape name is written with "null" for its shape.
        std::string shape = files.shape[0] ? std::string("@") + files.shape : "null";
        snprintf(line, sizeof line, "[ %.2f %.2f %.2f ] %.4f @%s @%s %s\n", x, 0.0, z, angle, files.model,
                 prop_picture(), shape.c_str());
        out.statues += line;
        props.push_back({x, z});
    }
};

// Hay bales or tuff blocks end to end along the inside of every tight turn.
void place_turn_markers(Layout& l)
{
    const SceneryDesign& sd = l.d.scenery;
    const Course& lap = l.t.lap;
    int turn = 0;
    bool in_turn = false;
    double next = 0.0;
    for (double s = 0.0; s < lap.length; s += lap.step) {
        const CourseSample& c = sample_at(lap, s);
        bool tight = std::fabs(c.curvature) > sd.marker_curvature;
        // The turn count rises on entering each tight stretch, so marker kinds alternate from one
        // turn to the next.
        if (tight && !in_turn)
            turn++;
        in_turn = tight;
        // next holds markers at least 5 feet apart along the lap.
        if (!tight || s < next)
            continue;
        double inside = c.curvature > 0 ? 1.0 : -1.0;
        // Three feet outside the edge on the inner side of the bend.
        Spot p = beside(c, inside, c.width / 2 + 3.0);
        if (!l.inside(p.x, p.z, 10.0) || l.clearance(p.x, p.z) < 1.5)
            continue;
        PropKind kind = turn % 2 == 0 ? sd.turn_marker : sd.turn_marker_alternate;
        l.statue(kind, p.x, p.z, angle_of(c.tx, -c.tz));
        next = s + 5.0;
    }
}

void place_tape_and_banners(Layout& l)
{
    const SceneryDesign& sd = l.d.scenery;
    const Course& lap = l.t.lap;
    const BillboardPicture& tape = tape_picture();
    if (sd.tape_spacing > 0.0) {
        for (double s = 0.0; s < lap.length; s += sd.tape_spacing) {
            const CourseSample& c = sample_at(lap, s);
            for (double side : {-1.0, 1.0}) {
                // Tape goes on both sides every tape_spacing feet, 6 feet off the edge, and is
                // dropped where it would be off the ground or within 4 feet of the track.
                Spot p = beside(c, side, c.width / 2 + 6.0);
                if (l.inside(p.x, p.z, 5.0) && l.clearance(p.x, p.z) >= 4.0)
                    l.billboard(p.x, p.z, 2.5, tape.aspect, tape.name);
            }
        }
    }
    const std::vector<BillboardPicture>& banners = banner_pictures();
    if (sd.banner_spacing > 0.0) {
        int k = 0;
        // Scans in quarter-spacing steps from half a spacing, skipping curved stretches. After a
        // banner, the extra three quarters make the next try one full spacing on: with spacing
        // 100, 50 then 150; if 50 is curved, 75 is tried.
        for (double s = sd.banner_spacing / 2; s < lap.length; s += sd.banner_spacing / 4) {
            const CourseSample& c = sample_at(lap, s);
            if (std::fabs(c.curvature) > 0.004)
                continue;
            // Sides alternate per banner placed, not per sample tried.
            double side = k % 2 == 0 ? 1.0 : -1.0;
            Spot p = beside(c, side, c.width / 2 + 12.0);
            if (!l.inside(p.x, p.z, 5.0) || l.clearance(p.x, p.z) < 9.0)
                continue;
            const BillboardPicture& b = banners[size_t(k) % banners.size()];
            l.billboard(p.x, p.z, 4.0, b.aspect, b.name);
            k++;
            s += sd.banner_spacing * 0.75;
        }
    }
}

// Trees and bushes in groves on open ground, clear of the track and the props.
void place_vegetation(Layout& l)
{
    const SceneryDesign& sd = l.d.scenery;
    const std::vector<BillboardPicture>& kinds = vegetation_pictures();
    Rng rng = rng_seeded(sd.seed);
    // Two passes: trees, then bushes, each with up to 40 random tries per plant wanted.
    for (int want = 0; want < 2; want++) {
        int target = want == 0 ? sd.trees : sd.bushes;
        int placed = 0;
        for (int tries = 0; placed < target && tries < target * 40; tries++) {
            double x = rng_range(rng, 12.0, l.extent - 12.0), z = rng_range(rng, 12.0, l.extent - 12.0);
            double grove = fractal_noise(x / 140.0, z / 140.0, sd.seed + 5, 3, 0.5);
            double pick = rng_unit(rng);
            // The grove threshold is drawn between -0.15 and 0.15, so plants thin out toward the
            // edges of groves rather than stopping sharply.
            if (grove < -0.15 + 0.3 * pick)
                continue;
            // Bushes may stand at 0.6 of the trees' clearance.
            if (l.clearance(x, z) < sd.vegetation_clearance * (want == 0 ? 1.0 : 0.6))
                continue;
            bool near_prop = false;
            for (const Spot& p : l.props)
                near_prop = near_prop || (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z) < 20.0 * 20.0;
            if (near_prop)
                continue;
            // Kinds 0 to 2 are trees and 3 to 4 bushes, by index into vegetation_pictures().
            size_t kind = want == 0 ? size_t(rng_next(rng) % 3) : 3 + size_t(rng_next(rng) % 2);
            double size = want == 0 ? rng_range(rng, 16.0, 30.0) : rng_range(rng, 3.0, 6.0);
            if (kind == 0)
                size *= 1.3;  // pines stand taller than they are wide
            l.billboard(x, z, size, kinds[kind].aspect, kinds[kind].name);
            placed++;
        }
    }
}

struct Checkpoint {
    double s;  // lap distance
    CourseSample at;
};

}  // namespace

double angle_of(double x, double y)
{
    double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0.0 && ay == 0.0)
        return 0.0;
    // Works on the ratio of the smaller to the larger component, t in [0, 1], then reflects into
    // the right octant and quadrant. Example (-1, 1): t = 1, a is about pi/4; x < 0 gives 3pi/4; y
    // > 0 keeps it positive.
    double t = ax > ay ? ay / ax : ax / ay;
    double t2 = t * t;
    // atan on [0, 1] as an odd polynomial (good to about 1e-5 rad).
    double a = t * (0.99997726 + t2 * (-0.33262347 + t2 * (0.19354346 + t2 * (-0.11643287 +
                                                                            t2 * (0.05265332 - t2 * 0.01172120)))));
    if (ay > ax)
        a = kPi / 2 - a;
    if (x < 0)
        a = kPi - a;
    return y < 0 ? -a : a;
}

bool scenery_layout(const CourseDescription& d, const ShapedTrack& t, SceneryFiles& out, std::string& error)
{
    // Clears all five texts so nothing from an earlier call remains; on an error return, out keeps
    // whatever was written before the failing prop.
    out = SceneryFiles{};
    Layout l{d, t, heightfield_extent(t.field), {}, out, {}};
    const SceneryDesign& sd = d.scenery;
    const Course& lap = t.lap;
    const Course& chute = t.chute;

    for (const PropPlacement& p : sd.props) {
        // Each placed prop must be 2 feet inside the ground and 3 feet clear of lap and chute; the
        // first one that fails stops the layout.
        if (!l.inside(p.x, p.z, 2.0) || l.clearance(p.x, p.z) < 3.0) {
            char where[160];
            snprintf(where, sizeof where, "a %s at (%.0f, %.0f) stands on the track or off the ground",
                     prop_files(p.kind).model, p.x, p.z);
            error = where;
            return false;
        }
        l.statue(p.kind, p.x, p.z, p.angle);
    }
    // Vegetation runs after every statue is placed, so it sees them all in l.props.
    place_turn_markers(l);
    place_vegetation(l);
    place_tape_and_banners(l);

    // Start gate: the riders' row stands on the far end of the pad, the
    // gate pieces a few feet ahead of them, square across the chute.
    double gate_s = d.start.pad_to - 2.0;
    // The gate row stands 2 feet before the end of the pad, across the chute.
    const CourseSample& g = sample_at(chute, gate_s);
    double gate_angle = angle_of(-g.tz, -g.tx) + 0.0;  // + 0.0: no "-0" in the file
    out.timing_gates = "startinggate:\n";
    for (int i = 0; i < sd.gate_count; i++) {
        // Gates centred on the chute line: 4 gates 3 feet apart sit at -4.5, -1.5, 1.5 and 4.5
        // feet.
        Spot p = beside(g, 1.0, (i - (sd.gate_count - 1) / 2.0) * sd.gate_spacing);
        snprintf(l.line, sizeof l.line, "[%.3f %.3f %.3f] %.6f @%s @%s @%s\n", p.x, 0.0, p.z, gate_angle,
                 prop_files(kPropStartGate).model, prop_picture(), prop_files(kPropStartGate).shape);
        out.timing_gates += l.line;
    }

    // Checkpoints evenly round the lap from the finish line, checkpoint 0 on it.
    double finish_s = course_mark_s(d, lap, {0, 0.0});
    // Rounds to the nearest count, at least 8: a 1000-foot lap at spacing 90 gives 11.1, so 11.
    int count = int(lap.length / sd.checkpoint_spacing + 0.5);
    count = count < 8 ? 8 : count;
    std::vector<Checkpoint> checkpoints;
    out.timing_gates += "checkpoints:\n";
    for (int k = 0; k < count; k++) {
        double s = wrap_s(finish_s + lap.length * k / count, lap.length);
        const CourseSample& c = sample_at(lap, s);
        checkpoints.push_back({s, c});
        // Each line holds half the width plus 5 feet, the sample's point at ground height, and its
        // level direction.
        snprintf(l.line, sizeof l.line, "%.3f [%.3f %.3f %.3f] [%.6f %.6f %.6f]\n", c.width / 2 + 5.0, c.x,
                 l.ground(c.x, c.z), c.z, c.tx, 0.0, c.tz);
        out.timing_gates += l.line;
    }
    // The first lap starts where the chute joins the lap.
    const CourseSample& chute_end = chute.samples.back();
    int join = course_nearest_sample(lap, {chute_end.x, chute_end.z});
    // Distance from the finish line to where the chute joins the lap, on the lap.
    double join_s = wrap_s(lap.samples[size_t(join)].s - finish_s, lap.length);
    out.timing_gates += "firstlap:\n";
    // The first lap lists only checkpoints at least 10 feet past the join, then 0 at the finish.
    for (int k = 1; k < count; k++)
        if (lap.length * k / count >= join_s + 10.0)
            out.timing_gates += std::to_string(k) + " ";
    out.timing_gates += "0\nnormallap:\n";
    for (int k = 1; k < count; k++)
        out.timing_gates += std::to_string(k) + " ";
    out.timing_gates += "0\n";

    // Flag men: the starter walks from in front of the gate to the side of
    // the chute; the lap board stands by the finish line; a marshal by each
    // of the first three jumps waves while riders head for it.
    {
        // He walks off past the end of the row of gates at a brisk walk, so
        // he is clear before the earliest drop.
        const CourseSample& front = sample_at(chute, gate_s + 10.0);
        // Half the width of the gate row plus 12 feet; the last number written is this walk
        // divided by 10.
        double walk = sd.gate_count * sd.gate_spacing / 2 + 12.0;
        Spot aside = beside(front, 1.0, walk);
        snprintf(l.line, sizeof l.line, "[ %.2f 0 %.2f ] [ %.2f 0 %.2f ] %.1f %.2f %.1f\n", front.x, front.z, aside.x,
                 aside.z, 6.0, starter_pictures()[0].aspect, walk / 10.0);
        out.flaggers += l.line;
        for (const BillboardPicture& p : starter_pictures())
            out.flaggers += std::string("@") + p.name + "\n";
        const CourseSample& f = sample_at(lap, finish_s);
        Spot board = beside(f, 1.0, f.width / 2 + 8.0);
        // The board moves to the other side when the first spot is within 5 feet of the track.
        if (l.clearance(board.x, board.z) < 5.0)
            board = beside(f, -1.0, f.width / 2 + 8.0);
        snprintf(l.line, sizeof l.line, "[ %.2f 0 %.2f ] %.1f %.2f\n", board.x, board.z, 6.0,
                 lap_board_pictures()[0].aspect);
        out.flaggers += l.line;
        for (const BillboardPicture& p : lap_board_pictures())
            out.flaggers += std::string("@") + p.name + "\n";
        size_t marshals = t.jumps.size() < 3 ? t.jumps.size() : 3;
        for (size_t j = 0; j < marshals; j++) {
            // Marshals stand 6 feet past the start of each of up to three jumps.
            double s = t.jumps[j].s + 6.0;
            const CourseSample& c = sample_at(lap, s);
            Spot p = beside(c, 1.0, c.width / 2 + 7.0);
            if (l.clearance(p.x, p.z) < 5.0)
                p = beside(c, -1.0, c.width / 2 + 7.0);
            // The four checkpoints before the jump, latest last.
            int last = 0;
            // Finds the last checkpoint at or before the marshal, both measured from the finish.
            for (int k = 0; k < count; k++)
                if (wrap_s(checkpoints[size_t(k)].s - finish_s, lap.length) <= wrap_s(s - finish_s, lap.length))
                    last = k;
            int ids[4];
            for (int i = 0; i < 4; i++)
                ids[i] = ((last - 3 + i) % count + count) % count;
            snprintf(l.line, sizeof l.line, "[ %.2f 0 %.2f ] %.1f %.2f %d %d %d %d\n", p.x, p.z, 6.0,
                     marshal_pictures()[0].aspect, ids[0], ids[1], ids[2], ids[3]);
            out.flaggers += l.line;
            for (const BillboardPicture& m : marshal_pictures())
                out.flaggers += std::string("@") + m.name + "\n";
        }
    }

    // Cameras on poles beside the lap, each covering the checkpoints
    // nearest to it along the lap.
    int cameras = int(lap.length / sd.camera_spacing + 0.5);
    cameras = cameras < 3 ? 3 : cameras;
    std::vector<double> camera_s;
    std::vector<Spot> camera_at;
    for (int k = 0; k < cameras; k++) {
        // Cameras sit midway between equal divisions of the lap from the finish.
        double s = wrap_s(finish_s + lap.length * (k + 0.5) / cameras, lap.length);
        const CourseSample& c = sample_at(lap, s);
        bool found = false;
        Spot p;
        // Tries offsets in this order, each on the preferred side (alternating by camera) and then
        // the other; only the first spot passing both tests is kept. A camera with no spot is
        // dropped, so camera_s and camera_at stay paired.
        for (double offset : {20.0, 14.0, 30.0, 10.0}) {
            for (double side : {k % 2 == 0 ? 1.0 : -1.0, k % 2 == 0 ? -1.0 : 1.0}) {
                p = beside(c, side, c.width / 2 + offset);
                if (!found && l.inside(p.x, p.z, 6.0) && l.clearance(p.x, p.z) >= 6.0) {
                    found = true;
                    camera_at.push_back(p);
                }
            }
        }
        if (found)
            camera_s.push_back(s);
    }
    for (size_t k = 0; k < camera_at.size(); k++) {
        std::string gates;
        for (int i = 0; i < count; i++) {
            size_t nearest = 0;
            double best = 1e30;
            for (size_t m = 0; m < camera_s.size(); m++) {
                // Each checkpoint goes to the camera nearest along the lap; with strict < a tie
                // goes to the lower index.
                double ds = std::fabs(course_wrap(lap, checkpoints[size_t(i)].s - camera_s[m]));
                if (ds < best)
                    best = ds, nearest = m;
            }
            if (nearest == k)
                gates += " " + std::to_string(i);
        }
        snprintf(l.line, sizeof l.line, "fov %.1f\nautofovsize %.1f\n", sd.camera_fov, 10.0);
        out.cameras += l.line;
        // A camera nearest to no checkpoint gets no gate line.
        if (!gates.empty())
            out.cameras += "gate" + gates + "\n";
        snprintf(l.line, sizeof l.line, "addcamera %.2f %.2f %.2f\n", camera_at[k].x, sd.camera_height,
                 camera_at[k].z);
        out.cameras += l.line;
    }
    return true;
}
