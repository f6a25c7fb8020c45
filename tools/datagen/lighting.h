// The "lighting" file of a track and the sun direction that its shadows
// are cast from.
#pragma once
#include "archive.h"
#include "course_description.h"

// The unit vector toward the sun.
void light_sun_direction(const LightDesign& light, double direction[3]);

Bytes lighting_text(const LightDesign& light);
