// "map.png": the track seen from straight above for the HUD map, the
// ridden surfaces in their colours with a dark outline, everything else
// transparent, the whole ground square filling the picture.
#pragma once
#include "archive.h"
#include "shaping.h"

const int kMapSize = 256;

Bytes map_png(const ShapedTrack& track);
