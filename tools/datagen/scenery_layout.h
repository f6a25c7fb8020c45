// The scenery files of a track, laid out from its shaped course and its
// scenery design: "billboards", "statues", "flaggers", "cameras" and
// "timing_gates". Heights in the files are above the ground, so nothing
// floats or sinks when the ground changes.
#pragma once
#include "archive.h"
#include "course_description.h"
#include "shaping.h"

#include <string>

struct SceneryFiles {
    std::string billboards;
    std::string statues;
    std::string flaggers;
    std::string cameras;
    std::string timing_gates;
};

// False, with the reason in `error`, when a placed prop stands on the track
// or outside the ground.
bool scenery_layout(const CourseDescription& description, const ShapedTrack& track, SceneryFiles& out,
                    std::string& error);

// The angle in radians, in [-pi, pi], of the direction (x, y) from the x
// axis, from + - * / only.
double angle_of(double x, double y);
