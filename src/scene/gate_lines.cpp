#include "scene/gate_lines.h"

#include "render/gl_wrapper.h"

#include <algorithm>

GateLines g_gate_lines;

float gate_line_alpha(float distance_squared)
{
    return std::clamp(1.0f - distance_squared * 0.001f, 0.0625f, 1.0f);
}

int gate_lines_draw(const GateLines& lines, const SceneEye& eye)
{
    int drawn = 0;
    if (lines.strips.empty())
        return 0;
    slglEnable(GL_BLEND);
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    slglBindTexture(GL_TEXTURE_2D, g_slgl.white_texture);
    for (const GateLineStrip& strip : lines.strips) {
        size_t n = strip.points.size() / 3;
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
