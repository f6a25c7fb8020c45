#include "shaping.h"

#include "noise.h"

#include <cmath>

namespace {

const double kCourseStep = 1.0;   // feet between centre line samples
const double kShoulder = 22.0;    // blend from the track edge back to natural ground
const double kWingSlope = 0.9;    // sides of jumps and bumps beyond the track edge (about 42 degrees)
const double kWindrowHeight = 0.8;  // dirt graded off the track, along its edges
const double kTrackGrain = 0.04;  // small unevenness of a ridden surface
const double kBedSmoothing = 60.0;
const double kBermRamp = 25.0;    // a berm builds up over this much track either side of its turn
const double kJumpApproach = 30.0;  // the bed straightens out over this much track before and after a jump

// Parts of a seed for the separate random fields of a track.
const uint32_t kRimPart = 0x100;
const uint32_t kSwellPart = 0x200;
const uint32_t kRoughPart = 0x300;
const uint32_t kGrainPart = 0x400;
const uint32_t kRipplePart = 0x500;
const uint32_t kEdgePart = 0x600;
const uint32_t kDitherPart = 0x700;
const uint64_t kRhythmPart = 0x800;

double hash01(int x, int y, uint32_t seed)
{
    return double(hash_point(x, y, seed)) / 4294967296.0;
}

double wrap_positive(const Course& course, double s)
{
    if (!course.closed)
        return s;
    while (s < 0.0)
        s += course.length;
    while (s >= course.length)
        s -= course.length;
    return s;
}

// A stretch of lap [from, from + length).
struct Stretch {
    double from = 0.0;
    double length = 0.0;
};

// 1 inside the stretch, easing to 0 over `ramp` feet outside it.
double stretch_weight(const Course& lap, const Stretch& stretch, double s, double ramp)
{
    double u = course_wrap(lap, s - stretch.from);
    if (u < 0.0)
        return 1.0 - smoothstep(0.0, ramp, -u);
    if (u > stretch.length)
        return 1.0 - smoothstep(0.0, ramp, u - stretch.length);
    return 1.0;
}

std::vector<double> values_of(const Course& course, double CourseSample::*field)
{
    std::vector<double> out;
    out.reserve(course.samples.size());
    for (const CourseSample& sample : course.samples)
        out.push_back(sample.*field);
    return out;
}

// The bank of every berm, signed by the turn's direction: positive banks
// up toward the negative side.
std::vector<double> berm_heights(const CourseDescription& d, const Course& lap)
{
    int count = int(lap.samples.size());
    std::vector<double> curvature = course_smooth(lap, values_of(lap, &CourseSample::curvature), 8.0);
    std::vector<double> bank(size_t(count), 0.0);
    for (const BermDesign& berm : d.berms) {
        // The apex: the tightest point within reach of the mark.
        int mark = int(course_mark_s(d, lap, berm.apex) / lap.step + 0.5) % count;
        int reach = int(60.0 / lap.step);
        int apex = mark;
        for (int k = -reach; k <= reach; k++) {
            int i = ((mark + k) % count + count) % count;
            if (std::fabs(curvature[size_t(i)]) > std::fabs(curvature[size_t(apex)]))
                apex = i;
        }
        double peak = curvature[size_t(apex)];
        double sign = peak < 0.0 ? -1.0 : 1.0;
        // The turn: where it bends at least a third as tightly as at the apex.
        auto in_turn = [&](int i) { return curvature[size_t(i)] * sign > std::fabs(peak) / 3.0; };
        int first = apex, last = apex;
        for (int k = 0; k < count / 2 && in_turn(((first - 1) % count + count) % count); k++)
            first = ((first - 1) % count + count) % count;
        for (int k = 0; k < count / 2 && in_turn((last + 1) % count); k++)
            last = (last + 1) % count;
        Stretch turn{lap.samples[size_t(first)].s, course_wrap(lap, lap.samples[size_t(last)].s - lap.samples[size_t(first)].s)};
        if (turn.length < 0.0)
            turn.length += lap.length;
        for (int i = 0; i < count; i++) {
            double w = stretch_weight(lap, turn, lap.samples[size_t(i)].s, kBermRamp);
            bank[size_t(i)] += sign * berm.height * w;
        }
    }
    return course_smooth(lap, bank, 10.0);
}

struct PathShape {
    const Course* course = nullptr;
    const std::vector<CourseProjection>* projection = nullptr;
    std::vector<double> half_width;
    std::vector<double> bed;
};

// What one path makes of a grid sample.
struct PathSample {
    bool near = false;
    double track = 0.0;  // height of the track surface (or its extension beyond the edge)
    double edge = 0.0;   // distance outside the track edge; negative inside
    double s = 0.0;
    double side = 0.0;
    double feature = 0.0;  // height of jumps and bumps here
    double jump = 0.0;     // the part of it that jumps make
};

}  // namespace

double ground_height(const GroundDesign& ground, double x, double z, double extent, bool rough)
{
    double middle = 0.5 * extent;
    double h = ground.base + ground.tilt_x * (x - middle) + ground.tilt_z * (z - middle);
    h += ground.swell_height * fractal_noise(x / ground.swell_scale, z / ground.swell_scale, ground.seed + kSwellPart, 3, 0.45);
    for (const HillDesign& hill : ground.hills) {
        double dx = x - hill.x, dz = z - hill.z;
        double t = (dx * dx + dz * dz) / (hill.radius * hill.radius);
        if (t < 1.0)
            h += hill.height * (1.0 - t) * (1.0 - t);
    }
    // Each side rises on its own, so corners climb higher without a seam.
    double rim_shape = 0.0;
    for (double edge : {x, z, extent - x, extent - z}) {
        double fall = 1.0 - smoothstep(0.0, ground.rim_width, edge);
        rim_shape += fall * fall;
    }
    if (rim_shape > 0.0) {
        double rim_noise = 0.5 + 0.5 * fractal_noise(x / 210.0, z / 210.0, ground.seed + kRimPart, 3, 0.5);
        h += ground.rim_height * rim_shape * (0.5 + rim_noise);
    }
    if (rough) {
        h += ground.roughness * fractal_noise(x / 16.0, z / 16.0, ground.seed + kRoughPart, 3, 0.5);
        h += 0.25 * ground.roughness * value_noise(x / 2.5, z / 2.5, ground.seed + kGrainPart);
    }
    return h;
}

double course_mark_s(const CourseDescription& description, const Course& lap, CourseMark mark)
{
    const PathPoint& point = description.lap[size_t(mark.point)];
    int i = course_nearest_sample(lap, Point2{point.x, point.z});
    return wrap_positive(lap, lap.samples[size_t(i)].s + mark.offset);
}

bool shape_track(const CourseDescription& d, ShapedTrack& out, std::string& error)
{
    out = ShapedTrack{};
    out.field = heightfield_make(d.exponent, d.spacing);
    Heightfield& field = out.field;
    double extent = heightfield_extent(field);
    out.lap = course_from_spline(d.lap, true, kCourseStep);
    out.chute = course_from_spline(d.start.chute, false, kCourseStep);
    const Course& lap = out.lap;
    const Course& chute = out.chute;
    int lap_count = int(lap.samples.size());
    int chute_count = int(chute.samples.size());

    // The lap's bed rides the swells of the ground but not their every wrinkle.
    std::vector<double> bed(lap.samples.size());
    for (int i = 0; i < lap_count; i++)
        bed[size_t(i)] = ground_height(d.ground, lap.samples[size_t(i)].x, lap.samples[size_t(i)].z, extent, false);
    bed = course_smooth(lap, course_smooth(lap, bed, kBedSmoothing), kBedSmoothing);

    // Sand is dug in a little.
    std::vector<Stretch> sands;
    for (const SandDesign& sand : d.sands) {
        double from = course_mark_s(d, lap, sand.from);
        double to = course_mark_s(d, lap, sand.to);
        double length = course_wrap(lap, to - from);
        if (length < 0.0)
            length += lap.length;
        sands.push_back(Stretch{from, length});
        for (int i = 0; i < lap_count; i++)
            bed[size_t(i)] -= sand.depth * stretch_weight(lap, sands.back(), lap.samples[size_t(i)].s, 20.0);
    }

    for (const JumpDesign& design : d.jumps) {
        PlacedJump jump;
        jump.design = design;
        jump.s = course_mark_s(d, lap, design.at);
        // Lay it out on level ground to find its length, then on the grade under that length.
        if (!jump_layout(design, 0.0, jump.layout, error))
            return false;
        double length = profile_length(jump.layout.profile);
        double start = course_value_at(lap, bed, jump.s);
        double grade = (course_value_at(lap, bed, jump.s + length) - start) / length;
        // A jump is built on a straight bed: the flight it is shaped for is
        // then the flight over the ground that is really there.
        Stretch span{jump.s, length};
        for (int i = 0; i < lap_count; i++) {
            double w = stretch_weight(lap, span, lap.samples[size_t(i)].s, kJumpApproach);
            if (w > 0.0) {
                double line = start + grade * course_wrap(lap, lap.samples[size_t(i)].s - jump.s);
                bed[size_t(i)] = lerp(bed[size_t(i)], line, w);
            }
        }
        if (!jump_layout(design, grade, jump.layout, error))
            return false;
        out.jumps.push_back(jump);
    }
    out.lap_bed = bed;
    uint64_t rhythm_seed = (uint64_t(d.seed) << 32) | kRhythmPart;
    for (const RhythmDesign& design : d.rhythms) {
        PlacedRhythm rhythm;
        rhythm.design = design;
        rhythm.s = course_mark_s(d, lap, design.at);
        rhythm.profile = rhythm_profile(design, rhythm_seed++);
        out.rhythms.push_back(rhythm);
    }
    std::vector<double> bank = berm_heights(d, lap);

    // The chute: level across the pad, easing into the lap's bed where it joins.
    std::vector<double> chute_bed(chute.samples.size());
    for (int i = 0; i < chute_count; i++)
        chute_bed[size_t(i)] = ground_height(d.ground, chute.samples[size_t(i)].x, chute.samples[size_t(i)].z, extent, false);
    chute_bed = course_smooth(chute, chute_bed, kBedSmoothing);
    // The chute climbs or falls evenly from the pad to where the lap first
    // covers its centre line, and from there shares the lap's bed. The pad
    // sits halfway between the ground under it and that bed, cut in and
    // built up as needed.
    std::vector<int> nearest(chute.samples.size());
    int cover = chute_count - 1;
    bool covered = true;
    for (int i = chute_count - 1; i >= 0; i--) {
        const CourseSample& sample = chute.samples[size_t(i)];
        nearest[size_t(i)] = course_nearest_sample(lap, Point2{sample.x, sample.z});
        const CourseSample& near = lap.samples[size_t(nearest[size_t(i)])];
        double dx = near.x - sample.x, dz = near.z - sample.z;
        covered = covered && std::sqrt(dx * dx + dz * dz) <= 0.5 * near.width;
        if (covered)
            cover = i;
    }
    double joined = bed[size_t(nearest[size_t(cover)])];
    double natural = course_value_at(chute, chute_bed, 0.5 * (d.start.pad_from + d.start.pad_to));
    double pad_level = 0.5 * (natural + joined);
    double climb_from = d.start.pad_to + 10.0;
    double climb_to = chute.samples[size_t(cover)].s;
    for (int i = 0; i < chute_count; i++) {
        if (i >= cover) {
            chute_bed[size_t(i)] = bed[size_t(nearest[size_t(i)])];
            continue;
        }
        double t = climb_to > climb_from ? clamp01((chute.samples[size_t(i)].s - climb_from) / (climb_to - climb_from)) : 1.0;
        chute_bed[size_t(i)] = lerp(pad_level, joined, t * t * (3.0 - 2.0 * t));
    }

    double reach = kShoulder + 12.0;
    std::vector<CourseProjection> lap_projection = course_project(lap, reach, field.size, field.spacing);
    std::vector<CourseProjection> chute_projection = course_project(chute, reach, field.size, field.spacing);

    PathShape lap_shape{&lap, &lap_projection, values_of(lap, &CourseSample::width), bed};
    PathShape chute_shape{&chute, &chute_projection, values_of(chute, &CourseSample::width), chute_bed};
    for (double& w : lap_shape.half_width)
        w *= 0.5;
    for (double& w : chute_shape.half_width)
        w *= 0.5;

    auto on_pad = [&](const PathSample& p) {
        return p.s >= d.start.pad_from && p.s <= d.start.pad_to && std::fabs(p.side) <= 0.5 * d.start.pad_width;
    };

    auto sample_lap = [&](size_t index, double x, double z) {
        PathSample p;
        const CourseProjection& foot = lap_projection[index];
        if (foot.segment < 0)
            return p;
        p.near = true;
        p.s = foot.s;
        p.side = foot.side;
        double half = course_value_at(lap, lap_shape.half_width, p.s);
        double beyond = std::fabs(p.side) - half;
        double jumps = 0.0, bumps = 0.0;
        for (const PlacedJump& jump : out.jumps)
            jumps += profile_at(jump.layout.profile, course_wrap(lap, p.s - jump.s));
        for (const PlacedRhythm& rhythm : out.rhythms)
            bumps += profile_at(rhythm.profile, course_wrap(lap, p.s - rhythm.s));
        double feature = jumps + bumps;
        // Built features keep their full height across the track and fall
        // away steeply on either side of it.
        if (beyond > 0.0) {
            double cut = beyond * kWingSlope;
            jumps = jumps > cut ? jumps - cut : 0.0;
            feature = feature > cut ? feature - cut : 0.0;
        }
        p.feature = feature;
        p.jump = jumps;
        double track = course_value_at(lap, bed, p.s) + feature;
        for (size_t k = 0; k < sands.size(); k++) {
            double w = stretch_weight(lap, sands[k], p.s, 15.0);
            if (w > 0.0)
                track += w * d.sands[k].ripple * fractal_noise(x / 7.0, z / 9.0, d.seed + kRipplePart, 2, 0.5);
        }
        // Berms: level on the inside, curving up ever steeper toward the
        // outside edge and a little past it.
        double b = course_value_at(lap, bank, p.s);
        double outside = b > 0.0 ? -p.side : p.side;
        b = std::fabs(b);
        double q = clamp01((outside - 0.3 * half) / (0.95 * half));
        track += b * q * q;
        // The berm's lip stands beyond the nominal edge before the shoulder begins.
        double lip = outside > 0.0 ? half * 0.3 * clamp01(b / 5.0) : 0.0;
        track += kTrackGrain * value_noise(x / 3.0, z / 3.0, d.seed + kGrainPart);
        p.track = track;
        p.edge = beyond - lip;
        return p;
    };

    auto sample_chute = [&](size_t index, double x, double z) {
        PathSample p;
        const CourseProjection& foot = chute_projection[index];
        if (foot.segment < 0)
            return p;
        p.near = true;
        p.s = foot.s;
        p.side = foot.side;
        double half = course_value_at(chute, chute_shape.half_width, p.s);
        p.edge = std::fabs(p.side) - half;
        // Square at both ends.
        double before = -p.s, after = p.s - chute.length;
        p.edge = before > p.edge ? before : p.edge;
        p.edge = after > p.edge ? after : p.edge;
        p.track = course_value_at(chute, chute_bed, p.s);
        if (!on_pad(p))
            p.track += kTrackGrain * value_noise(x / 3.0, z / 3.0, d.seed + kGrainPart);
        return p;
    };

    auto windrow = [](double edge) {
        double t = clamp01((edge + 2.0) / 14.0);
        return 16.0 * t * t * (1.0 - t) * (1.0 - t);
    };

    for (int r = 0; r < field.size; r++) {
        for (int c = 0; c < field.size; c++) {
            double x = c * field.spacing;
            double z = r * field.spacing;
            size_t index = size_t(r) * size_t(field.size) + size_t(c);
            double ground = ground_height(d.ground, x, z, extent, true);
            PathSample a = sample_lap(index, x, z);
            PathSample b = sample_chute(index, x, z);
            double inside_a = a.near ? 1.0 - smoothstep(-4.0, 2.0, a.edge) : 0.0;
            double inside_b = b.near ? 1.0 - smoothstep(-4.0, 2.0, b.edge) : 0.0;
            // One path's shoulder gives way inside the other's track, so the
            // pad stays level beside a passing turn; where both tracks run
            // together they share.
            double wa = a.near ? 1.0 - smoothstep(0.0, kShoulder, a.edge) : 0.0;
            double wb = b.near ? 1.0 - smoothstep(0.0, kShoulder, b.edge) : 0.0;
            wa *= 1.0 - inside_b * (1.0 - inside_a);
            wb *= 1.0 - inside_a * (1.0 - inside_b);
            if (wa + wb <= 0.0) {
                heightfield_at(field, c, r) = ground;
                continue;
            }
            double track = (wa * a.track + wb * b.track) / (wa + wb);
            double w = wa > wb ? wa : wb;
            // A low windrow of dirt graded off the track lines its edges,
            // except where the other path's track runs.
            double rows = 0.0;
            if (a.near)
                rows += windrow(a.edge) * (1.0 - inside_b);
            if (b.near && !on_pad(b))
                rows += windrow(b.edge) * (1.0 - inside_a);
            heightfield_at(field, c, r) = lerp(ground, track, w) + kWindrowHeight * (rows > 1.0 ? 1.0 : rows);
        }
    }

    // Tiles: the material under the middle of each, with ragged edges where
    // the track's dirt spills onto the grass.
    out.tiles = 1 << d.exponent;
    out.materials.assign(size_t(out.tiles) * size_t(out.tiles), kGrass);
    for (int r = 0; r < out.tiles; r++) {
        for (int c = 0; c < out.tiles; c++) {
            int gc = 2 * c + 1, gr = 2 * r + 1;
            double x = gc * field.spacing;
            double z = gr * field.spacing;
            size_t index = size_t(gr) * size_t(field.size) + size_t(gc);
            PathSample a = sample_lap(index, x, z);
            PathSample b = sample_chute(index, x, z);
            unsigned char material = kGrass;
            if (b.near && on_pad(b)) {
                out.materials[size_t(r) * size_t(out.tiles) + size_t(c)] = kConcrete;
                continue;
            }
            // Edges wander with a smooth field and fray by a tile here and there.
            double dither = hash01(c, r, d.seed + kDitherPart);
            double ragged = 2.2 * fractal_noise(x / 7.0, z / 7.0, d.seed + kEdgePart, 2, 0.5) + 0.8 * (dither - 0.5);
            // The chute is groomed hardpack; the lap loam, packed hard on jumps, or sand.
            unsigned char track_material = kHardpack;
            double edge = 1e9;
            if (b.near)
                edge = b.edge;
            if (a.near && (a.edge < edge || a.edge < 0.0)) {
                track_material = d.hardpack ? kHardpack : kLoam;
                // Jumps are packed hard where riders take off and land.
                if (a.jump + 0.3 * ragged > 1.0)
                    track_material = kHardpack;
                for (const Stretch& sand : sands)
                    if (stretch_weight(lap, sand, a.s + 2.0 * ragged, 4.0) > 0.5)
                        track_material = kSand;
                edge = a.edge < edge ? a.edge : edge;
            }
            if (edge + ragged < 2.5)
                material = track_material;
            out.materials[size_t(r) * size_t(out.tiles) + size_t(c)] = material;
        }
    }
    return true;
}
