// The camera as the scene drawing sees it: its place, its axes and the
// extent of its view. Every part of the scene (sky, statues, billboards,
// tags, flares) reads the same record, so a frame is drawn from one eye.
#pragma once

struct SceneEye {
    float position[3];
    // Right, up and back (the view looks along -back), unit length and at
    // right angles; as rows they turn world directions into eye space.
    float right[3];
    float up[3];
    float back[3];
    // Half the view's width and height at one foot in front of the eye.
    float tan_x;
    float tan_y;
    float near_plane;
    float far_plane;
    int width;  // viewport in pixels
    int height;
};

// A world direction turned into eye space.
inline void eye_direction(const SceneEye& eye, const float world[3], float out[3])
{
    const float* rows[3] = {eye.right, eye.up, eye.back};
    for (int r = 0; r < 3; r++)
        out[r] = rows[r][0] * world[0] + rows[r][1] * world[1] + rows[r][2] * world[2];
}

// The horizontal right vector of the eye: perpendicular to its view in the
// ground plane, so that camera-facing pictures stand upright whatever the
// camera's pitch. Straight down it falls back on the eye's own right.
void eye_ground_right(const SceneEye& eye, float out[3]);
