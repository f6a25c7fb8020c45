// The "lighting" file of a track and the sun direction that its shadows
// are cast from.
#pragma once
#include "archive.h"
#include "course_description.h"

#include <string>

// The unit vector toward the sun.
void light_sun_direction(const LightDesign& light, double direction[3]);

// The file for the track in `folder`: the light, fog and clip planes, the
// track's own sky pictures and a lens flare along the sun's direction.
Bytes lighting_text(const LightDesign& light, const std::string& folder);
