// Shapes of the built features along a course: jumps whose landings follow
// the flight of a bike off their lip, and rows of rollers or whoops. Each is
// a height profile along the course, added to the track bed.
#pragma once
#include "course_description.h"

#include <string>
#include <vector>

// Heights above the track bed every `step` feet from the feature's start.
struct Profile {
    double step = 0.25;
    std::vector<double> heights;
};

// Height at u feet from the start; 0 before the start and past the end.
double profile_at(const Profile& profile, double u);
double profile_length(const Profile& profile);

// Gravity, ft/s^2.
const double kGravity = 32.0;

// Where the parts of a jump lie, in feet along the course from the foot of
// its face. Slopes are rise per foot in the world, so the bed's own grade is
// in them.
struct JumpLayout {
    double grade = 0.0;          // bed rise per foot under the jump
    double face_slope = 0.0;     // of the face's straight part, up to the lip
    double lip_u = 0.0;
    double lip_height = 0.0;     // above the bed
    double knuckle_u = 0.0;      // where the landing starts to fall; the design flight passes above it
    double sweet_u = 0.0;        // where the design flight touches down, tangent to the landing
    double runout_u = 0.0;       // where the landing meets its run-out
    double landing_slope = 0.0;  // at the sweet spot: the flight's slope there
    double gap = 0.0;            // open ground between take-off and landing mounds; 0 when joined
    Profile profile;
};

// Lays out a jump on a bed rising `grade` per foot. False, with the reason
// in `error`, when the flight at the design speed never comes down onto the
// landing (the landing is out of reach or above the flight).
bool jump_layout(const JumpDesign& design, double grade, JumpLayout& layout, std::string& error);

// The bumps of a rhythm section, with their heights varied by `seed`.
Profile rhythm_profile(const RhythmDesign& design, uint64_t seed);
