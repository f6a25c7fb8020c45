// Lens flares: a light in view whose pixel shows sky (or nothing nearer
// than it) puts a row of additive pictures across the screen, fading out
// as the light nears the screen's edges.
#pragma once
#include "scene/scene_eye.h"

#include <cstdint>

struct LensFlare;

// Where a flare is, in eye space (a direction for a directional one), and
// on the screen in field-of-view tangent units. False when it lies behind
// the eye or outside the view.
struct FlareView {
    float eye[3];
    float x, y;          // eye x and y over the distance in front
    float edge_factor;   // 1 inside, falling to 0 within 1/32 of the edge
};
bool flare_in_view(const LensFlare& flare, const SceneEye& eye, FlareView& out);

// The fade at the screen's edges alone: linear over 1/32 of the smaller
// tangent, separately in x and y, the smaller factor wins.
float flare_edge_factor(float x, float y, float tan_x, float tan_y);

// A depth buffer value turned into a fraction of the way from the near to
// the far plane.
float flare_depth_distance(float depth, float near_plane, float far_plane);
// The distance a flare's pixel must reach to count as unblocked: 0.4 (the
// sky) for a directional one; clamp((-0.25 - z) x 0.00020001, 0, 1) for a
// point at eye depth z.
float flare_needed_distance(bool is_point, float eye_z);

// The pixel of a screen position (tangent units), clamped to the viewport.
void flare_pixel(const SceneEye& eye, float x, float y, int* px, int* py);

struct FlareStats {
    int32_t in_view;
    int32_t depth_reads;
    int32_t drawn;
};

// Tests every flare against the frame drawn so far and draws the visible
// ones ("unlit" current, modelview at the world; left as found).
// `element_texture` gives an element's texture (0: not drawn).
FlareStats lens_flares_draw(LensFlare* flares, int32_t count, const SceneEye& eye, bool read_depth,
                            uint32_t (*element_texture)(LensFlare&, int32_t element));
