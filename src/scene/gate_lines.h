// The timing gates' shapes as white line strips, for finding out where a
// gate really is (verbose level 2). The race gives the strips when it reads
// its gates; they fade with distance so that near gates stand out.
#pragma once
#include "scene/scene_eye.h"

#include <vector>

struct Terrain;
struct TimingGates;

struct GateLineStrip {
    std::vector<float> points;  // x, y, z a point
};

struct GateLines {
    std::vector<GateLineStrip> strips;
};
extern GateLines g_gate_lines;

// Each checkpoint's shape, replacing what was there: its crossing line
// across the radius, following the ground half a foot up; a post 4 ft high
// at each end; and an arrow on the ground the way it must be crossed. No
// terrain: flat ground at 0.
void gate_lines_build(const TimingGates& timing, const Terrain* terrain);

// 1 - distance^2 x 0.001, held within 0.0625 and 1.
float gate_line_alpha(float distance_squared);

// Draws every strip ("unlit" current, modelview at the world). Returns the
// strips drawn.
int gate_lines_draw(const GateLines& lines, const SceneEye& eye);
