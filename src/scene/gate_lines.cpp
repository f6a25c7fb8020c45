/*
 * Builds and draws g_gate_lines, the outlines of the timing gates. gate_lines_build clears the
 * strips and adds, for each usable checkpoint, four strips in this order: the crossing line, two
 * posts and an arrow. Every point is placed on the terrain height plus a lift. gate_lines_draw
 * draws each strip as a blended white GL line strip, fading each vertex by its squared distance
 * from the eye.
 */
#include "scene/gate_lines.h"

#include "race/timing_gates.h"
#include "render/gl_wrapper.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>

GateLines g_gate_lines;

namespace {

constexpr float kLift = 0.5f;       // above the ground, so the lines are not buried
constexpr float kPost = 4.0f;
constexpr float kSpacing = 2.0f;    // feet between points of the crossing line
constexpr int kMaxLinePoints = 64;  // a wide gate's line is coarser

float ground(const Terrain* terrain, float x, float z)
{
    return terrain ? terrain_height(*terrain, x, z) : 0.0f;
}

void add_point(GateLineStrip& strip, const Terrain* terrain, float x, float z, float above)
{
    strip.points.insert(strip.points.end(), {x, ground(terrain, x, z) + above, z});
}

}  // namespace

void gate_lines_build(const TimingGates& timing, const Terrain* terrain)
{
    g_gate_lines.strips.clear();
    for (const Checkpoint& c : timing.checkpoints) {
        float dx = c.direction[0], dz = c.direction[2];
        float length = std::sqrt(dx * dx + dz * dz);
        // Skips checkpoints with no direction in the ground plane, a radius of zero or less, or
        // NaN in either.
        if (!(length > 0.0f) || !(c.radius > 0.0f))
            continue;
        dx /= length;
        dz /= length;
        // Across the gate: the crossing direction turned a quarter.
        const float ax = -dz, az = dx;
        const float x = c.centre[0], z = c.centre[2], r = c.radius;
        // About one step per 2 ft, held to between 1 and 63 steps (64 points): r = 10 gives 11
        // points 2 ft apart, and r = 100 gives 64 points about 3.2 ft apart.
        int steps = std::clamp(int(2.0f * r / kSpacing), 1, kMaxLinePoints - 1);
        GateLineStrip line;
        for (int i = 0; i <= steps; i++) {
            float t = -r + 2.0f * r * float(i) / float(steps);
            add_point(line, terrain, x + ax * t, z + az * t, kLift);
        }
        g_gate_lines.strips.push_back(std::move(line));
        for (float side : {-r, r}) {
            GateLineStrip post;
            add_point(post, terrain, x + ax * side, z + az * side, 0.0f);
            // Each post is a two-point strip from the ground straight up kPost feet.
            add_point(post, terrain, x + ax * side, z + az * side, kPost);
            g_gate_lines.strips.push_back(std::move(post));
        }
        // The arrow: a shaft from the line forward and two barbs at its tip.
        float shaft = std::min(r, 6.0f), barb = shaft * 0.35f;
        float tx = x + dx * shaft, tz = z + dz * shaft;
        GateLineStrip arrow;
        add_point(arrow, terrain, x, z, kLift);
        add_point(arrow, terrain, tx, tz, kLift);
        // The strip goes centre, tip, first barb, back to the tip, then the second barb, so one
        // strip draws both barbs.
        add_point(arrow, terrain, tx - dx * barb + ax * barb, tz - dz * barb + az * barb, kLift);
        add_point(arrow, terrain, tx, tz, kLift);
        add_point(arrow, terrain, tx - dx * barb - ax * barb, tz - dz * barb - az * barb, kLift);
        g_gate_lines.strips.push_back(std::move(arrow));
    }
}

float gate_line_alpha(float distance_squared)
{
    // Distance 20 gives 1 - 400 x 0.001 = 0.6. The floor of 0.0625 is reached at a squared
    // distance of 937.5, about 30.6 ft.
    return std::clamp(1.0f - distance_squared * 0.001f, 0.0625f, 1.0f);
}

int gate_lines_draw(const GateLines& lines, const SceneEye& eye)
{
    int drawn = 0;
    if (lines.strips.empty())
        return 0;
    slglEnable(GL_BLEND);
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Binding the white texture makes the per-vertex colour and alpha carry the fade.
    slglBindTexture(GL_TEXTURE_2D, g_slgl.white_texture);
    for (const GateLineStrip& strip : lines.strips) {
        size_t n = strip.points.size() / 3;
        // A strip with fewer than two points cannot make a line, so it is skipped and not counted.
        if (n < 2)
            continue;
        slglBegin(GL_LINE_STRIP);
        for (size_t i = 0; i < n; i++) {
            const float* p = &strip.points[i * 3];
            float dx = p[0] - eye.position[0], dy = p[1] - eye.position[1], dz = p[2] - eye.position[2];
            slglColor(1, 1, 1, gate_line_alpha(dx * dx + dy * dy + dz * dz));
            slglVertex(p[0], p[1], p[2]);
        }
        slglEnd();
        drawn++;
    }
    slglDisable(GL_BLEND);
    return drawn;
}
