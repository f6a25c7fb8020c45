/*
 * Decides which lens flares show by projecting each one onto the screen and reading back that
 * pixel of the frame already drawn, plus its depth when allowed, then draws the flares that pass
 * as additive quads. flare_in_view projects a flare, flare_pixel picks its pixel, and
 * flare_depth_distance with flare_needed_distance decide whether something stands in front of the
 * light. lens_flares_draw runs these tests for every flare first and changes the GL state only
 * once, for the drawing.
 */
#include "scene/lens_flares.h"

#include "race/lighting.h"
#include "render/gl_wrapper.h"

#include <algorithm>
#include <cmath>
#include <vector>

bool flare_in_view(const LensFlare& flare, const SceneEye& eye, FlareView& out)
{
    float world[3];
    for (int i = 0; i < 3; i++)
        world[i] = flare.is_point ? flare.source[i] - eye.position[i] : flare.source[i];
    eye_direction(eye, world, out.eye);
    // The eye looks down -z, so this is the distance in front; the negated test also rejects NaN.
    float ahead = -out.eye[2];
    if (!(ahead > 0.0f))
        return false;
    // Dividing by that distance gives tangent units: eye (1, 0, -4) gives x = 0.25.
    out.x = out.eye[0] / ahead;
    out.y = out.eye[1] / ahead;
    if (std::fabs(out.x) > eye.tan_x || std::fabs(out.y) > eye.tan_y)
        return false;
    out.edge_factor = flare_edge_factor(out.x, out.y, eye.tan_x, eye.tan_y);
    return true;
}

float flare_edge_factor(float x, float y, float tan_x, float tan_y)
{
    // Example: tan_x = 1 and tan_y = 0.75 give a margin of 0.0234, so at x = 0.99 the factor is
    // 0.01 / 0.0234, about 0.43.
    float margin = std::min(tan_x, tan_y) / 32.0f;
    if (!(margin > 0.0f))
        return 0.0f;
    float fx = std::clamp((tan_x - std::fabs(x)) / margin, 0.0f, 1.0f);
    float fy = std::clamp((tan_y - std::fabs(y)) / margin, 0.0f, 1.0f);
    return std::min(fx, fy);
}

float flare_depth_distance(float depth, float near_plane, float far_plane)
{
    float range = far_plane - near_plane;
    if (!(range > 0.0f))
        return 0.0f;
    // Turns the depth value back into eye distance f n / (f - depth (f - n)), then into a share of
    // the range: depth 0 gives 0 (the near plane) and depth 1 gives 1 (the far plane).
    return (-(far_plane * near_plane) / (depth * range - far_plane) - near_plane) / range;
}

float flare_needed_distance(bool is_point, float eye_z)
{
    if (!is_point)
        return 0.4f;
    // Example: a point at eye_z = -1000.25 needs (1000) x 0.00020001 = 0.20001.
    return std::clamp((-0.25f - eye_z) * 0.00020001f, 0.0f, 1.0f);
}

void flare_pixel(const SceneEye& eye, float x, float y, int* px, int* py)
{
    // Tangent -1..1 maps to pixel 0..width, so x = 0 lands at width / 2.
    float sx = (x / eye.tan_x * 0.5f + 0.5f) * float(eye.width);
    float sy = (y / eye.tan_y * 0.5f + 0.5f) * float(eye.height);
    *px = std::clamp(int(sx), 0, std::max(eye.width - 1, 0));
    *py = std::clamp(int(sy), 0, std::max(eye.height - 1, 0));
}

FlareStats lens_flares_draw(LensFlare* flares, int32_t count, const SceneEye& eye, bool read_depth,
                            uint32_t (*element_texture)(LensFlare&, int32_t element))
{
    FlareStats stats{0, 0, 0};
    struct Visible {
        int32_t flare;
        float x, y, visibility;
    };
    std::vector<Visible> visible;
    for (int32_t f = 0; f < count; f++) {
        const LensFlare& flare = flares[f];
        FlareView view{};
        if (!flare_in_view(flare, eye, view))
            continue;
        stats.in_view++;
        int px = 0, py = 0;
        flare_pixel(eye, view.x, view.y, &px, &py);
        // RGBA: the one colour read OpenGL ES promises; alpha is not looked at.
        unsigned char rgb[4] = {};
        slglReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgb);
        // All three channels must be above 223; any darker pixel counts as blocked.
        if (rgb[0] <= 223 || rgb[1] <= 223 || rgb[2] <= 223)
            continue;
        // Without a depth read (OpenGL ES cannot) a bright pixel counts as sky.
        float distance = 1.0f;
        if (read_depth) {
            float depth = 1.0f;
            slglReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            stats.depth_reads++;
            distance = flare_depth_distance(depth, eye.near_plane, eye.far_plane);
        }
        if (distance < flare_needed_distance(flare.is_point, view.eye[2]))
            continue;
        // The edge factor becomes the flare's brightness scale.
        visible.push_back(Visible{f, view.x, view.y, view.edge_factor});
    }
    if (visible.empty())
        return stats;

    slglMatrixMode(GL_MODELVIEW);
    slglPushMatrix();
    // With an identity modelview, vertices at z = -1 are in the same tangent units as v.x and v.y.
    slglLoadIdentity();
    slglDisable(GL_DEPTH_TEST);
    slglEnable(GL_BLEND);
    // Additive: each element adds its colour to what is already drawn.
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (const Visible& v : visible) {
        LensFlare& flare = flares[v.flare];
        for (int32_t e = 0; e < flare.element_count && e < kMaxFlareElements; e++) {
            uint32_t texture = element_texture(flare, e);
            if (!texture)
                continue;
            const FlareElement& element = flare.elements[e];
            float a = element.placement[0], b = element.placement[1];
            // `a` moves an element along the line from the screen centre to the light and `b`
            // moves it across that line: a = 1, b = 0 centres it on the light, and a = -1 mirrors
            // it through the centre.
            float cx = a * v.x + b * v.y, cy = a * v.y - b * v.x;
            float h = element.size;
            slglBindTexture(GL_TEXTURE_2D, texture);
            g_slgl.stats.texture_changes++;
            slglBegin(GL_QUADS);
            slglColor(element.colour[0] * v.visibility, element.colour[1] * v.visibility,
                      element.colour[2] * v.visibility, 1);
            slglTexCoord(0, 1);
            slglVertex(cx - h, cy - h, -1);
            slglTexCoord(1, 1);
            slglVertex(cx + h, cy - h, -1);
            slglTexCoord(1, 0);
            slglVertex(cx + h, cy + h, -1);
            slglTexCoord(0, 0);
            slglVertex(cx - h, cy + h, -1);
            slglEnd();
        }
        // Counts the flare even when every element had texture 0.
        stats.drawn++;
    }
    // Sets the alpha blend function back, turns blending off and depth testing on, and restores
    // the saved modelview.
    slglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    slglDisable(GL_BLEND);
    slglEnable(GL_DEPTH_TEST);
    slglPopMatrix();
    return stats;
}
