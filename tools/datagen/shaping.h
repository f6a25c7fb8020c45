// Turns a course description into ground: the heights of every grid sample
// and the material of every surface tile. Natural ground comes first; the
// lap and the start chute are cut into it along their centre lines, with
// their berms, jumps, rhythm sections and sand, and blended back into the
// ground over a shoulder on either side.
#pragma once
#include "course_description.h"
#include "heightfield.h"
#include "jumps.h"

#include <string>
#include <vector>

// What a surface tile is made of. Surface types (surfaces.h) come in
// several looks per material.
enum Material : unsigned char {
    kGrass,
    kLoam,
    kHardpack,
    kSand,
    kConcrete,
    kMaterialCount
};

struct PlacedJump {
    JumpDesign design;
    double s = 0.0;  // lap distance of the foot of the face
    JumpLayout layout;
};

struct PlacedRhythm {
    RhythmDesign design;
    double s = 0.0;
    Profile profile;
};

struct ShapedTrack {
    Heightfield field;
    int tiles = 0;                          // per side: one tile is 2 x 2 grid cells
    std::vector<unsigned char> materials;  // tiles x tiles, row-major, by Material
    Course lap;
    Course chute;
    std::vector<double> lap_bed;           // track bed height per lap sample
    std::vector<PlacedJump> jumps;
    std::vector<PlacedRhythm> rhythms;
};

// The lap distance of a mark.
double course_mark_s(const CourseDescription& description, const Course& lap, CourseMark mark);

// Natural ground at (x, z) of a square `extent` feet across, with or without
// its small roughness.
double ground_height(const GroundDesign& ground, double x, double z, double extent, bool rough);

// False, with the reason in `error`, when a feature cannot be built as
// described.
bool shape_track(const CourseDescription& description, ShapedTrack& out, std::string& error);
