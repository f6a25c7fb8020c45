// A race course as its designer writes it down: the centre line of the lap
// and of the start chute, the ground it lies on, and the features along it
// with their positions and sizes. Generic code (shaping.h, surfaces.h,
// track_build.h) turns a description into heights, tiles and track files,
// so a new track is a new description.
#pragma once
#include "course.h"
#include "prop_kinds.h"

#include <cstdint>
#include <vector>

// A place on the lap: the course point nearest to control point `point`,
// moved `offset` feet in the direction of travel.
struct CourseMark {
    int point = 0;
    double offset = 0.0;
};

enum class JumpKind {
    kTabletop,  // face, deck and landing in one mound
    kDouble,    // a take-off mound, a gap, a landing mound
    kStepUp,    // a take-off onto a landing higher than the lip, then a plateau
};

// Heights are above the track bed; angles are measured from the horizontal.
// The landing is not given directly: it is shaped to the flight of a bike
// leaving the lip at `speed`, so that the bike comes down tangent to it.
struct JumpDesign {
    const char* name = "";
    JumpKind kind = JumpKind::kTabletop;
    CourseMark at;                // the foot of the face
    double face_degrees = 30.0;   // the take-off angle at the lip
    double lip_height = 6.0;
    double speed = 40.0;          // design take-off speed, ft/s
    double landing_height = 6.0;  // the top of the landing (the knuckle); a tabletop's deck
    double runout_height = 0.0;   // what the landing runs out onto: the bed, or a step-up's plateau
    double sweet_drop = 2.0;      // the design flight touches down this far below the knuckle
    double plateau_length = 0.0;  // step-up: flat run after the landing before it rolls down
};

// A row of rounded bumps: rollers when long and gentle, whoops when short.
struct RhythmDesign {
    const char* name = "";
    CourseMark at;          // where the first bump starts
    int count = 0;
    double spacing = 20.0;  // from one crest to the next
    double height = 2.0;
    double length = 20.0;   // of one bump, base to base
    double jitter = 0.0;    // heights vary by up to this much either way
};

// A stretch of track on sand, dug a little into the ground, with soft
// braided ripples.
struct SandDesign {
    CourseMark from, to;
    double depth = 1.0;
    double ripple = 0.3;
};

// A banked turn: the bank builds up around the apex of the turn the mark
// falls in and covers the whole turn.
struct BermDesign {
    CourseMark apex;
    double height = 5.0;
};

// The start: an open chute from behind the gate line to where it joins the
// lap, its first stretch a concrete pad that the riders line up on.
struct StartDesign {
    std::vector<PathPoint> chute;  // open centre line, ending inside the lap
    double pad_from = 0.0;         // chute distances between which the pad lies
    double pad_to = 0.0;
    double pad_width = 0.0;
};

// A round hill (or, with a negative height, a hollow) on the natural ground.
struct HillDesign {
    double x = 0.0, z = 0.0;
    double radius = 100.0;
    double height = 10.0;
};

// Natural ground: a tilted plane with broad swells, a few placed hills, hills
// rising toward the edges of the square, and grassy roughness.
struct GroundDesign {
    uint32_t seed = 1;
    double base = 40.0;        // height at the middle of the square
    double tilt_x = 0.0;       // rise per foot along x
    double tilt_z = 0.0;       // rise per foot along z
    double swell_height = 8.0;
    double swell_scale = 350.0;
    double rim_height = 25.0;  // hills along the edges
    double rim_width = 200.0;
    double roughness = 0.3;
    std::vector<HillDesign> hills;
};

// The light of the track's "lighting" file; shadows are cast from this sun.
struct LightDesign {
    double sun[3] = {1.0, 1.0, 1.0};  // toward the sun, need not be unit length
    double sun_colour[3] = {1.0, 1.0, 1.0};
    double ambient[3] = {0.5, 0.5, 0.5};
    double global_ambient[3] = {0.2, 0.2, 0.2};
    double fog_colour[3] = {0.7, 0.75, 0.8};
    double fog_density = 0.0;
    double near_plane = 0.25;
    double far_plane = 5000.0;
    // The painted sky: a gradient from the zenith down to a haze at the
    // horizon in the fog colour, so that fogged far ground melts into it;
    // clouds; the sun's disc and glow where the sun vector points; the far
    // ground below the horizon.
    double zenith[3] = {0.22, 0.42, 0.78};
    double sun_glow[3] = {1.0, 0.95, 0.85};  // the halo around the sun's disc
    double cloud_colour[3] = {0.95, 0.95, 0.97};
    double cloud_cover = 0.4;                 // 0 clear .. 1 overcast
    double far_ground[3] = {0.35, 0.4, 0.28}; // what lies below the horizon
    uint32_t sky_seed = 1;
};

// A statue placed by hand: paddock buildings, stadium walls and stands.
struct PropPlacement {
    PropKind kind = kPropHayBale;
    double x = 0.0, z = 0.0;
    double angle = 0.0;  // radians; the model's x axis turns to (cos a, 0, -sin a)
};

// What stands around the course. Everything but the placed props is laid
// out from the course itself: markers inside the tight turns, tape along
// the edges, banners, trees and bushes away from the track, the start gate
// across the chute, the flag men, the timing checkpoints and the cameras.
struct SceneryDesign {
    uint32_t seed = 1;
    int trees = 0;                   // on open ground away from the track
    int bushes = 0;
    double vegetation_clearance = 30.0;  // ft beyond the track's edge
    PropKind turn_marker = kPropHayBale;
    PropKind turn_marker_alternate = kPropHayBale;  // every other marker
    double marker_curvature = 1.0 / 70.0;  // turns tighter than this radius get markers
    double tape_spacing = 14.0;      // along each edge; 0 for none
    double banner_spacing = 180.0;   // along the outside of straights; 0 for none
    std::vector<PropPlacement> props;
    int gate_count = 20;             // pieces across the chute, one rider each
    double gate_spacing = 5.0;       // ft between pieces, which are 4.9 ft wide
    double checkpoint_spacing = 45.0;
    double camera_spacing = 170.0;
    double camera_height = 14.0;
    double camera_fov = 55.0;
};

struct CourseDescription {
    const char* folder = "";        // track folder in the release
    const char* display_name = "";  // first line of "desc"
    int exponent = 10;              // heightfield of 2^(n+1) + 1 samples per side
    double spacing = 0.5;
    uint32_t seed = 1;              // everything random about the track but the ground
    GroundDesign ground;
    std::vector<PathPoint> lap;     // closed centre line; control point 0 is the finish
    StartDesign start;
    std::vector<JumpDesign> jumps;
    std::vector<RhythmDesign> rhythms;
    std::vector<SandDesign> sands;
    std::vector<BermDesign> berms;
    LightDesign light;
    SceneryDesign scenery;
    bool hardpack = false;          // the lap groomed hardpack throughout instead of loam
};
