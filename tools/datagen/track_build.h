// Makes a track folder from its course description: "desc", "terrain.hf"
// with "terrain.png", "tileinfo", "tilemap", "shadows.pgm", "lighting" and
// "map.png", the sky pictures, and the scenery: "billboards", "statues",
// "flaggers", "cameras" and "timing_gates". The tile map and the shadows
// are stored gzip-compressed ("tilemap.gz", "shadows.pgm.gz"); the game
// inflates them on reading.
#pragma once
#include "archive.h"
#include "course_description.h"

bool add_track(Archive& archive, const CourseDescription& description);
